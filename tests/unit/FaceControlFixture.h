#pragma once

#include <gtest/gtest.h>

#include "client/hw/face/HwFaceControl.h"
#include "client/hw/face/HwFaceLayout.h"
#include "client/hw/look/HwLookAndFeel.h"
#include "client/hw/processor/HwProcessor.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ProcessorParams.h"
#include "tests/support/StandInFaceHost.h"
#include "tests/unit/ProcessorTestPort.h"
#include "units/ombrix/OmbrixUnit.h"

#include <memory>
#include <thread>
#include <vector>

// Faceplate controls as a user meets them: a real control in a real window on the (virtual)
// display, driven by mouse events handed to the window's peer as the windowing system would.
namespace facetest
{
using qelmora::hw::ControlSpec;
using qelmora::hw::FaceControl;
using qelmora::hw::Processor;

using FakeHost = qmtest::StandInFaceHost;

// What a host sees of one parameter: its gestures and the changes inside and outside them.
struct GestureCounter final : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter(juce::AudioProcessorParameter& p) : param(p)
    {
        param.addListener(this);
    }
    ~GestureCounter() override { param.removeListener(this); }

    void parameterValueChanged(int, float) override
    {
        ++changes;
        if (depth == 0)
            ++changesOutside;
        else
            changedThisGesture = true;
    }
    void parameterGestureChanged(int, bool starting) override
    {
        if (starting)
        {
            ++begins;
            maxDepth = std::max(maxDepth, ++depth);
            changedThisGesture = false;
        }
        else
        {
            ++ends;
            --depth;
            if (changedThisGesture)
                ++gesturesWithChanges;
            changedThisGesture = false;
        }
    }

    juce::AudioProcessorParameter& param;
    int begins = 0, ends = 0, depth = 0, maxDepth = 0;
    int changes = 0, changesOutside = 0, gesturesWithChanges = 0;
    bool changedThisGesture = false;
};

// The unit's parameters plus three that only tests bind: an 8-step choice, a continuous "mix"
// and a switch "auto" (an override).
inline std::unique_ptr<Processor> makeProcessor()
{
    auto unit = ombrix::makeUnit();
    qelmora::hw::ParamSpec mode;
    mode.id = "mode";
    mode.name = "Mode";
    mode.kind = qelmora::hw::ParamSpec::choice;
    mode.choices = {"0", "1", "2", "3", "4", "5", "6", "7"};
    mode.max = 7.0f;
    mode.decimals = 0;
    qelmora::hw::ParamSpec mix;
    mix.id = "mix";
    mix.name = "Mix";
    qelmora::hw::ParamSpec automatic;
    automatic.id = "auto";
    automatic.name = "Auto";
    automatic.kind = qelmora::hw::ParamSpec::toggle;
    unit.params.push_back(mode);
    unit.params.push_back(mix);
    unit.params.push_back(automatic);
    auto log = std::make_shared<qmtest::PortLog>();
    const auto numValues = static_cast<int>(unit.params.size());
    unit.makePort = [log, numValues]
    { return std::make_unique<qmtest::DelayPort>(log, numValues); };
    return std::make_unique<Processor>(std::move(unit));
}

using qmtest::param;

// A knob of radius 50 art pixels centred at (50, 50), with no strip: a 50-pixel component at
// the default pxScale of 0.5.
inline ControlSpec knobSpec(const char* param = "hfGain")
{
    ControlSpec s;
    s.id = "knob";
    s.param = param;
    s.kind = ControlSpec::knob;
    s.cx = s.cy = s.r = 50.0f;
    return s;
}

// A switch control in a 60 x 30 art-pixel box.
inline ControlSpec switchSpec(ControlSpec::Kind kind, const char* param, int positions = 2)
{
    ControlSpec s;
    s.id = "switch";
    s.param = param;
    s.kind = kind;
    s.positions = positions;
    s.bounds = {0.0f, 0.0f, 60.0f, 30.0f};
    s.cx = 30.0f;
    s.cy = 15.0f;
    s.r = 15.0f;
    return s;
}

inline qelmora::hw::FaceLayout unitLayout(const Processor& p)
{
    juce::StringArray ids;
    for (auto* prm : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(prm))
            ids.add(ranged->getParameterID());
    return qelmora::hw::FaceLayout::parse(p.unitSpec.face.controlsJson, ids,
                                          p.unitSpec.face.bindings);
}

// A window on the display holding controls, and a mouse that reaches them through its peer.
class ControlWindow
{
public:
    ControlWindow()
    {
        window.setBounds(0, 0, 600, 400);
        window.setVisible(true);
        window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    }

    ~ControlWindow()
    {
        // The mouse leaves before the window goes.
        moveTo(nullptr, {-50.0f, -50.0f});
        controls.clear();
        window.removeFromDesktop();
    }

    FaceControl& add(Processor& p, const ControlSpec& spec, float pxScale = 0.5f,
                     bool hasArt = false, const FaceControl::ImageLoader& loader = {})
    {
        auto c = std::make_unique<FaceControl>(p, host, look, spec, hasArt, loader);
        c->pxScale = pxScale;
        const auto area = spec.artArea();
        c->setBounds(juce::Rectangle<float>(area.getX() * pxScale, area.getY() * pxScale,
                                            area.getWidth() * pxScale, area.getHeight() * pxScale)
                         .getSmallestIntegerContainer()
                         .withPosition(20, 20));
        window.addAndMakeVisible(*c);
        controls.push_back(std::move(c));
        return *controls.back();
    }

    void destroy(FaceControl& c)
    {
        for (auto it = controls.begin(); it != controls.end(); ++it)
            if (it->get() == &c)
            {
                controls.erase(it);
                return;
            }
    }

    // Mouse actions at a point of a control, in its own pixels.
    void press(FaceControl& c, juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        send(c, at, mods.withFlags(buttonOf(mods)));
        held = buttonOf(mods);
    }
    void dragTo(FaceControl& c, juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        send(c, at, mods.withFlags(held));
    }
    void release(FaceControl& c, juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        send(c, at, mods.withoutMouseButtons());
        held = 0;
    }
    void click(FaceControl& c, juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        time += 1000; // apart from any earlier click
        press(c, at, mods);
        release(c, at, mods);
    }
    void doubleClick(FaceControl& c, juce::Point<float> at)
    {
        click(c, at);
        press(c, at);
        release(c, at);
    }
    void wheel(FaceControl& c, float deltaY, juce::ModifierKeys mods = {})
    {
        juce::MouseWheelDetails w{};
        w.deltaY = deltaY;
        juce::ModifierKeys::currentModifiers = mods;
        peer().handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse,
                                toPeer(c, centreOf(c)), time += 10, w);
        juce::ModifierKeys::currentModifiers = {};
    }
    // The display's own pointer stays where it is: tests run side by side on one display, and
    // a pointer moved over another test's window would reach it.
    void moveTo(FaceControl* c, juce::Point<float> at)
    {
        const auto p = c != nullptr ? toPeer(*c, at) : at;
        peer().handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, p, {}, 0.0f, 0.0f,
                                time += 10);
    }

    static juce::Point<float> centreOf(const FaceControl& c)
    {
        return c.getLocalBounds().toFloat().getCentre();
    }

    juce::ComponentPeer& peer() { return *window.getPeer(); }

    FakeHost host{"tip "};
    qelmora::hw::LookAndFeel look{qelmora::hw::Theme()};
    juce::Component window;
    std::vector<std::unique_ptr<FaceControl>> controls;

private:
    static int buttonOf(juce::ModifierKeys mods)
    {
        return mods.isRightButtonDown() ? juce::ModifierKeys::rightButtonModifier
                                        : juce::ModifierKeys::leftButtonModifier;
    }
    juce::Point<float> toPeer(FaceControl& c, juce::Point<float> at)
    {
        return window.getLocalPoint(&c, at);
    }
    // Keyboard modifiers reach mouse events through the framework's record of the keyboard, as
    // when the windowing system reports them.
    void send(FaceControl& c, juce::Point<float> at, juce::ModifierKeys mods)
    {
        juce::ModifierKeys::currentModifiers = mods;
        peer().handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, toPeer(c, at), mods,
                                0.0f, 0.0f, time += 10);
        juce::ModifierKeys::currentModifiers = {};
    }

    juce::int64 time = juce::Time::currentTimeMillis();
    int held = 0;
};

} // namespace facetest
