#include "client/hw/processor/HwStateChunk.h"

#include "client/hw/state/HwXmlText.h"

namespace qelmora::hw
{
namespace
{
constexpr int chunkHeaderBytes = 8;
constexpr juce::uint32 chunkMagic = 0x21324356; // the framework's binary XML wrapping
constexpr int maxXmlDepth = 32; // ours nest three deep; deeper input only costs stack
} // namespace

std::unique_ptr<juce::XmlElement> readStateChunk(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= chunkHeaderBytes || sizeInBytes > maxStateChunkBytes)
        return nullptr;
    if (juce::ByteOrder::littleEndianInt(data) != chunkMagic)
        return nullptr;
    const auto declared =
        static_cast<int>(juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4)));
    if (declared <= 0)
        return nullptr;

    const auto* bytes = static_cast<const char*>(data) + chunkHeaderBytes;
    const int length = juce::jmin(sizeInBytes - chunkHeaderBytes, declared);
    if (!juce::CharPointer_UTF8::isValidString(bytes, length))
        return nullptr;

    auto text = juce::String(juce::CharPointer_UTF8(bytes), juce::CharPointer_UTF8(bytes + length));
    const auto body = text.trimStart();
    if (body.startsWith("<?xml"))
    {
        const int end = body.indexOf("?>");
        if (end < 0)
            return nullptr;
        text = body.substring(end + 2);
    }
    if (!xmltext::isSafeToParse(text, maxXmlDepth))
        return nullptr;

    juce::XmlDocument document(text);
    return document.getDocumentElement();
}
} // namespace qelmora::hw
