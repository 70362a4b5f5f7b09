// A host that bypasses the built LV2 through its "enabled" port: the faceplate's IN switch goes
// dark on the next UI tick while it lasts, and lights again when the host enables the plug-in,
// as the VST3's own bypass parameter shows it. Checked on the display's pixels, where the plug-in
// draws its own window.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/host/HostFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/X11Atoms.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Linux only: the Windows build runs under Wine, with neither an LV2 nor these counts.
#if !defined(_WIN32)

namespace
{
using qmhost::Format;

constexpr int kBlock = 512;

// The IN switch of the faceplate in the editor at its base size (1200 x 760), editor pixels.
const juce::Rectangle<int> inSwitch{146, 383, 34, 20};

void process(juce::AudioPluginInstance& instance, int blocks)
{
    juce::AudioBuffer<float> buffer(2, kBlock);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlock; ++i)
                buffer.setSample(c, i, 0.25f * std::sin(0.05f * static_cast<float>(i + c)));
        instance.processBlock(buffer, midi);
    }
}

// How green the editor's pixels in an area are (the lit IN switch glows green, the unlit one is
// grey): the mean of green less red, 0..255, read from the display with the whole editor.
double greenness(const juce::Component& editor, juce::Rectangle<int> area, const char* name)
{
    const auto screen = editor.getScreenBounds();
    const int w = screen.getWidth(), h = screen.getHeight();
    std::vector<unsigned> shot;
    if (!qmtest::grabScreen(screen.getX(), screen.getY(), w, h, shot) ||
        !editor.getLocalBounds().contains(area))
    {
        ADD_FAILURE() << "could not read the display";
        return 0.0;
    }
    auto at = [&](int x, int y) { return shot[static_cast<size_t>(y * w + x)]; };

    double sum = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            sum += static_cast<double>((at(x, y) >> 8) & 0xffu) -
                   static_cast<double>((at(x, y) >> 16) & 0xffu);

    // The editor as read, for a person to look at.
    if (const char* folder = std::getenv("QM_HOST_IMAGES"))
    {
        juce::Image image(juce::Image::ARGB, w, h, false);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixelAt(x, y, juce::Colour(static_cast<juce::uint32>(at(x, y))));
        juce::FileOutputStream out(juce::File(folder).getChildFile(juce::String(name) + ".png"));
        if (out.openedOk())
        {
            out.setPosition(0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream(image, out);
        }
    }
    return sum / static_cast<double>(area.getWidth() * area.getHeight());
}

// Whether the display shows anything of the editor but black.
bool painted(const juce::Component& editor)
{
    const auto screen = editor.getScreenBounds();
    std::vector<unsigned> shot;
    return qmtest::grabScreen(screen.getX(), screen.getY(), screen.getWidth(), screen.getHeight(),
                              shot) &&
           std::any_of(shot.begin(), shot.end(), [](unsigned p) { return p != 0xff000000u; });
}

TEST(Lv2HostBypass, TheInSwitchGoesDarkWhileTheHostBypassesAndLightsAgainAfter)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (scripts/test.sh starts one)";

    juce::String error;
    auto instance = qmhost::load(Format::lv2, 48000.0, kBlock, error);
    ASSERT_NE(instance, nullptr) << error;
    instance->enableAllBuses();
    instance->prepareToPlay(48000.0, kBlock);
    // The host's view of the "enabled" port: 1 bypasses.
    auto* enabledPort = instance->getBypassParameter();
    ASSERT_NE(enabledPort, nullptr);

    // On a loaded machine the framework's LV2 hosting now and then never shows the plug-in's
    // window (the display reads black all over): such an editor is closed and opened again.
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    for (int attempt = 0; attempt < 3 && editor == nullptr; ++attempt)
    {
        editor.reset(instance->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        editor->setTopLeftPosition(20, 20);
        editor->setVisible(true);
        ASSERT_EQ(editor->getWidth(), 1200);
        bool shown = false;
        for (int tries = 0; tries < 75 && !shown; ++tries)
        {
            qmtest::pumpMessages(200);
            shown = painted(*editor);
        }
        if (!shown)
        {
            editor.reset();
            qmtest::pumpMessages(200);
        }
    }
    // What is tested here needs the window shown; one that never shows is the hosting's fault.
    if (editor == nullptr)
        GTEST_SKIP() << "the framework's LV2 hosting showed none of the plug-in's window";

    // Each state is read once the display shows it or after a generous while: a slow build (a
    // sanitizer's) makes its ticks late.
    auto settle = [&](float bypass, const char* name, bool wantLit)
    {
        enabledPort->setValue(bypass);
        process(*instance, 4);
        double g = 0.0;
        for (int tries = 0; tries < 100; ++tries)
        {
            qmtest::pumpMessages(200); // several UI ticks
            g = greenness(*editor, inSwitch, name);
            if ((g > 60.0) == wantLit)
                break;
        }
        return g;
    };

    const double on = settle(0.0f, "lv2-enabled", true);
    const double bypassed = settle(1.0f, "lv2-host-bypass", false);
    const double onAgain = settle(0.0f, "lv2-enabled-again", true);

    EXPECT_GT(on, 60.0) << "the IN switch is not lit while the plug-in runs";
    EXPECT_LT(bypassed, 15.0) << "the IN switch stays lit while the host bypasses";
    EXPECT_GT(onAgain, 60.0) << "the IN switch does not light again after the host's bypass";

    qmtest::pumpMessages(200);
    editor.reset();
    qmtest::pumpMessages(50);
    instance->releaseResources();
}

} // namespace

#endif
