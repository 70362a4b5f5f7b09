/*
 * Checks how a parameter value becomes display text, how a list of range points becomes a range
 * that converts both ways, and what a spec holds when nothing is set. The table-driven cases read
 * their specs from a real unit through specOf, while the others build a ParamSpec by hand and
 * change it between checks. The locale test alters process-wide state and puts it back at its end.
 */
#include <gtest/gtest.h>

#include "client/hw/unit/HwParams.h"
#include "units/ombrix/OmbrixUnit.h"

#include <clocale>
#include <cstring>

namespace
{
using qelmora::hw::formatValue;
using qelmora::hw::ParamSpec;

const ParamSpec& specOf(const qelmora::hw::UnitSpec& unit, const char* id)
{
    // The result refers into unit.params, so the unit must outlive it; an unknown id throws
    // instead of returning.
    for (const auto& p : unit.params)
        if (p.id == id)
            return p;
    throw std::runtime_error(id);
}

struct TextCase
{
    const char* id;
    float value;
    const char* text;
};

class UnitValueText : public testing::TestWithParam<TextCase>
{
};

TEST_P(UnitValueText, MatchesTheHostText)
{
    // Static, so the unit is built once for the table and the reference from specOf stays valid.
    static const auto unit = ombrix::makeUnit();
    const auto& c = GetParam();
    EXPECT_EQ(formatValue(specOf(unit, c.id), c.value), juce::String(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Ombrix, UnitValueText,
    testing::Values(TextCase{"hfGain", 0.0f, "0.0 dB"}, TextCase{"hfGain", -3.25f, "-3.3 dB"},
                    TextCase{"hfGain", -0.04f, "0.0 dB"}, TextCase{"hfGain", 3.25f, "3.3 dB"},
                    TextCase{"hfFreq", 8.0000019073486328125f, "8.00 kHz"},
                    TextCase{"lfFreq", 119.99997711181640625f, "120 Hz"},
                    TextCase{"hmfQ", 50.0f, "50 %"}, TextCase{"hfBell", 1.0f, "On"},
                    TextCase{"hfBell", 0.49f, "Off"}, TextCase{"lpf", 20.0f, "20.0 kHz"}),
    [](const testing::TestParamInfo<TextCase>& p)
    { return std::string(p.param.id) + "_" + std::to_string(p.index); });

ParamSpec continuousSpec()
{
    ParamSpec s;
    s.kind = ParamSpec::continuous;
    return s;
}

TEST(FormatValue, ChoicesRoundAndClamp)
{
    ParamSpec s;
    s.kind = ParamSpec::choice;
    s.choices = {"a", "b", "c"};
    // 2.6 rounds to index 3, one past the end, and is held at the last index, 2.
    EXPECT_EQ(formatValue(s, 2.6f), "c");
    EXPECT_EQ(formatValue(s, 1.5f), "c"); // halves away from zero
    EXPECT_EQ(formatValue(s, -1.0f), "a");
    EXPECT_EQ(formatValue(s, 7.0f), "c");
    s.choices = {"only"};
    EXPECT_EQ(formatValue(s, 3.0f), "only");
    s.choices.clear();
    EXPECT_EQ(formatValue(s, 0.0f), "");
}

TEST(FormatValue, OffTextAtOrBelowMinimum)
{
    auto s = continuousSpec();
    s.min = 20.0f;
    s.max = 100.0f;
    s.offText = "OFF";
    s.decimals = 1;
    EXPECT_EQ(formatValue(s, 20.0f), "OFF");
    EXPECT_EQ(formatValue(s, 20.5f), "20.5");
}

TEST(FormatValue, RatioUnitHasNoSpace)
{
    auto s = continuousSpec();
    s.unit = ":1";
    EXPECT_EQ(formatValue(s, 4.0f), "4.0:1");
}

TEST(FormatValue, WholeNumbersForZeroOrNegativeDecimals)
{
    auto s = continuousSpec();
    s.decimals = -2;
    s.unit = "ms";
    // A true tie: 12.5 becomes 13, where rounding to even would give 12.
    EXPECT_EQ(formatValue(s, 12.5f), "13 ms");
    EXPECT_EQ(formatValue(s, -0.4f), "0 ms");
}

TEST(FormatValue, IgnoresTheLocalesDecimalSeparator)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because a later setlocale call may overwrite the string returned here.
    const std::string saved = old != nullptr ? old : "C";
#ifdef _WIN32
    const char* german = "German_Germany.1252"; // Windows' own name for the locale
#else
    const char* german = "de_DE.UTF-8";
#endif
    // A failed call leaves the locale as it was, so skipping needs no restore.
    if (std::setlocale(LC_NUMERIC, german) == nullptr)
        GTEST_SKIP() << "no German locale here";
    ASSERT_EQ(std::localeconv()->decimal_point[0], ',');
    auto s = continuousSpec();
    s.decimals = 2;
    EXPECT_EQ(formatValue(s, 1.25f), "1.25");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(FormatValue, MappedValues)
{
    auto s = continuousSpec();
    s.min = 0.0f;
    s.max = 1.0f;
    s.decimals = 2;
    s.displayMap = {{0.0, 10.0}, {1.0, 1000.0}};
    s.logMap = true;
    s.mappedUnit = "Hz";
    const juce::String dot = juce::CharPointer_UTF8(" \xc2\xb7 ");
    // On the log map 0.5 is halfway between 10 and 1000 by ratio, so 100; a linear map would give
    // 505.
    EXPECT_EQ(formatValue(s, 0.5f), "100 Hz" + dot + "0.50");

    s.mappedOnly = true;
    s.decimals = 0;
    EXPECT_EQ(formatValue(s, 0.5f), "100 Hz");

    // Linear, with extrapolation past the last point and the decimals that follow the size.
    s.logMap = false;
    s.mappedOnly = false;
    s.decimals = 1;
    s.displayMap = {{0.0, 0.0}, {1.0, 2.0}};
    s.mappedUnit = "x";
    // The slope is 2, so 0.25 maps to 0.5 and 2.0 runs on to 4; smaller mapped values get more
    // decimals.
    EXPECT_EQ(formatValue(s, 0.25f), "0.50 x" + dot + "0.3");
    EXPECT_EQ(formatValue(s, 2.0f), "4.0 x" + dot + "2.0");
    EXPECT_EQ(formatValue(s, 0.01f), "0.020 x" + dot + "0.0");
}

TEST(CustomRange, PiecewiseLinearBothWays)
{
    auto s = continuousSpec();
    s.rangePoints = {{0.0f, 20.0f}, {0.5f, 200.0f}, {1.0f, 20000.0f}};
    const auto range = qelmora::hw::makeRange(s);
    EXPECT_FLOAT_EQ(range.start, 20.0f);
    EXPECT_FLOAT_EQ(range.end, 20000.0f);
    // Halfway through the first segment: 20 + 0.5 * 180 = 110.
    EXPECT_NEAR(range.convertFrom0to1(0.25f), 110.0f, 1e-3f);
    EXPECT_NEAR(range.convertTo0to1(110.0f), 0.25f, 1e-6f);
    EXPECT_EQ(range.convertTo0to1(10.0f), 0.0f);
    EXPECT_EQ(range.convertTo0to1(30000.0f), 1.0f);
    EXPECT_EQ(range.snapToLegalValue(30000.0f), 20000.0f);
}

TEST(CustomRange, FallingCurve)
{
    auto s = continuousSpec();
    s.rangePoints = {{0.0f, 100.0f}, {1.0f, 0.0f}};
    const auto range = qelmora::hw::makeRange(s);
    // start stays the smaller value although position 0 maps to 100, so values above the range
    // clamp to position 0 and those below to position 1.
    EXPECT_FLOAT_EQ(range.start, 0.0f);
    EXPECT_FLOAT_EQ(range.end, 100.0f);
    EXPECT_NEAR(range.convertFrom0to1(0.25f), 75.0f, 1e-4f);
    EXPECT_NEAR(range.convertTo0to1(75.0f), 0.25f, 1e-6f);
    EXPECT_EQ(range.convertTo0to1(150.0f), 0.0f);
    EXPECT_EQ(range.convertTo0to1(-5.0f), 1.0f);
}

TEST(DefaultSpecs, HaveTheDocumentedDefaults)
{
    const qelmora::hw::UnitSpec unit;
    EXPECT_TRUE(unit.product.id.isEmpty());
    EXPECT_TRUE(unit.params.empty());
    EXPECT_FALSE(unit.makePort);
    EXPECT_EQ(unit.face.meterSource, "gr");
    EXPECT_EQ(unit.face.eqRangeDb, 18.0f);
    EXPECT_TRUE(unit.monoSecondSilent);
    EXPECT_FALSE(unit.monoDirect);

    const ParamSpec p;
    EXPECT_EQ(p.max, 1.0f);
    EXPECT_EQ(p.decimals, 1);
    EXPECT_EQ(p.skew, 1.0f);
    EXPECT_EQ(p.interval, 0.0f);

    const qelmora::hw::FaceSpec::Binding b;
    EXPECT_EQ(b.litValue, -1.0f);
    EXPECT_EQ(b.bitMask, 0);
}

} // namespace
