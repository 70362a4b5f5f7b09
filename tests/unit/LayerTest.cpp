// A layer copied into a context is the picture drawn directly, at every pixel scale (no blur),
// and is drawn anew only when its area, scale or key changes.

#include <gtest/gtest.h>

#include "client/hw/display/HwLayer.h"

#include <cstdlib>

namespace
{
using qelmora::hw::Layer;

// Hairlines, text-like detail and a gradient: what a resampled copy would smear.
void paintDetail(juce::Graphics& g)
{
    g.setGradientFill(juce::ColourGradient(juce::Colours::darkgrey, 0.0f, 0.0f,
                                           juce::Colours::lightblue, 0.0f, 60.0f, false));
    g.fillRoundedRectangle(2.0f, 3.0f, 96.0f, 54.0f, 6.0f);
    g.setColour(juce::Colours::white);
    for (int x = 5; x < 95; x += 3)
        g.fillRect(static_cast<float>(x), 10.0f, 1.0f, 40.0f);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.drawLine(4.0f, 52.0f, 90.0f, 14.0f, 0.7f);
}

int largestDifference(const juce::Image& a, const juce::Image& b)
{
    int worst = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            for (const auto d : {p.getRed() - q.getRed(), p.getGreen() - q.getGreen(),
                                 p.getBlue() - q.getBlue(), p.getAlpha() - q.getAlpha()})
                worst = std::max(worst, std::abs(d));
        }
    return worst;
}

class LayerScale : public testing::TestWithParam<float>
{
};

TEST_P(LayerScale, ACopyIsThePictureDrawnDirectly)
{
    const float scale = GetParam();
    const int w = juce::roundToInt(110.0f * scale), h = juce::roundToInt(70.0f * scale);
    const juce::Rectangle<int> area{4, 6, 100, 60};
    juce::Image direct(juce::Image::ARGB, w, h, true), copied(juce::Image::ARGB, w, h, true);
    {
        juce::Graphics g(direct);
        g.addTransform(juce::AffineTransform::scale(scale));
        g.reduceClipRegion(area);
        paintDetail(g);
    }
    Layer layer;
    for (int i = 0; i < 2; ++i) // built, then copied as it was
    {
        copied.clear(copied.getBounds());
        juce::Graphics g(copied);
        g.addTransform(juce::AffineTransform::scale(scale));
        layer.draw(g, area, 7, paintDetail);
    }
    EXPECT_EQ(layer.builds(), 1);
    EXPECT_LE(largestDifference(direct, copied), 2);
}

INSTANTIATE_TEST_SUITE_P(Scales, LayerScale, testing::Values(0.5f, 1.0f, 1.5f, 2.0f, 3.0f));

// A window scale such as 1.25 puts most component positions between screen pixels. The copy
// lands on the nearest whole pixel, the image's pixels unchanged: resampled there it would be
// blurred (every hairline spread over two pixels) and several times slower.
class LayerBetweenPixels : public testing::TestWithParam<float>
{
};

TEST_P(LayerBetweenPixels, ACopyIsTheImagePixelForPixel)
{
    const float scale = GetParam();
    const juce::Rectangle<int> area{0, 0, 400, 240};
    const juce::Point<int> origin{3, 5}; // a component's position in its parent
    const int w = juce::roundToInt(420.0f * scale), h = juce::roundToInt(260.0f * scale);
    const auto copyAt = [&](juce::Point<int> at)
    {
        juce::Image image(juce::Image::ARGB, w, h, true);
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        g.setOrigin(at);
        Layer layer;
        layer.draw(g, area, 1, paintDetail);
        return image;
    };
    const auto whole = copyAt({}); // at the origin: the image itself
    const auto between = copyAt(origin);
    const int dx = juce::roundToInt(static_cast<float>(origin.x) * scale);
    const int dy = juce::roundToInt(static_cast<float>(origin.y) * scale);
    ASSERT_NE(static_cast<float>(dx), static_cast<float>(origin.x) * scale); // really between
    const juce::Rectangle<int> detail{juce::roundToInt(110.0f * scale),
                                      juce::roundToInt(70.0f * scale)};
    EXPECT_LE(largestDifference(whole.getClippedImage(detail),
                                between.getClippedImage(detail + juce::Point<int>{dx, dy})),
              1);
}

INSTANTIATE_TEST_SUITE_P(Scales, LayerBetweenPixels, testing::Values(0.75f, 1.25f, 1.58f));

TEST(Layer, IsDrawnAgainOnlyForANewAreaScaleOrKey)
{
    juce::Image image(juce::Image::ARGB, 300, 200, true);
    Layer layer;
    int paints = 0;
    const auto painter = [&paints](juce::Graphics& g)
    {
        ++paints;
        paintDetail(g);
    };
    const auto drawAt = [&](float scale, juce::Rectangle<int> area, juce::int64 key)
    {
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        layer.draw(g, area, key, painter);
    };
    const juce::Rectangle<int> area{0, 0, 100, 60};
    drawAt(1.0f, area, 1);
    drawAt(1.0f, area, 1);
    EXPECT_EQ(paints, 1);
    drawAt(2.0f, area, 1);
    EXPECT_EQ(paints, 2);
    drawAt(2.0f, area.withWidth(90), 1);
    EXPECT_EQ(paints, 3);
    drawAt(2.0f, area.withWidth(90), 2);
    EXPECT_EQ(paints, 4);
    layer.invalidate();
    drawAt(2.0f, area.withWidth(90), 2);
    EXPECT_EQ(paints, 5);
    EXPECT_EQ(layer.builds(), 5);
}
} // namespace
