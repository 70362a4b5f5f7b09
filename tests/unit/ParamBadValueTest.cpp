// A value from a host that is not a finite number is not taken: the parameter keeps the value it
// had, so the state saved afterwards holds only numbers and comes back exactly. Finite values
// outside 0 to 1 are limited.

#include "tests/unit/StateFixture.h"

#include <limits>
#include <string>
#include <tuple>

namespace
{
using qelmora::hw::ParamSpec;
using statetest::Processor;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// One parameter of each kind the layout knows, a curved range among them.
std::vector<ParamSpec> everyKind()
{
    ParamSpec plain;
    plain.id = "plain";
    plain.name = "Plain";
    plain.min = -20.0f;
    plain.max = 20.0f;
    plain.skew = 0.5f;

    ParamSpec curved = plain;
    curved.id = "curved";
    curved.rangePoints = {{0.0f, 20.0f}, {0.5f, 200.0f}, {1.0f, 20000.0f}};

    ParamSpec choice;
    choice.id = "choice";
    choice.name = "Choice";
    choice.kind = ParamSpec::choice;
    choice.choices = {"a", "b", "c"};

    ParamSpec toggle;
    toggle.id = "toggle";
    toggle.name = "Toggle";
    toggle.kind = ParamSpec::toggle;
    return {plain, curved, choice, toggle};
}

class BadValue : public testing::TestWithParam<float>
{
};

TEST_P(BadValue, LeavesEveryKindOfParameterAsItWas)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout =
        qelmora::hw::makeLayout(everyKind());
    juce::AudioProcessorGraph owner; // any processor will do as the tree's owner
    juce::AudioProcessorValueTreeState tree(owner, nullptr, "T", std::move(layout));
    for (auto* p : owner.getParameters())
    {
        p->setValueNotifyingHost(0.5f);
        const float before = p->getValue();
        p->setValue(GetParam());
        EXPECT_EQ(p->getValue(), before) << p->getName(64);
        p->setValueNotifyingHost(GetParam());
        EXPECT_EQ(p->getValue(), before) << p->getName(64);
        EXPECT_EQ(p->getCurrentValueAsText(), p->getText(before, 64)) << p->getName(64);
    }
}

// Each parameter of this unit alone, then all at once (""), through the processor's state.
class BadValueState : public testing::TestWithParam<std::tuple<std::string, float>>
{
};

TEST_P(BadValueState, TheSavedStateComesBackExactly)
{
    const auto [id, bad] = GetParam();
    auto source = statetest::makeProcessor();
    for (auto* p : source->getParameters())
        p->setValueNotifyingHost(p->getNumSteps() == 2 ? 1.0f - p->getDefaultValue() : 0.3f);
    statetest::param(*source, "bypass").setValueNotifyingHost(0.0f);
    const auto before = statetest::saveState(*source);

    for (auto* p : source->getParameters())
        if (id.empty() ||
            static_cast<juce::RangedAudioParameter*>(p)->getParameterID() == juce::String(id))
        {
            p->setValue(bad); // a host's plain set, as the LV2 wrapper and VST3 hosts do
            p->setValueNotifyingHost(bad);
        }
    const auto saved = statetest::saveState(*source);
    EXPECT_EQ(saved, before);
    const auto text = statetest::chunkText(saved);
    EXPECT_FALSE(text.containsIgnoreCase("nan")) << text;
    EXPECT_FALSE(text.containsIgnoreCase("inf")) << text;

    auto restored = statetest::makeProcessor();
    restored->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    EXPECT_EQ(statetest::saveState(*restored), saved);
    statetest::expectSane(*restored);
    statetest::expectSane(*source);
}

std::vector<std::string> everyId()
{
    std::vector<std::string> ids;
    for (const auto& spec : ombrix::makeUnit().params)
        ids.push_back(spec.id.toStdString());
    ids.push_back("bypass");
    ids.push_back(""); // all at once
    return ids;
}

std::string badName(float bad)
{
    return std::isnan(bad) ? "NaN" : (bad > 0.0f ? "PlusInfinity" : "MinusInfinity");
}

INSTANTIATE_TEST_SUITE_P(NotFinite, BadValue, testing::Values(kNaN, kInf, -kInf),
                         [](const testing::TestParamInfo<float>& p) { return badName(p.param); });

INSTANTIATE_TEST_SUITE_P(NotFinite, BadValueState,
                         testing::Combine(testing::ValuesIn(everyId()),
                                          testing::Values(kNaN, kInf, -kInf)),
                         [](const testing::TestParamInfo<std::tuple<std::string, float>>& p)
                         {
                             const auto& id = std::get<0>(p.param);
                             return (id.empty() ? std::string("every") : id) + "_" +
                                    badName(std::get<1>(p.param));
                         });

// Finite values out of range were already limited by the framework; they stay so.
TEST(OutOfRangeValue, IsLimitedToTheRange)
{
    auto p = statetest::makeProcessor();
    for (float v : {2.0f, 1.0e30f, -1.0f, -1.0e30f})
        for (auto* prm : p->getParameters())
        {
            prm->setValue(v);
            EXPECT_EQ(prm->getValue(), v > 0.0f ? 1.0f : 0.0f) << prm->getName(64) << " " << v;
        }
}

} // namespace
