// Reductions are made when a size first asks for them: an editor at one size reduces the art only
// as far as that size needs, and the levels made are the same whenever they are made.

#include <gtest/gtest.h>

#include "client/hw/face/HwImageLevels.h"

namespace
{
using qelmora::hw::ImageLevels;

juce::Image pattern(int size)
{
    juce::Image image(juce::Image::ARGB, size, size, true);
    juce::Graphics g(image);
    for (int i = 0; i < size; i += 16)
    {
        g.setColour(juce::Colour::fromHSV(static_cast<float>(i) / static_cast<float>(size), 0.7f,
                                          0.9f, 1.0f));
        g.fillRect(i, 0, 8, size);
    }
    return image;
}

bool samePixels(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

TEST(ImageLevels, ReducesOnlyAsFarAsASizeAsksAndTheRestWhenAsked)
{
    const auto image = pattern(1024);
    const ImageLevels levels(image, 1, false);
    EXPECT_EQ(levels.levelsMade(), 1);

    EXPECT_EQ(levels.levelFor(600.0f, 600.0f).getWidth(), 1024); // a half would be too small
    EXPECT_EQ(levels.levelsMade(), 1);
    EXPECT_EQ(levels.levelFor(300.0f, 300.0f).getWidth(), 512);
    EXPECT_EQ(levels.levelsMade(), 2);

    // A copy shares the levels: what it makes, the original has.
    const ImageLevels copy = levels;
    EXPECT_EQ(copy.levelFor(100.0f, 100.0f).getWidth(), 128);
    EXPECT_EQ(levels.levelsMade(), 4);

    // Made in steps or all at once, every level is the same picture.
    const ImageLevels allAtOnce(image, 1, false);
    ASSERT_EQ(allAtOnce.numLevels(), levels.numLevels());
    for (int i = 0; i < levels.numLevels(); ++i)
        EXPECT_TRUE(samePixels(levels.level(i), allAtOnce.level(i))) << "level " << i;
}

} // namespace
