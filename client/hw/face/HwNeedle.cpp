/*
 * Steps the needle's spring system through one UI tick and turns levels into needle positions,
 * along a meter's marks or by formula. advance takes its step count from stepsFor and updates the
 * caller's position and velocity in place, so nothing is kept here between ticks.
 */
#include "client/hw/face/HwNeedle.h"

#include <algorithm>
#include <cmath>

namespace qelmora::hw::needle
{

int stepsFor(float dt) noexcept
{
    const float t = std::clamp(std::isfinite(dt) ? dt : 0.0f, 0.0f, maxTick);
    // A tick of 1/60 s gives 0.01667 / 0.002 = 8.3, so 9 steps. The minimum of one keeps advance
    // from dividing by zero when dt is 0.
    return std::max(1, static_cast<int>(std::ceil(t / maxStep)));
}

void advance(float& pos, float& vel, float target, float dt) noexcept
{
    const float t = std::clamp(std::isfinite(dt) ? dt : 0.0f, 0.0f, maxTick);
    const int n = stepsFor(t);
    const float h = t / static_cast<float>(n);
    if (!std::isfinite(target))
        target = pos; // a damaged level leaves the needle where it is
    for (int i = 0; i < n; ++i)
    {
        vel += h * (stiffness * (target - pos) - damping * vel);
        pos += h * vel;
        if (pos < lowStop)
        {
            pos = lowStop;
            // Only velocity into the stop is dropped, so the needle can swing back at once.
            vel = std::max(vel, 0.0f);
        }
        else if (pos > highStop)
        {
            pos = highStop;
            vel = std::min(vel, 0.0f);
        }
    }
}

float vuLawPosition(float db) noexcept
{
    constexpr float floorLevel = 0.1f; // -20 dB sits at the left end
    constexpr float span = 1.3125f;    // +3 dB sits at the right end
    return (std::pow(10.0f, db / 20.0f) - floorLevel) / span;
}

float angleOnMarks(const std::vector<std::pair<float, float>>& marks, float value) noexcept
{
    const size_t n = marks.size();
    if (n == 0)
        return 0.0f;
    if (n == 1)
        return marks[0].second;

    // Values up to the first mark keep i at 1, so the first pair is extended downwards.
    size_t i = 1;
    if (value > marks[0].first)
    {
        if (value >= marks[n - 1].first)
            i = n - 1;
        else
            while (i < n - 1 && marks[i].first < value)
                ++i;
    }
    const auto& [v0, a0] = marks[i - 1];
    const auto& [v1, a1] = marks[i];
    const float t = v1 - v0 > 0.0f ? (value - v0) / (v1 - v0) : 0.0f;
    return a0 + t * (a1 - a0);
}

float positionForDb(const std::vector<std::pair<float, float>>& marks, float minAngle,
                    float maxAngle, float db) noexcept
{
    if (marks.size() >= 2 && minAngle != maxAngle)
        return (angleOnMarks(marks, db) - minAngle) / (maxAngle - minAngle);
    return vuLawPosition(db);
}

} // namespace qelmora::hw::needle
