/*
 * Shows the listed parameters as text rows, with an optional footer below them. feed() only counts
 * feeds that carried frames and asks for a repaint; paintGlass() looks each parameter up by name
 * and reads its current text, so no value is held between paints.
 */
#include "client/hw/display/HwParamReadoutsDisplay.h"

#include "client/hw/display/HwReadoutsDisplay.h"

namespace qelmora::hw
{

ParamReadoutsDisplay::ParamReadoutsDisplay(const LookAndFeel& lf, const FaceSpec& faceSpec)
    : Display(lf, "Readouts", false), face(faceSpec)
{
}

void ParamReadoutsDisplay::feed(const UiFeed& feed)
{
    if (feed.numFrames > 0)
        ++feedCount;
    repaint(); // parameters change without frames too
}

std::pair<juce::String, juce::String> ParamReadoutsDisplay::splitValue(const juce::String& text,
                                                                       const juce::String& label)
{
    // The joining space belongs to the match: "-6.0 dB" with the label "dB" loses three characters
    // and gives "-6.0" and "dB". Any other ending leaves the text whole with an empty unit.
    if (label.isNotEmpty() && text.endsWith(" " + label))
        return {text.dropLastCharacters(label.length() + 1), label};
    return {text, {}};
}

void ParamReadoutsDisplay::paintGlass(juce::Graphics& g, juce::Rectangle<float>)
{
    const auto& t = theme();
    const auto bounds = getLocalBounds().toFloat();
    if (!face.readoutParams.isEmpty() && findParam)
    {
        constexpr int nameLength = 32;
        auto area = bounds.reduced(2.0f, 8.0f);
        for (int i = 0; i < face.readoutParams.size(); ++i)
        {
            auto* p = findParam(face.readoutParams[i]);
            if (p == nullptr)
                continue; // no row, no gap
            const auto [number, unit] = splitValue(p->getCurrentValueAsText(), p->getLabel());
            readoutRow(g, t, area, p->getName(nameLength).toUpperCase(), number, unit, i == 0);
        }
    }
    if (footerText)
        readoutFooter(g, t, bounds, footerText());
}

} // namespace qelmora::hw
