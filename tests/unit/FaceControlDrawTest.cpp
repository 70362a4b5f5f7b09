/*
 * Renders controls into images and checks single pixels, measured angles or the best matching
 * strip frame against the value each control shows. Parameters are set through the processor and
 * meter levels through feeds, then the control is drawn at scale 1 so that its coordinates are
 * pixel coordinates. Controls come either from the unit's own layout with its images or from small
 * specs made in the test. Renderings are also written as PNG files, but no check reads them back.
 * The learn mark tests draw a parent component that paints the marks over its children.
 */
#include "tests/unit/FaceControlFixture.h"

#include "client/hw/face/HwLearnMarks.h"

#include <cmath>

// What the controls draw: the filmstrip frame of each knob of the unit's layout, vector knobs,
// needles, lamps and learn marks, checked on rendered pixels. The renderings are kept under
// tests/artefacts/face in the build folder.
namespace
{
using namespace facetest;

juce::File artefact(const juce::String& name)
{
    auto dir = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                   .getParentDirectory()
                   .getChildFile("artefacts/face");
    // Does nothing when the folder exists, so each call may repeat it.
    dir.createDirectory();
    return dir.getChildFile(name + ".png");
}

void keep(const juce::Image& image, const juce::String& name)
{
    auto file = artefact(name);
    // FileOutputStream opens an existing file at its end, so without this the new image would be
    // appended to the old one and viewers would keep showing the old.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

juce::Image render(juce::Component& c, const juce::String& name)
{
    // Scale 1.0 keeps one image pixel per component unit, and the pixel positions in the tests
    // below depend on that.
    auto image = c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
    keep(image, name);
    return image;
}

const FaceControl::ImageLoader unitImages = [](const juce::String& n) { return ombrix::image(n); };

// Members are built in this order and destroyed in reverse: the layout needs the processor, and
// the window with its controls goes before both.
class FaceControlDraw : public testing::Test
{
protected:
    std::unique_ptr<Processor> processor = makeProcessor();
    qelmora::hw::FaceLayout layout = unitLayout(*processor);
    ControlWindow ui;

    FaceControl& unitControl(const char* id)
    {
        const auto* spec = layout.find(id);
        // A name that the layout lacks ends the test with that name in the message instead of a
        // null dereference.
        if (spec == nullptr)
            throw std::runtime_error(id);
        return ui.add(*processor, *spec, 0.5f, true, unitImages);
    }
};

//==================================================================================================
// Knob frames of the unit's layout

struct FrameCase
{
    const char* control;
    const char* param;
    // In the parameter's own units; the test converts it to the 0 to 1 range.
    float plain; // NAN: the parameter's default
    int frame;
};

class FaceKnobFrame : public FaceControlDraw, public testing::WithParamInterface<FrameCase>
{
};

TEST_P(FaceKnobFrame, ShowsTheFrameOfItsValue)
{
    const auto& c = GetParam();
    auto& prm = param(*processor, c.param);
    // NAN is unequal even to itself, so the marker has to be found with isnan and not with ==.
    if (!std::isnan(c.plain))
        prm.setValueNotifyingHost(prm.convertTo0to1(c.plain));
    auto& knob = unitControl(c.control);
    // Stops here when the strip did not load, since a frame number would then say nothing about
    // the art.
    ASSERT_TRUE(knob.stripImage.isValid());
    EXPECT_EQ(knob.frameIndex(), c.frame);
}

// The top frame is 63. A gain of -3.25 in the range -20 to 20 is 16.75 / 40 = 0.419 of the way,
// and 0.419 x 63 = 26.4 gives frame 26. The middle falls on 31.5 and rounds to 32.
INSTANTIATE_TEST_SUITE_P(
    UnitLayout, FaceKnobFrame,
    testing::Values(
        FrameCase{"hf_gain", "hfGain", NAN, 32}, FrameCase{"hmf_gain", "hmfGain", NAN, 32},
        FrameCase{"lmf_gain", "lmfGain", NAN, 32}, FrameCase{"lf_gain", "lfGain", NAN, 32},
        FrameCase{"hmf_q", "hmfQ", NAN, 32}, FrameCase{"lmf_q", "lmfQ", NAN, 32},
        FrameCase{"hmf_freq", "hmfFreq", NAN, 32}, FrameCase{"hf_freq", "hfFreq", NAN, 33},
        FrameCase{"lmf_freq", "lmfFreq", NAN, 18}, FrameCase{"lf_freq", "lfFreq", NAN, 20},
        FrameCase{"lf_freq", "lfFreq", 300.0f, 38}, FrameCase{"hf_gain", "hfGain", -3.25f, 26},
        FrameCase{"hf_gain", "hfGain", -20.0f, 0}, FrameCase{"hf_gain", "hfGain", 20.0f, 63},
        FrameCase{"hf_freq", "hfFreq", 16.0f, 63}),
    [](const auto& caseInfo)
    {
        // The same control appears in several rows, so the row index is added to keep the test
        // names unique, as in hf_gain_0 and hf_gain_11.
        return std::string(caseInfo.param.control) + "_" +
               std::to_string(static_cast<int>(caseInfo.index));
    });

// Mean difference of the rendering from frame i of the strip drawn over the same size.
double differenceFromFrame(const juce::Image& shown, const juce::Image& strip, int count, int i)
{
    juce::Image ref(juce::Image::ARGB, shown.getWidth(), shown.getHeight(), true);
    {
        // The inner block ends the Graphics object, and with it any pending drawing, before the
        // pixels are read.
        juce::Graphics g(ref);
        // Frames are stacked from top to bottom, so frame i starts i x h pixels down.
        const int h = strip.getHeight() / count;
        g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        g.drawImage(strip.getClippedImage({0, i * h, strip.getWidth(), h}),
                    ref.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }
    double sum = 0.0;
    for (int y = 0; y < shown.getHeight(); ++y)
        for (int x = 0; x < shown.getWidth(); ++x)
        {
            const auto a = shown.getPixelAt(x, y), b = ref.getPixelAt(x, y);
            // The channels are bytes that widen to int before the subtraction, so a negative
            // difference does not wrap. The result per pixel runs from 0 to 4 x 255 = 1020.
            sum += std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen()) +
                   std::abs(a.getBlue() - b.getBlue()) + std::abs(a.getAlpha() - b.getAlpha());
        }
    return sum / (shown.getWidth() * shown.getHeight());
}

TEST_F(FaceControlDraw, AKnobDrawsTheStripFrameOfItsValue)
{
    auto& prm = param(*processor, "lfFreq");
    prm.setValueNotifyingHost(prm.convertTo0to1(300.0f));
    auto& knob = unitControl("lf_freq");
    const auto shown = render(knob, "lf_freq-300Hz");
    // In a very small rendering neighbouring frames would look almost alike and the search below
    // would prove little.
    ASSERT_GT(shown.getWidth(), 40);

    int best = -1;
    double bestDifference = 1e30;
    // Compares the rendering with every frame in the strip and keeps the closest one; on a tie the
    // earlier frame stays.
    for (int i = 0; i < knob.spec.strip.count; ++i)
    {
        const double d = differenceFromFrame(shown, knob.stripImage, knob.spec.strip.count, i);
        if (d < bestDifference)
        {
            bestDifference = d;
            best = i;
        }
    }
    EXPECT_EQ(best, 38);
    // Some frame is always the closest, even to a wrong picture, so the match must also be close
    // in itself.
    EXPECT_LT(bestDifference, 1.0);
}

TEST_F(FaceControlDraw, TheInSwitchShowsTheBypassInverted)
{
    auto& in = unitControl("eq_in");
    EXPECT_EQ(in.position(), 1.0f); // not bypassed: in
    EXPECT_EQ(in.frameIndex(), 1);
    param(*processor, "bypass").setValueNotifyingHost(1.0f);
    // No feed lies between the change and this check: frameIndex has to follow the parameter
    // directly.
    EXPECT_EQ(in.frameIndex(), 0);
}

// A host that bypasses through processBlockBypassed (an LV2 host always does): the tick shows it.
TEST_F(FaceControlDraw, TheInSwitchShowsTheHostsBypassOnTheNextTick)
{
    auto& in = unitControl("eq_in");
    juce::AudioBuffer<float> buffer(2, 64);
    // A new AudioBuffer holds undefined samples until it is cleared.
    buffer.clear();
    juce::MidiBuffer midi;
    processor->processBlockBypassed(buffer, midi);
    // The bypass parameter is not touched in this test. The control learns of the host's bypass
    // through refresh, which must therefore run before frameIndex is read, and returns true
    // because the state changed.
    EXPECT_TRUE(in.refresh());
    EXPECT_EQ(in.frameIndex(), 0);
    processor->processBlock(buffer, midi);
    EXPECT_TRUE(in.refresh());
    EXPECT_EQ(in.frameIndex(), 1);
}

//==================================================================================================
// Vector faces

// The angle (degrees clockwise from twelve o'clock) around c at radius q of the line drawn in
// ink: the middle of the angles, in quarter degrees, whose pixels are near that colour.
float angleOfInk(const juce::Image& image, juce::Point<float> c, float q, juce::Colour ink,
                 float from, float to)
{
    // Sets how far a pixel may be from the ink; alpha must also exceed 200, which drops faint edge
    // pixels.
    constexpr int near = 90; // summed channel difference
    double sum = 0.0;
    int count = 0;
    // A quarter is exact in binary, so the steps add up without drift. The hits are averaged as
    // plain numbers, so the line must not cross the -180/180 seam: hits at -179 and 179 would
    // average to 0.
    for (float a = from; a <= to; a += 0.25f)
    {
        const float r = juce::degreesToRadians(a);
        // The y axis points down, so subtracting the cosine puts 0 degrees at the top, and adding
        // the sine makes angles grow clockwise.
        const auto px = image.getPixelAt(static_cast<int>(std::floor(c.x + q * std::sin(r))),
                                         static_cast<int>(std::floor(c.y - q * std::cos(r))));
        const int d = std::abs(px.getRed() - ink.getRed()) +
                      std::abs(px.getGreen() - ink.getGreen()) +
                      std::abs(px.getBlue() - ink.getBlue());
        if (d < near && px.getAlpha() > 200)
        {
            sum += a;
            ++count;
        }
    }
    // With no hit the result is 1000, far outside the tolerance of any caller, so a missing line
    // fails the test.
    return count > 0 ? static_cast<float>(sum / count) : 1000.0f;
}

TEST_F(FaceControlDraw, AVectorKnobPointsAtItsValue)
{
    auto spec = knobSpec();
    spec.minAngle = -150.0f;
    spec.maxAngle = 150.0f;
    auto& prm = param(*processor, "hfGain");
    prm.setValueNotifyingHost(0.75f);
    auto& knob = ui.add(*processor, spec, 1.0f);
    const auto shown = render(knob, "vector-knob");
    const auto c = knob.getLocalBounds().toFloat().getCentre();
    // 0.75 of the sweep from -150 to 150 is -150 + 225 = 75 degrees. The radius of 30 has to cross
    // the pointer.
    EXPECT_NEAR(angleOfInk(shown, c, 30.0f, ui.look.theme.knobPointer, -180.0f, 180.0f), 75.0f,
                2.0f);
}

// A meter whose needle turns around (120, 140), near the bottom edge, from -48 to 48 degrees.
// Position p is therefore drawn at -48 + 96p.
ControlSpec meterSpec(const char* source)
{
    ControlSpec s;
    s.id = "vu";
    s.kind = ControlSpec::vu;
    s.source = source;
    s.x = 0.0f;
    s.y = 0.0f;
    s.w = 240.0f;
    s.h = 150.0f;
    s.pivotX = 120.0f;
    s.pivotY = 140.0f;
    s.needle = 120.0f;
    s.minAngle = -48.0f;
    s.maxAngle = 48.0f;
    return s;
}

qelmora::hw::UiFeed feedOf(const std::vector<qelmora::hw::MeterFrame>& frames, float dt)
{
    qelmora::hw::UiFeed f;
    // The feed only points into the vector, so the vector must live until the feed has been used.
    // A temporary in the same full expression as the call is long enough.
    f.frames = frames.data();
    f.numFrames = static_cast<int>(frames.size());
    f.dt = dt;
    return f;
}

TEST_F(FaceControlDraw, ANeedleIsDrawnAtTheAngleOfItsPosition)
{
    auto& vu = ui.add(*processor, meterSpec("out"), 1.0f);
    qelmora::hw::MeterFrame frame;
    frame.numSamples = 512;
    // A mean square is a power, so the decibels are divided by 10 and not by 20: 10^-1.8 is about
    // 0.0158.
    frame.outMeanSquare = std::pow(10.0f, -18.0f / 10.0f); // -18 dBFS RMS: 0 VU
    // Ten seconds of ticks at 30 per second, so the needle has come to rest before it is measured.
    for (int i = 0; i < 300; ++i)
        vu.feed(feedOf({frame}, 1.0f / 30.0f));
    ASSERT_NEAR(vu.needlePosition(), 0.6857142f, 1e-5f);

    const auto shown = render(vu, "vu-0VU");
    // About -48 + 65.8 = 17.8 degrees. It is worked out from the position the control reports, so
    // this part tests the drawing apart from the needle's movement.
    const float expected = -48.0f + vu.needlePosition() * 96.0f;
    EXPECT_NEAR(angleOfInk(shown, {120.0f, 140.0f}, 70.0f, juce::Colour(0xff141414), -60.0f, 60.0f),
                expected, 1.0f);
    // The face is drawn without art: its cream fills the corner inside the bezel.
    EXPECT_GT(shown.getPixelAt(15, 15).getRed(), 200);
}

TEST_F(FaceControlDraw, ALampShowsThePowerState)
{
    auto spec = switchSpec(ControlSpec::lamp, "");
    spec.source = "power";
    spec.bounds = {0.0f, 0.0f, 40.0f, 40.0f};
    auto& lamp = ui.add(*processor, spec, 1.0f);
    // The centre of the 40 x 40 lamp.
    auto lit = render(lamp, "lamp-lit").getPixelAt(20, 20);
    EXPECT_EQ(lit, juce::Colour(0xffffc2a8));

    param(*processor, "bypass").setValueNotifyingHost(1.0f);
    auto dark = render(lamp, "lamp-dark").getPixelAt(20, 20);
    EXPECT_EQ(dark, juce::Colour(0xff3a0d0b));
}

TEST_F(FaceControlDraw, ALeverWithoutArtDrawsItsWellAndWithArtOnlyNutAndBat)
{
    auto spec = switchSpec(ControlSpec::lever, "hfBell");
    spec.angles = {0.0f, 180.0f};
    spec.bounds = {0.0f, 0.0f, 60.0f, 60.0f};
    auto& bare = ui.add(*processor, spec, 1.0f, false);
    // Differs from the control above only in the last argument, which says that art lies beneath.
    // The well must then stay fully transparent so that the art shows through.
    auto& onArt = ui.add(*processor, spec, 1.0f, true);
    // Left of the nut, inside the well's radius of 0.6 x 30.
    const auto well = render(bare, "lever-no-art").getPixelAt(30 - 15, 30);
    const auto none = render(onArt, "lever-on-art").getPixelAt(30 - 15, 30);
    EXPECT_GT(well.getAlpha(), 0);
    EXPECT_EQ(none.getAlpha(), 0);
}

TEST_F(FaceControlDraw, AStripKeyLightsItsLedWhenOn)
{
    auto& key = ui.add(*processor, switchSpec(ControlSpec::toggle, "filters"), 1.0f);
    // The mode is set after the control is made, and the size is then replaced, since a key is
    // laid out as a wide strip and not by the spec's bounds.
    key.mode = FaceControl::Mode::key;
    key.keyText = "Filters";
    key.setSize(90, 22);
    const auto accent = ui.look.theme.accent;
    // Checked in the off state first, so that an accent colour which is there regardless of the
    // value cannot pass.
    EXPECT_NE(render(key, "key-off").getPixelAt(10, 11), accent);
    param(*processor, "filters").setValueNotifyingHost(1.0f);
    EXPECT_EQ(render(key, "key-on").getPixelAt(10, 11), accent);
}

TEST_F(FaceControlDraw, SegmentsFillTheSelectedOne)
{
    auto spec = switchSpec(ControlSpec::selector, "mode", 3);
    spec.labels = {"A", "B", "C", "D", "E", "F", "G", "H"};
    // Index 2 of the eight steps of "mode". The 3 positions in the spec do not count here, which
    // is why there are eight labels.
    param(*processor, "mode").setValueNotifyingHost(2.0f / 7.0f);
    auto& seg = ui.add(*processor, spec, 1.0f);
    seg.mode = FaceControl::Mode::segments;
    seg.setSize(160, 20);
    const auto shown = render(seg, "segments");
    const auto accent = ui.look.theme.accent;
    // 160 pixels over eight segments makes 20 each, so the third one starts at x = 40. The small
    // offset keeps the probe near the corner, away from the label in the middle.
    EXPECT_EQ(shown.getPixelAt(2 * 20 + 3, 4), accent); // the third of eight
    EXPECT_NE(shown.getPixelAt(1 * 20 + 3, 4), accent);
}

//==================================================================================================
// Learn marks

struct Plate : juce::Component
{
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    // Runs after the children are painted, so the marks lie on top of the controls. host and theme
    // are dereferenced unchecked and must be set before the first rendering.
    void paintOverChildren(juce::Graphics& g) override
    {
        qelmora::hw::paintLearnMarks(g, controls, *host, *theme);
    }
    // Not owned: the tests hold the controls and must keep them alive while the plate is painted.
    std::vector<FaceControl*> controls;
    const FakeHost* host = nullptr;
    const qelmora::hw::Theme* theme = nullptr;
};

TEST_F(FaceControlDraw, InLearnModeTheMarkIsADashedOutlineAtSevenTenthsAlpha)
{
    Plate plate;
    plate.setSize(120, 120);
    auto spec = knobSpec();
    auto knob = std::make_unique<FaceControl>(*processor, ui.host, ui.look, spec, false,
                                              FaceControl::ImageLoader());
    // Centred on (60, 60) with a radius of 25. The mark runs at radius 30, five pixels outside the
    // edge.
    knob->setBounds(35, 35, 50, 50);
    // Passing a reference leaves ownership with the unique_ptr. It is declared after the plate, so
    // the knob goes first and takes itself off its parent.
    plate.addAndMakeVisible(*knob);
    auto meter = std::make_unique<FaceControl>(*processor, ui.host, ui.look, meterSpec("out"),
                                               false, FaceControl::ImageLoader());
    meter->setBounds(0, 0, 20, 20); // no parameter: never marked
    plate.addAndMakeVisible(*meter);
    plate.controls = {knob.get(), meter.get()};
    plate.host = &ui.host;
    plate.theme = &ui.look.theme;

    ui.host.learnMode = true;
    const auto shown = render(plate, "learn-marks");

    // The mark's ellipse runs through (30, 60); between it and the knob the plate stays black.
    const auto learn = ui.look.theme.learn;
    int brightest = 0, marked = 0;
    for (int y = 25; y <= 95; ++y)
        for (int x = 25; x <= 95; ++x)
        {
            // Half a pixel is added to measure from the middle of the pixel, not from its corner.
            const float d =
                juce::Point<float>(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f)
                    .getDistanceFrom({60.0f, 60.0f});
            const auto px = shown.getPixelAt(x, y);
            if (std::abs(d - 30.0f) < 0.5f)
            {
                // Pixels on the edge of a dash are blended and darker, so the brightest one stands
                // for the true colour of the mark.
                brightest = std::max(brightest, static_cast<int>(px.getRed()));
                marked += px.getRed() > 100 ? 1 : 0;
            }
            else if (d > 26.5f && d < 28.0f)
            {
                // The gap between the knob's edge at 25 and the mark at 30 must show bare plate,
                // so a mark that is too thick or too close fails.
                EXPECT_EQ(px, juce::Colours::black) << x << ", " << y;
            }
        }
    // Over black the plate adds nothing, so 0.7 alpha leaves 0.7 of the learn colour's red.
    EXPECT_NEAR(brightest, 0.7 * learn.getRed(), 12.0);
    EXPECT_GT(marked, 20);
    // The meter is centred on (10, 10) with a radius of 10; five pixels further out gives x = 25.
    EXPECT_EQ(shown.getPixelAt(25, 10), juce::Colours::black); // where the meter's mark would run

    ui.host.learnMode = false;
    const auto none = render(plate, "learn-marks-off");
    EXPECT_EQ(none.getPixelAt(30, 60), juce::Colours::black);
}

TEST_F(FaceControlDraw, TheArmedControlGetsAFullRing)
{
    Plate plate;
    plate.setSize(120, 120);
    auto knob = std::make_unique<FaceControl>(*processor, ui.host, ui.look, knobSpec(), false,
                                              FaceControl::ImageLoader());
    knob->setBounds(35, 35, 50, 50);
    plate.addAndMakeVisible(*knob);
    plate.controls = {knob.get()};
    plate.host = &ui.host;
    plate.theme = &ui.look.theme;
    // Matches the parameter that knobSpec() binds to. This test leaves learnMode as it was, so the
    // ring comes from the armed name.
    ui.host.armed = "hfGain";

    const auto shown = render(plate, "learn-armed");
    int marked = 0;
    // Takes 36 points, one every ten degrees, on the circle of radius 30; the gaps of a dashed
    // line would leave some of them dark.
    for (int a = 0; a < 360; a += 10)
    {
        const float r = juce::degreesToRadians(static_cast<float>(a));
        marked += shown.getPixelAt(juce::roundToInt(60.0f + 30.0f * std::sin(r)),
                                   juce::roundToInt(60.0f - 30.0f * std::cos(r)))
                              .getRed() > 60
                      ? 1
                      : 0;
    }
    EXPECT_EQ(marked, 36); // not dashed: all the way round
}

} // namespace
