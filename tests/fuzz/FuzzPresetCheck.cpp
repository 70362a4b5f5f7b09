// Fuzzes the checking and loading of user preset files. The input is the file's bytes. Every
// result must be consistent: a refusal is one of the known sentences naming the file, with
// nothing handed back and nothing loaded; an acceptance hands back a root that passes each rule,
// and loading it leaves every parameter finite and in range.

#include "client/hw/state/HwPresetFile.h"
#include "client/hw/processor/HwProcessor.h"
#include "units/ombrix/OmbrixUnit.h"
#include "tests/support/FuzzAssertions.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace
{
using qelmora::hw::PresetFile;
using qelmora::hw::Processor;

// Everything a run needs, made on first use and taken down at exit while the framework's own
// statics (made during construction) are still alive.
struct Instance
{
    Instance() { folder.createDirectory(); }
    ~Instance() { folder.deleteRecursively(); }

    juce::ScopedJuceInitialiser_GUI juceInit;
    Processor processor{ombrix::makeUnit()};
    const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                  .getChildFile("qm-fuzz-preset-" + juce::String(getpid()));
    const juce::File file = folder.getChildFile("Fuzz.ombrixpreset");
};

Instance& instance()
{
    static Instance* made = nullptr;
    if (made == nullptr)
    {
        made = new Instance();
        std::atexit(
            []
            {
                delete made;
                made = nullptr;
            });
    }
    return *made;
}

bool isKnownRefusal(const juce::String& message)
{
    const juce::String prefix = "\"Fuzz.ombrixpreset\" ";
    if (!message.startsWith(prefix))
        return false;
    const auto rest = message.substring(prefix.length());
    const char* const endings[] = {"is empty, so it was not loaded.",
                                   "is too large to be a preset, so it was not loaded.",
                                   "could not be read, so it was not loaded.",
                                   "is damaged or incomplete, so it was not loaded.",
                                   "is not a QM-L2 preset, so it was not loaded.",
                                   "was saved by a newer version of QM-L2, so it was not loaded.",
                                   "has a setting that is not a number, so it was not loaded.",
                                   "has no QM-L2 settings in it, so it was not loaded."};
    for (const auto* ending : endings)
        if (rest == ending)
            return true;
    return rest.startsWith("is a preset for ") && rest.endsWith(", so it was not loaded.");
}

// The format number 1 as a person may write it by hand: a plus sign or leading zeros are harmless.
bool isFormatOne(const juce::String& text)
{
    auto digits = text.trim();
    if (digits.startsWithChar('+'))
        digits = digits.substring(1);
    return digits.isNotEmpty() && digits.containsOnly("0123456789") &&
           digits.trimCharactersAtStart("0") == "1";
}

bool acceptedRootIsSound(const juce::XmlElement& root)
{
    if (root.getTagName() != "Ombrix" || root.getStringAttribute("product") != "Ombrix" ||
        !isFormatOne(root.getStringAttribute("presetFormat")))
        return false;
    int withId = 0;
    // By exact tag, as the reader takes them; the framework's lookup asserts on other cases.
    for (auto* param : root.getChildIterator())
    {
        if (param->getTagName() != "PARAM")
            continue;
        if (!std::isfinite(param->getDoubleAttribute("value")))
            return false;
        withId += param->getStringAttribute("id").isNotEmpty() ? 1 : 0;
    }
    return withId > 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& processor = instance().processor;
    const auto& file = instance().file;
    // replaceWithData deletes the file for no bytes; an empty file is a case of its own.
    if (!(size == 0 ? file.deleteFile() && file.create().wasOk()
                    : file.replaceWithData(data, size)))
        return 0;

    std::unique_ptr<juce::XmlElement> parsed;
    const auto checked = PresetFile::check(processor.unitSpec.product, "Ombrix", file, &parsed);
    if (checked.file != file)
        __builtin_trap();
    if (!checked.ok)
    {
        if (parsed != nullptr || !isKnownRefusal(checked.message))
            __builtin_trap();
        return 0;
    }
    if (parsed == nullptr || checked.message.isNotEmpty() || !acceptedRootIsSound(*parsed))
        __builtin_trap();

    std::vector<float> before;
    for (auto* p : processor.getParameters())
        before.push_back(p->getValue());

    const auto loaded = PresetFile::load(processor, file);
    size_t i = 0;
    for (auto* p : processor.getParameters())
    {
        const float v = p->getValue();
        if (!std::isfinite(v) || v < 0.0f || v > 1.0f)
            __builtin_trap();
        if (!loaded.ok && v != before[i])
            __builtin_trap();
        ++i;
    }
    if (!loaded.ok && !isKnownRefusal(loaded.message))
        __builtin_trap();
    return 0;
}
