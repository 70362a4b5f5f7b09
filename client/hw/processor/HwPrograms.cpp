/*
 * Tracks the current program and user preset name, and turns presets into normalised targets that
 * are written to the parameters. The number and name are written under the shared lock, and a name
 * that is not empty takes precedence over the number in the tag and the display name. Selecting,
 * resetting, loading and restoring each raise a generation counter, so a program change still
 * queued for the message thread can tell that it has been overtaken.
 */
#include "client/hw/processor/HwPrograms.h"

#include "client/hw/processor/HwStateChunk.h"
#include "client/hw/state/HwStateNames.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace qelmora::hw
{
namespace
{
namespace names = persisted;

// In "Bass / Sub / Deep" the category ends at the first separator, giving "Bass", while
// displayName cuts at the last one and shows "Deep".
const juce::String categorySeparator{" / "};

// In normalised units: a parameter already this close to its target gets no gesture and no host
// notification.
constexpr float presetTolerance = 1.0e-7f;

// The non-negative whole number at the start of a text (a preset tag's index), or nothing.
std::optional<int> leadingIndex(const juce::String& text)
{
    // "12x" reads as 12, while "-3" leaves an empty text because the sign is not a digit.
    return wholeIndex(text.initialSectionContainingOnly("0123456789"));
}

juce::String categoryOf(const juce::String& name)
{
    const int at = name.indexOf(categorySeparator);
    return at < 0 ? juce::String() : name.substring(0, at);
}

// Presets without a category come first, then each category in order of first appearance. For
// "Init", "Bass / A", "Lead / B", "Bass / C", "Plain" the order is 0, 4, 1, 3, 2. The separate
// category list is needed because the map sorts its keys by name.
std::vector<int> menuOrder(const std::vector<Preset>& presets)
{
    std::vector<int> order;
    std::vector<juce::String> categories;
    std::map<juce::String, std::vector<int>> byCategory;
    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto category = categoryOf(presets[i].name);
        if (category.isEmpty())
        {
            order.push_back(static_cast<int>(i));
            continue;
        }
        if (byCategory.count(category) == 0)
            categories.push_back(category);
        byCategory[category].push_back(static_cast<int>(i));
    }
    for (const auto& category : categories)
        for (int index : byCategory[category])
            order.push_back(index);
    return order;
}
} // namespace

// The lock is re-entrant, so a caller that already holds it may call methods such as tag and
// restore. programOrder is built from the presets member, which therefore has to be declared
// before it in the class.
Programs::Programs(const std::vector<Preset>& factoryPresets,
                   const std::vector<juce::RangedAudioParameter*>& params,
                   juce::AudioProcessorValueTreeState& tree, UndoHistory& undoHistory,
                   const juce::CriticalSection& stateLock, std::shared_ptr<Lifetime> owner)
    : presets(factoryPresets), unitParameters(params), parameterTree(tree), history(undoHistory),
      lock(stateLock), lifetime(std::move(owner)), programOrder(menuOrder(presets))
{
}

// Some hosts cope badly with zero programs, so an empty list still reports one. That program is
// named "Init", and selecting it does nothing.
int Programs::count() const
{
    return juce::jmax(1, static_cast<int>(presets.size()));
}

// Falls back to 0 even when the list is empty, so the result still needs a bounds check before it
// is used as an index.
int Programs::validProgram(int program) const
{
    return program >= 0 && program < static_cast<int>(presets.size()) ? program : 0;
}

void Programs::select(int index)
{
    if (index < 0 || index >= static_cast<int>(presets.size()))
        return;

    // Computed before the thread check and captured by value below, so the queued call carries its
    // own targets.
    const auto targets = presetTargets(presets[static_cast<size_t>(index)]);
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr ||
        juce::MessageManager::existsAndIsCurrentThread())
    {
        // The step spans both the change of program number and the parameter changes.
        const UndoHistory::ScopedStep step(history);
        {
            const juce::ScopedLock sl(lock);
            currentProgram = index;
            userPreset.clear();
        }
        ++generation;
        setUnitParameters(targets);
        return;
    }

    // A host thread's program change is no undo step. Its values follow on the message thread,
    // in gestures and with undo recording suspended as for the user's own: gestures begun on
    // two threads at once on one parameter confuse hosts and the framework alike. A restore or
    // another bulk change that comes first makes it moot.
    {
        const juce::ScopedLock sl(lock);
        currentProgram = index;
        userPreset.clear();
    }
    // If a host picks program 3 and then 5 before the message thread runs, the first call finds a
    // newer generation and returns, so only the values of 5 are set. The program number itself is
    // already visible to the host.
    const auto mine = ++generation;
    runOnMessageThread(lifetime,
                       [this, targets, mine]
                       {
                           if (generation.load() != mine)
                               return;
                           const UndoHistory::ScopedSuspend suspend(history);
                           setUnitParameters(targets);
                       });
}

juce::String Programs::name(int index) const
{
    if (index >= 0 && index < static_cast<int>(presets.size()) &&
        presets[static_cast<size_t>(index)].name.isNotEmpty())
        return presets[static_cast<size_t>(index)].name;
    return "Init";
}

// Steps through menu order, not list order, and wraps at both ends. With a user preset loaded
// there is no position to step from, so any forward step gives the first program and any backward
// step the last.
std::optional<int> Programs::stepped(int delta) const
{
    if (delta == 0 || programOrder.empty())
        return std::nullopt;

    const int n = static_cast<int>(programOrder.size());
    const auto at = std::find(programOrder.begin(), programOrder.end(), currentProgram.load());
    int position = 0;
    if (userPresetName().isNotEmpty() || at == programOrder.end())
    {
        position = delta > 0 ? 0 : n - 1;
    }
    else
    {
        const auto p = static_cast<long long>(at - programOrder.begin());
        // The remainder of a negative number is negative in C++, hence the added n: with n = 5, p
        // = 1 and delta = -7, -6 % 5 is -1 and the position is 4. The sum is a long long so that a
        // large delta cannot overflow.
        position = static_cast<int>(((p + delta) % n + n) % n);
    }
    return programOrder[static_cast<size_t>(position)];
}

void Programs::setUnitParameters(const std::vector<float>& targets)
{
    for (size_t i = 0; i < unitParameters.size() && i < targets.size(); ++i)
    {
        auto* p = unitParameters[i];
        const float target = targets[i];
        // The finite check is needed because a comparison with NaN is false and would let the
        // value through to the parameter.
        if (!std::isfinite(target) || std::abs(p->getValue() - target) <= presetTolerance)
            continue;
        p->beginChangeGesture();
        p->setValueNotifyingHost(target);
        p->endChangeGesture();
    }
}

// Gives one target per unit parameter, in the same order. Parameters the preset does not name go
// to their default, non-finite values are ignored, and the last of several entries for one ID
// wins.
std::vector<float> Programs::presetTargets(const Preset& preset) const
{
    std::vector<float> targets;
    targets.reserve(unitParameters.size());
    for (auto* p : unitParameters)
    {
        float target = p->getDefaultValue();
        for (const auto& [id, plain] : preset.values)
            if (id == p->getParameterID() && std::isfinite(plain))
                target = normalisedOf(*p, plain);
        targets.push_back(target);
    }
    return targets;
}

// Sets parameters only; the program number, the generation and the undo step are left to the
// caller.
void Programs::apply(const Preset& preset)
{
    setUnitParameters(presetTargets(preset));
}

juce::String Programs::displayName() const
{
    const juce::ScopedLock sl(lock);
    if (userPreset.isNotEmpty())
        return userPreset;
    const int program = currentProgram.load();
    if (program >= 0 && program < static_cast<int>(presets.size()))
    {
        const auto& whole = presets[static_cast<size_t>(program)].name;
        const int at = whole.lastIndexOf(categorySeparator);
        return at < 0 ? whole : whole.substring(at + categorySeparator.length());
    }
    return "Init";
}

void Programs::resetToDefaults()
{
    ++generation;
    const UndoHistory::ScopedStep step(history);
    {
        const juce::ScopedLock sl(lock);
        currentProgram = 0;
        userPreset.clear();
    }
    // A preset without values sends every unit parameter to its default, which need not match the
    // values of program 0.
    apply(Preset{"Init", {}});
}

juce::String Programs::tag() const
{
    const juce::ScopedLock sl(lock);
    if (userPreset.isNotEmpty())
        return names::userTagPrefix + userPreset;
    return names::programTagPrefix + juce::String(currentProgram.load());
}

// Restores only the label and moves no parameter. A user tag keeps the program number, an index
// outside the list becomes 0, and a tag with neither prefix changes nothing.
void Programs::applyTag(const juce::String& tag)
{
    const juce::ScopedLock sl(lock);
    if (tag.startsWith(names::userTagPrefix))
    {
        userPreset = tag.substring(names::userTagPrefix.length()).substring(0, maxNameLength);
    }
    else if (tag.startsWith(names::programTagPrefix))
    {
        userPreset.clear();
        currentProgram =
            validProgram(leadingIndex(tag.substring(names::programTagPrefix.length())).value_or(0));
    }
}

juce::String Programs::userPresetName() const
{
    const juce::ScopedLock sl(lock);
    return userPreset;
}

std::unique_ptr<juce::XmlElement> Programs::userPresetXml() const
{
    auto state = parameterTree.copyState();
    state.setProperty(names::program, currentProgram.load(), nullptr);
    // Removed from the copy only, so a saved preset carries no MIDI mappings while the live tree
    // keeps its own.
    state.removeChild(state.getChildWithName(names::mappingsTag), nullptr);
    return state.createXml();
}

bool Programs::loadUserPreset(const juce::XmlElement& xml, const juce::String& presetName)
{
    // XML with another root tag is refused before anything has changed.
    if (xml.getTagName() != parameterTree.state.getType().toString())
        return false;

    const auto targets = targetsFrom(xml, unitParameters);
    ++generation;
    {
        const UndoHistory::ScopedStep step(history);
        setUnitParameters(targets);
    }

    const int program = wholeIndex(xml.getStringAttribute(names::program)).value_or(0);
    const juce::ScopedLock sl(lock);
    currentProgram = validProgram(program);
    userPreset = presetName.substring(0, maxNameLength);
    return true;
}

// The caller sets the parameters itself. Raising the generation keeps a program change queued
// earlier from overwriting the restored values, and the name is stored as given, so its length
// must already have been checked.
void Programs::restore(int program, const juce::String& presetName)
{
    ++generation;
    const juce::ScopedLock sl(lock);
    currentProgram = validProgram(program);
    userPreset = presetName;
}

} // namespace qelmora::hw
