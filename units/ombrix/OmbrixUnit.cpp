#include "units/ombrix/OmbrixUnit.h"

#include "units/ombrix/OmbrixData.h"
#include "units/ombrix/OmbrixPort.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ombrix
{
namespace
{
using qelmora::hw::FaceSpec;
using qelmora::hw::ParamSpec;

// Three defaults are the floats a few steps off the round values, and must stay exactly those.
constexpr float hfFreqDefault = 8.0000019073486328125f;
constexpr float lmfFreqDefault = 0.5000007152557373046875f;
constexpr float lfFreqDefault = 119.99997711181640625f;

ParamSpec continuous(const char* id, const char* name, float min, float max, float def,
                     const char* unit, int decimals, float skew, const char* help)
{
    ParamSpec p;
    p.id = id;
    p.name = name;
    p.kind = ParamSpec::continuous;
    p.min = min;
    p.max = max;
    p.defaultValue = def;
    p.unit = unit;
    p.decimals = decimals;
    p.skew = skew;
    p.help = help;
    return p;
}

ParamSpec toggle(const char* id, const char* name, const char* help)
{
    ParamSpec p;
    p.id = id;
    p.name = name;
    p.kind = ParamSpec::toggle;
    p.min = 0.0f;
    p.max = 1.0f;
    p.defaultValue = 0.0f;
    p.decimals = 0;
    p.help = help;
    return p;
}

ParamSpec offPanel(ParamSpec p, const char* shortLabel, const char* group, const char* onText = "")
{
    p.shortLabel = shortLabel;
    p.group = group;
    p.onText = onText;
    return p;
}

std::vector<ParamSpec> params()
{
    return {
        continuous("hfGain", "HF Gain", -20.0f, 20.0f, 0.0f, "dB", 1, 1.0f,
                   "Boosts or cuts the highs: air and sparkle up, harshness down."),
        continuous("hfFreq", "HF Frequency", 1.5f, 16.0f, hfFreqDefault, "kHz", 2, 1.0f,
                   "Where the high band works, 1.5 to 16 kHz."),
        toggle("hfBell", "HF Bell", "The high band as a bell around its frequency instead of a shelf."),
        continuous("hmfGain", "HMF Gain", -20.0f, 20.0f, 0.0f, "dB", 1, 1.0f,
                   "Boosts or cuts the upper mids: presence and bite."),
        continuous("hmfFreq", "HMF Frequency", 0.6f, 7.0f, 3.0f, "kHz", 2, 1.0f,
                   "Where the upper-mid band works, 0.6 to 7 kHz."),
        continuous("hmfQ", "HMF Q", 0.0f, 100.0f, 50.0f, "%", 0, 1.0f,
                   "The upper-mid band's width: left narrow, right wide."),
        continuous("lmfGain", "LMF Gain", -20.0f, 20.0f, 0.0f, "dB", 1, 1.0f,
                   "Boosts or cuts the lower mids: body, or mud and boxiness."),
        continuous("lmfFreq", "LMF Frequency", 0.2f, 2.5f, lmfFreqDefault, "kHz", 2, 0.5f,
                   "Where the lower-mid band works, 0.2 to 2.5 kHz."),
        continuous("lmfQ", "LMF Q", 0.0f, 100.0f, 50.0f, "%", 0, 1.0f,
                   "The lower-mid band's width: left narrow, right wide."),
        continuous("lfFreq", "LF Frequency", 30.0f, 450.0f, lfFreqDefault, "Hz", 0, 0.5f,
                   "Where the low band works, 30 to 450 Hz."),
        continuous("lfGain", "LF Gain", -20.0f, 20.0f, 0.0f, "dB", 1, 1.0f,
                   "Boosts or cuts the lows: weight and thump, or rumble."),
        toggle("lfBell", "LF Bell", "The low band as a bell around its frequency instead of a shelf."),
        offPanel(continuous("hpf", "High-Pass Filter", 16.0f, 350.0f, 16.0f, "Hz", 0, 0.5f,
                            "Cuts the lows below it when the filters are in."),
                 "HPF", "filters"),
        offPanel(continuous("lpf", "Low-Pass Filter", 1.0f, 20.0f, 20.0f, "kHz", 1, 1.0f,
                            "Cuts the highs above it when the filters are in."),
                 "LPF", "filters"),
        offPanel(toggle("filters", "Filters In", "Puts the high-pass and low-pass filters in the path."),
                 "FILTERS", "filters", "IN"),
        offPanel(continuous("input", "Input", -24.0f, 24.0f, 0.0f, "dB", 1, 1.0f,
                            "The level into the channel's line stage, put back afterwards: it "
                            "changes the sound very little."),
                 "INPUT", "level"),
        offPanel(continuous("output", "Output", -24.0f, 24.0f, 0.0f, "dB", 1, 1.0f,
                            "The level after the EQ."),
                 "OUTPUT", "level"),
    };
}

std::map<juce::String, FaceSpec::Binding> bindings()
{
    std::map<juce::String, FaceSpec::Binding> b;
    const char* pairs[][2] = {{"hf_gain", "hfGain"},   {"hf_freq", "hfFreq"},   {"hf_bell", "hfBell"},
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
    unit.makePort = [] { return std::make_unique<OmbrixPort>(); };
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
    for (int i = 0; i < OmbrixData::namedResourceListSize; ++i)
        if (fileName == juce::String(juce::CharPointer_UTF8(OmbrixData::originalFilenames[i])))
            return OmbrixData::getNamedResource(OmbrixData::namedResourceList[i], size);
    return nullptr;
}

juce::Image image(const juce::String& fileName)
{
    int size = 0;
    if (const char* bytes = data(fileName, size))
        return juce::ImageCache::getFromMemory(bytes, size);
    return {};
}

} // namespace ombrix
