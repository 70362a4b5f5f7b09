// An open editor whose values stand still paints once and then nothing, with the audio stopped
// or running silence, at the base size and at twice it.

#include "EditorFixture.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
using editortest::ScopedHome;
using qelmora::hw::Editor;
using qelmora::hw::Processor;

// The editor's window: every area of the editor the window system is asked to draw again passes
// through its paint, since nothing inside is opaque.
class Frame : public juce::Component
{
public:
    void paint(juce::Graphics&) override { ++paints; }
    int paints = 0;
};

struct IdleCase
{
    const char* name;
    int width;
    bool silence; // audio running, all zeros; else no audio at all
};

class EditorIdlePaint : public testing::TestWithParam<IdleCase>
{
protected:
    ScopedHome home;
    std::unique_ptr<Processor> processor = statetest::makeProcessor();
    std::unique_ptr<Editor> editor;
    Frame frame;
    juce::AudioBuffer<float> block{2, 512};
    juce::MidiBuffer midi;

    void SetUp() override
    {
        processor->setPlayConfigDetails(2, 2, 48000.0, 512);
        processor->prepareToPlay(48000.0, 512);
        editor.reset(static_cast<Editor*>(processor->createEditor()));
        const auto& c = GetParam();
        editor->setSize(c.width, c.width * 760 / 1200);
        frame.setSize(editor->getWidth(), editor->getHeight());
        frame.addAndMakeVisible(*editor);
        frame.addToDesktop(0);
        frame.setVisible(true);
    }

    void TearDown() override
    {
        editor.reset();
        qmtest::pumpMessages(20);
        processor->releaseResources();
    }

    // The message loop for a while, and silent blocks between its messages when the audio runs.
    void run(int milliseconds)
    {
        const auto end =
            juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
        while (juce::Time::getMillisecondCounter() < end)
        {
            if (GetParam().silence)
            {
                block.clear();
                processor->processBlock(block, midi);
            }
            qmtest::pumpMessages(10);
        }
    }
};

TEST_P(EditorIdlePaint, PaintsNothingAfterTheFirstPaintWhileNothingChanges)
{
    ASSERT_TRUE(editor->isShowing());
    ASSERT_TRUE(editor->isDisplayOpen());
    // The first paint, and the displays' first measurements (the curve probe answers once).
    run(1500);
    ASSERT_TRUE(editor->getDisplayUnit()->waitForCurve(5000));
    run(500);
    ASSERT_GT(frame.paints, 0);

    frame.paints = 0;
    run(2000);
    EXPECT_EQ(frame.paints, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, EditorIdlePaint,
                         testing::Values(IdleCase{"NoAudioBase", 1200, false},
                                         IdleCase{"SilenceBase", 1200, true},
                                         IdleCase{"SilenceTwice", 2400, true}),
                         [](const auto& param) { return std::string(param.param.name); });
} // namespace
