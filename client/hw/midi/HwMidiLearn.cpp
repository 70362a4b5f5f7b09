/*
 * Learns which MIDI controller drives which parameter and plays controller values into the mapped
 * parameters. A value goes from processMidi through the pending queue to the timer tick, which
 * sets the parameter or starts a glide that later ticks finish. A learn goes from armFor through a
 * capture in processMidi back to the tick, which calls completeLearn. The mappings list is the
 * master copy: the atomic table is rebuilt from it after each change, and changes made here,
 * unlike a restore, are also written to the state tree.
 */
#include "client/hw/midi/HwMidiLearn.h"
#include "client/hw/state/HwStateNames.h"
#include "client/hw/state/HwXmlText.h"
#include "client/hw/support/HwMessageThread.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace qelmora::hw
{
namespace
{
const juce::Identifier& mappingsTag = persisted::mappingsTag;
const juce::Identifier& mapTag = persisted::mappingTag;
const juce::Identifier& ccKey = persisted::controller;
const juce::Identifier& channelKey = persisted::channel;
const juce::Identifier& paramKey = persisted::param;

constexpr juce::uint8 statusMask = 0xf0;
constexpr juce::uint8 controllerStatus = 0xb0;
constexpr juce::uint8 channelMask = 0x0f;
constexpr int dataByteLimit = 128;
constexpr int firstChannelModeController = 120; // all sound off, reset, local, notes off, modes
constexpr float maxControllerValue = 127.0f;

// A parameter moves smoothly when it has at least this many distinct positions.
constexpr int continuousSteps = 128;

// 1 - e^(-1/(60 * 0.025)) as the float 0x3EF92164: a 25 ms time constant at the 60 Hz tick.
float glideFactor()
{
    // The bits fix the factor exactly, about 0.4866, and memcpy turns them into a float without
    // breaking the aliasing rules. A glide from 0 to 1 passes 0.487, 0.736 and 0.865 in its first
    // three ticks.
    constexpr juce::uint32 bits = 0x3EF92164u;
    float k = 0.0f;
    std::memcpy(&k, &bits, sizeof k);
    return k;
}
// Without a snap the glide would only creep closer to its target. From 0 to 1 the rest falls below
// this at the 14th tick, after about a quarter of a second.
constexpr float glideSnap = 1.0e-4f;

bool isContinuous(const juce::RangedAudioParameter& p)
{
    // The step count alone does not settle it: JUCE's default count is huge even when the range
    // snaps to an interval, so the range is checked as well.
    if (p.isDiscrete() || p.isBoolean() || p.getNumSteps() < continuousSteps)
        return false;
    const auto& range = p.getNormalisableRange();
    // An interval of 0 means no snapping. A range of 0 to 10 in steps of 0.1 has about 100
    // positions and jumps; in steps of 0.05 it has about 200 and glides.
    return range.interval <= 0.0f ||
           (range.end - range.start) / range.interval >= static_cast<float>(continuousSteps);
}

// A restored number must be written out whole: "74" counts, "74x", "7.4" or "" do not, so a
// damaged entry is dropped rather than read as controller 0.
int wholeNumber(const juce::var& v, int fallback)
{
    // saveToState writes integers, while a tree read back from XML holds texts, so both kinds are
    // accepted.
    if (v.isInt() || v.isInt64())
    {
        const auto n = static_cast<juce::int64>(v);
        // The range is tested before narrowing: 4294967297 cast to int would commonly become 1, a
        // valid controller. A -1 passes here and is turned away by restoreNow.
        return n >= -1 && n <= std::numeric_limits<int>::max() ? static_cast<int>(n) : fallback;
    }
    if (!v.isString())
        return fallback;

    const auto n = xmltext::wholeInteger(v.toString());
    return n && *n >= -1 && *n <= std::numeric_limits<int>::max() ? static_cast<int>(*n) : fallback;
}
} // namespace

MidiLearn::MidiLearn(juce::AudioProcessorValueTreeState& treeToUse) : tree(treeToUse)
{
    glides.reserve(glideReserve);
    for (auto& row : table)
        for (auto& entry : row)
            entry.store(nullptr, std::memory_order_relaxed);
    // No timer yet: with nothing mapped and no learn under way there is nothing for it to do.
}

MidiLearn::~MidiLearn()
{
    // Comes first because both the ticks and the restores handed to the message thread run under
    // the lifetime; the members they use must still exist until it has ended.
    lifetime->end();
    stopTimer();
}

void MidiLearn::processMidi(const juce::MidiBuffer& buffer) noexcept
{
    for (const auto meta : buffer)
    {
        // Raw bytes: a MidiMessage is not needed, and malformed events must not index the table.
        if (meta.numBytes < 3 || (meta.data[0] & statusMask) != controllerStatus)
            continue;
        const int cc = meta.data[1];
        const int value = meta.data[2];
        if (cc >= dataByteLimit || value >= dataByteLimit)
            continue;
        // The low four bits count channels from 0: a status byte of 0xB2 gives 2, so channel 3.
        const int channel = (meta.data[0] & channelMask) + 1;

        // While a learn listens, controllers are used up here, so even a mapped one does not move
        // its parameter.
        if (audioState.load(std::memory_order_acquire) == State::listening)
        {
            // Hosts send channel-mode messages on their own (a transport stop sends all of them).
            if (cc >= firstChannelModeController)
                continue;
            // The first controller wins; later ones are ignored until the tick has taken it.
            if (!captured.load(std::memory_order_acquire))
            {
                capturedCc.store(cc, std::memory_order_relaxed);
                capturedChannel.store(channel, std::memory_order_relaxed);
                captured.store(true, std::memory_order_release);
            }
            continue;
        }

        auto* param = table[static_cast<size_t>(channel - 1)][static_cast<size_t>(cc)].load(
            std::memory_order_acquire);
        if (param == nullptr)
            continue;

        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        pending.prepareToWrite(1, start1, size1, start2, size2);
        if (size1 + size2 < 1)
            continue; // full: the next value of this controller repairs it
        // The one free slot lies in either of the two blocks the queue reports, depending on where
        // its ring wraps.
        auto& slot = pendingSlots[static_cast<size_t>(size1 > 0 ? start1 : start2)];
        slot.param = param;
        slot.value = static_cast<float>(value) / maxControllerValue;
        // Makes the slot visible to the tick, so it must come after both fields are filled.
        pending.finishedWrite(1);
    }
}

// An unknown parameter is ignored without a notification, and a learn already under way goes on.
// Arming again replaces the armed parameter and drops a capture not yet taken.
void MidiLearn::armFor(const juce::String& paramId)
{
    if (paramId.isEmpty() || tree.getParameter(paramId) == nullptr)
        return;
    armedParam = paramId;
    learnedCc = -1;
    learnedChannel = -1;
    captured.store(false, std::memory_order_release); // cleared before the audio side listens
    setBothStates(State::listening);
    notifyChange();
}

void MidiLearn::cancel()
{
    // Only the pending learn is dropped; the mappings and the learn mode stay as they are.
    armedParam.clear();
    setBothStates(State::idle);
    captured.store(false, std::memory_order_release);
    notifyChange();
}

void MidiLearn::setLearnMode(bool on)
{
    if (on == learnMode)
        return;
    learnMode = on;
    // Switching on starts no listening, which takes armFor. Switching off also resets a finished
    // learn to idle, but its mapping stays.
    if (!on && state != State::idle)
    {
        armedParam.clear();
        setBothStates(State::idle);
        captured.store(false, std::memory_order_release);
    }
    notifyChange();
}

void MidiLearn::completeLearn(const juce::String& paramId)
{
    if (state != State::captured || learnedCc < 0 || paramId.isEmpty())
        return;

    const int cc = learnedCc;
    const int channel = learnedChannel;
    // Keeps the mappings one to one. With controller 74 on A and 20 on B, both on channel 1,
    // learning 74 for B removes both entries and leaves just 74 on B.
    mappings.erase(std::remove_if(mappings.begin(), mappings.end(),
                                  [&](const Mapping& m) {
                                      return (m.cc == cc && m.channel == channel) ||
                                             m.param == paramId;
                                  }),
                   mappings.end());
    mappings.push_back({cc, channel, paramId});

    learnedParam = paramId;
    // The tick passes armedParam itself as paramId, so this clear empties paramId too and must
    // stay after its last use.
    armedParam.clear();
    rebuildAtomicTable();
    saveToState();
    setBothStates(State::learned);
    notifyChange();
}

// When nothing is mapped to the parameter, cc and channel keep the values the caller gave them.
bool MidiLearn::getMappingFor(const juce::String& paramId, int& cc, int& channel) const
{
    for (const auto& m : mappings)
    {
        if (m.param == paramId)
        {
            cc = m.cc;
            channel = m.channel;
            return true;
        }
    }
    return false;
}

void MidiLearn::removeMapping(const juce::String& paramId)
{
    const auto before = mappings.size();
    mappings.erase(std::remove_if(mappings.begin(), mappings.end(),
                                  [&](const Mapping& m) { return m.param == paramId; }),
                   mappings.end());
    // Nothing was mapped, so the state tree stays untouched and no change is reported.
    if (mappings.size() == before)
        return;
    rebuildAtomicTable();
    saveToState();
    notifyChange();
}

void MidiLearn::clearAllMappings()
{
    mappings.clear();
    // Glides already under way are kept: the timer goes on until they have reached their targets.
    rebuildAtomicTable();
    saveToState();
    notifyChange();
}

void MidiLearn::rebuildAtomicTable()
{
    // The audio thread may read between clearing and refilling; it then finds null and skips that
    // value.
    for (auto& row : table)
        for (auto& entry : row)
            entry.store(nullptr, std::memory_order_release);

    for (const auto& m : mappings)
    {
        if (m.channel < 1 || m.channel > numChannels || m.cc < 0 || m.cc >= numControllers)
            continue;
        // A mapping whose parameter the tree does not have stays in the list but gets no table
        // entry.
        if (auto* p = tree.getParameter(m.param))
            table[static_cast<size_t>(m.channel - 1)][static_cast<size_t>(m.cc)].store(
                p, std::memory_order_release);
    }
    // Must follow the refill, because hasWork looks at the table to decide whether the tick is
    // needed.
    updateTimer();
}

// Relaxed loads are enough for the table: the message thread itself writes it, and the pointers
// are only compared with null here.
bool MidiLearn::hasWork() const
{
    if (state == State::listening || !glides.empty() || pending.getNumReady() > 0)
        return true;
    // A mapped controller may queue a value on any block: the audio thread cannot start a timer
    // (that locks), so the tick runs for as long as anything is mapped.
    for (const auto& row : table)
        for (const auto& entry : row)
            if (entry.load(std::memory_order_relaxed) != nullptr)
                return true;
    return false;
}

void MidiLearn::updateTimer()
{
    if (hasWork())
    {
        // Starting a running timer again would restart its countdown and put off the next tick.
        if (!isTimerRunning())
            startTimerHz(timerHz);
    }
    else if (isTimerRunning())
        stopTimer();
}

void MidiLearn::saveToState()
{
    auto& root = tree.state;
    // The old child is replaced whole, so removed mappings do not linger. The null undo manager
    // keeps mapping changes out of the undo history.
    root.removeChild(root.getChildWithName(mappingsTag), nullptr);

    juce::ValueTree saved(mappingsTag);
    for (const auto& m : mappings)
    {
        juce::ValueTree map(mapTag);
        map.setProperty(ccKey, m.cc, nullptr);
        map.setProperty(channelKey, m.channel, nullptr);
        map.setProperty(paramKey, m.param, nullptr);
        saved.appendChild(map, nullptr);
    }
    // Appended once it is filled, so listeners of the state see one complete child arrive.
    root.appendChild(saved, nullptr);
}

void MidiLearn::restoreFromState()
{
    // A host may restore on its own thread: the mappings, glides and callback belong to the
    // message thread, and the state tree already holds what will be read there.
    runOnMessageThread(lifetime, [this] { restoreNow(); });
}

void MidiLearn::restoreNow()
{
    mappings.clear();
    // Old glides would go on pulling parameters away from their restored values.
    glides.clear();

    // If the state has no such child, this is an invalid tree, the loop does nothing and the
    // mappings end up empty.
    const auto saved = tree.state.getChildWithName(mappingsTag);
    for (const auto& child : saved)
    {
        if (!child.hasType(mapTag))
            continue;
        const int cc = wholeNumber(child.getProperty(ccKey), -1);
        const int channel = wholeNumber(child.getProperty(channelKey), -1);
        const auto param = child.getProperty(paramKey).toString();
        // The -1 that wholeNumber returns for a damaged entry fails here, so that entry alone is
        // dropped.
        if (cc < 0 || cc >= numControllers || channel < 1 || channel > numChannels)
            continue;
        if (param.isEmpty() || tree.getParameter(param) == nullptr)
            continue;
        mappings.push_back({cc, channel, param});
    }

    rebuildAtomicTable();
    notifyChange();
}

void MidiLearn::timerCallback()
{
    // Under the lifetime: a host that destroys the processor on its own thread waits for a tick
    // that is running.
    auto tick = [this]
    {
        // Runs before the glides so that a value just queued makes its first step within the same
        // tick.
        applyPendingValues();
        stepGlides();

        if (state == State::listening && captured.load(std::memory_order_acquire))
        {
            learnedCc = capturedCc.load(std::memory_order_relaxed);
            learnedChannel = capturedChannel.load(std::memory_order_relaxed);
            setBothStates(State::captured); // stop the audio side capturing before clearing
            captured.store(false, std::memory_order_release);
            notifyChange();
            // Read after the notification because onChange may itself have cancelled or completed
            // the learn; both clear armedParam, and then nothing is left to do.
            if (armedParam.isNotEmpty())
                completeLearn(armedParam);
        }
        // Lets the timer stop itself once nothing is mapped, queued, gliding or listening.
        updateTimer();
    };
    lifetime->runIfAlive(tick);
}

void MidiLearn::applyPendingValues()
{
    // Values queued after this count wait for the next tick.
    const int ready = pending.getNumReady();
    if (ready <= 0)
        return;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    // The ready values may wrap round the ring's end: five values from slot 510 of 513 come as 510
    // to 512, then 0 and 1. Reading the blocks in this order keeps the order of arrival, so the
    // newest value wins.
    pending.prepareToRead(ready, start1, size1, start2, size2);
    for (int i = 0; i < size1; ++i)
    {
        const auto& v = pendingSlots[static_cast<size_t>(start1 + i)];
        applyValue(v.param, v.value);
    }
    for (int i = 0; i < size2; ++i)
    {
        const auto& v = pendingSlots[static_cast<size_t>(start2 + i)];
        applyValue(v.param, v.value);
    }
    // Only now may the audio thread reuse the slots, so this must follow the last read.
    pending.finishedRead(size1 + size2);
}

void MidiLearn::applyValue(juce::RangedAudioParameter* param, float value)
{
    if (param == nullptr)
        return;
    value = juce::jlimit(0.0f, 1.0f, value);

    auto existing = std::find_if(glides.begin(), glides.end(),
                                 [param](const Glide& g) { return g.param == param; });

    if (isContinuous(*param))
    {
        // One glide per parameter: a new value only moves the target, and the motion goes on from
        // where the parameter stands.
        if (existing != glides.end())
            existing->target = value;
        else
            glides.push_back({param, value});
        return;
    }

    if (existing != glides.end())
        glides.erase(existing);
    // A repeated value is not reported to the host again.
    if (param->getValue() != value)
        param->setValueNotifyingHost(value);
}

void MidiLearn::stepGlides()
{
    if (glides.empty())
        return;

    const float k = glideFactor();
    for (auto& g : glides)
    {
        if (g.param == nullptr)
            continue;
        // Read afresh on each tick, so a change from elsewhere becomes the new starting point of
        // the glide.
        const float cur = g.param->getValue();
        float next = (g.target - cur) * k + cur;
        if (std::abs(g.target - next) < glideSnap)
            next = g.target;

        if (next != cur)
        {
            g.param->setValueNotifyingHost(next);
            // Reading back shows whether the parameter rounded the step away; without this the
            // glide could repeat the same step forever.
            if (g.param->getValue() == cur)
            {
                // Too small a step for this parameter to register: finish at once.
                g.param->setValueNotifyingHost(g.target);
                next = g.target;
            }
        }
        // An exact comparison works because next is set to the target itself when the glide ends.
        // The entry is only marked here, as erasing it would invalidate the running loop.
        if (next == g.target)
            g.param = nullptr;
    }
    glides.erase(std::remove_if(glides.begin(), glides.end(),
                                [](const Glide& g) { return g.param == nullptr; }),
                 glides.end());
}

void MidiLearn::setBothStates(State s)
{
    // The message thread reads state and the audio thread audioState, so both change together
    // here. The release store also makes a capture flag cleared before it visible to an audio
    // thread that sees the new state.
    state = s;
    audioState.store(s, std::memory_order_release);
    updateTimer();
}

void MidiLearn::notifyChange()
{
    if (onChange)
        onChange();
}

} // namespace qelmora::hw
