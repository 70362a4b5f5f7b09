#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "client/hw/support/HwMessageThread.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace qelmora::hw
{

// MIDI control-change messages mapped to parameters.
//
// Threads: processMidi runs on the audio thread and touches only the atomic table, the atomic
// capture fields and the single-writer queue; it never locks or allocates. Everything else runs
// on the message thread, the 60 Hz timer included, which applies queued values and glides
// continuous parameters towards them; it runs only while there is something it may have to do.
// restoreFromState may be called by a host on any thread; off the message thread it hands its work
// to the message thread. onChange is only ever called on the message thread, and only when bound.
//
// Capture hand-over: the audio thread publishes capturedCc and capturedChannel before it sets
// captured (release); the timer reads them after it sees captured (acquire), then moves
// audioState away from listening before it clears captured, so a controller arriving in between
// cannot leave a capture behind that the next learn would take for its own.
class MidiLearn : private juce::Timer
{
public:
    enum class State : int
    {
        idle = 0,
        listening = 1,
        captured = 2,
        learned = 3
    };

    struct Mapping
    {
        int cc = -1;
        int channel = -1; // 1 to 16
        juce::String param;
    };

    struct PendingValue
    {
        juce::RangedAudioParameter* param = nullptr;
        float value = 0.0f;
    };

    struct Glide
    {
        juce::RangedAudioParameter* param = nullptr; // null marks a finished glide
        float target = 0.0f;
    };

    static constexpr int numChannels = 16;
    static constexpr int numControllers = 128;
    static constexpr int queueSize = 512;
    static constexpr int timerHz = 60;
    static constexpr int glideReserve = 64;

    explicit MidiLearn(juce::AudioProcessorValueTreeState& tree);
    ~MidiLearn() override;

    // Audio thread, once per block before processing.
    void processMidi(const juce::MidiBuffer& buffer) noexcept;

    // Message thread.
    void armFor(const juce::String& paramId);
    void cancel();
    void setLearnMode(bool on);
    void completeLearn(const juce::String& paramId);
    bool getMappingFor(const juce::String& paramId, int& cc, int& channel) const;
    void removeMapping(const juce::String& paramId);
    void clearAllMappings();
    void rebuildAtomicTable();
    void saveToState();

    // Any thread; the work itself always runs on the message thread.
    void restoreFromState();

    const std::vector<Mapping>& getMappings() const { return mappings; }
    State getState() const { return state; }
    const juce::String& getArmedParam() const { return armedParam; }
    const juce::String& getLearnedParam() const { return learnedParam; }
    int getLearnedCc() const { return learnedCc; }
    int getLearnedChannel() const { return learnedChannel; }
    bool isLearnMode() const { return learnMode; }

    // Called after every change of learn state, learn mode or mappings; message thread only.
    std::function<void()> onChange;

    // The 60 Hz tick: queued values, glides, then a finished capture.
    void timerCallback() override;
    bool tickRunning() const { return isTimerRunning(); }

private:
    void applyPendingValues();
    void applyValue(juce::RangedAudioParameter* param, float value);
    void stepGlides();
    void restoreNow();
    void setBothStates(State s);
    // The tick runs only while a learn listens, a controller is mapped or values wait.
    bool hasWork() const;
    void updateTimer();
    void notifyChange();

    // Of work handed to the message thread and of the timer's ticks; before the members they
    // touch, so that it goes after them.
    std::shared_ptr<Lifetime> lifetime = std::make_shared<Lifetime>();
    juce::AudioProcessorValueTreeState& tree;
    std::vector<Mapping> mappings;
    std::array<std::array<std::atomic<juce::RangedAudioParameter*>, numControllers>, numChannels>
        table{};

    // AbstractFifo keeps one slot free, so one more than the entries it must hold.
    juce::AbstractFifo pending{queueSize + 1};
    std::array<PendingValue, queueSize + 1> pendingSlots{};

    std::atomic<bool> captured{false};
    std::atomic<int> capturedCc{-1};
    std::atomic<int> capturedChannel{-1};
    std::atomic<State> audioState{State::idle};

    State state = State::idle;
    juce::String armedParam;
    juce::String learnedParam;
    int learnedCc = -1;
    int learnedChannel = -1;
    bool learnMode = false;
    std::vector<Glide> glides;

    // Lets work handed to the message thread find out whether this object still exists.

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiLearn)
};

} // namespace qelmora::hw
