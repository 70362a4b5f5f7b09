/*
 * Turns a unit's layout text into a FaceLayout and checks the result. FaceLayout::parse picks one
 * of two dialects: a non-empty "format" key leads to readArtPass, which joins each control with
 * its binding and hands it to a reader for its type, while a text without one goes through
 * readLegacyControl. Both paths fill the same ControlSpec fields and end in validate, which judges
 * size and placement partly through ControlSpec::artArea. Problems gather as sentences in the
 * layout's errors, so one bad control does not stop the others from being read. The small JSON
 * helpers at the top turn absent or wrongly shaped values into fallbacks or empty results.
 */
#include "client/hw/face/HwFaceLayout.h"

#include "client/hw/look/HwJsonRead.h"
#include "client/hw/unit/HwParams.h"

#include <algorithm>
#include <set>

namespace qelmora::hw
{
namespace
{
constexpr const char* notAnObject = "controls.json is not a JSON object: ";
constexpr const char* defaultArtFile = "art.png";
constexpr const char* defaultBadgeInk = "#E6E7E8";
constexpr float defaultArtScale = 2.0f;
constexpr float legacyVuAngle = 48.0f;
constexpr float legacyPivotDrop = 0.95f;   // the pivot sits near the bottom of the meter box
constexpr float legacyNeedleShare = 0.85f; // of the box height
constexpr float meterNeedleShare = 0.97f;  // of the pivot's drop below the box top
// Drawing angles given to a two-position lever whose layout has no "angles" key.
constexpr float leverOut = 0.0f, leverIn = 180.0f;
constexpr float edgeTolerance = 0.5f; // art pixels an area may stand over the art's edges

// The reference points into the parsed document, so it is valid only while that document lives and
// stays unchanged.
const juce::var& member(const juce::var& object, const char* key)
{
    // Static because a reference to it is returned; a local var would be gone before the caller
    // could read it.
    static const juce::var none;
    if (const auto* o = object.getDynamicObject())
        return o->getProperty(juce::Identifier(key));
    return none;
}

// Tells a key that is present, even with a null value, from one that is absent; member alone gives
// a void var for both.
bool has(const juce::var& object, const char* key)
{
    const auto* o = object.getDynamicObject();
    return o != nullptr && o->hasProperty(juce::Identifier(key));
}

// A value as text; objects and arrays have no text of their own and read as empty.
juce::String textOfValue(const juce::var& value)
{
    if (value.isObject() || value.isArray() || value.isVoid() || value.isUndefined())
        return {};
    return value.toString();
}

// The fallback stands in for an absent key only. A key that is present but null, an object or an
// array reads as empty: "align": null gives an empty text, not "left".
juce::String text(const juce::var& object, const char* key, const juce::String& fallback = {})
{
    return has(object, key) ? textOfValue(member(object, key)) : fallback;
}

// Null when the key is absent or holds something other than an array, so callers can test it and
// loop in one step.
const juce::Array<juce::var>* arrayOf(const juce::var& object, const char* key)
{
    return member(object, key).getArray();
}

// Keeps one entry per array element, so an index in the result is still the position index of the
// layout.
std::vector<float> numbersOf(const juce::var& object, const char* key)
{
    std::vector<float> out;
    if (const auto* a = arrayOf(object, key))
        for (const auto& e : *a)
            out.push_back(numberOf(e));
    return out;
}

juce::StringArray textsOf(const juce::var& object, const char* key)
{
    juce::StringArray out;
    if (const auto* a = arrayOf(object, key))
        for (const auto& e : *a)
            out.add(textOfValue(e));
    return out;
}

// The number travels as a float before it is clamped, so integers beyond 2^24 may be rounded. The
// fallback passes through the same clamp.
int integer(const juce::var& object, const char* key, int fallback, int lo, int hi)
{
    return clampedInt(num(object, key, static_cast<float>(fallback)), lo, hi);
}

// Accepts one sign, then one point, then requires a digit: "+.5x" passes, "x2" and an empty text
// do not.
bool startsWithNumber(const juce::String& s)
{
    auto t = s.trimStart();
    if (t.startsWithChar('+') || t.startsWithChar('-'))
        t = t.substring(1);
    if (t.startsWithChar('.'))
        t = t.substring(1);
    return juce::CharacterFunctions::isDigit(t[0]);
}

// "2x" gives 2; below 1, and text without a leading number, give 1.
float artScaleOf(const juce::var& image)
{
    // An absent scale means 2, but one that is present and unreadable ends up as 1 through the
    // initial value below.
    if (!has(image, "scale"))
        return defaultArtScale;
    const auto& v = member(image, "scale");
    float scale = 1.0f;
    if (isJsonNumber(v))
        scale = numberOf(v, 1.0f);
    else if (const auto t = textOfValue(v); startsWithNumber(t))
        scale = numberOf(t, 1.0f);
    return scale < 1.0f ? 1.0f : scale;
}

// The pairs sorted by value, then angle.
void sortPairs(std::vector<std::pair<float, float>>& pairs)
{
    std::sort(pairs.begin(), pairs.end());
}

// The fractions, spacing and opacity fall back to -1, the negative mark that leaves the choice to
// the drawing code.
FaceLayout::Badge badgeOf(const juce::var& b)
{
    FaceLayout::Badge badge;
    badge.id = text(b, "id");
    badge.kind = text(b, "kind");
    badge.align = text(b, "align", "left");
    badge.valign = text(b, "valign");
    badge.text = text(b, "text");
    badge.font = text(b, "font");
    if (has(b, "tagline"))
    {
        // A JSON true or false is spelled out because a juce::var holding a bool turns into "1" or
        // "0" as text, while this field is compared as "true", "false" or "auto".
        const auto& t = member(b, "tagline");
        badge.tagline =
            t.isBool() ? juce::String(static_cast<bool>(t) ? "true" : "false") : textOfValue(t);
    }
    badge.taglineText = text(b, "tagline_text");
    badge.direction = text(b, "direction", "down");
    badge.textValue = text(b, "text_value");
    // With "auto" the ink colour keeps its transparent initial value, so readers of a badge must
    // look at inkAuto first.
    const auto ink = text(b, "ink", defaultBadgeInk);
    if (ink == "auto")
        badge.inkAuto = true;
    else
        badge.ink = colourFromText(ink, ColourRule::layout);
    badge.wordmarkFrac = num(b, "wordmark_frac", -1.0f);
    badge.nameFrac = num(b, "name_frac", -1.0f);
    badge.textFrac = num(b, "text_frac", -1.0f);
    badge.descFrac = num(b, "desc_frac", -1.0f);
    badge.spacing = num(b, "spacing", -1.0f);
    badge.opacity = num(b, "opacity", -1.0f);
    badge.rect = rectOf(b, "rect");
    return badge;
}

// The parts of a binding that the readers apply by their own rules, rather than having them copied
// straight into the ControlSpec. The pointer refers into the caller's map of bindings.
struct Resolved
{
    const FaceSpec::Binding* binding = nullptr;
    int defaultPos = 0;
    bool clickable = false;
};

// Needs spec.id to be set already, and must run before the type readers, which look at the param
// and litValue it fills in.
Resolved resolveBinding(ControlSpec& spec, const juce::String& jsonParam,
                        const std::map<juce::String, FaceSpec::Binding>& bindings)
{
    Resolved r;
    // The control's own id wins over the param named in the layout, so two controls that share a
    // param can still be bound differently.
    auto found = bindings.find(spec.id);
    if (found == bindings.end())
        found = bindings.find(jsonParam);
    if (found == bindings.end())
    {
        spec.param = jsonParam;
        return r;
    }
    const auto& b = found->second;
    r.binding = &b;
    // Limited to 0..127, the same range the layout's own "default" is held to.
    r.defaultPos = juce::jlimit(0, ControlSpec::maxPositions - 1, b.defaultPos);
    r.clickable = b.clickable;
    // Replaces the layout's param even when the binding's is empty; a knob or switch bound that
    // way becomes decorative in readArtPass.
    spec.param = b.param;
    spec.invert = b.invert;
    spec.modes = b.modes;
    spec.litValue = b.litValue;
    spec.overrideParam = b.overrideParam;
    spec.bitMask = b.bitMask;
    return r;
}

juce::String unknownType(const juce::String& id, const juce::String& type)
{
    return "control \"" + id + "\": unknown type \"" + type + "\"";
}

// The legacy dialect's control, by the model's own field names.
bool readLegacyControl(const juce::var& c, ControlSpec& s, juce::String& error)
{
    // The order must match ControlSpec::Kind, because the index found here is cast to the enum:
    // "vu" sits at index 4 and Kind::vu is 4.
    static const char* const kinds[] = {"knob", "selector", "lever",  "toggle",
                                        "vu",   "lamp",     "display"};
    s.id = text(c, "id");
    s.param = text(c, "param");
    s.label = text(c, "label");
    const auto type = text(c, "type");
    const auto kind =
        std::find_if(std::begin(kinds), std::end(kinds), [&](const char* k) { return type == k; });
    if (kind == std::end(kinds))
    {
        error = unknownType(s.id, type);
        return false;
    }
    s.kind = static_cast<ControlSpec::Kind>(kind - std::begin(kinds));
    const bool vu = s.kind == ControlSpec::vu;

    s.cx = num(c, "cx", 0.0f);
    s.cy = num(c, "cy", 0.0f);
    s.r = num(c, "r", 0.0f);
    s.x = num(c, "x", 0.0f);
    s.y = num(c, "y", 0.0f);
    s.w = num(c, "w", 0.0f);
    s.h = num(c, "h", 0.0f);
    // A meter without angles sweeps from -48 to 48 degrees; the other kinds keep the -135 to 135
    // of the struct.
    s.minAngle = num(c, "minAngle", vu ? -legacyVuAngle : s.minAngle);
    s.maxAngle = num(c, "maxAngle", vu ? legacyVuAngle : s.maxAngle);
    s.filmstrip = text(c, "filmstrip");
    s.cap = text(c, "cap");
    s.frames = integer(c, "frames", 0, 0, ControlSpec::maxFrames);
    s.positions = integer(c, "positions", 2, 0, ControlSpec::maxPositions);
    // Only a JSON boolean true inverts; a 1 or the text "true" leaves it off.
    s.invert = member(c, "invert").isBool() && static_cast<bool>(member(c, "invert"));
    s.defaultPos = integer(c, "default", 0, 0, ControlSpec::maxPositions - 1);
    // Pivot and needle derive from the box, so x, y, w and h must be read first. For y = 100 and h
    // = 200 the pivot lies at 290 and the needle is 170 long.
    s.pivotX = num(c, "pivotX", s.x + s.w / 2.0f);
    s.pivotY = num(c, "pivotY", s.y + legacyPivotDrop * s.h);
    s.needle = num(c, "needle", legacyNeedleShare * s.h);
    s.source = text(c, "source");
    s.refDbfs = num(c, "refDbfs", s.refDbfs);
    s.angles = numbersOf(c, "angles");
    // Two or more angles decide the number of positions, whatever "positions" says: three angles
    // give 3, and more than 128 are counted as 128.
    if (s.angles.size() >= 2)
        s.positions = static_cast<int>(
            std::min(s.angles.size(), static_cast<size_t>(ControlSpec::maxPositions)));
    s.labels = textsOf(c, "labels");
    s.modes = textsOf(c, "modes");
    return true;
}

void readKnob(ControlSpec& s, const juce::var& c, const juce::var& strips)
{
    s.kind = ControlSpec::knob;
    s.minAngle = num(c, "angle_min", s.minAngle);
    s.maxAngle = num(c, "angle_max", s.maxAngle);
    // Kept as a flag because 0 degrees is a valid default angle and could not be told from a
    // missing one.
    s.hasAngleDefault = has(c, "angle_default");
    s.angleDefault = num(c, "angle_default", 0.0f);

    // A present "strip_kind" wins over "strip" even when it is empty, in which case the knob gets
    // no strip.
    const auto name = has(c, "strip_kind") ? text(c, "strip_kind") : text(c, "strip");
    if (name.isNotEmpty())
        if (const auto* o = strips.getDynamicObject(); o != nullptr && o->hasProperty(name))
            s.strip = stripOf(o->getProperty(name));

    if (const auto* scale = arrayOf(c, "scale"); scale != nullptr && scale->size() >= 2)
    {
        // The end labels come from the first and last entries as written, before the pairs are
        // sorted, and those entries need no value or angle to supply them.
        s.labels.add(text(scale->getReference(0), "label"));
        s.labels.add(text(scale->getReference(scale->size() - 1), "label"));
        for (const auto& e : *scale)
            if (has(e, "value") && has(e, "angle"))
                s.scale.emplace_back(numberOf(member(e, "value")), numberOf(member(e, "angle")));
        sortPairs(s.scale);
        // A single pair spans no range, so it is dropped and the scale reads as absent; the end
        // labels stay.
        if (s.scale.size() < 2)
            s.scale.clear();
    }
    // artArea prefers bounds to the circle around the centre, so they are cleared to place a knob
    // without a usable strip by cx, cy and r. readArtPass has already taken the radius from them.
    s.bounds = {};
}

void readSwitch(ControlSpec& s, const juce::var& c, const Resolved& binding)
{
    // A missing "mech", or one other than "rotate", makes a lever.
    s.kind = text(c, "mech", "lever") == "rotate" ? ControlSpec::selector : ControlSpec::lever;
    s.labels = textsOf(c, "states");
    // Fewer than three state labels still give two positions, three give 3, and 200 are cut to
    // 128.
    s.positions = s.labels.size() < 3 ? 2 : std::min(s.labels.size(), ControlSpec::maxPositions);
    // Without a lit value the layout's own default wins over the binding's; with one, the binding
    // decides alone.
    if (s.litValue < 0.0f)
        s.defaultPos = has(c, "default")
                           ? integer(c, "default", 0, 0, ControlSpec::maxPositions - 1)
                           : binding.defaultPos;
    else
        s.defaultPos = binding.defaultPos;
    s.angles = numbersOf(c, "angles");
    // An "angles" key that is present, even as an empty array, suppresses these defaults.
    if (s.kind == ControlSpec::lever && s.positions == 2 && !has(c, "angles"))
        s.angles = {leverOut, leverIn};
    // In this dialect "frames" is a strip object, not the frame count it is in the legacy dialect.
    s.strip = stripOf(member(c, "frames"));
}

void readLamp(ControlSpec& s, const juce::var& c, const juce::String& jsonParam,
              const Resolved& binding)
{
    s.kind = ControlSpec::lamp;
    // Taken before the param is cleared below, since it is what tells the lamp which value to
    // show.
    s.source = s.param == bypassId || jsonParam == "power" ? juce::String("power") : s.param;
    // A lamp that cannot be clicked keeps its source but has nothing to set. Its empty param does
    // not make it decorative, because readArtPass exempts lamps.
    if (!binding.clickable)
        s.param.clear();
    if (has(c, "colour"))
        s.colour = colourFromText(text(c, "colour"), ColourRule::layout);
    s.strip = stripOf(member(c, "frames"));
    // Catches an explicit radius of 0 or less, which the fallback in readArtPass lets through:
    // bounds of 20 by 30 give 15.
    if (s.r <= 0.0f)
        s.r = std::max(s.bounds.getWidth(), s.bounds.getHeight()) / 2.0f;
}

void readMeter(ControlSpec& s, const juce::var& c, const Resolved& binding)
{
    s.kind = ControlSpec::vu;
    // A meter is described by its x, y, w, h box, so the bounds are copied there before they are
    // cleared.
    s.x = s.bounds.getX();
    s.y = s.bounds.getY();
    s.w = s.bounds.getWidth();
    s.h = s.bounds.getHeight();
    s.bounds = {};
    const auto pivot = pointOf(c, "pivot");
    s.pivotX = pivot.x;
    s.pivotY = pivot.y;
    // Measured from the pivot up to the box top, so both must be set by now: a top at 40 and a
    // pivot at 140 give 97.
    s.needle = (s.pivotY - s.y) * meterNeedleShare;
    s.minAngle = num(c, "angle_lo", -42.0f);
    s.maxAngle = num(c, "angle_hi", 42.0f);
    s.hasAngleDefault = has(c, "angle_default");
    s.angleDefault = num(c, "angle_default", 0.0f);
    if (const auto* marks = arrayOf(c, "marks"))
        for (const auto& m : *marks)
        {
            const auto label = text(m, "label");
            // A mark's value is read from its label, so percent labels and blank ones are left
            // out: "-20" becomes -20 at that mark's angle.
            if (label.containsChar('%') || label.trim().isEmpty())
                continue;
            s.marks.emplace_back(numberOf(label), num(m, "angle", 0.0f));
        }
    sortPairs(s.marks);
    s.strip = stripOf(member(c, "frames"));
    // A meter shows its parameter and does not set it, so the id moves to source, where validate
    // looks for it.
    s.source = s.param;
    s.param.clear();
    s.defaultPos = binding.defaultPos;
}
} // namespace

//==================================================================================================
bool ControlSpec::Strip::usable() const noexcept
{
    // The frame size test also protects artArea, which divides by frameSize.x.
    return image.isNotEmpty() && count > 0 && frameSize.x > 0.0f && frameSize.y > 0.0f;
}

juce::Rectangle<float> ControlSpec::artArea() const
{
    if (strip.usable())
    {
        if (kind == knob)
        {
            // Scales the rotation centre from image pixels to art pixels so that it lands on cx,
            // cy. A frame 100 wide drawn 50 wide gives 0.5; with its centre at (50, 60) and the
            // knob at (200, 300), the top left is (175, 270).
            const auto s = strip.drawWidth / strip.frameSize.x;
            return {cx - s * strip.centreInFrame.x, cy - s * strip.centreInFrame.y, strip.drawWidth,
                    strip.drawHeight};
        }
        return {strip.position.x, strip.position.y, strip.drawWidth, strip.drawHeight};
    }
    if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
        return bounds;
    if (kind == vu || kind == display)
        return {x, y, w, h};
    // A centre of (50, 50) with r = 10 gives a 20 by 20 square from (40, 40).
    return {cx - r, cy - r, 2.0f * r, 2.0f * r};
}

//==================================================================================================
float num(const juce::var& object, const char* key, float fallback)
{
    const auto& v = member(object, key);
    return isJsonNumber(v) ? numberOf(v, fallback) : fallback;
}

// Fewer than two elements give (0, 0); extra ones are ignored.
juce::Point<float> pointOf(const juce::var& object, const char* key)
{
    if (const auto* a = arrayOf(object, key); a != nullptr && a->size() >= 2)
        return {numberOf(a->getReference(0)), numberOf(a->getReference(1))};
    return {};
}

// The order is x, y, width, height. A shorter array gives an empty rectangle, which the callers
// here treat as no size given.
juce::Rectangle<float> rectOf(const juce::var& object, const char* key)
{
    if (const auto* a = arrayOf(object, key); a != nullptr && a->size() >= 4)
        return {numberOf(a->getReference(0)), numberOf(a->getReference(1)),
                numberOf(a->getReference(2)), numberOf(a->getReference(3))};
    return {};
}

ControlSpec::Strip stripOf(const juce::var& value)
{
    ControlSpec::Strip strip;
    // The empty strip returned for a non-object has no image and is therefore not usable, so
    // artArea falls through to its other rules.
    if (value.getDynamicObject() == nullptr)
        return strip;
    strip.image = text(value, "image");
    strip.count = integer(value, "count", 0, 0, ControlSpec::maxFrames);
    strip.frameSize = pointOf(value, "frame_size");
    // The rect supplies both the drawn size and, without a "position" key, the place. A frame of
    // 100 by 100 with rect [10, 20, 50, 50] is drawn 50 by 50 at (10, 20); without a rect it is
    // drawn 100 by 100.
    const auto rect = rectOf(value, "rect");
    strip.position = has(value, "position") ? pointOf(value, "position") : rect.getPosition();
    strip.drawWidth = rect.getWidth() > 0.0f ? rect.getWidth() : strip.frameSize.x;
    strip.drawHeight = rect.getHeight() > 0.0f ? rect.getHeight() : strip.frameSize.y;
    strip.centreInFrame = pointOf(value, "centre_in_frame");
    strip.angleFirst = num(value, "angle_first", 0.0f);
    strip.angleLast = num(value, "angle_last", 0.0f);
    // A layout text other than "vertical" counts as horizontal.
    strip.horizontal = text(value, "layout", "vertical") != "vertical";
    return strip;
}

// Appends to the layout but does not validate it; parse does that once this returns.
void readArtPass(FaceLayout& layout, const juce::var& root,
                 const std::map<juce::String, FaceSpec::Binding>& bindings)
{
    const auto& image = member(root, "image");
    // The art name is sought in image.files.background, then in the root's "art", and last as
    // "art.png".
    const auto artFallback = has(root, "art") ? text(root, "art") : juce::String(defaultArtFile);
    layout.artFile = text(member(image, "files"), "background", artFallback);
    layout.artWidth = num(image, "width", 0.0f);
    layout.artHeight = num(image, "height", 0.0f);
    layout.artScale = artScaleOf(image);
    layout.panelMm = pointOf(root, "panel_mm");

    if (const auto* zones = arrayOf(root, "brand_zones"))
        for (const auto& z : *zones)
            layout.brandZones.push_back({text(z, "id"), text(z, "was"), rectOf(z, "rect")});

    if (const auto* badges = arrayOf(root, "badges"))
        for (const auto& b : *badges)
            if (has(b, "rect"))
                layout.badges.push_back(badgeOf(b));

    // A table of strips by name, which several knobs can share; switches, lamps and meters carry
    // theirs inline.
    const auto& strips = member(root, "strips");

    const auto* controls = arrayOf(root, "controls");
    if (controls == nullptr)
    {
        // The art, zones and badges read so far stay in the layout.
        layout.errors.add("no controls array");
        return;
    }

    for (const auto& c : *controls)
    {
        ControlSpec s;
        s.id = text(c, "id");
        s.label = text(c, "label");
        const auto jsonParam = text(c, "param");
        const auto type = text(c, "type");
        const auto centre = pointOf(c, "centre");
        s.cx = centre.x;
        s.cy = centre.y;
        s.bounds = rectOf(c, "bounds");
        // Half the longer side of the bounds stands in for a missing radius. It is worked out here
        // because the knob and meter readers clear the bounds.
        s.r = num(c, "radius", std::max(s.bounds.getWidth(), s.bounds.getHeight()) / 2.0f);

        const auto binding = resolveBinding(s, jsonParam, bindings);

        if (type == "knob")
            readKnob(s, c, strips);
        else if (type == "switch")
            readSwitch(s, c, binding);
        else if (type == "lamp")
            readLamp(s, c, jsonParam, binding);
        else if (type == "meter")
            readMeter(s, c, binding);
        else
        {
            layout.errors.add(unknownType(s.id, type));
            continue;
        }

        // The knob and lamp readers do not set a default position, so the binding's is applied
        // here; a switch without a "default" already holds the same value.
        if (s.kind != ControlSpec::vu && binding.defaultPos != 0 && !has(c, "default"))
            s.defaultPos = binding.defaultPos;
        // Must follow the type readers, because those for lamps and meters clear the param.
        s.decorative =
            s.param.isEmpty() && s.kind != ControlSpec::vu && s.kind != ControlSpec::lamp;
        layout.controls.push_back(std::move(s));
    }
}

//==================================================================================================
FaceLayout FaceLayout::parse(const juce::String& text, const juce::StringArray& paramIds,
                             const std::map<juce::String, FaceSpec::Binding>& bindings)
{
    FaceLayout layout;

    juce::var root;
    const auto parsed = parseJson(text, root);
    if (parsed.failed() || root.getDynamicObject() == nullptr)
    {
        layout.errors.add(notAnObject +
                          (parsed.failed() ? parsed.getErrorMessage() : juce::String()));
        return layout;
    }

    // Written with its namespace because the parameter named text hides the helper function.
    layout.format = qelmora::hw::text(root, "format");
    if (layout.format.isNotEmpty())
    {
        if (layout.format != currentFormat)
        {
            // An unknown format ends the read at once, with no controls and no validation, rather
            // than being tried as the legacy dialect.
            layout.errors.add("format is " + layout.format + "; this layer reads " + currentFormat);
            return layout;
        }
        layout.version = 1;
        readArtPass(layout, root, bindings);
        layout.validate(paramIds);
        return layout;
    }

    // A missing version reads as 0 and is reported, but reading goes on so that the other problems
    // are listed too.
    layout.version = integer(root, "version", 0, std::numeric_limits<int>::min(),
                             std::numeric_limits<int>::max());
    if (layout.version != 1)
        layout.errors.add("version is " + juce::String(layout.version) +
                          "; this layer reads version 1");
    const auto& art = member(root, "art");
    layout.artFile = qelmora::hw::text(art, "file", defaultArtFile);
    layout.artWidth = num(art, "width", 0.0f);
    layout.artHeight = num(art, "height", 0.0f);
    layout.artScale = num(art, "scale", defaultArtScale);

    const auto* controls = arrayOf(root, "controls");
    if (controls == nullptr)
    {
        layout.errors.add("no controls array");
        return layout;
    }
    for (const auto& c : *controls)
    {
        ControlSpec s;
        juce::String error;
        // A control of unknown type is left out and reported, and the loop moves on to the next.
        if (readLegacyControl(c, s, error))
            layout.controls.push_back(std::move(s));
        else
            layout.errors.add(error);
    }
    layout.validate(paramIds);
    return layout;
}

// Run after the controls are complete, as it relies on decorative, source and the cleared fields.
// It appends to errors without clearing them, so a second call would repeat its sentences.
void FaceLayout::validate(const juce::StringArray& paramIds)
{
    if (artWidth <= 0.0f || artHeight <= 0.0f || artScale <= 0.0f)
        errors.add("art needs a width, a height and a scale");

    std::set<juce::String> seen;
    for (const auto& c : controls)
    {
        const auto p = "control \"" + c.id + "\"";
        if (c.id.isEmpty())
            errors.add("a control has no id");
        // Empty ids enter the set too, so a second control without an id is also reported as a
        // duplicate.
        if (!seen.insert(c.id).second)
            errors.add(p + ": id used twice");

        const bool round = c.kind == ControlSpec::knob || c.kind == ControlSpec::selector ||
                           c.kind == ControlSpec::lever || c.kind == ControlSpec::toggle;
        if (round || c.kind == ControlSpec::lamp)
        {
            // Either a radius or bounds with two positive sides is enough to place these kinds.
            if (c.r <= 0.0f && (c.bounds.getWidth() <= 0.0f || c.bounds.getHeight() <= 0.0f))
                errors.add(p + ": needs r > 0");
        }
        else if ((c.w <= 0.0f || c.h <= 0.0f) && !c.strip.usable())
        {
            errors.add(p + ": needs w and h > 0");
        }

        // Without a known width the edge test would flag nearly every control; the missing size is
        // already reported above.
        if (artWidth > 0.0f)
        {
            const auto a = c.artArea();
            // With art 1000 wide, a right edge at 1000.4 passes and one at 1000.6 is reported.
            if (a.getX() < -edgeTolerance || a.getY() < -edgeTolerance ||
                a.getRight() > artWidth + edgeTolerance ||
                a.getBottom() > artHeight + edgeTolerance)
                errors.add(p + ": lies outside the art");
        }

        // The legacy reader does not mark controls decorative, so there a knob, selector, lever or
        // toggle without a param lands here.
        if (round && c.param.isEmpty() && !c.decorative)
            errors.add(p + ": names no param");
        if (c.param.isNotEmpty() && !c.param.startsWith("view:") && !paramIds.contains(c.param))
            errors.add(p + ": param \"" + c.param +
                       "\" is not a parameter of this unit (bind it in FaceSpec::bindings)");
        // readSwitch gives at least two positions, so this catches legacy controls that state 0 or
        // 1.
        if ((c.kind == ControlSpec::selector || c.kind == ControlSpec::lever) && c.positions <= 1)
            errors.add(p + ": a lever or selector needs two or more positions");
        if (c.kind == ControlSpec::vu && c.source.isEmpty())
            errors.add(p + ": a meter needs a source (bind it)");
    }
}

const ControlSpec* FaceLayout::find(const juce::String& id) const
{
    // Controls with a repeated id stay in the list after validation, so the earliest one answers
    // for that id.
    for (const auto& c : controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

juce::String bareImageName(const juce::String& name)
{
    // A name without a slash comes back whole; one that ends in a slash gives an empty text, which
    // loadLayoutImage answers with a null image.
    return name.fromLastOccurrenceOf("/", false, false);
}

juce::Image loadLayoutImage(const FaceSpec& face, const juce::String& name)
{
    const auto bare = bareImageName(name);
    if (!face.image || bare.isEmpty())
        return {};
    return face.image(bare);
}

} // namespace qelmora::hw
