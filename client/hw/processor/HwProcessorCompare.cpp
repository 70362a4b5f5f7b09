/*
 * Switches between compare slots A and B, copies A to B, and turns the slots into a ValueTree and
 * back. A switch trades the live values and undo stacks for the stored ones, while a copy rewrites
 * either the stored slot or the live parameters, depending on which slot is being edited. Snapshot
 * values are indexed in getParameters order, but the tree keys them by parameter ID.
 */
#include "client/hw/processor/HwProcessor.h"
#include "client/hw/state/HwStateNames.h"
#include "client/hw/state/HwXmlText.h"

#include <map>

// A/B compare: the live parameters belong to the slot being edited; the other slot is a snapshot
// with its own undo stacks. Bypass is never part of it. stateLock guards the slot members, and
// parameters are only set with it released.

namespace qelmora::hw
{
namespace
{
// A tag that is too long or has neither known prefix becomes empty, and Programs::applyTag changes
// nothing for such a tag.
juce::String validTag(const juce::String& tag)
{
    if (tag.length() > Processor::maxNameLength + persisted::userTagPrefix.length())
        return {};
    return tag.startsWith(persisted::userTagPrefix) || tag.startsWith(persisted::programTagPrefix)
               ? tag
               : juce::String();
}

// Bypass is not part of compare: the target keeps the bypass as it is now.
void keepBypass(Snapshot& target, const Snapshot& now, int bypass)
{
    // A negative index, or one past the end of either snapshot, leaves the target as it is; an
    // empty snapshot has no bypass entry to write.
    if (bypass >= 0 && static_cast<size_t>(bypass) < target.values.size() &&
        static_cast<size_t>(bypass) < now.values.size())
        target.values[static_cast<size_t>(bypass)] = now.values[static_cast<size_t>(bypass)];
}
} // namespace

Processor::Slot Processor::getCompareSlot() const
{
    const juce::ScopedLock sl(stateLock);
    return compareSlot;
}

// Returns a copy, so the caller can read it after the lock is gone. Empty values mean that the
// slot holds nothing of its own yet.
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
        // An unfilled slot starts from the live values. The target is copied out before otherSlot
        // is overwritten, or the stored values would be lost.
        target = otherSlot.values.empty() ? now : otherSlot;
        otherSlot = now;
        compareSlot = slot;
        keepBypass(target, now, bypassIndex());
        undoHistory.exchangeStacks(otherStacks);
    }

    // Recording is suspended so that the switch itself does not become a step on the stacks just
    // swapped in.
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
            // B is only stored here, so no parameter moves and its undo step is pushed by hand. An
            // empty or equal old B adds no step. With a limit of 50, a 51st entry drops the
            // oldest.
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
    keepBypass(a, now, bypassIndex());
    // B is live here, so the copy goes through the parameters, as one undo step.
    const UndoHistory::ScopedStep step(undoHistory);
    undoHistory.apply(a);
}

juce::ValueTree Processor::writeCompare() const
{
    const juce::ScopedLock sl(stateLock);
    juce::ValueTree tree(persisted::compareTag);
    tree.setProperty(persisted::activeSlot, compareSlot == Slot::B ? "B" : "A", nullptr);
    if (!otherSlot.values.empty())
    {
        juce::ValueTree other(persisted::otherTag);
        other.setProperty(persisted::presetTag, otherSlot.tag, nullptr);
        const auto& all = getParameters();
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

void Processor::readCompare(const juce::ValueTree& tree)
{
    Snapshot other;
    const auto otherTree =
        tree.isValid() ? tree.getChildWithName(persisted::otherTag) : juce::ValueTree();
    if (otherTree.isValid())
    {
        other.tag = validTag(otherTree.getProperty(persisted::presetTag).toString());
        const auto& all = getParameters();
        juce::StringArray ids;
        for (auto* p : all)
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(p))
                ids.add(withId->paramID);

        // The first readable entry for a known ID wins. Later duplicates are skipped, but an
        // unreadable entry does not block a good one after it.
        std::map<juce::String, double> found;
        for (const auto& child : otherTree)
        {
            if (!child.hasType(persisted::slotValueTag))
                continue;
            const auto id = child.getProperty(persisted::id).toString();
            if (found.count(id) != 0 || !ids.contains(id) ||
                !child.hasProperty(persisted::slotValue))
                continue;
            if (const auto v =
                    xmltext::wholeNumber(child.getProperty(persisted::slotValue).toString()))
                found.emplace(id, *v);
        }

        // Each parameter gets a value, even without an entry in the tree, because snapshots are
        // read by index. A missing value becomes the default, and 1.7 is limited to 1.0.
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
    const juce::ScopedLock sl(stateLock);
    // Without a stored slot the values stay empty, and the next switch fills them from the live
    // ones. Any active text other than "B" selects A.
    otherSlot = std::move(other);
    compareSlot = active == "B" ? Slot::B : Slot::A;
}

} // namespace qelmora::hw
