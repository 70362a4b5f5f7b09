#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "client/hw/processor/HwUiFeed.h"
#include "client/hw/face/HwFaceHost.h"
#include "client/hw/face/HwFaceLayout.h"

#include <functional>
#include <memory>

// One control of the faceplate (a knob, selector, lever, toggle, needle meter or lamp placed over
// the panel art) or of the display unit's strip (a key or a segmented switch), built from one
// ControlSpec.
//
// Binding: a control shows and sets one host parameter, or, when
// its param reads "view:<name>", an integer view property of the processor. A position is the
// bound value as 0..1: the normalised value (1 - value when inverted), lit or not for a lit-value
// button, the masked bits of a discrete index for a bit-mask control, index / (n - 1) for a view
// property.
//
// Gestures: a knob drag is one host gesture from mouse down to mouse up; a run of wheel steps is
// one, closed 650 ms after the last step; every other change is a complete gesture of its own.
// At most one gesture is open at a time: a press closes an open wheel gesture first, and a
// control destroyed with one open closes it, so no host is left recording automation. The undo
// history checkpoints on gesture starts, so each of these is one undo step; the override click,
// which changes two parameters, takes its own checkpoint and suspends the others.
//
// Threads: message thread only. The control listens to no parameter: a host's automation comes on
// its audio thread, where nothing of the editor may run. The UI tick (feed) reads what the
// control shows and repaints when that changed; a change made here repaints at once.
namespace qelmora::hw
{

class Processor;
class LookAndFeel;

class FaceControl : public juce::Component, public juce::SettableTooltipClient, public juce::Timer
{
public:
    enum class Mode : int
    {
        panel = 0,    // on the faceplate
        key = 1,      // an on/off key in the display unit's strip
        segments = 2, // a segmented switch in the display unit's strip
    };

    using ImageLoader = std::function<juce::Image(const juce::String&)>;

    // hasArt: the faceplate shows its panel art, so the control leaves out what the art shows.
    // The loader may be empty (the display unit's strip): the control then draws vectors.
    FaceControl(Processor& processor, FaceHost& host, const LookAndFeel& lookAndFeel,
                const ControlSpec& spec, bool hasArt, const ImageLoader& imageLoader);
    ~FaceControl() override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool hitTest(int x, int y) override;
    void paint(juce::Graphics& g) override;
    void timerCallback() override;

    //==============================================================================================
    // Binding and positions

    // A knob, selector, lever, toggle or lamp bound to a parameter or a view property.
    bool isInteractive() const;
    bool isViewBound() const;
    juce::String viewKey() const; // the view property's name; empty when not view-bound
    int numPositions() const;
    float position() const;
    // Sets the bound value from a position (clamped to 0..1): a complete gesture, or a part of
    // the open one.
    void setPosition(float p, bool completeGesture);
    bool isLit() const;
    // A lit-value button's click; Shift sets only its override parameter.
    void click(bool shift);
    // Drawing angle of a position, radians clockwise from twelve o'clock.
    float angleFor(float p) const;
    // Angle of a plain parameter value on the knob's printed scale, degrees; needs a scale.
    float legendDegrees(float plainValue) const;
    // Segment of a segmented switch under x, component pixels.
    int segmentAt(float x) const;

    //==============================================================================================
    // Meters and lamps

    // The meter's mode: the view-selected entry of modes when source is view-bound, else source.
    juce::String vuMode() const;
    float positionForDb(float db) const;
    float restValue() const;
    float vuDeflectionTarget(const UiFeed& feed) const;
    // Moves a needle, takes a lamp's level, and refreshes; called once per UI tick. True when
    // the control repainted.
    bool feed(const UiFeed& feed);
    // Repaints (and renews a hovered tooltip) when what the control shows changed since the
    // last call; true when it did.
    bool refresh();
    bool lampIsLit() const;

    //==============================================================================================
    // Drawing

    // The filmstrip frame a knob, selector, lever, toggle or meter shows now: of its strip when
    // usable, else of its filmstrip image; -1 when it draws neither.
    int frameIndex() const;
    bool paintFrame(juce::Graphics& g, int index);
    void paintKnob(juce::Graphics& g, juce::Rectangle<float> bounds);
    void paintLever(juce::Graphics& g, juce::Rectangle<float> bounds);
    void paintToggle(juce::Graphics& g, juce::Rectangle<float> bounds) { paintLever(g, bounds); }
    void paintVu(juce::Graphics& g, juce::Rectangle<float> bounds);
    void paintLamp(juce::Graphics& g, juce::Rectangle<float> bounds);
    void paintStripKey(juce::Graphics& g, juce::Rectangle<float> bounds);
    void paintSegments(juce::Graphics& g, juce::Rectangle<float> bounds);

    float needlePosition() const noexcept { return needlePos; }
    float needleVelocity() const noexcept { return needleVel; }
    bool gestureOpen() const noexcept { return dragging || wheelGesture; }

    //==============================================================================================
    Processor& processor;
    FaceHost& host;
    const LookAndFeel& lookAndFeel;
    const ControlSpec spec;
    juce::RangedAudioParameter* parameter = nullptr;
    juce::Image filmstripImage, capImage, stripImage;

    // Set by the owner right after construction.
    juce::Image faceMark;                // maker mark shown in a meter window
    juce::Rectangle<float> faceMarkArea; // art pixels
    const bool hasArt;
    bool offPanel = false;
    Mode mode = Mode::panel;
    juce::String keyText;
    juce::Colour ink{juce::Colours::white};
    float pxScale = 0.5f; // component pixels per art pixel

    static constexpr int wheelGestureMs = 650;

private:
    // What the control shows, compared from tick to tick.
    struct Shown
    {
        float position = -1.0f;
        bool lit = false;
        float needle = 0.0f;
        const juce::String* mode = nullptr;
        bool operator==(const Shown& o) const
        {
            return position == o.position && lit == o.lit && needle == o.needle && mode == o.mode;
        }
    };
    Shown shownNow() const;
    // The parameter's value; the bypass reads as on while the host bypasses the plug-in.
    float shownValue() const;
    // Gestures and values from the editor, on the message thread; the undo history checkpoints.
    void beginEdit();
    void endEdit();
    void setPlain(float plain, bool completeGesture); // only when the value changes
    void show();                                      // repaints, renews a hovered tooltip

    juce::Point<float> centre() const;    // rotation centre, component pixels
    juce::Point<float> artOrigin() const; // top left of the art area, art pixels
    int discreteSteps() const;            // the bound parameter's steps for bit masks
    int viewIndex() const;                // the view property, unclamped
    float overrideValue() const;          // -1 without an override parameter
    void endWheelGesture();
    void refreshTooltip();
    const juce::String& currentMode() const;

    juce::Identifier paramView, sourceView; // the view properties named by param and source

    float dragStartPos = 0.0f;
    juce::Point<float> dragStart;
    juce::Point<float> dragLast; // the previous drag event, where a change of Shift re-anchors
    bool dragFine = false;       // Shift was held at the previous drag event
    bool dragging = false;
    bool wheelGesture = false;
    float lampDb = -120.0f;
    bool lampDbValid = false;
    float needlePos = 0.0f, needleVel = 0.0f;
    juce::RangedAudioParameter* bypass = nullptr;
    bool showsBypass = false; // bound to the bypass parameter
    enum class LampSource
    {
        none,  // no "kind:x" source
        gr,    // "gr:x"
        level, // "in:x", "out:x"
        param, // "param:x"
        other, // another kind: never lit
    };
    LampSource lampSource = LampSource::none;
    float lampThreshold = 0.0f;
    juce::RangedAudioParameter* lampParam = nullptr;
    Shown lastShown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FaceControl)
};

} // namespace qelmora::hw
