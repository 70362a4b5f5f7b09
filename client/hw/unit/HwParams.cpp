#include "client/hw/unit/HwParams.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

namespace qelmora::hw
{
namespace
{
// The framework's parameters store whatever setValue is given, a host's NaN or infinity
// included, and their setValue is private, so a subclass cannot check a value before it. The
// stored value is reached here through explicit instantiations, where access is not checked,
// and set the way the framework's own setValue sets it.
std::atomic<float> juce::AudioParameterFloat::*storedValue(juce::AudioParameterFloat*);
std::atomic<float> juce::AudioParameterBool::*storedValue(juce::AudioParameterBool*);
std::atomic<float> juce::AudioParameterChoice::*storedValue(juce::AudioParameterChoice*);

template <class Parameter, std::atomic<float> Parameter::*member> struct StoredValue
{
    friend std::atomic<float> Parameter::*storedValue(Parameter*) { return member; }
};
template struct StoredValue<juce::AudioParameterFloat, &juce::AudioParameterFloat::value>;
template struct StoredValue<juce::AudioParameterBool, &juce::AudioParameterBool::value>;
template struct StoredValue<juce::AudioParameterChoice, &juce::AudioParameterChoice::value>;

float storedForm(const juce::AudioParameterFloat& p, float normalised)
{
    return p.convertFrom0to1(normalised);
}
float storedForm(const juce::AudioParameterChoice& p, float normalised)
{
    return p.convertFrom0to1(normalised);
}
float storedForm(const juce::AudioParameterBool&, float normalised)
{
    return normalised;
}

// The framework's parameter, telling changes of its value. Every way a value is set (a host's
// plain setValue too, which notifies no listener) ends in setValue.
template <class Parameter> class Counted final : public Parameter
{
public:
    template <class... Args>
    explicit Counted(ParamChanges* changesIn, Args&&... args)
        : Parameter(std::forward<Args>(args)...), changes(changesIn)
    {
    }

private:
    // Any thread, the audio thread too: no allocation, no lock. A value that is not a number or
    // infinite (a broken host or automation lane) is not taken: the parameter keeps its own, so
    // that nothing saves what cannot come back. Anything else out of 0 to 1 is limited, as the
    // framework would, without its debug assertion.
    void setValue(float newValue) override
    {
        if (!std::isfinite(newValue))
            return;
        const float normalised = juce::jlimit(0.0f, 1.0f, newValue);
        (this->*storedValue(static_cast<Parameter*>(this))) = storedForm(*this, normalised);
        if (changes != nullptr)
            changes->note();
    }

    ParamChanges* const changes;
};

// Text of k / 10^decimals, k already rounded: digits are placed by hand so the host's locale
// never turns the decimal point into a comma.
juce::String fixedText(double value, int decimals)
{
    decimals = juce::jmax(0, decimals);
    const double scale = std::pow(10.0, decimals);
    const double scaled = std::round(value * scale); // std::round rounds halves away from zero

    if (!std::isfinite(scaled) || std::abs(scaled) > 9.0e15)
        return juce::String(value);

    auto k = static_cast<long long>(scaled);
    const bool negative = k < 0;
    juce::String digits(std::llabs(k));

    if (decimals > 0)
    {
        digits = digits.paddedLeft('0', decimals + 1);
        digits = digits.dropLastCharacters(decimals) + "." + digits.getLastCharacters(decimals);
    }

    return negative ? "-" + digits : digits; // k == 0 gives +0: no "-0"
}

juce::String withUnit(const juce::String& number, const juce::String& unit)
{
    if (unit.startsWithChar(':'))
        return number + unit;
    if (unit.isNotEmpty())
        return number + " " + unit;
    return number;
}

double mappedValue(const ParamSpec& spec, double x)
{
    const auto& map = spec.displayMap;
    size_t k = 1;
    while (k < map.size() - 1 && map[k].first < x)
        ++k;

    const auto [p0, s0] = map[k - 1];
    const auto [p1, s1] = map[k];
    const double t = p1 != p0 ? (x - p0) / (p1 - p0) : 0.0;

    auto shown = [&](double v) { return spec.logMap ? std::log10(juce::jmax(v, 1.0e-12)) : v; };
    const double y0 = shown(s0);
    const double y1 = shown(s1);
    const double m = y0 + t * (y1 - y0);
    return spec.logMap ? std::pow(10.0, m) : m;
}

int mappedDecimals(double m)
{
    const double a = std::abs(m);
    if (a >= 10.0)
        return 0;
    if (a >= 1.0)
        return 1;
    if (a >= 0.1)
        return 2;
    return 3;
}

struct RangePoints
{
    std::vector<std::pair<float, float>> points;

    float toPlain(float v) const
    {
        v = juce::jlimit(0.0f, 1.0f, v);
        size_t k = 1;
        while (k < points.size() - 1 && v > points[k].first)
            ++k;
        const auto [x0, y0] = points[k - 1];
        const auto [x1, y1] = points[k];
        float t = x1 > x0 ? (v - x0) / (x1 - x0) : 0.0f;
        t = juce::jlimit(0.0f, 1.0f, t);
        return y0 + t * (y1 - y0);
    }

    float toNormalised(float p) const
    {
        if (!std::isfinite(p))
            return std::numeric_limits<float>::quiet_NaN(); // not taken by the parameter
        const bool rising = points.back().second >= points.front().second;
        auto passes = [rising](float value, float point)
        { return rising ? value > point : value < point; };

        if (!passes(p, points.front().second))
            return points.front().first;

        for (size_t i = 1; i < points.size(); ++i)
        {
            if (!passes(p, points[i].second))
            {
                const auto [x0, y0] = points[i - 1];
                const auto [x1, y1] = points[i];
                const float t = y1 != y0 ? (p - y0) / (y1 - y0) : 0.0f;
                return x0 + t * (x1 - x0);
            }
        }
        return points.back().first;
    }

    float snap(float p) const
    {
        const float a = points.front().second;
        const float b = points.back().second;
        return juce::jlimit(juce::jmin(a, b), juce::jmax(a, b), p);
    }
};
} // namespace

juce::NormalisableRange<float> makeRange(const ParamSpec& spec)
{
    if (spec.rangePoints.size() < 2)
        return juce::NormalisableRange<float>(spec.min, spec.max, spec.interval, spec.skew, false);

    const RangePoints curve{spec.rangePoints};
    const float start = juce::jmin(curve.points.front().second, curve.points.back().second);
    const float end = juce::jmax(curve.points.front().second, curve.points.back().second);

    return juce::NormalisableRange<float>(
        start, end, [curve](float, float, float v) { return curve.toPlain(v); },
        [curve](float, float, float p) { return curve.toNormalised(p); },
        [curve](float, float, float p) { return curve.snap(p); });
}

float defaultNormalised(const ParamSpec& spec)
{
    switch (spec.kind)
    {
    case ParamSpec::continuous:
        return makeRange(spec).convertTo0to1(spec.defaultValue);
    case ParamSpec::choice:
    {
        const int count = spec.choices.size();
        if (count < 2)
            return 0.0f;
        const int index = juce::jlimit(0, count - 1, static_cast<int>(spec.defaultValue));
        return static_cast<float>(index) / static_cast<float>(count - 1);
    }
    case ParamSpec::toggle:
        return spec.defaultValue >= 0.5f ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout makeLayout(const std::vector<ParamSpec>& params,
                                                               ParamChanges* changes)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    constexpr int versionHint = 1;

    for (const auto& spec : params)
    {
        const juce::ParameterID pid{spec.id, versionHint};
        switch (spec.kind)
        {
        case ParamSpec::continuous:
            layout.add(std::make_unique<Counted<juce::AudioParameterFloat>>(
                changes, pid, spec.name, makeRange(spec), spec.defaultValue,
                juce::AudioParameterFloatAttributes()
                    .withLabel(spec.unit)
                    .withStringFromValueFunction([spec](float value, int)
                                                 { return formatValue(spec, value); })));
            break;
        case ParamSpec::choice:
            layout.add(std::make_unique<Counted<juce::AudioParameterChoice>>(
                changes, pid, spec.name, spec.choices, static_cast<int>(spec.defaultValue)));
            break;
        case ParamSpec::toggle:
            layout.add(std::make_unique<Counted<juce::AudioParameterBool>>(
                changes, pid, spec.name, spec.defaultValue >= 0.5f));
            break;
        default:
            break; // a kind the framework does not know has no host parameter
        }
    }

    layout.add(std::make_unique<Counted<juce::AudioParameterBool>>(
        changes, juce::ParameterID{bypassId, versionHint}, "Bypass", false));
    return layout;
}

juce::String formatValue(const ParamSpec& spec, float value)
{
    const double x = value;

    if (spec.kind == ParamSpec::toggle)
        return value >= 0.5f ? "On" : "Off";

    if (spec.kind == ParamSpec::choice)
    {
        const int count = spec.choices.size();
        if (count == 0)
            return {};
        const double rounded = std::round(x);
        const int last = count < 2 ? 0 : count - 1;
        const int index =
            std::isfinite(rounded)
                ? static_cast<int>(juce::jlimit(0.0, static_cast<double>(last), rounded))
                : 0;
        return spec.choices[index];
    }

    if (spec.offText.isNotEmpty() && value <= spec.min)
        return spec.offText;

    const juce::String valueText = withUnit(fixedText(x, spec.decimals), spec.unit);
    if (spec.displayMap.size() < 2)
        return valueText;

    const double m = mappedValue(spec, x);
    if (spec.mappedOnly)
        return withUnit(fixedText(m, spec.decimals), spec.mappedUnit);

    return fixedText(m, mappedDecimals(m)) + " " + spec.mappedUnit +
           juce::String(juce::CharPointer_UTF8(" \xc2\xb7 ")) + valueText;
}

} // namespace qelmora::hw
