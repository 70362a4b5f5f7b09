/*
 * Implements the colour arithmetic, lighting, noise and float canvas from which the artwork is
 * built. Colours stay premultiplied throughout, so over() is the one compositing rule, and
 * averaging or fading a colour means scaling all four components. Drawing calls change the canvas
 * in place, while resized and cropped return new ones. Values may leave the range 0 to 1 while
 * drawing, and toImage clamps them when writePng asks for 8-bit pixels.
 */
#include "Raster.h"

#include <algorithm>
#include <cmath>

namespace artgen
{

Rgba opaque(float r, float g, float b)
{
    return {r, g, b, 1.0f};
}

Rgba fromColour(juce::Colour c, float alpha)
{
    const auto a = c.getFloatAlpha() * alpha;
    return {c.getFloatRed() * a, c.getFloatGreen() * a, c.getFloatBlue() * a, a};
}

Rgba over(Rgba top, Rgba bottom)
{
    const auto k = 1.0f - top.a;
    return {top.r + bottom.r * k, top.g + bottom.g * k, top.b + bottom.b * k, top.a + bottom.a * k};
}

Rgba scaled(Rgba c, float k)
{
    return {c.r * k, c.g * k, c.b * k, c.a * k};
}

Vec3 normalised(Vec3 v)
{
    const auto len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector has no direction, so it becomes the normal of a flat surface facing the viewer
    // instead of a division by zero.
    return len > 0.0f ? Vec3{v.x / len, v.y / len, v.z / len} : Vec3{0.0f, 0.0f, 1.0f};
}

float dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Points from the surface towards the light: negative x is left, negative y is up because rows run
// downwards, and positive z is towards the viewer.
Vec3 lightDirection()
{
    return normalised({-0.42f, -0.62f, 0.66f});
}

Vec3 halfVector()
{
    const auto l = lightDirection();
    // Halfway between the light and a viewer looking straight on, (0, 0, 1). One fixed vector
    // serves every pixel, because neither direction changes across the image.
    return normalised({l.x, l.y, l.z + 1.0f});
}

// The edges must differ, since their distance is the divisor. From 0.7 to 1.0, an x of 0.85 gives
// t = 0.5 and a result of 0.5.
float smoothStep(float edge0, float edge1, float x)
{
    const auto t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

float clamp01(float x)
{
    // A NaN comes out as 0, because std::max keeps its first argument when the comparison fails.
    return std::min(1.0f, std::max(0.0f, x));
}

float hashNoise(int x, int y, std::uint32_t seed)
{
    // Unsigned arithmetic wraps in a defined way, so negative coordinates work and the result is
    // repeatable.
    auto h = static_cast<std::uint32_t>(x) * 0x8da6b343u ^
             static_cast<std::uint32_t>(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // The low 24 bits fit a float exactly. Dividing by half their range and subtracting 1 gives
    // values from -1 to just below 1.
    return static_cast<float>(h & 0xffffffu) / static_cast<float>(0x800000) - 1.0f;
}

float valueNoise(float x, float y, std::uint32_t seed)
{
    // floor rather than a plain cast keeps the cells even below zero: x = -0.25 lies in cell -1 at
    // tx = 0.75.
    const auto fx = std::floor(x), fy = std::floor(y);
    const auto ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const auto tx = x - fx, ty = y - fy;
    // These weights are flat at both ends, so the slope does not jump from one cell to the next.
    const auto sx = tx * tx * (3.0f - 2.0f * tx), sy = ty * ty * (3.0f - 2.0f * ty);
    const auto a = hashNoise(ix, iy, seed), b = hashNoise(ix + 1, iy, seed);
    const auto c = hashNoise(ix, iy + 1, seed), d = hashNoise(ix + 1, iy + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Pixels start as transparent black, the default Rgba.
Canvas::Canvas(int width, int height) : w(width), h(height), px(static_cast<size_t>(width * height))
{
}

void Canvas::fill(Rgba c)
{
    std::fill(px.begin(), px.end(), c);
}

void Canvas::blendOver(int x, int y, Rgba c)
{
    // at() does no bounds check, so this test is what lets drawOver place a source partly or
    // wholly outside the canvas.
    if (contains(x, y))
        at(x, y) = over(c, at(x, y));
}

void Canvas::drawOver(const Canvas& src, int x, int y, float opacity)
{
    for (int sy = 0; sy < src.height(); ++sy)
        for (int sx = 0; sx < src.width(); ++sx)
            blendOver(x + sx, y + sy, scaled(src.at(sx, sy), opacity));
}

void Canvas::shade(juce::Rectangle<int> area, int ss,
                   const std::function<Rgba(float, float)>& shader)
{
    // Clipping here keeps at() in bounds for an area that overhangs the canvas.
    area = area.getIntersection({0, 0, w, h});
    const auto n = static_cast<float>(ss * ss);

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            Rgba sum;
            for (int j = 0; j < ss; ++j)
                for (int i = 0; i < ss; ++i)
                {
                    // Samples sit at the centres of a grid within the pixel: for ss = 4 at 0.125,
                    // 0.375, 0.625 and 0.875. ss must be at least 1.
                    const auto c = shader(static_cast<float>(x) + (static_cast<float>(i) + 0.5f) /
                                                                      static_cast<float>(ss),
                                          static_cast<float>(y) + (static_cast<float>(j) + 0.5f) /
                                                                      static_cast<float>(ss));
                    sum.r += c.r;
                    sum.g += c.g;
                    sum.b += c.b;
                    sum.a += c.a;
                }
            // The average includes transparent samples: if 4 of 16 are opaque, the pixel gets
            // alpha 0.25 with matching premultiplied colour, which gives a smooth edge.
            at(x, y) = over(scaled(sum, 1.0f / n), at(x, y));
        }
}

void Canvas::printMask(const juce::Image& mask, Rgba ink,
                       const std::function<float(int, int)>& opacity)
{
    const juce::Image::BitmapData data(mask, juce::Image::BitmapData::readOnly);
    // Mask and canvas share their top left corner, and only the part common to both is printed.
    const auto mw = std::min(w, mask.getWidth()), mh = std::min(h, mask.getHeight());

    for (int y = 0; y < mh; ++y)
        for (int x = 0; x < mw; ++x)
        {
            const auto alpha = static_cast<float>(data.getPixelColour(x, y).getAlpha()) / 255.0f;
            if (alpha > 0.0f)
                at(x, y) = over(scaled(ink, alpha * clamp01(opacity(x, y))), at(x, y));
        }
}

juce::Image Canvas::toImage(bool withAlpha) const
{
    juce::Image image(withAlpha ? juce::Image::ARGB : juce::Image::RGB, w, h, true,
                      juce::SoftwareImageType());
    juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
    const auto to8 = [](float v)
    { return static_cast<juce::uint8>(std::lround(std::min(1.0f, std::max(0.0f, v)) * 255.0f)); };

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            auto c = at(x, y);
            // An image without alpha is flattened onto black, which brings alpha to 1 so that the
            // limit below has no effect on it.
            if (!withAlpha)
                c = over(c, opaque(0.0f, 0.0f, 0.0f));
            const auto a = to8(c.a);
            // Premultiplied components never exceed alpha once rounded.
            const auto r = std::min(a, to8(c.r)), g = std::min(a, to8(c.g)),
                       b = std::min(a, to8(c.b));
            auto* p = data.getPixelPointer(x, y);
            if (withAlpha)
                reinterpret_cast<juce::PixelARGB*>(p)->setARGB(a, r, g, b);
            else
                reinterpret_cast<juce::PixelRGB*>(p)->setARGB(255, r, g, b);
        }
    return image;
}

Canvas Canvas::fromImage(const juce::Image& image)
{
    Canvas c(image.getWidth(), image.getHeight());
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            c.at(x, y) = fromColour(data.getPixelColour(x, y));
    // Each pixel comes back as an unpremultiplied 8-bit colour, which fromColour has premultiplied
    // again.
    return c;
}

Canvas Canvas::resized(int newWidth, int newHeight) const
{
    // Separable box filter with fractional pixel weights.
    const auto resample =
        [](const std::vector<Rgba>& in, int inLen, int outLen, int lines, bool alongX, int inW)
    {
        std::vector<Rgba> out(static_cast<size_t>(outLen * lines));
        const auto ratio = static_cast<double>(inLen) / outLen;
        for (int line = 0; line < lines; ++line)
            for (int o = 0; o < outLen; ++o)
            {
                // The stretch of source pixels that falls on output o. Reducing 5 to 2 gives a
                // ratio of 2.5, so output 0 takes pixels 0 and 1 whole and half of pixel 2, and
                // the sum is then divided by 2.5.
                const auto start = o * ratio, end = (o + 1) * ratio;
                Rgba sum;
                for (int i = static_cast<int>(start);
                     i < std::min(inLen, static_cast<int>(std::ceil(end))); ++i)
                {
                    const auto weight = static_cast<float>(std::min<double>(end, i + 1) -
                                                           std::max<double>(start, i));
                    const auto& p = alongX ? in[static_cast<size_t>(line * inW + i)]
                                           : in[static_cast<size_t>(i * inW + line)];
                    sum.r += p.r * weight;
                    sum.g += p.g * weight;
                    sum.b += p.b * weight;
                    sum.a += p.a * weight;
                }
                const auto k = static_cast<float>(1.0 / ratio);
                if (alongX)
                    out[static_cast<size_t>(line * outLen + o)] = scaled(sum, k);
                else
                    out[static_cast<size_t>(o * inW + line)] = scaled(sum, k);
            }
        return out;
    };

    const auto horizontal = resample(px, w, newWidth, h, true, w);
    Canvas result(newWidth, newHeight);
    // The first pass has already narrowed the rows, so both the number of lines and the stride are
    // newWidth here.
    result.px = resample(horizontal, h, newHeight, newWidth, false, newWidth);
    return result;
}

Canvas Canvas::cropped(juce::Rectangle<int> area) const
{
    Canvas c(area.getWidth(), area.getHeight());
    // The area may reach beyond the canvas, and whatever lies outside stays transparent.
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            if (contains(area.getX() + x, area.getY() + y))
                c.at(x, y) = at(area.getX() + x, area.getY() + y);
    return c;
}

bool writePng(const Canvas& canvas, const juce::File& file, bool withAlpha)
{
    file.getParentDirectory().createDirectory();
    juce::MemoryOutputStream bytes;
    juce::PNGImageFormat png;
    // Encoding into memory first means a failure here leaves any existing file untouched.
    if (!png.writeImageToStream(canvas.toImage(withAlpha), bytes))
        return false;
    // Leave an unchanged file alone so its timestamp does not trigger rebuilds.
    juce::MemoryBlock existing;
    // A file that cannot be read fails this test and is written again.
    if (file.existsAsFile() && file.loadFileAsData(existing) && existing == bytes.getMemoryBlock())
        return true;
    return file.replaceWithData(bytes.getData(), bytes.getDataSize());
}

} // namespace artgen
