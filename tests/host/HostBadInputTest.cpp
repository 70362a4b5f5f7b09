// What a misbehaving host can send the built plug-ins: raw MIDI garbage, each format through the
// framework's own hosting.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/host/HostFixture.h"

#include <cmath>
#include <vector>

namespace
{
using qmhost::Format;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct GarbageCase
{
    Format format;
    // As many as the framework's hosting carries whole: its LV2 side writes events into the
    // plug-in's atom buffer (the size the bundle asks for) without checking the room left, and
    // ends the sequence inside an event when they do not fit.
    int eventsPerBlock;
};

bool allFinite(const juce::AudioBuffer<float>& audio)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int n = 0; n < audio.getNumSamples(); ++n)
            if (!std::isfinite(audio.getSample(c, n)))
                return false;
    return true;
}

// One to three random bytes, half of them opening on a status byte, system ones included.
// Left out is what the framework's VST3 hosting cannot turn into events without a fault of its
// own: a lone 0xF0 (it gives the system-exclusive event a length of -1, which the plug-in's
// wrapper then copies) and a controller number above 127 (it indexes its table of controller
// mappings with it).
juce::MidiBuffer garbage(juce::Random& random, int events, Format format)
{
    juce::MidiBuffer midi;
    for (int e = 0; e < events; ++e)
    {
        juce::uint8 bytes[3];
        for (auto& b : bytes)
            b = static_cast<juce::uint8>(random.nextInt(256));
        if (random.nextBool())
            bytes[0] = static_cast<juce::uint8>(0x80 | random.nextInt(128));
        int size = 1 + random.nextInt(3);
        if (format == Format::vst3)
        {
            if (bytes[0] == 0xF0 && size == 1)
                size = 2;
            if ((bytes[0] & 0xF0) == 0xB0)
                bytes[1] &= 0x7F;
        }
        midi.addEvent(bytes, size, random.nextInt(blockSize));
    }
    return midi;
}

class HostBadMidi : public testing::TestWithParam<GarbageCase>
{
};

TEST_P(HostBadMidi, RandomBytesMoveNothingAndLeaveTheSoundFinite)
{
    const auto format = GetParam().format;
    juce::String error;
    auto instance = qmhost::load(format, sampleRate, blockSize, error);
    ASSERT_NE(instance, nullptr) << error;
    instance->enableAllBuses();
    instance->prepareToPlay(sampleRate, blockSize);

    juce::AudioBuffer<float> audio(
        juce::jmax(instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()),
        blockSize);
    // The values as the plug-in reports them in its first block (an LV2 host's own defaults
    // differ from them in the last bits).
    audio.clear();
    juce::MidiBuffer none;
    instance->processBlock(audio, none);
    const auto shown = qmhost::visibleParameters(*instance);
    std::vector<float> before;
    for (auto* p : shown)
        before.push_back(p->getValue());

    juce::Random random(20270103);
    for (int block = 0; block < 16; ++block)
    {
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int n = 0; n < blockSize; ++n)
                audio.setSample(c, n, 0.25f * std::sin(0.05f * static_cast<float>(n)));
        auto midi = garbage(random, GetParam().eventsPerBlock, format);
        instance->processBlock(audio, midi);
        ASSERT_TRUE(allFinite(audio)) << "block " << block;
    }

    // No controller is mapped: nothing of the plug-in's moves.
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i]->getValue(), before[i]) << shown[i]->getName(100);
    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P(Formats, HostBadMidi,
                         testing::Values(GarbageCase{Format::vst3, 2000},
                                         GarbageCase{Format::lv2, 300}),
                         [](const testing::TestParamInfo<GarbageCase>& p)
                         { return qmhost::formatName(p.param.format).toStdString(); });

} // namespace
