/*
 * Stores the settings of the slot not being edited as a snapshot with undo stacks, and trades them
 * with the live parameters. Selecting and copying change the stored state under the lock, then
 * call history.apply only after releasing it. In memory a value's position is its parameter's
 * index in getParameters(); the saved tree uses parameter IDs instead, so read can rebuild the
 * snapshot by ID. fromChunk turns saved XML into the tree that read takes.
 */
#include "client/hw/processor/HwCompareSlots.h"

#include "client/hw/processor/HwPrograms.h"
#include "client/hw/state/HwStateNames.h"
#include "client/hw/state/HwXmlText.h"

#include <map>

namespace qelmora::hw
{
namespace
{
juce::String validTag(const juce::String& tag)
{
    // The limit includes the user prefix, so a user tag whose name is exactly maxNameLength long
    // still passes; one character more gives an empty tag.
    if (tag.length() > Programs::maxNameLength + persisted::userTagPrefix.length())
        return {};
    return tag.startsWith(persisted::userTagPrefix) || tag.startsWith(persisted::programTagPrefix)
               ? tag
               : juce::String();
}

// Bypass is not part of compare: the target keeps the bypass as it is now.
void keepBypass(Snapshot& target, const Snapshot& now, int bypass)
{
    // An index of -1 means there is no bypass parameter and changes nothing; the size checks cover
    // a snapshot shorter than the parameter list.
    if (bypass >= 0 && static_cast<size_t>(bypass) < target.values.size() &&
        static_cast<size_t>(bypass) < now.values.size())
        target.values[static_cast<size_t>(bypass)] = now.values[static_cast<size_t>(bypass)];
}
} // namespace

CompareSlots::CompareSlots(juce::AudioProcessor& p, UndoHistory& h,
                           const juce::CriticalSection& stateLock,
                           juce::AudioProcessorParameter* bypassParameter)
    : processor(p), bypass(bypassParameter), history(h), lock(stateLock)
{
}

int CompareSlots::bypassIndex() const
{
    return bypass != nullptr ? processor.getParameters().indexOf(bypass) : -1;
}

CompareSlots::Slot CompareSlots::slot() const
{
    const juce::ScopedLock sl(lock);
    return current;
}

Snapshot CompareSlots::other() const
{
    const juce::ScopedLock sl(lock);
    return otherSlot;
}

UndoHistory::Stacks CompareSlots::otherStacks() const
{
    const juce::ScopedLock sl(lock);
    return stacks;
}

void CompareSlots::clearOtherStacks()
{
    const juce::ScopedLock sl(lock);
    stacks = UndoHistory::Stacks();
}

void CompareSlots::select(Slot slot)
{
    Snapshot target;
    {
        const juce::ScopedLock sl(lock);
        if (slot == current)
            return;
        const auto now = history.capture();
        // Taken before otherSlot is overwritten below, or the settings to bring in would be lost.
        // An empty snapshot means the other slot was never filled, so it starts as a copy of now.
        target = otherSlot.values.empty() ? now : otherSlot;
        otherSlot = now;
        current = slot;
        keepBypass(target, now, bypassIndex());
        // A swap: the steps of the slot being left land in stacks and those of the slot entered go
        // live, under the same lock as current, so slot and steps change together for other
        // threads.
        history.exchangeStacks(stacks);
    }

    const UndoHistory::ScopedSuspend suspend(history);
    history.apply(target);
}

void CompareSlots::copyAToB()
{
    const auto now = history.capture();
    Snapshot a;
    {
        const juce::ScopedLock sl(lock);
        if (current == Slot::A)
        {
            const auto oldB = otherSlot;
            otherSlot = now;
            // B gains an undo step only if it had settings and they differ, so repeating the copy
            // adds none.
            if (!oldB.values.empty() && oldB != now)
            {
                stacks.undo.push_back(oldB);
                // One copy pushes at most one step, so dropping one is enough: with a limit of
                // 128, the 129th step removes the oldest.
                if (static_cast<int>(stacks.undo.size()) > history.getLimit())
                    stacks.undo.erase(stacks.undo.begin());
            }
            stacks.redo.clear();
            stacks.last = now;
            return;
        }
        a = otherSlot;
    }

    // A is empty when a restored tree made B active but held no other slot; there is nothing to
    // copy then.
    if (a.values.empty() || a == now)
        return;
    keepBypass(a, now, bypassIndex());
    const UndoHistory::ScopedStep step(history);
    history.apply(a);
}

juce::ValueTree CompareSlots::write() const
{
    const juce::ScopedLock sl(lock);
    juce::ValueTree tree(persisted::compareTag);
    tree.setProperty(persisted::activeSlot, current == Slot::B ? "B" : "A", nullptr);
    // A slot never filled is left out, so read brings it back empty and the next select starts it
    // from the live settings.
    if (!otherSlot.values.empty())
    {
        juce::ValueTree other(persisted::otherTag);
        other.setProperty(persisted::presetTag, otherSlot.tag, nullptr);
        const auto& all = processor.getParameters();
        const int count = juce::jmin(all.size(), static_cast<int>(otherSlot.values.size()));
        for (int i = 0; i < count; ++i)
        {
            const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*>(all[i]);
            if (withId == nullptr || withId->paramID.isEmpty())
                continue;
            juce::ValueTree entry(persisted::slotValueTag);
            entry.setProperty(persisted::id, withId->paramID, nullptr);
            entry.setProperty(persisted::slotValue, otherSlot.values[static_cast<size_t>(i)],
                              nullptr);
            other.appendChild(entry, nullptr);
        }
        tree.appendChild(other, nullptr);
    }
    return tree;
}

void CompareSlots::read(const juce::ValueTree& tree)
{
    Snapshot other;
    const auto otherTree =
        tree.isValid() ? tree.getChildWithName(persisted::otherTag) : juce::ValueTree();
    if (otherTree.isValid())
    {
        other.tag = validTag(otherTree.getProperty(persisted::presetTag).toString());
        const auto& all = processor.getParameters();
        juce::StringArray ids;
        for (auto* p : all)
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(p))
                ids.add(withId->paramID);

        std::map<juce::String, double> found;
        for (const auto& child : otherTree)
        {
            if (!child.hasType(persisted::slotValueTag))
                continue;
            const auto id = child.getProperty(persisted::id).toString();
            // The first usable entry for an ID wins. One whose value does not parse is not stored,
            // so a later duplicate can still supply it.
            if (found.count(id) != 0 || !ids.contains(id) ||
                !child.hasProperty(persisted::slotValue))
                continue;
            if (const auto v =
                    xmltext::wholeNumber(child.getProperty(persisted::slotValue).toString()))
                found.emplace(id, *v);
        }

        // Each parameter pushes one value, found or default, so positions match getParameters(). A
        // stored 1.7 is clamped to 1.0.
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

    const auto active =
        tree.isValid() ? tree.getProperty(persisted::activeSlot).toString() : juce::String();
    // Parsing is finished by now, so the lock covers just the two assignments. The undo stacks
    // stay as they are; clearOtherStacks empties them.
    const juce::ScopedLock sl(lock);
    otherSlot = std::move(other);
    current = active == "B" ? Slot::B : Slot::A;
}

juce::ValueTree CompareSlots::fromChunk(const juce::XmlElement& root)
{
    const auto* saved = xmltext::childByTag(root, persisted::compareTag);
    if (saved == nullptr)
        return {};
    juce::ValueTree compare(persisted::compareTag);
    compare.setProperty(persisted::activeSlot, saved->getStringAttribute(persisted::activeSlot),
                        nullptr);
    if (const auto* savedOther = xmltext::childByTag(*saved, persisted::otherTag))
    {
        juce::ValueTree other(persisted::otherTag);
        other.setProperty(persisted::presetTag,
                          savedOther->getStringAttribute(persisted::presetTag), nullptr);
        for (auto* value : xmltext::childrenByTag(*savedOther, persisted::slotValueTag))
        {
            juce::ValueTree entry(persisted::slotValueTag);
            // An absent attribute stays absent instead of becoming empty text, so read's
            // hasProperty test skips an entry with no value.
            for (const auto* name : {&persisted::id, &persisted::slotValue})
                if (value->hasAttribute(*name))
                    entry.setProperty(*name, value->getStringAttribute(*name), nullptr);
            other.appendChild(entry, nullptr);
        }
        compare.appendChild(other, nullptr);
    }
    return compare;
}

} // namespace qelmora::hw
