/*
 * Builds update manifests the way a publisher would, so that tests can alter any layer of them.
 * The usual path starts with defaultPayload(), edits its tree through product() and installer(),
 * turns it into text with payloadText() and passes that to signedManifest() with a key from
 * keyPairFromSeed(). To get a manifest that is wrong in one place only, a test calls signatureOf()
 * and outerText() itself with mismatched parts. openedIsConsistent() works at the other end and
 * checks the outcome of opening a manifest.
 */
#pragma once

// Test-only helpers for the update checker: the local-address policy, signing keys and signed
// manifests built in the test itself.

#include "client/update/UpdateManifest.h"
#include "client/update/UpdatePolicy.h"

#include <juce_core/juce_core.h>
#include <sodium.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qelmora::update
{

// The one way to reach a plain-http server on this computer; the program has no such code.
struct AddressPolicyForTests
{
    static AddressPolicy allowingLocal() { return AddressPolicy(true); }
};

} // namespace qelmora::update

namespace qelmora::update::fixtures
{

// Used twice in a manifest: as the visible format field and as the first line of the signed
// message.
inline const juce::String format = "qel-update-manifest/1";

struct KeyPair
{
    PublicKey publicKey{};
    std::array<uint8_t, crypto_sign_SECRETKEYBYTES> secretKey{};
};

// The same seed byte gives the same pair on each run, and another byte gives an unrelated key for
// wrong-signer tests.
inline KeyPair keyPairFromSeed(uint8_t seedByte)
{
    // sodium_init() returns 1 when the library is already initialised, so only a negative result
    // is a failure.
    if (sodium_init() < 0)
        return {};
    std::array<uint8_t, crypto_sign_SEEDBYTES> seed{};
    seed.fill(seedByte);
    KeyPair pair;
    crypto_sign_seed_keypair(pair.publicKey.data(), pair.secretKey.data(), seed.data());
    return pair;
}

inline juce::String base64Of(const void* data, size_t size)
{
    // The length includes the terminating null: 3 bytes encode to 4 characters and need 5. The
    // String below is read up to that null.
    std::vector<char> text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL));
    sodium_bin2base64(text.data(), text.size(), static_cast<const unsigned char*>(data), size,
                      sodium_base64_VARIANT_ORIGINAL);
    return juce::String(text.data());
}

inline std::vector<uint8_t> bytesOf(const juce::String& text)
{
    const auto* p = reinterpret_cast<const uint8_t*>(text.toRawUTF8());
    // The pointers select the iterator-range constructor, which copies the UTF-8 bytes without the
    // terminating null.
    return {p, p + text.getNumBytesAsUTF8()};
}

inline std::vector<uint8_t> signatureOf(const std::vector<uint8_t>& payload, const KeyPair& key,
                                        const juce::String& signedFormat = format)
{
    // The signature covers the format, a newline and the raw payload bytes, not their base64 form.
    // Passing another signedFormat gives a signature that is valid in itself but does not match a
    // manifest showing the usual format.
    auto message = bytesOf(signedFormat);
    message.push_back('\n');
    message.insert(message.end(), payload.begin(), payload.end());
    std::vector<uint8_t> signature(crypto_sign_BYTES);
    crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(),
                         key.secretKey.data());
    return signature;
}

inline juce::String outerText(const juce::String& outerFormat, const juce::String& payload64,
                              const juce::String& signature64)
{
    // Only the format is quoted and escaped as JSON. The other two are pasted in unchanged, which
    // plain base64 allows and which lets a test insert broken text.
    return "{\"format\": " + juce::JSON::toString(outerFormat) + ", \"payload\": \"" + payload64 +
           "\", \"signature\": \"" + signature64 + "\"}";
}

// A manifest whose payload is exactly `payloadBytes`, signed with `key`.
inline juce::String signedManifest(const std::vector<uint8_t>& payloadBytes, const KeyPair& key)
{
    const auto signature = signatureOf(payloadBytes, key);
    return outerText(format, base64Of(payloadBytes.data(), payloadBytes.size()),
                     base64Of(signature.data(), signature.size()));
}

inline juce::String signedManifest(const juce::String& payloadText, const KeyPair& key)
{
    // The text is signed byte for byte and never parsed, so it need not be valid JSON.
    return signedManifest(bytesOf(payloadText), key);
}

inline juce::String hexOf(char digit)
{
    return juce::String::repeatedString(juce::String::charToString(digit), 64);
}

// Edits of a payload work on this tree. A string "@RAW:text@" is written as the bare `text`,
// for values the tree cannot hold (a 1.0 that must stay a fraction, broken tokens).
inline juce::var object(std::initializer_list<std::pair<const char*, juce::var>> members)
{
    // The returned var shares ownership of this object. Copies of the var point to the same
    // object, so an edit through one shows in all of them.
    auto* made = new juce::DynamicObject();
    for (const auto& [name, value] : members)
        made->setProperty(name, value);
    return juce::var(made);
}

inline juce::var raw(const juce::String& text)
{
    // The text must not contain an @ followed by a quote, since payloadText() ends the value
    // there.
    return "@RAW:" + text + "@";
}

// Each call builds a new tree, so one test's edits do not reach another. The entries cover edge
// cases on purpose: the mac URL has an upper-case host and an explicit port, its size is 2^32, the
// largest openedIsConsistent() accepts, and it has no min_os.
inline juce::var defaultPayload()
{
    return object(
        {{"schema", 1},
         {"issued", "2024-05-01T10:00:00Z"},
         {"allowed_hosts", juce::Array<juce::var>{"dl.qelmora.test", "cdn.qelmora.test"}},
         {"products",
          object({{"qm-l2eq",
                   object({{"name", "QM-L2 Channel EQ"},
                           {"notes", "Quieter line stage."},
                           {"page", "https://qelmora.test/l2"},
                           {"version", "1.0.2"},
                           {"platforms",
                            object({{"win-x64", object({{"url", "https://dl.qelmora.test/l2.exe"},
                                                        {"size", 123456},
                                                        {"sha256", hexOf('a')},
                                                        {"min_os", "10"}})},
                                    {"mac-universal",
                                     object({{"url", "https://CDN.qelmora.test:443/l2.pkg"},
                                             {"size", juce::int64(4294967296)},
                                             {"sha256", hexOf('b')}})}})}})}})}});
}

inline juce::String payloadText(const juce::var& payload)
{
    auto text = juce::JSON::toString(payload, true);
    // Each pass unwraps one marker. In {"size": "@RAW:1.0@"} start is 9 and end is 18; characters
    // 15 to 17 are kept and both quotes go, leaving {"size": 1.0}.
    for (int start; (start = text.indexOf("\"@RAW:")) >= 0;)
    {
        const int end = text.indexOf(start + 1, "@\"");
        text = text.substring(0, start) + text.substring(start + 6, end) + text.substring(end + 2);
    }
    return text;
}

// The named member must already be an object in the tree, because the pointer is dereferenced
// unchecked. The reference leads into the shared tree, so setting a property on it changes the
// payload even though parent is const.
inline juce::DynamicObject& member(const juce::var& parent, const char* name)
{
    return *parent.getProperty(name, {}).getDynamicObject();
}

inline juce::DynamicObject& product(const juce::var& payload, const char* id = "qm-l2eq")
{
    return member(payload["products"], id);
}

inline juce::DynamicObject& installer(const juce::var& payload, const char* platform,
                                      const char* id = "qm-l2eq")
{
    // For example, installer(payload, "win-x64").setProperty("size", 0) spoils one platform and
    // leaves the other as it was.
    return member(product(payload, id).getProperty("platforms"), platform);
}

} // namespace qelmora::update::fixtures

namespace qelmora::update::fixtures
{

// What every result of openManifest must satisfy, whatever the input: a refusal carries a
// reason and nothing else; an acceptance carries only content that passed every test.
inline bool openedIsConsistent(const Opened& opened, const AddressPolicy& policy = {})
{
    const auto& m = opened.manifest;
    // Once refused, the result depends only on the message being there and the content being
    // empty.
    if (opened.refusal != Refusal::none)
        return opened.message.isNotEmpty() && m.products.empty() && m.allowedHosts.isEmpty() &&
               m.issued.isEmpty();

    if (opened.message.isNotEmpty() || m.allowedHosts.isEmpty())
        return false;
    // Hosts must come out in lower case, whatever case the manifest used.
    for (const auto& host : m.allowedHosts)
        if (host.isEmpty() || host != host.toLowerCase())
            return false;

    // An accepted manifest without products passes, as the loop then has nothing to check.
    for (const auto& [id, release] : m.products)
    {
        if (release.id != id || release.name.isEmpty() || release.version.parts.empty() ||
            release.version.parts.size() > 4 ||
            (release.page.isNotEmpty() && !release.page.startsWith("https://")))
            return false;
        // URLs are tested again with the given policy, so pass the one the manifest was opened
        // with. The size limit is widened to 64 bits before the shift, which would overflow an
        // int.
        for (const auto& [key, installer] : release.platforms)
            if (!urlAllowed(installer.url, m.allowedHosts, policy) || installer.size < 1 ||
                installer.size > (juce::int64(1) << 32) ||
                !core_detail::isHex64(installer.sha256) ||
                (installer.minOs.isNotEmpty() && !Version::parse(installer.minOs)))
                return false;
    }
    return true;
}

} // namespace qelmora::update::fixtures
