#include "StereoEngine.h"
#include "FloatLanes.h"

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

inline FloatLanes loudCurve (FloatLanes x) noexcept
{
    return x * (((x * x) * FloatLanes::both (-0.5f)) + FloatLanes::both (1.5f));
}

inline FloatLanes distortionCurve (FloatLanes x, float k) noexcept
{
    return (x * FloatLanes::both (k + 1.0f)) / ((x.abs() * FloatLanes::both (k)) + FloatLanes::both (1.0f));
}

template <int mode>
inline FloatLanes shape (FloatLanes x) noexcept
{
    if constexpr (mode == 1)
        return loudCurve (x);
    else if constexpr (mode == 2)
        return loudCurve (loudCurve (x));
    else if constexpr (mode == 3)
        return distortionCurve (x, dist1K);
    else if constexpr (mode == 4)
        return distortionCurve (x, dist2K);
    else
        return x;
}

inline FloatLanes shape (int mode, FloatLanes x) noexcept
{
    switch (mode)
    {
        case 1:  return shape<1> (x);
        case 2:  return shape<2> (x);
        case 3:  return shape<3> (x);
        case 4:  return shape<4> (x);
        default: return shape<0> (x);
    }
}

// Clip and shaper of four consecutive samples of both channels, all in one mode.
template <int mode>
inline void shapeFour (float* left, float* right, FloatLanes& peakLeft, FloatLanes& peakRight) noexcept
{
    const auto outLeft = shape<mode> (FloatLanes::load (left).clipped());
    const auto outRight = shape<mode> (FloatLanes::load (right).clipped());
    peakLeft = FloatLanes::max (peakLeft, outLeft.abs());
    peakRight = FloatLanes::max (peakRight, outRight.abs());
    outLeft.store (left);
    outRight.store (right);
}

// Width and gain: side S = (L − R) × s, mid M = (R + L) × 0.5, then
// L = (S + M) × e and R = (M − S) × e.
template <typename T>
inline void widen (T& left, T& right, T sideFactor, T half, T level) noexcept
{
    const T side = (left - right) * sideFactor;
    const T mid = (right + left) * half;
    left = (side + mid) * level;
    right = (mid - side) * level;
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

    // The band filters are serial recurrences, so the block runs in passes that
    // keep the serial part as short as it can be: width and gain four samples
    // at a time; then the two bands, sample by sample; then clip and shaper,
    // four samples at a time again. The output buffer carries each stage's
    // result to the next. Each sample meets exactly the same operations in the
    // same order as in a single sample-by-sample pass.
    {
        const auto sideFactor = FloatLanes::both (s), half = FloatLanes::both (0.5f), level = FloatLanes::both (e);
        int j = 0;

        for (; j + 4 <= numSamples; j += 4)
        {
            auto l = FloatLanes::load (left + j), r = FloatLanes::load (right + j);
            widen (l, r, sideFactor, half, level);
            l.store (left + j);
            r.store (right + j);
        }

        for (; j < numSamples; ++j)
            widen (left[j], right[j], s, 0.5f, e);
    }

    // Both channels share every band coefficient, so they run side by side in
    // one pair of lanes.
    const auto offset = FloatLanes::both (denormalOffset);
    const auto bc = FloatLanes::both (bassCoef), bci = FloatLanes::both (bassCoefInv);
    const auto ac = FloatLanes::both (airCoef), aci = FloatLanes::both (airCoefInv);
    const auto ba = FloatLanes::both (bassAmount), aa = FloatLanes::both (airAmount);
    auto bassLow = FloatLanes::pair (bassLowLeft, bassLowRight);
    auto airLow = FloatLanes::pair (airLowLeft, airLowRight);

    for (int j = 0; j < numSamples; ++j)
    {
        const auto x = FloatLanes::pair (left[j], right[j]);
        bassLow = ((bc * bassLow) + (bci * x)) + offset;
        airLow = ((aci * x) + offset) + (ac * airLow);
        const auto banded = ((bassLow * ba) + x) + ((x - airLow) * aa);
        left[j] = banded.first();
        right[j] = banded.second();
    }

    float bassL = bassLow.first(), bassR = bassLow.second(), airL = airLow.first(), airR = airLow.second();

    // Loud Type may change within a block, so it is read for every sample.
    auto peakFourLeft = FloatLanes::both (0.0f), peakFourRight = FloatLanes::both (0.0f);

    auto shapeOne = [&] (int index, int mode)
    {
        const auto out = shape (mode, FloatLanes::pair (left[index], right[index]).clipped());
        peakFourLeft = FloatLanes::max (peakFourLeft, FloatLanes::both (std::abs (out.first())));
        peakFourRight = FloatLanes::max (peakFourRight, FloatLanes::both (std::abs (out.second())));
        left[index] = out.first();
        right[index] = out.second();
    };

    int j = 0;

    for (; j + 4 <= numSamples; j += 4)
    {
        const int modes[] = { loudMode.load (std::memory_order_relaxed), loudMode.load (std::memory_order_relaxed),
                              loudMode.load (std::memory_order_relaxed), loudMode.load (std::memory_order_relaxed) };

        if (modes[0] != modes[1] || modes[0] != modes[2] || modes[0] != modes[3])
        {
            for (int k = 0; k < 4; ++k)
                shapeOne (j + k, modes[k]);
            continue;
        }

        switch (modes[0])
        {
            case 1:  shapeFour<1> (left + j, right + j, peakFourLeft, peakFourRight); break;
            case 2:  shapeFour<2> (left + j, right + j, peakFourLeft, peakFourRight); break;
            case 3:  shapeFour<3> (left + j, right + j, peakFourLeft, peakFourRight); break;
            case 4:  shapeFour<4> (left + j, right + j, peakFourLeft, peakFourRight); break;
            default: shapeFour<0> (left + j, right + j, peakFourLeft, peakFourRight); break;
        }
    }

    for (; j < numSamples; ++j)
        shapeOne (j, loudMode.load (std::memory_order_relaxed));

    const float peakL = peakFourLeft.largest(), peakR = peakFourRight.largest();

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
