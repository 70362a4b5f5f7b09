#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "client/hw/state/HwUndoHistory.h"
#include "client/hw/support/HwMessageThread.h"
#include "client/hw/unit/HwUnitSpec.h"

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace qelmora::hw
{

// The factory programs in menu order, the name of a loaded user preset, and the preset tag that
// undo snapshots and compare slots carry; applying a program, a user preset or the defaults to
// the unit parameters, each change inside its own gesture so that the host records it.
//
// Threads: the host may select a program and ask for the current one on any thread; a host
// thread's program is applied on the message thread, and makes no undo step. The tag may be
// read and set on any thread. Everything else belongs to the message thread. The owner's state
// lock, shared and passed in, guards the user preset name (the program index is atomic);
// parameters are only set with it released.
class Programs
{
public:
    // Everything passed in must outlive this. unitParameters is the unit's host parameter of
    // each of its parameters in their order, bypass excluded; it may be filled after this is
    // made, before the first use.
    Programs(const std::vector<Preset>& presets,
             const std::vector<juce::RangedAudioParameter*>& unitParameters,
             juce::AudioProcessorValueTreeState& parameterTree, UndoHistory& history,
             const juce::CriticalSection& stateLock, std::shared_ptr<Lifetime> lifetime);

    // At least 1: a unit without presets has "Init".
    int count() const;
    int current() const { return currentProgram.load(); }
    // An index out of range does nothing. On the message thread the change is one undo step.
    void select(int index);
    // The whole name, category included; "Init" for an index out of range or a nameless preset.
    juce::String name(int index) const;
    // The program delta steps away from the current one in menu order, wrapping; the first
    // (delta > 0) or last of the menu while a user preset is loaded or the program is not in
    // it. Nothing for a delta of 0 or an empty menu.
    std::optional<int> stepped(int delta) const;
    // The preset indices in menu order: those without a category first, then each category's
    // together, in the order the categories first occur.
    const std::vector<int>& order() const { return programOrder; }

    // The user preset's name, else the current program's name without its category.
    juce::String displayName() const;
    juce::String userPresetName() const;
    // Every unit parameter to its default, as program 0, as one undo step.
    void resetToDefaults();
    // Sets every unit parameter from a preset: its last value for the parameter, else the
    // default.
    void apply(const Preset& preset);

    // "user:" and the user preset's name, else "program:" and the program index. Applying one
    // changes no parameter; an index out of range gives program 0, another prefix nothing.
    juce::String tag() const;
    void applyTag(const juce::String& tag);

    // A user preset file's content: the parameter tree's state with the program, without the
    // MIDI mappings.
    std::unique_ptr<juce::XmlElement> userPresetXml() const;
    // Loads one as an undo step; false, nothing changed, for another unit's. Bypass and MIDI
    // mappings are never changed.
    bool loadUserPreset(const juce::XmlElement& xml, const juce::String& name);

    // A restored host state's program (0 when out of range) and user preset name; a program a
    // host thread chose before is then dropped.
    void restore(int program, const juce::String& presetName);

    // Longest user preset name that a host state, a tag or a file may bring in.
    static constexpr int maxNameLength = 1024;

private:
    // Each unit parameter that differs from its target by more than 1e-7, inside its own gesture.
    void setUnitParameters(const std::vector<float>& targets);
    std::vector<float> presetTargets(const Preset& preset) const;
    int validProgram(int program) const;

    const std::vector<Preset>& presets;
    const std::vector<juce::RangedAudioParameter*>& unitParameters;
    juce::AudioProcessorValueTreeState& parameterTree;
    UndoHistory& history;
    const juce::CriticalSection& lock;
    std::shared_ptr<Lifetime> lifetime; // of program changes handed to the message thread

    std::atomic<int> currentProgram{0};
    // Counts bulk changes (programs, presets, restores), so that a program change a host thread
    // handed to the message thread is dropped when another came first.
    std::atomic<unsigned> generation{0};
    juce::String userPreset;
    std::vector<int> programOrder;

    JUCE_DECLARE_NON_COPYABLE(Programs)
};

} // namespace qelmora::hw
