/*
 * Draws the hardware panel and lays its controls over it, all measured in art pixels and mapped to
 * the component by one scale factor. The constructor loads the art, picks automatic badge inks
 * from it, builds the controls and gathers the image reduction chains, in that order, because each
 * step reads the one before. A resize places the controls and drops what was chosen for the old
 * size. The next paint picks image levels for the pixels on screen, before the controls paint,
 * then copies a cached plate holding art and brand. Without valid art the panel is generated
 * afresh on each paint instead.
 */
#include "client/hw/face/HwFaceplate.h"

#include "client/hw/face/HwBadge.h"
#include "client/hw/look/HwBrand.h"
#include "client/hw/face/HwImageLevels.h"
#include "client/hw/face/HwLearnMarks.h"
#include "client/hw/look/HwLookAndFeel.h"
#include "client/hw/processor/HwProcessor.h"

#include <algorithm>
#include <map>

namespace qelmora::hw
{
namespace
{
// One id serves both a brand zone and a badge. paintBrand skips the badge that carries it, because
// the constructor hands that mark to the vu control lying over the zone.
constexpr const char* meterFaceId = "meter_face";
const juce::Colour darkInk{0xff1e1e20}, lightInk{0xffededea};   // automatic badge ink
const juce::Colour darkMark{0xff222326}, lightMark{0xffe6e7e8}; // inkFor
constexpr float autoInkThreshold = 0.5f; // median luminance above which the plate is light
constexpr float inkForThreshold = 0.45f; // mean brightness above which the art is light
constexpr int autoInkRing = 4;           // art pixels of plate sampled around a badge
constexpr juce::uint8 plateAlpha = 0xc9; // samples at least this opaque count for the plate
constexpr juce::uint8 inkAlpha = 0x80;   // pixels at least this opaque count for the ink
// Component pixels a control's bounds may reach, whatever its layout says: far beyond any
// window, small enough to stay an int through every later sum.
constexpr float farthestPixel = 1 << 24;

// The weights add up to 1, so the result runs from 0 to 1; alpha plays no part. Full green gives
// 0.7152 and counts as light against autoInkThreshold, full red gives 0.2126 and counts as dark.
float luminance(juce::Colour c)
{
    return 0.2126f * c.getFloatRed() + 0.7152f * c.getFloatGreen() + 0.0722f * c.getFloatBlue();
}

// Rounds outwards so that the whole-pixel rectangle covers every part of r: a span from 10.3 to
// 30.7 becomes 10 to 31. The limit comes before the casts because converting a float outside int's
// range is undefined.
juce::Rectangle<int> coverOf(juce::Rectangle<float> r)
{
    const auto limit = [](float v) { return juce::jlimit(-farthestPixel, farthestPixel, v); };
    const auto left = std::floor(limit(r.getX())), top = std::floor(limit(r.getY()));
    const auto right = std::ceil(limit(r.getRight())), bottom = std::ceil(limit(r.getBottom()));
    return juce::Rectangle<int>::leftTopRightBottom(static_cast<int>(left), static_cast<int>(top),
                                                    static_cast<int>(right),
                                                    static_cast<int>(bottom));
}

// Dark ink picks the ink wordmark and light ink the other, so the wordmark matches text drawn
// beside it in the same ink.
juce::Image wordmarkFor(juce::Colour ink)
{
    return ink.getPerceivedBrightness() < 0.5f ? brandWordmarkInk() : brandWordmark();
}

// Draws one line in the context's current colour, so callers set the colour first. Text too wide
// for the box is squeezed horizontally down to minimumScale; passing 1 allows no squeezing. The
// font is taken by value, so the kerning set here doesn't reach the caller's copy.
void drawFitted(juce::Graphics& g, const juce::String& text, juce::Font font, float kerning,
                juce::Rectangle<float> box, juce::Justification justification, float minimumScale)
{
    if (text.isEmpty() || box.isEmpty())
        return;
    font.setExtraKerningFactor(kerning);
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText(font, text, box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                         justification, 1, minimumScale);
    glyphs.draw(g);
}
} // namespace

// One reduction chain per distinct image: knobs that share a filmstrip share its levels.
struct Faceplate::Levels
{
    ImageLevels art;
    // Keyed by the address of the pixel data. originals holds a reference to the same data, which
    // keeps the address from being reused while the key exists.
    std::map<juce::ImagePixelData*, ImageLevels> strips;
    // chooseImageLevels overwrites a control's stripImage with a reduced copy, so the key into
    // strips has to be taken from here and not from the control. The order must stay the same as
    // in controls.
    std::vector<juce::Image> originals; // each control's strip as loaded, by control index
    float builtFor = 0.0f;              // the pixel scale the shown levels were chosen for
};

// Keeps its own copy of the layout, because automatic badge inks are written into it below.
Faceplate::Faceplate(Processor& p, FaceHost& h, const LookAndFeel& look, const FaceSpec& face,
                     const FaceLayout& faceLayout)
    : processor(p), host(h), lookAndFeel(look), layout(faceLayout),
      levels(std::make_unique<Levels>())
{
    // Without an image source or a file name the art stays invalid, which is what later selects
    // the placeholder panel and the fallback colours.
    if (face.image && layout.artFile.isNotEmpty())
        art = loadLayoutImage(face, layout.artFile);

    for (auto& badge : layout.badges)
    {
        if (!badge.inkAuto)
            continue;
        // The box is the middle 40% of the badge in each direction. A badge 100 wide at x 200
        // gives 230 to 270, and with the ring of 4 the sampled area spans 226 to 274, minus the
        // box itself.
        const auto& r = badge.rect;
        const auto box = juce::Rectangle<int>(juce::roundToInt(r.getX() + 0.3f * r.getWidth()),
                                              juce::roundToInt(r.getY() + 0.3f * r.getHeight()),
                                              juce::roundToInt(0.4f * r.getWidth()),
                                              juce::roundToInt(0.4f * r.getHeight()));
        // Stays in force when there is no art to sample or when the ring lies wholly outside it.
        badge.ink = darkInk;
        if (!art.isValid())
            continue;
        // The box and its ring are in art pixels; the image may be denser.
        const auto f = imageScale();
        const auto inner = (box.toFloat() * f).toNearestInt();
        const auto outer = (box.expanded(autoInkRing).toFloat() * f).toNearestInt();
        // Clipping keeps the pixel reads below inside the bitmap for badges at or over the art's
        // edge.
        const auto clipped = outer.getIntersection(art.getBounds());
        std::vector<float> samples;
        const juce::Image::BitmapData pixels(art, juce::Image::BitmapData::readOnly);
        for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
            for (int x = clipped.getX(); x < clipped.getRight(); ++x)
                if (!inner.contains(x, y))
                    samples.push_back(luminance(pixels.getPixelColour(x, y)));
        if (samples.empty())
            continue;
        // The median lets a few odd pixels, such as a line crossing the ring, pass without tipping
        // the choice as they could with a mean. nth_element places just that one value without
        // sorting the rest; with an even count it is the upper of the two middle ones, index 2 of
        // 4.
        const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
        std::nth_element(samples.begin(), middle, samples.end());
        badge.ink = *middle > autoInkThreshold ? darkInk : lightInk;
    }

    for (const auto& spec : layout.controls)
    {
        // Displays get no FaceControl, so an index into controls is not an index into
        // layout.controls.
        if (spec.kind == ControlSpec::display)
            continue;
        auto c = std::make_unique<FaceControl>(processor, host, lookAndFeel, spec, art.isValid(),
                                               face.image);
        if (spec.kind == ControlSpec::vu)
        {
            // Zone and meter area are both in art pixels. The first zone with the meter's id that
            // has a size and overlaps the meter supplies the mark's place, and only if the layout
            // also has a badge of that id.
            const auto area = spec.artArea();
            for (const auto& zone : layout.brandZones)
            {
                if (zone.id != meterFaceId || zone.rect.getWidth() <= 0.0f ||
                    zone.rect.getHeight() <= 0.0f || area.getWidth() <= 0.0f ||
                    area.getHeight() <= 0.0f || !zone.rect.intersects(area))
                    continue;
                const bool badged =
                    std::any_of(layout.badges.begin(), layout.badges.end(),
                                [](const FaceLayout::Badge& b) { return b.id == meterFaceId; });
                if (badged)
                {
                    c->faceMark = brandWordmarkInk();
                    c->faceMarkArea = zone.rect;
                    break;
                }
            }
        }
        // The component keeps only a plain pointer to its child; ownership goes to controls.
        // Children are added in layout order, so where two overlap the later one is on top.
        addAndMakeVisible(*c);
        controls.push_back(std::move(c));
    }

    if (art.isValid())
        levels->art = ImageLevels::shared(art, 1, false);
    for (const auto& c : controls)
    {
        // One entry is pushed for each control, even without a strip, so that both vectors share
        // an index.
        levels->originals.push_back(c->stripImage);
        // A control without a strip has null pixel data and gets no chain. Controls sharing pixel
        // data share one chain, cut by the frame count and direction of the first of them.
        if (auto* data = c->stripImage.getPixelData();
            data != nullptr && levels->strips.count(data) == 0)
            levels->strips.emplace(data, ImageLevels::shared(c->stripImage, c->spec.strip.count,
                                                             c->spec.strip.horizontal));
    }
    // Until the first paint chooses a level, the full-size art stands in.
    shownArt = art;
}

// Destroys the controls one by one, last added first, while the other members still exist. Left to
// member order, plate, shownArt and levels would be gone before them.
Faceplate::~Faceplate()
{
    while (!controls.empty())
        controls.pop_back();
}

// Art 1600 wide in a component 800 wide gives 0.5. Only the width counts, while the art itself is
// stretched to both dimensions, so controls stay over their art only if the bounds keep the art's
// proportions.
float Faceplate::scale() const
{
    if (layout.artWidth <= 0.0f)
        return 1.0f;
    return std::min(static_cast<float>(getWidth()) / layout.artWidth, maxScale);
}

// A glyph is cached whole at its size, however little of it the clip lets through, so no text
// is drawn taller than the faceplate, whatever a layout's numbers say.
juce::Font Faceplate::plateFont(float height, bool bold) const
{
    // At least 1, so that the limits below stay in order while the component still has no height.
    const auto tallest = std::max(1.0f, static_cast<float>(getHeight()));
    return lookAndFeel.theme.font(juce::jlimit(1.0f, tallest, height), bold);
}

// An image 3200 pixels wide for a layout 1600 wide gives 2. Code that reads pixels from the art
// multiplies layout rectangles by this first.
float Faceplate::imageScale() const
{
    return art.isValid() && layout.artWidth > 0.0f
               ? static_cast<float>(art.getWidth()) / layout.artWidth
               : 1.0f;
}

juce::Rectangle<float> Faceplate::areaOf(const ControlSpec& spec) const
{
    const auto s = scale();
    const auto a = spec.artArea();
    return {a.getX() * s, a.getY() * s, a.getWidth() * s, a.getHeight() * s};
}

FaceControl* Faceplate::control(const juce::String& id) const
{
    for (const auto& c : controls)
        if (c->spec.id == id)
            return c.get();
    return nullptr;
}

std::vector<FaceControl*> Faceplate::getControls() const
{
    std::vector<FaceControl*> out;
    out.reserve(controls.size());
    for (const auto& c : controls)
        out.push_back(c.get());
    return out;
}

void Faceplate::feed(const UiFeed& feed)
{
    for (const auto& c : controls)
        c->feed(feed);
}

void Faceplate::resized()
{
    for (const auto& c : controls)
    {
        // Set before setBounds, which calls the control's resized at once when its size changes,
        // so the new scale is already there.
        c->pxScale = scale();
        c->setBounds(coverOf(areaOf(c->spec)));
    }
    // Zero matches no real pixel scale, so the next paint chooses levels again even if the
    // display's density is unchanged.
    levels->builtFor = 0.0f;
    plate = {};
}

// The levels drawn from depend on the pixels on screen, which the editor's transform and the
// display's density decide: chosen when the faceplate paints, before its controls do.
void Faceplate::chooseImageLevels(float pixelScale)
{
    // An exact comparison is enough, since the stored value is a plain copy of an earlier
    // argument. Repeated paints at one size end here.
    if (pixelScale == levels->builtFor)
        return;
    levels->builtFor = pixelScale;

    // The cached plate was drawn from the previous level, so it goes even if its pixel size would
    // still match.
    plate = {};
    // Levels are asked for in screen pixels: a faceplate 900 wide at a pixel scale of 2 needs art
    // at least 1800 wide.
    if (art.isValid())
        shownArt = levels->art.levelFor(static_cast<float>(getWidth()) * pixelScale,
                                        static_cast<float>(getHeight()) * pixelScale);
    for (size_t i = 0; i < controls.size(); ++i)
    {
        auto& c = *controls[i];
        const auto& original = levels->originals[i];
        const auto found = levels->strips.find(original.getPixelData());
        if (found == levels->strips.end())
            continue;
        // Only the image handle is copied; the pixels stay shared with the chain. A component
        // paints before its children, so the controls draw from this level in the same pass.
        c.stripImage = found->second.levelFor(static_cast<float>(c.getWidth()) * pixelScale,
                                              static_cast<float>(c.getHeight()) * pixelScale);
    }
}

void Faceplate::paint(juce::Graphics& g)
{
    // Includes the transforms above this component as well as the display's density, which is why
    // it is read while painting and not in resized.
    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    chooseImageLevels(pixelScale);
    if (!art.isValid())
        return paintPlaceholder(g);

    // Art and brand never change after construction: drawn once per size on screen into a plate
    // of the screen's pixels, every later paint (the learn marks' pulse repaints all of it on
    // every tick) is one copy.
    const auto w = juce::roundToInt(static_cast<float>(getWidth()) * pixelScale);
    const auto h = juce::roundToInt(static_cast<float>(getHeight()) * pixelScale);
    // The product is taken in 64 bits because two large ints could overflow. 4000 by 2000 is
    // 8,000,000 pixels and is cached; 4096 by 2100 is 8,601,600, above the limit of 8,388,608, and
    // is drawn directly.
    if (w <= 0 || h <= 0 || static_cast<juce::int64>(w) * h > maxPlatePixels)
    {
        g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        g.drawImage(shownArt, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
        paintBrand(g);
        return;
    }
    // An empty plate measures 0 by 0, so dropping it elsewhere is enough to have it redrawn here.
    if (plate.getWidth() != w || plate.getHeight() != h)
    {
        plate = juce::Image(juce::Image::ARGB, w, h, true);
        juce::Graphics pg(plate);
        // Lets the drawing below keep using component coordinates. The factors come from the
        // rounded size, not from pixelScale, so the art reaches the plate's last row and column:
        // 333 wide at 1.25 rounds to 416, and the factor is 416/333.
        pg.addTransform(
            juce::AffineTransform::scale(static_cast<float>(w) / static_cast<float>(getWidth()),
                                         static_cast<float>(h) / static_cast<float>(getHeight())));
        pg.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        pg.drawImage(shownArt, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
        paintBrand(pg);
    }
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    g.drawImage(plate, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

void Faceplate::paintOverChildren(juce::Graphics& g)
{
    paintLearnMarks(g, getControls(), host, lookAndFeel.theme);
}

// Reads a grid in the band from a twentieth to an eighth of the height, leaving out an eighth of
// the width at each side. An image of 1600 by 800 gives rows 40 to 90 in steps of 10 and columns
// from 200 in steps of 25, or 6 times 48 samples. An image less than 8 pixels high has no rows and
// gives an empty result.
std::vector<juce::Colour> Faceplate::plateSamples(const juce::Image& image)
{
    std::vector<juce::Colour> samples;
    if (!image.isValid())
        return samples;
    const int w = image.getWidth(), h = image.getHeight();
    const int rowStep = std::max(1, (h / 8 - h / 20) / 6);
    const int columnStep = std::max(1, w / 64);
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    for (int y = h / 20; y < h / 8; y += rowStep)
        for (int x = w / 8; x < 7 * w / 8; x += columnStep)
        {
            const auto c = pixels.getPixelColour(x, y);
            if (c.getAlpha() >= plateAlpha)
                samples.push_back(c.withAlpha(static_cast<juce::uint8>(0xff)));
        }
    return samples;
}

juce::Colour Faceplate::finish() const
{
    auto samples = plateSamples(art);
    if (samples.empty())
        return lookAndFeel.theme.panel;
    // Taking the middle sample returns a colour that really occurs in the art and not a blend. The
    // stable sort keeps samples of equal brightness in scan order, so the same art gives the same
    // answer every time.
    std::stable_sort(samples.begin(), samples.end(),
                     [](juce::Colour a, juce::Colour b)
                     { return a.getPerceivedBrightness() < b.getPerceivedBrightness(); });
    return samples[samples.size() / 2];
}

// Averages brightness over the part of the area that lies on the art, skipping pixels that are
// mostly transparent. An area off the art, or one without a pixel opaque enough, gets the dark
// mark.
juce::Colour Faceplate::inkFor(juce::Rectangle<float> artRect) const
{
    if (!art.isValid())
        return lookAndFeel.theme.panelInk;
    const auto f = imageScale();
    const auto r = (artRect * f).getIntersection(art.getBounds().toFloat());
    const int left = juce::roundToInt(r.getX()), top = juce::roundToInt(r.getY());
    const int width = juce::roundToInt(r.getWidth()), height = juce::roundToInt(r.getHeight());
    if (width < 1 || height < 1)
        return darkMark;
    // Keeps the work small for large areas: 320 by 80 pixels is read in steps of 20 and 10, which
    // makes 16 by 8 samples.
    const int columnStep = std::max(1, width / 16), rowStep = std::max(1, height / 8);
    const juce::Image::BitmapData pixels(art, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    int count = 0;
    // Position and size were rounded separately, so their sum can pass the image's edge by a
    // pixel; the second bound in each loop prevents a read there.
    for (int y = top; y < top + height && y < art.getHeight(); y += rowStep)
        for (int x = left; x < left + width && x < art.getWidth(); x += columnStep)
        {
            const auto c = pixels.getPixelColour(x, y);
            if (c.getAlpha() >= inkAlpha)
            {
                sum += c.getPerceivedBrightness();
                ++count;
            }
        }
    if (count == 0)
        return darkMark;
    return sum / count > inkForThreshold ? darkMark : lightMark;
}

// Draws in component coordinates, onto the cached plate or straight to the screen. A layout with
// badges uses those alone; its brand zones are then ignored, even if every badge belongs to a
// meter.
void Faceplate::paintBrand(juce::Graphics& g)
{
    const auto s = scale();
    const auto& product = processor.unitSpec.product;
    const auto& theme = lookAndFeel.theme;

    if (!layout.badges.empty())
    {
        for (const auto& b : layout.badges)
            if (b.id != meterFaceId)
                paintBadge(g, b, b.rect * s, theme, product.model, product.kind);
        return;
    }

    // A zone counts as the model's by its id, or by its earlier text if it is neither of the two
    // plate zones.
    const auto isModelZone = [](const FaceLayout::Zone& z)
    {
        return z.id == "model" || (z.id != "wordmark" && z.id != "nameplate" &&
                                   z.was.containsIgnoreCase("model number"));
    };
    const auto isPlateZone = [](const FaceLayout::Zone& z)
    { return z.id == "wordmark" || z.id == "nameplate"; };
    const auto any = [this](auto&& test)
    { return std::any_of(layout.brandZones.begin(), layout.brandZones.end(), test); };
    // Gathered before drawing, because what one zone shows depends on which others exist; this
    // keeps the wordmark, model and kind from being printed twice.
    const bool hasLogo = any([](const FaceLayout::Zone& z) { return z.id == "logo"; });
    const bool hasWordmark = any([](const FaceLayout::Zone& z) { return z.id == "wordmark"; });
    const bool hasModel = any(isModelZone);
    const bool hasPlate = any(isPlateZone);
    const auto model = product.model.toUpperCase();
    const auto kind = product.kind.toUpperCase();

    for (const auto& zone : layout.brandZones)
    {
        const auto r = zone.rect * s;
        const auto ink = inkFor(zone.rect);
        const bool modelZone = isModelZone(zone);
        // The wordmark zone prints the model as well, so a separate model zone stays blank.
        if (modelZone && hasWordmark)
            continue;

        // The model has a zone of its own or sits in the wordmark zone, which leaves the whole
        // nameplate for the kind, in larger type.
        if (zone.id == "nameplate" && hasModel)
        {
            g.setColour(ink.withAlpha(0.85f));
            drawFitted(g, kind, plateFont(0.42f * r.getHeight(), true), 0.2f, r,
                       juce::Justification::centredLeft, 0.6f);
        }
        else if (isPlateZone(zone) || modelZone)
        {
            // y runs down the zone as lines are added. In a wordmark zone 100 high without a logo
            // zone, the mark takes 6 to 22, the model starts at 33 in size 30, and the kind starts
            // at 33 + 36 = 69 in size 9. Without a mark the text moves up by 27.
            auto y = r.getY() + 0.06f * r.getHeight();
            const auto f = modelZone ? 0.34f : 0.3f;
            const auto justification =
                modelZone ? juce::Justification::centred : juce::Justification::centredLeft;
            if (isPlateZone(zone) && !hasLogo)
            {
                if (const auto mark = wordmarkFor(ink); mark.isValid())
                {
                    const auto h = 0.16f * r.getHeight();
                    const auto w = h * static_cast<float>(mark.getWidth()) /
                                   static_cast<float>(mark.getHeight());
                    // Images are drawn at the context's opacity, so it is lowered for the mark and
                    // raised again afterwards.
                    g.setOpacity(0.9f);
                    drawImageSharp(g, mark, {r.getX(), y, w, h});
                    g.setOpacity(1.0f);
                    y += 0.27f * r.getHeight();
                }
            }
            const auto modelSize = f * r.getHeight();
            g.setColour(ink.withAlpha(0.92f));
            drawFitted(g, model, plateFont(modelSize, true), 0.06f,
                       {r.getX(), y, r.getWidth(), 1.15f * modelSize}, justification, 0.7f);
            // A model zone adds the kind only if no plate zone exists to show it.
            if (kind.isNotEmpty() && (isPlateZone(zone) || !hasPlate))
            {
                const auto kindSize = std::max(0.09f * r.getHeight(), 6.0f);
                g.setColour(ink.withAlpha(0.8f));
                drawFitted(g, kind, plateFont(kindSize, false), 0.3f,
                           {r.getX(), y + 1.2f * modelSize, r.getWidth(), 1.4f * kindSize},
                           justification, 0.6f);
            }
        }
        else if (zone.id == "badge" || zone.id == "emblem")
        {
            // The square is centred on the zone with a margin of 6% of its height above and below.
            // A zone 200 by 100 gives a side of 88 starting at 100 - 50 + 6 = 56, so it ends at
            // 144.
            const auto q = 0.88f * r.getHeight();
            const auto square = juce::Rectangle<float>(
                r.getX() + r.getWidth() / 2.0f - r.getHeight() / 2.0f + 0.06f * r.getHeight(),
                r.getY() + 0.06f * r.getHeight(), q, q);
            g.setColour(juce::Colour(0xff101113));
            g.fillRoundedRectangle(square, 0.12f * q);
            g.setColour(juce::Colours::white.withAlpha(0.18f));
            g.drawRoundedRectangle(square.reduced(1.0f), 0.12f * q, 1.0f);
            if (const auto mark = brandMark(); mark.isValid())
                drawImageSharp(
                    g, mark,
                    juce::RectanglePlacement(juce::RectanglePlacement::centred)
                        .appliedTo(mark.getBounds().toFloat(), square.reduced(0.18f * q)));
        }
        else if (zone.id == "logo")
        {
            if (const auto mark = wordmarkFor(ink); mark.isValid())
            {
                const auto aspect =
                    static_cast<float>(mark.getWidth()) / static_cast<float>(mark.getHeight());
                // The mark takes at most 95% of the zone's width and 32% of its height, whichever
                // is reached first. With an aspect of 5, a zone 400 by 100 gives min(380, 160), so
                // the mark is 160 by 32.
                const auto w = std::min(0.95f * r.getWidth(), 0.32f * r.getHeight() * aspect);
                drawImageSharp(g, mark,
                               juce::Rectangle<float>(w, w / aspect).withCentre(r.getCentre()));
            }
        }
    }
}

// Lengths multiplied by s are in art pixels, as in the layout, while the screws are placed by
// fractions of the bounds. Text sizes have a floor in component pixels so that small panels stay
// readable.
void Faceplate::paintPlaceholder(juce::Graphics& g)
{
    const auto& theme = lookAndFeel.theme;
    const auto s = scale();
    const auto bounds = getLocalBounds().toFloat();
    const auto W = bounds.getWidth(), H = bounds.getHeight();
    const auto panel = theme.panel;

    g.setGradientFill(
        juce::ColourGradient::vertical(panel.brighter(0.12f), 0.0f, panel.darker(0.12f), H));
    g.fillRect(bounds);

    // Brushed metal: the same lines at every size and every paint.
    juce::Random random(47);
    for (int y = 0; y < getHeight(); y += 2)
    {
        g.setColour(
            (random.nextBool() ? juce::Colours::white : juce::Colours::black).withAlpha(0.025f));
        g.fillRect(0.0f, static_cast<float>(y), W, 1.0f);
    }

    g.setColour(juce::Colours::black.withAlpha(0.35f));
    g.drawRect(bounds, 1.0f);

    const juce::Point<float> screws[] = {{0.025f * W, 0.08f * H},
                                         {0.975f * W, 0.08f * H},
                                         {0.025f * W, 0.92f * H},
                                         {0.975f * W, 0.92f * H}};
    for (const auto& c : screws)
    {
        g.setColour(panel.darker(0.35f));
        g.fillEllipse(juce::Rectangle<float>(36.0f * s, 36.0f * s).withCentre(c));
        g.setColour(panel.brighter(0.3f));
        g.drawLine(c.x - 12.6f * s, c.y, c.x + 12.6f * s, c.y, 1.5f);
    }

    // A layout without brand zones gets the wordmark and model at a fixed place. Otherwise
    // paintBrand draws them, with inkFor returning the theme's panel ink because there is no art.
    if (layout.brandZones.empty())
    {
        if (const auto mark = brandWordmarkInk(); mark.isValid())
            drawImageSharp(g, mark,
                           juce::RectanglePlacement(juce::RectanglePlacement::xLeft |
                                                    juce::RectanglePlacement::yMid |
                                                    juce::RectanglePlacement::onlyReduceInSize)
                               .appliedTo(mark.getBounds().toFloat(),
                                          {170.0f * s, 70.0f * s, 600.0f * s, 30.0f * s}));
        g.setColour(theme.panelInk);
        drawFitted(g, processor.unitSpec.product.model.toUpperCase(),
                   plateFont(std::max(58.0f * s, 10.0f), true), 0.04f,
                   {170.0f * s, 106.0f * s, 600.0f * s, 64.0f * s},
                   juce::Justification::centredLeft, 1.0f);
    }
    else
    {
        paintBrand(g);
    }

    g.setColour(theme.panelInk);
    for (const auto& c : layout.controls)
    {
        const auto a = areaOf(c);
        if (c.label.isNotEmpty() && c.kind != ControlSpec::vu && c.kind != ControlSpec::display)
        {
            g.setFont(plateFont(std::max(26.0f * s, 8.0f), true));
            // A lamp's label goes below it, any other above. At s = 1 the box is 34 high and
            // centred 25.5 above the control, leaving a gap of 8.5; under a lamp the gap is 6.8.
            const auto lamp = c.kind == ControlSpec::lamp;
            const auto box = juce::Rectangle<float>((lamp ? 4.0f : 2.2f) * a.getWidth(), 34.0f * s)
                                 .withCentre({a.getCentreX(), lamp ? a.getBottom() + 23.8f * s
                                                                   : a.getY() - 25.5f * s});
            g.drawText(c.label, box, juce::Justification::centred, false);
        }

        const bool switchKind = c.kind == ControlSpec::selector || c.kind == ControlSpec::lever ||
                                c.kind == ControlSpec::toggle;
        if (switchKind && !c.labels.isEmpty())
        {
            g.setFont(plateFont(std::max(19.0f * s, 7.0f), true));
            const auto n = c.labels.size();
            // The layout's angles are used only if there is exactly one for each label; otherwise
            // positions are worked out below.
            const bool ownAngles = static_cast<int>(c.angles.size()) == n;
            for (int i = 0; i < n; ++i)
            {
                float degrees = 0.0f;
                // Degrees run clockwise from straight up. A toggle's first label goes below it and
                // the next above. Other switches spread theirs over 70 degrees: three labels land
                // at -35, 0 and 35, two at -35 and 35. The divisor of 1 below three labels avoids
                // dividing by zero for a single one.
                if (ownAngles)
                    degrees = c.angles[static_cast<size_t>(i)];
                else if (c.kind == ControlSpec::toggle)
                    degrees = i == 0 ? 180.0f : 0.0f;
                else
                    degrees =
                        static_cast<float>(i) * 70.0f / (n < 3 ? 1.0f : static_cast<float>(n - 1)) -
                        35.0f;
                const auto radians = juce::degreesToRadians(degrees);
                const auto reach = a.getWidth() / 2.0f + 34.0f * s;
                // y grows downwards, so the cosine is negated: 0 degrees points up and 90 to the
                // right.
                const auto centre =
                    a.getCentre() +
                    juce::Point<float>(std::sin(radians), -std::cos(radians)) * reach;
                g.drawText(c.labels[i],
                           juce::Rectangle<float>(170.0f * s, 30.0f * s).withCentre(centre),
                           juce::Justification::centred, false);
            }
        }

        if (c.kind == ControlSpec::knob && c.labels.size() == 2)
        {
            g.setFont(plateFont(std::max(18.0f * s, 7.0f), false));
            // The end labels sit 12 degrees beyond the knob's travel, clear of the pointer's end
            // positions: a range of -150 to 150 puts them at -162 and 162.
            const float ends[] = {c.minAngle - 12.0f, c.maxAngle + 12.0f};
            for (int i = 0; i < 2; ++i)
            {
                const auto radians = juce::degreesToRadians(ends[i]);
                const auto reach = a.getWidth() / 2.0f + 18.0f * s;
                const auto centre =
                    a.getCentre() +
                    juce::Point<float>(std::sin(radians), -std::cos(radians)) * reach;
                g.drawText(c.labels[i],
                           juce::Rectangle<float>(120.0f * s, 26.0f * s).withCentre(centre),
                           juce::Justification::centred, false);
            }
        }
    }

    g.setColour(theme.panelInk.withAlpha(0.45f));
    g.setFont(plateFont(std::max(18.0f * s, 8.0f), false));
    g.drawText("placeholder panel", bounds.reduced(40.0f * s, 14.0f * s),
               juce::Justification::bottomRight, false);
}

} // namespace qelmora::hw
