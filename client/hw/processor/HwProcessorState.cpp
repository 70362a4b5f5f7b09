#include "client/hw/processor/HwProcessor.h"
#include "client/hw/processor/HwStateChunk.h"
#include "client/hw/state/HwStateNames.h"
#include "client/hw/state/HwXmlText.h"
#include "client/hw/support/HwMessageThread.h"

#include <algorithm>
#include <cmath>

// The host state chunk: the parameters, the MIDI mappings, and the state of the parts (programs,
// compare, view properties). Its reader is in HwStateChunk.cpp.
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

constexpr float restoreTolerance = 1.0e-6f;
constexpr int maxMappings = 16 * 128;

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
} // namespace

void Processor::initialiseState()
{
    // The tree made its entries once, in its own order; chunks list them the same way.
    for (const auto& child : parameterTree.state)
        if (child.hasType(names::paramTag))
            if (auto* p = parameterTree.getParameter(child.getProperty(names::id).toString()))
                chunkOrder.push_back(p);
    for (auto* p : getParameters())
        if (auto* r = dynamic_cast<juce::RangedAudioParameter*>(p))
            if (std::find(chunkOrder.begin(), chunkOrder.end(), r) == chunkOrder.end())
                chunkOrder.push_back(r);

    undoHistory.getTag = [this] { return programList.tag(); };
    undoHistory.setTag = [this](const juce::String& tag) { programList.applyTag(tag); };
}

//==================================================================================================
// Programs

int Processor::getNumPrograms()
{
    return programList.count();
}

int Processor::getCurrentProgram()
{
    return programList.current();
}

void Processor::setCurrentProgram(int index)
{
    programList.select(index);
}

const juce::String Processor::getProgramName(int index)
{
    return programList.name(index);
}

void Processor::stepPreset(int delta)
{
    if (const auto index = programList.stepped(delta))
        setCurrentProgram(*index);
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
        state.setProperty(names::program, programList.current(), nullptr);
        const auto userPreset = programList.userPresetName();
        if (userPreset.isNotEmpty())
            state.setProperty(names::userPreset, userPreset, nullptr);
        state.appendChild(compareSlots.write(), nullptr);
        state.appendChild(view.copy(), nullptr);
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
    if (restored.userPreset.length() > Programs::maxNameLength)
        restored.userPreset.clear();

    restored.targets = targetsFrom(xml, chunkOrder);
    juce::StringArray ids;
    for (auto* p : chunkOrder)
        ids.add(p->getParameterID());
    restored.mappings = mappingsFrom(xml, ids);
    restored.view = ViewProperties::fromChunk(xml);
    restored.compare = CompareSlots::fromChunk(xml);
    return restored;
}

void Processor::restoreState(const RestoredState& restored)
{
    // Non-parameter state first, then the parameters (without gestures: the host asked for
    // them), then compare; a restored project starts with no undo steps in either slot.
    {
        const juce::ScopedLock sl(stateLock);
        programList.restore(restored.program, restored.userPreset);
        savedMappings = restored.mappings;
        view.restore(restored.view);
    }

    for (size_t i = 0; i < chunkOrder.size(); ++i)
        if (std::abs(chunkOrder[i]->getValue() - restored.targets[i]) > restoreTolerance)
            chunkOrder[i]->setValueNotifyingHost(restored.targets[i]);

    compareSlots.read(restored.compare);
    {
        const juce::ScopedLock sl(stateLock);
        undoHistory.clear();
        compareSlots.clearOtherStacks();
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

juce::String Processor::presetStateType() const
{
    return parameterTree.state.getType().toString();
}

std::optional<juce::Range<double>> Processor::presetRange(const juce::String& id) const
{
    auto* param = parameter(id);
    if (param == nullptr)
        return std::nullopt;
    const auto& range = param->getNormalisableRange();
    return juce::Range<double>(range.start, range.end);
}

std::unique_ptr<juce::XmlElement> Processor::presetXml() const
{
    return programList.userPresetXml();
}

bool Processor::loadPreset(const juce::XmlElement& xml, const juce::String& name)
{
    return programList.loadUserPreset(xml, name);
}

void Processor::presetSaved(const juce::String& name)
{
    applyPresetTag(persisted::userTagPrefix + name);
}

} // namespace qelmora::hw
