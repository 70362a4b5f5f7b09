/*
 * Turns the text of a signed update list into a Manifest and decides what it means for one
 * product. openManifest reads the outer JSON, checks the signature over the decoded payload, and
 * only then has the payload parsed and validated. Both JSON texts pass through readableJson before
 * the framework's reader sees them, which refuses ambiguous structure and rewrites numbers too
 * long for that reader. The first problem ends the work with a refusal, so a Manifest is handed on
 * complete or not at all. evaluate then compares an opened manifest with the running version,
 * platform and system.
 */
#include "client/update/UpdateManifest.h"

#include "client/update/UpdateCrypto.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace qelmora::update
{
namespace
{

const juce::String formatName = "qel-update-manifest/1";
const juce::String httpsScheme = "https://";

const juce::String notManifestText = "not a Qelmora update manifest";
const juce::String notSignedText = "the update list is not signed";
const juce::String payloadText = "the update list's payload is not base64";
const juce::String malformedText = "the update list's signature is malformed";
const juce::String notVerifiedText = "the update list's signature does not verify";
const juce::String schemaText = "unknown update list schema";
const juce::String noHostsText = "the update list names no download hosts";
const juce::String noProductsText = "the update list has no products";

constexpr int maxVersionParts = 4;
constexpr int maxVersionDigits = 6;
// The cast comes before the shift because 1 << 32 would overflow an int. The limit is 4294967296
// bytes, and that exact size is still accepted.
constexpr juce::int64 maxInstallerBytes = juce::int64(1) << 32;
constexpr int supportedSchema = 1;

// A number or string as its text; objects and arrays have no text of their own (the framework
// would print their address).
juce::String textOf(const juce::var& value)
{
    if (value.isString() || value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        return value.toString();
    return {};
}

// Only a JSON integer counts; a fraction, an exponent or a string reads as 0.
juce::int64 integerOf(const juce::var& value)
{
    if (value.isInt() || value.isInt64())
        return static_cast<juce::int64>(value);
    return 0;
}

// Empty text stands for refused bytes. A zero byte is refused because it would end the string
// early and hide whatever follows it; the size limit is there because the framework takes the
// length as an int.
juce::String textOfBytes(const void* data, size_t size)
{
    if (size == 0 || size > static_cast<size_t>(INT_MAX) || std::memchr(data, 0, size) != nullptr)
        return {};
    const auto* chars = static_cast<const char*>(data);
    if (!juce::CharPointer_UTF8::isValidString(chars, static_cast<int>(size)))
        return {};
    return juce::String::fromUTF8(chars, static_cast<int>(size));
}

// The returned pointer belongs to `holder` and is valid only while that lives unchanged. A
// document whose outermost value is an array gives null, since only an object is accepted.
juce::DynamicObject* parseObject(const juce::String& text, juce::var& holder)
{
    const auto readable = core_detail::readableJson(text);
    if (!readable || juce::JSON::parse(*readable, holder).failed())
        return nullptr;
    return holder.getDynamicObject();
}

// Expects bytes whose signature has already been verified. One bad product or platform refuses the
// whole list instead of being skipped.
Opened readPayload(const std::vector<uint8_t>& payload, const AddressPolicy& policy)
{
    using core_detail::refuse;

    juce::var holder;
    auto* document = parseObject(textOfBytes(payload.data(), payload.size()), holder);
    if (document == nullptr)
        return refuse(Refusal::badContent, schemaText);

    const auto& schema = document->getProperty("schema");
    // The type is tested as well as the value, so "1" as a string and 1.0 are both refused.
    if (!(schema.isInt() || schema.isInt64()) || integerOf(schema) != supportedSchema)
        return refuse(Refusal::badContent, schemaText);

    Manifest manifest;
    manifest.issued = textOf(document->getProperty("issued"));

    // The hosts have to be read before the products, because each installer address is checked
    // against them. A missing or non-array entry leaves the list empty and is refused below.
    if (const auto* hosts = document->getProperty("allowed_hosts").getArray())
        for (const auto& host : *hosts)
        {
            // A host with capitals is dropped, never lower-cased: the signer meant something else.
            const auto name = host.toString();
            if (host.isString() && name.isNotEmpty() && name == name.toLowerCase())
                manifest.allowedHosts.add(name);
        }
    if (manifest.allowedHosts.isEmpty())
        return refuse(Refusal::badContent, noHostsText);

    auto* products = document->getProperty("products").getDynamicObject();
    if (products == nullptr)
        return refuse(Refusal::badContent, noProductsText);

    for (const auto& product : products->getProperties())
    {
        const auto id = product.name.toString();
        const auto& entry = product.value;

        Release release;
        release.id = id;
        // An entry that is not an object yields the empty default for each field, and so fails at
        // the name and version test.
        release.name = textOf(entry.getProperty("name", {}));
        release.notes = textOf(entry.getProperty("notes", {}));
        release.page = textOf(entry.getProperty("page", {}));

        const auto version = Version::parse(textOf(entry.getProperty("version", {})));
        if (!version || release.name.isEmpty())
            return refuse(Refusal::badContent, id + ": no name or version");
        release.version = *version;

        if (release.page.isNotEmpty() && !release.page.startsWith(httpsScheme))
            return refuse(Refusal::badContent, id + ": the page is not https");

        auto* platforms = entry.getProperty("platforms", {}).getDynamicObject();
        if (platforms == nullptr)
            return refuse(Refusal::badContent, id + ": no platforms");

        for (const auto& platform : platforms->getProperties())
        {
            const auto key = platform.name.toString();
            const auto label = id + " " + key;
            const auto& fields = platform.value;

            Installer installer;
            installer.url = textOf(fields.getProperty("url", {}));
            installer.size = integerOf(fields.getProperty("size", {}));
            installer.sha256 = textOf(fields.getProperty("sha256", {}));
            installer.minOs = textOf(fields.getProperty("min_os", {}));

            if (!urlAllowed(installer.url, manifest.allowedHosts, policy))
                return refuse(Refusal::badContent,
                              label + ": the installer is not https on an allowed host");
            // A missing, fractional or quoted size was read as 0 and is refused here.
            if (installer.size < 1 || installer.size > maxInstallerBytes)
                return refuse(Refusal::badContent, label + ": no size");
            if (!core_detail::isHex64(installer.sha256))
                return refuse(Refusal::badContent, label + ": no sha256");
            if (installer.minOs.isNotEmpty() && !Version::parse(installer.minOs))
                return refuse(Refusal::badContent, label + ": min_os is not a version");

            // Keys cannot collide here, since readableJson has already refused an object that
            // repeats a member name.
            release.platforms[key] = installer;
        }

        manifest.products[id] = release;
    }

    Opened opened;
    opened.manifest = std::move(manifest);
    return opened;
}

} // namespace

std::optional<Version> Version::parse(const juce::String& text)
{
    // Outer white space and a single leading "v" are dropped, so " v1.2.3 " gives the parts 1, 2
    // and 3.
    auto rest = text.trim();
    if (rest.startsWithChar('v') || rest.startsWithChar('V'))
        rest = rest.substring(1);

    // Refusing outer and doubled points leaves at least one digit in every piece, so ".5", "1."
    // and "1..2" are no versions.
    if (rest.isEmpty() || !rest.containsOnly("0123456789.") || rest.startsWithChar('.') ||
        rest.endsWithChar('.') || rest.contains(".."))
        return std::nullopt;

    const auto pieces = juce::StringArray::fromTokens(rest, ".", "");
    if (pieces.size() < 1 || pieces.size() > maxVersionParts)
        return std::nullopt;

    Version version;
    for (const auto& piece : pieces)
    {
        // Six digits allow at most 999999 per part, which getIntValue can hold without overflow.
        if (piece.length() > maxVersionDigits)
            return std::nullopt;
        version.parts.push_back(piece.getIntValue());
    }
    return version;
}

int Version::compare(const Version& other) const
{
    // The shorter version is read as if padded with zeros, so 1.2 equals 1.2.0. Parts compare as
    // numbers, which puts 1.10 above 1.9.
    const auto count = std::max(parts.size(), other.parts.size());
    for (size_t i = 0; i < count; ++i)
    {
        const int mine = i < parts.size() ? parts[i] : 0;
        const int theirs = i < other.parts.size() ? other.parts[i] : 0;
        if (mine != theirs)
            return mine < theirs ? -1 : 1;
    }
    return 0;
}

juce::String Version::toString() const
{
    // Parts are printed as numbers, so leading zeros are lost: "1.02" comes back as "1.2". The
    // number of parts is kept.
    juce::StringArray pieces;
    for (const int part : parts)
        pieces.add(juce::String(part));
    return pieces.joinIntoString(".");
}

juce::String manifestText(const juce::MemoryBlock& body)
{
    return textOfBytes(body.getData(), body.getSize());
}

Opened openManifest(const juce::String& text, const PublicKey& publicKey,
                    const AddressPolicy& policy)
{
    using core_detail::refuse;

    // Owns the parsed document; `outer` and `payloadValue` point into it for the rest of the
    // function.
    juce::var holder;
    const auto* outer = parseObject(text, holder);
    if (outer == nullptr || textOf(outer->getProperty("format")) != formatName)
        return refuse(Refusal::notManifest, notManifestText);

    const auto& payloadValue = outer->getProperty("payload");
    if (!payloadValue.isString())
        return refuse(Refusal::notManifest, notManifestText);

    const auto signatureText = textOf(outer->getProperty("signature"));
    if (signatureText.isEmpty())
        return refuse(Refusal::notSigned, notSignedText);

    std::vector<uint8_t> payload;
    if (!core_detail::decodeBase64(payloadValue.toString(), payload) || payload.empty())
        return refuse(Refusal::notManifest, payloadText);

    std::vector<uint8_t> signature;
    // The length must be settled here, because ed25519Check takes a bare pointer and has no size
    // to test.
    if (!core_detail::decodeBase64(signatureText, signature) ||
        signature.size() != core_detail::signatureBytes)
        return refuse(Refusal::badSignature, malformedText);

    // The signature covers the format name, a newline and the decoded payload. With the 21
    // characters of the name, the message is 22 bytes longer than the payload, and a signature
    // over the payload alone does not verify.
    std::vector<uint8_t> message(formatName.toRawUTF8(),
                                 formatName.toRawUTF8() + formatName.getNumBytesAsUTF8());
    message.push_back('\n');
    message.insert(message.end(), payload.begin(), payload.end());

    if (core_detail::ed25519Check(signature.data(), publicKey.data(), message.data(),
                                  message.size()) != 0)
        return refuse(Refusal::badSignature, notVerifiedText);

    // The bytes parsed are the very ones the signature covered. Parsing them any earlier would act
    // on unverified content.
    return readPayload(payload, policy);
}

std::optional<Version> thisOsVersion()
{
    return core_detail::osVersionFromName(juce::SystemStats::getOperatingSystemName());
}

// The tests run from general to specific and the first that applies decides. The verdict keeps
// what was found up to then: the release even when it is not newer, and the installer even when
// the system is too old.
Verdict evaluate(const Manifest& manifest, const juce::String& productId, const Version& current,
                 const juce::String& platform, const std::optional<Version>& os)
{
    Verdict verdict;
    verdict.type = Verdict::notListed;
    verdict.current = current;

    const auto product = manifest.products.find(productId);
    if (product == manifest.products.end())
        return verdict;

    verdict.release = product->second;
    // An equal version counts as not newer, so a listed 1.2.0 offers nothing to a running 1.2.
    if (verdict.release.version.compare(current) <= 0)
    {
        verdict.type = Verdict::notNewer;
        return verdict;
    }

    const auto installer = verdict.release.platforms.find(platform);
    if (installer == verdict.release.platforms.end())
    {
        verdict.type = Verdict::noInstaller;
        return verdict;
    }

    verdict.installer = installer->second;
    const auto minimum = Version::parse(verdict.installer.minOs);
    // The system counts as too old only when both versions are known. With no `os` or no stated
    // minimum the installer is offered.
    const bool tooOld =
        os && verdict.installer.minOs.isNotEmpty() && minimum && os->compare(*minimum) < 0;
    verdict.type = tooOld ? Verdict::osTooOld : Verdict::newer;
    return verdict;
}

namespace core_detail
{

Opened refuse(Refusal refusal, const juce::String& message)
{
    Opened opened;
    opened.refusal = refusal;
    opened.message = message;
    return opened;
}

bool isHex64(const juce::String& text)
{
    // Capitals are refused, so an accepted checksum is already in the lower-case form that the
    // hash code produces.
    return text.length() == 64 && text.containsOnly("0123456789abcdef");
}

std::optional<Version> osVersionFromName(const juce::String& osName)
{
    // The search runs from the last word back, and the first word found that starts with a digit
    // decides: "Windows 8.1" gives 8.1. If that word is no version, the result is empty and the
    // search does not go on.
    const auto words = juce::StringArray::fromTokens(osName, " ", "");
    for (int i = words.size(); --i >= 0;)
        if (juce::CharacterFunctions::isDigit(words[i][0]))
            return Version::parse(words[i]);
    return std::nullopt;
}

namespace
{

// The reader's own test: in the C locale the ASCII spaces, under a UTF-8 locale (as in most
// hosts) also the Unicode spaces. A scan with a narrower idea would pass text whose structure
// the reader sees differently.
bool isJsonSpace(juce::juce_wchar c)
{
    return juce::CharacterFunctions::isWhitespace(c);
}

bool isJsonDigit(juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

// Steps over one string whose opening quote `p` points at, decoding it as the reader does
// when `name` is given; leaves `p` on the closing quote. False where the reader would fail.
bool scanString(juce::String::CharPointerType& p, juce::MemoryOutputStream* name)
{
    // The string ends at the same kind of quote that opened it, so the other kind is ordinary
    // content.
    const auto quote = *p;
    for (++p;; ++p)
    {
        auto c = *p;
        if (c == 0)
            return false;
        if (c == quote)
            return true;
        if (c == '\\')
        {
            // The escaped character is consumed here and never reaches the quote test above, so \"
            // does not end the string.
            c = *++p;
            switch (c)
            {
            case 0:
                return false;
            case 'a':
                c = '\a';
                break;
            case 'b':
                c = '\b';
                break;
            case 'f':
                c = '\f';
                break;
            case 'n':
                c = '\n';
                break;
            case 'r':
                c = '\r';
                break;
            case 't':
                c = '\t';
                break;
            case 'u':
                c = 0;
                for (int i = 0; i < 4; ++i)
                {
                    const auto digit = juce::CharacterFunctions::getHexDigitValue(*++p);
                    if (digit < 0)
                        return false;
                    c = (c << 4) + static_cast<juce::juce_wchar>(digit);
                }
                if (c == 0)
                    return false;
                break;
            default:
                break; // the character itself
            }
        }
        if (name != nullptr)
            name->appendUTF8Char(c);
    }
}

std::string significant(const std::string& digits)
{
    // "007" becomes "7", and all zeros become empty text. Leading zeros therefore do not count
    // towards the digit limits.
    const auto first = digits.find_first_not_of('0');
    return first == std::string::npos ? std::string() : digits.substr(first);
}

// Steps over the number whose first digit `p` points at, as the reader's number reading takes
// it, and leaves `p` on its last character. When its integer part or exponent is too long for
// the reader's integers, `rewritten` receives the same number with at most one digit before the
// point and an exponent that fits them (beyond that, it is infinite or zero anyway).
void scanNumber(juce::String::CharPointerType& p, std::string& rewritten)
{
    std::string whole, fraction, exponent;
    bool negativeExponent = false;
    // `last` marks the final character known to belong to the number, while `q` looks ahead. They
    // differ when an "e" follows without digits.
    auto last = p;
    auto q = p;
    const auto digitsInto = [&](std::string& into)
    {
        for (; isJsonDigit(*q); ++q)
        {
            into += static_cast<char>(*q);
            last = q;
        }
    };
    digitsInto(whole);
    if (*q == '.')
    {
        last = q;
        ++q;
        digitsInto(fraction);
    }
    if (*q == 'e' || *q == 'E')
    {
        auto afterE = q + 1;
        const bool sign = *afterE == '+' || *afterE == '-';
        // An "e" counts only with a digit after it or after its sign. In "12e" the number ends at
        // the 2, and the "e" is left for the reader to judge.
        if (isJsonDigit(sign ? afterE[1] : *afterE))
        {
            negativeExponent = *afterE == '-';
            q = sign ? afterE + 1 : afterE;
            digitsInto(exponent);
        }
    }
    p = last;

    whole = significant(whole);
    exponent = significant(exponent);
    rewritten.clear();
    // Empty `rewritten` tells the caller that the number can stay as it is written.
    if (static_cast<int>(whole.size()) <= maxJsonIntegerDigits &&
        static_cast<int>(exponent.size()) <= maxJsonExponentDigits)
        return;

    constexpr juce::int64 largestExponent = 999999999;
    // An exponent over the limit is replaced by the largest one and its digits are never added up.
    // One within the limit starts at 0 and is summed digit by digit.
    juce::int64 power =
        static_cast<int>(exponent.size()) > maxJsonExponentDigits ? largestExponent : 0;
    if (power == 0)
        for (const auto digit : exponent)
            power = power * 10 + (digit - '0');
    if (negativeExponent)
        power = -power;
    if (whole.empty())
        rewritten = "0." + fraction;
    else
    {
        // Moving the point to just after the first digit raises the exponent by the number of
        // digits passed. For 12345.6e2 this step makes 1.23456 and raises the power from 2 to 6,
        // which is the same value.
        rewritten = whole.substr(0, 1) + "." + whole.substr(1) + fraction;
        power += static_cast<juce::int64>(whole.size()) - 1;
    }
    rewritten += "e" + std::to_string(power);
}

} // namespace

// Checks the text in one pass ahead of the framework's reader and returns it unchanged or with
// long numbers rewritten; no value means refused. It does not check the full grammar: stray words,
// for example, are passed over and left to the reader.
std::optional<juce::String> readableJson(const juce::String& text)
{
    auto p = text.getCharPointer();
    while (isJsonSpace(*p))
        ++p;
    if (*p != '{' && *p != '[')
        return std::nullopt;

    // Per open bracket: whether it is an object, and the member names seen in it. The reader
    // keeps only the last of two members with one name, so a bad entry could hide behind a
    // good one; two members with one name are refused instead.
    struct Level
    {
        bool object = false;
        std::set<juce::String> names;
    };
    // The first character is known to be a bracket and the loop ends once the last level closes,
    // so back() and pop_back() below always have a level to work on.
    std::vector<Level> levels;
    // Numbers handed on in another form: where each starts and ends in the text, and the form.
    struct Rewrite
    {
        const char* start;
        const char* end;
        std::string text;
    };
    std::vector<Rewrite> rewrites;
    std::string rewritten;
    // True just after "{" and after a comma directly inside an object, where a string is a member
    // name and not a value.
    bool keyNext = false;
    for (; !p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (isJsonSpace(c))
            continue;
        // The reader also takes single-quoted strings, though not as member names.
        if (c == '"' || c == '\'')
        {
            const bool isName = keyNext && c == '"';
            juce::MemoryOutputStream name;
            if (!scanString(p, isName ? &name : nullptr))
                return std::nullopt;
            if (isName)
            {
                // The reader asserts on an empty member name.
                const auto decoded = name.toUTF8();
                if (decoded.isEmpty() || !levels.back().names.insert(decoded).second)
                    return std::nullopt;
            }
            keyNext = false;
            continue;
        }
        // The reader takes "-x" for a number.
        if (c == '-' && !isJsonDigit(p[1]))
            return std::nullopt;
        keyNext = false;
        if (isJsonDigit(c))
        {
            const auto* start = p.getAddress();
            // The scan leaves `p` on the number's last character and the loop steps past it. A
            // minus sign lies before `start`, so it is copied unchanged in front of a rewritten
            // number.
            scanNumber(p, rewritten);
            if (!rewritten.empty())
                rewrites.push_back({start, (p + 1).getAddress(), std::move(rewritten)});
            continue;
        }
        if (c == '{' || c == '[')
        {
            // The depth is limited before the reader sees the text, because nesting is what its
            // recursion follows.
            if (static_cast<int>(levels.size()) >= maxJsonDepth)
                return std::nullopt;
            levels.push_back({c == '{', {}});
            keyNext = c == '{';
        }
        else if (c == '}' || c == ']')
        {
            levels.pop_back();
            // Leaving here keeps `p` on the closing bracket of the document. Reaching the end of
            // the text instead means that a bracket was still open.
            if (levels.empty())
                break;
        }
        else if (c == ',')
            keyNext = levels.back().object;
    }
    if (p.isEmpty())
        return std::nullopt;

    // Only white space may follow the document, so "{} {}" is refused. Afterwards `p` stands at
    // the end of the text, which the last copy below relies on.
    for (++p; !p.isEmpty(); ++p)
        if (!isJsonSpace(*p))
            return std::nullopt;
    if (rewrites.empty())
        return text;

    juce::MemoryOutputStream readable;
    // The rewrites are in text order and do not overlap, so each round copies the untouched bytes
    // before a number and then its new form. The pointers refer to the buffer of `text`, which
    // stays unchanged throughout.
    const char* from = text.getCharPointer().getAddress();
    for (const auto& rewrite : rewrites)
    {
        readable.write(from, static_cast<size_t>(rewrite.start - from));
        readable.write(rewrite.text.data(), rewrite.text.size());
        from = rewrite.end;
    }
    // Copies what follows the last rewritten number, including at least the document's closing
    // bracket.
    readable.write(from, static_cast<size_t>(p.getAddress() - from));
    return readable.toUTF8();
}

} // namespace core_detail

} // namespace qelmora::update
