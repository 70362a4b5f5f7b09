#pragma once

// The image generators. Every image is drawn here from code; nothing is traced or copied.

#include "Layout.h"
#include "Raster.h"

namespace artgen
{

struct Fonts
{
    juce::Typeface::Ptr sansRegular, sansBold, condensedRegular, condensedBold;

    juce::Font condensed(float height, bool bold) const;
    juce::Font sans(float height, bool bold) const;
};

// The cap colour of a knob follows its band, as on the display's curve.
juce::Colour bandColour(const juce::String& controlId);

Canvas knobFrame(int size, float centre, float bodyRadius, juce::Colour cap, float angleDegrees);
Canvas knobStrip(const Strip& strip, float bodyRadiusArt, juce::Colour cap);

Canvas switchFrame(int width, int height, bool in, juce::Colour lit);
Canvas switchStrip(const Strip& frames, juce::Colour lit);
juce::Colour switchLight(const juce::String& controlId);

Canvas panelArt(const Layout& layout, const Fonts& fonts);

Canvas wordmark(const Fonts& fonts, juce::Colour ink);
Canvas mark(juce::Colour ink, juce::Colour accent);

// The faceplate as the editor first shows it, at `width` pixels wide: every knob at its default
// frame and every switch in its default state.
struct Marks
{
    Canvas wordmark, mark;
};

Canvas faceplateAt(const Layout& layout, const Canvas& art, const std::vector<Canvas>& knobStrips,
                   const std::vector<Canvas>& switchStrips, const Marks& marks, const Fonts& fonts,
                   int width);

// The README picture: the faceplate at its base size and at twice that, and the strips.
Canvas contactSheet(const Layout& layout, const Canvas& art, const std::vector<Canvas>& knobStrips,
                    const std::vector<Canvas>& switchStrips, const Marks& marks,
                    const Fonts& fonts);

} // namespace artgen
