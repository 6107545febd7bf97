/*
 * Maps the Gain control square-law: dB = 20·log10(n² · gain(end)), floored at start, and back by
 * sqrt(gain(d) / gain(end)).
 */
#include "GainMapping.h"

#include <algorithm>
#include <cmath>

namespace GainMapping
{
namespace
{
constexpr float floorDecibels = -100.0f;
constexpr float log2Of10Over20 = 0.1660964f;

// 10^(d / 20), written as a power of two in single precision.
float powerGain (float decibels) noexcept { return std::exp2 (decibels * log2Of10Over20); }
} // namespace

float decibelsToGain (float decibels) noexcept { return decibels > floorDecibels ? powerGain (decibels) : 0.0f; }

float gainFromNormalised (float start, float end, float normalised) noexcept
{
    const float endGain = end > floorDecibels ? powerGain (end) : 0.0f;
    // With end 12 dB, n = 0.5 gives 0.25 × 3.98 ≈ 0.995, about −0.04 dB; n = 0 gives start.
    const float product = (normalised * normalised) * endGain;

    if (product > 0.0f)
        return std::max (20.0f * std::log10 (product), start);

    return start;
}

float gainToNormalised (float start, float end, float decibels) noexcept
{
    // Levels at or below start map to 0; 0 dB with end 12 gives about 0.50.
    const float a = decibels > start ? powerGain (decibels) : 0.0f;
    const float b = end > floorDecibels ? powerGain (end) : 0.0f;
    return std::sqrt (a / b);
}
} // namespace GainMapping
