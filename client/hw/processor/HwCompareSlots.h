#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "client/hw/state/HwUndoHistory.h"

namespace qelmora::hw
{

// A/B compare of two complete settings. The live parameters belong to the slot being edited; the
// other slot exists only as a snapshot with its own undo stacks. Bypass is never part of it.
//
// Threads: selecting a slot and copying A to B belong to the message thread; the host may write
// and read the COMPARE tree, and empty the other stacks, on any thread while it saves or
// restores. The owner's state lock, shared with the undo history and passed in, guards every
// member; parameters are only set with it released.
class CompareSlots
{
public:
    enum class Slot
    {
        A = 0,
        B = 1
    };

    // The lock must outlive this. The history is the processor's, whose stacks belong to the
    // slot being edited; bypass is the processor's bypass parameter (null: none).
    CompareSlots(juce::AudioProcessor& processor, UndoHistory& history,
                 const juce::CriticalSection& stateLock, juce::AudioProcessorParameter* bypass);

    Slot slot() const;
    // Leaves the current slot's settings and undo steps in the other slot and brings that one's
    // in, starting it from the current settings on its first visit. No undo step.
    void select(Slot slot);
    // Settings A become settings B: applied as one undo step of B while B is edited, stored as
    // B's next state (its own undo steps back to its old settings) while A is.
    void copyAToB();
    Snapshot other() const;
    UndoHistory::Stacks otherStacks() const;
    // A restored project starts with no undo steps in the other slot either.
    void clearOtherStacks();

    // The COMPARE tree of the host state, and reading it back (an invalid tree: slot A and no
    // other slot).
    juce::ValueTree write() const;
    void read(const juce::ValueTree& tree);
    // Only what read looks at, as text, from a host chunk's root; invalid when there is none.
    static juce::ValueTree fromChunk(const juce::XmlElement& root);

private:
    int bypassIndex() const;

    juce::AudioProcessor& processor;
    juce::AudioProcessorParameter* const bypass;
    UndoHistory& history;
    const juce::CriticalSection& lock;
    Slot current = Slot::A;
    Snapshot otherSlot;
    UndoHistory::Stacks stacks;

    JUCE_DECLARE_NON_COPYABLE(CompareSlots)
};

} // namespace qelmora::hw
