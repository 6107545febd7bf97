#include "StereoEngine.h"
#include "FloatLanes.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(_MSC_VER)
 #define VELMORIN_RARELY_CALLED __declspec(noinline)
#else
 #define VELMORIN_RARELY_CALLED __attribute__((noinline, cold))
#endif

namespace
{
// 2π × 15000 and 2π × 120 in single precision.
constexpr float airNumerator = 94247.78125f;
constexpr float bassNumerator = 753.98224f;

// The distortion curves' k = (t + t) / (1 − t), from t = 0.5 and t = 0.7.
constexpr float distortionK (float t) noexcept { return (t + t) / (1.0f - t); }
constexpr float dist1K = distortionK (0.5f);
constexpr float dist2K = distortionK (0.7f);

// Any value entering the band stage is at most this large, so no sum there
// can overflow: the low-passes hold no more than their inputs, and a banded
// sample is less than 25 times the larger of its input and the states, at
// most Bass and Air.
constexpr float bandLimit = 0x1p120f;

// A frame whose width result breaks that limit is recomputed from inputs
// brought to at most this size, NaN as 0, so infinities meet no inf − inf or
// inf × 0 there; a result still larger than clipLevel is a clip.
constexpr float tameLimit = 0x1p100f;
constexpr float clipLevel = 0x1p64f;

inline float tamed (float x) noexcept
{
    if (x != x)
        return 0.0f;
    return x < -tameLimit ? -tameLimit : (x > tameLimit ? tameLimit : x);
}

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

// The stages of the chain over one block, on the output buffer in place.
struct Stages
{
    float* left;
    float* right;
    float sideFactor, level;
    FloatLanes bassCoef, bassCoefInv, airCoef, airCoefInv, bassAmount, airAmount, offset;
    const std::atomic<int>& loudMode;

    FloatLanes bassLow {}, airLow {};
    FloatLanes peakLeft = FloatLanes::both (0.0f), peakRight = FloatLanes::both (0.0f);

    // Clips found by the width pass, per group of four samples, waiting for
    // that group's band step: bit k for left sample k, bit 4 + k for right
    // sample k, and the sign of each. The width pass runs `lead` groups ahead,
    // so four slots are enough.
    struct PendingClips
    {
        std::uint8_t lanes = 0;
        float level[8] {};
    };
    PendingClips pending[4];

    Stages (float* l, float* r, float s, float e, float bc, float bci, float ac, float aci,
            float ba, float aa, float denormalOffset, const std::atomic<int>& mode) noexcept
        : left (l), right (r), sideFactor (s), level (e),
          bassCoef (FloatLanes::both (bc)), bassCoefInv (FloatLanes::both (bci)),
          airCoef (FloatLanes::both (ac)), airCoefInv (FloatLanes::both (aci)),
          bassAmount (FloatLanes::both (ba)), airAmount (FloatLanes::both (aa)),
          offset (FloatLanes::both (denormalOffset)), loudMode (mode)
    {
    }

    // Width and gain: side S = (L − R) × s, mid M = (R + L) × 0.5, then
    // L = (S + M) × e and R = (M − S) × e.
    template <typename T>
    static void widen (T& l, T& r, T s, T half, T e) noexcept
    {
        const T side = (l - r) * s;
        const T mid = (r + l) * half;
        l = (side + mid) * e;
        r = (mid - side) * e;
    }

    void widenFour (int j) noexcept
    {
        auto l = FloatLanes::load (left + j), r = FloatLanes::load (right + j);
        const auto inLeft = l, inRight = r;
        widen (l, r, FloatLanes::both (sideFactor), FloatLanes::both (0.5f), FloatLanes::both (level));
        l.store (left + j);
        r.store (right + j);

        if (! FloatLanes::allWithin (l, r, FloatLanes::both (bandLimit)))
        {
            float rawLeft[4], rawRight[4];
            inLeft.store (rawLeft);
            inRight.store (rawRight);
            for (int k = 0; k < 4; ++k)
                settle (j + k, rawLeft[k], rawRight[k]);
        }
    }

    void widenOne (int j) noexcept
    {
        const float inLeft = left[j], inRight = right[j];
        widen (left[j], right[j], sideFactor, 0.5f, level);

        if (! (std::abs (left[j]) <= bandLimit && std::abs (right[j]) <= bandLimit))
            settle (j, inLeft, inRight);
    }

    // A bad value must not reach a filter state, where it would spoil every
    // later sample. A NaN in enters the bands as 0. Where the width result is
    // infinite or too large for the band stage it enters them as ±1 and comes
    // out of the clip as ±1, as a finite overload would have. Only the channel
    // that went out of bounds is replaced.
    VELMORIN_RARELY_CALLED void settle (int j, float inLeft, float inRight) noexcept
    {
        const bool badLeft = ! (std::abs (left[j]) <= bandLimit);
        const bool badRight = ! (std::abs (right[j]) <= bandLimit);
        if (! badLeft && ! badRight)
            return;

        float l = tamed (inLeft), r = tamed (inRight);
        widen (l, r, sideFactor, 0.5f, level);

        auto& slot = pending[(j / 4) & 3];
        const int lane = j & 3;
        auto settled = [&] (float value, int bit)
        {
            if (std::abs (value) <= clipLevel)
                return value;

            slot.lanes = (std::uint8_t) (slot.lanes | (1 << bit));
            slot.level[bit] = value > 0.0f ? 1.0f : -1.0f;
            return slot.level[bit];
        };

        if (badLeft)
            left[j] = settled (l, lane);
        if (badRight)
            right[j] = settled (r, 4 + lane);
    }

    // After a group's band step: the clips of that group come out at full scale.
    void applyClips (int group) noexcept
    {
        auto& slot = pending[group & 3];
        if (slot.lanes == 0)
            return;

        for (int k = 0; k < 4; ++k)
        {
            if ((slot.lanes & (1 << k)) != 0)
                left[4 * group + k] = slot.level[k];
            if ((slot.lanes & (1 << (4 + k))) != 0)
                right[4 * group + k] = slot.level[4 + k];
        }
        slot.lanes = 0;
    }

    // The low band (120 Hz one-pole) and the top band (input less its 15 kHz
    // one-pole) added back; both channels side by side in one pair of lanes.
    void bandOne (int j) noexcept
    {
        const auto x = FloatLanes::pair (left[j], right[j]);
        bassLow = ((bassCoef * bassLow) + (bassCoefInv * x)) + offset;
        airLow = ((airCoefInv * x) + offset) + (airCoef * airLow);
        const auto banded = ((bassLow * bassAmount) + x) + ((x - airLow) * airAmount);
        left[j] = banded.first();
        right[j] = banded.second();
    }

    void bandFour (int j) noexcept
    {
        bandOne (j);
        bandOne (j + 1);
        bandOne (j + 2);
        bandOne (j + 3);
    }

    void shapeOne (int j, int mode) noexcept
    {
        const auto out = shape (mode, FloatLanes::pair (left[j], right[j]).clipped());
        peakLeft = FloatLanes::max (peakLeft, FloatLanes::both (std::abs (out.first())));
        peakRight = FloatLanes::max (peakRight, FloatLanes::both (std::abs (out.second())));
        left[j] = out.first();
        right[j] = out.second();
    }

    template <int mode>
    void shapeFourIn (int j) noexcept
    {
        const auto outLeft = shape<mode> (FloatLanes::load (left + j).clipped());
        const auto outRight = shape<mode> (FloatLanes::load (right + j).clipped());
        peakLeft = FloatLanes::max (peakLeft, outLeft.abs());
        peakRight = FloatLanes::max (peakRight, outRight.abs());
        outLeft.store (left + j);
        outRight.store (right + j);
    }

    // Clip and shaper of four samples. Loud Type may change within a block, so
    // it is read for every sample; four samples that share it run together.
    void shapeFour (int j) noexcept
    {
        const int modes[] = { loudMode.load (std::memory_order_relaxed), loudMode.load (std::memory_order_relaxed),
                              loudMode.load (std::memory_order_relaxed), loudMode.load (std::memory_order_relaxed) };

        if (modes[0] != modes[1] || modes[0] != modes[2] || modes[0] != modes[3])
        {
            for (int k = 0; k < 4; ++k)
                shapeOne (j + k, modes[k]);
            return;
        }

        switch (modes[0])
        {
            case 1:  shapeFourIn<1> (j); break;
            case 2:  shapeFourIn<2> (j); break;
            case 3:  shapeFourIn<3> (j); break;
            case 4:  shapeFourIn<4> (j); break;
            default: shapeFourIn<0> (j); break;
        }
    }
};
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

    // The band filters are serial recurrences: each sample's band step waits
    // for the one before. Width and gain before them, and clip and shaper after
    // them, depend on nothing but their own sample, so they run four samples at
    // a time and are interleaved with the band steps of other samples (width two
    // groups ahead, shaper two groups behind), where they use the time the
    // processor would otherwise spend waiting on the recurrence. The output
    // buffer carries each stage's result to the next; every sample still meets
    // exactly the same operations in the same order.
    Stages stages { left, right, s, e, bassCoef, bassCoefInv, airCoef, airCoefInv,
                    bassAmount, airAmount, denormalOffset, loudMode };
    stages.bassLow = FloatLanes::pair (bassLowLeft, bassLowRight);
    stages.airLow = FloatLanes::pair (airLowLeft, airLowRight);

    const int groups = numSamples / 4;
    constexpr int lead = 2;

    for (int g = 0; g < std::min (lead, groups); ++g)
        stages.widenFour (4 * g);

    for (int g = 0; g < groups + lead; ++g)
    {
        if (g + lead < groups)
            stages.widenFour (4 * (g + lead));
        if (g < groups)
        {
            stages.bandFour (4 * g);
            stages.applyClips (g);
        }
        if (g >= lead)
            stages.shapeFour (4 * (g - lead));
    }

    // The last samples of a block that is not a whole number of groups form
    // one more, partial group.
    for (int j = 4 * groups; j < numSamples; ++j)
    {
        stages.widenOne (j);
        stages.bandOne (j);
        stages.applyClips (groups);
        stages.shapeOne (j, loudMode.load (std::memory_order_relaxed));
    }

    // No bad value ever reaches the band stage, so the states are finite here.
    bassLowLeft = stages.bassLow.first();
    bassLowRight = stages.bassLow.second();
    airLowLeft = stages.airLow.first();
    airLowRight = stages.airLow.second();

    raisePeak (peakLeft, stages.peakLeft.largest());
    raisePeak (peakRight, stages.peakRight.largest());
}
