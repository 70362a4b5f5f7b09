// The processor's editor made and destroyed on the message thread while another thread runs
// blocks and sets every parameter with host notification on each one, as the LV2 wrapper does
// for the values a host sends. Under the thread sanitizer this finds any editor that registers
// with the processor itself, whose listener list the wrappers walk unlocked on the audio thread.
// Written against the framework's editor interface, so it holds for whichever editor the
// processor makes.

#include <gtest/gtest.h>

#include "tests/support/MessageLoop.h"
#include "tests/unit/StateFixture.h"

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace
{
TEST(EditorThread, EditorComesAndGoesWhileTheAudioThreadNotifiesEveryParameter)
{
    auto p = statetest::makeProcessor();
    constexpr int blockSize = 128;
    p->prepareToPlay(48000.0, blockSize);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            std::mt19937 random(9);
            std::uniform_real_distribution<float> unit(0.0f, 1.0f);
            juce::AudioBuffer<float> buffer(2, blockSize);
            juce::MidiBuffer midi;
            while (!stop.load())
            {
                for (auto* param : p->getParameters())
                    param->setValueNotifyingHost(unit(random));
                buffer.clear();
                p->processBlock(buffer, midi);
                ++blocks;
                // About twice real time: unpaced, the editor's updates would come faster than
                // any message loop takes them.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });

    // A fixed number of editors, each alive while the audio thread runs a few blocks.
    constexpr int editors = 12;
    for (int opened = 0; opened < editors; ++opened)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(p->createEditorIfNeeded());
        if (editor == nullptr)
        {
            ADD_FAILURE() << "no editor";
            break;
        }
        const int before = blocks.load();
        for (int i = 0; i < 5000 && blocks.load() < before + 3; ++i)
            qmtest::pumpMessages(1);
        p->editorBeingDeleted(editor.get()); // as the wrappers do
        editor.reset();
        qmtest::pumpMessages(1);
    }
    stop = true;
    audio.join();
    qmtest::pumpMessages(20);

    EXPECT_GE(blocks.load(), 3 * editors);
    EXPECT_EQ(p->getActiveEditor(), nullptr);
}
} // namespace
