// Whatever the plug-in lets the user set, it writes into its host state, and a fresh instance
// restores it exactly: random states of every kind, saved and restored, must give the same chunk
// back. What could not come back (a view key that is not a plain name, an overlong text) is
// refused when it is set.

#include "tests/support/MessageLoop.h"
#include "tests/unit/StateFixture.h"
#include "client/hw/state/HwXmlText.h"

#include <iterator>
#include <limits>
#include <map>
#include <tuple>
#include <random>

namespace
{
using qelmora::hw::Processor;
using statetest::param;
using Slot = Processor::Slot;

// Texts a user or a display may produce: XML's specials, control characters, non-ASCII.
juce::String randomText(std::mt19937& random, int maxLength)
{
    // The pool mixes characters that XML must escape, control characters, and code points that
    // take from one to four bytes in UTF-8, so a text can be several times longer in bytes than in
    // characters.
    static const juce::juce_wchar pool[] = {'a',     'Z',    '0',  ' ',    '"',    '\'',   '&',
                                            '<',     '>',    ';',  '#',    '\t',   '\n',   '\r',
                                            0x01,    0x1f,   0xe9, 0x00df, 0x0436, 0x20ac, 0x4e2d,
                                            0x1f3b5, 0xfeff, '=',  '/',    '?',    '!',    '-'};
    std::uniform_int_distribution<int> length(0, maxLength);
    std::uniform_int_distribution<size_t> pick(0, std::size(pool) - 1);
    juce::String text;
    for (int i = length(random); --i >= 0;)
        text += juce::String::charToString(pool[pick(random)]);
    return text;
}

struct ViewCase
{
    juce::String key;
    juce::var value;
};

// Draws key and value independently, so a bad key can meet a good value and the other way round.
// The caller has to work out for itself whether the pair should be stored.
ViewCase randomViewProperty(std::mt19937& random)
{
    static const char* const keys[] = {"displayOpen", "tracePre", "view:mode", "a.b-c_d", "x1"};
    static const char* const badKeys[] = {"Gr\303\266\303\237e", "two words", "1st", "-x",
                                          "k\xe2\x84\xaa"};
    std::uniform_int_distribution<int> kind(0, 9);
    ViewCase c;
    // k runs from 0 to 9, and 0 or 1 picks a bad key, so about two pairs in ten must be refused
    // for the key alone.
    const int k = kind(random);
    c.key = k < 2 ? juce::String::fromUTF8(badKeys[random() % std::size(badKeys)])
                  : juce::String(keys[random() % std::size(keys)]);
    // A second draw, unrelated to k: 0 to 3 give an integer, a double, a bool and a text that may
    // be too long, and the other six values a short text.
    switch (kind(random))
    {
    case 0:
        c.value = static_cast<int>(random() % 1000) - 500;
        break;
    case 1:
        c.value = std::uniform_real_distribution<double>(-1.0, 1.0)(random);
        break;
    case 2:
        c.value = (random() & 1) != 0;
        break;
    case 3:
        c.value = randomText(random, Processor::maxViewTextLength + 2000);
        break;
    default:
        c.value = randomText(random, 40);
        break;
    }
    return c;
}

// Maps a controller to a parameter by arming the parameter and then sending one controller
// message. Arming has to come first, as the message is what the armed parameter picks up. The
// timer callback is called by hand, so the test does not wait for a running timer.
void learn(Processor& p, const juce::String& id, int channel, int cc)
{
    p.midiLearn.armFor(id);
    p.midiLearn.processMidi(qmtest::controllers({{channel, cc, 0}}));
    p.midiLearn.timerCallback();
}

// The test parameter seeds the random generator, so a failing case can be run again with the same
// draws.
class StateRoundTrip : public testing::TestWithParam<unsigned>
{
};

TEST_P(StateRoundTrip, ARandomStateComesBackExactlyInAFreshInstance)
{
    std::mt19937 random(GetParam());
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto source = statetest::makeProcessor(statetest::threePresets());
    auto& params = source->getParameters();

    // Changes each parameter with a chance of two in three, so some stay as they were. Called
    // again on slot B, it makes the two slots differ.
    const auto scramble = [&]
    {
        for (auto* p : params)
            if (random() % 3 != 0)
                p->setValueNotifyingHost(unit(random));
    };

    scramble();
    // Comes after the scramble, so a chosen program overwrites scrambled settings. The remainder
    // of 3 matches the three programs the source was made with.
    if (random() % 2 == 0)
        source->setCurrentProgram(static_cast<int>(random() % 3));
    if (random() % 2 == 0)
        source->applyPresetTag("user:" + randomText(random, Processor::maxNameLength));
    // Leaves one of three situations to save: B never visited, B live with A stored, or A live
    // with B stored.
    if (random() % 2 == 0)
    {
        source->selectCompareSlot(Slot::B);
        scramble();
        if (random() % 2 == 0)
            source->selectCompareSlot(Slot::A);
    }
    const auto& units = source->unitParameters();
    // Up to three mappings, on channels 1 to 16 and controllers 0 to 119; in MIDI the numbers from
    // 120 up are channel mode messages.
    for (int m = static_cast<int>(random() % 4); --m >= 0;)
        learn(*source, units[random() % units.size()]->getParameterID(),
              1 + static_cast<int>(random() % 16), static_cast<int>(random() % 120));

    // The texts expected after the restore. A later accepted value for a key replaces the earlier
    // one, and a refused value leaves it in place.
    std::map<juce::String, juce::String> view;
    for (int v = static_cast<int>(random() % 12); --v >= 0;)
    {
        const auto c = randomViewProperty(random);
        const bool plainKey = qelmora::hw::xmltext::isPlainName(c.key);
        const bool fits = c.value.toString().length() <= Processor::maxViewTextLength;
        const bool stored = source->setViewProperty(c.key, c.value);
        EXPECT_EQ(stored, plainKey && fits) << c.key;
        if (stored)
            view[c.key] = c.value.toString();
    }
    qmtest::pumpMessages(1);

    const auto saved = statetest::saveState(*source);
    // Needs the same presets as the source, or a saved program index of 1 or 2 would have no
    // program to point at.
    auto restored = statetest::makeProcessor(statetest::threePresets());
    restored->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    qmtest::pumpMessages(1);

    // Compared as the state holds them: a host may leave a switch at any value above one half,
    // which the state keeps as on.
    const auto plain = [](juce::AudioProcessorParameter* p)
    { return dynamic_cast<juce::RangedAudioParameter&>(*p).convertFrom0to1(p->getValue()); };
    for (int i = 0; i < params.size(); ++i)
        EXPECT_EQ(plain(restored->getParameters()[i]), plain(params[i])) << params[i]->getName(64);
    EXPECT_EQ(restored->getCurrentProgram(), source->getCurrentProgram());
    EXPECT_EQ(restored->getUserPresetName(), source->getUserPresetName());
    EXPECT_EQ(restored->getCompareSlot(), source->getCompareSlot());
    EXPECT_TRUE(restored->getOtherSlot() == source->getOtherSlot());
    // An assertion, not an expectation, because the loop below indexes both lists by the source's
    // size.
    ASSERT_EQ(restored->midiLearn.getMappings().size(), source->midiLearn.getMappings().size());
    for (size_t i = 0; i < source->midiLearn.getMappings().size(); ++i)
    {
        const auto& a = source->midiLearn.getMappings()[i];
        const auto& b = restored->midiLearn.getMappings()[i];
        EXPECT_EQ(std::tie(a.cc, a.channel, a.param), std::tie(b.cc, b.channel, b.param));
    }
    // Compared as text, so a number that comes back as a string still passes.
    for (const auto& [key, text] : view)
        EXPECT_EQ(restored->getViewProperty(key, {}).toString(), text) << key;

    // And the restored instance writes the same chunk again, byte for byte.
    EXPECT_EQ(statetest::saveState(*restored), saved);
}

INSTANTIATE_TEST_SUITE_P(Seeds, StateRoundTrip, testing::Range(1u, 41u));

// One pair with its expected verdict. The label becomes part of the test's name, so it must be
// unique and hold only letters, digits or underscores.
struct ViewLimit
{
    const char* label;
    juce::String key;
    juce::var value;
    bool stored;
};

class ViewPropertyLimits : public testing::TestWithParam<ViewLimit>
{
};

TEST_P(ViewPropertyLimits, RefusedWhenItCouldNotComeBack)
{
    const auto& c = GetParam();
    auto p = statetest::makeProcessor();
    EXPECT_EQ(p->setViewProperty(c.key, c.value), c.stored);
    // After a refusal the getter must hand back the default it was given, which shows that the
    // value was not stored anyway.
    EXPECT_EQ(p->getViewProperty(c.key, "unset").toString(),
              c.stored ? c.value.toString() : juce::String("unset"));
}

// The text limit is inclusive: exactly maxViewTextLength characters pass and one more fails.
// Non-ASCII characters are refused in a key but allowed in a value.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewPropertyLimits,
    testing::Values(
        ViewLimit{"plainKey", "tracePre", 1, true},
        ViewLimit{"nonAsciiKey", juce::String::fromUTF8("Gr\303\266\303\237e"), 1, false},
        ViewLimit{"keyWithSpace", "two words", 1, false},
        ViewLimit{"keyStartingWithDigit", "1st", 1, false},
        ViewLimit{"longestText", "t",
                  juce::String::repeatedString("x", Processor::maxViewTextLength), true},
        ViewLimit{"tooLongText", "t",
                  juce::String::repeatedString("x", Processor::maxViewTextLength + 1), false},
        ViewLimit{"nonAsciiText", "t", juce::String::fromUTF8("\xe2\x82\xac \"&<"), true},
        ViewLimit{"array", "t", juce::var(juce::Array<juce::var>{1, 2}), false},
        ViewLimit{"notANumber", "t", std::numeric_limits<double>::quiet_NaN(), false},
        ViewLimit{"infinite", "t", std::numeric_limits<double>::infinity(), false}),
    [](const testing::TestParamInfo<ViewLimit>& i) { return std::string(i.param.label); });

TEST(ViewPropertyLimits, CountAndTotalLengthAreCapped)
{
    auto p = statetest::makeProcessor();
    for (int i = 0; i < Processor::maxViewProperties; ++i)
        ASSERT_TRUE(p->setViewProperty("k" + juce::String(i), i));
    EXPECT_FALSE(p->setViewProperty("oneMore", 1));
    // The count is already full here, yet an existing key takes a new value, since that adds no
    // property.
    EXPECT_TRUE(p->setViewProperty("k0", "replacing is fine"));

    auto q = statetest::makeProcessor();
    const auto big = juce::String::repeatedString("y", Processor::maxViewTextLength);
    int stored = 0;
    // The refusal is what ends the loop. The counter also numbers the next key, giving big0, big1
    // and so on.
    while (q->setViewProperty("big" + juce::String(stored), big))
        ++stored;
    // Integer division: with a total of 10 and a limit of 4 for one text, two would fit and the
    // third would be refused.
    EXPECT_EQ(stored, Processor::maxViewTotalLength / Processor::maxViewTextLength);

    // The fullest state still restores.
    const auto saved = statetest::saveState(*q);
    auto restored = statetest::makeProcessor();
    restored->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    EXPECT_EQ(restored->getViewProperty("big0", {}).toString(), big);
    EXPECT_EQ(statetest::saveState(*restored), saved);
}
} // namespace

namespace
{
// Loosely compared, the text "abc" equals the number 0, and the text would never be stored.
TEST(ViewPropertyLimits, AValueOfAnotherTypeReplacesOneThatLooselyEqualsIt)
{
    auto p = statetest::makeProcessor();
    ASSERT_TRUE(p->setViewProperty("mode", 0));
    ASSERT_TRUE(p->setViewProperty("mode", "abc"));
    EXPECT_EQ(p->getViewProperty("mode", {}).toString(), "abc");
}
} // namespace
