// The editor opened and closed again and again on the message thread while a host's audio thread
// runs the built binaries, toggles bypass and automates parameters on every block: what a host
// does when the user opens the plug-in window during playback. Written against the framework's
// editor interface, so it holds for whichever editor the plug-in makes.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/host/HostFixture.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <thread>

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace
{
using qmhost::Format;

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kSeconds = 3;

void pump(int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
}

class EditorThread : public testing::TestWithParam<Format>
{
};

TEST_P(EditorThread, EditorComesAndGoesWhileAudioRunsAndEveryValueIsAutomated)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the Windows build runs under Wine, whose windows are not what this tests";
#else
    // An LV2 host puts the plug-in's window on the desktop as it makes the editor.
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (scripts/test.sh starts one)";
#endif

    juce::String error;
    auto instance = qmhost::load(GetParam(), kRate, kBlock, error);
    ASSERT_NE(instance, nullptr) << error;
    instance->enableAllBuses();
    instance->prepareToPlay(kRate, kBlock);
    ASSERT_TRUE(instance->hasEditor());

    auto* bypass = instance->getBypassParameter();
    ASSERT_NE(bypass, nullptr);
    const auto params = qmhost::visibleParameters(*instance);
    ASSERT_FALSE(params.empty());

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<int> notFinite{0};
    std::thread audio(
        [&]
        {
            std::mt19937 random(3);
            std::uniform_real_distribution<float> unit(0.0f, 1.0f);
            juce::AudioBuffer<float> buffer(2, kBlock);
            juce::MidiBuffer midi;
            for (int block = 0; !stop.load(); ++block)
            {
                // The host's bypass (LV2: the "enabled" port) flips on every block, and every
                // other value moves, as automation lanes would.
                bypass->setValue((block & 1) != 0 ? 1.0f : 0.0f);
                for (auto* p : params)
                    if (p != bypass)
                        p->setValue(unit(random));
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < kBlock; ++i)
                        buffer.setSample(ch, i,
                                         0.25f * std::sin(0.05f * static_cast<float>(i + ch)));
                instance->processBlock(buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < kBlock; ++i)
                        if (!std::isfinite(buffer.getSample(ch, i)))
                            ++notFinite;
                ++blocks;
                // About twice real time: a host's audio thread waits for its device. Unpaced, the
                // editor's updates would come faster than any message loop can take them.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });

    // For a few seconds and for at least a few editors, however slowly a loaded machine makes
    // them; never for ever.
    constexpr int kEditors = 6;
    int opened = 0;
    const auto end = juce::Time::getMillisecondCounter() + kSeconds * 1000;
    const auto limit = end + 120 * 1000;
    for (auto now = juce::Time::getMillisecondCounter();
         (opened < kEditors || now < end) && now < limit; now = juce::Time::getMillisecondCounter())
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
        if (editor == nullptr)
        {
            ADD_FAILURE() << "no editor";
            break;
        }
        ++opened;
        pump(5);
        editor.reset();
        pump(2);
    }
    stop = true;
    audio.join();
    instance->releaseResources();
    // The wrappers destroy the instance on the host's thread while the plug-in's own message
    // thread may still be writing the last automated values into its parameter tree; that race
    // belongs to the framework's wrappers and is not what this test looks for, so let it settle.
    juce::Thread::sleep(300);

    EXPECT_GE(opened, kEditors);
    EXPECT_GT(blocks.load(), 100);
    EXPECT_EQ(notFinite.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, EditorThread, testing::Values(Format::vst3, Format::lv2),
                         [](const testing::TestParamInfo<Format>& p)
                         { return qmhost::formatName(p.param).toStdString(); });

} // namespace
