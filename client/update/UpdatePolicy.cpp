#include "client/update/UpdatePolicy.h"

#include <optional>

namespace qelmora::update
{
namespace
{

const juce::String httpsScheme = "https://";
const juce::String httpScheme = "http://";
const juce::String httpsPort = "443";

struct Address
{
    bool https = false;
    juce::String host; // lower case, without the port
};

bool holdsControlCharacter(const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;
        // Beyond CR, LF and tab, no control character has a place in an address.
        if (c < 0x20 || c == 0x7f)
            return true;
    }
    return false;
}

// Host names are compared in ASCII only. The framework's lower-casing follows the locale: under
// a UTF-8 locale the Kelvin sign becomes "k" and the dotted capital I "i", so a name that the
// network resolves as another host would compare equal to an allowed one.
bool isAscii(const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (*p >= 0x80)
            return false;
    return true;
}

juce::String asciiLowerCase(const juce::String& text)
{
    juce::String lower;
    lower.preallocateBytes(text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;
        lower += (c >= 'A' && c <= 'Z') ? static_cast<juce::juce_wchar>(c - 'A' + 'a') : c;
    }
    return lower;
}

std::optional<Address> parse(const juce::String& url, const AddressPolicy& policy)
{
    Address address;
    address.https = url.startsWith(httpsScheme);
    const bool http = !address.https && policy.allowsLocal() && url.startsWith(httpScheme);
    if (!address.https && !http)
        return std::nullopt;

    const auto authority = url.fromFirstOccurrenceOf("://", false, false)
                               .upToFirstOccurrenceOf("/", false, false)
                               .upToFirstOccurrenceOf("?", false, false)
                               .upToFirstOccurrenceOf("#", false, false);
    if (authority.isEmpty() || authority.containsAnyOf("@\\ %") || !isAscii(authority))
        return std::nullopt;

    if (url.containsAnyOf("\r\n\t ") || holdsControlCharacter(url))
        return std::nullopt;

    address.host = asciiLowerCase(authority);
    juce::String port;
    if (address.host.containsChar(':'))
    {
        port = address.host.fromLastOccurrenceOf(":", false, false);
        address.host = address.host.upToLastOccurrenceOf(":", false, false);
        if (port.isEmpty() || !port.containsOnly("0123456789"))
            return std::nullopt;
    }

    if (http)
    {
        if (address.host == "127.0.0.1" || address.host == "localhost")
            return address;
        return std::nullopt;
    }

    if ((port.isNotEmpty() && port != httpsPort) || address.host.isEmpty())
        return std::nullopt;
    return address;
}

} // namespace

bool urlAllowed(const juce::String& url, const juce::StringArray& hosts,
                const AddressPolicy& policy)
{
    const auto address = parse(url, policy);
    if (!address)
        return false;
    return !address->https || hosts.contains(address->host, false);
}

bool urlAllowedForManifest(const juce::String& url, const AddressPolicy& policy)
{
    // The host is taken with the same reading as the rules themselves, so two readings of one
    // address can never disagree.
    return parse(url, policy).has_value();
}

} // namespace qelmora::update
