#pragma once

#include <utility>
#include <vector>

// The needle of a VU meter, as a mass on a spring: a second-order system of 2.1 Hz natural
// frequency and 0.81 damping, integrated semi-implicitly (velocity first, then position with the
// new velocity) in steps of at most 2 ms, so that the motion does not depend on the UI tick's
// rate. Its overshoot after a step is about 1.13 %. Positions run 0 to 1 over the meter's angle
// range; the end stops lie a little beyond.
//
// Plain functions of plain values, callable from any thread; the faceplate calls them on the
// message thread.

namespace qelmora::hw::needle
{

// (2 pi x 2.1)^2 and 2 x 0.81 x 2 pi x 2.1, as single-precision values.
inline constexpr float stiffness = 174.09981f;
inline constexpr float damping = 21.375397f;
inline constexpr float maxStep = 0.002f; // seconds per integration step
inline constexpr float maxTick = 0.25f;  // a longer tick (a stalled editor) counts as this long
inline constexpr float lowStop = -0.03f;
inline constexpr float highStop = 1.08f;

// Number of integration steps for a tick of dt seconds (clamped to 0..maxTick), at least one.
int stepsFor(float dt) noexcept;

// Moves pos and vel towards target over one tick of dt seconds, stopping at the end stops.
void advance(float& pos, float& vel, float target, float dt) noexcept;

// Position of a level on the VU law without a printed scale: (10^(dB/20) - 0.1) / 1.3125, so
// -20 dB is 0, 0 dB 0.6857142 and +3 dB 1.0000286.
float vuLawPosition(float db) noexcept;

// Angle of a value on a scale of (value, angle) pairs sorted by value: linear between the two
// marks around it and extended linearly beyond the first and the last; equal values give the
// lower mark's angle. Needs two or more marks.
float angleOnMarks(const std::vector<std::pair<float, float>>& marks, float value) noexcept;

// The position of dB on a meter: on its marks when it has two or more and a real angle range,
// else on the VU law.
float positionForDb(const std::vector<std::pair<float, float>>& marks, float minAngle,
                    float maxAngle, float db) noexcept;

} // namespace qelmora::hw::needle
