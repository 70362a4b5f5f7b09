#include "client/hw/face/HwLearnMarks.h"

#include "client/hw/face/HwFaceControl.h"
#include "client/hw/look/HwTheme.h"

#include <cmath>

namespace qelmora::hw
{

void paintLearnMarks(juce::Graphics& g, const std::vector<FaceControl*>& controls,
                     const FaceHost& host, const Theme& theme)
{
    const auto armed = host.armedParam();
    const bool learning = host.isLearnMode();
    if (armed.isEmpty() && !learning)
        return;

    constexpr double pulseRate = 0.006; // radians per millisecond: about one beat a second
    constexpr float grow = 5.0f;
    const float pulse =
        0.75f +
        0.25f * static_cast<float>(std::sin(pulseRate * juce::Time::getMillisecondCounterHiRes()));

    for (const auto* control : controls)
    {
        if (control == nullptr || control->parameter == nullptr)
            continue;
        const auto ring = control->getBounds().toFloat().expanded(grow);
        juce::Path ellipse;
        ellipse.addEllipse(ring);

        if (armed.isNotEmpty() && armed == control->parameter->getParameterID())
        {
            g.setColour(theme.learn.withAlpha(0.25f * pulse));
            g.strokePath(ellipse, juce::PathStrokeType(7.0f));
            g.setColour(theme.learn.withAlpha(0.95f * pulse));
            g.strokePath(ellipse, juce::PathStrokeType(2.0f));
        }
        else if (learning)
        {
            // The outline itself at 0.7: a filled mark would hide the control being chosen.
            const float dashes[] = {5.0f, 4.0f};
            juce::Path dashed;
            juce::PathStrokeType(1.5f).createDashedStroke(dashed, ellipse, dashes, 2);
            g.setColour(theme.learn.withAlpha(0.7f));
            g.fillPath(dashed);
        }
    }
}

} // namespace qelmora::hw
