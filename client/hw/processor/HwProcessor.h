#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "client/hw/midi/HwMidiLearn.h"
#include "client/hw/processor/HwCompareSlots.h"
#include "client/hw/processor/HwPrograms.h"
#include "client/hw/processor/HwTaps.h"
#include "client/hw/processor/HwViewProperties.h"
#include "client/hw/unit/HwParams.h"
#include "client/hw/state/HwPresetFile.h"
#include "client/hw/state/HwStateNames.h"
#include "client/hw/state/HwUndoHistory.h"
#include "client/hw/support/HwMessageThread.h"
#include "client/hw/unit/HwUnitSpec.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace qelmora::hw
{

// The host-facing processor of a unit. Everything unit-specific comes from the UnitSpec; the
// audio thread only reads parameter pointers kept here and hands plain arrays to the port.
class Processor : public juce::AudioProcessor, public PresetTarget
{
public:
    // Throws std::invalid_argument when the unit has no port factory: there is nothing to run.
    explicit Processor(UnitSpec spec);
    ~Processor() override;

    //==============================================================================================
    // Host answers
    const juce::String getName() const override;
    juce::StringArray getAlternateDisplayNames() const override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override;
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    //==============================================================================================
    // Audio path
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void reset() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    // A host that bypasses the plug-in itself gets the same latency-matched dry path.
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    // Set by the audio thread on every block: whether the host bypassed it (processBlockBypassed).
    // The editor reads it on its tick; an LV2 host bypasses only this way.
    bool isHostBypassed() const noexcept { return hostBypassed.load(std::memory_order_relaxed); }
    // The plug-in is bypassed, by its parameter or by the host.
    bool isBypassedNow() const noexcept;

    // Message thread or preparation: tells the host, and the dry delay follows.
    void reportLatency(int samples);
    // Whether the latency watch runs (only for a port whose latency may change).
    bool latencyWatched() const;
    // The dry ring's length per channel; 0 until the first preparation.
    int dryRingSize() const noexcept { return ringSize; }

    // Ring length for a latency: the smallest power of two strictly above max(latency, 4096).
    static int ringSizeFor(int latency) noexcept;

    //==============================================================================================
    // Programs and host state
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // Host threads may call the program and state overrides above, so everything here that is
    // not a parameter sits behind stateLock, which the parts below share; parameters are never
    // set while it is held. The parameter tree itself is only touched on the message thread: the
    // chunk is written from the parameters and a guarded copy of the MIDI mappings, and a
    // restore off the message thread hands the mappings to it.
    Programs& programs() { return programList; }
    const Programs& programs() const { return programList; }
    CompareSlots& compare() { return compareSlots; }
    const CompareSlots& compare() const { return compareSlots; }
    ViewProperties& viewProperties() { return view; }
    const ViewProperties& viewProperties() const { return view; }

    // What the editor, the preset files and most tests reach, forwarded to the parts above.
    // Stepping selects through setCurrentProgram, as the host would.
    void stepPreset(int delta);
    juce::String presetDisplayName() const { return programList.displayName(); }
    juce::String presetTag() const { return programList.tag(); }
    void applyPresetTag(const juce::String& tag) { programList.applyTag(tag); }
    juce::String getUserPresetName() const { return programList.userPresetName(); }

    juce::var getViewProperty(const juce::Identifier& key, const juce::var& fallback) const
    {
        return view.get(key, fallback);
    }
    // False, nothing stored, for what a saved state could not bring back (ViewProperties::set).
    bool setViewProperty(const juce::Identifier& key, const juce::var& value)
    {
        return view.set(key, value);
    }

    using Slot = CompareSlots::Slot;
    Slot getCompareSlot() const { return compareSlots.slot(); }
    void selectCompareSlot(Slot slot) { compareSlots.select(slot); }
    void copyAToB() { compareSlots.copyAToB(); }
    Snapshot getOtherSlot() const { return compareSlots.other(); }

    // Longest user preset name and view property text that a host state may bring in.
    static constexpr int maxNameLength = Programs::maxNameLength;
    static constexpr int maxViewTextLength = ViewProperties::maxTextLength;
    static constexpr int maxViewProperties = ViewProperties::maxProperties;
    static constexpr int maxViewTotalLength = ViewProperties::maxTotalLength;

    //==============================================================================================
    // Lookups
    const ParamSpec* paramSpec(const juce::String& id) const;
    juce::RangedAudioParameter* parameter(const juce::String& id) const;
    int bypassIndex() const;
    const std::vector<juce::RangedAudioParameter*>& unitParameters() const { return hostParams; }

    //==============================================================================================
    // What user preset files are saved from and loaded into
    const ProductInfo& presetProduct() const override { return unitSpec.product; }
    juce::String presetStateType() const override;
    bool presetKnows(const juce::String& id) const override { return paramSpec(id) != nullptr; }
    std::optional<juce::Range<double>> presetRange(const juce::String& id) const override;
    std::unique_ptr<juce::XmlElement> presetXml() const override;
    bool loadPreset(const juce::XmlElement& xml, const juce::String& name) override;
    void presetSaved(const juce::String& name) override;

private:
    // Of work handed to the message thread and of our timers' ticks; first, so that it goes last.
    std::shared_ptr<Lifetime> lifetime = std::make_shared<Lifetime>();

    // Guards everything here that is not a parameter and that host threads may reach: program and
    // user preset, compare slots, view properties, saved mappings and the undo stacks. Declared
    // before the undo history, which shares it, so that it outlives the history.
    juce::CriticalSection stateLock;

    // Before the parameters, which note every change of their values in it.
    ParamChanges paramChanges;

public:
    const UnitSpec unitSpec;
    juce::AudioProcessorValueTreeState parameterTree;
    Taps taps;
    UndoHistory undoHistory{*this, undoLimit, stateLock};
    MidiLearn midiLearn{parameterTree};

    static constexpr int undoLimit = 128;

private:
    //==============================================================================================
    // Audio path state: only prepareToPlay, reset and processBlock touch these.
    std::unique_ptr<Port> port;
    std::vector<juce::RangedAudioParameter*> hostParams; // one per ParamSpec that has one
    // Where each host parameter's value comes from and goes to, in one array the block walks.
    // A float parameter's getValue() converts its plain value, with powf on a skewed range, on
    // every call: the block reads the plain value and converts it only when it changed.
    struct ValueSource
    {
        juce::RangedAudioParameter* param = nullptr;
        juce::AudioParameterFloat* asFloat = nullptr; // null: getValue() is already cheap
        size_t slot = 0;                              // index in values
        std::uint32_t plainBits = 0;
        bool known = false;
        float normalised = 0.0f;
    };
    std::vector<ValueSource> valueSources; // one per hostParams entry
    std::uint32_t valuesAt = 0;            // the count of changes when values were read
    bool valuesRead = false;
    juce::RangedAudioParameter* bypassParam = nullptr;
    juce::AudioParameterBool* bypassSwitch = nullptr; // read without a virtual call
    std::vector<float> values;
    std::vector<float> monoScratch; // second channel of a one-channel block
    std::vector<float> dryRing;     // ringSize samples of the left channel, then of the right
    int ringSize = 0;
    int ringWrite = 0;
    double lastSampleRate = 0.0;         // 0: never prepared
    std::atomic<int> portLatency{0};     // written by the audio thread, read by the watch
    std::atomic<int> reportedLatency{0}; // what the host holds; the dry delay follows it
    std::atomic<bool> hostBypassed{false};

    static constexpr int latencyWatchHz = 10;
    static constexpr int minDryRing = 4096; // the bypass path must cover a latency this long

    // An LV2 host learns a value only from the message the wrapper sends when it changes, and
    // asks for none: on preparation and after each restore every value is marked changed, so
    // that the wrapper's next run reports them all. Runs on the calling thread, which in both
    // cases is the host's and never the audio thread's; nothing outside LV2.
    void announceParametersToLv2Host();

    void readValues() noexcept;
    void runBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                  bool hostBypass) noexcept;
    void processPort(float* left, float* right, int n) noexcept;
    void keepDry(const float* left, const float* right, int n) noexcept;
    void delayDry(float* left, float* right, int n) noexcept;
    void clearDry() noexcept;

    // Tells the host within about 100 ms when the port's latency changes.
    class LatencyWatch : public juce::Timer
    {
    public:
        explicit LatencyWatch(Processor& p) : owner(p) {}
        void timerCallback() override;

    private:
        Processor& owner;
    };
    LatencyWatch latencyWatch{*this};

    //==============================================================================================
    // Host state. stateLock guards every member below and the parts' own.
    void initialiseState(); // the constructor's last step
    // A host state chunk as read, before anything changes; restoreState then installs it.
    struct RestoredState
    {
        int program = 0;
        juce::String userPreset;
        std::vector<float> targets; // one per chunkOrder entry
        juce::ValueTree mappings;   // invalid when the chunk has none
        juce::ValueTree view;
        juce::ValueTree compare; // invalid when the chunk has none
    };
    RestoredState readRestoredState(const juce::XmlElement& xml) const;
    void restoreState(const RestoredState& restored);
    void installRestoredMappings(); // message thread

    // Keeps savedMappings equal to the tree's mappings child as the message thread edits it.
    class MappingsWatch : public juce::ValueTree::Listener
    {
    public:
        explicit MappingsWatch(Processor& p);
        ~MappingsWatch() override;
        std::atomic<bool> installing{false}; // our own edit: savedMappings already holds it

    private:
        void refresh(const juce::ValueTree& changed);
        void valueTreePropertyChanged(juce::ValueTree& t, const juce::Identifier&) override
        {
            refresh(t);
        }
        void valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree&) override
        {
            refresh(parent);
        }
        void valueTreeChildRemoved(juce::ValueTree& parent, juce::ValueTree&, int) override
        {
            refresh(parent);
        }
        void valueTreeRedirected(juce::ValueTree& t) override { refresh(t); }

        Processor& owner;
    };

    Programs programList{unitSpec.presets, hostParams, parameterTree,
                         undoHistory,      stateLock,  lifetime};
    CompareSlots compareSlots{*this, undoHistory, stateLock, parameterTree.getParameter(bypassId)};
    ViewProperties view{*this, stateLock};
    juce::ValueTree savedMappings; // what the next chunk holds; invalid when there are none
    std::vector<juce::RangedAudioParameter*> chunkOrder; // the tree's own order of its entries
    MappingsWatch mappingsWatch{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Processor)
};

} // namespace qelmora::hw
