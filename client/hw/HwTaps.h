#pragma once

// Placeholder: the metering taps land with the audio path.
namespace qelmora::hw
{
struct Taps
{
};
} // namespace qelmora::hw
