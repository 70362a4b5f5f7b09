#pragma once

#include "client/hw/display/HwDisplayUnit.h"
#include "client/hw/display/HwEqCurveDisplay.h"
#include "client/hw/face/HwFaceLayout.h"
#include "client/hw/look/HwLookAndFeel.h"
#include "client/hw/look/HwTheme.h"
#include "client/hw/processor/HwProcessor.h"
#include "client/hw/unit/HwParams.h"
#include "tests/support/StandInFaceHost.h"
#include "units/ombrix/OmbrixUnit.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

// A display unit as the editor builds it: the processor of a unit, its parsed layout, the theme
// with the embedded faces and the look-and-feel, and an editor stand-in for the controls.
namespace displaytest
{

using QuietHost = qmtest::StandInFaceHost;

// Loaded once per theme text for the whole run, as one editor would: every test making its own
// typefaces would only churn the framework's typeface cache.
inline qelmora::hw::Theme loadedTheme(const juce::String& json)
{
    static std::map<juce::String, qelmora::hw::Theme> themes;
    auto it = themes.find(json);
    if (it == themes.end())
    {
        auto theme = qelmora::hw::Theme::fromJson(json);
        theme.loadEmbeddedFaces();
        it = themes.emplace(json, std::move(theme)).first;
    }
    return it->second;
}

inline qelmora::hw::FaceLayout layoutOf(const qelmora::hw::Processor& p)
{
    juce::StringArray ids;
    for (const auto& spec : p.unitSpec.params)
        ids.add(spec.id);
    ids.add(qelmora::hw::bypassId);
    return qelmora::hw::FaceLayout::parse(p.unitSpec.face.controlsJson, ids,
                                          p.unitSpec.face.bindings);
}

// The whole thing for a unit (this one by default).
struct Rig
{
    explicit Rig(qelmora::hw::UnitSpec unit = ombrix::makeUnit())
        : processor(std::move(unit)), lookAndFeel(loadedTheme(processor.unitSpec.face.themeJson)),
          layout(layoutOf(processor))
    {
        makeUnit(processor.unitSpec.face.displays);
    }

    void makeUnit(const std::vector<qelmora::hw::DisplayKind>& kinds)
    {
        displayUnit.reset();
        displayUnit =
            std::make_unique<qelmora::hw::DisplayUnit>(processor, host, lookAndFeel, layout, kinds);
    }

    void set(const juce::String& id, float plain)
    {
        auto* p = processor.parameterTree.getParameter(id);
        p->setValueNotifyingHost(p->convertTo0to1(plain));
    }

    qelmora::hw::Processor processor;
    QuietHost host;
    qelmora::hw::LookAndFeel lookAndFeel;
    qelmora::hw::FaceLayout layout;
    std::unique_ptr<qelmora::hw::DisplayUnit> displayUnit;
};

} // namespace displaytest

namespace displaytest
{
// Where rendered images are kept: beside the test binary, for a person to look at.
inline juce::File artefact(const juce::String& name)
{
    auto dir = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                   .getParentDirectory()
                   .getChildFile("artefacts");
    dir.createDirectory();
    return dir.getChildFile(name);
}

inline bool writePng(const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out(file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out);
}

// Samples of a sine, as the editor's histories hold them.
inline std::vector<float> sineSamples(double hz, float amplitude, double rate, int size = 8192)
{
    std::vector<float> h(static_cast<size_t>(size));
    const double w = juce::MathConstants<double>::twoPi * hz / rate;
    for (int i = 0; i < size; ++i)
        h[static_cast<size_t>(i)] = amplitude * static_cast<float>(std::sin(w * i));
    return h;
}
} // namespace displaytest
