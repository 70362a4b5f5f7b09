/*
 * Draws one badge of a layout (wordmark, model name, tagline, description, vertical text or
 * emblem) into a rectangle in pixels. paintBadge chooses by the badge's kind: vertical text and
 * the emblem are painted at once, while the other kinds become a list of Part rows that
 * paintStacked measures and then draws from top to bottom. The rows are built before any is drawn
 * because centring or bottom alignment needs the height of the whole stack. Sizes start as
 * fractions of the area and are capped in pixels, and a negative number in the badge selects the
 * default written at the place of use.
 */
#include "client/hw/face/HwBadge.h"

#include "client/hw/look/HwBrand.h"
#include "client/hw/face/HwImageLevels.h"
#include "client/hw/look/HwTheme.h"

#include <functional>

namespace qelmora::hw
{
namespace
{
constexpr float autoTaglineHeight = 28.0f; // pixels from which an "auto" tagline shows
constexpr float wordmarkCap = 13.0f;       // the wordmark is never drawn taller
constexpr float textCap = 26.0f;
constexpr float descCap = 9.0f;
constexpr float fontPerLine = 1.3f; // font height per line size: room for ascenders and descenders
constexpr float lineBleed = 2.0f;   // pixels a text box reaches above and below its part
constexpr float minimumTextScale = 0.6f;
constexpr float darkInkBelow = 0.5f; // perceived brightness under which ink counts as dark

// Zero is a real setting and is kept, so an opacity of 0 stays invisible; a negative number, or
// NaN, takes the fallback.
float orDefault(float own, float fallback)
{
    return own >= 0.0f ? own : fallback;
}

juce::Justification justificationOf(const FaceLayout::Badge& b)
{
    if (b.align == "center")
        return juce::Justification::centred;
    if (b.align == "right")
        return juce::Justification::centredRight;
    // Every other align text, the empty one included, reads as left.
    return juce::Justification::centredLeft;
}

juce::Font badgeFont(const FaceLayout::Badge& b, const Theme& theme, float height, bool bold)
{
    // The emptiness test keeps a badge that names no font from matching a theme whose condensed
    // family is empty too.
    if (b.font.isNotEmpty() && b.font == theme.condensedFamily)
    {
        const auto& face = bold ? theme.condensedBold : theme.condensedRegular;
        if (face != nullptr)
            return juce::Font(face).withHeight(height);
    }
    // Also reached when the condensed family was asked for but the theme holds no typeface for
    // that weight.
    return theme.font(height, bold);
}

juce::Image wordmarkFor(juce::Colour ink)
{
    // The ink only chooses between two ready images and does not tint them; a brightness of
    // exactly 0.5 counts as light.
    return ink.getPerceivedBrightness() < darkInkBelow ? brandWordmarkInk() : brandWordmark();
}

// One line of text fitted into a box, its glyphs placed with float precision.
void drawLine(juce::Graphics& g, const juce::String& text, juce::Font font, float kerning,
              juce::Rectangle<float> box, juce::Justification justification, juce::Colour colour)
{
    if (text.isEmpty() || box.isEmpty())
        return;
    // The font came in by value, so the kerning stays on this copy.
    font.setExtraKerningFactor(kerning);
    juce::GlyphArrangement glyphs;
    // One line at most: text too long for the box is squeezed to 0.6 of its width before it is
    // shortened.
    glyphs.addFittedText(font, text, box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                         justification, 1, minimumTextScale);
    g.setColour(colour);
    glyphs.draw(g);
}

// What every part of a stacked badge draws with: the badge's ink and font, and its alignment.
struct BadgeStyle
{
    // References, not copies: a BadgeStyle, and each draw closure that captures one, must not
    // outlive the badge and theme given to paintBadge.
    const FaceLayout::Badge& b;
    const Theme& theme;
    juce::Justification justification;
};

// One row of a stacked badge: its height, the gap above it, and what it draws into its row.
struct Part
{
    float height = 0.0f;
    float gap = 0.0f;
    std::function<void(juce::Graphics&, juce::Rectangle<float>)> draw;
};

// Lays the text out as a horizontal line and turns it a quarter about the area's centre. In an
// area 20 wide and 100 tall the line size is 0.42 * 20 = 8.4 and the font 10.92 pixels high.
void paintVerticalText(juce::Graphics& g, const FaceLayout::Badge& b, juce::Rectangle<float> area,
                       const Theme& theme, const juce::String& model, const juce::String& kind)
{
    // Only "desc" shows the badge's own value or, when that is empty, the kind; any other text
    // shows the model.
    const auto text = b.text == "desc"
                          ? (b.textValue.isNotEmpty() ? b.textValue : kind).toUpperCase()
                          : model.toUpperCase();
    // Taken from the width, because after the turn the area's width is the height of the line.
    const auto size = std::min(orDefault(b.textFrac, 0.42f) * area.getWidth(), textCap);
    const auto font = badgeFont(b, theme, fontPerLine * size, true);
    const auto centre = area.getCentre();
    // Positive angles turn clockwise on screen, so "up" reads from bottom to top and anything else
    // from top to bottom.
    const auto angle = juce::MathConstants<float>::halfPi * (b.direction == "up" ? -1.0f : 1.0f);
    // Restores the transform on return, so badges painted later are not rotated.
    juce::Graphics::ScopedSaveState state(g);
    g.addTransform(juce::AffineTransform::rotation(angle, centre.x, centre.y));
    // Width and height are swapped, so that the turned box covers the area exactly: 100 by 20
    // becomes 20 by 100 around the same centre.
    const auto box = juce::Rectangle<float>(area.getHeight(), area.getWidth()).withCentre(centre);
    drawLine(g, text, font, orDefault(b.spacing, 0.18f), box, juce::Justification::centred,
             b.ink.withMultipliedAlpha(orDefault(b.opacity, 0.9f)));
}

// Shared by the tile's fill and its border, so that their corners coincide.
constexpr float emblemCorner = 4.0f;

// The emblem's square: the largest that fits the area, centred in it.
juce::Rectangle<float> emblemSquare(juce::Rectangle<float> area)
{
    const auto m = std::min(area.getWidth(), area.getHeight());
    return juce::Rectangle<float>(m, m).withCentre(area.getCentre());
}

// The gradient runs between the square's own top and bottom, so the tile shades alike wherever it
// stands.
void paintEmblemTile(juce::Graphics& g, juce::Rectangle<float> square)
{
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(0xff1b1c1f), square.getY(),
                                                     juce::Colour(0xff0b0c0d), square.getBottom()));
    g.fillRoundedRectangle(square, emblemCorner);
}

// A one-pixel light along the tile's top edge, short of its rounded corners.
void paintEmblemHighlight(juce::Graphics& g, juce::Rectangle<float> square)
{
    g.setColour(juce::Colours::white.withAlpha(0.18f));
    // Three pixels are left free at either side; the maximum keeps the width from going negative
    // on a tile narrower than 6 pixels.
    g.fillRect(juce::Rectangle<float>(square.getX() + 3.0f, square.getY() + 1.0f,
                                      std::max(0.0f, square.getWidth() - 6.0f), 1.0f));
}

// The stroke is centred on the outline, so half a pixel of it lies outside the square.
void paintEmblemBorder(juce::Graphics& g, juce::Rectangle<float> square)
{
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.drawRoundedRectangle(square, emblemCorner, 1.0f);
}

// The maker's mark, 0.72 of the tile wide, centred on it.
void paintEmblemMark(juce::Graphics& g, juce::Rectangle<float> square)
{
    const auto mark = brandMark();
    // Without an image the tile stays bare; the division by the image's width below relies on this
    // return.
    if (!mark.isValid())
        return;
    const auto w = 0.72f * square.getWidth();
    // Keeps the image's proportions: a 200 by 100 mark on a 50 pixel tile is drawn 36 by 18.
    const auto h = w * static_cast<float>(mark.getHeight()) / static_cast<float>(mark.getWidth());
    drawImageSharp(g, mark, juce::Rectangle<float>(w, h).withCentre(square.getCentre()));
}

// Painted from back to front: the tile would cover the light, the border and the mark if it came
// later.
void paintEmblem(juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto square = emblemSquare(area);
    paintEmblemTile(g, square);
    paintEmblemHighlight(g, square);
    paintEmblemBorder(g, square);
    paintEmblemMark(g, square);
}

// The maker's wordmark as tall as its row allows, placed by the badge's alignment.
void paintWordmark(juce::Graphics& g, const BadgeStyle& style, float opacity,
                   juce::Rectangle<float> r)
{
    const auto mark = wordmarkFor(style.b.ink);
    // The aspect below divides by the image's height, which an invalid image has as 0.
    if (!mark.isValid() || r.isEmpty())
        return;
    const auto aspect = static_cast<float>(mark.getWidth()) / static_cast<float>(mark.getHeight());
    // A row too narrow limits the width, and the height is then taken back from it to keep the
    // proportions. With an aspect of 8, a row 13 tall and 80 wide gives 80 by 10 rather than 104
    // by 13.
    const auto w = std::min(r.getHeight() * aspect, r.getWidth());
    const auto h = w / aspect;
    // Centred both ways first; left and right alignment then replace only the horizontal place.
    auto box = juce::Rectangle<float>(w, h).withCentre(r.getCentre());
    if (style.justification == juce::Justification::centredLeft)
        box.setX(r.getX());
    else if (style.justification == juce::Justification::centredRight)
        box.setX(r.getRight() - w);
    // Images take the context's opacity, which is put back to full afterwards because the same
    // context goes on to the next row.
    g.setOpacity(opacity);
    drawImageSharp(g, mark, box);
    g.setOpacity(1.0f);
}

// The model in bold and the tagline after it in a smaller regular face, on one line.
void paintInlineNameAndTagline(juce::Graphics& g, const BadgeStyle& style,
                               const juce::String& model, const juce::String& tagline, float size,
                               juce::Rectangle<float> r)
{
    const auto& b = style.b;
    const auto kerning = orDefault(b.spacing, 0.14f);
    auto bold = badgeFont(b, style.theme, fontPerLine * size, true);
    auto regular = badgeFont(b, style.theme, 0.82f * fontPerLine * size, false);
    // Set before the widths are measured, or the tagline would be placed as if the letters stood
    // closer together.
    bold.setExtraKerningFactor(kerning);
    regular.setExtraKerningFactor(kerning);
    const auto first = model.toUpperCase();
    const auto w1 = bold.getStringWidthFloat(first);
    const auto w2 = regular.getStringWidthFloat(tagline);
    // The gap between the two texts is 0.7 of the line size, the same amount that offsets the
    // tagline when it is drawn.
    const auto total = w1 + 0.7f * size + w2;
    auto x = r.getX();
    if (style.justification == juce::Justification::centred)
        x = r.getCentreX() - total / 2.0f;
    else if (style.justification == juce::Justification::centredRight)
        x = r.getRight() - total;
    // Both texts on one baseline: boxes of one height, aligned at their bottoms.
    const auto top = r.getY() - lineBleed;
    const auto height = r.getHeight() + 2.0f * lineBleed;
    g.setColour(b.ink.withMultipliedAlpha(orDefault(b.opacity, 0.92f)));
    g.setFont(bold);
    // The box is 2 pixels wider than the measured text, so that rounding does not cut the last
    // letter.
    g.drawText(first, juce::Rectangle<float>(x, top, w1 + lineBleed, height),
               juce::Justification::bottomLeft, false);
    g.setFont(regular);
    g.drawText(tagline, juce::Rectangle<float>(x + w1 + 0.7f * size, top, w2 + lineBleed, height),
               juce::Justification::bottomLeft, false);
}

// A text line part: its font is 1.3 times the line size, its box bleeds 2 pixels each way.
Part textLine(const BadgeStyle& style, const juce::String& text, float size, bool bold,
              float kerning, float alpha, float gap)
{
    Part part;
    // The row counts the bare line size, so font and box reach into the space around it: a size of
    // 10 takes a row of 10, a 13 pixel font and a 14 pixel box.
    part.height = size;
    part.gap = gap;
    // Captured by value, since the closure runs from paintStacked after this call has returned.
    part.draw =
        [style, text, size, bold, kerning, alpha](juce::Graphics& g, juce::Rectangle<float> r)
    {
        drawLine(g, text, badgeFont(style.b, style.theme, fontPerLine * size, bold), kerning,
                 r.expanded(0.0f, lineBleed), style.justification,
                 style.b.ink.withMultipliedAlpha(alpha));
    };
    return part;
}

// Takes its height from badgeWordmarkHeight, so a caller that asks for that height gets the one
// drawn here. The gap stays 0 because this row comes first.
Part wordmarkPart(const BadgeStyle& style, float areaHeight)
{
    Part part;
    part.height = badgeWordmarkHeight(style.b, areaHeight);
    const auto opacity = orDefault(style.b.opacity, 0.86f);
    part.draw = [style, opacity](juce::Graphics& g, juce::Rectangle<float> r)
    { paintWordmark(g, style, opacity, r); };
    return part;
}

// The model's name; on a nameplate, under the wordmark with a gap, and smaller.
Part modelNamePart(const BadgeStyle& style, float areaHeight, const juce::String& model,
                   bool tagline)
{
    const auto& b = style.b;
    const bool plate = b.kind == "nameplate";
    // In an area 40 high the defaults give 12 on a nameplate, 13.6 above a tagline, and 32, capped
    // to 26, for a name alone.
    const auto fraction = orDefault(b.nameFrac, plate ? 0.3f : (tagline ? 0.34f : 0.8f));
    const auto size = std::min(fraction * areaHeight, textCap);
    return textLine(style, model.toUpperCase(), size, true, orDefault(b.spacing, 0.08f),
                    orDefault(b.opacity, 0.9f), plate ? 0.11f * areaHeight : 0.0f);
}

// The tagline under the model's name, sized from it and widely spaced.
Part taglinePart(const BadgeStyle& style, float nameSize, const juce::String& tagline)
{
    // Never below 5.6 pixels: a name of 13.6 would give 4.9, so the tagline gets 5.6 and a gap of
    // 3.92 above it.
    const auto small = std::max(0.36f * nameSize, 5.6f);
    // The badge's spacing does not apply here, and its opacity is reduced to 85 percent.
    return textLine(style, tagline, small, false, 0.32f, 0.85f * orDefault(style.b.opacity, 0.9f),
                    0.7f * small);
}

// Draws the badge's text as written, without the upper-casing that the other text rows get.
Part freeTextPart(const BadgeStyle& style, float areaHeight)
{
    const auto& b = style.b;
    return textLine(style, b.text, std::min(orDefault(b.textFrac, 0.42f) * areaHeight, textCap),
                    true, orDefault(b.spacing, 0.12f), orDefault(b.opacity, 0.92f), 0.0f);
}

// Shows the kind passed in. A 20 pixel area gives a size of 8.4; from about 21.5 pixels up the cap
// of 9 holds.
Part descriptionPart(const BadgeStyle& style, float areaHeight, const juce::String& kind)
{
    const auto& b = style.b;
    return textLine(style, kind.toUpperCase(),
                    std::min(orDefault(b.descFrac, 0.42f) * areaHeight, descCap), false,
                    orDefault(b.spacing, 0.24f), orDefault(b.opacity, 0.9f), 0.0f);
}

// The whole line is one row, as high as the model's text. The tagline is drawn whatever the
// badge's tagline setting says, since badgeShowsTagline is not asked.
Part inlineNamePart(const BadgeStyle& style, float areaHeight, const juce::String& model,
                    const juce::String& tagline)
{
    Part part;
    part.height = std::min(orDefault(style.b.nameFrac, 0.55f) * areaHeight, textCap);
    const auto size = part.height;
    part.draw = [style, model, tagline, size](juce::Graphics& g, juce::Rectangle<float> r)
    { paintInlineNameAndTagline(g, style, model, tagline, size, r); };
    return part;
}

// The parts one under the other, the stack placed in the area by the badge's vertical alignment.
void paintStacked(juce::Graphics& g, const FaceLayout::Badge& b, juce::Rectangle<float> area,
                  const std::vector<Part>& parts)
{
    if (parts.empty())
        return;
    // For a nameplate 40 high with its tagline: 6.4 for the wordmark, 4.4 + 12 for the name and
    // 3.92 + 5.6 for the tagline make 32.32, so a centred stack starts 3.84 below the top.
    float total = 0.0f;
    for (const auto& p : parts)
        total += p.height + p.gap;
    auto y = area.getCentreY() - total / 2.0f;
    // Any other valign text leaves the stack centred. At the bottom 2 pixels are held back for the
    // bleed of the last line.
    if (b.valign == "top")
        y = area.getY();
    else if (b.valign == "bottom")
        y = area.getBottom() - lineBleed - total;
    for (const auto& p : parts)
    {
        y += p.gap;
        // Each row gets the full width; the part's own draw function aligns within it.
        p.draw(g, {area.getX(), y, area.getWidth(), p.height});
        y += p.height;
    }
}
} // namespace

// Any text other than "auto" and "true" hides the tagline, and the comparison is case-sensitive.
bool badgeShowsTagline(const FaceLayout::Badge& b, float areaHeight)
{
    return b.tagline == "auto" ? areaHeight >= autoTaglineHeight : b.tagline == "true";
}

// The cap takes over from an area height of 81.25 on a nameplate and from about 21.7 on other
// kinds.
float badgeWordmarkHeight(const FaceLayout::Badge& b, float areaHeight)
{
    const auto fraction = orDefault(b.wordmarkFrac, b.kind == "nameplate" ? 0.16f : 0.6f);
    return std::min(fraction * areaHeight, wordmarkCap);
}

void paintBadge(juce::Graphics& g, const FaceLayout::Badge& b, juce::Rectangle<float> area,
                const Theme& theme, const juce::String& model, const juce::String& kind)
{
    if (area.isEmpty())
        return;
    if (b.kind == "vtext")
        return paintVerticalText(g, b, area, theme, model, kind);
    if (b.kind == "emblem")
        return paintEmblem(g, area);

    const BadgeStyle style{b, theme, justificationOf(b)};
    const auto ah = area.getHeight();
    // Falls back to the kind; used by the stacked tagline and by the inline one.
    const auto taglineWords = (b.taglineText.isNotEmpty() ? b.taglineText : kind).toUpperCase();
    std::vector<Part> parts;
    if (b.kind == "wordmark" || b.kind == "nameplate")
        parts.push_back(wordmarkPart(style, ah));
    if (b.kind == "nameplate" || b.kind == "name")
    {
        const bool tagline = badgeShowsTagline(b, ah);
        parts.push_back(modelNamePart(style, ah, model, tagline));
        // The name was pushed last, so back() is its row, and the tagline follows the name's size
        // after capping.
        if (tagline)
            parts.push_back(taglinePart(style, parts.back().height, taglineWords));
    }
    else if (b.kind == "text")
        parts.push_back(freeTextPart(style, ah));
    else if (b.kind == "desc")
        parts.push_back(descriptionPart(style, ah, kind));
    else if (b.kind == "inline")
        parts.push_back(inlineNamePart(style, ah, model, taglineWords));
    // A kind that matched nothing leaves the list empty, and then nothing is drawn.
    paintStacked(g, b, area, parts);
}

} // namespace qelmora::hw
