// What the host's audio thread calls inside the plug-in's process call while the host automates
// every parameter on every block: through the built VST3 and LV2, with the plug-in's editor open
// in a window on the display and closed, and beside them the pass-through built with the same
// wrappers. The C library's allocator and lock calls are counted by tests/support/RealtimeCalls.
// The wrappers lock by themselves (the processor's callback lock on every block, each
// parameter's listener lock on every value change); the plug-in, with or without its editor,
// must add nothing to that, and nothing may allocate.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/host/HostFixture.h"
#include "tests/support/RealtimeCalls.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

// Linux only: the Windows build runs under Wine, with neither an LV2 nor these counts.
#if !defined(_WIN32)

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace
{
using qmhost::Build;
using qmhost::Format;

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kBlocks = 250; // one block every 4 ms: a second

void pump(int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
}

struct Counted
{
    qmtest::RealtimeCalls calls; // all blocks
    std::vector<qmtest::RealtimeCalls> perBlock;
    int automated = 0; // parameters moved on every block
    int switches = 0;  // of them, two-state ones

    // What most blocks call: the framework's hosting and wrappers now and then take a lock or
    // allocate more in one block as their message thread meets the audio thread, so totals of
    // two runs differ by a few; a listener of ours on the path would add to every block.
    template <class Get> long long typical(Get get) const
    {
        std::map<long long, int> seen;
        for (const auto& b : perBlock)
            ++seen[get(b)];
        long long best = -1;
        int bestCount = 0;
        for (const auto& [value, count] : seen)
            if (count > bestCount)
            {
                best = value;
                bestCount = count;
            }
        return best;
    }
    long long typicalLocks() const
    {
        return typical([](const qmtest::RealtimeCalls& c) { return c.locks(); });
    }
    long long typicalAllocatorCalls() const
    {
        return typical([](const qmtest::RealtimeCalls& c) { return c.allocatorCalls(); });
    }
    std::string describe() const
    {
        return calls.describe() + "; per block typically " +
               std::to_string(typicalAllocatorCalls()) + " allocator calls, " +
               std::to_string(typicalLocks()) + " locks";
    }
};

// The parameters a host automates: every one it shows but the bypass.
std::vector<juce::AudioProcessorParameter*> automated(juce::AudioPluginInstance& instance)
{
    std::vector<juce::AudioProcessorParameter*> out;
    for (auto* p : qmhost::visibleParameters(instance))
        if (p != instance.getBypassParameter() && p->getName(100) != "Bypass")
            out.push_back(p);
    return out;
}

// Loads, optionally opens the editor in a window, then runs kBlocks blocks on an audio thread
// of its own, every parameter given a new value before each, while this thread runs the message
// loop; counts what the audio thread calls inside processBlock.
Counted run(Format format, Build build, bool editorOpen)
{
    Counted result;
    juce::String error;
    auto instance = qmhost::load(format, kRate, kBlock, error, build);
    if (instance == nullptr)
    {
        ADD_FAILURE() << error;
        return result;
    }
    instance->enableAllBuses();
    instance->prepareToPlay(kRate, kBlock);

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    if (editorOpen)
    {
        editor.reset(instance->createEditorIfNeeded());
        if (editor == nullptr)
        {
            ADD_FAILURE() << "no editor";
            return result;
        }
        editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible(true);
        pump(500);
    }

    const auto params = automated(*instance);
    result.automated = static_cast<int>(params.size());
    for (auto* p : params)
        if (p->getNumSteps() == 2)
            ++result.switches;

    result.perBlock.assign(kBlocks, {});
    std::atomic<bool> done{false};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, kBlock);
            juce::MidiBuffer midi;
            for (int block = 0; block < kBlocks; ++block)
            {
                // The same values in every run, each far from the last, so that every value
                // changes on every block whatever its range or steps (a switch flips).
                const bool high = (block & 1) != 0;
                for (size_t i = 0; i < params.size(); ++i)
                {
                    const float offset = 0.01f * static_cast<float>(i);
                    params[i]->setValue(high ? 0.8f - offset : 0.2f + offset);
                }
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < kBlock; ++i)
                        buffer.setSample(ch, i,
                                         0.25f * std::sin(0.05f * static_cast<float>(i + ch)));
                const auto before = qmtest::realtimeCallsOnThisThread();
                instance->processBlock(buffer, midi);
                const auto made = qmtest::realtimeCallsOnThisThread() - before;
                result.perBlock[static_cast<size_t>(block)] = made;
                result.calls += made;
                std::this_thread::sleep_for(std::chrono::milliseconds(4));
            }
            done = true;
        });
    while (!done.load())
        pump(10);
    audio.join();

    editor.reset();
    pump(100);
    instance->releaseResources();
    // The wrappers' own message thread may still be writing the last values into the tree.
    juce::Thread::sleep(200);
    return result;
}

class AudioThreadCalls : public testing::TestWithParam<Format>
{
};

TEST_P(AudioThreadCalls, AutomationWithTheEditorOpenAddsNothingToTheWrappersOwnCalls)
{
    if (!qmtest::RealtimeCalls::counted())
        GTEST_SKIP() << "this build does not count the C library's calls (a sanitizer has them)";
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (scripts/test.sh starts one)";
    ASSERT_TRUE(qmhost::hasPassThrough());

    const auto format = GetParam();
    const auto name = qmhost::formatName(format).toStdString();
    const auto pass = run(format, Build::passThrough, false);
    const auto closed = run(format, Build::ours, false);
    const auto open = run(format, Build::ours, true);

    std::cout << name << ", " << kBlocks << " blocks, every parameter moved on each:\n"
              << "  pass-through (" << pass.automated << " parameters): " << pass.describe()
              << "\n  ours, editor closed (" << closed.automated
              << " parameters): " << closed.describe()
              << "\n  ours, editor open: " << open.describe() << std::endl;

    // Like for like: as many parameters of the same kinds move in the pass-through.
    ASSERT_EQ(pass.automated, closed.automated);
    ASSERT_EQ(pass.switches, closed.switches);

    // Nothing of ours allocates: where the framework allocates nothing by itself (the LV2),
    // nothing at all; the VST3 hosting and wrapper allocate a little on their own.
    if (pass.calls.allocatorCalls() == 0)
    {
        EXPECT_EQ(open.calls.allocatorCalls(), 0) << open.describe();
        EXPECT_EQ(closed.calls.allocatorCalls(), 0) << closed.describe();
    }
    EXPECT_EQ(open.typicalAllocatorCalls(), pass.typicalAllocatorCalls()) << open.describe();
    EXPECT_EQ(closed.typicalAllocatorCalls(), pass.typicalAllocatorCalls()) << closed.describe();
    // What the wrappers take by themselves, with the same parameters moved the same way.
    EXPECT_EQ(open.typicalLocks(), pass.typicalLocks()) << open.describe();
    EXPECT_EQ(closed.typicalLocks(), pass.typicalLocks()) << closed.describe();
    EXPECT_EQ(open.calls.conditions, pass.calls.conditions);
    EXPECT_EQ(open.calls.rwLocks, pass.calls.rwLocks);
}

INSTANTIATE_TEST_SUITE_P(Formats, AudioThreadCalls, testing::Values(Format::vst3, Format::lv2),
                         [](const testing::TestParamInfo<Format>& p)
                         { return qmhost::formatName(p.param).toStdString(); });

} // namespace

#endif
