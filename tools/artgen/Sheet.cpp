/*
 * Draws preview pictures of the plug-in's faceplate and its controls. faceplateAt scales the art
 * to a given width, sketches the badges and lays the knobs and switches over it in their default
 * positions. contactSheet calls it at two widths, sets sampled knob frames and the switch frames
 * to the right, and writes the captions last. Canvases are matched to the layout by index, so
 * knobStrips must follow the order of layout.strips, and switchStrips that of layout.switches.
 */
#include "Art.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace artgen
{
namespace
{
constexpr int baseWidth = 159;
constexpr int margin = 24;
constexpr int gap = 16;
constexpr int captionHeight = 26;
// Must be at least 2, because contactSheet divides by sheetFrames - 1 to spread its samples over a
// strip.
constexpr int sheetFrames = 8;
constexpr float switchSheetScale = 0.7f;

// The plain defaults of the knobs' parameters, so the picture shows the plug-in as it opens.
float plainDefault(const juce::String& id)
{
    static const std::map<juce::String, float> defaults{{"hf_freq", 8.0f}, {"hmf_freq", 3.0f},
                                                        {"hmf_q", 50.0f},  {"lmf_freq", 0.5f},
                                                        {"lmf_q", 50.0f},  {"lf_freq", 120.0f}};
    const auto it = defaults.find(id);
    // An id outside the table gives 0, so a knob that opens at another value needs an entry above.
    return it != defaults.end() ? it->second : 0.0f;
}

int defaultFrame(const Knob& knob)
{
    // The default value becomes an angle, then a fraction of the strip's sweep, then the nearest
    // frame: with 101 frames, a fraction of 0.25 picks frame 25. angleFirst and angleLast must
    // differ, since their difference is the divisor.
    const auto angle = Layout::angleOnScale(knob, plainDefault(knob.id));
    const auto t = (angle - knob.strip.angleFirst) / (knob.strip.angleLast - knob.strip.angleFirst);
    return static_cast<int>(std::nearbyint(t * static_cast<float>(knob.strip.count - 1)));
}

void placeFrame(Canvas& target, const Canvas& strip, const Strip& s, int frame,
                juce::Rectangle<float> area)
{
    if (strip.width() == 0)
        return;
    // Rounds outward to whole pixels, so the frame is stretched slightly rather than cut: 10.3 to
    // 20.6 becomes 10 to 21.
    const auto bounds = area.getSmallestIntegerContainer();
    // Frames are stacked from top to bottom: with 80-pixel frames, frame 3 starts at row 240.
    const auto image = strip.cropped({0, frame * s.frameHeight, s.frameWidth, s.frameHeight});
    target.drawOver(image.resized(bounds.getWidth(), bounds.getHeight()), bounds.getX(),
                    bounds.getY());
}

// A sketch of the badges the faceplate draws over the brand zones, for the picture only.
void drawBadges(Canvas& plate, const Layout& layout, const Marks& marks, const Fonts& fonts,
                float s)
{
    auto image = plate.toImage(false);
    {
        // The inner scope ends this Graphics object before the image is read back into the plate,
        // so that the drawing has reached it.
        juce::Graphics g(image);
        g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        const auto ink = juce::Colour(0xffe6e7e8);
        for (const auto& b : layout.badges)
        {
            const auto area = b.rect * s;
            const auto justification = b.align == "center"  ? juce::Justification::centred
                                       : b.align == "right" ? juce::Justification::centredRight
                                                            : juce::Justification::centredLeft;
            if (b.kind == "emblem")
            {
                const auto m = std::min(area.getWidth(), area.getHeight());
                const auto square = juce::Rectangle<float>(m, m).withCentre(area.getCentre());
                g.setGradientFill(
                    juce::ColourGradient::vertical(juce::Colour(0xff1b1c1f), square.getY(),
                                                   juce::Colour(0xff0b0c0d), square.getBottom()));
                g.fillRoundedRectangle(square, 4.0f);
                g.setColour(juce::Colours::black.withAlpha(0.6f));
                g.drawRoundedRectangle(square, 4.0f, 1.0f);
                const auto logo = marks.mark.toImage(true);
                g.drawImage(logo, square.withSizeKeepingCentre(0.72f * m, 0.72f * m),
                            juce::RectanglePlacement::centred);
            }
            else if (b.kind == "name")
            {
                // A negative nameFrac selects 0.8. A badge 20 pixels high then yields 16 here and
                // a font height of 20.8; from 32.5 pixels up, the limit of 26 holds.
                const auto size =
                    std::min((b.nameFrac >= 0.0f ? b.nameFrac : 0.8f) * area.getHeight(), 26.0f);
                g.setColour(ink.withAlpha(0.9f));
                g.setFont(fonts.condensed(1.3f * size, true).withExtraKerningFactor(0.08f));
                g.drawFittedText("QM-L2", area.toNearestInt(), justification, 1, 0.6f);
            }
            else if (b.kind == "wordmark")
            {
                const auto h = std::min(
                    (b.wordmarkFrac >= 0.0f ? b.wordmarkFrac : 0.6f) * area.getHeight(), 13.0f);
                const auto mark = marks.wordmark.toImage(true);
                const auto w =
                    h * static_cast<float>(mark.getWidth()) / static_cast<float>(mark.getHeight());
                g.setOpacity(0.86f);
                g.drawImage(mark, juce::Rectangle<float>(w, h).withCentre(area.getCentre()));
                g.setOpacity(1.0f);
            }
        }
    }
    plate = Canvas::fromImage(image);
}

void caption(juce::Image& image, const Fonts& fonts, const juce::String& text,
             juce::Rectangle<int> area)
{
    juce::Graphics g(image);
    g.setColour(juce::Colour(0xff8a929c));
    g.setFont(fonts.sans(13.0f, false));
    g.drawText(text, area, juce::Justification::centredLeft, false);
}
} // namespace

Canvas faceplateAt(const Layout& layout, const Canvas& art, const std::vector<Canvas>& knobStrips,
                   const std::vector<Canvas>& switchStrips, const Marks& marks, const Fonts& fonts,
                   int width)
{
    // Pixels per layout unit: an art width of 636 drawn 159 wide gives 0.25.
    const auto s = static_cast<float>(width) / layout.artWidth;
    auto plate = art.resized(width, static_cast<int>(std::lround(layout.artHeight * s)));
    drawBadges(plate, layout, marks, fonts, s);

    for (const auto& knob : layout.knobs)
    {
        // Knobs can share a strip, so the strip is looked up by its image, and the index found in
        // layout.strips serves for knobStrips too.
        size_t index = 0;
        for (size_t i = 0; i < layout.strips.size(); ++i)
            if (layout.strips[i].second.image == knob.strip.image)
                index = i;
        const auto& st = knob.strip;
        // Layout units per frame pixel. The strip's centre point must land on the knob's centre:
        // with drawWidth 40, frameWidth 80 and centreX 40, the left edge is cx - 20.
        const auto cs = st.drawWidth / static_cast<float>(st.frameWidth);
        const juce::Rectangle<float> area(knob.cx - cs * st.centreX, knob.cy - cs * st.centreY,
                                          st.drawWidth, st.drawHeight);
        placeFrame(plate, knobStrips[index], st, defaultFrame(knob), area * s);
    }
    for (size_t i = 0; i < layout.switches.size(); ++i)
    {
        const auto& sw = layout.switches[i];
        const juce::Rectangle<float> area(sw.box.getX(), sw.box.getY(), sw.frames.drawWidth,
                                          sw.frames.drawHeight);
        // A default state past the end is held to the last frame: state 3 of a two-frame switch
        // shows frame 1.
        placeFrame(plate, switchStrips[i], sw.frames,
                   juce::jlimit(0, sw.frames.count - 1, sw.defaultState), area * s);
    }
    return plate;
}

Canvas contactSheet(const Layout& layout, const Canvas& art, const std::vector<Canvas>& knobStrips,
                    const std::vector<Canvas>& switchStrips, const Marks& marks, const Fonts& fonts)
{
    const auto small = faceplateAt(layout, art, knobStrips, switchStrips, marks, fonts, baseWidth);
    const auto large =
        faceplateAt(layout, art, knobStrips, switchStrips, marks, fonts, 2 * baseWidth);

    const auto knobSize = layout.strips.empty() ? 0 : layout.strips.front().second.frameWidth;
    // With plates 159 and 318 pixels wide this is 24 + 159 + 16 + 318 + 32 = 549.
    const auto stripsX = margin + small.width() + gap + large.width() + 2 * gap;
    // The 8 is the space between frames and must match the step in the drawing loop; a knobSize of
    // 64 gives 512 + 56 = 568.
    const auto stripsWidth = sheetFrames * knobSize + (sheetFrames - 1) * 8;
    const auto width = stripsX + stripsWidth + margin;
    const auto height = margin + large.height() + captionHeight + margin;

    Canvas sheet(width, height);
    sheet.fill(fromColour(juce::Colour(0xff16181b)));
    sheet.drawOver(small, margin, margin);
    sheet.drawOver(large, margin + small.width() + gap, margin);

    auto y = margin;
    std::vector<std::pair<juce::String, juce::Rectangle<int>>> captions;
    for (size_t i = 0; i < layout.strips.size(); ++i)
    {
        const auto& st = layout.strips[i].second;
        for (int f = 0; f < sheetFrames; ++f)
        {
            // Multiplying before dividing spreads the samples and reaches both ends: 128 frames
            // give 0, 18, 36, 54, 72, 90, 108 and 127. A strip with fewer than 8 frames repeats
            // some.
            const auto frame = f * (st.count - 1) / (sheetFrames - 1);
            sheet.drawOver(
                knobStrips[i].cropped({0, frame * st.frameHeight, st.frameWidth, st.frameHeight}),
                stripsX + f * (knobSize + 8), y);
        }
        captions.push_back({st.fileName() + ": " + juce::String(st.count) + " frames, " +
                                juce::String(st.angleFirst, 0) + " to " +
                                juce::String(st.angleLast, 0) + " degrees",
                            {stripsX, y + st.frameHeight, stripsWidth, captionHeight}});
        y += st.frameHeight + captionHeight;
    }

    auto x = stripsX;
    auto rowHeight = 0;
    for (size_t i = 0; i < layout.switches.size(); ++i)
    {
        const auto& fr = layout.switches[i].frames;
        const auto fw = static_cast<int>(std::lround(fr.frameWidth * switchSheetScale));
        const auto fh = static_cast<int>(std::lround(fr.frameHeight * switchSheetScale));
        for (int f = 0; f < fr.count; ++f)
        {
            sheet.drawOver(switchStrips[i]
                               .cropped({0, f * fr.frameHeight, fr.frameWidth, fr.frameHeight})
                               .resized(fw, fh),
                           x, y);
            x += fw + 8;
        }
        // x now stands one step past the last frame, so two steps back is the first frame of a
        // two-frame switch. The width covers two frames and the space between them: 92 for an fw
        // of 42.
        captions.push_back({fr.fileName() + ": " + layout.switches[i].states.joinIntoString(", "),
                            {x - 2 * (fw + 8), y + fh, 2 * fw + 8, captionHeight}});
        x += gap;
        rowHeight = std::max(rowHeight, fh);
    }

    captions.push_back(
        {"base size " + juce::String(small.width()) + " x " + juce::String(small.height()),
         {margin, margin + small.height(), small.width() + gap + 40, captionHeight}});
    captions.push_back(
        {"2x",
         {margin + small.width() + gap, margin + large.height(), large.width(), captionHeight}});

    // Text needs a juce::Graphics on an image, so the captions wait until the canvases are placed
    // and one conversion each way is enough.
    auto image = sheet.toImage(false);
    for (const auto& [text, area] : captions)
        caption(image, fonts, text, area);
    return Canvas::fromImage(image);
}

} // namespace artgen
