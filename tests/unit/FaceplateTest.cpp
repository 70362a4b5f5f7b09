#include "client/hw/face/HwBadge.h"
#include "client/hw/look/HwBrand.h"
#include "client/hw/face/HwFaceplate.h"
#include "client/hw/face/HwImageLevels.h"
#include "tests/support/MessageLoop.h"
#include "tests/unit/FaceControlFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using facetest::FakeHost;
using qelmora::hw::ControlSpec;
using qelmora::hw::FaceLayout;
using qelmora::hw::Faceplate;
using qelmora::hw::FaceSpec;
using qelmora::hw::ImageLevels;

constexpr int baseWidth = 159, baseHeight = 556; // the faceplate at the editor's base size

// Rendered images are kept beside the test executable for whoever looks at a failure.
juce::File artefact(const juce::String& name)
{
    auto folder = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                      .getParentDirectory()
                      .getChildFile("artefacts");
    folder.createDirectory();
    return folder.getChildFile(name);
}

void save(const juce::Image& image, const juce::String& name)
{
    const auto file = artefact(name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

juce::Image solid(int w, int h, juce::Colour c)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    image.clear(image.getBounds(), c);
    return image;
}

// A faceplate of the unit, on the display in a window of its own, as the editor shows it.
class FaceplateFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        window.setBounds(0, 0, 2 * baseWidth + 20, 2 * baseHeight + 20);
        window.setVisible(true);
        window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        face = processor->unitSpec.face;
        layout = facetest::unitLayout(*processor);
        ASSERT_TRUE(layout.errors.isEmpty()) << layout.errors.joinIntoString("\n");
    }

    void TearDown() override
    {
        plate.reset();
        window.removeFromDesktop();
    }

    Faceplate& build(const FaceSpec& spec, const FaceLayout& l)
    {
        plate = std::make_unique<Faceplate>(*processor, host, look, spec, l);
        plate->setBounds(0, 0, baseWidth, baseHeight);
        window.addAndMakeVisible(*plate);
        return *plate;
    }
    Faceplate& build() { return build(face, layout); }

    juce::Image render(float scale) const
    {
        return plate->createComponentSnapshot(plate->getLocalBounds(), true, scale);
    }

    std::unique_ptr<qelmora::hw::Processor> processor = facetest::makeProcessor();
    FakeHost host;
    qelmora::hw::LookAndFeel look{[]
                                  {
                                      auto t = qelmora::hw::Theme();
                                      t.loadEmbeddedFaces();
                                      return t;
                                  }()};
    juce::Component window;
    FaceSpec face;
    FaceLayout layout;
    std::unique_ptr<Faceplate> plate;
};

//==================================================================================================
// The plate colour: the median by brightness of the opaque pixels in the art's top band.

TEST(FaceplateFinish, CommittedArtGives294SamplesAndTheirMedian)
{
    const auto art = ombrix::image("art_bg.png");
    ASSERT_EQ(art.getWidth(), 914);
    ASSERT_EQ(art.getHeight(), 3198);
    auto samples = Faceplate::plateSamples(art);
    ASSERT_EQ(samples.size(), 294u); // 6 rows by 49 columns, all opaque

    std::vector<float> brightness;
    for (const auto& c : samples)
        brightness.push_back(c.getPerceivedBrightness());
    std::stable_sort(samples.begin(), samples.end(),
                     [](juce::Colour a, juce::Colour b)
                     { return a.getPerceivedBrightness() < b.getPerceivedBrightness(); });
    std::sort(brightness.begin(), brightness.end());
    EXPECT_FLOAT_EQ(samples[147].getPerceivedBrightness(), brightness[147]);

    auto processor = facetest::makeProcessor();
    FakeHost host;
    qelmora::hw::LookAndFeel look{qelmora::hw::Theme()};
    const auto layout = facetest::unitLayout(*processor);
    Faceplate plate(*processor, host, look, processor->unitSpec.face, layout);
    EXPECT_EQ(plate.finish(), samples[147]);
    EXPECT_NE(plate.finish(), look.theme.panel);
}

// 16 x 20 pixels: the band is row 1 (20/20 up to 20/8), columns 2 to 13 (16/8 up to 7*16/8).
// Column x holds grey ((7x) mod 12) x 20 + 10; column 2 is too transparent to count, column 3
// just opaque enough. The eleven that count hold the ranks 0, 1 and 3 to 11, so the one at index
// 11 / 2 = 5 is rank 6: grey 130.
TEST(FaceplateFinish, SyntheticArtGivesTheHandComputedMedian)
{
    juce::Image art(juce::Image::ARGB, 16, 20, true);
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 20; ++y)
            art.setPixelAt(x, y, juce::Colours::white); // outside the band: never sampled
    for (int x = 2; x <= 13; ++x)
    {
        const auto grey = static_cast<juce::uint8>(((7 * x) % 12) * 20 + 10);
        const auto alpha = static_cast<juce::uint8>(x == 2 ? 200 : x == 3 ? 201 : 255);
        art.setPixelAt(x, 1, juce::Colour(grey, grey, grey, alpha));
    }
    const auto samples = Faceplate::plateSamples(art);
    ASSERT_EQ(samples.size(), 11u);
    for (const auto& c : samples)
        EXPECT_EQ(c.getAlpha(), 255);

    auto processor = facetest::makeProcessor();
    FakeHost host;
    qelmora::hw::LookAndFeel look{qelmora::hw::Theme()};
    FaceLayout layout;
    layout.artFile = "synthetic.png";
    layout.artWidth = 16;
    layout.artHeight = 20;
    FaceSpec spec;
    spec.image = [&](const juce::String& name)
    { return name == "synthetic.png" ? art : juce::Image(); };
    const Faceplate plate(*processor, host, look, spec, layout);
    EXPECT_EQ(plate.finish().getARGB(), 0xff828282u);

    // A top band with nothing opaque in it has no plate colour of its own.
    art.clear({0, 0, 16, 3}, juce::Colours::transparentBlack);
    const Faceplate clear(*processor, host, look, spec, layout);
    EXPECT_EQ(clear.finish(), look.theme.panel);
}

TEST(FaceplateInk, DarkOnLightArtLightOnDarkNothingOutside)
{
    auto processor = facetest::makeProcessor();
    FakeHost host;
    qelmora::hw::LookAndFeel look{qelmora::hw::Theme()};
    FaceLayout layout;
    layout.artFile = "half.png";
    layout.artWidth = 50; // the art is drawn at twice that density
    layout.artHeight = 50;
    auto art = solid(100, 100, juce::Colours::black);
    art.clear({0, 0, 100, 50}, juce::Colour(0xffd0d0d0));
    FaceSpec spec;
    spec.image = [&](const juce::String&) { return art; };
    const Faceplate plate(*processor, host, look, spec, layout);
    EXPECT_EQ(plate.inkFor({0, 0, 50, 20}).getARGB(), 0xff222326u);
    EXPECT_EQ(plate.inkFor({0, 30, 50, 20}).getARGB(), 0xffe6e7e8u);
    EXPECT_EQ(plate.inkFor({60, 60, 10, 10}).getARGB(), 0xff222326u);
    EXPECT_EQ(plate.inkFor({10, 10, 0.2f, 10}).getARGB(), 0xff222326u);

    FaceSpec none;
    const Faceplate bare(*processor, host, look, none, layout);
    EXPECT_FALSE(bare.hasArt());
    EXPECT_EQ(bare.inkFor({0, 0, 10, 10}), look.theme.panelInk);
    EXPECT_EQ(bare.finish(), look.theme.panel);
}

// "auto" ink reads the plate in a ring around the middle of the badge.
TEST(FaceplateInk, AutomaticBadgeInkFollowsThePlate)
{
    auto processor = facetest::makeProcessor();
    FakeHost host;
    qelmora::hw::LookAndFeel look{qelmora::hw::Theme()};
    FaceLayout layout;
    layout.artFile = "plate.png";
    layout.artWidth = 100;
    layout.artHeight = 100;
    FaceLayout::Badge onLight, onDark;
    onLight.inkAuto = onDark.inkAuto = true;
    onLight.rect = {0, 0, 40, 40};
    onDark.rect = {50, 50, 40, 40};
    layout.badges = {onLight, onDark};
    auto art = solid(100, 100, juce::Colours::black);
    art.clear({0, 0, 50, 50}, juce::Colours::white);
    // The badge's own middle says the opposite, and does not count.
    art.clear({12, 12, 16, 16}, juce::Colours::black);
    FaceSpec spec;
    spec.image = [&](const juce::String&) { return art; };
    const Faceplate plate(*processor, host, look, spec, layout);
    EXPECT_EQ(plate.getLayout().badges[0].ink.getARGB(), 0xff1e1e20u);
    EXPECT_EQ(plate.getLayout().badges[1].ink.getARGB(), 0xffededeau);

    FaceSpec none;
    const Faceplate bare(*processor, host, look, none, layout);
    EXPECT_EQ(bare.getLayout().badges[1].ink.getARGB(), 0xff1e1e20u);
}

//==================================================================================================
TEST_F(FaceplateFixture, ControlsSitOnTheirArtAreasScaled)
{
    auto& p = build();
    ASSERT_EQ(p.getControls().size(), 13u);
    const auto s = static_cast<float>(baseWidth) / 457.0f;
    EXPECT_FLOAT_EQ(p.scale(), s);

    auto* knob = p.control("hf_gain");
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->spec.kind, ControlSpec::knob);
    EXPECT_EQ(p.control("HF_GAIN"), nullptr);
    const auto art = knob->spec.artArea();
    const auto area = p.areaOf(knob->spec);
    EXPECT_FLOAT_EQ(area.getX(), art.getX() * s);
    EXPECT_FLOAT_EQ(area.getY(), art.getY() * s);
    EXPECT_FLOAT_EQ(area.getWidth(), art.getWidth() * s);
    EXPECT_FLOAT_EQ(area.getHeight(), art.getHeight() * s);

    for (auto* c : p.getControls())
    {
        const auto a = p.areaOf(c->spec);
        const auto b = c->getBounds();
        EXPECT_FLOAT_EQ(c->pxScale, s) << c->spec.id;
        EXPECT_TRUE(b.toFloat().contains(a)) << c->spec.id;
        EXPECT_LT(static_cast<float>(b.getWidth()), a.getWidth() + 2.0f) << c->spec.id;
        EXPECT_EQ(b.getX(), static_cast<int>(std::floor(a.getX()))) << c->spec.id;
        EXPECT_TRUE(c->hasArt) << c->spec.id;
    }

    p.setSize(2 * baseWidth, 2 * baseHeight);
    EXPECT_FLOAT_EQ(p.scale(), 2.0f * s);
    EXPECT_FLOAT_EQ(p.areaOf(knob->spec).getWidth(), 2.0f * art.getWidth() * s);
}

TEST_F(FaceplateFixture, WordmarkBadgeCapsItsImageAt13Pixels)
{
    FaceLayout::Badge b;
    b.kind = "wordmark";
    b.wordmarkFrac = 0.5f;
    b.align = "center";
    b.ink = juce::Colour(0xffe6e7e8);
    EXPECT_FLOAT_EQ(qelmora::hw::badgeWordmarkHeight(b, 40.0f), 13.0f);
    EXPECT_FLOAT_EQ(qelmora::hw::badgeWordmarkHeight(b, 20.0f), 10.0f);

    juce::Image canvas(juce::Image::ARGB, 200, 40, true);
    {
        juce::Graphics g(canvas);
        qelmora::hw::paintBadge(g, b, {0, 0, 200, 40}, look.theme, "QM-L2", "Console Channel EQ");
    }
    save(canvas, "badge-wordmark-40.png");
    int top = 40, bottom = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            if (canvas.getPixelAt(x, y).getAlpha() > 0)
            {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(bottom, top);
    EXPECT_LE(bottom - top + 1, 14); // 13 pixels, and one shared by the resampler at an edge
    EXPECT_GE(bottom - top + 1, 10);
    EXPECT_NEAR(static_cast<float>(top + bottom) / 2.0f, 19.5f, 1.5f); // centred in the badge
}

TEST(FaceplateBadge, AutoTaglineFrom28Pixels)
{
    FaceLayout::Badge b;
    b.kind = "name";
    b.tagline = "auto";
    EXPECT_FALSE(qelmora::hw::badgeShowsTagline(b, 20.0f));
    EXPECT_TRUE(qelmora::hw::badgeShowsTagline(b, 28.0f));
    b.tagline = "true";
    EXPECT_TRUE(qelmora::hw::badgeShowsTagline(b, 10.0f));
    b.tagline = "false";
    EXPECT_FALSE(qelmora::hw::badgeShowsTagline(b, 100.0f));
}

//==================================================================================================
// The reductions: every source pixel counts, and frames never bleed into each other.
TEST(FaceImageLevels, AveragesAreasAndKeepsFramesApart)
{
    juce::Image checker(juce::Image::ARGB, 8, 8, true);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            checker.setPixelAt(x, y,
                               (x + y) % 2 == 0 ? juce::Colours::white : juce::Colours::black);
    const auto reduced = ImageLevels::reduce(checker, 2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_NEAR(reduced.getPixelAt(x, y).getRed(), 128, 1);

    // Two frames of 11 x 11, red above blue: every reduction keeps each frame pure.
    juce::Image strip(juce::Image::ARGB, 11, 22, true);
    strip.clear({0, 0, 11, 11}, juce::Colours::red);
    strip.clear({0, 11, 11, 11}, juce::Colours::blue);
    const ImageLevels levels(strip, 2, false);
    ASSERT_GE(levels.numLevels(), 2);
    const auto& half = levels.level(1);
    EXPECT_EQ(half.getWidth(), 6);
    EXPECT_EQ(half.getHeight(), 12);
    for (int y = 0; y < 12; ++y)
        EXPECT_EQ(half.getPixelAt(3, y), y < 6 ? juce::Colours::red : juce::Colours::blue) << y;

    EXPECT_EQ(levels.levelFor(6.0f, 6.0f).getWidth(), 6);
    EXPECT_EQ(levels.levelFor(6.5f, 6.0f).getWidth(), 11);
    EXPECT_EQ(levels.levelFor(0.0f, 0.0f).getWidth(), 11);
}

//==================================================================================================
// The whole faceplate as the user sees it, at the base size and at twice it.

// The knob's frame as it should land on the pixels of the rendered image when drawn over box
// (in those pixels, at any fraction): each pixel wholly inside the box is the plain mean of the
// frame pixels whose centres fall inside it; pixels the box covers only in part are left
// transparent, so they are not compared. The image starts at the pixel holding the box's top left.
juce::Image boxReduced(const juce::Image& frame, juce::Rectangle<float> box)
{
    const int x0 = static_cast<int>(std::floor(box.getX()));
    const int y0 = static_cast<int>(std::floor(box.getY()));
    const int w = static_cast<int>(std::ceil(box.getRight())) - x0;
    const int h = static_cast<int>(std::ceil(box.getBottom())) - y0;
    juce::Image out(juce::Image::ARGB, w, h, true);
    const auto perX = static_cast<double>(frame.getWidth()) / box.getWidth();
    const auto perY = static_cast<double>(frame.getHeight()) / box.getHeight();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const double left = x0 + x, top = y0 + y;
            if (left < box.getX() || top < box.getY() || left + 1 > box.getRight() ||
                top + 1 > box.getBottom())
                continue;
            // Frame pixels whose centres, mapped onto the image, fall in this pixel.
            const auto fromX = (left - box.getX()) * perX - 0.5, toX = fromX + perX;
            const auto fromY = (top - box.getY()) * perY - 0.5, toY = fromY + perY;
            double a = 0, r = 0, g = 0, b = 0;
            int n = 0;
            for (int sy = static_cast<int>(std::ceil(fromY)); sy < toY; ++sy)
                for (int sx = static_cast<int>(std::ceil(fromX)); sx < toX; ++sx)
                {
                    const auto c = frame.getPixelAt(sx, sy);
                    a += c.getAlpha();
                    r += c.getRed();
                    g += c.getGreen();
                    b += c.getBlue();
                    ++n;
                }
            if (n > 0)
                out.setPixelAt(x, y,
                               juce::Colour(static_cast<juce::uint8>(r / n + 0.5),
                                            static_cast<juce::uint8>(g / n + 0.5),
                                            static_cast<juce::uint8>(b / n + 0.5),
                                            static_cast<juce::uint8>(a / n + 0.5)));
        }
    return out;
}

// Mean difference per channel over the pixels where the reference is opaque (there the art
// beneath cannot show through).
double meanDifference(const juce::Image& shot, juce::Point<int> at, const juce::Image& reference)
{
    double sum = 0;
    int n = 0;
    for (int y = 0; y < reference.getHeight(); ++y)
        for (int x = 0; x < reference.getWidth(); ++x)
        {
            const auto want = reference.getPixelAt(x, y);
            if (want.getAlpha() < 255)
                continue;
            const auto got = shot.getPixelAt(at.x + x, at.y + y);
            sum += std::abs(got.getRed() - want.getRed()) +
                   std::abs(got.getGreen() - want.getGreen()) +
                   std::abs(got.getBlue() - want.getBlue());
            n += 3;
        }
    return n > 0 ? sum / n : 1e9;
}

class FaceplateRendered : public FaceplateFixture, public testing::WithParamInterface<float>
{
};

TEST_P(FaceplateRendered, KnobsShowTheirDefaultFramesAtTheirPlaces)
{
    const auto scale = GetParam();
    auto& p = build();
    const auto shot = render(scale);
    ASSERT_EQ(shot.getWidth(), juce::roundToInt(baseWidth * scale));
    save(shot, "faceplate-" + juce::String(scale, 1) + "x.png");

    int knobs = 0;
    for (auto* c : p.getControls())
    {
        if (c->spec.kind != ControlSpec::knob)
            continue;
        ++knobs;
        SCOPED_TRACE(c->spec.id.toStdString());
        const auto strip = ombrix::image(qelmora::hw::bareImageName(c->spec.strip.image));
        ASSERT_TRUE(strip.isValid());
        const int frameHeight = strip.getHeight() / c->spec.strip.count;
        const auto frameOf = [&](int i) {
            return strip.getClippedImage({0, i * frameHeight, strip.getWidth(), frameHeight});
        };

        const auto box = c->getBounds().toFloat() * scale;
        const auto at = box.getTopLeft().toInt();
        const auto index = c->frameIndex();
        ASSERT_GE(index, 0);
        const auto expected = meanDifference(shot, at, boxReduced(frameOf(index), box));
        const auto other = (index + c->spec.strip.count / 2) % c->spec.strip.count;
        const auto wrong = meanDifference(shot, at, boxReduced(frameOf(other), box));
        const auto shifted =
            meanDifference(shot, at + juce::Point<int>(2, 1), boxReduced(frameOf(index), box));
        // At half size a knob is some thirty pixels across and every pixel is an edge.
        const auto bound = scale < 1.0f ? 9.0 : 6.0, apart = scale < 1.0f ? 1.4 : 2.0;
        EXPECT_LT(expected, bound) << "wrong frame " << wrong << ", shifted " << shifted;
        EXPECT_LT(expected * apart, wrong);
        EXPECT_LT(expected * 2.0, shifted);
    }
    EXPECT_EQ(knobs, 10);
}

TEST_P(FaceplateRendered, BrandBadgesStayInsideTheirZones)
{
    const auto scale = GetParam();
    build();
    const auto withBrand = render(scale);
    auto bare = layout;
    bare.badges.clear();
    bare.brandZones.clear();
    build(face, bare);
    const auto withoutBrand = render(scale);
    save(withBrand, "faceplate-brand-" + juce::String(scale, 1) + "x.png");

    const auto s = plate->scale() * scale;
    std::vector<juce::Rectangle<int>> zones;
    for (const auto& z : layout.brandZones)
        zones.push_back((z.rect * s).getSmallestIntegerContainer());

    std::vector<int> inked(zones.size(), 0);
    int strays = 0;
    for (int y = 0; y < withBrand.getHeight(); ++y)
        for (int x = 0; x < withBrand.getWidth(); ++x)
        {
            const auto a = withBrand.getPixelAt(x, y), b = withoutBrand.getPixelAt(x, y);
            const auto d = std::abs(a.getRed() - b.getRed()) +
                           std::abs(a.getGreen() - b.getGreen()) +
                           std::abs(a.getBlue() - b.getBlue());
            if (d < 24)
                continue;
            bool inside = false;
            for (size_t i = 0; i < zones.size(); ++i)
                if (zones[i].expanded(juce::roundToInt(2 * scale)).contains(x, y))
                {
                    ++inked[i];
                    inside = true;
                }
            strays += inside ? 0 : 1;
        }
    EXPECT_EQ(strays, 0);
    for (size_t i = 0; i < zones.size(); ++i)
        EXPECT_GT(inked[i], zones[i].getWidth() * zones[i].getHeight() / 40)
            << layout.brandZones[i].id;
}

INSTANTIATE_TEST_SUITE_P(Scales, FaceplateRendered, testing::Values(0.5f, 1.0f, 2.0f, 3.0f));

// The editor scales its content with a transform, not by resizing the faceplate: drawn that
// way, the faceplate chooses the same reductions as when rendered at that scale directly.
TEST_F(FaceplateFixture, ScaledByItsParentsTransformAsWhenRenderedAtThatScale)
{
    build();
    juce::Component content;
    content.setBounds(0, 0, baseWidth, baseHeight);
    window.removeChildComponent(plate.get());
    content.addAndMakeVisible(*plate);
    juce::Component scaled;
    scaled.setBounds(0, 0, 3 * baseWidth, 3 * baseHeight);
    content.setTransform(juce::AffineTransform::scale(3.0f));
    scaled.addAndMakeVisible(content);

    const auto throughTransform =
        scaled.createComponentSnapshot(scaled.getLocalBounds(), true, 1.0f);
    const auto direct = render(3.0f);
    save(throughTransform, "faceplate-transform-3.0x.png");
    ASSERT_EQ(throughTransform.getWidth(), direct.getWidth());
    double sum = 0;
    for (int y = 0; y < direct.getHeight(); ++y)
        for (int x = 0; x < direct.getWidth(); ++x)
            sum += std::abs(throughTransform.getPixelAt(x, y).getPerceivedBrightness() -
                            direct.getPixelAt(x, y).getPerceivedBrightness());
    EXPECT_LT(sum / (direct.getWidth() * direct.getHeight()), 0.01);
    content.removeChildComponent(plate.get());
}

// Without badges the zones carry the brand: the wordmark on the logo zone, the model on the
// wordmark plate, and nothing on the model zone, whose model the plate already shows.
TEST_F(FaceplateFixture, ZonesCarryTheBrandWhenThereAreNoBadges)
{
    auto zonesOnly = layout;
    zonesOnly.badges.clear();
    build(face, zonesOnly);
    const auto withZones = render(2.0f);
    save(withZones, "faceplate-zones-2.0x.png");
    auto bare = zonesOnly;
    bare.brandZones.clear();
    build(face, bare);
    const auto without = render(2.0f);

    const auto s = plate->scale() * 2.0f;
    for (const auto& zone : layout.brandZones)
    {
        const auto r = (zone.rect * s).getSmallestIntegerContainer();
        int changed = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                changed += withZones.getPixelAt(x, y) != without.getPixelAt(x, y) ? 1 : 0;
        if (zone.id == "model")
            EXPECT_EQ(changed, 0) << zone.id;
        else
            EXPECT_GT(changed, r.getWidth() * r.getHeight() / 40) << zone.id;
    }
}

// A name the unit's table lacks: no art, so the placeholder panel, and the controls, asked for
// images under names the table lacks too, draw their vector look.
TEST_F(FaceplateFixture, WithheldArtDrawsThePlaceholderAndVectorControls)
{
    EXPECT_FALSE(face.image("art_bg_poH").isValid());
    auto withheld = layout;
    withheld.artFile = "art_bg_poH";
    auto spec = face;
    const auto unitLoader = face.image;
    spec.image = [unitLoader](const juce::String& name) { return unitLoader(name + "_poH"); };
    auto& p = build(spec, withheld);
    EXPECT_FALSE(p.hasArt());
    for (auto* c : p.getControls())
    {
        EXPECT_FALSE(c->hasArt) << c->spec.id;
        EXPECT_FALSE(c->stripImage.isValid()) << c->spec.id;
        EXPECT_EQ(c->frameIndex(), -1) << c->spec.id;
    }

    const auto shot = render(2.0f);
    save(shot, "faceplate-placeholder-2.0x.png");
    const auto& theme = look.theme;

    // The plate: the panel colour brightened at the top, darkened at the bottom.
    const auto top = shot.getPixelAt(shot.getWidth() / 2, 4);
    const auto bottom = shot.getPixelAt(shot.getWidth() / 2, shot.getHeight() - 4);
    EXPECT_GT(top.getPerceivedBrightness(), theme.panel.getPerceivedBrightness());
    EXPECT_LT(bottom.getPerceivedBrightness(), theme.panel.getPerceivedBrightness());

    // Knobs: the vector cap below the centre (the pointer stands up at the default of 0 dB).
    const auto* knob = p.control("hf_gain");
    const auto centre = (p.areaOf(knob->spec).getCentre() * 2.0f).toInt();
    const auto r = knob->spec.r * p.scale() * 2.0f;
    const auto cap = shot.getPixelAt(centre.x, centre.y + juce::roundToInt(0.4f * r));
    EXPECT_LT(cap.getPerceivedBrightness(), 0.35f);
    const auto pointer = shot.getPixelAt(centre.x, centre.y - juce::roundToInt(0.5f * r));
    EXPECT_GT(pointer.getPerceivedBrightness(), 0.6f);

    // "placeholder panel" in the panel's ink at the bottom right.
    const auto s = p.scale() * 2.0f;
    const auto textArea =
        juce::Rectangle<int>(shot.getWidth() / 2, shot.getHeight() - juce::roundToInt(60 * s),
                             shot.getWidth() / 2, juce::roundToInt(60 * s));
    int ink = 0;
    for (int y = textArea.getY(); y < textArea.getBottom(); ++y)
        for (int x = textArea.getX(); x < textArea.getRight(); ++x)
            if (shot.getPixelAt(x, y).getPerceivedBrightness() < 0.45f)
                ++ink;
    EXPECT_GT(ink, 20);
}

// The plate drawn once per size on screen follows every change of scale and of size.
TEST_F(FaceplateFixture, RepaintsAtEveryScaleAndSizeAlike)
{
    build();
    const auto first = render(1.0f);
    const auto twice = render(2.0f);
    const auto again = render(1.0f);
    ASSERT_EQ(twice.getWidth(), 2 * baseWidth);
    for (int y = 0; y < first.getHeight(); ++y)
        for (int x = 0; x < first.getWidth(); ++x)
            ASSERT_EQ(first.getPixelAt(x, y), again.getPixelAt(x, y)) << x << ", " << y;

    plate->setSize(2 * baseWidth, 2 * baseHeight);
    const auto resized = render(1.0f);
    double sum = 0;
    for (int y = 0; y < twice.getHeight(); ++y)
        for (int x = 0; x < twice.getWidth(); ++x)
            sum += std::abs(twice.getPixelAt(x, y).getPerceivedBrightness() -
                            resized.getPixelAt(x, y).getPerceivedBrightness());
    EXPECT_LT(sum / (twice.getWidth() * twice.getHeight()), 0.01);
}

// A layout whose numbers are as large and as small as the reader lets through still builds,
// lays out and paints: the controls' bounds stay whole numbers far inside what an int holds.
TEST_F(FaceplateFixture, HostileLayoutStillPaints)
{
    const auto hostile = FaceLayout::parse(
        R"({"format": "qm.hw.controls/1", "image": {"width": 1e-30, "height": 1e300},
            "badges": [{"kind": "name", "name_frac": 1e300, "rect": [-1e9, -1e9, 1e9, 1e9]},
                       {"kind": "vtext", "rect": [0, 0, 1e9, 1e9]}],
            "controls": [
              {"id": "k", "type": "knob", "param": "hf_gain", "centre": [1e300, -1e300],
               "radius": 1e300, "strip": "s", "scale": [{"label": "a", "value": 0, "angle": 0},
                                                        {"label": "b", "value": 1, "angle": 1e300}]},
              {"id": "s", "type": "switch", "param": "hf_bell", "states": ["a", "b", "c"],
               "angles": [1e300, -1e300, 0], "bounds": [0, 0, 1e300, 1e300]},
              {"id": "m", "type": "meter", "param": "hf_gain", "bounds": [0, 0, 1e-30, 1e300],
               "pivot": [1e300, 1e300], "frames": {"image": "x.png", "count": 1e300,
                                                    "frame_size": [1e-30, 1e300]}}]})",
        {}, processor->unitSpec.face.bindings);
    auto& p = build(face, hostile);
    for (auto* c : p.getControls())
    {
        EXPECT_LE(std::abs(c->getX()), 1 << 24) << c->spec.id;
        EXPECT_LE(c->getWidth(), 1 << 25) << c->spec.id;
    }
    const auto shot = render(1.0f);
    EXPECT_EQ(shot.getWidth(), baseWidth);
    (void)p.finish();
    (void)p.inkFor({-1e30f, -1e30f, 1e30f, 1e30f});
}

TEST_F(FaceplateFixture, FeedsEveryControlAndPaintsLearnMarksOverThem)
{
    auto& p = build();
    qelmora::hw::MeterFrame frame{};
    frame.numSamples = 64;
    qelmora::hw::UiFeed feed;
    feed.frames = &frame;
    feed.numFrames = 1;
    feed.dt = 1.0f / 30.0f;
    p.feed(feed); // no meter on this unit: nothing moves, nothing breaks

    const auto plain = render(1.0f);
    host.armed = "hfGain";
    const auto armed = render(1.0f);
    save(armed, "faceplate-armed-1.0x.png");
    const auto* knob = p.control("hf_gain");
    const auto ring = knob->getBounds().expanded(5);
    int changed = 0, elsewhere = 0;
    for (int y = 0; y < plain.getHeight(); ++y)
        for (int x = 0; x < plain.getWidth(); ++x)
            if (plain.getPixelAt(x, y) != armed.getPixelAt(x, y))
                (ring.expanded(4).contains(x, y) ? changed : elsewhere) += 1;
    EXPECT_GT(changed, 50);
    EXPECT_EQ(elsewhere, 0);
}

} // namespace

// Opening a second editor must not reduce the compiled-in images again: the levels are shared.
TEST(FaceplateImageLevels, AreReducedOncePerImageAndShared)
{
    juce::Image strip(juce::Image::ARGB, 64, 64 * 8, true);
    strip.clear(strip.getBounds(), juce::Colours::orange);
    const auto first = qelmora::hw::ImageLevels::shared(strip, 8, false);
    const auto second = qelmora::hw::ImageLevels::shared(strip, 8, false);
    ASSERT_GT(first.numLevels(), 1);
    ASSERT_EQ(first.numLevels(), second.numLevels());
    for (int i = 0; i < first.numLevels(); ++i)
        EXPECT_EQ(first.level(i).getPixelData(), second.level(i).getPixelData()) << "level " << i;

    // Another reading of the same pixels (other frame count) is a chain of its own.
    const auto asOneImage = qelmora::hw::ImageLevels::shared(strip, 1, false);
    EXPECT_NE(asOneImage.level(asOneImage.numLevels() - 1).getPixelData(),
              first.level(first.numLevels() - 1).getPixelData());
}

// A VST3 host on Linux builds the editor on its own thread, holding the message manager's lock,
// before the plug-in's message thread is that thread.
TEST(FaceplateImageLevels, AreSharedWithAThreadThatHoldsTheMessageLock)
{
    juce::Image strip(juce::Image::ARGB, 32, 32 * 4, true);
    strip.clear(strip.getBounds(), juce::Colours::teal);
    const auto here = qelmora::hw::ImageLevels::shared(strip, 4, false);

    std::atomic<bool> done{false};
    std::vector<juce::ImagePixelData*> there;
    std::thread host(
        [&]
        {
            const juce::MessageManagerLock lock;
            const auto levels = qelmora::hw::ImageLevels::shared(strip, 4, false);
            for (int i = 0; i < levels.numLevels(); ++i)
                there.push_back(levels.level(i).getPixelData());
            done = true;
        });
    // The lock is granted by the message thread, which this one is.
    while (!done)
        qmtest::pumpMessages(1);
    host.join();

    ASSERT_EQ(static_cast<int>(there.size()), here.numLevels());
    for (int i = 0; i < here.numLevels(); ++i)
        EXPECT_EQ(there[static_cast<size_t>(i)], here.level(i).getPixelData()) << "level " << i;
}
