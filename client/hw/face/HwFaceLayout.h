#pragma once

#include <juce_graphics/juce_graphics.h>

#include "client/hw/unit/HwUnitSpec.h"

#include <map>
#include <utility>
#include <vector>

// The parsed faceplate layout: a plain value read once from the unit's compiled-in layout text
// when the editor is built, then handed by reference to the faceplate, its controls, the learn
// menus, the tooltips and the display unit. Nothing after the reader looks at the text again.
//
// Geometry is in art pixels (the panel art's own grid, origin top left, y down); angles are in
// degrees clockwise from twelve o'clock. Every number in here came through the defensive readers
// of HwJsonRead.h: finite, limited, and every count range-checked, so no later stage can be made
// to loop or allocate without bound by what a layout text says.
//
// Image names (the art file, strip images) are kept as the text writes them, folder parts
// included; whoever asks the unit's image loader strips them first with bareImageName, because
// the loader knows its resources by their plain file names only.
//
// Message thread (a plain value: any thread may read its own copy).

namespace qelmora::hw
{

struct ControlSpec
{
    enum Kind : int
    {
        knob = 0,
        selector = 1,
        lever = 2,
        toggle = 3,
        vu = 4,
        lamp = 5,
        display = 6
    };

    // A filmstrip: count frames of frameSize image pixels, stacked vertically unless horizontal.
    struct Strip
    {
        juce::String image;
        int count = 0;
        juce::Point<float> frameSize;
        float drawWidth = 0.0f, drawHeight = 0.0f; // art pixels
        juce::Point<float> position;               // art pixels, top left of the drawn frame
        juce::Point<float> centreInFrame;          // image pixels, the rotation centre
        float angleFirst = 0.0f, angleLast = 0.0f; // degrees shown by the first and last frame
        bool horizontal = false;

        // An image name, at least one frame, and a frame with both sides > 0.
        bool usable() const noexcept;
    };

    // Largest frame count and number of positions a layout may give; more is clamped.
    static constexpr int maxFrames = 4096;
    static constexpr int maxPositions = 128;

    juce::String id;
    juce::String param; // "view:<name>" names a view property; empty for decorative controls
    juce::String label;
    Kind kind = knob;
    float cx = 0.0f, cy = 0.0f; // rotation centre
    float r = 0.0f;
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f; // box of a vu or display control
    float minAngle = -135.0f, maxAngle = 135.0f;
    std::vector<std::pair<float, float>> scale; // (value, angle) of a knob, sorted ascending
    juce::String filmstrip;                     // legacy filmstrip image name
    juce::String cap;                           // legacy knob cap image name
    int frames = 0;                             // legacy frame count
    int positions = 2;
    std::vector<float> angles; // drawing angle per position
    juce::StringArray labels;  // position labels; a knob's first and last scale labels
    bool invert = false;       // shows and sets 1 - value
    int defaultPos = 0;
    float litValue = -1.0f; // normalised value at which the control is lit; negative: none
    juce::String overrideParam;
    int bitMask = 0;
    float pivotX = 0.0f, pivotY = 0.0f;
    float needle = 0.0f;
    juce::String source; // what a meter or lamp shows: a parameter id, "power" or a mode text
    juce::StringArray modes;
    float refDbfs = -18.0f;
    juce::Colour colour{0x00000000u}; // lamp colour
    Strip strip;
    std::vector<std::pair<float, float>> marks; // (value, angle) of a meter, sorted ascending
    bool hasAngleDefault = false;
    float angleDefault = 0.0f;
    juce::Rectangle<float> bounds; // kept for switches and lamps; cleared for knobs and meters
    bool decorative = false;

    // Where the control sits on the art, in art pixels: the drawn frame of a usable strip (a
    // knob's placed by its rotation centre), else the bounds when both sides are > 0, else the box
    // of a vu or display control, else the square around the centre. Validation and the
    // faceplate's placement share this rule.
    juce::Rectangle<float> artArea() const;
};

struct FaceLayout
{
    struct Zone
    {
        juce::String id;
        juce::String was; // what the zone covered on the source art
        juce::Rectangle<float> rect;
    };

    struct Badge
    {
        juce::String id;
        juce::String kind;
        juce::String align{"left"};
        juce::String valign;
        juce::String text;
        juce::String taglineText;
        juce::String tagline{"false"}; // "true", "false" or "auto"
        juce::String font;
        juce::String direction;
        juce::String textValue;
        bool inkAuto = false;
        // Negative: the drawing default.
        float wordmarkFrac = -1.0f, nameFrac = -1.0f, textFrac = -1.0f, descFrac = -1.0f;
        float spacing = -1.0f, opacity = -1.0f;
        juce::Colour ink{0x00000000u};
        juce::Rectangle<float> rect;
    };

    static constexpr const char* currentFormat = "qm.hw.controls/1";

    int version = 0;
    juce::String format;
    std::vector<Zone> brandZones;
    std::vector<Badge> badges;
    juce::Point<float> panelMm;
    juce::String artFile;
    float artWidth = 0.0f, artHeight = 0.0f;
    float artScale = 2.0f;
    std::vector<ControlSpec> controls;
    juce::StringArray errors;

    // Reads either dialect and validates it. paramIds are every host parameter's id (the unit's
    // and "bypass"), used only by validation. Never throws: every problem is a sentence in
    // errors, and the layout holds whatever could be read.
    static FaceLayout parse(const juce::String& text, const juce::StringArray& paramIds,
                            const std::map<juce::String, FaceSpec::Binding>& bindings);

    // Appends a sentence to errors for every inconsistency; changes nothing else.
    void validate(const juce::StringArray& paramIds);

    // The first control with exactly this id, or null. The pointer lives as long as the layout
    // is not changed.
    const ControlSpec* find(const juce::String& id) const;
};

// The file name of an image reference without its folder parts ("strips/knob_1.png" gives
// "knob_1.png"), the form the unit's image loader knows.
juce::String bareImageName(const juce::String& name);

// The unit's image loader asked for an image reference of the layout: folder parts stripped; a
// null image when there is no loader, no name, or no such resource.
juce::Image loadLayoutImage(const FaceSpec& face, const juce::String& name);

// The readers behind parse, open for the tests and the fuzz target.
float num(const juce::var& object, const char* key, float fallback);
juce::Point<float> pointOf(const juce::var& object, const char* key);
juce::Rectangle<float> rectOf(const juce::var& object, const char* key);
ControlSpec::Strip stripOf(const juce::var& value);
void readArtPass(FaceLayout& layout, const juce::var& root,
                 const std::map<juce::String, FaceSpec::Binding>& bindings);

} // namespace qelmora::hw
