/*
 * Feeds JSON texts to FaceLayout::parse and checks the model, the error sentences and the numbers
 * that come back. The UnitLayout tests read the real unit's own text with its bindings, while the
 * later tests build small documents and mostly parse them against one fixed parameter list.
 * Parameterised tables hold the exact wording and order of the error sentences, so a change of
 * wording in the reader has to be matched here. Further tests call the value readers directly,
 * with wrong types, huge numbers and odd colours. The last group reads one panel written in two
 * dialects and expects equal controls from both.
 */
#include "client/hw/face/HwFaceLayout.h"
#include "client/hw/look/HwJsonRead.h"
#include "client/hw/unit/HwParams.h"
#include "units/ombrix/OmbrixUnit.h"

#include "tests/support/FaceParamIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using qelmora::hw::ColourRule;
using qelmora::hw::ControlSpec;
using qelmora::hw::FaceLayout;
using qelmora::hw::FaceSpec;
using Bindings = std::map<juce::String, FaceSpec::Binding>;

// A current-format document of 400 x 400 art pixels around the given controls.
juce::String current(const std::string& controls, const std::string& extra = {})
{
    // Both arguments are pasted in as raw JSON. The controls go between the brackets as a
    // comma-separated list of objects, and extra lands between two members, so unless it is empty
    // it must end with its own comma, as the badges and panel_mm texts below do.
    return juce::String(
        R"({"format": "qm.hw.controls/1", "image": {"width": 400, "height": 400},)" + extra +
        R"("controls": [)" + controls + "]}");
}

// These are the names the reader accepts as parameters of the unit. A knob that asks for "volume"
// is reported because it is not in this list, while lamps reading "power" and a switch on
// "view:page" pass although neither is listed.
const juce::StringArray testParams{"gain", "freq", "mode", "bypass"};

FaceLayout parse(const juce::String& text, const Bindings& bindings = {})
{
    // The parameter list is fixed here, so a test varies the text and, where it needs them, the
    // bindings. With no bindings the params written in the JSON stand.
    return FaceLayout::parse(text, testParams, bindings);
}

//==================================================================================================
// The unit's own layout, read as the editor reads it.
class UnitLayout : public testing::Test
{
protected:
    // Must stay declared above layout: members are initialised in declaration order, and the
    // initialiser of layout reads unit.face. googletest builds a new fixture for each test, so the
    // unit is made and its text parsed again every time.
    const qelmora::hw::UnitSpec unit = ombrix::makeUnit();
    const FaceLayout layout =
        FaceLayout::parse(unit.face.controlsJson, qmtest::faceParamIds(unit), unit.face.bindings);
};

TEST_F(UnitLayout, ParsesWithoutErrorsIntoThirteenControls)
{
    // The joined sentences are streamed so that a failure shows what the reader objected to, not
    // just that the list was not empty.
    EXPECT_TRUE(layout.errors.isEmpty()) << layout.errors.joinIntoString("\n");
    EXPECT_EQ(layout.version, 1);
    EXPECT_EQ(layout.format, "qm.hw.controls/1");
    EXPECT_EQ(layout.artFile, "art_bg.png");
    EXPECT_FLOAT_EQ(layout.artWidth, 457.0f);
    EXPECT_FLOAT_EQ(layout.artHeight, 1599.0f);
    EXPECT_FLOAT_EQ(layout.artScale, 2.0f);
    EXPECT_FLOAT_EQ(layout.panelMm.x, 38.1f);
    EXPECT_FLOAT_EQ(layout.panelMm.y, 133.35f);
    // Fatal on purpose of the sums below: with thirteen controls, ten knobs and three levers leave
    // no room for another kind, so a control read as a selector, lamp or meter makes one of the
    // two counts fall short.
    ASSERT_EQ(layout.controls.size(), 13u);

    int knobs = 0, levers = 0;
    for (const auto& c : layout.controls)
    {
        EXPECT_FALSE(c.decorative) << c.id;
        EXPECT_TRUE(c.strip.usable()) << c.id;
        if (c.kind == ControlSpec::knob)
        {
            ++knobs;
            EXPECT_FLOAT_EQ(c.r, 65.4f) << c.id;
            EXPECT_FLOAT_EQ(c.minAngle, -150.0f) << c.id;
            EXPECT_FLOAT_EQ(c.maxAngle, 150.0f) << c.id;
            EXPECT_TRUE(c.hasAngleDefault) << c.id;
            EXPECT_EQ(c.strip.count, 64) << c.id;
            EXPECT_FALSE(c.strip.horizontal) << c.id;
            EXPECT_FLOAT_EQ(c.strip.drawWidth, 183.0f) << c.id;
            // A knob ends up without bounds and is placed by centre, radius and strip, whereas the
            // levers below keep their box. The art area of a control depends on this difference.
            EXPECT_TRUE(c.bounds.isEmpty()) << c.id;
            // ASSERT, not EXPECT, because front() and back() on an empty vector are undefined. The
            // first and last scale entries must meet the two ends of the knob's travel, -150 and
            // 150 degrees.
            ASSERT_GE(c.scale.size(), 2u) << c.id;
            EXPECT_FLOAT_EQ(c.scale.front().second, -150.0f) << c.id;
            EXPECT_FLOAT_EQ(c.scale.back().second, 150.0f) << c.id;
            EXPECT_EQ(c.labels.size(), 2) << c.id;
        }
        else if (c.kind == ControlSpec::lever)
        {
            ++levers;
            EXPECT_EQ(c.positions, 2) << c.id;
            // One angle per position: position 0 points at 0 degrees and position 1 at 180. The
            // strip likewise has two frames, one for each position.
            EXPECT_EQ(c.angles, (std::vector<float>{0.0f, 180.0f})) << c.id;
            EXPECT_EQ(c.strip.count, 2) << c.id;
            EXPECT_FALSE(c.bounds.isEmpty()) << c.id;
        }
    }
    EXPECT_EQ(knobs, 10);
    EXPECT_EQ(levers, 3);
}

TEST_F(UnitLayout, BindingsGiveTheUnitsParameters)
{
    const auto* gain = layout.find("hf_gain");
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->param, "hfGain");
    EXPECT_EQ(gain->label, "HF dB");
    EXPECT_EQ(gain->labels, juce::StringArray({"-20", "+20"}));
    // Pairs of value and angle in rising order, so 0 dB sits at 0 degrees and the ends at -150 and
    // 150. The labels checked above are just the two end texts.
    EXPECT_EQ(gain->scale, (std::vector<std::pair<float, float>>{
                               {-20.0f, -150.0f}, {0.0f, 0.0f}, {20.0f, 150.0f}}));

    const auto* in = layout.find("eq_in");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->param, "bypass");
    // The lever reads "in" when the parameter it drives, bypass, is off, hence the inversion.
    // Positions count from 0, so default position 1 is the second label, "in".
    EXPECT_TRUE(in->invert);
    EXPECT_EQ(in->defaultPos, 1);
    EXPECT_EQ(in->labels, juce::StringArray({"out", "in"}));
    EXPECT_EQ(layout.find("hf_bell")->defaultPos, 0);
    // Ids are matched with case: "hf_gain" is found above, "Hf_gain" gives a null pointer, which
    // is how find reports an unknown id.
    EXPECT_EQ(layout.find("Hf_gain"), nullptr);
}

TEST_F(UnitLayout, KnobArtAreaIsTheDrawnFrameAroundTheCentre)
{
    const auto* gain = layout.find("hf_gain");
    ASSERT_NE(gain, nullptr);
    const auto area = gain->artArea();
    // The factor between the strip's frame and its drawn width of 183. Times 68.5, which is half
    // of 137, it gives 91.5, half the drawn width, so the area starts at 143.8 - 91.5 = 52.3
    // across and 216.6 - 91.5 = 125.1 down, with the knob's centre in its middle.
    const auto s = 183.0f / 137.0f;
    EXPECT_FLOAT_EQ(area.getX(), 143.8f - s * 68.5f);
    EXPECT_FLOAT_EQ(area.getY(), 216.6f - s * 68.5f);
    EXPECT_FLOAT_EQ(area.getWidth(), 183.0f);
    EXPECT_FLOAT_EQ(area.getCentreX(), 143.8f);

    const auto* bell = layout.find("hf_bell");
    EXPECT_EQ(bell->artArea(), juce::Rectangle<float>(295.7f, 140.4f, 96.8f, 95.0f));
}

TEST_F(UnitLayout, BadgesAndZonesAsWritten)
{
    // Fatal, as is the badge count below, because the following lines index straight into the
    // vectors.
    ASSERT_EQ(layout.brandZones.size(), 3u);
    EXPECT_EQ(layout.brandZones[1].id, "model");
    EXPECT_EQ(layout.brandZones[1].was, "model number");
    ASSERT_EQ(layout.badges.size(), 3u);
    const auto& name = layout.badges[1];
    EXPECT_EQ(name.kind, "name");
    EXPECT_EQ(name.align, "right");
    // The tagline is kept as text whatever the JSON held, so it is compared with "false" and
    // "true" as words. BadgesWithoutRectAreSkipped shows the number 7 arriving as "7".
    EXPECT_EQ(name.tagline, "false");
    EXPECT_EQ(name.direction, "down");
    EXPECT_FLOAT_EQ(name.nameFrac, 0.5f);
    EXPECT_FLOAT_EQ(name.wordmarkFrac, -1.0f);
    EXPECT_EQ(name.ink.getARGB(), 0xFFE6E7E8u);
    EXPECT_EQ(name.font, "Roboto Condensed");
    EXPECT_EQ(layout.badges[2].tagline, "true");
    EXPECT_EQ(layout.badges[2].rect, juce::Rectangle<float>(96, 1522, 265, 56));
}

// The layout keeps the folders its text names; the unit's loader knows plain file names, so every
// image the layout names is found once the folder is stripped, and none with it.
TEST_F(UnitLayout, EveryImageLoadsByItsPlainName)
{
    EXPECT_TRUE(qelmora::hw::loadLayoutImage(unit.face, layout.artFile).isValid());
    for (const auto& c : layout.controls)
    {
        EXPECT_TRUE(c.strip.image.containsChar('/')) << c.id;
        EXPECT_FALSE(unit.face.image(c.strip.image).isValid()) << c.id;
        const auto image = qelmora::hw::loadLayoutImage(unit.face, c.strip.image);
        ASSERT_TRUE(image.isValid()) << c.id;
        // Despite its name this is the length of one frame in pixels, not a number of frames: the
        // image is divided by the frame count along the axis on which the frames follow each
        // other. For a knob's vertical strip of 64 frames, height / 64 must equal the frame height
        // given in the text.
        const auto frames = c.strip.horizontal ? image.getWidth() / c.strip.count
                                               : image.getHeight() / c.strip.count;
        EXPECT_EQ(static_cast<float>(frames),
                  c.strip.horizontal ? c.strip.frameSize.x : c.strip.frameSize.y)
            << c.id;
    }
    // The folder is cut off, and a name without one passes through unchanged, so callers need not
    // check which form they have.
    EXPECT_EQ(qelmora::hw::bareImageName("strips/knob_1.png"), "knob_1.png");
    EXPECT_EQ(qelmora::hw::bareImageName("knob_1.png"), "knob_1.png");
    // A default FaceSpec has no images to offer, and the loader must answer with an invalid image
    // that the caller can test for.
    EXPECT_FALSE(qelmora::hw::loadLayoutImage(FaceSpec{}, "art_bg.png").isValid());
}

//==================================================================================================
// Texts that stop the reader early or leave out what they cannot read.
struct ErrorCase
{
    // Shown through PrintTo when a case fails. It does not become part of the test's name, because
    // the suites are instantiated without a name generator and googletest numbers the cases.
    const char* name;
    std::string text;
    std::vector<std::string> errors; // exact sentences; a trailing '*' matches any rest
    // How many controls survive in spite of the errors. An entry of unknown type is dropped while
    // its neighbours are kept, so this can be above zero in a case that expects an error.
    size_t controls;
    // Stays 0 where the text is rejected before its controls are read. Otherwise it is 1 for the
    // current format and the written number for the legacy dialect, even if that number is
    // reported as wrong.
    int version;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ErrorCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

class LayoutErrors : public testing::TestWithParam<ErrorCase>
{
};

TEST_P(LayoutErrors, GiveExactlyTheseSentences)
{
    const auto& c = GetParam();
    const auto layout = parse(juce::String(c.text));
    // The loop indexes both lists with one counter, so differing lengths must end the test here.
    // The order of the sentences counts too, since they are compared index by index.
    ASSERT_EQ(static_cast<size_t>(layout.errors.size()), c.errors.size())
        << layout.errors.joinIntoString("\n");
    for (size_t i = 0; i < c.errors.size(); ++i)
    {
        const auto& want = c.errors[i];
        const auto got = layout.errors[static_cast<int>(i)];
        // The emptiness test comes first because back() on an empty string is undefined.
        if (!want.empty() && want.back() == '*')
        {
            EXPECT_TRUE(got.startsWith(juce::String(want.substr(0, want.size() - 1)))) << got;
            // The text must go on past the prefix: for a pattern of n characters including the
            // star, at least n characters are needed. This separates a parse failure, which adds
            // its reason after the colon, from a well-formed text that is no object, where the
            // sentence stops at the colon.
            EXPECT_GT(got.length(), static_cast<int>(want.size()) - 1) << got;
        }
        else
        {
            EXPECT_EQ(got, juce::String(want));
        }
    }
    EXPECT_EQ(layout.controls.size(), c.controls);
    EXPECT_EQ(layout.version, c.version);
}

// Brackets that balance, so nesting depth is what the reader refuses. The case expects a reason
// after the colon, unlike the "[]" case, which parses but is not an object.
const std::string deep = std::string(300, '[') + std::string(300, ']');
// A valid control in the legacy spelling (cx, cy, r). It serves as a witness: the LegacyVersionTwo
// and LegacyUnknownType cases must still count it, and the OtherFormat case must not.
const std::string legacyKnob = R"({"id": "k", "type": "knob", "param": "gain", "cx": 50, "cy": 50,
                                   "r": 10})";

// An unknown format string ends the reading at once: OtherFormat has an incomplete image, yet
// yields one sentence and no controls. The match is exact in case as well. A strange legacy
// version is reported but read on. A missing controls array does not end the checks on a current
// document, so CurrentWithoutControls also gets the sentence about the art, in that order.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutErrors,
    testing::Values(
        ErrorCase{"EmptyArray", "[]", {"controls.json is not a JSON object: "}, 0, 0},
        ErrorCase{"EmptyText", "", {"controls.json is not a JSON object: "}, 0, 0},
        ErrorCase{"Malformed", R"({"format": )", {"controls.json is not a JSON object: *"}, 0, 0},
        ErrorCase{"TooDeep", deep, {"controls.json is not a JSON object: *"}, 0, 0},
        ErrorCase{"NamelessMember", R"({"": 1})", {"controls.json is not a JSON object: *"}, 0, 0},
        ErrorCase{
            "DashWithoutNumber", R"({"a": -x})", {"controls.json is not a JSON object: *"}, 0, 0},
        ErrorCase{"OtherFormat",
                  R"({"format": "qm.hw.controls/2", "image": {"width": 4}, "controls": [)" +
                      legacyKnob + "]}",
                  {"format is qm.hw.controls/2; this layer reads qm.hw.controls/1"},
                  0,
                  0},
        ErrorCase{"FormatInOtherCase",
                  R"({"format": "QM.HW.CONTROLS/1", "controls": []})",
                  {"format is QM.HW.CONTROLS/1; this layer reads qm.hw.controls/1"},
                  0,
                  0},
        ErrorCase{"LegacyVersionTwoStillReads",
                  R"({"version": 2, "art": {"width": 100, "height": 100}, "controls": [)" +
                      legacyKnob + "]}",
                  {"version is 2; this layer reads version 1"},
                  1,
                  2},
        ErrorCase{"LegacyWithoutControls",
                  R"({"version": 1, "art": {"width": 100, "height": 100}})",
                  {"no controls array"},
                  0,
                  1},
        ErrorCase{"LegacyUnknownType",
                  R"({"version": 1, "art": {"width": 100, "height": 100}, "controls": [
                      {"id": "x", "type": "slider"}, )" +
                      legacyKnob + "]}",
                  {"control \"x\": unknown type \"slider\""},
                  1,
                  1},
        ErrorCase{"CurrentWithoutControlsStillValidates",
                  R"({"format": "qm.hw.controls/1", "controls": {}})",
                  {"no controls array", "art needs a width, a height and a scale"},
                  0,
                  1},
        ErrorCase{"CurrentUnknownType",
                  current(R"({"id": "s", "type": "slider", "param": "gain"})").toStdString(),
                  {"control \"s\": unknown type \"slider\""},
                  0,
                  1}));

//==================================================================================================
// Validation: one layout per rule, with the sentences it must give.
struct ValidationCase
{
    const char* name;
    // Objects separated by commas, without the surrounding brackets, which the test adds.
    std::string controls;
    // Expected sentences in the order the reader gives them. One mistake may yield several: two
    // controls without an id give "a control has no id" twice, and since both ids are then the
    // same empty text, the duplicate sentence follows.
    std::vector<std::string> errors;
    // Pasted in as a whole member, so it needs its trailing comma. Cases that test the art size
    // replace it. With a width but no height the knob also counts as outside the art, because 50 +
    // 10 lies beyond a height that is missing; without a width the outside check is not made at
    // all.
    std::string image = R"("image": {"width": 400, "height": 400},)";
};

void PrintTo(const ValidationCase& c, std::ostream* os)
{
    *os << c.name;
}

class LayoutValidation : public testing::TestWithParam<ValidationCase>
{
};

TEST_P(LayoutValidation, ReportsEachFaultOnce)
{
    const auto& c = GetParam();
    // Shared by all cases but keyed by control id, so a case opts in by using one of these ids.
    // The binding wins over the JSON: "to_bypass" asks for the unknown param "nothing" and still
    // passes. An empty param is accepted for the knob, but leaves the meter without a source.
    Bindings bindings;
    bindings["to_bypass"].param = "bypass";
    bindings["empty_knob"].param = "";
    bindings["empty_meter"].param = "";
    // Built by hand, not with current(), because the image member differs between cases.
    const auto text =
        R"({"format": "qm.hw.controls/1", )" + c.image + R"("controls": [)" + c.controls + "]}";
    const auto layout = parse(juce::String(text), bindings);
    juce::StringArray want;
    for (const auto& e : c.errors)
        want.add(juce::String(e));
    // Whole lists are compared, so a missing, extra, repeated or reordered sentence fails the
    // case. An empty expected list demands a reading without errors.
    EXPECT_EQ(layout.errors, want) << layout.errors.joinIntoString("\n");
}

// OutsideTheArt shows the tolerance at the border: "k" reaches 395 + 10 = 405 on a 400 pixel plate
// and is reported, while "edge" overhangs by 0.1 on two sides (10.4 - 10.5 and 389.6 + 10.5) and
// passes. Size rules depend on the kind: a lamp's bounds make up for a radius of 0, and a meter
// needs a box unless it has a usable strip. A scale of 0 is not an error.
INSTANTIATE_TEST_SUITE_P(
    Rules, LayoutValidation,
    testing::Values(
        ValidationCase{"Clean",
                       R"({"id": "a", "type": "knob", "param": "gain", "centre": [50, 50],
                           "radius": 10})",
                       {}},
        ValidationCase{
            "WidthWithoutHeight",
            R"({"id": "a", "type": "knob", "param": "gain", "centre": [50, 50],
                           "radius": 10})",
            {"art needs a width, a height and a scale", "control \"a\": lies outside the art"},
            R"("image": {"width": 400},)"},
        ValidationCase{"NoWidthNoOutsideCheck",
                       R"({"id": "a", "type": "knob", "param": "gain", "centre": [50, 50],
                           "radius": 10})",
                       {"art needs a width, a height and a scale"},
                       R"("image": {"height": 400},)"},
        ValidationCase{"ZeroScale",
                       R"({"id": "a", "type": "knob", "param": "gain", "centre": [50, 50],
                           "radius": 10})",
                       {},
                       R"("image": {"width": 400, "height": 400, "scale": 0},)"},
        ValidationCase{
            "SameIdTwice",
            R"({"id": "a", "type": "knob", "param": "gain", "centre": [50, 50], "radius": 10},
                          {"id": "a", "type": "knob", "param": "freq", "centre": [90, 50], "radius": 10})",
            {"control \"a\": id used twice"}},
        ValidationCase{
            "TwoWithoutId",
            R"({"type": "knob", "param": "gain", "centre": [50, 50], "radius": 10},
                          {"type": "knob", "param": "freq", "centre": [90, 50], "radius": 10})",
            {"a control has no id", "a control has no id", "control \"\": id used twice"}},
        ValidationCase{"LampWithBoundsNeedsNoRadius",
                       R"({"id": "l", "type": "lamp", "param": "power", "bounds": [10, 10, 20, 20],
                           "radius": 0})",
                       {}},
        ValidationCase{"KnobWithoutRadiusOrBounds",
                       R"({"id": "k", "type": "knob", "param": "gain", "centre": [50, 50]})",
                       {"control \"k\": needs r > 0"}},
        ValidationCase{"MeterWithoutBoxOrStrip",
                       R"({"id": "m", "type": "meter", "param": "gain", "pivot": [50, 90]})",
                       {"control \"m\": needs w and h > 0"}},
        ValidationCase{"MeterWithUsableStripNeedsNoBox",
                       R"({"id": "m", "type": "meter", "param": "gain", "pivot": [50, 90],
                           "frames": {"image": "vu.png", "count": 3, "frame_size": [40, 30],
                                      "rect": [10, 10, 40, 30]}})",
                       {}},
        ValidationCase{"OutsideTheArt",
                       R"({"id": "k", "type": "knob", "param": "gain", "centre": [395, 50],
                           "radius": 10},
                          {"id": "edge", "type": "knob", "param": "freq", "centre": [10.4, 389.6],
                           "radius": 10.5})",
                       {"control \"k\": lies outside the art"}},
        ValidationCase{"KnobWithoutParam",
                       R"({"id": "k", "type": "knob", "centre": [50, 50], "radius": 10})",
                       {}},
        ValidationCase{"UnknownParam",
                       R"({"id": "k", "type": "knob", "param": "volume", "centre": [50, 50],
                           "radius": 10},
                          {"id": "v", "type": "switch", "param": "view:page", "centre": [90, 50],
                           "radius": 10})",
                       {"control \"k\": param \"volume\" is not a parameter of this unit (bind it "
                        "in FaceSpec::bindings)"}},
        ValidationCase{"BoundToBypass",
                       R"({"id": "to_bypass", "type": "switch", "param": "nothing",
                           "centre": [50, 50], "radius": 10})",
                       {}},
        ValidationCase{"OneStateStillTwoPositions",
                       R"({"id": "s", "type": "switch", "param": "mode", "mech": "rotate",
                           "states": ["only"], "centre": [50, 50], "radius": 10})",
                       {}},
        ValidationCase{"BindingWithoutParam",
                       R"({"id": "empty_knob", "type": "knob", "param": "gain", "centre": [50, 50],
                           "radius": 10},
                          {"id": "empty_meter", "type": "meter", "param": "gain",
                           "bounds": [100, 100, 80, 50], "pivot": [140, 160]})",
                       {"control \"empty_meter\": a meter needs a source (bind it)"}}));

//==================================================================================================
TEST(LayoutReaders, ArtScaleFromTextOrNumber)
{
    const auto scale = [](const std::string& value)
    {
        // Slips the value in behind the height by replacing the end of the image object, so a
        // non-empty value must start with a comma. The search text has to match what current()
        // writes; if that changes, nothing is replaced and each call yields the default.
        return parse(current(R"({"id": "a", "type": "knob", "param": "gain", "centre": [50, 50],
                                 "radius": 10})")
                         .replace(R"("height": 400})",
                                  R"("height": 400)" + juce::String(value) + "}"))
            .artScale;
    };
    // No scale at all means 2, but a scale that is present and unusable gives 1. Text is read by
    // its leading number, so "3x" is 3 while "x2" has none, and "0.5x" is raised to 1.
    EXPECT_FLOAT_EQ(scale(""), 2.0f);
    EXPECT_FLOAT_EQ(scale(R"(, "scale": "0.5x")"), 1.0f);
    EXPECT_FLOAT_EQ(scale(R"(, "scale": 3)"), 3.0f);
    EXPECT_FLOAT_EQ(scale(R"(, "scale": "3x")"), 3.0f);
    EXPECT_FLOAT_EQ(scale(R"(, "scale": "x2")"), 1.0f);
    EXPECT_FLOAT_EQ(scale(R"(, "scale": true)"), 1.0f);
}

TEST(LayoutReaders, ValuesOfTheWrongTypeTakeTheirDefaults)
{
    const auto v = juce::JSON::parse(R"({"n": "12", "b": true, "p": [1, "2.5abc", true, 9],
                                         "short": [1], "r": [1, 2, 3], "o": {"x": 1}})");
    // A named member must be a real JSON number: the text "12" and the boolean both fall back to
    // 7, just like an absent key.
    EXPECT_FLOAT_EQ(qelmora::hw::num(v, "n", 7.0f), 7.0f);
    EXPECT_FLOAT_EQ(qelmora::hw::num(v, "b", 7.0f), 7.0f);
    EXPECT_FLOAT_EQ(qelmora::hw::num(v, "absent", 7.0f), 7.0f);
    // Array elements are read more loosely than named members: "2.5abc" gives 2.5 and, in the
    // rectangle below, true gives 1. Extra elements are ignored, but too few (one for a point,
    // three for a rectangle) or an object in place of the array give the zero value.
    EXPECT_EQ(qelmora::hw::pointOf(v, "p"), juce::Point<float>(1.0f, 2.5f));
    EXPECT_EQ(qelmora::hw::pointOf(v, "short"), juce::Point<float>());
    EXPECT_EQ(qelmora::hw::pointOf(v, "o"), juce::Point<float>());
    EXPECT_EQ(qelmora::hw::rectOf(v, "p"), juce::Rectangle<float>(1.0f, 2.5f, 1.0f, 9.0f));
    EXPECT_EQ(qelmora::hw::rectOf(v, "r"), juce::Rectangle<float>());

    // A value that is not an object gives an empty strip, and usable() is what tells callers not
    // to draw from it.
    const auto empty = qelmora::hw::stripOf(juce::var("strip"));
    EXPECT_TRUE(empty.image.isEmpty());
    EXPECT_EQ(empty.count, 0);
    EXPECT_FALSE(empty.usable());

    // The count 4.9 is truncated to 4. The rectangle still gives the position 5, 6, but its width
    // 0 and height -1 cannot be drawn, so each falls back to the frame size, 20 by 10.
    const auto strip = qelmora::hw::stripOf(juce::JSON::parse(
        R"({"image": "s.png", "count": 4.9, "frame_size": [20, 10], "rect": [5, 6, 0, -1],
            "layout": "horizontal"})"));
    EXPECT_EQ(strip.count, 4);
    EXPECT_EQ(strip.position, juce::Point<float>(5.0f, 6.0f));
    EXPECT_FLOAT_EQ(strip.drawWidth, 20.0f);
    EXPECT_FLOAT_EQ(strip.drawHeight, 10.0f);
    EXPECT_TRUE(strip.horizontal);
    EXPECT_TRUE(strip.usable());
}

TEST(LayoutReaders, ControlsByTypeAndTheirEdgeCases)
{
    const auto layout = parse(current(
        R"({"id": "k", "type": "knob", "param": "gain", "bounds": [0, 0, 100, 60],
            "scale": [{"label": "lo", "value": 1}, {"label": "mid", "value": 5, "angle": 0},
                      {"label": "hi", "value": 9}]},
           {"id": "one", "type": "knob", "param": "gain", "radius": 5,
            "scale": [{"label": "only", "value": 1, "angle": 3}]},
           {"id": "lever", "type": "switch", "mech": "push", "param": "mode",
            "states": ["a", "b"], "radius": 5},
           {"id": "rot", "type": "switch", "mech": "rotate", "param": "mode",
            "states": ["a", "b", "c"], "default": 2, "radius": 5},
           {"id": "m", "type": "meter", "param": "gain", "bounds": [10, 20, 100, 50],
            "pivot": [60, 120], "marks": [{"label": "50%", "angle": 1}, {"label": "  ", "angle": 2},
                                          {"label": "+3", "angle": 30}, {"label": "-20", "angle": -40}]},
           {"id": "lamp", "type": "lamp", "param": "power", "colour": "#80FF0000",
            "bounds": [0, 0, 10, 30]})"));

    const auto& knob = *layout.find("k");
    // Without a radius, half the longer side of the bounds is used: 100 / 2 here, and 30 / 2 = 15
    // for the 10 by 30 lamp at the end.
    EXPECT_FLOAT_EQ(knob.r, 50.0f);
    EXPECT_TRUE(knob.bounds.isEmpty());
    // The labels come from the first and last scale entries, so "mid" is left out. The value pairs
    // need an angle, which "mid" alone has, and one pair is too few to map a range.
    EXPECT_EQ(knob.labels, juce::StringArray({"lo", "hi"}));
    EXPECT_TRUE(knob.scale.empty()); // one pair only
    EXPECT_FLOAT_EQ(knob.minAngle, -135.0f);
    EXPECT_FALSE(knob.hasAngleDefault);

    const auto& one = *layout.find("one");
    // A single entry cannot label both ends, so no label is kept.
    EXPECT_TRUE(one.labels.isEmpty());
    EXPECT_TRUE(one.scale.empty());

    const auto& lever = *layout.find("lever");
    // The same JSON type "switch" becomes a lever or a selector depending on mech. A push switch
    // gets its two angles filled in, while a rotating one without angles in the text keeps an
    // empty list and takes its positions from the three states.
    EXPECT_EQ(lever.kind, ControlSpec::lever);
    EXPECT_EQ(lever.positions, 2);
    EXPECT_EQ(lever.angles, (std::vector<float>{0.0f, 180.0f}));

    const auto& rot = *layout.find("rot");
    EXPECT_EQ(rot.kind, ControlSpec::selector);
    EXPECT_EQ(rot.positions, 3);
    EXPECT_TRUE(rot.angles.empty());
    EXPECT_EQ(rot.defaultPos, 2);

    const auto& meter = *layout.find("m");
    EXPECT_EQ(meter.kind, ControlSpec::vu);
    // A meter shows a value and does not set one, so its JSON param is moved to source and param
    // is left empty. That does not make it decorative.
    EXPECT_EQ(meter.source, "gain");
    EXPECT_TRUE(meter.param.isEmpty());
    EXPECT_TRUE(meter.bounds.isEmpty());
    EXPECT_FLOAT_EQ(meter.w, 100.0f);
    // The needle is 0.97 of the distance from the top of the box to the pivot: 120 - 20 = 100,
    // which gives 97.
    EXPECT_FLOAT_EQ(meter.needle, 100.0f * 0.97f);
    EXPECT_FLOAT_EQ(meter.minAngle, -42.0f);
    // Labels that are not plain numbers, "50%" and the blank one, are dropped. The rest are sorted
    // by rising value, so -20 comes before +3 although the text lists them the other way round.
    EXPECT_EQ(meter.marks, (std::vector<std::pair<float, float>>{{-20.0f, -40.0f}, {3.0f, 30.0f}}));
    EXPECT_FALSE(meter.decorative);

    const auto& lamp = *layout.find("lamp");
    EXPECT_EQ(lamp.source, "power");
    EXPECT_TRUE(lamp.param.isEmpty());
    EXPECT_FALSE(lamp.decorative);
    EXPECT_EQ(lamp.colour.getARGB(), 0x80FF0000u);
    EXPECT_FLOAT_EQ(lamp.r, 15.0f);
}

TEST(LayoutReaders, BadgesWithoutRectAreSkipped)
{
    // The badges go in through the extra argument, with its trailing comma. The first has no rect
    // and is dropped, which is why index 0 below is "half".
    const auto layout = parse(current("", R"("badges": [{"id": "no rect", "kind": "name"},
                          {"id": "half", "ink": "#80FF0000", "tagline": "auto", "rect": [1, 2, 3, 4]},
                          {"id": "auto", "ink": "auto", "tagline": 7, "rect": [0, 0, 1, 1]}],)"));
    ASSERT_EQ(layout.badges.size(), 2u);
    EXPECT_EQ(layout.badges[0].id, "half");
    EXPECT_EQ(layout.badges[0].ink.getARGB(), 0x80FF0000u);
    EXPECT_EQ(layout.badges[0].tagline, "auto");
    EXPECT_EQ(layout.badges[0].align, "left");
    // The word "auto" sets a flag of its own. Read as a colour it would give a nearly black,
    // transparent value, as the ColourText cases show.
    EXPECT_TRUE(layout.badges[1].inkAuto);
    EXPECT_EQ(layout.badges[1].tagline, "7");
}

TEST(LayoutReaders, BindingsOverrideTheText)
{
    Bindings bindings;
    // A reference into the map, like the ones below. std::map keeps it valid while further keys
    // are inserted; a container that moves its elements would not.
    auto& lit = bindings["lit"];
    lit.param = "mode";
    lit.litValue = 0.5f;
    lit.defaultPos = 1;
    lit.overrideParam = "gain";
    lit.bitMask = 2;
    // This key is no control's id but the param that the control "other" names in its JSON, so a
    // binding can be found either way.
    auto& byParam = bindings["gain"];
    byParam.param = "freq";
    byParam.invert = true;
    byParam.modes = {"in", "out"};
    auto& lamp = bindings["clickable"];
    lamp.param = "mode";
    lamp.clickable = true;
    bindings["powerlamp"].param = "bypass";

    const auto layout =
        parse(current(R"({"id": "lit", "type": "switch", "param": "x", "default": 0, "radius": 5},
                   {"id": "other", "type": "knob", "param": "gain", "radius": 5},
                   {"id": "clickable", "type": "lamp", "radius": 5},
                   {"id": "powerlamp", "type": "lamp", "radius": 5})"),
              bindings);

    const auto& l = *layout.find("lit");
    EXPECT_EQ(l.param, "mode");
    EXPECT_EQ(l.defaultPos, 1); // a lit-value button takes the binding's default
    EXPECT_EQ(l.overrideParam, "gain");
    EXPECT_EQ(l.bitMask, 2);
    EXPECT_FLOAT_EQ(l.litValue, 0.5f);

    const auto& o = *layout.find("other");
    EXPECT_EQ(o.param, "freq"); // found by its JSON param
    EXPECT_TRUE(o.invert);
    EXPECT_EQ(o.modes, juce::StringArray({"in", "out"}));

    EXPECT_EQ(layout.find("clickable")->param, "mode");
    // A clickable lamp both shows and sets its parameter, so it has param and source alike.
    EXPECT_EQ(layout.find("clickable")->source, "mode");
    // A lamp that is not clickable has no param. Bound to bypass, it gets "power" as its source
    // instead of the bypass parameter itself.
    EXPECT_TRUE(layout.find("powerlamp")->param.isEmpty());
    EXPECT_EQ(layout.find("powerlamp")->source, "power");
}

//==================================================================================================
// Numbers a text may hold that the model cannot use: clamped, never undefined.
TEST(LayoutReaders, HugeAndOverlongNumbersAreClamped)
{
    // The literals go past different limits: 1e400 is too large for a double, -1e39 fits a double
    // but not a float, and the long exponents would overflow an int. Both controls stay in the
    // layout although their positions lie far off the 400 pixel art.
    const auto layout = parse(current(
        R"({"id": "s", "type": "switch", "param": "mode", "mech": "rotate", "default": 1e10,
            "radius": 1e400, "centre": [99999999999999999999999999, "-1e99999999999"],
            "angles": ["1e-99999999999", -0.0000000000000000000000000000001e-99999999999],
            "frames": {"image": "s.png", "count": 1e10, "frame_size": [1e300, 3]}},
           {"id": "k", "type": "knob", "param": "gain", "radius": -1e39,
            "centre": [123456789012345678901234567890e-25, 0.5e-3]})",
        R"("panel_mm": [1e99999999999, 0e99999999999],)"));
    ASSERT_EQ(layout.controls.size(), 2u);
    const auto& s = layout.controls[0];
    // A position is an index, so its limit is one below the number of positions, whereas the frame
    // count may reach its maximum.
    EXPECT_EQ(s.defaultPos, ControlSpec::maxPositions - 1);
    EXPECT_EQ(s.strip.count, ControlSpec::maxFrames);
    EXPECT_FLOAT_EQ(s.r, qelmora::hw::maxJsonNumber);
    EXPECT_FLOAT_EQ(s.cx, qelmora::hw::maxJsonNumber);
    EXPECT_FLOAT_EQ(s.cy, -qelmora::hw::maxJsonNumber);
    // Exponents far below the range give zero. Since -0.0f equals 0.0f, the sign is not tested
    // here.
    EXPECT_EQ(s.angles, (std::vector<float>{0.0f, -0.0f}));
    EXPECT_FLOAT_EQ(s.strip.frameSize.x, qelmora::hw::maxJsonNumber);
    const auto& k = layout.controls[1];
    EXPECT_FLOAT_EQ(k.r, -qelmora::hw::maxJsonNumber);
    // Thirty digits with the exponent -25 make 12345.6789, so the exponent must be applied before
    // the number is limited. The tolerance is there because floats of this size are about 0.001
    // apart.
    EXPECT_NEAR(k.cx, 12345.6789f, 0.01f);
    EXPECT_FLOAT_EQ(k.cy, 0.0005f);
    EXPECT_FLOAT_EQ(layout.panelMm.x, qelmora::hw::maxJsonNumber);
    // A zero stays zero whatever its exponent, where the same exponent after a 1 gives the
    // maximum.
    EXPECT_FLOAT_EQ(layout.panelMm.y, 0.0f);
}

TEST(LayoutReaders, IntegersAreTruncatedAndLimited)
{
    // Truncation is towards zero, so -2.9 becomes -2, not -3. Limiting has to come before the
    // conversion, because converting a float such as 1e30 to int is undefined.
    EXPECT_EQ(qelmora::hw::clampedInt(2.9f, 0, 10), 2);
    EXPECT_EQ(qelmora::hw::clampedInt(-2.9f, -10, 10), -2);
    EXPECT_EQ(qelmora::hw::clampedInt(1e30f, 0, 10), 10);
    // NaN compares false with both limits, so it needs a defined answer: the lower limit.
    EXPECT_EQ(qelmora::hw::clampedInt(std::numeric_limits<float>::quiet_NaN(), 3, 10), 3);
    EXPECT_EQ(qelmora::hw::clampedInt(-std::numeric_limits<float>::infinity(), 3, 10), 3);
}

//==================================================================================================
struct ColourCase
{
    // One text with the ARGB value expected under each of the two colour rules.
    const char* text;
    juce::uint32 layout;
    juce::uint32 theme;
};

void PrintTo(const ColourCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class ColourText : public testing::TestWithParam<ColourCase>
{
};

TEST_P(ColourText, CountsHexDigitsOnly)
{
    const auto& c = GetParam();
    EXPECT_EQ(qelmora::hw::colourFromText(c.text, ColourRule::layout).getARGB(), c.layout);
    EXPECT_EQ(qelmora::hw::colourFromText(c.text, ColourRule::theme).getARGB(), c.theme);
}

// Characters that are not hex digits are skipped, so "auto" leaves just its a. The layout values
// equal FF placed before the digits and cut to the last eight: "FFF" gives 000FFFFF, the empty
// text 000000FF. The theme rule adds the opaque alpha to six digits and otherwise takes the digits
// as they are, so "FFF" gives 00000FFF. Ten digits lose their first two under both rules.
INSTANTIATE_TEST_SUITE_P(Cases, ColourText,
                         testing::Values(ColourCase{"#2FB58C", 0xFF2FB58Cu, 0xFF2FB58Cu},
                                         ColourCase{"##2FB58C", 0xFF2FB58Cu, 0xFF2FB58Cu},
                                         ColourCase{"#2FB58C ", 0xFF2FB58Cu, 0xFF2FB58Cu},
                                         ColourCase{"#2F B5-8C", 0xFF2FB58Cu, 0xFF2FB58Cu},
                                         ColourCase{"#802FB58C", 0x802FB58Cu, 0x802FB58Cu},
                                         ColourCase{"FFF", 0x000FFFFFu, 0x00000FFFu},
                                         ColourCase{"#1122334455", 0x22334455u, 0x22334455u},
                                         ColourCase{"", 0x000000FFu, 0x00000000u},
                                         ColourCase{"auto", 0x00000FFAu, 0x0000000Au}));

//==================================================================================================
// The legacy dialect and the current one describe the same controls into one model.
void expectSameControl(const ControlSpec& a, const ControlSpec& b)
{
    // Adds the control's id to the failures below, which otherwise would not tell which pair
    // differs. The checks are non-fatal, so one run lists every field that disagrees. A new field
    // in ControlSpec has to be added here to be compared.
    SCOPED_TRACE(a.id.toStdString());
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.param, b.param);
    EXPECT_EQ(a.label, b.label);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_FLOAT_EQ(a.cx, b.cx);
    EXPECT_FLOAT_EQ(a.cy, b.cy);
    EXPECT_FLOAT_EQ(a.r, b.r);
    EXPECT_FLOAT_EQ(a.x, b.x);
    EXPECT_FLOAT_EQ(a.y, b.y);
    EXPECT_FLOAT_EQ(a.w, b.w);
    EXPECT_FLOAT_EQ(a.h, b.h);
    EXPECT_FLOAT_EQ(a.minAngle, b.minAngle);
    EXPECT_FLOAT_EQ(a.maxAngle, b.maxAngle);
    EXPECT_EQ(a.scale, b.scale);
    EXPECT_EQ(a.positions, b.positions);
    EXPECT_EQ(a.angles, b.angles);
    EXPECT_EQ(a.labels, b.labels);
    EXPECT_EQ(a.invert, b.invert);
    EXPECT_EQ(a.defaultPos, b.defaultPos);
    EXPECT_FLOAT_EQ(a.litValue, b.litValue);
    EXPECT_FLOAT_EQ(a.pivotX, b.pivotX);
    EXPECT_FLOAT_EQ(a.pivotY, b.pivotY);
    EXPECT_FLOAT_EQ(a.needle, b.needle);
    EXPECT_EQ(a.source, b.source);
    EXPECT_EQ(a.modes, b.modes);
    EXPECT_FLOAT_EQ(a.refDbfs, b.refDbfs);
    EXPECT_EQ(a.bounds, b.bounds);
    EXPECT_EQ(a.decorative, b.decorative);
    EXPECT_EQ(a.strip.usable(), b.strip.usable());
    EXPECT_EQ(a.artArea(), b.artArea());
}

TEST(LayoutDialects, LegacyTwinReadsIntoTheSameModel)
{
    const auto now = parse(juce::String(R"({
        "format": "qm.hw.controls/1", "image": {"files": {"background": "plate.png"},
                                                 "width": 300, "height": 200, "scale": 2},
        "controls": [
            {"id": "gain", "type": "knob", "label": "Gain", "param": "gain", "centre": [50, 60],
             "radius": 20, "angle_min": -150, "angle_max": 150},
            {"id": "mode", "type": "switch", "mech": "push", "label": "Mode", "param": "mode",
             "centre": [120, 60], "radius": 15, "states": ["off", "on"], "default": 1},
            {"id": "meter", "type": "meter", "label": "VU", "param": "freq",
             "bounds": [150, 20, 100, 80], "pivot": [200, 95], "angle_lo": -48, "angle_hi": 48}
        ]})"));
    // Spells out what the current dialect derives. The push switch's angles 0 and 180 are written
    // down, the meter's r is half its width of 100, and its needle is 0.97 * (95 - 20) = 72.75.
    // The meter leaves out its angles because the legacy defaults equal the -48 and 48 given
    // above.
    const auto legacy = parse(juce::String(R"({
        "version": 1, "art": {"file": "plate.png", "width": 300, "height": 200, "scale": 2},
        "controls": [
            {"id": "gain", "type": "knob", "label": "Gain", "param": "gain", "cx": 50, "cy": 60,
             "r": 20, "minAngle": -150, "maxAngle": 150},
            {"id": "mode", "type": "lever", "label": "Mode", "param": "mode", "cx": 120, "cy": 60,
             "r": 15, "labels": ["off", "on"], "angles": [0, 180], "default": 1},
            {"id": "meter", "type": "vu", "label": "VU", "source": "freq", "x": 150, "y": 20,
             "w": 100, "h": 80, "r": 50, "pivotX": 200, "pivotY": 95, "needle": 72.75}
        ]})"));

    EXPECT_TRUE(now.errors.isEmpty()) << now.errors.joinIntoString("\n");
    EXPECT_TRUE(legacy.errors.isEmpty()) << legacy.errors.joinIntoString("\n");
    EXPECT_EQ(now.version, legacy.version);
    EXPECT_EQ(now.artFile, legacy.artFile);
    EXPECT_FLOAT_EQ(now.artWidth, legacy.artWidth);
    EXPECT_FLOAT_EQ(now.artHeight, legacy.artHeight);
    EXPECT_FLOAT_EQ(now.artScale, legacy.artScale);
    // Fatal, because the loop indexes both vectors by the size of the first. Controls are paired
    // by position, so the two texts must list them in the same order.
    ASSERT_EQ(now.controls.size(), legacy.controls.size());
    for (size_t i = 0; i < now.controls.size(); ++i)
        expectSameControl(now.controls[i], legacy.controls[i]);
}

TEST(LayoutDialects, LegacyDefaults)
{
    const auto layout = parse(juce::String(R"({"version": 1, "art": {"width": 10, "height": 10},
        "controls": [{"id": "v", "type": "vu", "x": 0, "y": 0, "w": 10, "h": 10, "source": "gain"},
                     {"id": "t", "type": "toggle", "r": 2, "cx": 5, "cy": 5, "invert": true,
                      "angles": [1, 2, 3], "positions": 9}]})"));
    EXPECT_EQ(layout.artFile, "art.png");
    EXPECT_FLOAT_EQ(layout.artScale, 2.0f);
    const auto& v = layout.controls[0];
    EXPECT_FLOAT_EQ(v.minAngle, -48.0f);
    // With no pivot or needle given, both come from the 10 by 10 box: the pivot lies half way
    // across and just above the bottom edge, and the needle ends inside the box.
    EXPECT_FLOAT_EQ(v.pivotX, 5.0f);
    EXPECT_FLOAT_EQ(v.pivotY, 9.5f);
    EXPECT_FLOAT_EQ(v.needle, 8.5f);
    const auto& t = layout.controls[1];
    // The list of three angles decides the number of positions, over the 9 written in the text, so
    // there is an angle for each position.
    EXPECT_EQ(t.positions, 3);
    EXPECT_TRUE(t.invert);
    EXPECT_FALSE(t.decorative); // the legacy dialect marks nothing decorative
}

} // namespace
