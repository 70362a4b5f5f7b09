#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Collects every area a component and its children ask to have drawn again, at the level of the
// component it is installed on (as its cached image, which only forwards: the component still
// paints itself). Lets a test count repaint requests and a benchmark paint exactly what a window
// system would be asked to paint, without a window.
namespace qmtest
{
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    // The component owns it from here on.
    static RepaintRecorder& installOn(juce::Component& c)
    {
        auto* recorder = new RepaintRecorder(c);
        c.setCachedComponentImage(recorder);
        return *recorder;
    }

    void paint(juce::Graphics& g) override { component.paintEntireComponent(g, false); }
    bool invalidateAll() override { return invalidate(component.getLocalBounds()); }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        ++requests;
        dirty.add(area.getIntersection(component.getLocalBounds()));
        return true;
    }
    void releaseResources() override {}

    // Paints what was asked for since the last call into image (the component's size times
    // scale), as a window's repaint does, and forgets it; false when nothing was asked for.
    bool paintDirty(juce::Image& image, float scale)
    {
        if (dirty.isEmpty())
            return false;
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        g.reduceClipRegion(dirty);
        dirty.clear();
        component.paintEntireComponent(g, false);
        return true;
    }

    juce::RectangleList<int> dirty;
    int requests = 0;

private:
    explicit RepaintRecorder(juce::Component& c) : component(c) {}

    juce::Component& component;
};
} // namespace qmtest
