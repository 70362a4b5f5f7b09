/*
 * Plain value types that together describe one unit: product strings, parameters, presets, a
 * factory for its port and what its face shows. UnitSpec holds the others by value, so one object
 * carries the whole description. Where a part names another it does so by string, not by pointer,
 * and nothing here checks that a string matches anything or that a number lies in its range.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

#include "client/hw/unit/HwPort.h"

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// The whole description of one unit. The framework never names a unit: the processor, faceplate,
// editor and displays read everything that differs between units from these plain values.

namespace qelmora::hw
{

// The numbers are written out so that a kind keeps its value when another is added; the next free
// one is 13.
enum class DisplayKind : int
{
    readouts = 0,
    grHistory = 1,
    transfer = 2,
    eqCurve = 3,
    envelope = 4,
    harmonics = 5,
    needle = 6,
    processCurve = 7,
    stereoScope = 8,
    paramReadouts = 9,
    waveform = 10,
    waveshaper = 11,
    harmonicBars = 12
};

struct ProductInfo
{
    juce::String id;
    juce::String model;
    juce::String name;
    juce::String kind;
    juce::String presetExtension;
    juce::String manualUrl;
    juce::String version;
};

// Left at its defaults this is a continuous parameter from 0 to 1 that starts at 0; a choice or a
// toggle has to set kind itself.
struct ParamSpec
{
    enum Kind : int
    {
        continuous = 0,
        choice = 1,
        toggle = 2
    };

    juce::String id;
    juce::String name;
    // A plain int holding a Kind: the unscoped enum converts to it without a cast, but the way
    // back needs one.
    int kind = continuous;
    float min = 0.0f;
    float max = 1.0f;
    float defaultValue = 0.0f;
    juce::String unit;
    int decimals = 1;
    juce::StringArray choices;
    juce::String help;
    juce::String shortLabel;
    juce::String group;
    juce::String offText;
    juce::String onText;
    float skew = 1.0f;
    float interval = 0.0f;
    std::vector<std::pair<float, float>> rangePoints; // (normalised position, plain value)
    juce::String mappedUnit;
    // The plain value comes first here but second in rangePoints, so pairs cannot be copied from
    // one to the other unswapped.
    std::vector<std::pair<double, double>> displayMap; // (plain value, shown value)
    bool logMap = false;
    bool mappedOnly = false;
};

struct Preset
{
    juce::String name; // an optional category, then " / ", then the name
    // A list rather than a map: the order is kept and a name may appear twice.
    std::vector<std::pair<juce::String, float>> values;
};

struct FaceSpec
{
    struct Binding
    {
        juce::String param;
        bool invert = false;
        juce::StringArray modes;
        int defaultPos = 0;
        float litValue = -1.0f;
        juce::String overrideParam;
        int bitMask = 0;
        bool clickable = false;
    };

    struct EqBand
    {
        juce::String name;
        juce::String label;
        juce::Colour colour{0x00000000u};
        juce::String freqParam;
        juce::String gainParam;
        juce::String qParam;
        juce::String bellParam;
        juce::String enableParam;
        float defaultHz = 0.0f;
        std::vector<float> freqSteps;
        bool gainIsDial = false;
    };

    struct TagSpec
    {
        juce::String label;
        float loHz = 0.0f;
        float hiHz = 0.0f;
        bool difference = false;
    };

    struct ResponsePart
    {
        juce::String name;
        juce::StringArray params;
        std::vector<TagSpec> tags;
    };

    std::map<juce::String, Binding> bindings;
    juce::String controlsJson;
    // Empty until set, and calling an empty std::function throws std::bad_function_call; the same
    // holds for makePort in UnitSpec.
    std::function<juce::Image(const juce::String& fileName)> image;
    std::vector<DisplayKind> displays;
    juce::String meterSource{"gr"};
    float grRangeDb = 0.0f;
    juce::String readoutTemplate;
    std::vector<std::pair<juce::String, juce::String>> readoutLines;
    juce::String themeJson;
    std::vector<EqBand> eqBands;
    float eqRangeDb = 18.0f;
    std::vector<ResponsePart> responseParts;
    float settleSeconds = 0.0f;
    juce::StringArray readoutParams;
};

struct UnitSpec
{
    ProductInfo product;
    std::vector<ParamSpec> params;
    std::vector<Preset> presets;
    // Every call gives a new, unprepared port of its own: probes run theirs on other threads.
    std::function<std::unique_ptr<Port>()> makePort;
    FaceSpec face;
    bool monoSecondSilent = true;
    bool monoDirect = false;
};

} // namespace qelmora::hw
