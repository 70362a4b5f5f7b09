// The built VST3 and LV2 binaries, loaded through the framework's hosting as a host would.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/host/HostFixture.h"

namespace
{
using qmhost::Format;

// Runs each test once per format on a freshly loaded instance. It is not prepared to play here, so
// the tests on it read only names and parameters.
class PluginLoads : public testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        juce::String error;
        instance = qmhost::load(GetParam(), 48000.0, 512, error);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // instance without checking it for null.
        ASSERT_NE(instance, nullptr) << error;
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
};

TEST_P(PluginLoads, IsNamedAfterTheProduct)
{
    EXPECT_EQ(instance->getName(), "QM-L2 Channel EQ");
}

// The order matters: it is the expected VST3 parameter order, and Vst3ValueText addresses
// parameters by position in it. Index 9 is LF Frequency because that stands before LF Gain, so
// moving an entry means renumbering the indexes there.
const std::vector<std::string> tableNames = {
    "HF Gain",          "HF Frequency",    "HF Bell",    "HMF Gain",     "HMF Frequency", "HMF Q",
    "LMF Gain",         "LMF Frequency",   "LMF Q",      "LF Frequency", "LF Gain",       "LF Bell",
    "High-Pass Filter", "Low-Pass Filter", "Filters In", "Input",        "Output",        "Bypass"};

TEST_P(PluginLoads, ExposesTheUnitParametersThenBypass)
{
    std::vector<std::string> names;
    for (auto* p : qmhost::visibleParameters(*instance))
        names.push_back(p->getName(100).toStdString());

    if (GetParam() == Format::vst3)
    {
        EXPECT_EQ(names, tableNames);
    }
    else
    {
        // LV2 hosts list parameters by their URIs; the order is the one the bundle declares.
        auto sorted = tableNames;
        std::sort(sorted.begin(), sorted.end());
        // With both lists sorted, a missing, extra or doubled name still fails while a different
        // order does not.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, sorted);
        EXPECT_EQ(qmhost::declaredLv2ParameterLabels(), tableNames);
    }
}

TEST(Vst3ValueText, ComesFromThePlugin)
{
    juce::String error;
    auto instance = qmhost::load(Format::vst3, 48000.0, 512, error);
    ASSERT_NE(instance, nullptr) << error;
    const auto params = qmhost::visibleParameters(*instance);
    // This has to be fatal, since the indexes below, up to 15, would otherwise read past the end
    // of a shorter list.
    ASSERT_EQ(params.size(), tableNames.size());

    struct Text
    {
        size_t index;
        float normalised;
        const char* text;
    };
    // Mostly ends and midpoints of ranges: gain 0.5 lies halfway between -20 and 20 dB and so
    // prints 0.0 dB.
    const Text texts[] = {{0, 0.5f, "0.0 dB"},   {0, 1.0f, "20.0 dB"},   {0, 0.0f, "-20.0 dB"},
                          {1, 0.0f, "1.50 kHz"}, {5, 0.5f, "50 %"},      {9, 1.0f, "450 Hz"},
                          {12, 0.0f, "16 Hz"},   {13, 1.0f, "20.0 kHz"}, {15, 0.5f, "0.0 dB"}};
    for (const auto& t : texts)
        EXPECT_EQ(params[t.index]->getText(t.normalised, 100), t.text) << tableNames[t.index];

    // The exact defaults print as their round values.
    EXPECT_EQ(params[1]->getText(params[1]->getDefaultValue(), 100), "8.00 kHz");
    EXPECT_EQ(params[9]->getText(params[9]->getDefaultValue(), 100), "120 Hz");
}

// Hosts and validators show the maintainer from the description; the addresses come from the
// build settings.
TEST(LV2Description, NamesTheMaintainersHomePageAndMail)
{
    // An unreadable file gives an empty string, which fails the first two checks although the last
    // one alone would pass.
    const auto ttl = juce::File(QM_LV2_BUNDLE).getChildFile("dsp.ttl").loadFileAsString();
    EXPECT_TRUE(ttl.contains("foaf:homepage <http")) << ttl.substring(0, 2000);
    EXPECT_TRUE(ttl.contains("foaf:mbox <mailto:")) << ttl.substring(0, 2000);
    EXPECT_FALSE(ttl.contains("<>"));
}

INSTANTIATE_TEST_SUITE_P(Formats, PluginLoads, testing::Values(Format::vst3, Format::lv2),
                         [](const testing::TestParamInfo<Format>& p)
                         { return qmhost::formatName(p.param).toStdString(); });

} // namespace
