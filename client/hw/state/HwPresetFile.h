#pragma once

#include <juce_core/juce_core.h>

#include "client/hw/unit/HwUnitSpec.h"

#include <memory>
#include <optional>

namespace qelmora::hw
{

// What a preset file is saved from and loaded into: the processor gives this much of itself, so
// that the files know nothing of the processor. Message thread.
class PresetTarget
{
public:
    virtual ~PresetTarget() = default;

    virtual const ProductInfo& presetProduct() const = 0;
    // The type of the settings' root, which a file must carry to be this unit's.
    virtual juce::String presetStateType() const = 0;
    // Whether the unit has a parameter of this id.
    virtual bool presetKnows(const juce::String& id) const = 0;
    // The plain range of the host parameter of this id; none when there is no such parameter.
    virtual std::optional<juce::Range<double>> presetRange(const juce::String& id) const = 0;
    // The settings as a file holds them, without the file's own attributes; null when they could
    // not be read.
    virtual std::unique_ptr<juce::XmlElement> presetXml() const = 0;
    // Loads a file's settings as one undo step; false, nothing changed, for another unit's.
    virtual bool loadPreset(const juce::XmlElement& xml, const juce::String& name) = 0;
    // The settings were saved under this name: they are now that user preset.
    virtual void presetSaved(const juce::String& name) = 0;

protected:
    PresetTarget() = default;
    PresetTarget(const PresetTarget&) = default;
    PresetTarget& operator=(const PresetTarget&) = default;
};

// User preset files: the unit's settings as UTF-8 XML in the unit's own extension. Every failure
// is a sentence for the user naming the file; nothing throws. A file is outside input: it is
// size-checked before it is read, parsed from the text read (nothing is resolved relative to
// it), and the processor changes only after the whole file has passed.
//
// Message thread only.
class PresetFile final
{
public:
    struct Outcome
    {
        bool ok = false;
        juce::String message; // empty on success
        juce::File file;      // the file meant; for save, the name after the extension rule
    };

    static constexpr juce::int64 maxBytes = 1048576;
    static constexpr int format = 1;

    PresetFile() = delete;

    // <documents>/Qelmora/<model>/Presets
    static juce::File defaultFolder(const ProductInfo& info);
    // The same, created with its parents when missing; a failure to create is ignored.
    static juce::File ensureDefaultFolder(const ProductInfo& info);

    // The file a save goes to: the chosen one with the unit's extension in place of a short
    // alphanumeric one, or appended.
    static juce::File withExtension(const ProductInfo& info, const juce::File& file);
    static juce::String suggestedFileName(const juce::String& presetName);

    // Refuses to replace an existing file other than the one chosen: the chooser only asked
    // about the name the user typed.
    static Outcome save(PresetTarget& settings, const juce::File& file);

    static Outcome check(const ProductInfo& info, const juce::String& expectedTag,
                         const juce::File& file, std::unique_ptr<juce::XmlElement>* parsed);

    static Outcome load(PresetTarget& settings, const juce::File& file);
};

} // namespace qelmora::hw
