/*
 * Assembles the description from which the unit is run and drawn: parameters, port factory, face
 * bindings, curve bands and resources. Parameters come from the same table of controls that the
 * port walks in apply(), so ranges and laws have one source. The face refers to parameters by id
 * strings, which must match the ids in that table. Layout, theme and pictures are looked up by
 * file name among the compiled-in resources.
 */
#include "units/ombrix/OmbrixUnit.h"

#include "units/ombrix/OmbrixControls.h"
#include "units/ombrix/OmbrixData.h"
#include "units/ombrix/OmbrixPort.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ombrix
{
namespace
{
using qelmora::hw::FaceSpec;
using qelmora::hw::ParamSpec;

std::vector<ParamSpec> params()
{
    std::vector<ParamSpec> list;
    // Keeps the order of kControls, since the port's apply() pairs values[i] with kControls[i].
    for (const Control& c : kControls)
    {
        ParamSpec p;
        p.id = c.id;
        p.name = c.name;
        p.kind = c.law == Law::onOff ? ParamSpec::toggle : ParamSpec::continuous;
        // The range is in the control's own unit, before the port's toEngine factor. Linear and
        // square laws share these ends: with bottom 20 and span 100 both run from 20 to 120,
        // though at 0.5 the square law gives 45 and the linear one 70.
        p.min = static_cast<float>(c.bottom);
        p.max = static_cast<float>(c.bottom + c.span);
        p.defaultValue = c.defaultValue;
        p.unit = c.unit;
        p.decimals = c.decimals;
        p.skew = c.skew;
        p.help = c.help;
        p.shortLabel = c.shortLabel;
        p.group = c.group;
        p.onText = c.onText;
        list.push_back(std::move(p));
    }
    return list;
}

std::map<juce::String, FaceSpec::Binding> bindings()
{
    std::map<juce::String, FaceSpec::Binding> b;
    // Face control first, parameter id second; both are plain strings, so the compiler won't
    // notice a misspelt one.
    const char* pairs[][2] = {
        {"hf_gain", "hfGain"},   {"hf_freq", "hfFreq"},   {"hf_bell", "hfBell"},
        {"hmf_gain", "hmfGain"}, {"hmf_freq", "hmfFreq"}, {"hmf_q", "hmfQ"},
        {"lmf_gain", "lmfGain"}, {"lmf_freq", "lmfFreq"}, {"lmf_q", "lmfQ"},
        {"lf_freq", "lfFreq"},   {"lf_gain", "lfGain"},   {"lf_bell", "lfBell"}};
    for (const auto& [control, param] : pairs)
        b[control].param = param;

    auto& in = b["eq_in"];
    in.param = "bypass";
    in.invert = true; // the IN switch is in while the bypass is off
    return b;
}

std::vector<FaceSpec::EqBand> eqBands()
{
    auto band = [](const char* name, const char* label, juce::uint32 argb, const char* freq,
                   const char* gain, const char* q, const char* bell, const char* enable)
    {
        FaceSpec::EqBand b;
        b.name = name;
        b.label = label;
        b.colour = juce::Colour(argb);
        b.freqParam = freq;
        b.gainParam = gain;
        b.qParam = q;
        b.bellParam = bell;
        b.enableParam = enable;
        return b;
    };

    // The strings after the colour go by position: freq, gain, q, bell, enable. HPF and LPF name
    // the same enable parameter, so one switch governs both.
    return {band("HPF", "H", 0xFF9AA3AD, "hpf", "", "", "", "filters"),
            band("LF", "1", 0xFFC07A68, "lfFreq", "lfGain", "", "lfBell", ""),
            band("LMF", "2", 0xFF3A9AD6, "lmfFreq", "lmfGain", "lmfQ", "", ""),
            band("HMF", "3", 0xFF2FB58C, "hmfFreq", "hmfGain", "hmfQ", "", ""),
            band("HF", "4", 0xFFE0484C, "hfFreq", "hfGain", "", "hfBell", ""),
            band("LPF", "L", 0xFF9AA3AD, "lpf", "", "", "", "filters")};
}

juce::String text(const char* fileName)
{
    int size = 0;
    // The byte count bounds the text, so no terminator is needed. An unknown name gives an empty
    // string, not an error.
    if (const char* bytes = data(fileName, size))
        return juce::String::fromUTF8(bytes, size);
    return {};
}
} // namespace

qelmora::hw::UnitSpec makeUnit()
{
    qelmora::hw::UnitSpec unit;

    unit.product.id = "Ombrix";
    unit.product.model = "QM-L2";
    unit.product.name = "QM-L2 Channel EQ";
    unit.product.kind = "Console Channel EQ";
    unit.product.presetExtension = ".ombrixpreset";
    unit.product.manualUrl = QM_MANUAL_URL;
    unit.product.version = QM_VERSION; // the project's version, from the build

    unit.params = params();
    unit.presets = {qelmora::hw::Preset{"Init", {}}};
    // Each call makes a new port with its own engine and layer, so instances share no filter
    // state.
    unit.makePort = [] { return std::make_unique<OmbrixPort>(); };
    // The port's process() returns at once when the right channel is null, so a one-channel bus
    // has to come with a second, silent buffer.
    unit.monoSecondSilent = true;
    unit.monoDirect = false;

    auto& face = unit.face;
    face.bindings = bindings();
    face.controlsJson = text("controls.json");
    face.image = [](const juce::String& fileName) { return image(fileName); };
    face.displays = {qelmora::hw::DisplayKind::eqCurve};
    face.meterSource = "out";
    face.grRangeDb = 0.0f;
    face.themeJson = text("theme.json");
    face.eqBands = eqBands();
    face.eqRangeDb = 18.0f;
    face.settleSeconds = 0.0f;
    return unit;
}

const char* data(const juce::String& fileName, int& size)
{
    // The two lists run in parallel: the index that matches "art_bg.png" in one gives the resource
    // name "art_bg_png" in the other, and the lookup then sets size.
    for (int i = 0; i < OmbrixData::namedResourceListSize; ++i)
        if (fileName == juce::String(juce::CharPointer_UTF8(OmbrixData::originalFilenames[i])))
            return OmbrixData::getNamedResource(OmbrixData::namedResourceList[i], size);
    return nullptr;
}

juce::Image image(const juce::String& fileName)
{
    int size = 0;
    // The cache recognises a picture by the address of its bytes, which stays fixed for
    // compiled-in data. The image returned shares its pixels with other holders, so drawing into
    // it would change theirs too.
    if (const char* bytes = data(fileName, size))
        return juce::ImageCache::getFromMemory(bytes, size);
    return {};
}

} // namespace ombrix
