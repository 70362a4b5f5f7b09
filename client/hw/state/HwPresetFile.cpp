/*
 * Writes a unit's settings to an XML file and reads them back, turning each failure into an
 * Outcome with a message. Saving builds the text in memory, writes it to a temporary file,
 * compares that with memory and only then replaces the target. Loading runs check first, which
 * refuses a file step by step from extension to setting values, then clips the values in the
 * parsed copy and passes that to the PresetTarget. The PresetTarget is therefore told of a save,
 * or given settings, only after the earlier steps have succeeded.
 */
#include "client/hw/state/HwPresetFile.h"

#include "client/hw/state/HwStateNames.h"
#include "client/hw/state/HwXmlText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace qelmora::hw
{
namespace
{
const juce::Identifier& idKey = persisted::id;
const juce::Identifier& valueKey = persisted::value;
const juce::Identifier& productKey = persisted::product;
const juce::Identifier& productNameKey = persisted::productName;
const juce::Identifier& formatKey = persisted::presetFormat;
const juce::Identifier& nameKey = persisted::presetName;

// PARAM children by exact tag, as the state reader takes them.
std::vector<juce::XmlElement*> paramsOf(const juce::XmlElement& root)
{
    return xmltext::childrenByTag(root, persisted::paramTag);
}

constexpr const char* fallbackName = "My preset";
constexpr const char* categorySeparator = " / ";
constexpr int minExtensionLength = 2; // dot included
constexpr int maxExtensionLength = 16;

// Our files are two levels deep; the parser recurses per level, so a hostile file is refused
// long before it could exhaust a host thread's stack.
constexpr int maxDepth = 32;
// A name taken from a file is shown to the user: keep it to one readable line.
constexpr int maxShownNameLength = 64;

juce::String quoted(const juce::File& file)
{
    return "\"" + file.getFileName() + "\"";
}

PresetFile::Outcome failure(const juce::File& file, const juce::String& message)
{
    return {false, message, file};
}

juce::String notLoaded(const juce::File& file, const juce::String& why)
{
    return quoted(file) + " " + why + ", so it was not loaded.";
}

bool isAsciiAlphanumeric(juce::juce_wchar c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Leaves result as it was when the text is no number, so callers set a default first.
bool readNumber(const juce::String& text, double& result)
{
    const auto v = xmltext::wholeNumber(text);
    if (v)
        result = *v;
    return v.has_value();
}

// Tells a file that was cut off from a whole one by its last characters: apart from trailing space
// they must be the root's closing tag. The short form "/>" counts only for a root without
// children, because a text cut just after a childless PARAM ends the same way. Anything after the
// root, even a comment, fails the test.
bool endsComplete(const juce::String& text, const juce::XmlElement& root)
{
    const auto trimmed = text.trimEnd();
    if (trimmed.endsWith("</" + root.getTagName() + ">"))
        return true;
    return root.getFirstChildElement() == nullptr && trimmed.endsWith("/>");
}

// Turns line breaks, tabs and other control characters into spaces, one for one. A name of 70
// characters keeps its first 64 and gains an ellipsis, so the result can be 65 long.
juce::String shownName(const juce::String& name)
{
    juce::String clean;
    for (auto p = name.getCharPointer(); !p.isEmpty(); ++p)
        clean +=
            juce::CharacterFunctions::isWhitespace(*p) || *p < 0x20 ? juce::juce_wchar(' ') : *p;
    clean = clean.trim();
    if (clean.length() > maxShownNameLength)
        clean = clean.substring(0, maxShownNameLength).trimEnd() +
                juce::String::fromUTF8("\xe2\x80\xa6");
    return clean;
}

// The shortest text that reads back as exactly this float, whatever the locale.
juce::String floatText(float value)
{
    char buffer[32] = {};
    // The last byte is kept out of reach; the shortest form of a float needs about half of the
    // rest, so the error code is not looked at.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
    return juce::String(buffer, static_cast<size_t>(end.ptr - buffer));
}

// Reads the file as UTF-8 text; false when it cannot be opened or is not text.
bool readText(const juce::File& file, juce::String& text, bool& tooLarge)
{
    juce::FileInputStream in(file);
    if (!in.openedOk())
        return false;

    // One byte past the cap: a file that grew after its size was taken is still refused.
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock(bytes, static_cast<juce::pointer_sized_int>(PresetFile::maxBytes + 1));
    tooLarge = static_cast<juce::int64>(bytes.getSize()) > PresetFile::maxBytes;
    if (tooLarge)
        return true;

    auto* data = static_cast<const char*>(bytes.getData());
    size_t size = bytes.getSize();
    constexpr unsigned char bom[] = {0xef, 0xbb, 0xbf};
    if (size >= sizeof bom && std::memcmp(data, bom, sizeof bom) == 0)
    {
        data += sizeof bom;
        size -= sizeof bom;
    }

    // Binary data is damage, not text: no NUL, nothing but valid UTF-8.
    if (std::memchr(data, 0, size) != nullptr ||
        !juce::CharPointer_UTF8::isValidString(data, static_cast<int>(size)))
    {
        // Empty text with a true result is how damage is passed on; check turns it into its
        // damaged message.
        text = {};
        return true;
    }
    text = juce::String::fromUTF8(data, static_cast<int>(size));
    return true;
}
} // namespace

juce::File PresetFile::defaultFolder(const ProductInfo& info)
{
    return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)
        .getChildFile("Qelmora")
        .getChildFile(juce::File::createLegalFileName(info.model))
        .getChildFile("Presets");
}

juce::File PresetFile::ensureDefaultFolder(const ProductInfo& info)
{
    const auto folder = defaultFolder(info);
    if (!folder.isDirectory())
        folder.createDirectory(); // a failure shows later, when a save names the folder
    return folder;
}

// An extension that already matches, in upper or lower case, is kept as typed. If the unit's were
// ".ext", "Lead.xml" would become "Lead.ext", while "Mr. Big" would become "Mr. Big.ext", since
// the space shows that the part after the dot is no extension. An empty file stays empty, which
// save reports as no choice.
juce::File PresetFile::withExtension(const ProductInfo& info, const juce::File& file)
{
    if (file == juce::File())
        return {};

    const auto extension = file.getFileExtension();
    if (extension.equalsIgnoreCase(info.presetExtension))
        return file;

    auto base = file.getFileName();
    const int length = extension.length();
    if (length >= minExtensionLength && length <= maxExtensionLength)
    {
        bool alphanumeric = true;
        // Starts at 1 to skip the dot, which would fail the test.
        for (int i = 1; i < length; ++i)
            alphanumeric = alphanumeric && isAsciiAlphanumeric(extension[i]);
        // A name that is only an extension (".mix") keeps it, rather than becoming hidden.
        if (alphanumeric && file.getFileNameWithoutExtension().isNotEmpty())
            base = file.getFileNameWithoutExtension();
    }
    return file.getSiblingFile(base + info.presetExtension);
}

// Drops the category, so "Bass / Deep" gives "Deep"; a name without the separator is used whole.
// The second trim is needed because removing illegal characters can bare a space, as in "? Deep".
// A name with nothing legal in it becomes the fallback.
juce::String PresetFile::suggestedFileName(const juce::String& presetName)
{
    const auto name = presetName.fromLastOccurrenceOf(categorySeparator, false, false).trim();
    const auto legal = juce::File::createLegalFileName(name).trim();
    return legal.isEmpty() ? juce::String(fallbackName) : legal;
}

PresetFile::Outcome PresetFile::save(PresetTarget& settings, const juce::File& file)
{
    const auto& info = settings.presetProduct();
    const auto target = withExtension(info, file);
    if (target == juce::File())
        return failure(target, "No file was chosen.");

    if (target != file && target.exists())
        return failure(target, "A preset named " + quoted(target) +
                                   " already exists, so it was not replaced. Choose that file "
                                   "to replace it, or another name.");

    auto xml = settings.presetXml();
    if (xml == nullptr)
        return failure(target, "The settings could not be read.");

    // Taken after the extension rule, so the name stored in the file and the one passed to
    // presetSaved match the file on disk.
    const auto name = target.getFileNameWithoutExtension();
    xml->setAttribute(productKey, info.id);
    xml->setAttribute(productNameKey, info.model);
    xml->setAttribute(formatKey, format);
    xml->setAttribute(nameKey, name);

    // Has to exist before the temporary file, which JUCE places beside the target.
    const auto folder = target.getParentDirectory();
    if (!folder.isDirectory() && folder.createDirectory().failed())
        return failure(target, "The folder " + folder.getFullPathName() + " could not be created.");

    const auto writeFailed =
        failure(target, "The preset could not be written to " + target.getFullPathName() +
                            ". Check that the folder is not read-only.");
    if (target.isDirectory())
        return writeFailed; // replacing would remove an empty folder of that name

    juce::MemoryOutputStream text;
    xml->writeTo(text, juce::XmlElement::TextFormat());

    // Being in the target's folder, it can take the target's place by a rename; its destructor
    // removes whatever an early return leaves behind.
    juce::TemporaryFile temp(target);
    {
        // The inner scope closes the stream, so that the file is complete before it is read back
        // and free to be moved.
        juce::FileOutputStream out(temp.getFile());
        if (!out.openedOk())
            return writeFailed;
        out.write(text.getData(), text.getDataSize());
        out.flush();
        if (out.getStatus().failed())
            return writeFailed;
    }
    // The stream reports no error for a short write (a full disk), so the temporary file is
    // read back before it may replace a good preset.
    juce::MemoryBlock written;
    if (!temp.getFile().loadFileAsData(written) || written.getSize() != text.getDataSize() ||
        std::memcmp(written.getData(), text.getData(), text.getDataSize()) != 0)
        return writeFailed;
    if (!temp.overwriteTargetFileWithTemporary())
        return writeFailed;

    settings.presetSaved(name);
    return {true, {}, target};
}

// Goes from cheap tests to costly ones, and later steps rely on earlier ones: nothing is read
// until the size is known, and nothing is parsed until the text has passed isSafeToParse. The
// parsed root is handed over only on success; a null parsed asks for the verdict alone.
PresetFile::Outcome PresetFile::check(const ProductInfo& info, const juce::String& expectedTag,
                                      const juce::File& file,
                                      std::unique_ptr<juce::XmlElement>* parsed)
{
    const auto& model = info.model;

    if (!file.getFileExtension().equalsIgnoreCase(info.presetExtension))
        return failure(file, quoted(file) + " is not a " + model + " preset. " + model +
                                 " presets end in " + info.presetExtension + ".");

    if (!file.existsAsFile())
        return failure(file, quoted(file) + " could not be found.");

    const auto size = file.getSize();
    if (size <= 0)
        return failure(file, notLoaded(file, "is empty"));
    if (size > maxBytes)
        return failure(file, notLoaded(file, "is too large to be a preset"));

    juce::String text;
    bool tooLarge = false;
    if (!readText(file, text, tooLarge))
        return failure(file, notLoaded(file, "could not be read"));
    if (tooLarge)
        return failure(file, notLoaded(file, "is too large to be a preset"));

    const auto damaged = failure(file, notLoaded(file, "is damaged or incomplete"));
    if (text.isEmpty() || !xmltext::isSafeToParse(text, maxDepth))
        return damaged;
    auto root = juce::XmlDocument::parse(text);
    if (root == nullptr || !endsComplete(text, *root))
        return damaged;

    const auto product = root->getStringAttribute(productKey);
    // Tag and product id must both match. A file with another id is named by its productName, or
    // by the id when that attribute is absent; one with the right id but another tag gets the
    // general message.
    if (root->getTagName() != expectedTag || product != info.id)
    {
        const auto productName =
            shownName(root->hasAttribute(productNameKey) ? root->getStringAttribute(productNameKey)
                                                         : product);
        if (productName.isNotEmpty() && product != info.id)
            return failure(file, notLoaded(file, "is a preset for " + productName));
        return failure(file, notLoaded(file, "is not a " + model + " preset"));
    }

    // Any format but ours, written as a whole number or not, is one this version cannot read.
    const auto presetFormat = xmltext::wholeInteger(root->getStringAttribute(formatKey));
    if (!presetFormat || *presetFormat != format)
        return failure(file, notLoaded(file, "was saved by a newer version of " + model));

    // Every PARAM needs a numeric value, even one without an id, but only those with an id count
    // as settings. One bad value refuses the whole file.
    int counted = 0;
    for (auto* child : paramsOf(*root))
    {
        double value = 0.0;
        if (!child->hasAttribute(valueKey) ||
            !readNumber(child->getStringAttribute(valueKey), value))
            return failure(file, notLoaded(file, "has a setting that is not a number"));
        if (child->getStringAttribute(idKey).isNotEmpty())
            ++counted;
    }
    if (counted == 0)
        return failure(file, notLoaded(file, "has no " + model + " settings in it"));

    if (parsed != nullptr)
        *parsed = std::move(root);
    return {true, {}, file};
}

PresetFile::Outcome PresetFile::load(PresetTarget& settings, const juce::File& file)
{
    const auto& info = settings.presetProduct();
    std::unique_ptr<juce::XmlElement> xml;
    auto outcome = check(info, settings.presetStateType(), file, &xml);
    if (!outcome.ok)
        return outcome;

    // One id that the unit has is enough; ids it lacks do not stop the load here.
    bool known = false;
    for (auto* child : paramsOf(*xml))
    {
        const auto id = child->getStringAttribute(idKey);
        known = known || settings.presetKnows(id);

        // Each value goes on as a plain number inside its range, whatever reader takes it next.
        if (const auto range = settings.presetRange(id))
        {
            // The same text has already passed as a number in check, so the result needs no test.
            // With a range of 0 to 10, "12.5" is clipped to 10 and written back as "10"; an id
            // without a range keeps its text.
            double value = 0.0;
            readNumber(child->getStringAttribute(valueKey), value);
            const auto limited = range->clipValue(value);
            child->setAttribute(valueKey, floatText(static_cast<float>(limited)));
        }
    }
    if (!known)
        return failure(file, notLoaded(file, "has no " + info.model + " settings in it"));

    // The name comes from the file, not from its presetName attribute, so a preset renamed on disk
    // is loaded under its new name.
    if (!settings.loadPreset(*xml, file.getFileNameWithoutExtension()))
        return failure(file, notLoaded(file, "is not a " + info.model + " preset"));
    return {true, {}, file};
}

} // namespace qelmora::hw
