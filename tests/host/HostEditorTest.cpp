// The plug-in's own window as a host opens it: through the framework's hosting of the built
// VST3 and LV2 binaries, in a real window on the test run's display, resized to both limits and
// opened and closed again and again while audio runs.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/host/HostFixture.h"
#include "tests/support/MessageLoop.h"

namespace
{
using qmhost::Format;

class HostEditor : public testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        juce::String error;
        instance = qmhost::load(GetParam(), 48000.0, 512, error);
        ASSERT_NE(instance, nullptr) << error;
    }

    // A block of audio, as the host's audio thread would run between UI events.
    void process()
    {
        juce::AudioBuffer<float> buffer(2, 512);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample(c, i, 0.25f * std::sin(0.05f * static_cast<float>(i + c)));
        juce::MidiBuffer midi;
        instance->processBlock(buffer, midi);
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
};

TEST_P(HostEditor, OpensResizesToBothLimitsAndClosesTwentyTimes)
{
    ASSERT_TRUE(instance->hasEditor());
    for (int round = 0; round < 20; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr) << "round " << round;
        if (round == 0)
        {
            // The plug-in's own window at its base size, not a generic parameter list.
            EXPECT_EQ(editor->getWidth(), 1200);
            EXPECT_EQ(editor->getHeight(), 760);
        }
        editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible(true);
        qmtest::pumpMessages(round == 0 ? 300 : 40);
        process();

        for (const auto& [w, h] :
             {std::pair{900, 570}, std::pair{2400, 1520}, std::pair{1200, 760}})
        {
            editor->setSize(w, h);
            qmtest::pumpMessages(30);
            process();
            EXPECT_GE(editor->getWidth(), 900);
            EXPECT_LE(editor->getWidth(), 2400);
        }
        // The framework's embedding posts a call for each move of the plug-in's window that does
        // not check whether the embedding still exists: let those run before it goes.
        qmtest::pumpMessages(200);
        editor.reset();
        qmtest::pumpMessages(20);
        EXPECT_EQ(instance->getActiveEditor(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, HostEditor, testing::Values(Format::vst3, Format::lv2),
                         [](const testing::TestParamInfo<Format>& p)
                         { return qmhost::formatName(p.param).toStdString(); });
} // namespace
