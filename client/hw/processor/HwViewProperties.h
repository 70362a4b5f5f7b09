#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "client/hw/state/HwStateNames.h"

namespace qelmora::hw
{

// Named values that the editor, faceplate and displays keep with the host project: the HW_VIEW
// tree of the host state. Only what comes back exactly from a saved state is stored.
//
// Threads: any thread may read or set them, the host saves and restores them on its own. The
// owner's state lock, shared and passed in, guards the tree; it is held only to read or write
// the tree, never while the host is told of a change.
class ViewProperties
{
public:
    // The lock must outlive this; the processor is told when a stored value changes.
    ViewProperties(juce::AudioProcessor& processor, const juce::CriticalSection& stateLock);

    juce::var get(const juce::Identifier& key, const juce::var& fallback) const;
    // Stores a view property; it is saved with the host state and comes back from it exactly,
    // as text. Returns false and stores nothing when it could not come back: a key that is not a
    // plain ASCII name (xmltext::isPlainName), a value that is not a number, a bool or a text, a
    // text longer than maxTextLength, or more than maxProperties properties or maxTotalLength
    // characters in all. True when stored, or already there. A new value tells the host that
    // non-parameter state changed, so that it marks the project as modified.
    bool set(const juce::Identifier& key, const juce::var& value);

    // A copy of the tree, for the host state.
    juce::ValueTree copy() const;
    // Replaces every property by those of a tree read with fromChunk; the host is not told.
    void restore(const juce::ValueTree& view);
    // The view properties of a host chunk's root, as texts, within the limits that set keeps.
    static juce::ValueTree fromChunk(const juce::XmlElement& root);

    // Longest view property text that a host state may bring in.
    static constexpr int maxTextLength = 65536;
    static constexpr int maxProperties = 1024;
    // All view texts together; with XML's escapes this keeps a chunk far below the size a
    // restore accepts.
    static constexpr int maxTotalLength = 1 << 20;

private:
    juce::AudioProcessor& processor;
    const juce::CriticalSection& lock;
    juce::ValueTree tree{persisted::viewTag};

    JUCE_DECLARE_NON_COPYABLE(ViewProperties)
};

} // namespace qelmora::hw
