/*
 * Checks how a signed update manifest is opened, from raw bytes to the release data or to one
 * precise refusal. The helpers build a valid default payload, edit it, then sign it, so a case can
 * fail at a chosen stage: the outer object, the signature or the signed content. Tables of such
 * cases go through the local open function, which supplies the signer's public key, and compare
 * both the refusal and its exact message. Further tests cover the scan that text must pass before
 * JUCE's JSON reader sees it, including how it rewrites long numbers. The last test feeds
 * thousands of seeded mutations through the same path.
 */
#include "client/update/UpdateManifest.h"

#include "tests/support/UpdateTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <limits>
#include <string>
#include <random>

namespace qelmora::update
{
namespace
{

using namespace fixtures;

// Built on first use and kept, so no table or static object depends on when the key pair is
// created. The fixed seed gives the same keys in each run.
const KeyPair& signer()
{
    static const auto pair = keyPairFromSeed(7);
    return pair;
}

// A second valid key pair whose public half is never given to openManifest; its signatures are
// well formed but from the wrong key.
const KeyPair& stranger()
{
    static const auto pair = keyPairFromSeed(9);
    return pair;
}

// The edit takes a const var, yet can change the payload, because the var only refers to a shared
// object. Signing comes after the edit, so the signature verifies and just the content checks can
// refuse the result.
juce::String signedEdit(const std::function<void(const juce::var&)>& edit)
{
    auto payload = defaultPayload();
    edit(payload);
    return signedManifest(payloadText(payload), signer());
}

// Assembles the outer object from parts that are already encoded and signs nothing, so a case can
// pair a payload with a signature that does not fit it.
juce::String withOuter(const juce::String& payload64, const juce::String& signature64,
                       const juce::String& outerFormat = format)
{
    return outerText(outerFormat, payload64, signature64);
}

// Encodes the same default payload that validSignature64 signs. Used together unchanged, the two
// form a manifest that verifies.
juce::String validPayload64()
{
    const auto bytes = bytesOf(payloadText(defaultPayload()));
    return base64Of(bytes.data(), bytes.size());
}

juce::String validSignature64()
{
    const auto signature = signatureOf(bytesOf(payloadText(defaultPayload())), signer());
    return base64Of(signature.data(), signature.size());
}

// The bytes are not random but all 0x5a; the cases need only a decoded length, such as 63 or 65,
// or some other payload.
juce::String randomBase64(size_t bytes)
{
    std::vector<uint8_t> data(bytes, 0x5a);
    return base64Of(data.data(), data.size());
}

// Always edits the win-x64 installer, which is why the expected messages name that platform.
void setInstaller(const juce::var& payload, const char* field, const juce::var& value)
{
    installer(payload, "win-x64").setProperty(field, value);
}

// The default payload with `extra` written right before the first member named `name`, so
// that the text holds that member twice: the copy first, the original after it.
juce::String signedWithRepeat(const juce::String& name, const juce::String& extra)
{
    // Works on the text, because an object in memory cannot hold one name twice.
    auto text = payloadText(defaultPayload());
    // Relies on payloadText writing a single space after the colon. If that layout changed, the
    // search would fail and the assertion below would report it in debug builds.
    const auto at = text.indexOf("\"" + name + "\": ");
    jassert(at >= 0);
    return signedManifest(text.substring(0, at) + extra + ", " + text.substring(at), signer());
}

// Uses the default address policy, under which local installer addresses are refused.
Opened open(const juce::String& text)
{
    return openManifest(text, signer().publicKey);
}

//==============================================================================
struct RefusalCase
{
    const char* name;
    // A function and not a finished text, so that the manifest is built and signed while the test
    // runs and not during static initialisation.
    std::function<juce::String()> make;
    Refusal refusal;
    // Compared as a whole with the message of the opened result, so a changed wording must be
    // changed here as well.
    const char* message;
};

class ManifestRefusal : public ::testing::TestWithParam<RefusalCase>
{
};

// Refusal and message are both checked: many cases share badContent, and only the message shows
// which check refused them.
TEST_P(ManifestRefusal, GivesTheFirstFailingTestsReason)
{
    const auto& c = GetParam();
    const auto opened = open(c.make());
    EXPECT_EQ(opened.refusal, c.refusal);
    EXPECT_EQ(opened.message, c.message);
    EXPECT_TRUE(openedIsConsistent(opened));
}

// Expected texts that several cases share. Those about an installer begin with the product id and
// the platform, which lets the order tests tell which entry was looked at first.
const char* const notManifest = "not a Qelmora update manifest";
const char* const notBase64 = "the update list's payload is not base64";
const char* const malformed = "the update list's signature is malformed";
const char* const notVerified = "the update list's signature does not verify";
const char* const schema = "unknown update list schema";
const char* const badUrl = "qm-l2eq win-x64: the installer is not https on an allowed host";
const char* const noSize = "qm-l2eq win-x64: no size";

// Faults of the outer object and the signature. A missing or empty signature counts as notSigned,
// while one that is present but wrong is badSignature. An unpadded payload such as "YWI", three
// characters long, is not accepted as base64 even though a lenient decoder could read it.
const RefusalCase outerCases[] = {
    {"NotJson", [] { return juce::String("hello"); }, Refusal::notManifest, notManifest},
    {"Empty", [] { return juce::String(); }, Refusal::notManifest, notManifest},
    {"OuterArray", [] { return juce::String("[1, 2]"); }, Refusal::notManifest, notManifest},
    {"FormatOffByOne",
     [] { return withOuter(validPayload64(), validSignature64(), "qel-update-manifest/2"); },
     Refusal::notManifest, notManifest},
    {"PayloadNumber",
     []
     {
         // Written by hand because outerText takes the payload as text and could not produce a
         // number here.
         return "{\"format\": \"qel-update-manifest/1\", \"payload\": 12, \"signature\": \"" +
                validSignature64() + "\"}";
     },
     Refusal::notManifest, notManifest},
    {"TrailingText", [] { return signedEdit([](const juce::var&) {}) + " x"; },
     Refusal::notManifest, notManifest},
    {"OverlongInteger",
     [] { return "{\"format\": \"qel-update-manifest/1\", \"n\": 1234567890123456789012}"; },
     Refusal::notManifest, notManifest},
    {"NoSignature",
     [] {
         // The member is absent here; the next case has it but empty. Both must give the same
         // refusal.
         return "{\"format\": \"qel-update-manifest/1\", \"payload\": \"" + validPayload64() +
                "\"}";
     },
     Refusal::notSigned, "the update list is not signed"},
    {"EmptySignature", [] { return withOuter(validPayload64(), ""); }, Refusal::notSigned,
     "the update list is not signed"},
    {"EmptyPayload", [] { return withOuter("", validSignature64()); }, Refusal::notManifest,
     notBase64},
    {"PayloadNotBase64", [] { return withOuter("not base64!", validSignature64()); },
     Refusal::notManifest, notBase64},
    {"PayloadWithoutPadding", [] { return withOuter("YWI", validSignature64()); },
     Refusal::notManifest, notBase64},
    {"Signature63Bytes", [] { return withOuter(validPayload64(), randomBase64(63)); },
     Refusal::badSignature, malformed},
    {"Signature65Bytes", [] { return withOuter(validPayload64(), randomBase64(65)); },
     Refusal::badSignature, malformed},
    {"SignatureNotBase64", [] { return withOuter(validPayload64(), "%%%%"); },
     Refusal::badSignature, malformed},
    {"TamperedPayload",
     []
     {
         auto bytes = bytesOf(payloadText(defaultPayload()));
         // Signs before the byte changes. In the other order the signature would fit the changed
         // payload and nothing would be refused.
         const auto signature = signatureOf(bytes, signer());
         // Flips one bit in the middle. The changed bytes are encoded again, so the base64 stays
         // valid and only verification can notice.
         bytes[bytes.size() / 2] ^= 0x01;
         return withOuter(base64Of(bytes.data(), bytes.size()),
                          base64Of(signature.data(), signature.size()));
     },
     Refusal::badSignature, notVerified},
    {"OtherKey", [] { return signedManifest(payloadText(defaultPayload()), stranger()); },
     Refusal::badSignature, notVerified},
    {"RepeatedPayload",
     []
     {
         // The second payload would be the one read; neither is trusted.
         return "{\"format\": \"qel-update-manifest/1\", \"payload\": \"" + randomBase64(10) +
                "\", \"payload\": \"" + validPayload64() + "\", \"signature\": \"" +
                validSignature64() + "\"}";
     },
     Refusal::notManifest, notManifest},
    {"SignedWithoutFormatLine",
     []
     {
         const auto bytes = bytesOf(payloadText(defaultPayload()));
         std::vector<uint8_t> signature(crypto_sign_BYTES);
         // Uses the right key but signs the payload bytes alone. As this must fail, a signature
         // has to cover more than the payload, which ties it to this manifest format. The length
         // pointer may be null, since a detached signature always has crypto_sign_BYTES bytes.
         crypto_sign_detached(signature.data(), nullptr, bytes.data(), bytes.size(),
                              signer().secretKey.data());
         return withOuter(base64Of(bytes.data(), bytes.size()),
                          base64Of(signature.data(), signature.size()));
     },
     Refusal::badSignature, notVerified},
};

// gtest accepts only letters, digits and underscores in these names, so a case name may hold no
// space or hyphen and must be unique in its table.
INSTANTIATE_TEST_SUITE_P(Outer, ManifestRefusal, ::testing::ValuesIn(outerCases),
                         [](const auto& p) { return std::string(p.param.name); });

// These payloads carry a valid signature, so each is refused as badContent. A payload that cannot
// be read at all, whether for bad UTF-8, broken JSON, depth or a repeated name, gives the schema
// message, as if it were of an unknown kind.
const RefusalCase payloadCases[] = {
    {"Schema2",
     [] {
         return signedEdit([](const juce::var& p)
                           { p.getDynamicObject()->setProperty("schema", 2); });
     },
     Refusal::badContent, schema},
    {"SchemaOneAsFraction",
     []
     {
         // Equal to 1 in value but written with a point. The schema must be an integer as written,
         // so a comparison by value would be too lenient.
         return signedEdit([](const juce::var& p)
                           { p.getDynamicObject()->setProperty("schema", raw("1.0")); });
     },
     Refusal::badContent, schema},
    {"SchemaOneAsText",
     []
     {
         return signedEdit([](const juce::var& p)
                           { p.getDynamicObject()->setProperty("schema", "1"); });
     },
     Refusal::badContent, schema},
    {"SchemaTrue",
     []
     {
         // A juce::var holding true converts to the integer 1, so the type has to be checked
         // before the value.
         return signedEdit([](const juce::var& p)
                           { p.getDynamicObject()->setProperty("schema", true); });
     },
     Refusal::badContent, schema},
    {"SchemaMissing",
     [] {
         return signedEdit([](const juce::var& p)
                           { p.getDynamicObject()->removeProperty("schema"); });
     },
     Refusal::badContent, schema},
    {"PayloadArray", [] { return signedManifest("[{\"schema\": 1}]", signer()); },
     Refusal::badContent, schema},
    {"PayloadNotJson", [] { return signedManifest("schema: 1", signer()); }, Refusal::badContent,
     schema},
    {"PayloadNotUtf8",
     [] {
         // The byte 0xff cannot occur in UTF-8, so the payload fails before any JSON is read.
         return signedManifest(std::vector<uint8_t>{'{', 0xff, 0xfe, '}'}, signer());
     },
     Refusal::badContent, schema},
    {"PayloadTooDeep",
     []
     {
         // The brackets are balanced and the rest is valid, so depth alone is the reason: 40
         // arrays inside the object exceed core_detail::maxJsonDepth.
         return signedManifest("{\"schema\": 1, \"x\": " + juce::String::repeatedString("[", 40) +
                                   juce::String::repeatedString("]", 40) + "}",
                               signer());
     },
     Refusal::badContent, schema},
    {"HostsOnlyWithCapitals",
     []
     {
         return signedEdit(
             [](const juce::var& p)
             {
                 // Host names with capitals are dropped from the list and not lowered. With none
                 // left the list counts as missing.
                 p.getDynamicObject()->setProperty(
                     "allowed_hosts",
                     juce::Array<juce::var>{"DL.QELMORA.TEST", "Cdn.qelmora.test"});
             });
     },
     Refusal::badContent, "the update list names no download hosts"},
    {"HostsNotAList",
     []
     {
         // A single name as plain text is not taken for a list of one.
         return signedEdit(
             [](const juce::var& p)
             { p.getDynamicObject()->setProperty("allowed_hosts", "dl.qelmora.test"); });
     },
     Refusal::badContent, "the update list names no download hosts"},
    {"HostsWithoutNames",
     []
     {
         return signedEdit(
             [](const juce::var& p)
             {
                 // A number, empty text and null are each passed over, which again leaves no host.
                 p.getDynamicObject()->setProperty("allowed_hosts",
                                                   juce::Array<juce::var>{1, "", juce::var()});
             });
     },
     Refusal::badContent, "the update list names no download hosts"},
    {"ProductsMissing",
     []
     {
         return signedEdit([](const juce::var& p)
                           { p.getDynamicObject()->removeProperty("products"); });
     },
     Refusal::badContent, "the update list has no products"},
    {"ProductsAList",
     []
     {
         return signedEdit(
             [](const juce::var& p)
             { p.getDynamicObject()->setProperty("products", juce::Array<juce::var>{1}); });
     },
     Refusal::badContent, "the update list has no products"},
    {"NoName",
     [] { return signedEdit([](const juce::var& p) { product(p).removeProperty("name"); }); },
     Refusal::badContent, "qm-l2eq: no name or version"},
    {"NameAnObject",
     []
     {
         return signedEdit(
             [](const juce::var& p) {
                 // Shows that the name must be text; an object is not turned into some printed
                 // form.
                 product(p).setProperty("name", object({{"a", 1}}));
             });
     },
     Refusal::badContent, "qm-l2eq: no name or version"},
    {"BadVersion",
     []
     { return signedEdit([](const juce::var& p) { product(p).setProperty("version", "1.0a"); }); },
     Refusal::badContent, "qm-l2eq: no name or version"},
    {"PageHttp",
     []
     {
         return signedEdit([](const juce::var& p)
                           { product(p).setProperty("page", "http://qelmora.test/l2"); });
     },
     Refusal::badContent, "qm-l2eq: the page is not https"},
    {"PageSchemeInCapitals",
     []
     {
         // The scheme must be written in lower case, although URL schemes in general ignore case.
         return signedEdit([](const juce::var& p)
                           { product(p).setProperty("page", "HTTPS://qelmora.test/l2"); });
     },
     Refusal::badContent, "qm-l2eq: the page is not https"},
    {"NoPlatforms",
     [] { return signedEdit([](const juce::var& p) { product(p).removeProperty("platforms"); }); },
     Refusal::badContent, "qm-l2eq: no platforms"},
    {"PlatformsAList",
     []
     {
         // An empty list is refused, while an empty object is accepted in
         // AcceptsEmptyProductsAndEmptyPlatforms: the type matters, not the number of entries.
         return signedEdit([](const juce::var& p)
                           { product(p).setProperty("platforms", juce::Array<juce::var>{}); });
     },
     Refusal::badContent, "qm-l2eq: no platforms"},
    {"InstallerHttp",
     []
     {
         return signedEdit([](const juce::var& p)
                           { setInstaller(p, "url", "http://dl.qelmora.test/l2.exe"); });
     },
     Refusal::badContent, badUrl},
    {"InstallerOnOtherHost",
     []
     {
         // The address is proper https, so only the signed host list can refuse it.
         return signedEdit([](const juce::var& p)
                           { setInstaller(p, "url", "https://evil.test/l2.exe"); });
     },
     Refusal::badContent, badUrl},
    {"InstallerOnThisComputer",
     []
     {
         // The same address is accepted further down under the policy that tests may pass in.
         return signedEdit([](const juce::var& p)
                           { setInstaller(p, "url", "http://127.0.0.1:8080/l2.exe"); });
     },
     Refusal::badContent, badUrl},
    {"InstallerUrlBeforeSize",
     []
     {
         return signedEdit(
             [](const juce::var& p)
             {
                 // Two faults at once. The expected message is the one about the address, so the
                 // address has to be checked before the size.
                 setInstaller(p, "url", "https://evil.test/l2.exe");
                 setInstaller(p, "size", 0);
             });
     },
     Refusal::badContent, badUrl},
    {"SizeZero", [] { return signedEdit([](const juce::var& p) { setInstaller(p, "size", 0); }); },
     Refusal::badContent, noSize},
    {"SizeNegative",
     [] { return signedEdit([](const juce::var& p) { setInstaller(p, "size", -5); }); },
     Refusal::badContent, noSize},
    {"SizeAbove4GiB",
     []
     {
         // One byte over the limit: 4 GiB is 4294967296, which the reading test below accepts. The
         // value does not fit an int, hence juce::int64.
         return signedEdit([](const juce::var& p)
                           { setInstaller(p, "size", juce::int64(4294967297)); });
     },
     Refusal::badContent, noSize},
    {"SizeWithFraction",
     []
     { return signedEdit([](const juce::var& p) { setInstaller(p, "size", raw("123456.5")); }); },
     Refusal::badContent, noSize},
    {"SizeWholeButWrittenAsFraction",
     []
     { return signedEdit([](const juce::var& p) { setInstaller(p, "size", raw("123456.0")); }); },
     Refusal::badContent, noSize},
    {"SizeWithExponent",
     [] { return signedEdit([](const juce::var& p) { setInstaller(p, "size", raw("1e5")); }); },
     Refusal::badContent, noSize},
    {"SizeAsText",
     [] { return signedEdit([](const juce::var& p) { setInstaller(p, "size", "123456"); }); },
     Refusal::badContent, noSize},
    {"Sha256InCapitals",
     [] { return signedEdit([](const juce::var& p) { setInstaller(p, "sha256", hexOf('A')); }); },
     Refusal::badContent, "qm-l2eq win-x64: no sha256"},
    {"Sha256Short",
     []
     {
         // Takes one digit off a valid checksum, leaving 63.
         return signedEdit([](const juce::var& p)
                           { setInstaller(p, "sha256", hexOf('a').dropLastCharacters(1)); });
     },
     Refusal::badContent, "qm-l2eq win-x64: no sha256"},
    {"MinOsNotAVersion",
     [] { return signedEdit([](const juce::var& p) { setInstaller(p, "min_os", "ten"); }); },
     Refusal::badContent, "qm-l2eq win-x64: min_os is not a version"},
    {"RepeatedPlatformBadThenGood",
     []
     {
         // The bad entry comes first and the valid one second. A reader that keeps the last copy
         // would accept this manifest, so it must be refused for the repetition itself, and the
         // message is therefore the schema one.
         return signedWithRepeat("win-x64", "\"win-x64\": {\"url\": \"https://evil.test/x.exe\", "
                                            "\"size\": 1, \"sha256\": \"x\"}");
     },
     Refusal::badContent, schema},
    {"RepeatedProduct",
     [] {
         return signedWithRepeat("qm-l2eq", "\"qm-l2eq\": {\"name\": \"Old\", \"version\": \"1\"}");
     },
     Refusal::badContent, schema},
    {"RepeatedProductByEscape",
     [] { return signedWithRepeat("qm-l2eq", "\"qm\\u002dl2eq\": {\"version\": \"x\"}"); },
     Refusal::badContent, schema},
    {"FirstPlatformInTextDecides",
     []
     {
         // "mac-universal" sorts first, but "win-x64" is written first.
         return signedEdit(
             [](const juce::var& p)
             {
                 // Both platforms are made faulty, each in a different way, so the message tells
                 // which was examined first.
                 setInstaller(p, "sha256", "x");
                 installer(p, "mac-universal").setProperty("size", 0);
             });
     },
     Refusal::badContent, "qm-l2eq win-x64: no sha256"},
    {"FirstProductInTextDecides",
     []
     {
         return signedEdit(
             [](const juce::var& p)
             {
                 // Holds a reference to the release, so that the object survives the clear() two
                 // lines below and can be added again.
                 const auto release = p["products"]["qm-l2eq"];
                 auto* products = p["products"].getDynamicObject();
                 products->clear();
                 // Both new products are faulty: zeta lacks a name, and alpha has a page that is
                 // not https. Sorted order would report alpha's page, so the expected text about
                 // zeta proves that the order of writing decides.
                 products->setProperty("zeta", object({{"version", "2"}}));
                 products->setProperty(
                     "alpha", object({{"name", "A"}, {"version", "2"}, {"page", "http://a.test"}}));
                 products->setProperty("qm-l2eq", release);
             });
     },
     Refusal::badContent, "zeta: no name or version"},
};

// The same test body runs over a second table; the prefix Payload keeps its test names apart from
// those under Outer.
INSTANTIATE_TEST_SUITE_P(Payload, ManifestRefusal, ::testing::ValuesIn(payloadCases),
                         [](const auto& p) { return std::string(p.param.name); });

//==============================================================================
// Numbers too long for the reader's integers, in members that nothing reads.
struct ExtraMemberCase
{
    const char* name;
    // Written into the JSON as it stands, without quotes, so it may be a number or a whole nested
    // array.
    juce::String value;
};

// Carries only the parameter; the members it stands for are ones that no part of the manifest
// reading uses.
class ManifestExtraMember : public ::testing::TestWithParam<ExtraMemberCase>
{
};

// Ten digits 40 times over. It must stand above the tables that use it, since objects in one
// source file are initialised in order of definition.
const juce::String digits400 = juce::String::repeatedString("1234567890", 40);

// Covers length in each part of a number: whole digits, fraction and exponent, with either sign.
// Leading zeros and nesting are included as well.
const ExtraMemberCase extraMemberCases[] = {
    {"Digits19", "1234567890123456789"},
    {"Digits400", digits400},
    {"Negative400", "-" + digits400},
    {"Digits400WithFraction", digits400 + "." + digits400},
    {"Digits400WithExponent", digits400 + "e-5"},
    {"LongExponent", "1e12345678901234567890"},
    {"LongNegativeExponent", "-2.5E-12345678901234567890"},
    {"LongFraction", "0." + digits400},
    {"LeadingZeros", juce::String::repeatedString("0", 400) + "1"},
    {"Nested", "[1234567890123456789012, [-" + digits400 + "e400, {}]]"},
};

// The outer object, where the server or a tool may add members, and the signed payload.
TEST_P(ManifestExtraMember, IsIgnoredWhereverItStands)
{
    const auto& value = GetParam().value;
    // An edit that does nothing gives the valid manifest from which the two outer variants are
    // made.
    const auto manifest = signedEdit([](const juce::var&) {});
    // The first brace opens the outer object, so the extra member becomes its first one. The outer
    // object itself is not signed, so the signature still verifies.
    const auto outer = manifest.replaceFirstOccurrenceOf("{", "{\"extra\": " + value + ", ");
    // Drops the closing brace, which must be the last character, and writes the member in front of
    // a new one.
    const auto atEnd = manifest.dropLastCharacters(1) + ", \"x-served-at\": " + value + "}";
    // Here the member is part of the signed payload, so it has to be added before signing.
    const auto inner = signedEdit([&](const juce::var& p)
                                  { p.getDynamicObject()->setProperty("note", raw(value)); });
    for (const auto& text : {outer, atEnd, inner})
    {
        const auto opened = open(text);
        EXPECT_EQ(opened.refusal, Refusal::none) << opened.message;
        EXPECT_TRUE(openedIsConsistent(opened));
        // Acceptance alone would not show that the members after the long number were still read;
        // finding the product does.
        EXPECT_EQ(opened.manifest.products.count("qm-l2eq"), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ManifestExtraMember, ::testing::ValuesIn(extraMemberCases),
                         [](const auto& p) { return std::string(p.param.name); });

// A long number where one is read is not the integer it must be, and fails that member's test.
const RefusalCase longNumberCases[] = {
    {"SizeDigits19",
     []
     {
         // This number would fit a 64-bit integer, but from 19 digits on the reader is given
         // floating point, so it fails as a size for not being an integer.
         return signedEdit([](const juce::var& p)
                           { setInstaller(p, "size", raw("1234567890123456789")); });
     },
     Refusal::badContent, noSize},
    {"SizeDigits400",
     [] { return signedEdit([](const juce::var& p) { setInstaller(p, "size", raw(digits400)); }); },
     Refusal::badContent, noSize},
    {"SizeNegative400",
     [] {
         return signedEdit([](const juce::var& p)
                           { setInstaller(p, "size", raw("-" + digits400)); });
     },
     Refusal::badContent, noSize},
    {"SizeLongExponent",
     []
     {
         // The exponent alone has 20 digits. It must neither overflow nor turn into a small usable
         // size.
         return signedEdit([](const juce::var& p)
                           { setInstaller(p, "size", raw("1e12345678901234567890")); });
     },
     Refusal::badContent, noSize},
    {"SchemaDigits400",
     []
     {
         return signedEdit([](const juce::var& p)
                           { p.getDynamicObject()->setProperty("schema", raw(digits400)); });
     },
     Refusal::badContent, schema},
    {"MinOsDigits19",
     []
     {
         // min_os is expected as text, such as "10" in the default payload, so a bare number is
         // not taken for a version.
         return signedEdit([](const juce::var& p)
                           { setInstaller(p, "min_os", raw("1234567890123456789")); });
     },
     Refusal::badContent, "qm-l2eq win-x64: min_os is not a version"},
    {"VersionDigits400",
     []
     {
         return signedEdit([](const juce::var& p)
                           { product(p).setProperty("version", raw(digits400)); });
     },
     Refusal::badContent, "qm-l2eq: no name or version"},
    {"PageDigits400",
     [] {
         return signedEdit([](const juce::var& p)
                           { product(p).setProperty("page", raw(digits400)); });
     },
     Refusal::badContent, "qm-l2eq: the page is not https"},
    {"SignatureDigits400",
     []
     {
         // The signature is present but is not text, so the manifest counts as wrongly signed and
         // not as unsigned, unlike the case where the member is missing.
         return "{\"format\": \"qel-update-manifest/1\", \"payload\": \"" + validPayload64() +
                "\", \"signature\": " + digits400 + "}";
     },
     Refusal::badSignature, malformed},
};

INSTANTIATE_TEST_SUITE_P(LongNumber, ManifestRefusal, ::testing::ValuesIn(longNumberCases),
                         [](const auto& p) { return std::string(p.param.name); });

//==============================================================================
TEST(Manifest, AcceptsASignedManifestAndReadsEveryField)
{
    const auto text = signedEdit(
        [](const juce::var& p)
        {
            // The entry with capitals and the number 5 are left out, and the two good names around
            // them stay in order. Odd entries thus do not spoil a list that still has usable
            // hosts.
            p.getDynamicObject()->setProperty(
                "allowed_hosts", juce::Array<juce::var>{"dl.qelmora.test", "Mixed.Case.test", 5,
                                                        "cdn.qelmora.test"});
        });
    const auto opened = open(text);
    // Must be an ASSERT, since the lines below read a manifest that is meaningful only if nothing
    // was refused.
    ASSERT_EQ(opened.refusal, Refusal::none) << opened.message;
    EXPECT_TRUE(opened.message.isEmpty());

    const auto& m = opened.manifest;
    EXPECT_EQ(m.issued, "2024-05-01T10:00:00Z");
    EXPECT_EQ(m.allowedHosts, juce::StringArray("dl.qelmora.test", "cdn.qelmora.test"));
    ASSERT_EQ(m.products.size(), 1u);

    const auto& release = m.products.at("qm-l2eq");
    EXPECT_EQ(release.id, "qm-l2eq");
    EXPECT_EQ(release.name, "QM-L2 Channel EQ");
    EXPECT_EQ(release.notes, "Quieter line stage.");
    EXPECT_EQ(release.page, "https://qelmora.test/l2");
    EXPECT_EQ(release.version.toString(), "1.0.2");
    ASSERT_EQ(release.platforms.size(), 2u);

    const auto& win = release.platforms.at("win-x64");
    EXPECT_EQ(win.url, "https://dl.qelmora.test/l2.exe");
    EXPECT_EQ(win.size, 123456);
    EXPECT_EQ(win.sha256, hexOf('a'));
    EXPECT_EQ(win.minOs, "10");

    // The largest size allowed, a host written in capitals and an explicit port 443.
    const auto& mac = release.platforms.at("mac-universal");
    // Exactly 4 GiB passes, which together with SizeAbove4GiB fixes the limit to the byte.
    EXPECT_EQ(mac.size, juce::int64(4294967296));
    // The host check ignores case and allows the port, but the address is kept just as it was
    // written.
    EXPECT_EQ(mac.url, "https://CDN.qelmora.test:443/l2.pkg");
    // This platform gives no min_os; that is allowed and shows as empty text.
    EXPECT_TRUE(mac.minOs.isEmpty());
}

// A product list or platform list may be empty as long as it is an object. The manifest then opens
// normally, and the lack of an entry is a matter for evaluate.
TEST(Manifest, AcceptsEmptyProductsAndEmptyPlatforms)
{
    const auto noProducts = open(signedEdit(
        [](const juce::var& p) { p.getDynamicObject()->setProperty("products", object({})); }));
    ASSERT_EQ(noProducts.refusal, Refusal::none) << noProducts.message;
    EXPECT_EQ(
        evaluate(noProducts.manifest, "qm-l2eq", *Version::parse("1.0"), "win-x64", std::nullopt)
            .type,
        Verdict::notListed);

    const auto noPlatforms = open(signedEdit(
        [](const juce::var& p)
        {
            product(p).setProperty("platforms", object({}));
            // Notes and page are taken away too, which shows that a release may leave both out.
            product(p).removeProperty("notes");
            product(p).removeProperty("page");
        }));
    ASSERT_EQ(noPlatforms.refusal, Refusal::none) << noPlatforms.message;
    EXPECT_TRUE(noPlatforms.manifest.products.at("qm-l2eq").platforms.empty());
}

TEST(Manifest, LocalInstallerAddressesPassOnlyUnderTheTestPolicy)
{
    const auto text = signedEdit([](const juce::var& p)
                                 { setInstaller(p, "url", "http://127.0.0.1:8080/l2.exe"); });
    // One and the same signed text is opened under both policies, so the policy alone makes the
    // difference.
    EXPECT_EQ(open(text).message, badUrl);

    const auto local =
        openManifest(text, signer().publicKey, AddressPolicyForTests::allowingLocal());
    EXPECT_EQ(local.refusal, Refusal::none) << local.message;
}

TEST(Manifest, DeepNestingIsRefusedWithoutParsing)
{
    // A million brackets would overflow the stack of a recursive reader.
    const auto deep = juce::String::repeatedString("[", 1000000);
    EXPECT_EQ(open(deep).refusal, Refusal::notManifest);

    // The signature over this payload is valid, so the scan for depth is needed a second time, on
    // the decoded payload. The outer scan sees only one long string.
    const auto signedDeep = signedManifest("{\"schema\": 1, \"x\": " + deep, signer());
    EXPECT_EQ(open(signedDeep).message, schema);
}

struct ShapeCase
{
    const char* name;
    juce::String text;
    // Whether readableJson should return a text at all. It does not promise that the text is valid
    // JSON.
    bool safe;
};

// Carries only the parameter. The depth rows use maxJsonDepth itself, so they follow the limit if
// it moves.
class JsonShape : public ::testing::TestWithParam<ShapeCase>
{
};

TEST_P(JsonShape, BoundsWhatTheReaderIsGiven)
{
    EXPECT_EQ(core_detail::readableJson(GetParam().text).has_value(), GetParam().safe);
}

// Balanced arrays inside one another: nested(2) gives "[[]]".
juce::String nested(int depth)
{
    return juce::String::repeatedString("[", depth) + juce::String::repeatedString("]", depth);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonShape,
    ::testing::Values(
        ShapeCase{"Depth32", nested(core_detail::maxJsonDepth), true},
        ShapeCase{"Depth33", nested(core_detail::maxJsonDepth + 1), false},
        ShapeCase{"BracketsInStringsDoNotCount", "[\"" + nested(40) + "\", '" + nested(40) + "']",
                  true},
        ShapeCase{"EscapedQuoteStaysInString", "[\"a\\\"[[[[\"]", true},
        ShapeCase{"Digits18", "[123456789012345678]", true},
        ShapeCase{"Digits19", "[1234567890123456789]", true},
        ShapeCase{"Digits18AfterSpace", "[1 234567890123456789]", true},
        ShapeCase{"Signs", "[-1, 1e-5, 2E-7, \"-x\"]", true},
        ShapeCase{"MinusWithoutDigit", "[-x]", false},
        ShapeCase{"MinusBeforeSpace", "[- 1]", false}, ShapeCase{"MinusAtTheEnd", "[-", false},
        ShapeCase{"EmptyMemberName", "{\"\" : 1}", false},
        ShapeCase{"EmptyLaterMemberName", "{\"a\": {}, \"\"b: 1}", false},
        ShapeCase{"EmptyStringValues", "{\"a\": \"\", \"b\": [\"\", \"\"], \"c\": 1}", true},
        ShapeCase{"WhiteSpaceAround", " \n{\"a\": [1, 2]}\r\n ", true},
        ShapeCase{"TextAfterTheValue", "{} {}", false},
        ShapeCase{"UnterminatedString", "[\"abc]", false},
        ShapeCase{"BackslashAtTheEnd", "[\"abc\\", false}, ShapeCase{"Unclosed", "[[]", false},
        ShapeCase{"NotAnObject", "\"text\"", false}, ShapeCase{"Empty", "", false},
        ShapeCase{"RepeatedName", "{\"a\": 1, \"b\": 2, \"a\": 3}", false},
        ShapeCase{"RepeatedNameByEscape", "{\"ab\": 1, \"a\\u0062\": 2}", false},
        ShapeCase{"RepeatedNameByShortEscape", "{\"a/\": 1, \"a\\/\": 2}", false},
        ShapeCase{"RepeatedNameDeep", "{\"a\": [{\"x\": 1, \"x\": 2}]}", false},
        ShapeCase{"OneNameInTwoObjects", "{\"a\": {\"x\": 1}, \"b\": {\"x\": 2}}", true},
        ShapeCase{"OneNameInArrayElements", "[{\"x\": 1}, {\"x\": 2}]", true},
        ShapeCase{"OneTextAsNameAndValue", "{\"x\": \"x\", \"y\": [\"y\", \"y\"]}", true},
        ShapeCase{"ShortUnicodeEscape", "[\"\\u12\"]", false},
        ShapeCase{"NulEscape", "[\"\\u0000\"]", false}),
    [](const auto& p) { return std::string(p.param.name); });

// What the reader is given for a number too long for its integers: the same number with one
// digit before the point, which it reads as floating point.
struct NumberCase
{
    const char* name;
    // The number as written and the form that the scan should hand on. Equal texts mean that the
    // number needs no rewriting.
    juce::String text, readable;
    double value; // as read, when handed on in another form
};

class JsonNumber : public ::testing::TestWithParam<NumberCase>
{
};

TEST_P(JsonNumber, TooLongForAnIntegerIsHandedOnAsFloatingPoint)
{
    const auto& c = GetParam();
    // The 7 after the number shows whether a rewrite took too much or too little: it must still be
    // there as a separate second element.
    const auto readable = core_detail::readableJson("[" + c.text + ", 7]");
    ASSERT_TRUE(readable);
    EXPECT_EQ(*readable, "[" + c.readable + ", 7]");

    juce::var parsed;
    ASSERT_TRUE(juce::JSON::parse(*readable, parsed).wasOk());
    const auto& number = parsed[0];
    // For numbers handed on unchanged, the value column of the table is not compared; it is enough
    // that the reader saw a number.
    if (c.readable == c.text)
    {
        EXPECT_TRUE(number.isInt() || number.isInt64() || number.isDouble());
    }
    else
    {
        // A value the reader took as floating point, of the number's own sign and size.
        ASSERT_TRUE(number.isDouble());
        // Compares within a few units in the last place, as the reader may round differently from
        // the compiler. Equal infinities pass as well.
        EXPECT_DOUBLE_EQ(static_cast<double>(number), c.value);
    }
    EXPECT_EQ(static_cast<int>(parsed[1]), 7);
}

// The point moves behind the first digit and the exponent makes up for it. The 19 digits of
// Digits19 give e18. With 20 digits and e-30 the new exponent is 19 - 30 = -11. An exponent of ten
// or more digits becomes 999999999 with its sign kept, which still reads as infinity or zero.
// Leading zeros are not counted as digits, so a long run of them before 1 changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, JsonNumber,
    ::testing::Values(
        NumberCase{"Digits18", "123456789012345678", "123456789012345678", 0.0},
        NumberCase{"Digits19", "1234567890123456789", "1.234567890123456789e18",
                   1.234567890123456789e18},
        NumberCase{"Negative19", "-1234567890123456789", "-1.234567890123456789e18",
                   -1.234567890123456789e18},
        NumberCase{"LeadingZerosDoNotCount", "000000000000000000001", "000000000000000000001", 0.0},
        NumberCase{"Fraction", "12345678901234567890.25", "1.234567890123456789025e19",
                   12345678901234567890.25},
        NumberCase{"Exponent", "12345678901234567890e-30", "1.2345678901234567890e-11",
                   1.2345678901234567890e-11},
        NumberCase{"Exponent9", "1e-123456789", "1e-123456789", 0.0},
        NumberCase{"Exponent10", "1e1234567890", "1.e999999999",
                   std::numeric_limits<double>::infinity()},
        NumberCase{"Exponent10WithPlus", "2.5E+1234567890", "2.5e999999999",
                   std::numeric_limits<double>::infinity()},
        NumberCase{"NegativeWithLongExponent", "-2.5E+1234567890", "-2.5e999999999",
                   -std::numeric_limits<double>::infinity()},
        NumberCase{"ZeroWithLongExponent", "0.5e-12345678901", "0.5e-999999999", 0.0},
        NumberCase{"LongFraction", "0.12345678901234567890123", "0.12345678901234567890123", 0.0}),
    [](const auto& p) { return std::string(p.param.name); });

// Sets the character classes of the whole process for one scope, as a host that calls
// setlocale(LC_ALL, "") under a UTF-8 environment does.
class ScopedCtype
{
public:
    // A null name only asks for the current setting. The answer is copied into a string before the
    // body calls setlocale again, which may overwrite the returned text.
    explicit ScopedCtype(const char* name) : previous(std::setlocale(LC_CTYPE, nullptr))
    {
        // setlocale gives null for a locale that the system lacks and then leaves the setting as
        // it was, so the test can ask isActive and decide.
        active = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    ~ScopedCtype() { std::setlocale(LC_CTYPE, previous.c_str()); }
    bool isActive() const { return active; }

private:
    std::string previous;
    bool active = false;
};

// Under a UTF-8 locale the reader skips the Unicode spaces too. Placed where only white space
// may stand, each must be read by the scan as the reader reads it: an empty member name behind
// one must still be refused, and text the scan passes must parse.
TEST(JsonShapeUtf8, TheScanSkipsWhatTheReaderSkips)
{
    // The order puts the locale that knows Unicode spaces first and the plain one second, so both
    // outcomes of readerSkips are met.
    for (const char* locale : {"C.UTF-8", "C"})
    {
        const ScopedCtype ctype(locale);
#ifdef _WIN32
        if (!ctype.isActive())
            GTEST_SKIP() << "no " << locale << " locale here";
#endif
        ASSERT_TRUE(ctype.isActive()) << locale;
        // Four Unicode space characters outside ASCII, among them the em space and the line
        // separator.
        for (const juce::juce_wchar space : {0x1680, 0x2003, 0x2028, 0x3000})
        {
            const auto w = juce::String::charToString(space);
            // JUCE's answer depends on the current character classes, so it is asked for under
            // each locale; the next line then pins down what it must be.
            const bool readerSkips = juce::CharacterFunctions::isWhitespace(space);
            EXPECT_EQ(readerSkips, juce::String(locale) != "C") << locale;

            // Where the reader does not skip the space it stops at it, before the name.
            for (const auto& text : {"{\"a\": 1," + w + "\"\": 2}", "{" + w + "\"\": 2}",
                                     "{\"a\": 1," + w + "\"a\": 2}"})
            {
                if (readerSkips)
                {
                    // The space hides an empty or repeated name from a scan that does not skip it.
                    // Since the reader would skip it and get to the name, the scan has to refuse
                    // the text.
                    EXPECT_FALSE(core_detail::readableJson(text)) << locale;
                }
                else
                {
                    juce::var parsed;
                    // In this locale the scan's answer does not matter, because the reader itself
                    // stops at the space with an error.
                    EXPECT_TRUE(juce::JSON::parse(text, parsed).failed()) << locale;
                }
            }

            // Otherwise valid texts, with the space around the value, after a comma and after a
            // colon. They parse exactly when the reader skips the space.
            for (const auto& text : {w + "{\"a\": [1," + w + "2]}" + w, "{\"a\":" + w + "1}"})
            {
                juce::var parsed;
                const bool parses = juce::JSON::parse(text, parsed).wasOk();
                EXPECT_EQ(parses, readerSkips) << locale;
                if (parses)
                {
                    // Checked in one direction only: what the reader can parse here, the scan must
                    // let through, or a valid manifest would be refused.
                    EXPECT_TRUE(core_detail::readableJson(text)) << locale;
                }
            }
        }
    }
}

TEST(ManifestText, RefusesBytesThatAreNotUtf8Text)
{
    const auto text = [](std::vector<uint8_t> bytes)
    { return manifestText(juce::MemoryBlock(bytes.data(), bytes.size())); };
    // A two-byte character comes through unchanged, so the check is for valid UTF-8 and not for
    // plain ASCII.
    EXPECT_EQ(text({'{', 0xc3, 0xa9, '}'}), juce::String::fromUTF8("{\xc3\xa9}"));
    EXPECT_TRUE(text({'{', 0xff, '}'}).isEmpty());
    // A zero byte is valid UTF-8 but would end a C-style text early and hide whatever follows it,
    // so it is refused as well.
    EXPECT_TRUE(text({'{', 0, '}'}).isEmpty());
    // No input gives the same empty text as refused input; openManifest turns either into
    // notManifest.
    EXPECT_TRUE(text({}).isEmpty());
}

TEST(ManifestHex, AcceptsOnlyLowerCaseHex64)
{
    EXPECT_TRUE(core_detail::isHex64(hexOf('0')));
    // 16 characters four times make 64 and use each permitted digit.
    EXPECT_TRUE(core_detail::isHex64(juce::String::repeatedString("0123456789abcdef", 4)));
    EXPECT_FALSE(core_detail::isHex64(juce::String::repeatedString("0123456789ABCDEF", 4)));
    EXPECT_FALSE(core_detail::isHex64(hexOf('a') + "a"));
    // Has the right length, so only the letter outside a to f can refuse it.
    EXPECT_FALSE(core_detail::isHex64(hexOf('g')));
}

//==============================================================================
// Seeded mutations of signed manifests, of the outer text as received and of the payload
// re-signed so that the inner checks are reached; every result must stay consistent.
TEST(ManifestMutation, EveryResultIsConsistent)
{
    // The second payload holds only a schema, one host and no products, so little text lies around
    // the parts that are checked.
    std::vector<juce::String> payloads{
        payloadText(defaultPayload()),
        payloadText(object({{"schema", 1},
                            {"allowed_hosts", juce::Array<juce::var>{"a.test"}},
                            {"products", object({})}})),
    };

    // With a fixed seed the generator gives the same sequence on each platform, so a failing round
    // can be repeated. The plain remainder is used because the library's distributions may differ
    // between implementations.
    std::mt19937 random(20240501u);
    // Mostly characters that mean something in JSON, numbers or addresses. A control character,
    // the two bytes of one UTF-8 character and a byte that is never valid in UTF-8 are added.
    const std::string alphabet = "{}[]\",:'\\ 0123456789.-eEabcdefhpstuv/@%\x01\xc3\xa9\xff";
    const auto mutate = [&](std::string bytes)
    {
        // One to four edits, few enough that some results stay valid and reach the later checks.
        const int edits = 1 + static_cast<int>(random() % 4);
        // The check for empty text protects the remainder in the next line, since deletions can
        // use up all bytes and a remainder by zero is undefined.
        for (int e = 0; e < edits && !bytes.empty(); ++e)
        {
            const auto at = random() % bytes.size();
            switch (random() % 4)
            {
            case 0:
                bytes[at] = alphabet[random() % alphabet.size()];
                break;
            case 1:
                // Removes one to eight bytes; erase stops at the end of the text by itself.
                bytes.erase(at, 1 + random() % 8);
                break;
            case 2:
                bytes.insert(at, 1, alphabet[random() % alphabet.size()]);
                break;
            default:
                // Doubles a run of one to 16 bytes in place, which can repeat brackets, digits or
                // parts of names.
                bytes.insert(at, bytes.substr(at, 1 + random() % 16));
                break;
            }
        }
        return bytes;
    };

    int accepted = 0;
    std::map<Refusal, int> refusals;
    for (int round = 0; round < 3000; ++round)
    {
        const auto& payload = payloads[static_cast<size_t>(round) % payloads.size()];
        std::string bytes;
        if (round % 2 == 0)
            bytes = mutate(signedManifest(payload, signer()).toStdString());
        else
        {
            const auto inner = mutate(payload.toStdString());
            // Passed on as bytes and not as text, because a mutation may have broken the UTF-8 and
            // the signature must cover exactly what was produced.
            bytes = signedManifest(std::vector<uint8_t>(inner.begin(), inner.end()), signer())
                        .toStdString();
        }

        // Goes through manifestText first, as received bytes do, so a broken encoding ends as
        // empty text and an ordinary refusal.
        const auto opened = open(manifestText(juce::MemoryBlock(bytes.data(), bytes.size())));
        // ASSERT stops at the first inconsistent result and prints the bytes that caused it,
        // instead of reporting up to 3000 failures.
        ASSERT_TRUE(openedIsConsistent(opened)) << bytes;
        if (opened.refusal == Refusal::none)
            ++accepted;
        else
            ++refusals[opened.refusal];
    }

    // The mutations reached every stage.
    EXPECT_GT(accepted, 0);
    // Keeps the test from passing for nothing: if each mutation failed at the first check, the
    // results would be consistent but the later stages untried. A refusal that never occurred is
    // read from the map as 0 and fails here.
    for (auto refusal : {Refusal::notManifest, Refusal::badSignature, Refusal::badContent})
        EXPECT_GT(refusals[refusal], 0) << static_cast<int>(refusal);
}

} // namespace
} // namespace qelmora::update
