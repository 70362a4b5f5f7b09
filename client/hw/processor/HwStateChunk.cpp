/*
 * Turns saved bytes into an XML tree, and such a tree into normalised parameter targets, without
 * setting a parameter itself. readStateChunk checks the header, then the encoding, then the text,
 * each step relying on the one before. targetsFrom collects the numbers through firstValues and
 * passes each one found through normalisedOf. Nothing here keeps state between calls.
 */
#include "client/hw/processor/HwStateChunk.h"

#include "client/hw/state/HwStateNames.h"
#include "client/hw/state/HwXmlText.h"

#include <cmath>
#include <limits>
#include <map>

namespace qelmora::hw
{
namespace
{
constexpr int chunkHeaderBytes = 8;
constexpr juce::uint32 chunkMagic = 0x21324356; // the framework's binary XML wrapping
constexpr int maxXmlDepth = 32; // ours nest three deep; deeper input only costs stack

// The first usable value of each wanted id among children of one tag; later duplicates and
// unreadable values are ignored.
std::map<juce::String, double> firstValues(const juce::XmlElement& root, juce::StringRef tag,
                                           const juce::Identifier& valueName,
                                           const juce::StringArray& wanted)
{
    std::map<juce::String, double> found;
    for (auto* child : xmltext::childrenByTag(root, tag))
    {
        const auto id = child->getStringAttribute(persisted::id);
        if (found.count(id) != 0 || !wanted.contains(id) || !child->hasAttribute(valueName))
            continue;
        // An unreadable value does not claim its id: entries "abc" and then "3" for one id give 3.
        if (const auto v = xmltext::wholeNumber(child->getStringAttribute(valueName)))
            found.emplace(id, *v);
        if (found.size() == static_cast<size_t>(wanted.size()))
            break;
    }
    return found;
}
} // namespace

std::unique_ptr<juce::XmlElement> readStateChunk(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= chunkHeaderBytes || sizeInBytes > maxStateChunkBytes)
        return nullptr;
    if (juce::ByteOrder::littleEndianInt(data) != chunkMagic)
        return nullptr;
    const auto declared =
        static_cast<int>(juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4)));
    // The cast turns a declared length above the int maximum negative, so this refuses it along
    // with zero.
    if (declared <= 0)
        return nullptr;

    const auto* bytes = static_cast<const char*>(data) + chunkHeaderBytes;
    // The shorter length wins: 108 bytes declaring 500 give 100 bytes of text, and declaring 40
    // give 40.
    const int length = juce::jmin(sizeInBytes - chunkHeaderBytes, declared);
    // Must come before the String is built, because decoding takes valid UTF-8 for granted.
    if (!juce::CharPointer_UTF8::isValidString(bytes, length))
        return nullptr;

    auto text = juce::String(juce::CharPointer_UTF8(bytes), juce::CharPointer_UTF8(bytes + length));
    const auto body = text.trimStart();
    if (body.startsWith("<?xml"))
    {
        const int end = body.indexOf("?>");
        if (end < 0)
            return nullptr;
        // Drops the XML declaration, so that the check and the parser see the same text without
        // it.
        text = body.substring(end + 2);
    }
    if (!xmltext::isSafeToParse(text, maxXmlDepth))
        return nullptr;

    juce::XmlDocument document(text);
    // Null as well when the text is not well-formed XML.
    return document.getDocumentElement();
}

std::optional<int> wholeIndex(const juce::String& text)
{
    const auto n = xmltext::wholeInteger(text);
    if (!n || *n < 0 || *n > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*n);
}

float normalisedOf(const juce::RangedAudioParameter& p, double plain)
{
    const auto& range = p.getNormalisableRange();
    // A range may run downwards, and jlimit needs its limits in order.
    const double lo = juce::jmin(range.start, range.end);
    const double hi = juce::jmax(range.start, range.end);
    // Limited while still a double, so a huge number cannot overflow the float. On a linear range
    // of 0 to 10, 25 becomes 10 and gives 1.0.
    const float n = p.convertTo0to1(static_cast<float>(juce::jlimit(lo, hi, plain)));
    return std::isfinite(n) ? juce::jlimit(0.0f, 1.0f, n) : p.getDefaultValue();
}

std::vector<float> targetsFrom(const juce::XmlElement& root,
                               const std::vector<juce::RangedAudioParameter*>& params)
{
    juce::StringArray ids;
    for (auto* p : params)
        ids.add(p->getParameterID());
    const auto found = firstValues(root, persisted::paramTag, persisted::value, ids);

    std::vector<float> targets;
    targets.reserve(params.size());
    // Walks params in order, so targets[i] belongs to params[i].
    for (auto* p : params)
    {
        const auto it = found.find(p->getParameterID());
        targets.push_back(it != found.end() ? normalisedOf(*p, it->second) : p->getDefaultValue());
    }
    return targets;
}
} // namespace qelmora::hw
