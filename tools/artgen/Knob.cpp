/*
 * Shades a knob pixel by pixel from a formula and stacks the turned frames into one strip. Each
 * sample is either shadow outside the body, fluted skirt or cap; the last two give a surface
 * normal and a base colour that share one lighting step. Only the pointer and the flutes depend on
 * the angle, so light and shadow stay still while the strip plays.
 */
#include "Art.h"

#include <cmath>

namespace artgen
{
namespace
{
constexpr float pi = 3.14159265358979f;
constexpr int knobSupersampling = 5;
// Must be whole, or the flute pattern would not close on itself after a full turn.
constexpr int fluteCount = 28;

Vec3 linear(juce::Colour c)
{
    return {c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue()};
}

// A soft step from 1 well inside an edge, through 0.5 on it, to 0 well outside.
float erfcHalf(float x)
{
    return 0.5f * std::erfc(x);
}
} // namespace

juce::Colour bandColour(const juce::String& controlId)
{
    // The band is the text before the first underscore, so "hmf_gain" gives "hmf"; an id without
    // one is compared whole. Unmatched bands get the grey at the end.
    const auto band = controlId.upToFirstOccurrenceOf("_", false, false);
    if (band == "hf")
        return juce::Colour(0xffc8343a);
    if (band == "hmf")
        return juce::Colour(0xff1f9a74);
    if (band == "lmf")
        return juce::Colour(0xff2a7fbf);
    if (band == "lf")
        return juce::Colour(0xff7a4a3a);
    return juce::Colour(0xff3a3c40);
}

Canvas knobFrame(int size, float centre, float bodyRadius, juce::Colour cap, float angleDegrees)
{
    Canvas frame(size, size);
    const auto rot = angleDegrees * pi / 180.0f;
    // Angle 0 points up, because y grows downwards, and positive angles turn clockwise: 90 degrees
    // gives (1, 0).
    const auto pointer = Vec3{std::sin(rot), -std::cos(rot), 0.0f};
    const auto light = lightDirection();
    const auto half = halfVector();
    const auto capColour = linear(cap);
    const auto pointerColour = linear(juce::Colour(0xfff2f0ea));
    const auto r = bodyRadius;
    const auto capRadius = 0.66f * r;

    frame.shade(
        {0, 0, size, size}, knobSupersampling,
        [&](float x, float y)
        {
            // The same centre serves both axes, so the knob must sit on the frame's diagonal.
            const auto dx = x - centre, dy = y - centre;
            const auto rho = std::hypot(dx, dy);

            // The shadow falls away from the light and stays put while the knob turns.
            const auto cast =
                0.6f * erfcHalf((std::hypot(dx - 0.05f * r, dy - 0.08f * r) - r) / (0.11f * r));
            const auto contact = 0.45f * erfcHalf((rho - r) / (0.03f * r));
            // The two shadows combine by the light each lets through, so the sum cannot pass 1:
            // 0.3 and 0.2 give 0.44, not 0.5.
            const auto shadow = 1.0f - (1.0f - cast) * (1.0f - contact);
            if (rho > r)
                return Rgba{0.0f, 0.0f, 0.0f, shadow};

            // The exact centre has no direction, and the test avoids dividing by zero there.
            const auto ux = rho > 0.0f ? dx / rho : 0.0f, uy = rho > 0.0f ? dy / rho : 0.0f;
            const auto tx = -uy, ty = ux;
            Vec3 n, base;
            float ambient, specular, exponent, occlusion = 1.0f;

            if (rho > capRadius)
            {
                // Fluted skirt: the flutes turn with the knob, the light on them does not.
                const auto t = (rho - capRadius) / (r - capRadius);
                // The outward lean rises from 0.22 on the inner half to 2.62 at the rim, which
                // rounds the skirt off.
                const auto radial = 0.22f + 2.4f * std::pow(smoothStep(0.5f, 1.0f, t), 1.6f);
                // Measured from the pointer, so the flutes move with it; 28 of them lie about 12.9
                // degrees apart.
                const auto theta = std::atan2(dx, -dy) - rot;
                // Fades the flutes in away from the cap, so that they do not cut into the joint.
                const auto depth = smoothStep(0.12f, 0.4f, t);
                const auto tangential = 0.45f * std::sin(fluteCount * theta) * depth;
                n = normalised(
                    {ux * radial + tx * tangential, uy * radial + ty * tangential, 1.0f});
                occlusion = 1.0f - 0.18f * (0.5f + 0.5f * std::cos(fluteCount * theta)) * depth;
                base = {0.055f, 0.056f, 0.06f};
                ambient = 0.55f;
                specular = 0.5f;
                exponent = 28.0f;
            }
            else
            {
                // Cap: a shallow dome with a rolled edge and fine turning marks.
                const auto t = rho / capRadius;
                const auto radial = 0.14f * t + 1.9f * std::pow(smoothStep(0.82f, 1.0f, t), 1.3f);
                n = normalised({ux * radial, uy * radial, 1.0f});
                // The marks depend on the radius alone and therefore look the same in every frame.
                const auto rings =
                    1.0f + 0.025f * std::sin(rho * 2.7f) + 0.015f * std::sin(rho * 7.9f);
                base = {capColour.x * rings, capColour.y * rings, capColour.z * rings};
                ambient = 0.42f;
                specular = 0.3f;
                exponent = 12.0f;
            }

            const auto along = dx * pointer.x + dy * pointer.y;
            // The pointer has unit length, so these two values are distances in pixels along it
            // and to its side.
            const auto across = std::abs(dx * pointer.y - dy * pointer.x);
            // Only colour and ambient change here; the normal stays, so the line is lit like the
            // cap or skirt it crosses.
            if (along > 0.14f * r && along < 0.955f * r && across < 0.036f * r)
            {
                base = pointerColour;
                ambient = 0.62f;
            }

            const auto diffuse = std::max(0.0f, dot(n, light));
            const auto spec = specular * std::pow(std::max(0.0f, dot(n, half)), exponent);
            // Darkens the joint between cap and skirt to a quarter at its middle, fading out
            // within a few hundredths of the radius.
            const auto groove =
                1.0f - 0.75f * std::exp(-std::pow((rho - capRadius) / (0.02f * r), 2.0f));
            // The highlight is added after this factor, so neither groove nor occlusion dims it.
            const auto k = (ambient + 0.75f * diffuse) * occlusion * groove;
            return opaque(base.x * k + spec, base.y * k + spec, base.z * k + spec);
        });
    return frame;
}

Canvas knobStrip(const Strip& strip, float bodyRadiusArt, juce::Colour cap)
{
    const auto size = strip.frameWidth;
    Canvas canvas(size, strip.frameHeight * strip.count);
    // Converts the radius from art units to frame pixels: 30 in a strip drawn 80 wide with
    // 160-pixel frames becomes 60.
    const auto bodyRadius = bodyRadiusArt * static_cast<float>(strip.frameWidth) / strip.drawWidth;
    for (int i = 0; i < strip.count; ++i)
    {
        // Dividing by count - 1 puts both end angles on real frames: three frames from -135 to 135
        // stand at -135, 0 and 135. A single frame uses the first angle.
        const auto t =
            strip.count > 1 ? static_cast<float>(i) / static_cast<float>(strip.count - 1) : 0.0f;
        const auto angle = strip.angleFirst + t * (strip.angleLast - strip.angleFirst);
        canvas.drawOver(knobFrame(size, strip.centreX, bodyRadius, cap, angle), 0,
                        i * strip.frameHeight);
    }
    return canvas;
}

} // namespace artgen
