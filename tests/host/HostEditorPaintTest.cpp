// The built VST3's window under the framework's hosting, read back from the system: each change
// must reach the screen also where the system reports no vertical blanks (Wine among them).

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/host/HostFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/WindowPixels.h"

#if JUCE_WINDOWS

namespace
{
using qmhost::Format;

class HostEditorPaint : public testing::Test
{
protected:
    void SetUp() override
    {
        juce::String error;
        instance = qmhost::load(Format::vst3, 48000.0, 512, error);
        ASSERT_NE(instance, nullptr) << error;
        // Away from the window: no hover text may come and go between two read-backs.
        juce::Desktop::setMousePosition({1900, 1180});
        editor.reset(instance->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        editor->setTopLeftPosition(0, 0);
        editor->addToDesktop(0);
        editor->setVisible(true);
        qmtest::pumpMessages(settleMs);
    }

    void TearDown() override
    {
        editor.reset();
        qmtest::pumpMessages(20);
    }

    // The plug-in's own window inside the host's.
    juce::Image shown() const
    {
        auto* peer = editor->getPeer();
        if (peer == nullptr)
            return {};
        return qmtest::windowPixels(qmtest::firstChildWindow(peer->getNativeHandle()));
    }

    juce::AudioProcessorParameter* parameterNamed(const juce::String& name) const
    {
        for (auto* p : qmhost::visibleParameters(*instance))
            if (p->getName(100) == name)
                return p;
        return nullptr;
    }

    static void save(const juce::Image& image, const juce::String& name)
    {
        auto dir = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                       .getParentDirectory()
                       .getChildFile("artefacts");
        dir.createDirectory();
        auto file = dir.getChildFile(name);
        file.deleteFile();
        juce::FileOutputStream out(file);
        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream(image, out);
    }

    // Long enough for many of the editor's 30 Hz ticks and its curve's computation.
    static constexpr int settleMs = 1000;

    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

TEST_F(HostEditorPaint, TheWindowFollowsAValueChangeAndASizeChange)
{
    const auto first = shown();
    ASSERT_TRUE(first.isValid());
    EXPECT_EQ(first.getWidth(), editor->getWidth());
    EXPECT_EQ(first.getHeight(), editor->getHeight());
    auto* gain = parameterNamed("LMF Gain");
    ASSERT_NE(gain, nullptr);
    gain->setValueNotifyingHost(1.0f);
    qmtest::pumpMessages(settleMs);
    const auto boosted = shown();
    ASSERT_EQ(boosted.getBounds(), first.getBounds());
    // The curve, its node, the band's readout and the knob: a large part of the window.
    const auto all = first.getBounds();
    EXPECT_GT(qmtest::countDifferentPixels(first, boosted, all), all.getWidth() * 10)
        << "the window still shows the flat curve";

    // A smaller window is painted anew at its new scale, not left with a corner of the old image.
    editor->setSize(900, 570);
    qmtest::pumpMessages(settleMs);
    const auto small = shown();
    ASSERT_EQ(small.getWidth(), 900);
    ASSERT_EQ(small.getHeight(), 570);
    EXPECT_GT(qmtest::countDifferentPixels(small, boosted, small.getBounds()),
              small.getWidth() * small.getHeight() / 4)
        << "the window keeps the corner of its former image";
    save(first, "host-window-first.png");
    save(boosted, "host-window-boosted.png");
    save(small, "host-window-small.png");
}

} // namespace

#endif
