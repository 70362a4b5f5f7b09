// A plug-in that leaves its buffer as it is: built with the same wrappers as ours, it shows what
// the wrappers themselves cost a host and which calls they make. Its parameters sit in the
// framework's parameter tree as ours do, as many of them and of the same kinds, so that a host's
// automation takes the same framework path into it.

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{

// Ours: fourteen continuous parameters and three switches, then the bypass.
constexpr int kFloats = 14;
constexpr int kSwitches = 3;

juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (int i = 1; i <= kFloats; ++i)
        layout.add(std::make_unique<juce::AudioParameterFloat>(
            juce::ParameterID("float" + juce::String(i), 1), "Float " + juce::String(i),
            juce::NormalisableRange<float>(-18.0f, 18.0f), 0.0f));
    for (int i = 1; i <= kSwitches; ++i)
        layout.add(std::make_unique<juce::AudioParameterBool>(
            juce::ParameterID("switch" + juce::String(i), 1), "Switch " + juce::String(i), false));
    layout.add(std::make_unique<juce::AudioParameterBool>(juce::ParameterID("bypass", 1), "Bypass",
                                                          false));
    return layout;
}

class PassThrough final : public juce::AudioProcessor
{
public:
    PassThrough()
        : juce::AudioProcessor(BusesProperties()
                                   .withInput("Input", juce::AudioChannelSet::stereo(), true)
                                   .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
          parameters(*this, nullptr, "PassThrough", makeLayout())
    {
    }

    const juce::String getName() const override { return "QM Pass Through"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    // As ours: the VST3's bypass parameter, none for the LV2, whose host bypasses by a port.
    juce::AudioProcessorParameter* getBypassParameter() const override
    {
        return wrapperType == wrapperType_LV2 ? nullptr : parameters.getParameter("bypass");
    }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

private:
    juce::AudioProcessorValueTreeState parameters;
};

} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PassThrough();
}
