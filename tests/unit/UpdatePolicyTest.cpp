/*
 * Checks which addresses an update may be fetched from, for installers and for the manifest.
 * Installer addresses run through a table of URLs, each tried twice: once with no policy argument
 * and once with the test policy that admits this computer. Installer checks also take a list of
 * permitted hosts, while manifest checks take none and judge only scheme, authority and port. A
 * separate test repeats the non-ASCII cases under two process locales, since case folding can
 * depend on the locale.
 */
#include "client/update/UpdatePolicy.h"

#include "tests/support/UpdateTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace qelmora::update
{
namespace
{

// One table row: an address and the verdict expected under each policy. The pointer is copied with
// the row, so it must refer to storage that outlives the tests, as a string literal does.
struct UrlCase
{
    const char* url;
    bool shipped;   // allowed under the program's policy
    bool testLocal; // allowed under the test policy
};

// Holds no state and only gives TEST_P its row type. The table's cases register as
// "Table/InstallerAddress", which keeps them apart from the plain TEST below that reuses the name.
class InstallerAddress : public ::testing::TestWithParam<UrlCase>
{
};

TEST_P(InstallerAddress, FollowsTheAddressRules)
{
    const auto& c = GetParam();
    const juce::StringArray hosts{"dl.qelmora.test", "cdn.qelmora.test"};
    EXPECT_EQ(urlAllowed(c.url, hosts), c.shipped) << c.url;
    // The host list is the same as above, so a row whose two verdicts differ shows the effect of
    // the policy alone. Loopback rows pass here although neither listed host is a loopback name.
    EXPECT_EQ(urlAllowed(c.url, hosts, AddressPolicyForTests::allowingLocal()), c.testLocal)
        << c.url;
}

// Hosts must match a list entry whole, ignoring case: the parent "qelmora.test" is refused, and
// "127.0.0.1.evil.test" is refused under both policies although it begins with a loopback address.
// For https the port may be absent or exactly 443, so an empty ":" fails too. Loopback http takes
// other ports, as 8080 and 1 show.
INSTANTIATE_TEST_SUITE_P(
    Table, InstallerAddress,
    ::testing::Values(UrlCase{"https://dl.qelmora.test/a.pkg", true, true},
                      UrlCase{"https://dl.qelmora.test", true, true},
                      UrlCase{"https://dl.qelmora.test:443/a.pkg", true, true},
                      UrlCase{"https://DL.Qelmora.TEST/a.pkg", true, true},
                      UrlCase{"https://dl.qelmora.test?x=1", true, true},
                      UrlCase{"https://dl.qelmora.test#part", true, true},
                      // The authority ends at "?" or "#", so what follows is no host.
                      UrlCase{"https://evil.test?@dl.qelmora.test/", false, false},
                      UrlCase{"https://evil.test#.dl.qelmora.test/", false, false},
                      UrlCase{"https://user@dl.qelmora.test/a.pkg", false, false},
                      UrlCase{"https://dl.qelmora.test%2eevil.test/a.pkg", false, false},
                      UrlCase{"https://dl.qelmora.test\\@evil.test/a.pkg", false, false},
                      UrlCase{"https://dl.qelmora.test/a b.pkg", false, false},
                      UrlCase{"https://dl.qelmora.test/a\tb.pkg", false, false},
                      UrlCase{"https://dl.qelmora.test/a\r\nHost: x", false, false},
                      UrlCase{"https://dl.qelmora.test/a\x01.pkg", false, false},
                      UrlCase{"https:///a.pkg", false, false},
                      UrlCase{"https://:443/a.pkg", false, false},
                      UrlCase{"https://dl.qelmora.test:8443/a.pkg", false, false},
                      UrlCase{"https://dl.qelmora.test:/a.pkg", false, false},
                      UrlCase{"https://dl.qelmora.test:44x/a.pkg", false, false},
                      UrlCase{"https://other.test/a.pkg", false, false},
                      UrlCase{"https://qelmora.test/a.pkg", false, false},
                      UrlCase{"HTTPS://dl.qelmora.test/a.pkg", false, false},
                      UrlCase{"ftp://dl.qelmora.test/a.pkg", false, false},
                      UrlCase{"dl.qelmora.test/a.pkg", false, false},
                      // Plain http only under the test policy, and only to this computer.
                      UrlCase{"http://dl.qelmora.test/a.pkg", false, false},
                      UrlCase{"http://127.0.0.1:8080/a.pkg", false, true},
                      UrlCase{"http://localhost/a.pkg", false, true},
                      UrlCase{"http://LocalHost:1/a.pkg", false, true},
                      UrlCase{"http://127.0.0.2/a.pkg", false, false},
                      UrlCase{"http://127.0.0.1.evil.test/a.pkg", false, false},
                      UrlCase{"http://user@127.0.0.1/a.pkg", false, false}));

// Under a UTF-8 locale the framework lower-cases the Kelvin sign to "k" and the dotted capital
// I to "i"; the network resolves such a name as another host. Refused in every locale.
TEST(InstallerAddress, RefusesNonAsciiInTheAuthority)
{
    const juce::StringArray hosts{"kit.qelmora.test"};
    for (const char* locale : {"C.UTF-8", "C"})
    {
        const char* previous = std::setlocale(LC_CTYPE, nullptr);
        // Copied because a later setlocale call may overwrite the string it returned earlier.
        const std::string saved = previous != nullptr ? previous : "C";
        const bool active = std::setlocale(LC_CTYPE, locale) != nullptr;
#ifdef _WIN32
        if (!active)
            GTEST_SKIP() << "no " << locale << " locale here";
#endif
        // Leaving the test early here needs no restore, because a setlocale call that fails leaves
        // the locale unchanged.
        ASSERT_TRUE(active) << locale;

        // Plain ASCII capitals must still match, which shows that the refusals below come from the
        // non-ASCII characters and not from the locale breaking every comparison.
        EXPECT_TRUE(urlAllowed("https://KIT.qelmora.test/a.pkg", hosts)) << locale;
        for (const auto& url :
             {juce::String::fromUTF8("https://\xe2\x84\xaait.qelmora.test/a.pkg"),
              juce::String::fromUTF8("https://k\xc4\xb0t.qelmora.test/a.pkg"),
              juce::String::fromUTF8("https://kit.qelmora.test\xc2\xa0/a.pkg"),
              juce::String::fromUTF8("https://kit.qelmora.test:\xd9\xa4\xd9\xa4\xd9\xa3/")})
        {
            EXPECT_FALSE(urlAllowed(url, hosts)) << locale << " " << url;
            // With no host list to fail against, this refusal has to come from the form of the
            // authority itself.
            EXPECT_FALSE(urlAllowedForManifest(url)) << locale << " " << url;
        }
        // Beyond the authority, non-ASCII text is the server's business.
        EXPECT_TRUE(
            urlAllowed(juce::String::fromUTF8("https://kit.qelmora.test/\xc3\xa9.pkg"), hosts));

        // The locale belongs to the whole process, so it is put back before the next pass and
        // before other tests run. The EXPECT checks above don't return on failure, so this line is
        // still reached.
        std::setlocale(LC_CTYPE, saved.c_str());
    }
}

TEST(ManifestAddress, NeedsHttpsAWellFormedAuthorityAndPort443)
{
    EXPECT_TRUE(urlAllowedForManifest("https://updates.qelmora.test/updates/manifest.json"));
    EXPECT_TRUE(urlAllowedForManifest("https://Updates.Qelmora.test:443/updates/manifest.json"));
    EXPECT_TRUE(urlAllowedForManifest("https://updates.qelmora.test?v=1"));
    EXPECT_FALSE(urlAllowedForManifest("http://updates.qelmora.test/updates/manifest.json"));
    EXPECT_FALSE(urlAllowedForManifest("https://updates.qelmora.test:80/updates/manifest.json"));
    EXPECT_FALSE(urlAllowedForManifest("https://a@updates.qelmora.test/updates/manifest.json"));
    EXPECT_FALSE(urlAllowedForManifest("https:///updates/manifest.json"));
    EXPECT_FALSE(urlAllowedForManifest("http://127.0.0.1:8080/manifest.json"));
    // Same address as the line before, so only the policy argument turns the refusal into
    // acceptance.
    EXPECT_TRUE(urlAllowedForManifest("http://127.0.0.1:8080/manifest.json",
                                      AddressPolicyForTests::allowingLocal()));
}

TEST(AddressPolicy, TheProgramsPolicyAdmitsNoLocalAddresses)
{
    EXPECT_FALSE(AddressPolicy().allowsLocal());
    EXPECT_TRUE(AddressPolicyForTests::allowingLocal().allowsLocal());
}

} // namespace
} // namespace qelmora::update
