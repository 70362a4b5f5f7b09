#pragma once

// The few cryptographic primitives the update checker needs, kept behind plain functions so
// the rest of the code never includes the crypto library's headers.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qelmora::update::core_detail
{

constexpr size_t signatureBytes = 64;
constexpr size_t publicKeyBytes = 32;

// True once the crypto library is initialised (done on first use, from any thread).
bool cryptoReady();

// Ed25519 verification: 0 for a valid signature, non-zero otherwise. Small-order and
// non-canonical keys and signatures are refused.
int ed25519Check(const uint8_t* signature, const uint8_t* publicKey, const uint8_t* message,
                 size_t length);

// Strict standard Base64 (padding required, no white space, no stray bits). False, with
// `bytes` emptied, for anything else.
bool decodeBase64(const juce::String& text, std::vector<uint8_t>& bytes);

// SHA-256 over bytes given in pieces.
class Sha256
{
public:
    Sha256();
    ~Sha256();

    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    // False when the crypto library could not start; the hash is then never made.
    bool isReady() const;
    void add(const void* data, size_t size);
    // 64 lower-case hexadecimal digits; the hash takes no more bytes after this.
    juce::String finish();

private:
    struct State;
    std::unique_ptr<State> state;
};

// `numBytes` fresh random bytes from the system's generator, as lower-case hexadecimal.
juce::String randomHex(int numBytes);

} // namespace qelmora::update::core_detail
