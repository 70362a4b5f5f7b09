/*
 * Loads the built VST3 or LV2 through JUCE's hosting classes, reads out parameters and labels, and
 * diverts standard error into a temporary file. A VST3 is found by its path, but an LV2 is found
 * by its URI, so loading one relies on the links main has put in place beforehand. Outside
 * Windows, main builds that temporary home, runs the tests while JUCE is initialised, then removes
 * it.
 */
#include "tests/host/HostFixture.h"
#include "tests/support/X11Atoms.h"

#include <gtest/gtest.h>

#include <cstdlib>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace qmhost
{

bool hasPassThrough()
{
    return juce::String(QM_PASS_VST3).isNotEmpty();
}

std::unique_ptr<juce::AudioPluginInstance> load(Format format, double sampleRate, int blockSize,
                                                juce::String& error, Build build)
{
    const bool ours = build == Build::ours;
    std::unique_ptr<juce::AudioPluginFormat> host;
    juce::String identifier;
    if (format == Format::vst3)
    {
        host = std::make_unique<juce::VST3PluginFormat>();
        identifier = juce::File(ours ? QM_VST3_BUNDLE : QM_PASS_VST3).getFullPathName();
    }
    else
    {
        host = std::make_unique<juce::LV2PluginFormat>();
        identifier = ours ? QM_LV2_URI : QM_PASS_LV2_URI;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    host->findAllTypesForFile(found, identifier);
    if (found.isEmpty())
    {
        error = "no plug-in found at " + identifier;
        return nullptr;
    }

    // Only the first description found is used. If creation fails, the result is null and JUCE
    // puts the reason in error.
    return host->createInstanceFromDescription(*found[0], sampleRate, blockSize, error);
}

std::unique_ptr<juce::AudioPluginInstance> loadPrepared(Format format, double sampleRate,
                                                        int blockSize, juce::String& error)
{
    auto instance = load(format, sampleRate, blockSize, error);
    if (instance != nullptr)
    {
        // The bus layout has to be settled first, since prepareToPlay sets the instance up for the
        // channels then enabled.
        instance->enableAllBuses();
        instance->prepareToPlay(sampleRate, blockSize);
    }
    return instance;
}

std::vector<juce::AudioProcessorParameter*> visibleParameters(juce::AudioPluginInstance& instance)
{
    std::vector<juce::AudioProcessorParameter*> shown;
    for (auto* p : instance.getParameters())
    {
        // The VST3 wrapper adds controller parameters for MIDI CCs and programs; an LV2 host adds
        // its own view of the bypass port beside the bypass parameter.
        const auto name = p->getName(100);
        if (name.startsWith("MIDI CC ") || name == "Program")
            continue;
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(p))
            if (hosted->getParameterID() == "sym:enabled")
                continue;
        shown.push_back(p);
    }
    return shown;
}

std::vector<std::string> declaredLv2ParameterLabels()
{
    const auto ttl = juce::File(QM_LV2_BUNDLE).getChildFile("dsp.ttl").loadFileAsString();
    std::vector<std::string> labels;
    // A line holding a tab and then rdfs:label "HF Gain" ; yields HF Gain. A file that can't be
    // read gives no lines, hence an empty result.
    for (const auto& line : juce::StringArray::fromLines(ttl))
    {
        // Parameter labels sit one tab in; scale point labels of switches sit deeper.
        if (line.startsWith("\trdfs:label \""))
            labels.push_back(line.fromFirstOccurrenceOf("\"", false, false)
                                 .upToLastOccurrenceOf("\"", false, false)
                                 .toStdString());
    }
    return labels;
}

CapturedErrors::CapturedErrors()
{
#ifndef _WIN32
    // Text still buffered from before the capture must go to the old stream, not into the file.
    std::fflush(stderr);
    file = std::tmpfile();
    // A saved value of -1 means that nothing was redirected, and restore then does nothing.
    saved = file != nullptr ? dup(2) : -1;
    if (saved >= 0)
        dup2(fileno(file), 2);
#endif
}

CapturedErrors::~CapturedErrors()
{
    restore();
    if (file != nullptr)
        std::fclose(file);
}

void CapturedErrors::restore()
{
#ifndef _WIN32
    if (saved < 0)
        return;
    // Flushing while descriptor 2 still points at the file keeps the last buffered text in the
    // capture.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    // Makes a second call harmless: text restores, and the destructor does so again.
    saved = -1;
#endif
}

std::string CapturedErrors::text()
{
    restore();
    std::string all;
    if (file == nullptr)
        return all;
    // The duplicated descriptor shares its offset with file, so after the writes the position is
    // at the end.
    std::rewind(file);
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        all.append(chunk, n);
    return all;
}

} // namespace qmhost

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);

#ifndef _WIN32
    // LV2 bundles are looked for under $HOME/.lv2: give this run a home of its own.
    const auto home = juce::File::createTempFile("qm-host-home");
    // createTempFile only picks an unused name; the folder doesn't exist until here.
    home.createDirectory();
    const auto lv2 = home.getChildFile(".lv2");
    lv2.createDirectory();
    for (const auto* path : {QM_LV2_BUNDLE, QM_PASS_LV2_BUNDLE})
        if (juce::String(path).isNotEmpty())
        {
            const juce::File bundle(path);
            bundle.createSymbolicLink(lv2.getChildFile(bundle.getFileName()), true);
        }
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
#endif

    qmtest::makeWindowManagerAtoms();
    int result = 0;
    {
        // The inner scope shuts JUCE down before the atoms are released.
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    qmtest::releaseWindowManagerAtoms();
#ifndef _WIN32
    // Passing false keeps the deletion from following symbolic links, so the built bundles linked
    // under .lv2 survive.
    home.deleteRecursively(false);
#endif
    return result;
}
