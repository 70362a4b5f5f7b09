#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "client/hw/processor/HwUiFeed.h"
#include "client/hw/face/HwFaceControl.h"
#include "client/hw/face/HwFaceHost.h"
#include "client/hw/face/HwFaceLayout.h"
#include "client/hw/unit/HwUnitSpec.h"

#include <memory>
#include <vector>

// The unit's panel as the user sees it: the panel art stretched over the bounds, the brand badges
// drawn over the art's blank brand areas, one FaceControl per layout control placed over the art
// and scaled with it, and the MIDI-learn marks over everything. Without art it draws a generated
// placeholder panel and the controls draw their full vector look.
//
// Scale: one factor s = width / the layout's art width maps art pixels to component pixels; the
// editor may size the faceplate anywhere from half to three times its base size. The art and
// the filmstrips are much larger than they are ever shown, so they are drawn from copies reduced
// by area averaging to the nearest level above the size on screen: sharp at every size, without
// the aliasing of sampling a large image sparsely. Controls sit on whole pixels that cover their
// art area, so art and controls never part when the size changes.
//
// Threads: message thread only. Constructed and owned by the editor; feed is called from the
// editor's UI tick; controls reach the processor through their own attachments.
namespace qelmora::hw
{

class Processor;
class LookAndFeel;

class Faceplate : public juce::Component
{
public:
    Faceplate(Processor& processor, FaceHost& host, const LookAndFeel& lookAndFeel,
              const FaceSpec& face, const FaceLayout& layout);
    ~Faceplate() override;

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

    // The plate colour the display unit matches: the median by brightness of opaque samples from
    // the art's top band, or the theme's panel colour without art or samples.
    juce::Colour finish() const;
    // Dark or light ink for marks over that part of the art (art pixels).
    juce::Colour inkFor(juce::Rectangle<float> artRect) const;

    void paintBrand(juce::Graphics& g);
    void paintPlaceholder(juce::Graphics& g);

    // The first control with exactly this id, or null.
    FaceControl* control(const juce::String& id) const;
    // A control's art area in component pixels.
    juce::Rectangle<float> areaOf(const ControlSpec& spec) const;
    // Moves needles and lamps; the editor's UI tick.
    void feed(const UiFeed& feed);

    // Component pixels per art pixel: the width over the art width, at most maxScale (an art a
    // fraction of a pixel wide would otherwise blow every measure up without bound).
    float scale() const;
    static constexpr float maxScale = 64.0f;
    bool hasArt() const noexcept { return art.isValid(); }
    const FaceLayout& getLayout() const noexcept { return layout; }
    std::vector<FaceControl*> getControls() const;

    // The pixels finish() chooses from: the art's top band, every pixel with alpha of at least
    // 201, made opaque, in scan order.
    static std::vector<juce::Colour> plateSamples(const juce::Image& art);

    Processor& processor;
    FaceHost& host;
    const LookAndFeel& lookAndFeel;

private:
    // Art pixels to the art image's pixels (the art may be drawn at a higher density).
    float imageScale() const;
    juce::Font plateFont(float height, bool bold) const;
    void chooseImageLevels(float pixelScale);

    FaceLayout layout;
    juce::Image art;
    std::vector<std::unique_ptr<FaceControl>> controls;

    // Reduced copies of the art and of each control's filmstrip, smallest last.
    struct Levels;
    std::unique_ptr<Levels> levels;
    juce::Image shownArt; // the level the art is drawn from at the current size
    juce::Image plate;    // art and brand at the current size on screen, in its pixels
    // Beyond this many pixels (three times the base size on a dense display is under half of
    // it) the plate is not kept but drawn on every paint.
    static constexpr juce::int64 maxPlatePixels = 8 << 20;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Faceplate)
};

} // namespace qelmora::hw
