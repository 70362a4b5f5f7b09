/*
 * Checks the layer that sits between a unit's 0 to 1 controls and the equaliser engine. Control
 * values go through apply, which maps them to engine settings and, outside reference mode, bends
 * them by the figures of a table; audio then runs through the engine and a UnitLayer, which adds a
 * small gain difference between the channels and a coupling high-pass. The tests compare settings
 * with worked figures, and audio with a bare engine or a second layer, often bit for bit. The
 * order of calls matters: preparing clears the engine's memories, while reconfiguring and stopping
 * keep them.
 */
#include "units/ombrix/OmbrixPort.h"

#include "client/hw/processor/HwProcessor.h"
#include "units/ombrix/OmbrixUnit.h"

#include "units/ombrix/OmbrixTable.h"

#include "tests/support/EngineSignals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>

namespace
{

using ombrix::OmbrixPort;

constexpr double kRate = 48000.0;

// The values of a fresh unit: every control at the middle, switches off.
std::array<float, ombrix::kNumParams> middleValues()
{
    std::array<float, ombrix::kNumParams> v{};
    v.fill(0.5f);
    v[ombrix::kHfBell] = v[ombrix::kLfBell] = v[ombrix::kFilters] = 0.0f;
    return v;
}

// One control position and the engine setting it must produce, with and without the table's bend.
struct MappingCase
{
    const char* name;
    int index;
    float value;
    // A pointer to member, so that one test body can read whichever setting the case is about.
    double brova::Settings::*setting;
    double bent;    // outside reference mode
    double nominal; // in reference mode
};

// GoogleTest prints a failing case through this; the name is enough to find its row.
std::ostream& operator<<(std::ostream& os, const MappingCase& c)
{
    return os << c.name;
}

// Frequencies are bent by a factor and gains by an offset, then held to the control's range.
// HfGain at 0.75 is -20 + 0.75 * 40 = 10 dB, plus 0.0704 when bent. LmfFreq at 0.5 is 200 + 2300 *
// 0.5 * 0.5 = 775 Hz, times 0.993 = 769.575. HpfTop would come out a little above 350, since its
// factor at the bottom is 16.06064 / 16, so the range cuts it back.
const MappingCase kMappings[] = {
    {"HfFreqBottomIsRaisedToItsRange", ombrix::kHfFreq, 0.0f, &brova::Settings::hfKHz, 1.5, 1.5},
    {"HfFreqTop", ombrix::kHfFreq, 1.0f, &brova::Settings::hfKHz, 15.84272, 16.0},
    {"HpfBottom", ombrix::kHpf, 0.0f, &brova::Settings::hpfHz, 16.06064, 16.0},
    {"HpfTopIsClamped", ombrix::kHpf, 1.0f, &brova::Settings::hpfHz, 350.0, 350.0},
    {"LpfTop", ombrix::kLpf, 1.0f, &brova::Settings::lpfHz, 19831.4, 20000.0},
    {"LpfBottomIsRaisedToItsRange", ombrix::kLpf, 0.0f, &brova::Settings::lpfHz, 1000.0, 1000.0},
    {"HmfQWidestIsClamped", ombrix::kHmfQ, 0.0f, &brova::Settings::hmfQ, 0.0, 0.0},
    {"HmfQNarrowest", ombrix::kHmfQ, 1.0f, &brova::Settings::hmfQ, 0.988566, 1.0},
    {"LmfQNarrowestIsClamped", ombrix::kLmfQ, 1.0f, &brova::Settings::lmfQ, 1.0, 1.0},
    {"HfGainTopIsClamped", ombrix::kHfGain, 1.0f, &brova::Settings::hfGainDb, 20.0, 20.0},
    {"HfGainPlusTen", ombrix::kHfGain, 0.75f, &brova::Settings::hfGainDb, 10.0704, 10.0},
    {"HmfGainCut", ombrix::kHmfGain, 0.0f, &brova::Settings::hmfGainDb, -19.9276, -20.0},
    {"LmfFreqTop", ombrix::kLmfFreq, 1.0f, &brova::Settings::lmfHz, 2482.5, 2500.0},
    {"LmfFreqSquareLaw", ombrix::kLmfFreq, 0.5f, &brova::Settings::lmfHz, 769.575, 775.0},
    {"LfFreqBottomIsRaisedToItsRange", ombrix::kLfFreq, 0.0f, &brova::Settings::lfHz, 30.0, 30.0},
    {"LfGainTop", ombrix::kLfGain, 1.0f, &brova::Settings::lfGainDb, 19.9538, 20.0},
    {"InputBottomIsNeverBent", ombrix::kInput, 0.0f, &brova::Settings::inputDb, -24.0, -24.0},
    {"InputTopIsNeverBent", ombrix::kInput, 1.0f, &brova::Settings::inputDb, 24.0, 24.0},
    {"OutputBottomIsNeverBent", ombrix::kOutput, 0.0f, &brova::Settings::outputDb, -24.0, -24.0},
    {"OutputTopIsNeverBent", ombrix::kOutput, 1.0f, &brova::Settings::outputDb, 24.0, 24.0},
};

class PortMapping : public testing::TestWithParam<MappingCase>
{
};

TEST_P(PortMapping, BendsByTheTableAndClampsOutsideReferenceMode)
{
    const MappingCase& c = GetParam();
    OmbrixPort port;
    auto v = middleValues();
    // One control moves and the rest stay in the middle, so a wrong index shows up as an unchanged
    // setting.
    v[static_cast<size_t>(c.index)] = c.value;
    port.apply(v.data());
    // The tolerance is relative above 1 and absolute below: about 0.02 Hz for 19831.4, but 1e-6
    // for a Q of 0.
    EXPECT_NEAR(port.engine().settings().*c.setting, c.bent,
                1e-6 * std::max(1.0, std::abs(c.bent)));
}

TEST_P(PortMapping, ReachesTheEngineUnbentInReferenceMode)
{
    const MappingCase& c = GetParam();
    OmbrixPort port;
    // Comes before apply, so that the mapping itself runs in reference mode.
    port.setReference(true);
    auto v = middleValues();
    v[static_cast<size_t>(c.index)] = c.value;
    port.apply(v.data());
    // Far tighter than the bent case, because nothing here is a rounded table product and the
    // control values 0, 0.5, 0.75 and 1 are exact as floats.
    EXPECT_NEAR(port.engine().settings().*c.setting, c.nominal,
                1e-12 * std::max(1.0, std::abs(c.nominal)));
}

// GoogleTest needs unique names made of letters, digits and underscores, so the name of each case
// has to keep to that.
INSTANTIATE_TEST_SUITE_P(Ombrix, PortMapping, testing::ValuesIn(kMappings),
                         [](const testing::TestParamInfo<MappingCase>& param)
                         { return std::string(param.param.name); });

// The threshold is inclusive: 0.5 is on and 0.49999 is off.
TEST(OmbrixPort, SwitchesTurnOnFromTheMiddle)
{
    OmbrixPort port;
    auto v = middleValues();
    v[ombrix::kHfBell] = 0.5f;
    v[ombrix::kLfBell] = 0.49999f;
    v[ombrix::kFilters] = 1.0f;
    port.apply(v.data());
    EXPECT_EQ(port.engine().settings().hfBell, 1);
    EXPECT_EQ(port.engine().settings().lfBell, 0);
    EXPECT_EQ(port.engine().settings().filtersIn, 1);
}

// NaN and the infinities are treated differently: NaN keeps the last setting, while minus infinity
// is limited to 0 and gives the bottom of the range, as 7.0 is limited to 1 and gives the top. A
// null array changes nothing.
TEST(OmbrixPort, ValuesThatAreNotNumbersKeepTheirSettingAndOthersAreHeldToTheRange)
{
    OmbrixPort port;
    auto v = middleValues();
    port.apply(v.data());
    const double hmfHz = port.engine().settings().hmfHz;
    v[ombrix::kHmfFreq] = std::numeric_limits<float>::quiet_NaN();
    v[ombrix::kInput] = 7.0f;
    v[ombrix::kOutput] = -std::numeric_limits<float>::infinity();
    port.apply(v.data());
    EXPECT_EQ(port.engine().settings().hmfHz, hmfHz);
    EXPECT_EQ(port.engine().settings().inputDb, 24.0);
    EXPECT_EQ(port.engine().settings().outputDb, -24.0);
    port.apply(nullptr);
    EXPECT_EQ(port.engine().settings().hmfHz, hmfHz);
}

// The figure is in samples and does not follow the rate, so it has to be 16 at 96 kHz as well.
TEST(OmbrixPort, LatencyIsSixteenBeforeAndAfterPreparation)
{
    OmbrixPort port;
    EXPECT_TRUE(port.applyBeforePrepare());
    EXPECT_EQ(port.latencySamples(), 16);
    port.prepare(kRate, 512);
    EXPECT_EQ(port.latencySamples(), 16);
    port.reconfigure(96000.0, 512);
    EXPECT_EQ(port.latencySamples(), 16);
}

// A port with middle settings, applied first and then prepared at 48 kHz, so each test starts from
// clear memories.
struct PreparedPort : testing::Test
{
    OmbrixPort port;

    void SetUp() override
    {
        auto v = middleValues();
        port.apply(v.data());
        port.prepare(kRate, 512);
    }

    // The port is not prepared again between calls, so a second measurement starts with the
    // memories the first one left.
    double gainDb(double hz, int channel)
    {
        return qmtest::sineGainDb([this](float* l, float* r, int n) { port.process(l, r, n); }, hz,
                                  kRate, 0.01, channel);
    }
};

TEST_F(PreparedPort, LeftCarriesThreeThousandthsOfADecibelOverRight)
{
    // The difference cancels whatever gain the engine itself has, leaving the layer's left gain of
    // 0.003 dB.
    EXPECT_NEAR(gainDb(1000.0, 0) - gainDb(1000.0, 1), 0.003, 1e-4);
}

TEST_F(PreparedPort, ConstantInputSettlesToZeroOnBothChannels)
{
    // The coupling high-passes (about 1.2 Hz) take the line stage's inverted DC away.
    std::vector<float> left(512), right(512);
    // 600 blocks of 512 are 307200 samples, or 6.4 s. A 1.2 Hz high-pass has a time constant of
    // about 0.13 s, so what is left of the step is far below the 1e-6 limit.
    for (int block = 0; block < 600; ++block)
    {
        // Refilled for every block because processing overwrites the buffers with the output.
        std::fill(left.begin(), left.end(), 0.5f);
        std::fill(right.begin(), right.end(), 0.5f);
        port.process(left.data(), right.data(), 512);
    }
    EXPECT_NEAR(left.back(), 0.0f, 1e-6f);
    EXPECT_NEAR(right.back(), 0.0f, 1e-6f);

    // The engine alone keeps it.
    brova::Engine engine;
    engine.reset();
    for (int block = 0; block < 600; ++block)
    {
        std::fill(left.begin(), left.end(), 0.5f);
        std::fill(right.begin(), right.end(), 0.5f);
        engine.processBlock(left.data(), right.data(), left.data(), right.data(), 512);
    }
    // Negative for a positive input: the offset is inverted and does not die away, which shows
    // that the layer, not the engine, removed it above.
    EXPECT_LT(left.back(), -0.03f);
}

TEST_F(PreparedPort, ReferenceModeLeavesTheEngineOutputUntouched)
{
    port.setReference(true);
    EXPECT_TRUE(port.isReference());
    auto v = middleValues();
    v[ombrix::kHfGain] = 0.8f;
    port.apply(v.data());
    port.prepare(kRate, 512);
    // Copied after prepare and before any audio, so both engines start from the same settings and
    // memories. A copy taken later would already differ.
    brova::Engine engine = port.engine();
    auto left = qmtest::noise(2000, 0.5f, 1), right = qmtest::noise(2000, 0.5f, 2);
    auto el = left, er = right;
    // Longer than the 512 samples given to prepare, and handed over in one call.
    port.process(left.data(), right.data(), 2000);
    engine.processBlock(el.data(), er.data(), el.data(), er.data(), 2000);
    // Exact equality on purpose: in reference mode not even a gain of 1.000345 may touch the
    // samples.
    EXPECT_EQ(left, el);
    EXPECT_EQ(right, er);
}

TEST_F(PreparedPort, ReconfigureKeepsTheEngineMemoriesAndStopClearsOnlyTheLayer)
{
    auto left = qmtest::noise(1000, 0.5f, 4), right = left;
    port.process(left.data(), right.data(), 1000);
    // Copies, not references, so they still hold the old memories after the calls below.
    const brova::SvfRecord lf = port.engine().record(0, brova::Engine::kLfShelf);
    const brova::LineStage line = port.engine().lineStage(0);
    port.reconfigure(96000.0, 512);
    port.stop();
    EXPECT_EQ(port.engine().record(0, brova::Engine::kLfShelf).ic1, lf.ic1);
    EXPECT_EQ(port.engine().lineStage(0).prevOut, line.prevOut);
    EXPECT_EQ(port.engine().settings().sampleRate, 96000.0);

    // Prepare, unlike reconfigure, starts the engine afresh.
    port.prepare(kRate, 512);
    EXPECT_EQ(port.engine().record(0, brova::Engine::kLfShelf).ic1, 0.0);
    EXPECT_EQ(port.engine().lineStage(0).prevOut, 0.0);
}

// One channel reaches the port through the processor, which gives it a silent second channel.
TEST_F(PreparedPort, OneChannelIsProcessedWithSilenceBeside)
{
    OmbrixPort stereo;
    auto v = middleValues();
    stereo.apply(v.data());
    stereo.prepare(kRate, 512);

    qelmora::hw::Processor processor(ombrix::makeUnit());
    // Both buses have to become mono together, and this must be done before prepareToPlay.
    auto layout = processor.getBusesLayout();
    layout.inputBuses.getReference(0) = juce::AudioChannelSet::mono();
    layout.outputBuses.getReference(0) = juce::AudioChannelSet::mono();
    ASSERT_TRUE(processor.setBusesLayout(layout));
    // Relies on the unit's parameters standing in the order of the ombrix indices, as both sides
    // must get the same values.
    for (int i = 0; i < ombrix::kNumParams; ++i)
        processor.unitParameters()[static_cast<size_t>(i)]->setValueNotifyingHost(
            v[static_cast<size_t>(i)]);
    processor.prepareToPlay(kRate, 512);

    auto mono = qmtest::noise(1500, 0.5f, 12);
    auto left = mono;
    std::vector<float> silent(mono.size(), 0.0f);
    juce::AudioBuffer<float> buffer(1, 1500);
    buffer.copyFrom(0, 0, mono.data(), 1500);
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
    stereo.process(left.data(), silent.data(), 1500);
    // Compares the bytes, so even a difference in the last bit or in the sign of a zero fails.
    EXPECT_EQ(0, std::memcmp(buffer.getReadPointer(0), left.data(), left.size() * sizeof(float)));

    port.process(nullptr, nullptr, 16); // nothing to do, and no crash
    port.process(mono.data(), nullptr, 16);
}

// One infinite sample may spoil its own block, whose output is not checked, but it must not stay
// in the filter memories: after four more blocks the left output has to be finite throughout.
TEST_F(PreparedPort, TheLayerRecoversFromANonFiniteSample)
{
    std::vector<float> left(256, 0.1f), right(256, 0.1f);
    left[10] = std::numeric_limits<float>::infinity();
    port.process(left.data(), right.data(), 256);
    for (int block = 0; block < 4; ++block)
    {
        std::fill(left.begin(), left.end(), 0.1f);
        port.process(left.data(), right.data(), 256);
    }
    for (float x : left)
        ASSERT_TRUE(std::isfinite(x));
}

TEST(UnitLayer, TakesItsRowsAndFiguresFromTheTable)
{
    qelmora::hw::UnitLayer layer(qelmora::unit::tables::Ombrix::table);
    EXPECT_EQ(layer.gainRow, 12);
    EXPECT_EQ(layer.lfRow, 13);
    // Until prepare is called the layer is neutral: unity gain and no coupling.
    EXPECT_EQ(layer.leftGain, 1.0);
    EXPECT_FALSE(layer.coupled);

    layer.prepare(kRate);
    // 0.003 dB as a factor, about 1.000345; the right channel stays at exactly 1.
    EXPECT_DOUBLE_EQ(layer.leftGain, std::pow(10.0, 0.003 / 20.0));
    EXPECT_EQ(layer.rightGain, 1.0);
    EXPECT_EQ(layer.leftLfHz, 1.208);
    EXPECT_EQ(layer.rightLfHz, 1.2065);
    EXPECT_TRUE(layer.coupled);

    layer.linked = true;
    // Linking selects another figure for the same row: 1.1697 where the unlinked right channel had
    // 1.2065.
    EXPECT_EQ(layer.figure(13, qelmora::hw::UnitLayer::kRight), 1.1697);
    layer.unit = 0;
    EXPECT_EQ(layer.figure(13, qelmora::hw::UnitLayer::kLeft), 0.0) << "the neutral column";
    EXPECT_EQ(layer.figure(14, qelmora::hw::UnitLayer::kLeft), 1.0) << "past the last row";

    // Goes back to the unlinked unit 1, whose gain must still apply when a rate of 0 leaves the
    // coupling off.
    layer.unit = 1;
    layer.linked = false;
    layer.prepare(0.0);
    EXPECT_FALSE(layer.coupled) << "no coupling without a rate";
    std::vector<float> samples(8, 1.0f);
    // A missing channel is passed as null and skipped.
    layer.process(samples.data(), nullptr, 8);
    EXPECT_EQ(samples[7], static_cast<float>(std::pow(10.0, 0.003 / 20.0)));
}

TEST(BendSetting, FollowsTheRowsModeAndLeavesNeutralFiguresAlone)
{
    using qelmora::unit::Entry;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The number after the texts is the mode, 0 to multiply and 1 to add, and the first group of
    // four holds a figure for each unit from 0 to 3. A figure of 1 is neutral when multiplying, 0
    // when adding.
    const Entry rows[] = {
        {"f", "eq.freq", "", "", 0, {1, 1.1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {"g", "eq.gain", "", "", 1, {0, 2.0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"n", "eq.freq", "", "", 0, {1, nan, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}},
    };
    const qelmora::unit::Table table{"test", rows, 3, false};

    // The arguments are table, row, unit, nominal value, lower and upper limit: 100 * 1.1 = 110
    // fits under 1000, but is cut to 105 by the next call's limit.
    EXPECT_DOUBLE_EQ(ombrix::bendSetting(table, 0, 1, 100.0, 0.0, 1000.0), 110.0);
    EXPECT_EQ(ombrix::bendSetting(table, 0, 1, 100.0, 0.0, 105.0), 105.0);
    EXPECT_EQ(ombrix::bendSetting(table, 0, 2, 500.0, 0.0, 105.0), 500.0) << "neutral: no clamp";
    EXPECT_EQ(ombrix::bendSetting(table, 0, 4, 500.0, 0.0, 105.0), 500.0) << "no such unit";
    // The adding row: 3 + 2 = 5.
    EXPECT_EQ(ombrix::bendSetting(table, 1, 1, 3.0, -10.0, 10.0), 5.0);
    // Returned as it came, although 3 is below the lower limit of 4: without a row there is no
    // clamp either.
    EXPECT_EQ(ombrix::bendSetting(table, 3, 1, 3.0, 4.0, 10.0), 3.0) << "no such row";
    EXPECT_EQ(ombrix::bendSetting(table, 2, 1, 50.0, 60.0, 70.0), 60.0)
        << "a figure that is not a number leaves the nominal setting, clamped";
}

} // namespace

// The two channels run in one loop when both are there: each must come out exactly as it does
// alone, also when both pointers name the same samples.
TEST(UnitLayer, ChannelsTogetherMatchEachChannelAlone)
{
    using qelmora::hw::UnitLayer;
    const auto& table = qelmora::unit::tables::Ombrix::table;
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    juce::Random random(7);
    std::vector<float> left(1000), right(1000);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = random.nextFloat() * 2.0f - 1.0f;
        right[i] = random.nextFloat() * 2.0f - 1.0f;
    }

    UnitLayer together(table), alone(table);
    together.prepare(kRate);
    alone.prepare(kRate);
    auto l = left, r = right, l1 = left, r1 = right;
    // Four blocks of 250 on the same layers, so the filter memories carried from block to block
    // are compared too.
    for (int block = 0; block < 4; ++block)
    {
        const int at = block * 250;
        together.process(l.data() + at, r.data() + at, 250);
        alone.process(l1.data() + at, nullptr, 250);
        alone.process(nullptr, r1.data() + at, 250);
    }
    EXPECT_EQ(0, std::memcmp(l.data(), l1.data(), l.size() * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(r.data(), r1.data(), r.size() * sizeof(float)));

    UnitLayer same(table), sequential(table);
    same.prepare(kRate);
    sequential.prepare(kRate);
    auto s = left, s1 = left;
    // With one buffer for both channels each sample passes through the left path and then the
    // right. That must equal a whole left pass followed by a whole right pass, since neither path
    // looks ahead.
    same.process(s.data(), s.data(), 1000);
    sequential.process(s1.data(), nullptr, 1000);
    sequential.process(nullptr, s1.data(), 1000);
    EXPECT_EQ(0, std::memcmp(s.data(), s1.data(), s.size() * sizeof(float)));
}
