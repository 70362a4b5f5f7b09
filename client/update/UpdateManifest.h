#pragma once

// The signed update manifest, version numbers and the verdict for this build. Pure
// computation on plain values: no threads, no state, nothing thrown.
//
// A manifest is an outer JSON object with "format", "payload" (Base64 of the inner JSON
// document) and "signature" (Base64 of an Ed25519 signature over the format text, a line feed
// and the payload bytes). Nothing inside the payload is read before the signature holds.

#include "client/update/UpdatePolicy.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace qelmora::update
{

// A dotted version of 1 to 4 non-negative parts, each of at most 6 digits.
struct Version
{
    std::vector<int> parts;

    // Accepts an optional leading "v" or "V" and white space around; nothing else.
    static std::optional<Version> parse(const juce::String& text);

    // -1, 0 or 1; missing parts count as 0, so 1.0 equals 1.0.0.0.
    int compare(const Version& other) const;

    juce::String toString() const;
};

struct Installer
{
    juce::String url;
    juce::int64 size = 0;
    juce::String sha256; // 64 lower-case hexadecimal digits
    juce::String minOs;  // as written in the manifest; may be empty
};

struct Release
{
    juce::String id;
    juce::String name;
    juce::String notes;
    juce::String page; // empty or an https address
    Version version;
    std::map<juce::String, Installer> platforms;
};

struct Manifest
{
    juce::String issued;
    juce::StringArray allowedHosts;
    std::map<juce::String, Release> products;
};

enum class Refusal : int
{
    none = 0,
    notManifest = 1,
    notSigned = 2,
    badSignature = 3,
    badContent = 4
};

struct Opened
{
    Refusal refusal = Refusal::none;
    juce::String message; // a short lower-case reason; empty when accepted
    Manifest manifest;    // empty when refused
};

struct Verdict
{
    enum Type : int
    {
        notNewer = 0,
        newer = 1,
        notListed = 2,
        noInstaller = 3,
        osTooOld = 4
    };

    int type = notListed;
    Version current;
    Release release;
    Installer installer;
};

using PublicKey = std::array<uint8_t, 32>;

// The reply bytes as text; empty text (which no manifest is) when they are not UTF-8 or hold
// a zero byte.
juce::String manifestText(const juce::MemoryBlock& body);

// Checks in a fixed order; the first that fails decides the refusal and its message.
Opened openManifest(const juce::String& text, const PublicKey& publicKey,
                    const AddressPolicy& policy = {});

// This computer's OS version as the framework names it, if it can be read.
std::optional<Version> thisOsVersion();

Verdict evaluate(const Manifest& manifest, const juce::String& productId, const Version& current,
                 const juce::String& platform, const std::optional<Version>& os);

namespace core_detail
{

Opened refuse(Refusal refusal, const juce::String& message);

// Exactly 64 characters of "0123456789abcdef".
bool isHex64(const juce::String& text);

// The OS version in an OS name: the last word that begins with a digit, if it parses.
std::optional<Version> osVersionFromName(const juce::String& osName);

// The framework's JSON reader recurses without a bound, overflows its integers on a long
// integer part or exponent, asserts on an empty member name, reads "-x" as a number and keeps
// only the last of two members with one name. This scan refuses, before any parsing, text it
// could not read safely or rightly: nesting deeper than maxJsonDepth, an empty or repeated
// member name, a "-" without a digit after it, an unterminated string or a bad escape, or
// anything but one object or array with white space around it. White space is what the reader
// takes for it, which depends on the locale. A number too long for the reader's integers is
// not refused (a member nobody reads may hold one): it is handed on as the same number with
// one digit before the point, which the reader takes as floating point, so that wherever an
// integer is read it is not one.
constexpr int maxJsonDepth = 32;
constexpr int maxJsonIntegerDigits = 18; // leading zeros aside
constexpr int maxJsonExponentDigits = 9;
// The text to hand to the reader, or nothing when it is refused.
std::optional<juce::String> readableJson(const juce::String& text);

} // namespace core_detail

} // namespace qelmora::update
