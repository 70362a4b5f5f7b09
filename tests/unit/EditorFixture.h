#pragma once

#include <gtest/gtest.h>

#include "StateFixture.h"
#include "client/hw/editor/HwEditor.h"
#include "support/MessageLoop.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

// A processor of this unit with its editor, built the way a host builds them, and a home folder
// of the test's own so that user presets land in a temporary folder.
namespace editortest
{
using qelmora::hw::Editor;
using qelmora::hw::Processor;

class ScopedHome
{
public:
#ifdef _WIN32
    // Windows finds the documents folder through the shell, not the environment: the tests use
    // the real one (a private prefix under Wine) and take away only what they created.
    ScopedHome() = default;
    ~ScopedHome()
    {
        if (!hadOurs)
            ours.deleteRecursively();
    }
    juce::File path() const
    {
        return documents;
    }

private:
    juce::File documents{juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)};
    juce::File ours{documents.getChildFile("Qelmora")};
    bool hadOurs = ours.exists();
#else
    ScopedHome()
    {
        if (const auto* h = std::getenv("HOME"))
            previous = h;
        ::setenv("HOME", folder.getFile().getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedHome()
    {
        folder.getFile().deleteRecursively();
        if (previous)
            ::setenv("HOME", previous->c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    juce::File path() const
    {
        return folder.getFile();
    }

private:
    juce::TemporaryFile folder{juce::String("home"), juce::TemporaryFile::useHiddenFile};
    std::optional<std::string> previous;
    bool made = folder.getFile().createDirectory().wasOk();
#endif
};

struct EditorFixture : testing::Test
{
    ScopedHome home;
    std::unique_ptr<Processor> processor = statetest::makeProcessor();
    std::unique_ptr<Editor> editor{static_cast<Editor*>(processor->createEditor())};

    void TearDown() override
    {
        editor.reset();
        qmtest::pumpMessages(20); // posted work finds the editor gone
    }
};
} // namespace editortest
