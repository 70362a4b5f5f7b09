#pragma once

#include <juce_core/juce_core.h>

// Every tag and attribute name that the host state chunk, user preset files and the MIDI
// mappings persist. Saved projects and preset files hold these names: never change one.
namespace qelmora::hw::persisted
{
// Tags
inline const juce::Identifier paramTag{"PARAM"};            // one parameter's plain value
inline const juce::Identifier mappingsTag{"MIDI_MAPPINGS"}; // the MIDI mappings
inline const juce::Identifier mappingTag{"MAP"};            // one mapping
inline const juce::Identifier compareTag{"COMPARE"};        // A/B compare
inline const juce::Identifier otherTag{"OTHER"};            // the slot not being edited
inline const juce::Identifier slotValueTag{"P"};            // one normalised value of that slot
inline const juce::Identifier viewTag{"HW_VIEW"};           // the view properties

// Attributes
inline const juce::Identifier id{"id"};                     // of PARAM and P
inline const juce::Identifier value{"value"};               // of PARAM
inline const juce::Identifier program{"program"};           // of the root
inline const juce::Identifier userPreset{"userPreset"};     // of the root, host state only
inline const juce::Identifier activeSlot{"active"};         // of COMPARE: "A" or "B"
inline const juce::Identifier presetTag{"preset"};          // of OTHER
inline const juce::Identifier slotValue{"v"};               // of P
inline const juce::Identifier controller{"cc"};             // of MAP
inline const juce::Identifier channel{"ch"};                // of MAP
inline const juce::Identifier param{"param"};               // of MAP
inline const juce::Identifier product{"product"};           // of a preset file's root
inline const juce::Identifier productName{"productName"};   // of a preset file's root
inline const juce::Identifier presetFormat{"presetFormat"}; // of a preset file's root
inline const juce::Identifier presetName{"presetName"};     // of a preset file's root

// The preset tag of undo snapshots and of OTHER's "preset": one of these, then the user preset's
// name or the factory program's index.
inline const juce::String userTagPrefix{"user:"};
inline const juce::String programTagPrefix{"program:"};
} // namespace qelmora::hw::persisted
