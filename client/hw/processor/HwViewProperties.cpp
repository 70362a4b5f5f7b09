/*
 * Holds a flat set of named values behind the owner's lock and takes a new one only within fixed
 * limits on name, type and length. Single values go in through set and out through get; a whole
 * set goes out through copy, and comes back when fromChunk has read it and restore has put it in
 * place. Only set tells the host of a change.
 */
#include "client/hw/processor/HwViewProperties.h"

#include "client/hw/state/HwXmlText.h"

#include <cmath>

namespace qelmora::hw
{

ViewProperties::ViewProperties(juce::AudioProcessor& p, const juce::CriticalSection& stateLock)
    : processor(p), lock(stateLock)
{
}

juce::var ViewProperties::get(const juce::Identifier& key, const juce::var& fallback) const
{
    const juce::ScopedLock sl(lock);
    return tree.getProperty(key, fallback);
}

bool ViewProperties::set(const juce::Identifier& key, const juce::var& value)
{
    const bool plainValue =
        value.isString() || value.isBool() || value.isInt() || value.isInt64() || value.isDouble();
    if (!key.isValid() || !xmltext::isPlainName(key.toString()) || !plainValue)
        return false;
    // A number that is not finite could not be written as text and read back.
    if (value.isDouble() && !std::isfinite(static_cast<double>(value)))
        return false;
    const auto length = value.toString().length();
    if (length > maxTextLength)
        return false;
    {
        const juce::ScopedLock sl(lock);
        // Same type too: loosely, the text "abc" equals the number 0 and would never be stored.
        if (tree.hasProperty(key) && tree.getProperty(key).equalsWithSameType(value))
            return true;
        // Adds up the new text and every stored one except the text it replaces: swapping 100
        // characters for 40 lowers the sum by 60. Names are not counted.
        int total = length;
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName(i);
            if (name != key)
                total += tree.getProperty(name).toString().length();
        }
        if (total > maxTotalLength ||
            (!tree.hasProperty(key) && tree.getNumProperties() >= maxProperties))
            return false;
        tree.setProperty(key, value, nullptr);
    }
    processor.updateHostDisplay(
        juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged(true));
    return true;
}

juce::ValueTree ViewProperties::copy() const
{
    const juce::ScopedLock sl(lock);
    // A ValueTree only refers to shared data, so returning the tree itself would let callers read
    // it outside the lock.
    return tree.createCopy();
}

void ViewProperties::restore(const juce::ValueTree& view)
{
    const juce::ScopedLock sl(lock);
    // Shares the caller's data instead of copying it, so the caller must not change that tree
    // afterwards.
    tree = view;
}

juce::ValueTree ViewProperties::fromChunk(const juce::XmlElement& root)
{
    juce::ValueTree view(persisted::viewTag);
    if (const auto* saved = xmltext::childByTag(root, persisted::viewTag))
        for (int i = 0; i < saved->getNumAttributes() && view.getNumProperties() < maxProperties;
             ++i)
        {
            const auto& text = saved->getAttributeValue(i);
            if (text.length() <= maxTextLength)
                view.setProperty(saved->getAttributeName(i), text, nullptr);
        }
    return view;
}

} // namespace qelmora::hw
