/*
 * Plays a sine through a real processor, ticks the editor by hand and reads the result back from
 * the pixels of a snapshot. The timer callback is called directly, so the test decides when the
 * editor asks for samples and when it takes up what the blocks left. The curve view's own xFor and
 * yFor turn frequencies and decibels into positions, so the checks follow the layout instead of
 * fixed coordinates.
 */
#include "DisplayFixture.h"
#include "StateFixture.h"
#include "client/hw/editor/HwEditor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// A processor of this unit and its editor, as a host builds them.
struct EditorRender : testing::Test
{
    std::unique_ptr<qelmora::hw::Processor> processor = statetest::makeProcessor();
    // Declared after the processor because its initialiser calls createEditor on it; TearDown
    // destroys it while the processor is still alive.
    std::unique_ptr<qelmora::hw::Editor> editor{
        static_cast<qelmora::hw::Editor*>(processor->createEditor())};

    void TearDown() override
    {
        editor.reset();
        qmtest::pumpMessages(20); // posted work finds the editor gone
    }
};

// The whole editor at its base size as a host shows it: two bands boosted, a 1 kHz sine played
// through the processor, one tick after another.
TEST_F(EditorRender, BoostedBandsAndASine)
{
    auto& p = *processor;
    auto set = [&](const char* id, float plain)
    {
        auto* param = p.parameterTree.getParameter(id);
        param->setValueNotifyingHost(param->convertTo0to1(plain));
    };
    set("lmfGain", 10.0f);
    set("hfGain", 8.0f);
    set("hfBell", 1.0f);

    const double rate = 44100.0;
    const int block = 512;
    p.setPlayConfigDetails(2, 2, rate, block);
    p.prepareToPlay(rate, block);
    editor->timerCallback(); // asks for samples
    ASSERT_TRUE(p.taps.streamsOn.load());

    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    double phase = 0.0;
    const double w = juce::MathConstants<double>::twoPi * 1000.0 / rate;
    for (int b = 0; b < 20; ++b)
    {
        // The phase runs on across blocks, so no jump at a block edge spreads the spectrum. The
        // buffer is refilled each time because processBlock works in place.
        for (int i = 0; i < block; ++i, phase += w)
            buffer.setSample(0, i, 0.5f * static_cast<float>(std::sin(phase)));
        buffer.copyFrom(1, 0, buffer, 0, 0, block);
        p.processBlock(buffer, midi);
    }
    editor->timerCallback();

    auto* unit = editor->getDisplayUnit();
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(unit->isVisible());
    ASSERT_TRUE(unit->waitForCurve(20000));
    editor->timerCallback();

    const auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
    ASSERT_TRUE(displaytest::writePng(image, displaytest::artefact("editor-display.png")));

    const auto& eq = *unit->getEqCurve();
    ASSERT_GT(eq.plotArea().getWidth(), 100.0f);
    // The snapshot has scale 1, so a rounded point in editor coordinates is also a pixel index in
    // the image.
    auto at = [&](float x, float y)
    { return editor->getLocalPoint(&eq, juce::Point<float>(x, y)).roundToInt(); };
    const auto traceA = eq.theme().traceA;
    // Channel differences of 20, 20 and 19 add up to 59 and pass; three of 20 do not.
    auto isCurve = [&](juce::Colour c)
    {
        return std::abs(c.getRed() - traceA.getRed()) + std::abs(c.getGreen() - traceA.getGreen()) +
                   std::abs(c.getBlue() - traceA.getBlue()) <
               60;
    };
    // Scans downwards, so the first match is the upper edge of the line; -1 means the column has
    // none.
    auto curveTop = [&](float hz)
    {
        const auto plot = eq.plotArea();
        for (float y = plot.getY(); y < plot.getBottom(); y += 1.0f)
        {
            const auto pt = at(eq.xFor(hz), y);
            if (isCurve(image.getPixelAt(pt.x, pt.y)))
                return y;
        }
        return -1.0f;
    };
    const float zero = eq.yFor(0.0f);
    // The plot's height covers twice rangeDb: at a height of 400 and a range of 20, 4 dB would be
    // 40 pixels. y grows downwards, so a boost has the smaller y.
    const float fourDb = 4.0f * eq.plotArea().getHeight() / 2.0f / eq.rangeDb;
    for (const float hz : {380.0f, 650.0f, 6500.0f, 9500.0f})
    {
        const float top = curveTop(hz);
        ASSERT_GE(top, 0.0f) << hz;
        EXPECT_LT(top, zero - fourDb) << hz << " Hz: the boost rises above the 0 dB line";
    }
    const float flat = curveTop(30.0f);
    EXPECT_NEAR(flat, eq.yFor(eq.responseAt(30.0f)), 3.0f);

    // The input spectrum's peak at the sine, bright near the plot top; none an octave away.
    const float high = eq.plotArea().getY() + 12.0f;
    auto brightness = [&](float hz)
    {
        const auto pt = at(eq.xFor(hz) + 1.0f, high);
        return image.getPixelAt(pt.x, pt.y).getBrightness();
    };
    EXPECT_GT(brightness(1000.0f), brightness(500.0f) + 0.1f);
    EXPECT_GT(brightness(1000.0f), brightness(2000.0f) + 0.1f);
    // Bin 0, the constant part, is skipped. Bins lie 44100 / 4096 = 10.77 Hz apart, so the sine
    // belongs in bin 93 (1001.3 Hz), within the one-bin tolerance.
    const auto peak = std::max_element(eq.pre.begin() + 1, eq.pre.end());
    EXPECT_NEAR(static_cast<double>(peak - eq.pre.begin()) * rate / 4096.0, 1000.0, rate / 4096.0);
}

} // namespace
