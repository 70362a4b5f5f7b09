/*
 * Turns the JSON layout into the structures the generators draw from, and finds the angle of a
 * value on a knob's printed scale. Small helpers read numbers, points, rectangles and strips, and
 * give defaults instead of failing. The reader then rejects what cannot be drawn, such as a knob
 * without a radius. Strips are read before controls, because each knob takes a copy of the strip
 * it names.
 */
#include "Layout.h"

#include <algorithm>

namespace artgen
{
namespace
{
// A missing key or a value of another type, such as the text "12", gives the fallback and no
// error.
float number(const juce::var& object, const char* key, float fallback)
{
    const auto v = object.getProperty(key, {});
    return v.isDouble() || v.isInt() || v.isInt64() ? static_cast<float>(static_cast<double>(v))
                                                    : fallback;
}

// Expects x, y, width and height. A shorter array gives an empty rectangle, which callers use as
// the sign that it is absent; further entries are ignored.
juce::Rectangle<float> rect(const juce::var& v)
{
    if (auto* a = v.getArray(); a != nullptr && a->size() >= 4)
        return {static_cast<float>(static_cast<double>((*a)[0])),
                static_cast<float>(static_cast<double>((*a)[1])),
                static_cast<float>(static_cast<double>((*a)[2])),
                static_cast<float>(static_cast<double>((*a)[3]))};
    return {};
}

juce::Point<float> point(const juce::var& v)
{
    if (auto* a = v.getArray(); a != nullptr && a->size() >= 2)
        return {static_cast<float>(static_cast<double>((*a)[0])),
                static_cast<float>(static_cast<double>((*a)[1]))};
    return {};
}

Strip strip(const juce::var& v)
{
    Strip s;
    s.image = v.getProperty("image", {}).toString();
    s.count = static_cast<int>(number(v, "count", 0.0f));
    const auto size = point(v.getProperty("frame_size", {}));
    s.frameWidth = static_cast<int>(size.x);
    s.frameHeight = static_cast<int>(size.y);
    const auto drawn = rect(v.getProperty("rect", {}));
    // Without a drawn size the strip counts as drawn at its frame size, so one art unit equals one
    // frame pixel.
    s.drawWidth = drawn.getWidth() > 0.0f ? drawn.getWidth() : size.x;
    s.drawHeight = drawn.getHeight() > 0.0f ? drawn.getHeight() : size.y;
    const auto centre = point(v.getProperty("centre_in_frame", {}));
    s.centreX = centre.x;
    s.centreY = centre.y;
    s.angleFirst = number(v, "angle_first", 0.0f);
    s.angleLast = number(v, "angle_last", 0.0f);
    return s;
}
} // namespace

// Returns an empty string on success, otherwise the reason. Lists are appended to and filled as
// reading goes on, so pass a fresh Layout and do not use it after an error.
juce::String Layout::read(const juce::String& json, Layout& out)
{
    juce::var root;
    const auto parsed = juce::JSON::parse(json, root);
    // Valid JSON can still be an array or a bare value, so the type is tested as well.
    if (parsed.failed() || !root.isObject())
        return "the layout is not a JSON object: " + parsed.getErrorMessage();

    const auto image = root.getProperty("image", {});
    out.artFile = image.getProperty("files", {}).getProperty("background", "art.png").toString();
    out.artWidth = number(image, "width", 0.0f);
    out.artHeight = number(image, "height", 0.0f);
    // Reads the number at the front of the text, so "2x" gives 2. Text without one gives 0, which
    // is raised to 1.
    out.artScale = std::max(1.0f, image.getProperty("scale", "2x").toString().getFloatValue());
    if (out.artWidth <= 0.0f || out.artHeight <= 0.0f)
        return "the layout gives no art size";

    // Zones and badges are optional: a missing array just leaves the list empty.
    if (auto* zones = root.getProperty("brand_zones", {}).getArray())
        for (const auto& z : *zones)
            out.zones.push_back(
                {z.getProperty("id", {}).toString(), rect(z.getProperty("rect", {}))});

    // A fraction of -1 marks one the layout does not give, since 0 could be a real value.
    if (auto* badges = root.getProperty("badges", {}).getArray())
        for (const auto& b : *badges)
            out.badges.push_back(
                {b.getProperty("id", {}).toString(), b.getProperty("kind", {}).toString(),
                 b.getProperty("align", "left").toString(), rect(b.getProperty("rect", {})),
                 number(b, "name_frac", -1.0f), number(b, "wordmark_frac", -1.0f)});

    const auto strips = root.getProperty("strips", {});
    if (auto* object = strips.getDynamicObject())
        for (const auto& member : object->getProperties())
            out.strips.emplace_back(member.name.toString(), strip(member.value));

    // Unlike the lists above, the controls are required.
    auto* controls = root.getProperty("controls", {}).getArray();
    if (controls == nullptr)
        return "the layout has no controls array";

    for (const auto& c : *controls)
    {
        // Controls that are neither knob nor switch are passed over without an error.
        const auto type = c.getProperty("type", {}).toString();
        if (type == "knob")
        {
            Knob k;
            k.id = c.getProperty("id", {}).toString();
            k.label = c.getProperty("label", {}).toString();
            const auto centre = point(c.getProperty("centre", {}));
            k.cx = centre.x;
            k.cy = centre.y;
            k.radius = number(c, "radius", 0.0f);
            k.angleMin = number(c, "angle_min", -135.0f);
            k.angleMax = number(c, "angle_max", 135.0f);
            const auto stripName = c.getProperty("strip", {}).toString();
            // The strip is copied by value, so the knob does not depend on out.strips staying in
            // place.
            for (const auto& [name, s] : out.strips)
                if (name == stripName)
                    k.strip = s;
            if (auto* scale = c.getProperty("scale", {}).getArray())
                for (const auto& m : *scale)
                    k.scale.push_back({m.getProperty("label", {}).toString(),
                                       number(m, "value", 0.0f), number(m, "angle", 0.0f)});
            // A scale needs two marks to have a span; angleOnScale also relies on the list not
            // being empty.
            if (k.strip.count <= 0 || k.radius <= 0.0f || k.scale.size() < 2)
                return "knob \"" + k.id + "\" lacks a strip, a radius or a scale";
            out.knobs.push_back(std::move(k));
        }
        else if (type == "switch")
        {
            Switch s;
            s.id = c.getProperty("id", {}).toString();
            s.label = c.getProperty("label", {}).toString();
            s.box = rect(c.getProperty("bounds", {}));
            s.defaultState = static_cast<int>(number(c, "default", 0.0f));
            if (auto* states = c.getProperty("states", {}).getArray())
                for (const auto& st : *states)
                    s.states.add(st.toString());
            s.frames = strip(c.getProperty("frames", {}));
            // An empty box covers both absent bounds and bounds without area.
            if (s.frames.count <= 0 || s.box.isEmpty())
                return "switch \"" + s.id + "\" lacks frames or a box";
            out.switches.push_back(std::move(s));
        }
    }
    return {};
}

// Interpolates linearly between the two marks around the value and holds the end angles outside
// the scale. The knob must have at least one mark.
float Layout::angleOnScale(const Knob& knob, float value)
{
    // Sorts a copy, so the knob keeps its marks in the order of the layout.
    auto marks = knob.scale;
    // Marks of equal value are ordered by angle, because std::sort alone does not fix the order of
    // ties.
    std::sort(marks.begin(), marks.end(),
              [](const ScaleMark& a, const ScaleMark& b)
              { return a.value < b.value || (a.value == b.value && a.angle < b.angle); });
    if (value <= marks.front().value)
        return marks.front().angle;
    if (value >= marks.back().value)
        return marks.back().angle;
    // Stops at the first mark not below the value. With 0 at -135 and 10 at 45, the value 5 gives
    // t = 0.5 and the angle -45.
    for (size_t i = 1; i < marks.size(); ++i)
        if (marks[i].value >= value)
        {
            const auto span = marks[i].value - marks[i - 1].value;
            const auto t = span > 0.0f ? (value - marks[i - 1].value) / span : 0.0f;
            return marks[i - 1].angle + t * (marks[i].angle - marks[i - 1].angle);
        }
    // A NaN fails every comparison above and ends here.
    return marks.back().angle;
}

} // namespace artgen
