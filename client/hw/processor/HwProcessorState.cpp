#include "client/hw/processor/HwProcessor.h"
#include "client/hw/processor/HwStateChunk.h"
#include "client/hw/state/HwStateNames.h"
#include "client/hw/state/HwXmlText.h"
#include "client/hw/support/HwMessageThread.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

// Programs, user presets, the host state chunk and view properties (A/B compare is in
// HwProcessorCompare.cpp, the chunk's own reader in HwStateChunk.cpp).
//
// A host state chunk is outside input: only values that survive a strict number check reach a
// parameter. Host threads may call the state and program overrides, so the non-parameter members
// sit behind stateLock; parameters are always set with that lock released (see HwUndoHistory.h
// for why).

namespace qelmora::hw
{
namespace
{
namespace names = persisted;

const juce::String categorySeparator{" / "};

constexpr float presetTolerance = 1.0e-7f;
constexpr float restoreTolerance = 1.0e-6f;
constexpr int maxMappings = 16 * 128;

// A non-negative whole number that fits an int, or nothing.
std::optional<int> wholeIndex(const juce::String& text)
{
    const auto n = xmltext::wholeInteger(text);
    if (!n || *n < 0 || *n > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*n);
}

// The non-negative whole number at the start of a text (a preset tag's index), or nothing.
std::optional<int> leadingIndex(const juce::String& text)
{
    return wholeIndex(text.initialSectionContainingOnly("0123456789"));
}

// The first usable value of each wanted id among children of one tag; later duplicates and
// unreadable values are ignored.
std::map<juce::String, double> firstValues(const juce::XmlElement& root, juce::StringRef tag,
                                           const juce::Identifier& valueName,
                                           const juce::StringArray& wanted)
{
    std::map<juce::String, double> found;
    for (auto* child : xmltext::childrenByTag(root, tag))
    {
        const auto id = child->getStringAttribute(names::id);
        if (found.count(id) != 0 || !wanted.contains(id) || !child->hasAttribute(valueName))
            continue;
        if (const auto v = xmltext::wholeNumber(child->getStringAttribute(valueName)))
            found.emplace(id, *v);
        if (found.size() == static_cast<size_t>(wanted.size()))
            break;
    }
    return found;
}

float normalisedOf(const juce::RangedAudioParameter& p, double plain)
{
    const auto& range = p.getNormalisableRange();
    const double lo = juce::jmin(range.start, range.end);
    const double hi = juce::jmax(range.start, range.end);
    const float n = p.convertTo0to1(static_cast<float>(juce::jlimit(lo, hi, plain)));
    return std::isfinite(n) ? juce::jlimit(0.0f, 1.0f, n) : p.getDefaultValue();
}

// One target per parameter: its value in the XML's PARAM entries, else its default, so that a
// load never depends on what was there before.
std::vector<float> targetsFrom(const juce::XmlElement& root,
                               const std::vector<juce::RangedAudioParameter*>& params)
{
    juce::StringArray ids;
    for (auto* p : params)
        ids.add(p->getParameterID());
    const auto found = firstValues(root, names::paramTag, names::value, ids);

    std::vector<float> targets;
    targets.reserve(params.size());
    for (auto* p : params)
    {
        const auto it = found.find(p->getParameterID());
        targets.push_back(it != found.end() ? normalisedOf(*p, it->second) : p->getDefaultValue());
    }
    return targets;
}

// The mappings child as the tree keeps it, from entries whose numbers read and whose parameter
// exists; an invalid tree when the chunk has none.
juce::ValueTree mappingsFrom(const juce::XmlElement& root, const juce::StringArray& ids)
{
    const auto* mappings = xmltext::childByTag(root, names::mappingsTag);
    if (mappings == nullptr)
        return {};
    juce::ValueTree kept(names::mappingsTag);
    for (auto* map : xmltext::childrenByTag(*mappings, names::mappingTag))
    {
        const auto cc = wholeIndex(map->getStringAttribute(names::controller));
        const auto ch = wholeIndex(map->getStringAttribute(names::channel));
        const auto param = map->getStringAttribute(names::param);
        if (!cc || !ch || !ids.contains(param))
            continue;
        juce::ValueTree entry(names::mappingTag);
        entry.setProperty(names::controller, *cc, nullptr);
        entry.setProperty(names::channel, *ch, nullptr);
        entry.setProperty(names::param, param, nullptr);
        kept.appendChild(entry, nullptr);
        if (kept.getNumChildren() >= maxMappings)
            break;
    }
    return kept;
}

// The view properties, as texts, within the limits that setting them keeps.
juce::ValueTree viewFrom(const juce::XmlElement& root)
{
    juce::ValueTree view(names::viewTag);
    if (const auto* saved = xmltext::childByTag(root, names::viewTag))
        for (int i = 0; i < saved->getNumAttributes() &&
                        view.getNumProperties() < Processor::maxViewProperties;
             ++i)
        {
            const auto& text = saved->getAttributeValue(i);
            if (text.length() <= Processor::maxViewTextLength)
                view.setProperty(saved->getAttributeName(i), text, nullptr);
        }
    return view;
}

// Only what readCompare looks at, as text: the framework's own conversion complains about
// text that is not a number.
juce::ValueTree compareFrom(const juce::XmlElement& root)
{
    const auto* saved = xmltext::childByTag(root, names::compareTag);
    if (saved == nullptr)
        return {};
    juce::ValueTree compare(names::compareTag);
    compare.setProperty(names::activeSlot, saved->getStringAttribute(names::activeSlot), nullptr);
    if (const auto* savedOther = xmltext::childByTag(*saved, names::otherTag))
    {
        juce::ValueTree other(names::otherTag);
        other.setProperty(names::presetTag, savedOther->getStringAttribute(names::presetTag),
                          nullptr);
        for (auto* value : xmltext::childrenByTag(*savedOther, names::slotValueTag))
        {
            juce::ValueTree entry(names::slotValueTag);
            for (const auto* name : {&names::id, &names::slotValue})
                if (value->hasAttribute(*name))
                    entry.setProperty(*name, value->getStringAttribute(*name), nullptr);
            other.appendChild(entry, nullptr);
        }
        compare.appendChild(other, nullptr);
    }
    return compare;
}

juce::String categoryOf(const juce::String& name)
{
    const int at = name.indexOf(categorySeparator);
    return at < 0 ? juce::String() : name.substring(0, at);
}
} // namespace

void Processor::initialiseState()
{
    std::vector<juce::String> categories;
    std::map<juce::String, std::vector<int>> byCategory;
    for (size_t i = 0; i < unitSpec.presets.size(); ++i)
    {
        const auto category = categoryOf(unitSpec.presets[i].name);
        if (category.isEmpty())
        {
            programOrder.push_back(static_cast<int>(i));
            continue;
        }
        if (byCategory.count(category) == 0)
            categories.push_back(category);
        byCategory[category].push_back(static_cast<int>(i));
    }
    for (const auto& category : categories)
        for (int index : byCategory[category])
            programOrder.push_back(index);

    // The tree made its entries once, in its own order; chunks list them the same way.
    for (const auto& child : parameterTree.state)
        if (child.hasType(names::paramTag))
            if (auto* p = parameterTree.getParameter(child.getProperty(names::id).toString()))
                chunkOrder.push_back(p);
    for (auto* p : getParameters())
        if (auto* r = dynamic_cast<juce::RangedAudioParameter*>(p))
            if (std::find(chunkOrder.begin(), chunkOrder.end(), r) == chunkOrder.end())
                chunkOrder.push_back(r);

    undoHistory.getTag = [this] { return presetTag(); };
    undoHistory.setTag = [this](const juce::String& tag) { applyPresetTag(tag); };
}

//==================================================================================================
// Programs

int Processor::getNumPrograms()
{
    return juce::jmax(1, static_cast<int>(unitSpec.presets.size()));
}

int Processor::getCurrentProgram()
{
    return currentProgram.load();
}

void Processor::setCurrentProgram(int index)
{
    if (index < 0 || index >= static_cast<int>(unitSpec.presets.size()))
        return;

    const auto targets = presetTargets(unitSpec.presets[static_cast<size_t>(index)]);
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr ||
        juce::MessageManager::existsAndIsCurrentThread())
    {
        const UndoHistory::ScopedStep step(undoHistory);
        {
            const juce::ScopedLock sl(stateLock);
            currentProgram = index;
            userPresetName.clear();
        }
        ++stateGeneration;
        setUnitParameters(targets);
        return;
    }

    // A host thread's program change is no undo step. Its values follow on the message thread,
    // in gestures and with undo recording suspended as for the user's own: gestures begun on
    // two threads at once on one parameter confuse hosts and the framework alike. A restore or
    // another bulk change that comes first makes it moot.
    {
        const juce::ScopedLock sl(stateLock);
        currentProgram = index;
        userPresetName.clear();
    }
    const auto generation = ++stateGeneration;
    runOnMessageThread(lifetime,
                       [this, targets, generation]
                       {
                           if (stateGeneration.load() != generation)
                               return;
                           const UndoHistory::ScopedSuspend suspend(undoHistory);
                           setUnitParameters(targets);
                       });
}

const juce::String Processor::getProgramName(int index)
{
    if (index >= 0 && index < static_cast<int>(unitSpec.presets.size()) &&
        unitSpec.presets[static_cast<size_t>(index)].name.isNotEmpty())
        return unitSpec.presets[static_cast<size_t>(index)].name;
    return "Init";
}

void Processor::setUnitParameters(const std::vector<float>& targets)
{
    for (size_t i = 0; i < hostParams.size() && i < targets.size(); ++i)
    {
        auto* p = hostParams[i];
        const float target = targets[i];
        if (!std::isfinite(target) || std::abs(p->getValue() - target) <= presetTolerance)
            continue;
        p->beginChangeGesture();
        p->setValueNotifyingHost(target);
        p->endChangeGesture();
    }
}

std::vector<float> Processor::presetTargets(const Preset& preset) const
{
    std::vector<float> targets;
    targets.reserve(hostParams.size());
    for (auto* p : hostParams)
    {
        float target = p->getDefaultValue();
        for (const auto& [id, plain] : preset.values)
            if (id == p->getParameterID() && std::isfinite(plain))
                target = normalisedOf(*p, plain);
        targets.push_back(target);
    }
    return targets;
}

void Processor::applyPreset(const Preset& preset)
{
    setUnitParameters(presetTargets(preset));
}

void Processor::stepPreset(int delta)
{
    if (delta == 0 || programOrder.empty())
        return;

    const int n = static_cast<int>(programOrder.size());
    const auto at = std::find(programOrder.begin(), programOrder.end(), currentProgram.load());
    int position = 0;
    if (getUserPresetName().isNotEmpty() || at == programOrder.end())
    {
        position = delta > 0 ? 0 : n - 1;
    }
    else
    {
        const auto p = static_cast<long long>(at - programOrder.begin());
        position = static_cast<int>(((p + delta) % n + n) % n);
    }
    setCurrentProgram(programOrder[static_cast<size_t>(position)]);
}

juce::String Processor::presetDisplayName() const
{
    const juce::ScopedLock sl(stateLock);
    if (userPresetName.isNotEmpty())
        return userPresetName;
    const int program = currentProgram.load();
    if (program >= 0 && program < static_cast<int>(unitSpec.presets.size()))
    {
        const auto& name = unitSpec.presets[static_cast<size_t>(program)].name;
        const int at = name.lastIndexOf(categorySeparator);
        return at < 0 ? name : name.substring(at + categorySeparator.length());
    }
    return "Init";
}

void Processor::resetToDefaults()
{
    ++stateGeneration;
    const UndoHistory::ScopedStep step(undoHistory);
    {
        const juce::ScopedLock sl(stateLock);
        currentProgram = 0;
        userPresetName.clear();
    }
    applyPreset(Preset{"Init", {}});
}

juce::String Processor::presetTag() const
{
    const juce::ScopedLock sl(stateLock);
    if (userPresetName.isNotEmpty())
        return names::userTagPrefix + userPresetName;
    return names::programTagPrefix + juce::String(currentProgram.load());
}

void Processor::applyPresetTag(const juce::String& tag)
{
    const juce::ScopedLock sl(stateLock);
    if (tag.startsWith(names::userTagPrefix))
    {
        userPresetName = tag.substring(names::userTagPrefix.length()).substring(0, maxNameLength);
    }
    else if (tag.startsWith(names::programTagPrefix))
    {
        userPresetName.clear();
        const int v = leadingIndex(tag.substring(names::programTagPrefix.length())).value_or(0);
        currentProgram = v < static_cast<int>(unitSpec.presets.size()) ? v : 0;
    }
}

juce::String Processor::getUserPresetName() const
{
    const juce::ScopedLock sl(stateLock);
    return userPresetName;
}

//==================================================================================================
// User presets

std::unique_ptr<juce::XmlElement> Processor::userPresetXml()
{
    auto state = parameterTree.copyState();
    state.setProperty(names::program, currentProgram.load(), nullptr);
    state.removeChild(state.getChildWithName(names::mappingsTag), nullptr);
    return state.createXml();
}

bool Processor::loadUserPresetState(const juce::XmlElement& xml, const juce::String& name)
{
    if (xml.getTagName() != parameterTree.state.getType().toString())
        return false;

    const auto targets = targetsFrom(xml, hostParams);
    ++stateGeneration;
    {
        const UndoHistory::ScopedStep step(undoHistory);
        setUnitParameters(targets);
    }

    const int program = wholeIndex(xml.getStringAttribute(names::program)).value_or(0);
    const juce::ScopedLock sl(stateLock);
    currentProgram = program < static_cast<int>(unitSpec.presets.size()) ? program : 0;
    userPresetName = name.substring(0, maxNameLength);
    return true;
}

//==================================================================================================
// Host state

void Processor::getStateInformation(juce::MemoryBlock& destination)
{
    // Built from the parameters, not the tree, so that a host thread never reads what the
    // message thread may be editing.
    juce::ValueTree state(parameterTree.state.getType());
    for (auto* p : chunkOrder)
    {
        juce::ValueTree entry(names::paramTag);
        entry.setProperty(names::id, p->getParameterID(), nullptr);
        entry.setProperty(names::value, p->convertFrom0to1(p->getValue()), nullptr);
        state.appendChild(entry, nullptr);
    }
    {
        const juce::ScopedLock sl(stateLock);
        if (savedMappings.isValid())
            state.appendChild(savedMappings.createCopy(), nullptr);
        state.setProperty(names::program, currentProgram.load(), nullptr);
        if (userPresetName.isNotEmpty())
            state.setProperty(names::userPreset, userPresetName, nullptr);
        state.appendChild(writeCompare(), nullptr);
        state.appendChild(viewState.createCopy(), nullptr);
    }
    if (auto xml = state.createXml())
        copyXmlToBinary(*xml, destination);
}

void Processor::setStateInformation(const void* data, int sizeInBytes)
{
    const auto xml = readStateChunk(data, sizeInBytes);
    if (xml == nullptr || xml->getTagName() != parameterTree.state.getType().toString())
        return;
    restoreState(readRestoredState(*xml));
}

Processor::RestoredState Processor::readRestoredState(const juce::XmlElement& xml) const
{
    RestoredState restored;
    restored.program = wholeIndex(xml.getStringAttribute(names::program)).value_or(0);
    restored.userPreset = xml.getStringAttribute(names::userPreset);
    if (restored.userPreset.length() > maxNameLength)
        restored.userPreset.clear();

    restored.targets = targetsFrom(xml, chunkOrder);
    juce::StringArray ids;
    for (auto* p : chunkOrder)
        ids.add(p->getParameterID());
    restored.mappings = mappingsFrom(xml, ids);
    restored.view = viewFrom(xml);
    restored.compare = compareFrom(xml);
    return restored;
}

void Processor::restoreState(const RestoredState& restored)
{
    // Non-parameter state first, then the parameters (without gestures: the host asked for
    // them), then compare; a restored project starts with no undo steps in either slot.
    ++stateGeneration;
    {
        const juce::ScopedLock sl(stateLock);
        const bool validProgram = restored.program < static_cast<int>(unitSpec.presets.size());
        currentProgram = validProgram ? restored.program : 0;
        userPresetName = restored.userPreset;
        savedMappings = restored.mappings;
        viewState = restored.view;
    }

    for (size_t i = 0; i < chunkOrder.size(); ++i)
        if (std::abs(chunkOrder[i]->getValue() - restored.targets[i]) > restoreTolerance)
            chunkOrder[i]->setValueNotifyingHost(restored.targets[i]);

    readCompare(restored.compare);
    {
        const juce::ScopedLock sl(stateLock);
        undoHistory.clear();
        otherStacks = UndoHistory::Stacks();
    }

    // The tree, MIDI learn and its change callback belong to the message thread.
    runOnMessageThread(lifetime, [this] { installRestoredMappings(); });
    announceParametersToLv2Host();
}

void Processor::installRestoredMappings()
{
    juce::ValueTree mappings;
    {
        const juce::ScopedLock sl(stateLock);
        if (savedMappings.isValid())
            mappings = savedMappings.createCopy();
    }

    auto& root = parameterTree.state;
    mappingsWatch.installing = true;
    root.removeChild(root.getChildWithName(names::mappingsTag), nullptr);
    if (mappings.isValid())
        root.appendChild(mappings, nullptr);
    mappingsWatch.installing = false;
    midiLearn.restoreFromState();
}

Processor::MappingsWatch::MappingsWatch(Processor& p) : owner(p)
{
    owner.parameterTree.state.addListener(this);
}

Processor::MappingsWatch::~MappingsWatch()
{
    owner.parameterTree.state.removeListener(this);
}

void Processor::MappingsWatch::refresh(const juce::ValueTree& changed)
{
    if (installing.load())
        return;
    const auto& root = owner.parameterTree.state;
    bool relevant = changed == root;
    for (auto t = changed; !relevant && t.isValid() && t != root; t = t.getParent())
        relevant = t.hasType(names::mappingsTag) && t.getParent() == root;
    if (!relevant)
        return;

    const auto child = root.getChildWithName(names::mappingsTag);
    auto copy = child.isValid() ? child.createCopy() : juce::ValueTree();
    const juce::ScopedLock sl(owner.stateLock);
    owner.savedMappings = std::move(copy);
}

//==================================================================================================
// View properties

juce::var Processor::getViewProperty(const juce::Identifier& key, const juce::var& fallback) const
{
    const juce::ScopedLock sl(stateLock);
    return viewState.getProperty(key, fallback);
}

bool Processor::setViewProperty(const juce::Identifier& key, const juce::var& value)
{
    const bool plainValue =
        value.isString() || value.isBool() || value.isInt() || value.isInt64() || value.isDouble();
    if (!key.isValid() || !xmltext::isPlainName(key.toString()) || !plainValue)
        return false;
    // A number that is not finite could not be written as text and read back.
    if (value.isDouble() && !std::isfinite(static_cast<double>(value)))
        return false;
    const auto length = value.toString().length();
    if (length > maxViewTextLength)
        return false;
    {
        const juce::ScopedLock sl(stateLock);
        // Same type too: loosely, the text "abc" equals the number 0 and would never be stored.
        if (viewState.hasProperty(key) && viewState.getProperty(key).equalsWithSameType(value))
            return true;
        int total = length;
        for (int i = 0; i < viewState.getNumProperties(); ++i)
        {
            const auto name = viewState.getPropertyName(i);
            if (name != key)
                total += viewState.getProperty(name).toString().length();
        }
        if (total > maxViewTotalLength ||
            (!viewState.hasProperty(key) && viewState.getNumProperties() >= maxViewProperties))
            return false;
        viewState.setProperty(key, value, nullptr);
    }
    updateHostDisplay(ChangeDetails().withNonParameterStateChanged(true));
    return true;
}

} // namespace qelmora::hw
