/*
 * Draws the frame common to the display panels and turns sample histories into dB spectra. paint()
 * lays out the title row, then hands the glass rectangle to the paintGlass() of the concrete
 * display. Text passes through the small draw helpers, which take fonts and colours from the
 * caller, so the theme stays the one source of style.
 */
#include "client/hw/display/HwDisplay.h"

#include <algorithm>
#include <cmath>

namespace qelmora::hw
{

namespace draw
{
juce::Font font(const Theme& theme, float height, bool bold, float kerning)
{
    auto f = theme.font(height, bold);
    if (kerning != 0.0f)
        f.setExtraKerningFactor(kerning);
    return f;
}

void text(juce::Graphics& g, const juce::String& s, juce::Rectangle<float> area,
          juce::Justification justification, juce::Colour colour, const juce::Font& f)
{
    g.setColour(colour);
    g.setFont(f);
    g.drawText(s, area, justification, true);
}

bool isBright(juce::Colour c) noexcept
{
    constexpr float brightPlate = 0.45f;
    return c.getPerceivedBrightness() > brightPlate;
}
} // namespace draw

Display::Display(const LookAndFeel& lf, const juce::String& displayTitle, bool titleShown)
    : showTitle(titleShown), lookAndFeel(lf), title(displayTitle)
{
}

Display::~Display() = default;

juce::Rectangle<float> Display::glass() const
{
    // The glass keeps 4 px clear above and below. With a title and bounds of 300 by 160, top is
    // 20, and the result is x 2, y 24, width 296 and height 132, ending at 156.
    const auto b = getLocalBounds().toFloat();
    const float top = b.getY() + (showTitle ? 20.0f : 4.0f);
    const float h = std::max(0.0f, std::max(0.0f, b.getBottom() - top) - 8.0f);
    return {b.getX() + 2.0f, top + 4.0f, std::max(0.0f, b.getWidth() - 4.0f), h};
}

bool Display::traceOn(const juce::String& key) const
{
    if (!getView)
        return true;
    return static_cast<bool>(getView(key, true));
}

void Display::drawGridLabel(juce::Graphics& g, const juce::String& text,
                            juce::Rectangle<float> area, juce::Justification justification) const
{
    draw::text(g, text, area, justification, theme().displayInk.withMultipliedAlpha(0.8f),
               theme().font(8.0f, false));
}

void Display::paintTitleRow(juce::Graphics& g, juce::Rectangle<float> row)
{
    draw::text(g, title.toUpperCase(), row, juce::Justification::centredLeft, theme().displayInk,
               draw::font(theme(), 8.5f, true, 0.18f));
}

void Display::paint(juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    if (showTitle)
    {
        // Title and caption share this one rectangle, the first aligned left and the second right.
        const juce::Rectangle<float> row{b.getX() + 2.0f, b.getY() + titleRowTop,
                                         std::max(0.0f, b.getWidth() - 4.0f), titleRowHeight};
        paintTitleRow(g, row);
        const auto cap = caption();
        if (cap.isNotEmpty())
            draw::text(g, cap, row, juce::Justification::centredRight,
                       theme().displayInk.withMultipliedAlpha(0.7f),
                       draw::font(theme(), 8.5f, false, 0.18f));
    }

    juce::Graphics::ScopedSaveState state(g);
    // The clip is the whole component, not the glass, so a paintGlass() that must stay inside the
    // glass has to see to that itself.
    g.reduceClipRegion(getLocalBounds());
    paintGlass(g, glass());
}

//==================================================================================================

Spectrum::Spectrum() = default;

void Spectrum::analyse(const float* samples, int count, std::array<float, bins>& out)
{
    // The transform leaves its magnitudes in work, so the whole buffer is cleared before each use.
    std::fill(work.begin(), work.end(), 0.0f);
    if (samples != nullptr && count > 0)
    {
        // The newest samples go to the end of the window. With a count of 1000, the first 3096
        // places stay zero; with more than 4096, the oldest are ignored.
        const int n = std::min(count, size);
        std::copy(samples + (count - n), samples + count, work.begin() + (size - n));
    }
    window.multiplyWithWindowingTable(work.data(), static_cast<size_t>(size));
    fft.performFrequencyOnlyForwardTransform(work.data(), true);

    // 1024 = a quarter of the window's length: the formula's own scale.
    constexpr float scale = 1.0f / 1024.0f;
    for (int k = 0; k < bins; ++k)
    {
        const float m = work[static_cast<size_t>(k)] * scale;
        out[static_cast<size_t>(k)] = m > 0.0f ? std::max(floorDb, 20.0f * std::log10(m)) : floorDb;
    }
}

} // namespace qelmora::hw
