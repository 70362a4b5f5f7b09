/*
 * Finds the major scale marks printed around each knob in the background picture and compares
 * their angles with the layout's. The test turns the picture into a luminance grid; marksAround
 * samples it along a narrow ring outside the knob and reduces it to the middles of the bright
 * runs. Both lists are sorted so that they pair up by index. Angles are degrees clockwise from
 * straight up.
 */
#include "tests/unit/ArtResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using namespace arttest;

// Only the major marks of a scale reach this ring outside the knob (art pixels beyond its
// radius); the short minor ticks stop inside it and the numbers start outside it.
constexpr float ringFrom = 10.5f, ringTo = 13.5f;
// Degrees between two sampled directions, which makes 1440 of them around the ring.
constexpr float scanStep = 0.25f;
constexpr float inkAboveBackground = 0.3f;

struct PrintedMarks
{
    std::vector<float> angles; // centres of the inked runs around the ring, ascending
};

PrintedMarks marksAround(const std::vector<float>& lum, int width, int height, float scale,
                         float cx, float cy, float radius)
{
    const auto steps = static_cast<int>(360.0f / scanStep);
    std::vector<float> strongest(static_cast<size_t>(steps));
    for (int i = 0; i < steps; ++i)
    {
        // Sine for x and minus cosine for y make 0 point up and 90 to the right, since y grows
        // downwards.
        const auto a = (-180.0f + static_cast<float>(i) * scanStep) * degreesToRadians;
        auto best = 0.0f;
        // The brightest sample across the ring stands for the direction, so a mark need not fill
        // the ring's whole width.
        for (auto r = radius + ringFrom; r <= radius + ringTo; r += 0.25f)
            best = std::max(best, sample(lum, width, height, (cx + r * std::sin(a)) * scale,
                                         (cy - r * std::cos(a)) * scale));
        strongest[static_cast<size_t>(i)] = best;
    }
    // The median is bare plate as long as marks cover less than half the ring, and it follows the
    // plate's brightness around this knob. nth_element reorders its input, so it works on a copy:
    // strongest has to stay in angular order.
    auto sorted = strongest;
    std::nth_element(sorted.begin(), sorted.begin() + steps / 2, sorted.end());
    const auto background = sorted[static_cast<size_t>(steps / 2)];

    // Runs of inked directions; start the walk on a blank one so no run is split at -180.
    const auto inked = [&](int i)
    {
        // The double modulo wraps indices at both ends: -1 becomes 1439 and 1440 becomes 0.
        return strongest[static_cast<size_t>((i % steps + steps) % steps)] >
               background + inkAboveBackground;
    };
    // No more than half the directions can exceed the median, so a blank one is always found, and
    // the walk along a run below always ends.
    int start = 0;
    while (start < steps && inked(start))
        ++start;
    PrintedMarks marks;
    for (int i = start; i < start + steps; ++i)
        if (inked(i) && !inked(i - 1))
        {
            int end = i;
            while (inked(end + 1))
                ++end;
            // Indices may run past a full turn here. A run from 1436 to 1444 has its middle at
            // 1440, which is 180 degrees and wraps to -180.
            auto centre = -180.0f + 0.5f * static_cast<float>(i + end) * scanStep;
            if (centre >= 180.0f)
                centre -= 360.0f;
            marks.angles.push_back(centre);
        }
    std::sort(marks.angles.begin(), marks.angles.end());
    return marks;
}

class ArtScale : public testing::TestWithParam<const char*>
{
};

TEST_P(ArtScale, MajorMarksArePrintedAtTheLayoutsAngles)
{
    const auto root = layout();
    const auto knob = controlById(root, GetParam());
    ASSERT_TRUE(knob.isObject());
    const auto art = imageFor(root.getProperty("image", {})
                                  .getProperty("files", {})
                                  .getProperty("background", {})
                                  .toString());
    ASSERT_TRUE(art.isValid());

    const auto artWidth = number(root.getProperty("image", {}).getProperty("width", {}));
    const auto scale = static_cast<float>(art.getWidth()) / artWidth;
    std::vector<float> lum(static_cast<size_t>(art.getWidth() * art.getHeight()));
    {
        const juce::Image::BitmapData data(art, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < art.getHeight(); ++y)
            for (int x = 0; x < art.getWidth(); ++x)
                lum[static_cast<size_t>(y * art.getWidth() + x)] =
                    luminance(data.getPixelColour(x, y));
    }

    std::vector<float> expected;
    for (const auto& mark : *knob.getProperty("scale", {}).getArray())
        expected.push_back(number(mark.getProperty("angle", {})));
    std::sort(expected.begin(), expected.end());

    const auto* centre = knob.getProperty("centre", {}).getArray();
    const auto printed =
        marksAround(lum, art.getWidth(), art.getHeight(), scale, number((*centre)[0]),
                    number((*centre)[1]), number(knob.getProperty("radius", {})));

    // Checked before the angles, since one missing or extra mark would shift all pairs after it.
    ASSERT_EQ(printed.angles.size(), expected.size());
    // One degree is four scan steps.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(printed.angles[i], expected[i], 1.0f) << "mark " << i;
}

INSTANTIATE_TEST_SUITE_P(EveryKnob, ArtScale,
                         testing::Values("hf_gain", "hf_freq", "hmf_gain", "hmf_freq", "hmf_q",
                                         "lmf_gain", "lmf_freq", "lmf_q", "lf_freq", "lf_gain"));

} // namespace
