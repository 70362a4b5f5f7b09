/*
 * Wraps libsodium for signature checks, Base64, SHA-256 and random names. One shared guard starts
 * the library on first use, and everything here reports failure if that start failed. A hash keeps
 * its state object until the digest is made, so a missing state means either a failed start or a
 * finished hash.
 */
#include "client/update/UpdateCrypto.h"

#include <sodium.h>

namespace qelmora::update::core_detail
{

bool cryptoReady()
{
    // The static is initialised once even when threads arrive together. sodium_init gives 1 when
    // the library already runs, so 0 and 1 both count as ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

int ed25519Check(const uint8_t* signature, const uint8_t* publicKey, const uint8_t* message,
                 size_t length)
{
    if (!cryptoReady() || signature == nullptr || publicKey == nullptr ||
        (message == nullptr && length > 0))
        return -1;
    return crypto_sign_verify_detached(signature, message, length, publicKey);
}

bool decodeBase64(const juce::String& text, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    const auto* chars = text.toRawUTF8();
    const auto length = text.getNumBytesAsUTF8();
    if (!cryptoReady() || length == 0)
        return false;

    // Four characters carry three bytes, and the extra three cover what the division drops: 8
    // characters reserve 9 bytes and decode to at most 6.
    bytes.resize(length / 4 * 3 + 3);
    size_t decoded = 0;
    const char* end = nullptr;
    // Given an end pointer, the decoder can stop early without an error, so the pointer must also
    // have reached the end of the text.
    if (sodium_base642bin(bytes.data(), bytes.size(), chars, length, nullptr, &decoded, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != chars + length)
    {
        bytes.clear();
        return false;
    }
    bytes.resize(decoded);
    return true;
}

struct Sha256::State
{
    crypto_hash_sha256_state hash;
};

Sha256::Sha256()
{
    if (cryptoReady())
    {
        state = std::make_unique<State>();
        crypto_hash_sha256_init(&state->hash);
    }
}

Sha256::~Sha256() = default;

bool Sha256::isReady() const
{
    return state != nullptr;
}

void Sha256::add(const void* data, size_t size)
{
    if (state != nullptr && size > 0)
        crypto_hash_sha256_update(&state->hash, static_cast<const unsigned char*>(data),
                                  static_cast<unsigned long long>(size));
}

juce::String Sha256::finish()
{
    if (state == nullptr)
        return {};
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state->hash, digest);
    // From here add() does nothing and a second finish() gives empty text.
    state.reset();
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof(hex), digest, sizeof(digest));
    return juce::String(hex);
}

juce::String randomHex(int numBytes)
{
    if (!cryptoReady() || numBytes <= 0)
        return {};
    std::vector<unsigned char> raw(static_cast<size_t>(numBytes));
    randombytes_buf(raw.data(), raw.size());
    std::vector<char> hex(raw.size() * 2 + 1);
    sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
    return juce::String(hex.data());
}

} // namespace qelmora::update::core_detail
