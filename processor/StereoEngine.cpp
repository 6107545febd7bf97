#include "StereoEngine.h"

#include <cmath>
#include <cstring>

namespace
{
// 2π × 15000 and 2π × 120 in single precision.
constexpr float airNumerator = 94247.78125f;
constexpr float bassNumerator = 753.98224f;

// The distortion curves' k = (t + t) / (1 − t), from t = 0.5 and t = 0.7.
constexpr float distortionK (float t) noexcept { return (t + t) / (1.0f - t); }
constexpr float dist1K = distortionK (0.5f);
constexpr float dist2K = distortionK (0.7f);

inline float loudCurve (float x) noexcept
{
    return x * (((x * x) * -0.5f) + 1.5f);
}

inline float distortionCurve (float x, float k) noexcept
{
    return (x * (k + 1.0f)) / ((std::abs (x) * k) + 1.0f);
}

inline float shape (int mode, float x) noexcept
{
    switch (mode)
    {
        case 1:  return loudCurve (x);
        case 2:  return loudCurve (loudCurve (x));
        case 3:  return distortionCurve (x, dist1K);
        case 4:  return distortionCurve (x, dist2K);
        default: return x;
    }
}

// Hard clip at full scale. A NaN (from non-finite input) becomes silence
// instead of reaching the host.
inline float clip (float x) noexcept
{
    x = x < -1.0f ? -1.0f : x;
    x = x > 1.0f ? 1.0f : x;
    return x == x ? x : 0.0f;
}

inline void clearIfNotFinite (float& state) noexcept
{
    if (! std::isfinite (state))
        state = 0.0f;
}
} // namespace

void StereoEngine::prepare (double newRate)
{
    const juce::ScopedLock sl (lock);
    sampleRate = (float) newRate;
    bassLowLeft = bassLowRight = airLowLeft = airLowRight = 0.0f;
    setAir (air);
    setBass (bass);
    peakLeft.store (0.0f);
    peakRight.store (0.0f);
}

void StereoEngine::setAir (float value)
{
    const juce::ScopedLock sl (lock);
    air = value;
    airAmount = value * 10.0f;
    airCoef = std::exp (-airNumerator / sampleRate);
    airCoefInv = 1.0f - airCoef;
}

void StereoEngine::setBass (float value)
{
    const juce::ScopedLock sl (lock);
    bass = value;
    bassAmount = value + value;
    bassCoef = std::exp (-bassNumerator / sampleRate);
    bassCoefInv = 1.0f - bassCoef;
}

void StereoEngine::raisePeak (std::atomic<float>& peak, float level) noexcept
{
    auto current = peak.load (std::memory_order_relaxed);
    while (level > current && ! peak.compare_exchange_weak (current, level, std::memory_order_relaxed))
    {
    }
}

void StereoEngine::scalePeak (std::atomic<float>& peak, float factor) noexcept
{
    auto current = peak.load (std::memory_order_relaxed);
    while (! peak.compare_exchange_weak (current, current * factor, std::memory_order_relaxed))
    {
    }
}

void StereoEngine::process (const float* const* input, float* const* output, int numSamples)
{
    const juce::ScopedLock sl (lock);

    if (numSamples <= 0)
        return;

    float* left = output[0];
    float* right = output[1];

    if (input[0] != left)
        std::memcpy (left, input[0], sizeof (float) * (size_t) numSamples);
    if (input[1] != right)
        std::memcpy (right, input[1], sizeof (float) * (size_t) numSamples);

    if (! active.load (std::memory_order_relaxed))
        return;

    const float w = width.load (std::memory_order_relaxed);
    const float e = ((-0.3f * w) + 1.1500001f) * gain.load (std::memory_order_relaxed);
    const float s = ((w * w) * 4.0f) * w;

    // Locals, so the recurrences live in registers rather than being reloaded
    // through the (possibly aliasing) output pointers.
    const float offset = denormalOffset;
    const float bc = bassCoef, bci = bassCoefInv, ac = airCoef, aci = airCoefInv;
    const float ba = bassAmount, aa = airAmount;
    float bassL = bassLowLeft, bassR = bassLowRight, airL = airLowLeft, airR = airLowRight;
    float peakL = 0.0f, peakR = 0.0f;

    for (int j = 0; j < numSamples; ++j)
    {
        const float inL = left[j];
        const float inR = right[j];

        const float side = (inL - inR) * s;
        const float mid = (inR + inL) * 0.5f;
        const float xL = (side + mid) * e;
        const float xR = (mid - side) * e;

        bassL = ((bc * bassL) + (bci * xL)) + offset;
        airL = ((aci * xL) + offset) + (ac * airL);
        float outL = ((bassL * ba) + xL) + ((xL - airL) * aa);

        bassR = ((bc * bassR) + (bci * xR)) + offset;
        airR = ((aci * xR) + offset) + (ac * airR);
        float outR = ((bassR * ba) + xR) + ((xR - airR) * aa);

        outL = clip (outL);
        outR = clip (outR);

        // Loud Type may change within a block, so it is read for every sample.
        const int mode = loudMode.load (std::memory_order_relaxed);
        outL = shape (mode, outL);
        outR = shape (mode, outR);

        peakL = std::max (peakL, std::abs (outL));
        peakR = std::max (peakR, std::abs (outR));

        left[j] = outL;
        right[j] = outR;
    }

    // One non-finite input sample would otherwise poison the bands for good.
    clearIfNotFinite (bassL);
    clearIfNotFinite (bassR);
    clearIfNotFinite (airL);
    clearIfNotFinite (airR);

    bassLowLeft = bassL;
    bassLowRight = bassR;
    airLowLeft = airL;
    airLowRight = airR;

    raisePeak (peakLeft, peakL);
    raisePeak (peakRight, peakR);
}
