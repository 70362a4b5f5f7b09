#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "client/hw/processor/HwUiFeed.h"
#include "client/hw/look/HwLookAndFeel.h"
#include "client/hw/unit/HwUnitSpec.h"

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The base of every analyser and curve panel of the display unit: an optional title row and,
// below it, the glass whose content each kind paints. A display reaches the processor only through
// the three callbacks that the display unit binds (view properties and parameter lookup), so a
// display can be built and drawn without one.
//
// Message thread only: feed() and paintGlass() do the display's work; neither may allocate in a
// steady tick.

namespace qelmora::hw
{

class Display : public juce::Component
{
public:
    using TraceKeys = std::vector<std::pair<juce::String, juce::String>>; // (label, view key)

    Display(const LookAndFeel& lf, const juce::String& displayTitle, bool titleShown);
    ~Display() override;

    // Once per UI tick.
    virtual void feed(const UiFeed& feed) = 0;
    // True when feed() reads the sample histories.
    virtual bool wantsSamples() const { return false; }
    // A fixed width in pixels, or 0 to share the free width.
    virtual float preferredWidth() const { return 0.0f; }
    // Traces the user may switch, as trace chips of the display unit.
    virtual TraceKeys traceKeys() const { return {}; }
    virtual void paintGlass(juce::Graphics& g, juce::Rectangle<float> glassArea) = 0;
    // Drawn at the right of the title row.
    virtual juce::String caption() const { return {}; }
    virtual void paintTitleRow(juce::Graphics& g, juce::Rectangle<float> row);

    void paint(juce::Graphics& g) override;

    // The content area below the title row; never negative in size.
    juce::Rectangle<float> glass() const;
    // A grid label in the display ink.
    void drawGridLabel(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       juce::Justification justification) const;
    // A switchable trace counts as on while its view property is unset or unbound.
    bool traceOn(const juce::String& key) const;

    const Theme& theme() const noexcept { return lookAndFeel.theme; }

    bool showTitle = true;
    std::function<juce::var(const juce::String& key, const juce::var& fallback)> getView;
    std::function<void(const juce::String& key, const juce::var& value)> setView;
    std::function<juce::RangedAudioParameter*(const juce::String& id)> findParam;
    const LookAndFeel& lookAndFeel;
    juce::String title;
    int feedCount = 0; // feed() calls that found work

    static constexpr float titleRowTop = 4.0f, titleRowHeight = 12.0f;
};

// Drawing helpers shared by the display unit and every display kind.
namespace draw
{
// Theme::font with extra letter spacing; the typeface is kept (see HwTheme.h).
juce::Font font(const Theme& theme, float height, bool bold, float kerning = 0.0f);
// One line of text with an ellipsis when it does not fit.
void text(juce::Graphics& g, const juce::String& s, juce::Rectangle<float> area,
          juce::Justification justification, juce::Colour colour, const juce::Font& f);
// Black ink on a bright plate, white on a dark one.
bool isBright(juce::Colour c) noexcept;
} // namespace draw

// The newest samples of a history as a 2048-bin dB spectrum (4096-point Hann window, bins of
// sampleRate / 4096, floored at -140 dB). Works in place: analyse() allocates nothing.
class Spectrum
{
public:
    static constexpr int order = 12;
    static constexpr int size = 1 << order;
    static constexpr int bins = size / 2;
    static constexpr float floorDb = -140.0f;

    Spectrum();
    void analyse(const float* samples, int count, std::array<float, bins>& out);

private:
    juce::dsp::FFT fft{order};
    juce::dsp::WindowingFunction<float> window{static_cast<size_t>(size),
                                               juce::dsp::WindowingFunction<float>::hann, true};
    std::array<float, 2 * size> work{};
};

// The display of a kind, or null for a kind not known here.
std::unique_ptr<Display> makeDisplay(DisplayKind kind, const LookAndFeel& lf, const FaceSpec& face);

} // namespace qelmora::hw
