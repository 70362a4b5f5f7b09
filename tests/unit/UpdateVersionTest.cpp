/*
 * Checks how version texts are parsed, compared and written back, how an OS version is taken from
 * a system name, and what verdict a manifest gives an installed product. Three tables of cases
 * each drive one parameterised test, so a new rule is usually one more row. The verdict tests
 * share a fixture whose manifest holds a single product, and they vary one input at a time.
 * Parsing underlies the rest: later tests dereference its result directly, so a parser failure
 * shows up there too.
 */
#include "client/update/UpdateManifest.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace qelmora::update
{
namespace
{

struct ParseCase
{
    const char* text;
    // An empty optional means the text must be rejected as a whole, not read up to the bad
    // character.
    std::optional<std::vector<int>> parts;
};

class VersionParse : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(VersionParse, ReadsOnlyDottedNumbers)
{
    const auto& c = GetParam();
    const auto version = Version::parse(c.text);
    // This has to be an ASSERT: if only one side held a value, going on would dereference an empty
    // optional below.
    ASSERT_EQ(version.has_value(), c.parts.has_value()) << '"' << c.text << '"';
    if (version)
    {
        EXPECT_EQ(version->parts, *c.parts) << c.text;
    }
}

// The rows pin the limits from both sides: 999999 is read but the seven digits of 1234567 are not,
// and four parts pass where five fail. Blanks are dropped at the ends but not inside, and one v of
// either case may lead.
INSTANTIATE_TEST_SUITE_P(
    Table, VersionParse,
    ::testing::Values(
        ParseCase{"1.0.1", std::vector<int>{1, 0, 1}},
        ParseCase{"V1.0.1", std::vector<int>{1, 0, 1}}, ParseCase{"v2", std::vector<int>{2}},
        ParseCase{"  1.2 \t", std::vector<int>{1, 2}}, ParseCase{"0", std::vector<int>{0}},
        ParseCase{"007", std::vector<int>{7}}, ParseCase{"999999.1", std::vector<int>{999999, 1}},
        ParseCase{"1.2.3.4", std::vector<int>{1, 2, 3, 4}}, ParseCase{"1..0", std::nullopt},
        ParseCase{".1", std::nullopt}, ParseCase{"1.", std::nullopt},
        ParseCase{"1.2.3.4.5", std::nullopt}, ParseCase{"1.0a", std::nullopt},
        ParseCase{"1234567", std::nullopt}, ParseCase{"", std::nullopt},
        ParseCase{"v", std::nullopt}, ParseCase{"vv1", std::nullopt}, ParseCase{"-1", std::nullopt},
        ParseCase{"1.0.1-beta", std::nullopt}, ParseCase{"1 .0", std::nullopt}));

struct CompareCase
{
    const char* a;
    const char* b;
    int expected;
};

class VersionCompare : public ::testing::TestWithParam<CompareCase>
{
};

TEST_P(VersionCompare, ComparesPartByPartWithMissingPartsAsZero)
{
    const auto& c = GetParam();
    const auto a = Version::parse(c.a);
    const auto b = Version::parse(c.b);
    // Both texts must parse before either optional is dereferenced.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->compare(*b), c.expected) << c.a << " vs " << c.b;
    // Swapping the operands must flip the sign: 1.10 against 1.9 gives 1, so 1.9 against 1.10 must
    // give exactly -1, not just some negative number.
    EXPECT_EQ(b->compare(*a), -c.expected) << c.b << " vs " << c.a;
}

// 1.10 ranks above 1.9 because parts compare as numbers; as text the order would be reversed.
INSTANTIATE_TEST_SUITE_P(
    Table, VersionCompare,
    ::testing::Values(CompareCase{"1.0", "1.0.0.0", 0}, CompareCase{"1.0.0", "1", 0},
                      CompareCase{"1.0.1", "V1.0.1", 0}, CompareCase{"1.10", "1.9", 1},
                      CompareCase{"2", "1.9.9", 1}, CompareCase{"1.0.0.1", "1", 1},
                      CompareCase{"0.9", "1", -1}));

TEST(VersionText, WritesPartsInDecimal)
{
    // The prefix and the leading zero are lost in parsing, so the text written need not equal the
    // text read.
    EXPECT_EQ(Version::parse("V01.2")->toString(), "1.2");
    EXPECT_EQ(Version::parse("1.0.0.0")->toString(), "1.0.0.0");
}

struct OsNameCase
{
    const char* name;
    const char* version; // nullptr: none
};

class OsVersion : public ::testing::TestWithParam<OsNameCase>
{
};

TEST_P(OsVersion, TakesTheLastWordThatBeginsWithADigit)
{
    const auto& c = GetParam();
    const auto version = core_detail::osVersionFromName(c.name);
    ASSERT_EQ(version.has_value(), c.version != nullptr) << c.name;
    if (version)
    {
        EXPECT_EQ(version->toString(), c.version);
    }
}

// In "Some OS 12 Pro" the version is not the final word, so words without a leading digit are
// passed over. In the last row 14.2b is chosen and fails, and the search does not fall back to
// 10.4.
INSTANTIATE_TEST_SUITE_P(Table, OsVersion,
                         ::testing::Values(OsNameCase{"Mac OSX 14.2.1", "14.2.1"},
                                           OsNameCase{"Windows 10", "10"},
                                           OsNameCase{"Windows 8.1", "8.1"},
                                           OsNameCase{"Some OS 12 Pro", "12"},
                                           OsNameCase{"Linux", nullptr}, OsNameCase{"", nullptr},
                                           // The word found decides, even when it does not parse.
                                           OsNameCase{"Mac OSX 10.4 14.2b", nullptr}));

//==============================================================================
class Evaluate : public ::testing::Test
{
protected:
    // Release 1.2 has a mac installer that needs OS 13 and a Windows one with no minimum set. The
    // sizes 10 and 20 differ so that a test can tell which installer was picked.
    Evaluate()
    {
        Release release;
        release.id = "qm-l2eq";
        release.name = "QM-L2 Channel EQ";
        release.version = *Version::parse("1.2");

        Installer mac;
        mac.url = "https://dl.qelmora.test/a.pkg";
        mac.size = 10;
        mac.minOs = "13";
        release.platforms["mac-universal"] = mac;

        Installer win;
        win.url = "https://dl.qelmora.test/a.exe";
        win.size = 20;
        release.platforms["win-x64"] = win;

        manifest.products[release.id] = release;
    }

    // An empty os stands for a version that could not be read. The current text must parse, since
    // its result is dereferenced unchecked.
    Verdict run(const char* current, const char* platform, std::optional<Version> os,
                const char* product = "qm-l2eq") const
    {
        return evaluate(manifest, product, *Version::parse(current), platform, os);
    }

    Manifest manifest;
};

TEST_F(Evaluate, NamesTheVerdictAndFillsWhatItKnows)
{
    const auto v = [](const char* t) { return Version::parse(t); };

    EXPECT_EQ(run("1.0", "win-x64", std::nullopt, "other").type, Verdict::notListed);
    EXPECT_EQ(run("1.2.0", "win-x64", std::nullopt).type, Verdict::notNewer);
    // An installed 1.3 is ahead of the released 1.2, and that must not be offered as an update.
    EXPECT_EQ(run("1.3", "win-x64", std::nullopt).type, Verdict::notNewer);

    const auto missing = run("1.0", "linux-x64", std::nullopt);
    EXPECT_EQ(missing.type, Verdict::noInstaller);
    // The release and the current version are filled in even when the platform has no installer.
    EXPECT_EQ(missing.release.name, "QM-L2 Channel EQ");
    EXPECT_EQ(missing.current.toString(), "1.0");

    const auto win = run("1.0", "win-x64", v("10"));
    EXPECT_EQ(win.type, Verdict::newer);
    EXPECT_EQ(win.installer.size, 20);

    // The minimum is inclusive: 12.7.1 falls below 13, while 13 itself and 13.0.1 pass.
    EXPECT_EQ(run("1.0", "mac-universal", v("12.7.1")).type, Verdict::osTooOld);
    EXPECT_EQ(run("1.0", "mac-universal", v("13")).type, Verdict::newer);
    EXPECT_EQ(run("1.0", "mac-universal", v("13.0.1")).type, Verdict::newer);
    // An OS version that cannot be read never makes the computer too old.
    EXPECT_EQ(run("1.0", "mac-universal", std::nullopt).type, Verdict::newer);
}

#ifdef _WIN32
// The real system's release (under Wine, the one Wine says it is), not a version-less fallback:
// it is what a Windows installer's minimum is compared with.
TEST(ThisOsVersion, IsTheWindowsRelease)
{
    const auto name = juce::SystemStats::getOperatingSystemName();
    EXPECT_TRUE(name.startsWith("Windows ")) << name;
    const auto os = thisOsVersion();
    ASSERT_TRUE(os.has_value()) << name;
    EXPECT_GE(os->compare(*Version::parse("7")), 0) << name;
    // Missing parts count as zero, so 11 and 11.0 both meet this upper bound.
    EXPECT_LE(os->compare(*Version::parse("11")), 0) << name;
}
#endif

} // namespace
} // namespace qelmora::update
