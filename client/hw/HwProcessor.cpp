/*
 * Builds an audio processor from a unit's spec: the spec is checked, a parameter tree and a port
 * are made from it, and tables are filled that tie each host parameter back to its place in the
 * spec. The constructor works in a fixed order, since the later steps read what the earlier ones
 * stored. Lookups by id go either to the spec or to the host's parameter, and both answer null for
 * an unknown id.
 */
#include "client/hw/HwProcessor.h"

#include <stdexcept>

namespace qelmora::hw
{
namespace
{
// Runs in the initialiser list, so a spec without a factory throws before the parameter tree is
// built from it.
UnitSpec checked(UnitSpec spec)
{
    if (!spec.makePort)
        throw std::invalid_argument(("The unit \"" + spec.product.id
                                     + "\" has no port factory, so it cannot process audio.")
                                        .toStdString());
    return spec;
}

std::unique_ptr<Port> makePort(const UnitSpec& spec)
{
    auto made = spec.makePort();
    if (made == nullptr)
        throw std::invalid_argument(("The port factory of the unit \"" + spec.product.id
                                     + "\" returned no port.")
                                        .toStdString());
    return made;
}
} // namespace

Processor::Processor(UnitSpec spec)
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      unitSpec(checked(std::move(spec))),
      parameterTree(*this, nullptr, juce::Identifier(unitSpec.product.id.isNotEmpty()
                                                         ? unitSpec.product.id
                                                         : juce::String("Unit")),
                    makeLayout(unitSpec.params))
{
    port = makePort(unitSpec);

    values.assign(unitSpec.params.size(), 0.0f);
    for (size_t i = 0; i < unitSpec.params.size(); ++i)
    {
        const auto& paramSpec = unitSpec.params[i];
        // With three specs of which the second has no host parameter, hostParams ends with two
        // entries, valueSlots is {0, 2} and values[1] holds its default.
        if (auto* p = parameterTree.getParameter(paramSpec.id))
        {
            hostParams.push_back(p);
            valueSlots.push_back(static_cast<int>(i));
        }
        else
        {
            values[i] = defaultNormalised(paramSpec); // a kind without a host parameter stays put
        }
    }
    bypassParam = parameterTree.getParameter(bypassId);

    setLatencySamples(port->latencySamples());
    initialiseState();
}

Processor::~Processor() = default;

const juce::String Processor::getName() const
{
    return unitSpec.product.name;
}

juce::StringArray Processor::getAlternateDisplayNames() const
{
    return {unitSpec.product.model};
}

juce::AudioProcessorParameter* Processor::getBypassParameter() const
{
    return bypassParam;
}

juce::AudioProcessorEditor* Processor::createEditor()
{
    return new juce::GenericAudioProcessorEditor(*this);
}

bool Processor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    // Mono to mono and stereo to stereo pass; a disabled output or a mono input with a stereo
    // output is refused.
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == out;
}

void Processor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    juce::ignoreUnused(sampleRate, samplesPerBlock);
}

void Processor::reset() {}

void Processor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ignoreUnused(buffer, midi);
}

// The pointer aims into unitSpec.params, so it holds only while that list is left unchanged.
const ParamSpec* Processor::paramSpec(const juce::String& id) const
{
    for (const auto& spec : unitSpec.params)
        if (spec.id == id)
            return &spec;
    return nullptr;
}

juce::RangedAudioParameter* Processor::parameter(const juce::String& id) const
{
    return parameterTree.getParameter(id);
}

int Processor::bypassIndex() const
{
    const auto& all = getParameters();
    for (int i = 0; i < all.size(); ++i)
        if (all[i] == bypassParam)
            return i;
    // Reached when there is no bypass parameter or the host's list does not contain it.
    return -1;
}

} // namespace qelmora::hw
