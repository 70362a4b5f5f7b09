/*
 * Shrinks images by averaging areas, halving step by step, so that a large image can be drawn
 * small without losing detail between samples. A chain starts with just the original and makes
 * each smaller level from the one before, when a request first needs it. Copies of a chain share
 * one store, so a level made through one copy serves them all. A registry hands out one chain for
 * each image and way of cutting it into frames, while drawImageSharp builds a short-lived one for
 * a single drawing.
 */
#include "client/hw/face/HwImageLevels.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qelmora::hw
{
namespace
{
// Reductions stop once a frame is this small either way: nothing is drawn smaller.
constexpr int smallestFrame = 4;
// Counts the original as well as its reductions.
constexpr int maxLevels = 16;

// For each destination index, the source indices it covers and how much of each.
struct Tap
{
    int index;
    float weight;
};

// The weights for one destination index add up to 1. Going from 5 to 2, each destination pixel
// covers 2.5 source pixels: the first takes 0, 1 and 2 with weights 0.4, 0.4 and 0.2, the second
// takes 2, 3 and 4 with 0.2, 0.4 and 0.4. destSize must be above zero.
std::vector<std::vector<Tap>> coverage(int sourceSize, int destSize)
{
    std::vector<std::vector<Tap>> taps(static_cast<size_t>(destSize));
    const auto ratio = static_cast<double>(sourceSize) / destSize;
    for (int i = 0; i < destSize; ++i)
    {
        const auto from = i * ratio, to = (i + 1) * ratio;
        const auto first = static_cast<int>(std::floor(from));
        // The upper limit keeps a rounding error in the last span from naming an index past the
        // source.
        const auto last = std::min(sourceSize - 1, static_cast<int>(std::ceil(to)) - 1);
        for (int j = first; j <= last; ++j)
        {
            const auto overlap = std::min(to, j + 1.0) - std::max(from, static_cast<double>(j));
            if (overlap > 0.0)
                taps[static_cast<size_t>(i)].push_back({j, static_cast<float>(overlap / ratio)});
        }
    }
    return taps;
}
} // namespace

// Averages along rows first and then down columns, which gives the same area average as one pass
// over both at far less work. Values stay floats in between, so rounding happens once, at the end.
juce::Image ImageLevels::reduce(const juce::Image& image, int width, int height)
{
    if (!image.isValid() || width <= 0 || height <= 0)
        return {};
    // The pixel pointers below are read as PixelARGB, which holds only for this format.
    const auto source = image.convertedToFormat(juce::Image::ARGB);
    const int sw = source.getWidth(), sh = source.getHeight();
    const auto across = coverage(sw, width);
    const auto down = coverage(sh, height);

    // Horizontal pass into floats, premultiplied channels in A, R, G, B order.
    std::vector<std::array<float, 4>> rows(static_cast<size_t>(width) * static_cast<size_t>(sh));
    {
        const juce::Image::BitmapData in(source, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < width; ++x)
            {
                // Averaging premultiplied channels gives transparent pixels no say in the colour.
                // An opaque red pixel beside a clear one averages to 127.5 in both alpha and red,
                // which is still pure red at half opacity.
                std::array<float, 4> sum{};
                for (const auto& t : across[static_cast<size_t>(x)])
                {
                    const auto* p =
                        reinterpret_cast<const juce::PixelARGB*>(in.getPixelPointer(t.index, y));
                    sum[0] += t.weight * p->getAlpha();
                    sum[1] += t.weight * p->getRed();
                    sum[2] += t.weight * p->getGreen();
                    sum[3] += t.weight * p->getBlue();
                }
                rows[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                    sum;
            }
    }

    juce::Image out(juce::Image::ARGB, width, height, true);
    const juce::Image::BitmapData dest(out, juce::Image::BitmapData::writeOnly);
    const auto channel = [](float v)
    { return static_cast<juce::uint8>(juce::jlimit(0, 255, juce::roundToInt(v))); };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            std::array<float, 4> sum{};
            for (const auto& t : down[static_cast<size_t>(y)])
            {
                const auto& r = rows[static_cast<size_t>(t.index) * static_cast<size_t>(width) +
                                     static_cast<size_t>(x)];
                for (size_t c = 0; c < 4; ++c)
                    sum[c] += t.weight * r[c];
            }
            const auto alpha = channel(sum[0]);
            // Premultiplied colour never exceeds its alpha; rounding must not make it.
            const auto limit = [alpha, &channel](float v) { return std::min(alpha, channel(v)); };
            auto* p = reinterpret_cast<juce::PixelARGB*>(dest.getPixelPointer(x, y));
            p->setARGB(alpha, limit(sum[1]), limit(sum[2]), limit(sum[3]));
        }
    return out;
}

// An invalid image leaves data null, which levelFor, numLevels and levelsMade treat as an empty
// chain.
ImageLevels::ImageLevels(const juce::Image& image, int frames, bool horizontal)
{
    if (!image.isValid())
        return;
    data = std::make_shared<Levels>();
    data->images.push_back(image);
    // At least one frame, since the count is a divisor below.
    data->frames = std::max(1, frames);
    data->horizontal = horizontal;
    const auto n = data->frames;
    // Whole pixels only: a strip 1000 wide with 64 frames has frames of 15, and the last 40
    // columns belong to none.
    const auto fw = horizontal ? image.getWidth() / n : image.getWidth();
    const auto fh = horizontal ? image.getHeight() : image.getHeight() / n;
    data->frameSizes.emplace_back(fw, fh);
    // More frames than pixels leaves a frame size of zero; such a chain keeps the original alone.
    data->complete = fw <= 0 || fh <= 0;
}

bool ImageLevels::nextSize(const Levels& d, juce::Point<int>& size)
{
    const auto last = d.frameSizes.back();
    if (d.complete || static_cast<int>(d.images.size()) >= maxLevels || last.x <= smallestFrame ||
        last.y <= smallestFrame)
        return false;
    // Halves are rounded up, so 97 goes to 49, 25, 13, 7 and 4, where the chain stops.
    size = {(last.x + 1) / 2, (last.y + 1) / 2};
    return true;
}

void ImageLevels::reduceOnce(Levels& d)
{
    juce::Point<int> next;
    if (!nextSize(d, next))
    {
        d.complete = true;
        return;
    }
    const auto& previous = d.images.back();
    const auto fw = d.frameSizes.back().x, fh = d.frameSizes.back().y;
    const auto nw = next.x, nh = next.y, n = d.frames;
    const bool horizontal = d.horizontal;
    juce::Image image(juce::Image::ARGB, horizontal ? nw * n : nw, horizontal ? nh : nh * n, true);
    {
        juce::Graphics g(image);
        // Frames are reduced one at a time so that no average reaches across a border: with frames
        // 5 wide going to 3, rounding would otherwise shift the borders and mix in the
        // neighbouring frame.
        for (int i = 0; i < n; ++i)
        {
            const auto from = horizontal ? juce::Rectangle<int>(i * fw, 0, fw, fh)
                                         : juce::Rectangle<int>(0, i * fh, fw, fh);
            const auto reduced = reduce(previous.getClippedImage(from), nw, nh);
            g.drawImageAt(reduced, horizontal ? i * nw : 0, horizontal ? 0 : i * nh);
        }
    }
    // Image and frame size are added together, because levelFor uses one index for both.
    d.images.push_back(image);
    d.frameSizes.push_back(next);
}

// Makes every remaining level just to count them; levelsMade counts without making any.
int ImageLevels::numLevels() const
{
    if (data == nullptr)
        return 0;
    while (!data->complete)
        reduceOnce(*data);
    return static_cast<int>(data->images.size());
}

// Makes levels up to the one asked for. The chain must hold an image, and index must lie from 0 to
// below numLevels().
const juce::Image& ImageLevels::level(int index) const
{
    while (data != nullptr && index >= static_cast<int>(data->images.size()) && !data->complete)
        reduceOnce(*data);
    return data->images[static_cast<size_t>(index)];
}

int ImageLevels::levelsMade() const noexcept
{
    return data != nullptr ? static_cast<int>(data->images.size()) : 0;
}

const juce::Image& ImageLevels::levelFor(float frameWidth, float frameHeight) const
{
    static const juce::Image none;
    if (data == nullptr)
        return none;
    // Written as a negation so that NaN, which fails every comparison, also ends up with the
    // original.
    if (!(frameWidth > 0.0f && frameHeight > 0.0f))
        return data->images.front();
    const auto fits = [frameWidth, frameHeight](juce::Point<int> size) {
        return static_cast<float>(size.x) >= frameWidth &&
               static_cast<float>(size.y) >= frameHeight;
    };
    // Reduced only while the next level would still be large enough.
    juce::Point<int> next;
    // With a frame of 1000 by 1000 and 300 by 300 wanted, 500 is made and 250 is not, as it would
    // have to be enlarged.
    while (fits(data->frameSizes.back()) && nextSize(*data, next) && fits(next))
        reduceOnce(*data);
    // Searches from the smallest, because an earlier request for a smaller size may have taken a
    // shared chain further than this one needs.
    for (auto i = data->images.size(); i-- > 0;)
        if (fits(data->frameSizes[i]))
            return data->images[i];
    // Nothing fits when the target is larger than the original, which is then enlarged.
    return data->images.front();
}

// An image up to twice the target's size in screen pixels is left to the context's own resampling;
// beyond that in either direction a reduced level is drawn. An image of 800 by 200 for a target of
// 100 by 25 at a pixel scale of 2 is drawn from its 200 by 50 level.
void drawImageSharp(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> target)
{
    if (!image.isValid() || target.isEmpty())
        return;
    const auto pixels = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto w = target.getWidth() * pixels, h = target.getHeight() * pixels;
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    if (static_cast<float>(image.getWidth()) > 2.0f * w ||
        static_cast<float>(image.getHeight()) > 2.0f * h)
    {
        // Belongs to this call alone, so the reduction is repeated on each one; the faceplate's
        // cached plate spares its brand marks that.
        const ImageLevels levels(image, 1, false);
        g.drawImage(levels.levelFor(w, h), target, juce::RectanglePlacement::stretchToFit);
        return;
    }
    g.drawImage(image, target, juce::RectanglePlacement::stretchToFit);
}

namespace
{
// Kept until the framework shuts down, before the plug-in's code can be unloaded. Each entry
// holds its source image, so the pixel data that keys it cannot be freed and reused.
class SharedLevels final : public juce::DeletedAtShutdown
{
public:
    // Clears the singleton's pointer, which would otherwise still point at the deleted object.
    ~SharedLevels() override { clearSingletonInstance(); }

    ImageLevels get(const juce::Image& image, int frames, bool horizontal)
    {
        // Frame count and direction are part of the key, since the same pixels cut differently
        // need different levels.
        for (const auto& e : entries)
            if (e.source.getPixelData() == image.getPixelData() && e.frames == frames &&
                e.horizontal == horizontal)
                return e.levels;
        entries.push_back({image, frames, horizontal, ImageLevels(image, frames, horizontal)});
        // The returned copy shares its store with the entry, so it stays good when entries grows
        // and moves its elements.
        return entries.back().levels;
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL(SharedLevels)

private:
    struct Entry
    {
        juce::Image source;
        int frames;
        bool horizontal;
        ImageLevels levels;
    };
    std::vector<Entry> entries;
};

JUCE_IMPLEMENT_SINGLETON(SharedLevels)
} // namespace

ImageLevels ImageLevels::shared(const juce::Image& image, int frames, bool horizontal)
{
    // Or a thread holding the message thread's lock: a VST3 host on Linux builds the editor on
    // its own thread, under the lock, before the plug-in's message thread is that thread.
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    if (!image.isValid())
        return ImageLevels(image, frames, horizontal);
    return SharedLevels::getInstance()->get(image, frames, horizontal);
}

} // namespace qelmora::hw
