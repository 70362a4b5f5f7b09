#pragma once

// Helpers for tests of drawn components: the unit's theme with its embedded faces, images kept as
// artefacts in the build folder, pixel measures, and mouse events sent through a real window's
// peer (so hit-testing, enter and exit run as they do for a user).

#include "client/hw/look/HwTheme.h"

#include "support/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qmtest
{
inline qelmora::hw::Theme unitTheme()
{
    auto theme = qelmora::hw::Theme::fromJson(
        juce::File(QM_SOURCE_DIR).getChildFile("resources/theme.json").loadFileAsString());
    theme.loadEmbeddedFaces();
    return theme;
}

// Rendered images go beside the test binary, in "artefacts", for a reader to look at.
inline juce::File saveArtefact(const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                            .getParentDirectory()
                            .getChildFile("artefacts");
    folder.createDirectory();
    const auto file = folder.getChildFile(name + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
    return file;
}

inline float luminance(juce::Colour c)
{
    return 0.2126f * c.getFloatRed() + 0.7152f * c.getFloatGreen() + 0.0722f * c.getFloatBlue();
}

// The brightest pixel's luminance inside the area (image pixels).
inline float brightest(const juce::Image& image, juce::Rectangle<int> area)
{
    float best = 0.0f;
    area = area.getIntersection(image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = std::max(best, luminance(image.getPixelAt(x, y)));
    return best;
}

// How many pixels inside the area are brighter than the threshold.
inline int countBrighter(const juce::Image& image, juce::Rectangle<int> area, float threshold)
{
    int count = 0;
    area = area.getIntersection(image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (luminance(image.getPixelAt(x, y)) > threshold)
                ++count;
    return count;
}

inline bool near(juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

inline std::string hex(juce::Colour c)
{
    return c.toDisplayString(true).toStdString();
}

// A top-level window on the (virtual) desktop holding one component at its origin.
class DesktopWindow
{
public:
    DesktopWindow(juce::Component& content, int width, int height) : child(content)
    {
        // The display's pointer away from every window, so nothing starts out hovered.
        juce::Desktop::setMousePosition({1900, 1190});
        window.setSize(width, height);
        window.setOpaque(true);
        window.addAndMakeVisible(content);
        content.setBounds(0, 0, width, height);
        window.addToDesktop(0);
        window.setVisible(true);
        // Focused, as a user's window is: popup menus close when the application is not in
        // front.
        window.setWantsKeyboardFocus(true);
        window.toFront(true);
        window.grabKeyboardFocus();
        // The server maps and focuses the window asynchronously: wait for it, as a user would.
        for (int i = 0; i < 100 && !hasFocus(); ++i)
        {
            pumpMessages(5);
            if (!hasFocus())
                window.grabKeyboardFocus();
        }
    }

    bool hasFocus() const
    {
        auto* peer = window.getPeer();
        return peer != nullptr && peer->isFocused();
    }

    ~DesktopWindow()
    {
        window.removeChildComponent(&child);
        window.removeFromDesktop();
    }

    juce::Component& top() noexcept { return window; }

    void move(juce::Point<float> at) { send(at, {}); }

    void click(juce::Point<float> at,
               juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        send(at, {});
        send(at, button);
        send(at, {});
    }

    void key(const juce::KeyPress& press)
    {
        if (auto* peer = window.getPeer())
            peer->handleKeyPress(press);
    }

private:
    void send(juce::Point<float> at, juce::ModifierKeys mods)
    {
        auto* peer = window.getPeer();
        if (peer == nullptr)
            return;
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                               juce::MouseInputSource::defaultPressure,
                               juce::MouseInputSource::defaultOrientation,
                               juce::Time::currentTimeMillis());
    }

    struct Window : juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    };

    Window window;
    juce::Component& child;
};
} // namespace qmtest
