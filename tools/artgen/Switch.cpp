/*
 * Renders the switch frames by calculation. switchFrame measures each sample point against nested
 * rounded boxes and works inward: shadow outside the bezel, then collar, well and cap. roundedBox
 * supplies the distances, bevelNormal turns them into surface directions, and lit turns those into
 * colour. switchStrip stacks the finished frames, the raised one first. Sizes inside a frame are
 * fractions of its shorter side, so the design scales with it.
 */
#include "Art.h"

#include <algorithm>
#include <cmath>

namespace artgen
{
namespace
{
constexpr int switchSupersampling = 4;

// Signed distance to the outline: negative inside, 0 on it, positive outside. For a box from 0 to
// 100 with corner 10, the point (110, 50) gives 10 and the centre gives -50.
float roundedBox(float x, float y, juce::Rectangle<float> box, float corner)
{
    const auto qx = std::abs(x - box.getCentreX()) - box.getWidth() * 0.5f + corner;
    const auto qy = std::abs(y - box.getCentreY()) - box.getHeight() * 0.5f + corner;
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) -
           corner;
}

// Surface normal of a raised shape whose edge rolls off over `bevel` pixels inside its outline.
Vec3 bevelNormal(float x, float y, juce::Rectangle<float> box, float corner, float bevel,
                 float strength)
{
    const auto d = roundedBox(x, y, box, corner);
    if (d < -bevel)
        return {0.0f, 0.0f, 1.0f};
    constexpr float e = 0.25f;
    // Differences across the point give the outward direction. They are divided by their length
    // below, so only slope sets the tilt; a zero length has no direction and counts as flat.
    const auto gx = roundedBox(x + e, y, box, corner) - roundedBox(x - e, y, box, corner);
    const auto gy = roundedBox(x, y + e, box, corner) - roundedBox(x, y - e, box, corner);
    const auto len = std::hypot(gx, gy);
    const auto slope = strength * std::pow(smoothStep(-bevel, 0.0f, d), 1.4f);
    return len > 0.0f ? normalised({gx / len * slope, gy / len * slope, 1.0f})
                      : Vec3{0.0f, 0.0f, 1.0f};
}

Rgba lit(Vec3 base, Vec3 n, float ambient, float specular, float exponent)
{
    const auto diffuse = std::max(0.0f, dot(n, lightDirection()));
    // Clamped before the power, or an even exponent would give surfaces turned away a highlight
    // too. It is added equally to the three channels, so highlights are white.
    const auto spec = specular * std::pow(std::max(0.0f, dot(n, halfVector())), exponent);
    const auto k = ambient + 0.8f * diffuse;
    return opaque(base.x * k + spec, base.y * k + spec, base.z * k + spec);
}
} // namespace

juce::Colour switchLight(const juce::String& controlId)
{
    return controlId == "eq_in" ? juce::Colour(0xff3fe0a2) : juce::Colour(0xffffae42);
}

Canvas switchFrame(int width, int height, bool in, juce::Colour light)
{
    Canvas frame(width, height);
    const auto w = static_cast<float>(width), h = static_cast<float>(height);
    const auto m = std::min(w, h);
    // On a 100 by 100 frame the bezel spans 7 to 93, the well 14.5 to 85.5, and the cap 17.5 to
    // 82.5 raised or 19.5 to 80.5 pushed in.
    const auto bezel = juce::Rectangle<float>(w, h).reduced(0.07f * m);
    const auto well = bezel.reduced(0.075f * m);
    // Pushed in, the cap sits lower in its well and looks a little smaller.
    const auto cap = well.reduced((in ? 0.05f : 0.03f) * m);
    const auto bezelCorner = 0.17f * m, wellCorner = 0.11f * m, capCorner = 0.09f * m;
    const auto glow = Vec3{light.getFloatRed(), light.getFloatGreen(), light.getFloatBlue()};

    frame.shade(
        {0, 0, width, height}, switchSupersampling,
        [&](float x, float y)
        {
            const auto dBezel = roundedBox(x, y, bezel, bezelCorner);
            if (dBezel > 0.0f)
            {
                // Sampling up and to the left moves the shadow down and to the right. Alpha nears
                // 0.55 deep inside it, is 0.275 on its outline and fades to 0 beyond.
                const auto dShadow = roundedBox(x - 0.02f * m, y - 0.035f * m, bezel, bezelCorner);
                return Rgba{0.0f, 0.0f, 0.0f, 0.55f * 0.5f * std::erfc(dShadow / (0.04f * m))};
            }

            const auto dWell = roundedBox(x, y, well, wellCorner);
            if (dWell > 0.0f)
            {
                // Satin black collar with rounded outer and inner edges.
                auto n = bevelNormal(x, y, bezel, bezelCorner, 0.035f * m, 1.6f);
                if (dWell > -0.0f && dWell < 0.03f * m)
                {
                    // The bevel of a slightly larger box, flipped in x and y, makes the collar's
                    // inner edge slope down towards the well.
                    const auto inner = bevelNormal(x, y, well.expanded(0.03f * m),
                                                   wellCorner + 0.03f * m, 0.03f * m, 1.2f);
                    n = normalised({-inner.x, -inner.y, inner.z});
                }
                auto c = lit({0.075f, 0.076f, 0.08f}, n, 0.5f, 0.35f, 24.0f);
                if (in)
                {
                    const auto spill = 0.22f * std::exp(-dWell / (0.03f * m));
                    c = {c.r + glow.x * spill, c.g + glow.y * spill, c.b + glow.z * spill, 1.0f};
                }
                return c;
            }

            const auto dCap = roundedBox(x, y, cap, capCorner);
            if (dCap > 0.0f)
            {
                // The dark well around the cap; a raised cap shades it, a lit one fills it with
                // light.
                const auto depth = 0.35f + 0.65f * smoothStep(0.0f, 0.04f * m, -dWell);
                auto v = 0.035f * depth;
                if (!in)
                {
                    const auto dCast = roundedBox(x - 0.025f * m, y - 0.04f * m, cap, capCorner);
                    // Full shadow leaves 30 percent of v, and the shadow's outline 65 percent.
                    v *= 1.0f - 0.7f * 0.5f * std::erfc(dCast / (0.02f * m));
                    return opaque(v, v, v * 1.05f);
                }
                const auto spill = 0.55f * std::exp(-dCap / (0.022f * m));
                return opaque(v + glow.x * spill, v + glow.y * spill, v + glow.z * spill);
            }

            const auto n = bevelNormal(x, y, cap, capCorner, 0.06f * m, 1.4f);
            // Doubling before truncation gives cells of half a pixel: x from 10.0 to just under
            // 10.5 uses 20.
            const auto grain = 1.0f + 0.02f * hashNoise(static_cast<int>(x * 2.0f),
                                                        static_cast<int>(y * 2.0f), 11u);
            if (!in)
            {
                const auto tint = Vec3{0.70f * grain, 0.70f * grain, 0.68f * grain};
                return lit(tint, n, 0.38f, 0.22f, 10.0f);
            }

            // Lit from behind: a diffuser brightest in its middle, the bevel catching less light.
            const auto edge = smoothStep(-0.06f * m, 0.0f, dCap);
            const auto u = (x - cap.getCentreX()) / (cap.getWidth() * 0.5f);
            const auto v = (y - cap.getCentreY()) / (cap.getHeight() * 0.5f);
            // 1 in the centre of the cap, about 0.33 at the middle of a side and 0.11 at a corner
            // of its box.
            const auto core = std::exp(-(u * u + v * v) * 1.1f);
            const auto e = (0.62f + 0.38f * core) * (1.0f - 0.45f * edge) * grain;
            // Squared, so the white fades faster than the colour and pales mainly the centre.
            const auto white = 0.32f * core * core;
            const auto spec = 0.12f * std::pow(std::max(0.0f, dot(n, halfVector())), 10.0f);
            return opaque(std::min(1.0f, glow.x * e + white + spec),
                          std::min(1.0f, glow.y * e + white + spec),
                          std::min(1.0f, glow.z * e + white + spec));
        });
    return frame;
}

Canvas switchStrip(const Strip& frames, juce::Colour light)
{
    Canvas canvas(frames.frameWidth, frames.frameHeight * frames.count);
    // Every frame after the first is drawn pushed in, so a three-frame switch gets two alike.
    for (int i = 0; i < frames.count; ++i)
        canvas.drawOver(switchFrame(frames.frameWidth, frames.frameHeight, i > 0, light), 0,
                        i * frames.frameHeight);
    return canvas;
}

} // namespace artgen
