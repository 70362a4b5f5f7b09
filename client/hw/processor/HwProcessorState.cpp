#include "client/hw/processor/HwProcessor.h"
#include "client/hw/support/HwMessageThread.h"
#include "client/hw/state/HwXmlText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

// Programs, the host state chunk, view properties and A/B compare.
//
// A host state chunk is outside input: it is unwrapped and parsed by our own guarded reader, and
// only values that survive a strict number check reach a parameter. Host threads may call the
// state and program overrides, so the non-parameter members sit behind stateLock; parameters
// are always set with that lock released (see HwUndoHistory.h for why).

namespace qelmora::hw
{
namespace
{
const juce::Identifier programProperty{"program"};
const juce::Identifier userPresetProperty{"userPreset"};
const juce::Identifier idProperty{"id"};
const juce::Identifier valueProperty{"value"};
const juce::String compareTag{"COMPARE"};
const juce::String otherTag{"OTHER"};
const juce::String slotValueTag{"P"};
const juce::String viewTag{"HW_VIEW"};
const juce::String paramTag{"PARAM"};
const juce::String mappingsTag{"MIDI_MAPPINGS"};
const juce::String mappingTag{"MAP"};
const juce::String userTagPrefix{"user:"};
const juce::String programTagPrefix{"program:"};
const juce::String categorySeparator{" / "};

constexpr float presetTolerance = 1.0e-7f;
constexpr float restoreTolerance = 1.0e-6f;
constexpr int chunkHeaderBytes = 8;
constexpr juce::uint32 chunkMagic = 0x21324356; // the framework's binary XML wrapping
constexpr int maxChunkBytes = 16 * 1024 * 1024; // ours are a few kilobytes
constexpr int maxXmlDepth = 32;                 // ours nest three deep; deeper input only costs stack
constexpr int maxIndexDigits = 9; // fits an int
constexpr int maxMappings = 16 * 128;

// The non-negative integer at the start of a text, when it fits an int.
std::optional<int> leadingIndex(const juce::String& text)
{
    int digits = 0;
    int value = 0;
    for (auto p = text.getCharPointer(); juce::CharacterFunctions::isDigit(*p); ++p)
    {
        if (++digits > maxIndexDigits)
            return std::nullopt;
        value = value * 10 + static_cast<int>(*p - '0');
    }
    if (digits == 0)
        return std::nullopt;
    return value;
}

std::optional<int> wholeIndex(const juce::String& text)
{
    const auto trimmed = text.trim();
    if (!trimmed.containsOnly("0123456789"))
        return std::nullopt;
    return leadingIndex(trimmed);
}

// Children by exact tag: the framework's own lookups also match other letter cases, and complain.
const juce::XmlElement* childByTag(const juce::XmlElement& parent, const juce::String& tag)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName() == tag)
            return child;
    return nullptr;
}

std::vector<const juce::XmlElement*> childrenByTag(const juce::XmlElement& parent, const juce::String& tag)
{
    std::vector<const juce::XmlElement*> found;
    for (auto* child : parent.getChildIterator())
        if (child->getTagName() == tag)
            found.push_back(child);
    return found;
}

// The framework's binary XML wrapping, read without trusting the bytes: invalid UTF-8, foreign
// encodings and deep nesting are refused here rather than asserted on inside the parser.
std::unique_ptr<juce::XmlElement> readChunk(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= chunkHeaderBytes || sizeInBytes > maxChunkBytes)
        return nullptr;
    if (juce::ByteOrder::littleEndianInt(data) != chunkMagic)
        return nullptr;
    const auto declared = static_cast<int>(
        juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4)));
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

// The first usable value of each wanted id among children of one tag; later duplicates and
// unreadable values are ignored.
std::map<juce::String, double> firstValues(const juce::XmlElement& root, const juce::String& tag,
                                           const juce::String& valueName,
                                           const juce::StringArray& wanted)
{
    std::map<juce::String, double> found;
    for (auto* child : childrenByTag(root, tag))
    {
        const auto id = child->getStringAttribute(idProperty);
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

juce::String categoryOf(const juce::String& name)
{
    const int at = name.indexOf(categorySeparator);
    return at < 0 ? juce::String() : name.substring(0, at);
}

juce::String validTag(const juce::String& tag)
{
    if (tag.length() > Processor::maxNameLength + userTagPrefix.length())
        return {};
    return tag.startsWith(userTagPrefix) || tag.startsWith(programTagPrefix) ? tag : juce::String();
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
        if (child.hasType(paramTag))
            if (auto* p = parameterTree.getParameter(child.getProperty(idProperty).toString()))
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
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr
        || juce::MessageManager::existsAndIsCurrentThread())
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
    runOnMessageThread(alive,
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
    if (index >= 0 && index < static_cast<int>(unitSpec.presets.size())
        && unitSpec.presets[static_cast<size_t>(index)].name.isNotEmpty())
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
        return userTagPrefix + userPresetName;
    return programTagPrefix + juce::String(currentProgram.load());
}

void Processor::applyPresetTag(const juce::String& tag)
{
    const juce::ScopedLock sl(stateLock);
    if (tag.startsWith(userTagPrefix))
    {
        userPresetName = tag.substring(userTagPrefix.length()).substring(0, maxNameLength);
    }
    else if (tag.startsWith(programTagPrefix))
    {
        userPresetName.clear();
        const int v = leadingIndex(tag.substring(programTagPrefix.length())).value_or(0);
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
    state.setProperty(programProperty, currentProgram.load(), nullptr);
    state.removeChild(state.getChildWithName(mappingsTag), nullptr);
    return state.createXml();
}

std::vector<float> Processor::unitTargetsFrom(const juce::XmlElement& root) const
{
    juce::StringArray ids;
    for (auto* p : hostParams)
        ids.add(p->getParameterID());
    const auto found = firstValues(root, paramTag, valueProperty.toString(), ids);

    std::vector<float> targets;
    for (auto* p : hostParams)
    {
        const auto it = found.find(p->getParameterID());
        targets.push_back(it != found.end() ? normalisedOf(*p, it->second) : p->getDefaultValue());
    }
    return targets;
}

bool Processor::loadUserPresetState(const juce::XmlElement& xml, const juce::String& name)
{
    if (xml.getTagName() != parameterTree.state.getType().toString())
        return false;

    const auto targets = unitTargetsFrom(xml);
    ++stateGeneration;
    {
        const UndoHistory::ScopedStep step(undoHistory);
        setUnitParameters(targets);
    }

    const int program = wholeIndex(xml.getStringAttribute(programProperty)).value_or(0);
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
        juce::ValueTree entry(paramTag);
        entry.setProperty(idProperty, p->getParameterID(), nullptr);
        entry.setProperty(valueProperty, p->convertFrom0to1(p->getValue()), nullptr);
        state.appendChild(entry, nullptr);
    }
    {
        const juce::ScopedLock sl(stateLock);
        if (savedMappings.isValid())
            state.appendChild(savedMappings.createCopy(), nullptr);
        state.setProperty(programProperty, currentProgram.load(), nullptr);
        if (userPresetName.isNotEmpty())
            state.setProperty(userPresetProperty, userPresetName, nullptr);
        state.appendChild(writeCompare(), nullptr);
        state.appendChild(viewState.createCopy(), nullptr);
    }
    if (auto xml = state.createXml())
        copyXmlToBinary(*xml, destination);
}

void Processor::setStateInformation(const void* data, int sizeInBytes)
{
    const auto xml = readChunk(data, sizeInBytes);
    if (xml == nullptr || xml->getTagName() != parameterTree.state.getType().toString())
        return;

    const int program = wholeIndex(xml->getStringAttribute(programProperty)).value_or(0);
    auto user = xml->getStringAttribute(userPresetProperty);
    if (user.length() > maxNameLength)
        user.clear();

    // Every host parameter gets a value: a missing or unreadable one takes its default, so a
    // restore never depends on what was there before.
    juce::StringArray ids;
    for (auto* p : chunkOrder)
        ids.add(p->getParameterID());
    const auto found = firstValues(*xml, paramTag, valueProperty.toString(), ids);

    std::vector<float> targets;
    for (auto* p : chunkOrder)
    {
        const auto it = found.find(p->getParameterID());
        targets.push_back(it != found.end() ? normalisedOf(*p, it->second) : p->getDefaultValue());
    }

    juce::ValueTree kept;
    if (auto* mappings = childByTag(*xml, mappingsTag))
    {
        kept = juce::ValueTree(mappingsTag);
        for (auto* map : childrenByTag(*mappings, mappingTag))
        {
            const auto cc = wholeIndex(map->getStringAttribute("cc"));
            const auto ch = wholeIndex(map->getStringAttribute("ch"));
            const auto param = map->getStringAttribute("param");
            if (!cc || !ch || !ids.contains(param))
                continue;
            juce::ValueTree entry(mappingTag);
            entry.setProperty("cc", *cc, nullptr);
            entry.setProperty("ch", *ch, nullptr);
            entry.setProperty("param", param, nullptr);
            kept.appendChild(entry, nullptr);
            if (kept.getNumChildren() >= maxMappings)
                break;
        }
    }

    juce::ValueTree view(viewTag);
    if (auto* saved = childByTag(*xml, viewTag))
    {
        for (int i = 0; i < saved->getNumAttributes() && view.getNumProperties() < Processor::maxViewProperties; ++i)
        {
            const auto& text = saved->getAttributeValue(i);
            if (text.length() <= maxViewTextLength)
                view.setProperty(saved->getAttributeName(i), text, nullptr);
        }
    }

    juce::ValueTree compare;
    if (auto* saved = childByTag(*xml, compareTag))
    {
        // Only what readCompare looks at; the framework's own conversion complains about text.
        compare = juce::ValueTree(compareTag);
        compare.setProperty("active", saved->getStringAttribute("active"), nullptr);
        if (auto* savedOther = childByTag(*saved, otherTag))
        {
            juce::ValueTree other(otherTag);
            other.setProperty("preset", savedOther->getStringAttribute("preset"), nullptr);
            for (auto* value : childrenByTag(*savedOther, slotValueTag))
            {
                juce::ValueTree entry(slotValueTag);
                for (const char* name : {"id", "v"})
                    if (value->hasAttribute(name))
                        entry.setProperty(name, value->getStringAttribute(name), nullptr);
                other.appendChild(entry, nullptr);
            }
            compare.appendChild(other, nullptr);
        }
    }

    ++stateGeneration;
    {
        const juce::ScopedLock sl(stateLock);
        currentProgram = program < static_cast<int>(unitSpec.presets.size()) ? program : 0;
        userPresetName = user;
        savedMappings = kept;
        viewState = view;
    }

    for (size_t i = 0; i < chunkOrder.size(); ++i)
        if (std::abs(chunkOrder[i]->getValue() - targets[i]) > restoreTolerance)
            chunkOrder[i]->setValueNotifyingHost(targets[i]);

    readCompare(compare);
    {
        const juce::ScopedLock sl(stateLock);
        undoHistory.clear();
        otherStacks = UndoHistory::Stacks();
    }

    // The tree, MIDI learn and its change callback belong to the message thread.
    runOnMessageThread(alive, [this] { installRestoredMappings(); });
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
    root.removeChild(root.getChildWithName(mappingsTag), nullptr);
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
        relevant = t.hasType(mappingsTag) && t.getParent() == root;
    if (!relevant)
        return;

    const auto child = root.getChildWithName(mappingsTag);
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
    const bool plainValue = value.isString() || value.isBool() || value.isInt() || value.isInt64()
                            || value.isDouble();
    if (!key.isValid() || !xmltext::isPlainName(key.toString()) || !plainValue)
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
        if (total > maxViewTotalLength
            || (!viewState.hasProperty(key) && viewState.getNumProperties() >= maxViewProperties))
            return false;
        viewState.setProperty(key, value, nullptr);
    }
    updateHostDisplay(ChangeDetails().withNonParameterStateChanged(true));
    return true;
}

//==================================================================================================
// A/B compare

Processor::Slot Processor::getCompareSlot() const
{
    const juce::ScopedLock sl(stateLock);
    return compareSlot;
}

Snapshot Processor::getOtherSlot() const
{
    const juce::ScopedLock sl(stateLock);
    return otherSlot;
}

UndoHistory::Stacks Processor::getOtherStacks() const
{
    const juce::ScopedLock sl(stateLock);
    return otherStacks;
}

void Processor::selectCompareSlot(Slot slot)
{
    Snapshot target;
    {
        const juce::ScopedLock sl(stateLock);
        if (slot == compareSlot)
            return;
        const auto now = undoHistory.capture();
        target = otherSlot.values.empty() ? now : otherSlot;
        otherSlot = now;
        compareSlot = slot;

        // Bypass is not part of compare: it stays as it is now.
        const int b = bypassIndex();
        if (b >= 0 && static_cast<size_t>(b) < target.values.size()
            && static_cast<size_t>(b) < now.values.size())
            target.values[static_cast<size_t>(b)] = now.values[static_cast<size_t>(b)];

        undoHistory.exchangeStacks(otherStacks);
    }

    const UndoHistory::ScopedSuspend suspend(undoHistory);
    undoHistory.apply(target);
}

void Processor::copyAToB()
{
    const auto now = undoHistory.capture();
    Snapshot a;
    {
        const juce::ScopedLock sl(stateLock);
        if (compareSlot == Slot::A)
        {
            const auto oldB = otherSlot;
            otherSlot = now;
            if (!oldB.values.empty() && oldB != now)
            {
                otherStacks.undo.push_back(oldB);
                if (static_cast<int>(otherStacks.undo.size()) > undoHistory.getLimit())
                    otherStacks.undo.erase(otherStacks.undo.begin());
            }
            otherStacks.redo.clear();
            otherStacks.last = now;
            return;
        }
        a = otherSlot;
    }

    if (a.values.empty() || a == now)
        return;
    const int b = bypassIndex();
    if (b >= 0 && static_cast<size_t>(b) < a.values.size() && static_cast<size_t>(b) < now.values.size())
        a.values[static_cast<size_t>(b)] = now.values[static_cast<size_t>(b)];
    const UndoHistory::ScopedStep step(undoHistory);
    undoHistory.apply(a);
}

juce::ValueTree Processor::writeCompare() const
{
    const juce::ScopedLock sl(stateLock);
    juce::ValueTree tree(compareTag);
    tree.setProperty("active", compareSlot == Slot::B ? "B" : "A", nullptr);
    if (!otherSlot.values.empty())
    {
        juce::ValueTree other(otherTag);
        other.setProperty("preset", otherSlot.tag, nullptr);
        const auto& all = getParameters();
        const int count = juce::jmin(all.size(), static_cast<int>(otherSlot.values.size()));
        for (int i = 0; i < count; ++i)
        {
            const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*>(all[i]);
            if (withId == nullptr || withId->paramID.isEmpty())
                continue;
            juce::ValueTree entry(slotValueTag);
            entry.setProperty(idProperty, withId->paramID, nullptr);
            entry.setProperty("v", otherSlot.values[static_cast<size_t>(i)], nullptr);
            other.appendChild(entry, nullptr);
        }
        tree.appendChild(other, nullptr);
    }
    return tree;
}

void Processor::readCompare(const juce::ValueTree& tree)
{
    Snapshot other;
    const auto otherTree = tree.isValid() ? tree.getChildWithName(otherTag) : juce::ValueTree();
    if (otherTree.isValid())
    {
        other.tag = validTag(otherTree.getProperty("preset").toString());
        const auto& all = getParameters();
        juce::StringArray ids;
        for (auto* p : all)
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(p))
                ids.add(withId->paramID);

        std::map<juce::String, double> found;
        for (const auto& child : otherTree)
        {
            if (!child.hasType(slotValueTag))
                continue;
            const auto id = child.getProperty(idProperty).toString();
            if (found.count(id) != 0 || !ids.contains(id) || !child.hasProperty("v"))
                continue;
            if (const auto v = xmltext::wholeNumber(child.getProperty("v").toString()))
                found.emplace(id, *v);
        }

        for (auto* p : all)
        {
            float value = p->getDefaultValue();
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(p))
            {
                const auto it = found.find(withId->paramID);
                if (it != found.end())
                    value = static_cast<float>(juce::jlimit(0.0, 1.0, it->second));
            }
            other.values.push_back(value);
        }
    }

    const auto active = tree.isValid() ? tree.getProperty("active").toString() : juce::String();
    const juce::ScopedLock sl(stateLock);
    otherSlot = std::move(other);
    compareSlot = active == "B" ? Slot::B : Slot::A;
}

} // namespace qelmora::hw
