#include "StereoEngine.h"
#include "FloatLanes.h"

#include <cmath>
#include <cstring>

#if defined(_MSC_VER)
 #define VELMORIN_RARELY_CALLED __declspec(noinline)
#else
 #define VELMORIN_RARELY_CALLED __attribute__ ((noinline, cold))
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

// Width and level compensation, worked out once per block from Stereo Width
// (0 to 1) and the output gain.
//
// The side signal is scaled by the side factor 4 × width³. At width 0.5 that
// is 0.5, and mid + side, mid − side give back the input's own channels: the
// image is unchanged. Width 0 leaves the mid alone (mono); full width takes
// the side to 8 times its own amount.
//
// The level falls in a straight line as the side grows, from 1.15 at mono to
// 0.85 at full width, so a wider image does not simply come out louder. Its
// start is 1.1500001, the float just above 1.15 (and −0.3 the float nearest
// −0.3), so at width 0.5 the level is 1.0000001, one float step above unity.
// That is what the plug-in has always put out; the output stays bit-exact.
constexpr float sideFactorScale = 4.0f;
constexpr float levelAtMono = 1.1500001f;
constexpr float levelPerWidth = -0.3f;

constexpr float sideFactorFor (float width) noexcept { return ((width * width) * sideFactorScale) * width; }
constexpr float levelFor (float width, float gain) noexcept { return ((levelPerWidth * width) + levelAtMono) * gain; }

// Any value entering the band stage is at most this large, so no sum there
// can overflow: the low-passes hold no more than their inputs, and a banded
// sample is less than 25 times the larger of its input and the states, at
// most Bass and Air.
constexpr float bandLimit = 0x1p120f;

// The width pass's quick check on each group: l² + r² at most this for every
// frame, which keeps both far inside bandLimit. Frames that fail it are rare
// and judged against bandLimit itself, one by one.
constexpr float quickLimit = 0x1p126f;

// A frame whose width result breaks bandLimit is recomputed from inputs
// brought to at most tameLimit, NaN as 0, so infinities meet no inf − inf or
// inf × 0 there; a result still larger than clipLevel is a clip.
constexpr float tameLimit = 0x1p100f;
constexpr float clipLevel = 0x1p64f;

inline float tamed (float x) noexcept
{
    if (x != x)
        return 0.0f;
    return x < -tameLimit ? -tameLimit : (x > tameLimit ? tameLimit : x);
}

// The clip and the loudness shapers, with their constants as four lanes each,
// made once per block and kept (see FloatLanes::kept).
struct Shaper
{
    static FloatLanes constant (float value) noexcept { return FloatLanes::kept (FloatLanes::both (value)); }

    FloatLanes minusHalf = constant (-0.5f), threeHalves = constant (1.5f);
    FloatLanes one = constant (1.0f), minusOne = constant (-1.0f), signBits = constant (-0.0f);
    FloatLanes dist1Gain = constant (dist1K + 1.0f), dist1Slope = constant (dist1K);
    FloatLanes dist2Gain = constant (dist2K + 1.0f), dist2Slope = constant (dist2K);

    FloatLanes loud (FloatLanes x) const noexcept { return x * (((x * x) * minusHalf) + threeHalves); }

    FloatLanes distortion (FloatLanes x, FloatLanes gain, FloatLanes k) const noexcept
    {
        return (x * gain) / ((x.magnitude (signBits) * k) + one);
    }

    template <int mode>
    FloatLanes shape (FloatLanes x) const noexcept
    {
        if constexpr (mode == 1)
            return loud (x);
        else if constexpr (mode == 2)
            return loud (loud (x));
        else if constexpr (mode == 3)
            return distortion (x, dist1Gain, dist1Slope);
        else if constexpr (mode == 4)
            return distortion (x, dist2Gain, dist2Slope);
        else
            return x;
    }

    FloatLanes shape (int mode, FloatLanes x) const noexcept
    {
        switch (mode)
        {
            case 1: return shape<1> (x);
            case 2: return shape<2> (x);
            case 3: return shape<3> (x);
            case 4: return shape<4> (x);
            default: return shape<0> (x);
        }
    }

    /** Clamped to [−1, 1]; with guardNaN a NaN becomes 0 first. */
    FloatLanes clip (FloatLanes x, bool guardNaN) const noexcept
    {
        return (guardNaN ? x.orderedOrZero() : x).clampedTo (minusOne, one);
    }

    FloatLanes magnitude (FloatLanes x) const noexcept { return x.magnitude (signBits); }
};

// Width and gain: side = (left − right) × sideFactor, mid = (right + left) × 0.5,
// then left = (side + mid) × level and right = (mid − side) × level.
template <typename T>
inline void widen (T& left, T& right, T sideFactor, T half, T level) noexcept
{
    const T side = (left - right) * sideFactor;
    const T mid = (right + left) * half;
    left = (side + mid) * level;
    right = (mid - side) * level;
}

// Clips that the width pass found in one group of four samples, held until
// that group's band step: bit k of `lanes` for left sample k, bit 4 + k for
// right sample k, with the level each comes out at.
struct PendingClips
{
    unsigned lanes = 0;
    float level[8];
};

// Widens `count` frames from j on, whose width results are not all in bounds,
// and stores them. A bad value must not reach a filter state, where it would
// spoil every later sample: a NaN in enters the bands as 0, and where the
// width result is infinite or too large for the band stage it enters them as
// ±1 and comes out of the clip as ±1, as a finite overload would have. Only a
// channel whose width result is out of bounds is replaced; everything else is
// stored exactly as computed. Gives the slot's bit if it now holds clips.
VELMORIN_RARELY_CALLED unsigned settleFrames (float* left, float* right, int j, int count, float sideFactor,
                                              float level, PendingClips* clipSlots) noexcept
{
    const int slot = (j / 4) & 3;
    auto& clips = clipSlots[slot];

    auto settled = [&clips] (float value, int bit)
    {
        if (std::abs (value) <= clipLevel)
            return value;

        clips.lanes |= 1u << bit;
        clips.level[bit] = value > 0.0f ? 1.0f : -1.0f;
        return clips.level[bit];
    };

    for (int i = j; i < j + count; ++i)
    {
        float l = left[i], r = right[i];
        float tamedLeft = tamed (l), tamedRight = tamed (r);
        widen (l, r, sideFactor, 0.5f, level);
        widen (tamedLeft, tamedRight, sideFactor, 0.5f, level);

        const int lane = i & 3;
        left[i] = std::abs (l) <= bandLimit ? l : settled (tamedLeft, lane);
        right[i] = std::abs (r) <= bandLimit ? r : settled (tamedRight, 4 + lane);
    }

    return clips.lanes != 0 ? 1u << slot : 0u;
}

// Whether the band stage can only give numbers for this block's settings.
// Every value entering it is in bounds (the width pass sees to that). With
// both poles in [0, 1] and the amounts no larger than Bass and Air make them,
// the states and band results then stay numbers, so the clip needs no NaN
// guard; otherwise (a broken sample rate, say) it keeps one.
bool inUnitRange (float x) noexcept { return x >= 0.0f && x <= 1.0f; }

bool bandsGiveNumbers (const StereoEngine& engine) noexcept
{
    return inUnitRange (engine.bassCoef) && inUnitRange (engine.bassCoefInv) && inUnitRange (engine.airCoef)
        && inUnitRange (engine.airCoefInv) && std::abs (engine.bassAmount) <= 2.0f
        && std::abs (engine.airAmount) <= 10.0f;
}

// The stages of the chain over one block, on the output buffer in place,
// with everything the engine's settings give for the block read once.
//
// The four slots for clips held between the width pass and the band step
// are the caller's: an array inside would keep every value here in memory
// rather than in registers, at about a tenth of the block's time.
struct Stages
{
    Stages (const StereoEngine& engine, float* leftChannel, float* rightChannel, PendingClips* slots) noexcept
        : left (leftChannel), right (rightChannel),
          // Read once, so the side factor and the level follow the same value.
          width (engine.width.load (std::memory_order_relaxed)), sideFactor (sideFactorFor (width)),
          level (levelFor (width, engine.gain.load (std::memory_order_relaxed))),
          widthLanes { FloatLanes::both (sideFactor), Shaper::constant (0.5f), FloatLanes::both (level),
                       Shaper::constant (quickLimit) },
          bassCoef (FloatLanes::both (engine.bassCoef)), bassCoefInv (FloatLanes::both (engine.bassCoefInv)),
          airCoef (FloatLanes::both (engine.airCoef)), airCoefInv (FloatLanes::both (engine.airCoefInv)),
          bassAmount (FloatLanes::both (engine.bassAmount)), airAmount (FloatLanes::both (engine.airAmount)),
          denormalOffset (FloatLanes::both (engine.denormalOffset)), loudMode (engine.loudMode),
          bassLow (FloatLanes::pair (engine.bassLowLeft, engine.bassLowRight)),
          airLow (FloatLanes::pair (engine.airLowLeft, engine.airLowRight)), clipSlots (slots),
          guardNaN (! bandsGiveNumbers (engine))
    {
    }

    float* left;
    float* right;

    // Stereo Width and what the width stage makes of it with the gain.
    float width, sideFactor, level;

    // The width pass's values, and its bound, as four lanes each.
    struct
    {
        FloatLanes sideFactor, half, level, quickLimit;
    } widthLanes;

    FloatLanes bassCoef, bassCoefInv, airCoef, airCoefInv, bassAmount, airAmount, denormalOffset;
    const std::atomic<int>& loudMode;
    Shaper shaper;

    // The filter states, left and right side by side, and the peaks so far.
    FloatLanes bassLow, airLow;
    FloatLanes peakLeft = FloatLanes::both (0.0f), peakRight = FloatLanes::both (0.0f);

    // One slot per group that may hold clips: the width pass runs `lead`
    // groups ahead of the band step, so four are enough. The bits of
    // groupsWithClips say which slots hold any.
    PendingClips* clipSlots;
    unsigned groupsWithClips = 0;

    // Whether the clip must turn a NaN into 0; without it the clip only
    // clamps, which is for blocks where no NaN can reach it.
    bool guardNaN;

    // The bounds are checked before anything is stored, so the few frames
    // out of bounds are settled from the input still in the buffer. The check
    // here is the cheapest that lets no bad value through: both squares
    // together at most 2^126. The rare frames it sends aside are judged
    // against the band stage's real bound there.
    void widenFour (int j) noexcept
    {
        auto l = FloatLanes::load (left + j), r = FloatLanes::load (right + j);
        widen (l, r, widthLanes.sideFactor, widthLanes.half, widthLanes.level);

        if (FloatLanes::allSquaresWithin (l, r, widthLanes.quickLimit))
        {
            l.store (left + j);
            r.store (right + j);
        }
        else
        {
            groupsWithClips |= settleFrames (left, right, j, 4, sideFactor, level, clipSlots);
        }
    }

    void widenOne (int j) noexcept
    {
        float l = left[j], r = right[j];
        widen (l, r, sideFactor, 0.5f, level);

        if (std::abs (l) <= bandLimit && std::abs (r) <= bandLimit)
        {
            left[j] = l;
            right[j] = r;
        }
        else
        {
            groupsWithClips |= settleFrames (left, right, j, 1, sideFactor, level, clipSlots);
        }
    }

    // After a group's band step: the clips of that group come out at full scale.
    void applyClips (int group) noexcept
    {
        const int slot = group & 3;
        if ((groupsWithClips & (1u << slot)) == 0)
            return;

        auto& clips = clipSlots[slot];
        for (int k = 0; k < 4; ++k)
        {
            if ((clips.lanes & (1u << k)) != 0)
                left[4 * group + k] = clips.level[k];
            if ((clips.lanes & (1u << (4 + k))) != 0)
                right[4 * group + k] = clips.level[4 + k];
        }
        clips.lanes = 0;
        groupsWithClips &= ~(1u << slot);
    }

    // The low band (120 Hz one-pole) and the top band (input less its 15 kHz
    // one-pole) added back; both channels side by side in one pair of lanes.
    FloatLanes band (FloatLanes x) noexcept
    {
        bassLow = ((bassCoef * bassLow) + (bassCoefInv * x)) + denormalOffset;
        airLow = ((airCoefInv * x) + denormalOffset) + (airCoef * airLow);
        return ((bassLow * bassAmount) + x) + ((x - airLow) * airAmount);
    }

    void bandOne (int j) noexcept
    {
        const auto banded = band (FloatLanes::pair (left[j], right[j]));
        left[j] = banded.first();
        right[j] = banded.second();
    }

    // Four frames in turn, moved in and out of the pairs a group at a time.
    void bandFour (int j) noexcept
    {
        const auto l = FloatLanes::load (left + j), r = FloatLanes::load (right + j);
        const auto frames01 = FloatLanes::interleaveLow (l, r), frames23 = FloatLanes::interleaveHigh (l, r);
        const auto b0 = band (frames01);
        const auto b1 = band (frames01.upperPair());
        const auto b2 = band (frames23);
        const auto b3 = band (frames23.upperPair());

        FloatLanes bandedLeft, bandedRight;
        FloatLanes::splitPairs (b0, b1, b2, b3, bandedLeft, bandedRight);
        bandedLeft.store (left + j);
        bandedRight.store (right + j);
    }

    void shapeOne (int j, int mode) noexcept
    {
        const auto out = shaper.shape (mode, shaper.clip (FloatLanes::pair (left[j], right[j]), guardNaN));
        peakLeft = FloatLanes::max (peakLeft, FloatLanes::both (std::abs (out.first())));
        peakRight = FloatLanes::max (peakRight, FloatLanes::both (std::abs (out.second())));
        left[j] = out.first();
        right[j] = out.second();
    }

    template <int mode>
    void shapeFourIn (int j) noexcept
    {
        const auto outLeft = shaper.shape<mode> (shaper.clip (FloatLanes::load (left + j), guardNaN));
        const auto outRight = shaper.shape<mode> (shaper.clip (FloatLanes::load (right + j), guardNaN));
        peakLeft = FloatLanes::max (peakLeft, shaper.magnitude (outLeft));
        peakRight = FloatLanes::max (peakRight, shaper.magnitude (outRight));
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
            case 1: shapeFourIn<1> (j); break;
            case 2: shapeFourIn<2> (j); break;
            case 3: shapeFourIn<3> (j); break;
            case 4: shapeFourIn<4> (j); break;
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

    // The band filters are serial recurrences: each sample's band step waits
    // for the one before. Width and gain before them, and clip and shaper after
    // them, depend on nothing but their own sample, so they run four samples at
    // a time and are interleaved with the band steps of other samples (width two
    // groups ahead, shaper two groups behind), where they use the time the
    // processor would otherwise spend waiting on the recurrence. The output
    // buffer carries each stage's result to the next; every sample still meets
    // exactly the same operations in the same order.
    PendingClips clipSlots[4];
    Stages stages { *this, left, right, clipSlots };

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
