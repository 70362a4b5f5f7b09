// A saved MIDI mapping carried into the built VST3 by a host's state restore, then driven by
// controller messages through the plug-in's audio callback.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/host/HostFixture.h"

#include <cmath>

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace
{
using qmhost::Format;

// The host's component state is the plug-in's own chunk inside the hosting wrapper's XML, as
// base64 text; this rewrites the chunk's XML and puts it back.
bool editComponentState(juce::AudioPluginInstance& instance,
                        const std::function<void(juce::XmlElement&)>& edit, juce::String& error)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation(hostState);
    auto head = juce::AudioProcessor::getXmlFromBinary(hostState.getData(),
                                                       static_cast<int>(hostState.getSize()));
    auto* component = head != nullptr ? head->getChildByName("IComponent") : nullptr;
    if (component == nullptr)
    {
        error = "no component state in the host's chunk";
        return false;
    }

    juce::MemoryBlock chunk;
    if (!chunk.fromBase64Encoding(component->getAllSubText()))
    {
        error = "component state is not base64";
        return false;
    }
    auto plugin =
        juce::AudioProcessor::getXmlFromBinary(chunk.getData(), static_cast<int>(chunk.getSize()));
    if (plugin == nullptr)
    {
        error = "the plug-in's chunk holds no XML";
        return false;
    }
    edit(*plugin);

    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary(*plugin, edited);
    component->deleteAllTextElements();
    component->addTextElement(edited.toBase64Encoding());

    juce::MemoryBlock restored;
    juce::AudioProcessor::copyXmlToBinary(*head, restored);
    instance.setStateInformation(restored.getData(), static_cast<int>(restored.getSize()));
    return true;
}

juce::AudioProcessorParameter* parameterNamed(juce::AudioPluginInstance& instance, const char* name)
{
    for (auto* p : qmhost::visibleParameters(instance))
        if (p->getName(100) == name)
            return p;
    return nullptr;
}

// The plug-in's 60 Hz timer runs on its own message thread until a host attaches a run loop,
// and its parameter changes reach the host through the host's loop: keep both going.
template <typename Done>
bool pumpUntil(juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& audio, Done done,
               int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    juce::MidiBuffer none;
    while (juce::Time::getMillisecondCounter() < end)
    {
        instance.processBlock(audio, none);
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
        if (done())
            return true;
        juce::Thread::sleep(2);
    }
    return done();
}

TEST(HostMidi, RestoredMappingMovesItsParameter)
{
    juce::String error;
    auto instance = qmhost::load(Format::vst3, 48000.0, 256, error);
    ASSERT_NE(instance, nullptr) << error;
    instance->enableAllBuses();
    instance->prepareToPlay(48000.0, 256);

    auto* gain = parameterNamed(*instance, "HF Gain");
    auto* bell = parameterNamed(*instance, "HF Bell");
    ASSERT_NE(gain, nullptr);
    ASSERT_NE(bell, nullptr);
    ASSERT_LT(gain->getValue(), 0.9f);
    ASSERT_EQ(bell->getValue(), 0.0f);

    ASSERT_TRUE(editComponentState(
        *instance,
        [](juce::XmlElement& xml)
        {
            xml.deleteAllChildElementsWithTagName("MIDI_MAPPINGS");
            auto* mappings = xml.createNewChildElement("MIDI_MAPPINGS");
            auto* continuous = mappings->createNewChildElement("MAP");
            continuous->setAttribute("cc", 74);
            continuous->setAttribute("ch", 1);
            continuous->setAttribute("param", "hfGain");
            auto* toggle = mappings->createNewChildElement("MAP");
            toggle->setAttribute("cc", 127);
            toggle->setAttribute("ch", 16);
            toggle->setAttribute("param", "hfBell");
            // Dropped on restore: no such channel.
            auto* bad = mappings->createNewChildElement("MAP");
            bad->setAttribute("cc", 20);
            bad->setAttribute("ch", 17);
            bad->setAttribute("param", "lfBell");
        },
        error))
        << error;

    juce::AudioBuffer<float> audio(
        juce::jmax(instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()),
        256);
    audio.clear();

    // The restore lands on the plug-in's message thread; send until the mapping is in place.
    const auto sendMax = [&]
    {
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 74, 127), 0);
        midi.addEvent(juce::MidiMessage::controllerEvent(16, 127, 64), 1);
        instance->processBlock(audio, midi);
    };
    const auto reached = [&] { return gain->getValue() >= 0.999f && bell->getValue() > 0.5f; };
    const auto end = juce::Time::getMillisecondCounter() + 5000u;
    while (!reached() && juce::Time::getMillisecondCounter() < end)
    {
        sendMax();
        pumpUntil(*instance, audio, reached, 50);
    }
    EXPECT_NEAR(gain->getValue(), 1.0f, 1.0e-3f);
    EXPECT_GT(bell->getValue(), 0.5f);

    // Back down: the continuous one follows, and 63 reads as off for the switch.
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 74, 0), 0);
    midi.addEvent(juce::MidiMessage::controllerEvent(16, 127, 63), 1);
    instance->processBlock(audio, midi);
    EXPECT_TRUE(pumpUntil(
        *instance, audio, [&] { return gain->getValue() <= 0.001f && bell->getValue() < 0.5f; },
        5000));

    // The unmapped controller of the dropped entry moves nothing.
    auto* lfBell = parameterNamed(*instance, "LF Bell");
    ASSERT_NE(lfBell, nullptr);
    const float lfBefore = lfBell->getValue();
    juce::MidiBuffer unmapped;
    unmapped.addEvent(juce::MidiMessage::controllerEvent(16, 20, 127), 0);
    unmapped.addEvent(juce::MidiMessage::controllerEvent(1, 20, 127), 1);
    instance->processBlock(audio, unmapped);
    pumpUntil(
        *instance, audio, [] { return false; }, 200);
    EXPECT_EQ(lfBell->getValue(), lfBefore);

    // The mapping travels on in the state the plug-in saves.
    juce::MemoryBlock saved;
    instance->getStateInformation(saved);
    auto head =
        juce::AudioProcessor::getXmlFromBinary(saved.getData(), static_cast<int>(saved.getSize()));
    ASSERT_NE(head, nullptr);
    juce::MemoryBlock chunk;
    ASSERT_TRUE(chunk.fromBase64Encoding(head->getChildByName("IComponent")->getAllSubText()));
    auto plugin =
        juce::AudioProcessor::getXmlFromBinary(chunk.getData(), static_cast<int>(chunk.getSize()));
    ASSERT_NE(plugin, nullptr);
    auto* mappings = plugin->getChildByName("MIDI_MAPPINGS");
    ASSERT_NE(mappings, nullptr);
    auto* first = mappings->getFirstChildElement();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getIntAttribute("cc"), 74);
    EXPECT_EQ(first->getIntAttribute("ch"), 1);
    EXPECT_EQ(first->getStringAttribute("param"), "hfGain");

    instance->releaseResources();
}

} // namespace
