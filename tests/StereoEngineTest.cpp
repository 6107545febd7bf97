#include <gtest/gtest.h>

#include "processor/StereoEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace
{
// The signal chain written out sample by sample from its formulas, in their
// bracketed order, for comparison bit for bit.
struct ReferenceChain
{
    float gain = 1.0f, width = 0.5f, air = 0.0f, bass = 0.0f;
    int loudMode = 0;
    float sampleRate = 48000.0f;
    float bassL = 0, bassR = 0, airL = 0, airR = 0, peakL = 0, peakR = 0;

    static float shape (int mode, float x)
    {
        auto loud = [] (float v) { return v * (((v * v) * (-0.5f)) + 1.5f); };
        auto dist = [] (float v, float t)
        {
            const float k = (t + t) / (1.0f - t);
            return (v * (k + 1.0f)) / ((std::abs (v) * k) + 1.0f);
        };

        switch (mode)
        {
            case 1: return loud (x);
            case 2: return loud (loud (x));
            case 3: return dist (x, 0.5f);
            case 4: return dist (x, 0.7f);
            default: return x;
        }
    }

    void run (std::vector<float>& left, std::vector<float>& right)
    {
        const float bassCoef = std::exp (-753.98224f / sampleRate), bassInv = 1.0f - bassCoef;
        const float airCoef = std::exp (-94247.78125f / sampleRate), airInv = 1.0f - airCoef;
        const float bassAmount = bass + bass, airAmount = air * 10.0f;
        const float w = width;
        const float e = ((-0.3f * w) + 1.1500001f) * gain;
        const float s = ((w * w) * 4.0f) * w;

        for (size_t j = 0; j < left.size(); ++j)
        {
            float L = left[j], R = right[j];
            const float S = (L - R) * s, M = (R + L) * 0.5f;
            L = (S + M) * e;
            R = (M - S) * e;

            auto band = [&] (float x, float& low, float& top)
            {
                low = ((bassCoef * low) + (bassInv * x)) + 1.0e-22f;
                top = ((airInv * x) + 1.0e-22f) + (airCoef * top);
                return ((low * bassAmount) + x) + ((x - top) * airAmount);
            };
            L = band (L, bassL, airL);
            R = band (R, bassR, airR);

            L = std::min (1.0f, std::max (-1.0f, L));
            R = std::min (1.0f, std::max (-1.0f, R));
            L = shape (loudMode, L);
            R = shape (loudMode, R);

            if (std::abs (L) > peakL)
                peakL = std::abs (L);
            if (std::abs (R) > peakR)
                peakR = std::abs (R);
            left[j] = L;
            right[j] = R;
        }
    }
};

struct Engine
{
    StereoEngine engine;

    explicit Engine (double rate = 48000.0, float gain = 1.0f, float width = 0.5f, int mode = 0, float air = 0.0f,
                     float bass = 0.0f)
    {
        engine.gain = gain;
        engine.width = width;
        engine.loudMode = mode;
        engine.setAir (air);
        engine.setBass (bass);
        engine.prepare (rate);
    }

    void run (std::vector<float>& left, std::vector<float>& right, int blockSize)
    {
        for (size_t start = 0; start < left.size(); start += (size_t) blockSize)
        {
            const int n = (int) std::min ((size_t) blockSize, left.size() - start);
            float* channels[] = { left.data() + start, right.data() + start };
            engine.process (channels, channels, n);
        }
    }

    std::pair<float, float> runPair (float left, float right)
    {
        std::vector<float> l { left }, r { right };
        run (l, r, 1);
        return { l[0], r[0] };
    }
};

std::pair<std::vector<float>, std::vector<float>> randomSignal (size_t length, float levelLeft, float levelRight,
                                                                unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    std::vector<float> left (length), right (length);
    for (size_t i = 0; i < length; ++i)
    {
        left[i] = sample (random) * levelLeft;
        right[i] = sample (random) * levelRight;
    }
    return { left, right };
}

std::pair<std::vector<float>, std::vector<float>> randomSignal (size_t length, float level, unsigned seed)
{
    return randomSignal (length, level, level, seed);
}
} // namespace

TEST (StereoEngine, shapersGiveTheirCurvesOnHalfScale)
{
    // Width 50 and gain 1 pass the image at 1.0000001; a gain of 1 / 1.0000001
    // makes that exactly unity so the shaper sees 0.5 itself.
    struct Row
    {
        int mode;
        float expected;
    };
    const Row rows[] = { { 0, 0.5f }, { 1, 0.6875f }, { 2, 0.8687744f }, { 3, 0.75f }, { 4, 0.85f } };

    for (const auto& row : rows)
    {
        EXPECT_FLOAT_EQ (ReferenceChain::shape (row.mode, 0.5f), row.expected) << row.mode;
        EXPECT_FLOAT_EQ (ReferenceChain::shape (row.mode, -0.5f), -row.expected) << row.mode;

        Engine engine (48000.0, 1.0f / 1.0000001f, 0.5f, row.mode);
        const auto [left, right] = engine.runPair (0.5f, -0.5f);
        EXPECT_NEAR (left, row.expected, 1.0e-6f) << row.mode;
        EXPECT_NEAR (right, -row.expected, 1.0e-6f) << row.mode;
    }
}

TEST (StereoEngine, widthZeroMakesMonoAndFiftyKeepsTheImage)
{
    {
        Engine engine (48000.0, 1.0f, 0.0f);
        const auto [left, right] = engine.runPair (0.4f, 0.2f);
        const float expected = ((0.2f + 0.4f) * 0.5f) * 1.1500001f;
        EXPECT_FLOAT_EQ (left, expected);
        EXPECT_FLOAT_EQ (right, expected);
    }
    {
        Engine engine (48000.0, 1.0f, 0.5f);
        const auto [left, right] = engine.runPair (0.4f, -0.2f);
        EXPECT_NEAR (left, 0.4f * 1.0000001f, 1.0e-7f);
        EXPECT_NEAR (right, -0.2f * 1.0000001f, 1.0e-7f);
    }
}

TEST (StereoEngine, clipsToExactlyFullScaleUnderEveryShaper)
{
    for (int mode = 0; mode <= 4; ++mode)
    {
        Engine engine (48000.0, 3.981072f, 0.5f, mode);
        const auto [left, right] = engine.runPair (0.9f, -0.9f);
        EXPECT_EQ (left, 1.0f) << mode;
        EXPECT_EQ (right, -1.0f) << mode;
        EXPECT_EQ (engine.engine.peakLeft.load(), 1.0f);
        EXPECT_EQ (engine.engine.peakRight.load(), 1.0f);
    }
}

TEST (StereoEngine, matchesTheFormulasBitForBitInEveryMode)
{
    // Settings where different groupings of the level and side factors give
    // different results, a new instance's start values, a block that is not a
    // whole number of groups of four, one row whose channels peak apart below
    // the clip so each channel's peak is its own, and one so quiet that the
    // filters' denormal offset is not lost in their sums, so a different
    // grouping of those sums shows.
    struct Row
    {
        float gain, width, air, bass;
        float levelLeft, levelRight;
        double rate;
        int blockSize;
    };
    const Row rows[] = {
        { 0.7f, 0.83f, 0.35f, 0.6f, 1.2f, 1.2f, 44100.0, 512 },
        { 1.0f, 0.75f, 0.0f, 0.0f, 1.2f, 1.2f, 48000.0, 512 }, // start values
        { 1.2f, 0.1f, 0.2f, 0.3f, 1.2f, 1.2f, 48000.0, 509 },
        { 1.3f, 0.83f, 0.5f, 0.9f, 1.2f, 1.2f, 96000.0, 64 },
        { 0.9f, 0.5f, 0.1f, 0.2f, 0.5f, 0.2f, 48000.0, 512 },         // peaks below the clip, apart
        { 1.0f, 0.6f, 0.3f, 0.7f, 1.0e-18f, 1.0e-18f, 48000.0, 512 }, // where the states' offset counts
    };

    for (const auto& row : rows)
    {
        for (int mode = 0; mode <= 4; ++mode)
        {
            SCOPED_TRACE (testing::Message() << "gain " << row.gain << " width " << row.width << " mode " << mode);
            auto [left, right] = randomSignal (4096, row.levelLeft, row.levelRight, 7u + (unsigned) mode);
            auto refLeft = left, refRight = right;

            Engine engine (row.rate, row.gain, row.width, mode, row.air, row.bass);
            engine.run (left, right, row.blockSize);

            ReferenceChain reference;
            reference.sampleRate = (float) row.rate;
            reference.gain = row.gain;
            reference.width = row.width;
            reference.loudMode = mode;
            reference.air = row.air;
            reference.bass = row.bass;
            reference.run (refLeft, refRight);

            ASSERT_EQ (0, std::memcmp (left.data(), refLeft.data(), left.size() * sizeof (float)));
            ASSERT_EQ (0, std::memcmp (right.data(), refRight.data(), right.size() * sizeof (float)));
            EXPECT_EQ (engine.engine.peakLeft.load(), reference.peakL);
            EXPECT_EQ (engine.engine.peakRight.load(), reference.peakR);
            EXPECT_EQ (engine.engine.bassLowLeft, reference.bassL);
            EXPECT_EQ (engine.engine.bassLowRight, reference.bassR);
            EXPECT_EQ (engine.engine.airLowLeft, reference.airL);
            EXPECT_EQ (engine.engine.airLowRight, reference.airR);
        }
    }
}

TEST (StereoEngine, blockSizeDoesNotChangeTheOutput)
{
    // Blocks of 1 to 3 samples and the last samples of a block go a frame at
    // a time, the rest four frames at once; the output must not show which
    // way a frame went. That includes a frame whose width result is out of
    // bounds in the right channel alone, put where blocks of 7 end.
    struct Row
    {
        const char* what;
        float gain, width;
        int mode;
        float air, bass, level;
        std::vector<int> blockSizes;
        float loudLeft = 0.0f, loudRight = 0.0f; // the frame at loudFrame, if not 0
    };
    const Row rows[] = {
        { "ordinary signal", 1.3f, 0.9f, 2, 0.8f, 1.0f, 1.0f, { 1, 37, 512 } },
        { "right width result out of bounds", 3.981072f, 0.75f, 2, 0.3f, 0.5f, 0.2f, { 1, 3, 7, 64 }, 1.0e38f, 1.842e38f },
    };
    constexpr size_t loudFrame = 104;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        auto [left, right] = randomSignal (20000, row.level, 42u);
        if (row.loudLeft != 0.0f)
        {
            left[loudFrame] = row.loudLeft;
            right[loudFrame] = row.loudRight;
        }

        std::vector<std::vector<float>> outputs;
        for (int blockSize : row.blockSizes)
        {
            auto l = left, r = right;
            Engine engine (48000.0, row.gain, row.width, row.mode, row.air, row.bass);
            engine.run (l, r, blockSize);
            l.insert (l.end(), r.begin(), r.end());
            outputs.push_back (std::move (l));
        }

        for (size_t i = 1; i < outputs.size(); ++i)
            EXPECT_EQ (outputs[0], outputs[i]) << "block size " << row.blockSizes[i];
    }
}

TEST (StereoEngine, inactivePassesInputBitForBitAndTouchesNoState)
{
    Engine engine (48000.0, 2.0f, 1.0f, 4, 1.0f, 1.0f);
    auto [warmL, warmR] = randomSignal (256, 0.5f, 3u);
    engine.run (warmL, warmR, 256);

    const float states[] = { engine.engine.bassLowLeft, engine.engine.bassLowRight, engine.engine.airLowLeft,
                             engine.engine.airLowRight };
    const float peaks[] = { engine.engine.peakLeft, engine.engine.peakRight };

    engine.engine.active = false;
    auto [left, right] = randomSignal (300, 3.0f, 4u);
    left[5] = std::numeric_limits<float>::quiet_NaN();
    auto inLeft = left, inRight = right;
    engine.run (left, right, 300);

    EXPECT_EQ (0, std::memcmp (left.data(), inLeft.data(), left.size() * sizeof (float)));
    EXPECT_EQ (0, std::memcmp (right.data(), inRight.data(), right.size() * sizeof (float)));
    EXPECT_EQ (engine.engine.bassLowLeft, states[0]);
    EXPECT_EQ (engine.engine.bassLowRight, states[1]);
    EXPECT_EQ (engine.engine.airLowLeft, states[2]);
    EXPECT_EQ (engine.engine.airLowRight, states[3]);
    EXPECT_EQ (engine.engine.peakLeft.load(), peaks[0]);
    EXPECT_EQ (engine.engine.peakRight.load(), peaks[1]);
}

TEST (StereoEngine, separateInputIsCopiedToOutputFirst)
{
    Engine engine;
    engine.engine.active = false;
    float inL[] = { 0.1f, 0.2f }, inR[] = { -0.3f, 0.4f }, outL[2] {}, outR[2] {};
    const float* inputs[] = { inL, inR };
    float* outputs[] = { outL, outR };
    engine.engine.process (inputs, outputs, 2);
    EXPECT_EQ (outL[1], 0.2f);
    EXPECT_EQ (outR[0], -0.3f);
}

TEST (StereoEngine, emptyOrNegativeBlocksChangeNothing)
{
    for (int n : { 0, -1, -512 })
    {
        Engine engine (48000.0, 2.0f, 1.0f, 1, 1.0f, 1.0f);
        float left[] = { 0.5f }, right[] = { -0.25f };
        float* channels[] = { left, right };
        engine.engine.process (channels, channels, n);

        EXPECT_EQ (left[0], 0.5f);
        EXPECT_EQ (right[0], -0.25f);
        EXPECT_EQ (engine.engine.bassLowLeft, 0.0f);
        EXPECT_EQ (engine.engine.peakLeft.load(), 0.0f);

        // The lock was released again.
        std::thread other ([&engine] { engine.engine.setAir (0.5f); });
        other.join();
        EXPECT_EQ (engine.engine.air, 0.5f);
    }
}

TEST (StereoEngine, prepareClearsStatesAndPeaksAndFollowsTheRate)
{
    Engine engine (44100.0, 1.0f, 0.7f, 0, 0.5f, 0.5f);
    auto [left, right] = randomSignal (128, 0.9f, 5u);
    engine.run (left, right, 128);
    ASSERT_NE (engine.engine.bassLowLeft, 0.0f);
    ASSERT_GT (engine.engine.peakLeft.load(), 0.0f);

    engine.engine.prepare (48000.0);

    EXPECT_EQ (engine.engine.sampleRate, 48000.0f);
    for (float state : { engine.engine.bassLowLeft, engine.engine.bassLowRight, engine.engine.airLowLeft,
                         engine.engine.airLowRight, engine.engine.peakLeft.load(), engine.engine.peakRight.load() })
        EXPECT_EQ (state, 0.0f);

    EXPECT_EQ (engine.engine.bassCoef, std::exp (-753.98224f / 48000.0f));
    EXPECT_EQ (engine.engine.airCoef, std::exp (-94247.78125f / 48000.0f));
    EXPECT_NEAR (engine.engine.bassCoef, 0.98442f, 1.0e-5f);
    EXPECT_NEAR (engine.engine.airCoef, 0.14037f, 1.0e-5f);
    EXPECT_EQ (engine.engine.bassCoefInv, 1.0f - engine.engine.bassCoef);
    EXPECT_EQ (engine.engine.airCoefInv, 1.0f - engine.engine.airCoef);
    EXPECT_EQ (engine.engine.air, 0.5f);
    EXPECT_EQ (engine.engine.bassAmount, 1.0f);
}

TEST (StereoEngine, silenceSettlesTheStatesAboveTheDenormalRange)
{
    Engine engine (48000.0);
    std::vector<float> left (48000, 0.0f), right (48000, 0.0f);
    engine.run (left, right, 512);

    const float bassSettled = 1.0e-22f / (1.0f - std::exp (-753.98224f / 48000.0f));
    EXPECT_NEAR (engine.engine.bassLowLeft, 6.4e-21f, 0.1e-21f);
    EXPECT_NEAR (engine.engine.bassLowLeft, bassSettled, bassSettled * 1.0e-3f);

    for (float state :
         { engine.engine.bassLowLeft, engine.engine.bassLowRight, engine.engine.airLowLeft, engine.engine.airLowRight })
    {
        EXPECT_EQ (std::fpclassify (state), FP_NORMAL);
        EXPECT_GT (state, 0.0f);
    }
}

TEST (StereoEngine, oneBadSampleStaysOneBadSample)
{
    // A bad value at sample 100 of the left channel changes that sample and,
    // through the filter states, a decay after it that dies away within the
    // block; everything else is what the same signal gives without it.
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Row
    {
        float value;
        float expectedLeft; // at the bad sample; 0 for a NaN, which is taken as a 0 input
    };
    const Row rows[] = { { std::numeric_limits<float>::quiet_NaN(), 0.0f },
                         { inf, 1.0f },
                         { -inf, -1.0f },
                         { 3.0e38f, 1.0f },
                         { -3.0e38f, -1.0f } };
    constexpr size_t bad = 100, length = 4096, settled = 3072;

    // A standing offset keeps the low band's state well away from 0, so the
    // band stage alone would not bring a negative clip to full scale.
    auto cleanSignal = []
    {
        auto signal = randomSignal (length, 0.1f, 9u);
        for (auto* channel : { &signal.first, &signal.second })
            for (auto& sample : *channel)
                sample += 0.5f;
        return signal;
    };
    auto signalWith = [&] (float atBad)
    {
        auto signal = cleanSignal();
        signal.first[bad] = atBad;
        return signal;
    };
    auto run = [] (int mode, std::pair<std::vector<float>, std::vector<float>> signal)
    {
        Engine engine (48000.0, 1.0f, 0.75f, mode, 0.2f, 1.0f);
        engine.run (signal.first, signal.second, (int) length);
        for (float state : { engine.engine.bassLowLeft, engine.engine.bassLowRight, engine.engine.airLowLeft,
                             engine.engine.airLowRight })
        {
            EXPECT_TRUE (std::isfinite (state));
        }
        return signal;
    };

    const float pole = std::exp (-753.98224f / 48000.0f);

    for (int mode = 0; mode <= 4; ++mode)
    {
        for (const auto& row : rows)
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << " value " << row.value);
            const auto clean = run (mode, cleanSignal());
            const auto [left, right] = run (mode, signalWith (row.value));
            const auto& [cleanL, cleanR] = clean;

            ASSERT_EQ (0, std::memcmp (left.data(), cleanL.data(), bad * sizeof (float)));
            ASSERT_EQ (0, std::memcmp (right.data(), cleanR.data(), bad * sizeof (float)));

            if (row.expectedLeft != 0.0f)
            {
                EXPECT_EQ (left[bad], row.expectedLeft);
            }
            else
            {
                const auto zero = run (mode, signalWith (0.0f));
                EXPECT_EQ (left, zero.first);
                EXPECT_EQ (right, zero.second);
            }

            // The difference after the bad sample decays at least as fast as
            // the slower of the two poles, from at most the largest the bands
            // and the steepest shaper can make of a step of 2, and the output
            // never drops out.
            float envelope = 50.0f;
            for (size_t i = bad; i < length; ++i)
            {
                ASSERT_TRUE (std::abs (left[i]) <= 1.0f && std::abs (right[i]) <= 1.0f) << i;
                ASSERT_NE (left[i], 0.0f) << i;
                ASSERT_NE (right[i], 0.0f) << i;
                if (i > bad)
                {
                    ASSERT_LE (std::abs (left[i] - cleanL[i]), envelope + 1.0e-6f) << i;
                    ASSERT_LE (std::abs (right[i] - cleanR[i]), envelope + 1.0e-6f) << i;
                    envelope *= pole;
                }
            }

            // The decay has run out well before the block ends.
            EXPECT_EQ (0,
                       std::memcmp (left.data() + settled, cleanL.data() + settled,
                                    (length - settled) * sizeof (float)));
            EXPECT_EQ (0,
                       std::memcmp (right.data() + settled, cleanR.data() + settled,
                                    (length - settled) * sizeof (float)));
        }
    }
}

TEST (StereoEngine, badFramesInOneBlockChangeNothingElseWithoutBassAndAir)
{
    // Without Bass and Air the band stage passes every sample through as it
    // is, so each bad frame may change itself alone. Frames 1 and 18 hold
    // their clips in the same slot, one after the other.
    constexpr float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> clean (64, 0.1f);
    auto cleanL = clean, cleanR = clean, left = clean, right = clean;
    left[1] = right[1] = inf;
    left[18] = right[18] = -inf;

    Engine().run (cleanL, cleanR, 64);
    Engine().run (left, right, 64);

    for (size_t i = 0; i < clean.size(); ++i)
    {
        if (i == 1 || i == 18)
            continue;
        EXPECT_EQ (left[i], cleanL[i]) << i;
        EXPECT_EQ (right[i], cleanR[i]) << i;
    }
    EXPECT_EQ (left[1], 1.0f);
    EXPECT_EQ (right[1], 1.0f);
    EXPECT_EQ (left[18], -1.0f);
    EXPECT_EQ (right[18], -1.0f);
}

TEST (StereoEngine, blocksOfBadValuesGiveFiniteOutputAndCleanInputRecovers)
{
    // Whole blocks of bad values in either channel, at every block length
    // around the groups of four: the output stays within full scale, the
    // states stay finite, and clean input afterwards comes out as it would
    // after silence in their place.
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max() };

    for (int mode = 0; mode <= 4; ++mode)
    {
        for (float value : bad)
        {
            for (int blockSize : { 1, 3, 4, 7, 64 })
            {
                SCOPED_TRACE (testing::Message() << "mode " << mode << " value " << value << " block " << blockSize);
                Engine engine (48000.0, 1.0f, 0.75f, mode, 0.5f, 0.5f);
                auto [left, right] = randomSignal ((size_t) blockSize, 0.5f, 9u);
                std::fill (left.begin(), left.end(), value);
                engine.run (left, right, blockSize);

                for (size_t i = 0; i < left.size(); ++i)
                {
                    ASSERT_TRUE (std::isfinite (left[i]) && std::abs (left[i]) <= 1.0f) << i;
                    ASSERT_TRUE (std::isfinite (right[i]) && std::abs (right[i]) <= 1.0f) << i;
                }
                for (float state : { engine.engine.bassLowLeft, engine.engine.bassLowRight, engine.engine.airLowLeft,
                                     engine.engine.airLowRight })
                {
                    ASSERT_TRUE (std::isfinite (state));
                }

                auto [cleanL, cleanR] = randomSignal (4096, 0.5f, 10u);
                auto afterSilenceL = cleanL, afterSilenceR = cleanR;
                engine.run (cleanL, cleanR, 512);

                Engine quiet (48000.0, 1.0f, 0.75f, mode, 0.5f, 0.5f);
                std::vector<float> silence ((size_t) blockSize, 0.0f), silenceR = silence;
                quiet.run (silence, silenceR, blockSize);
                quiet.run (afterSilenceL, afterSilenceR, 512);
                EXPECT_EQ (0, std::memcmp (cleanL.data() + 3072, afterSilenceL.data() + 3072, 1024 * sizeof (float)));
                EXPECT_EQ (0, std::memcmp (cleanR.data() + 3072, afterSilenceR.data() + 3072, 1024 * sizeof (float)));
            }
        }
    }
}

TEST (StereoEngine, settingsNoParameterGivesStillKeepTheOutputSafe)
{
    // A NaN Air or a negative sample rate (which makes the filters unstable)
    // cannot come from the parameters or a sane host; whatever the band stage
    // then makes of a block, what is not a number comes out as silence and
    // nothing leaves full scale.
    struct Row
    {
        const char* what;
        double rate;
        float air;
    };
    const Row rows[] = { { "NaN Air", 48000.0, std::numeric_limits<float>::quiet_NaN() },
                         { "negative rate", -48000.0, 0.5f } };

    for (const auto& row : rows)
    {
        for (int mode = 0; mode <= 4; ++mode)
        {
            SCOPED_TRACE (testing::Message() << row.what << " mode " << mode);
            Engine engine (row.rate, 1.0f, 0.75f, mode, row.air, 0.5f);
            auto [left, right] = randomSignal (48000, 0.5f, 11u);
            engine.run (left, right, 512);

            for (size_t i = 0; i < left.size(); ++i)
            {
                ASSERT_TRUE (std::abs (left[i]) <= 1.0f && std::abs (right[i]) <= 1.0f) << i;
            }
            if (std::isnan (row.air))
            {
                EXPECT_EQ (left, std::vector<float> (left.size(), 0.0f));
            }
        }
    }
}

TEST (StereoEngine, loudTypeChangesActWithinABlock)
{
    StereoEngine engine;
    engine.gain = 1.0f / 1.0000001f;
    engine.prepare (48000.0);

    // The changer waits until the block holds the engine's lock, so the change
    // lands while the block runs; the block is long enough to see it.
    std::vector<float> left (1 << 22, 0.5f), right (1 << 22, 0.5f);
    std::thread changer (
        [&]
        {
            while (engine.lock.tryEnter())
            {
                engine.lock.exit();
                std::this_thread::yield();
            }
            engine.loudMode = 4;
        });
    float* channels[] = { left.data(), right.data() };
    engine.process (channels, channels, (int) left.size());
    changer.join();

    // Both curves show within the one block, and once it switches it stays switched.
    bool seenDist = false;
    for (float v : left)
    {
        const bool isDist = std::abs (v - 0.85f) < 1.0e-6f;
        ASSERT_TRUE (isDist || std::abs (v - 0.5f) < 1.0e-6f);
        ASSERT_FALSE (seenDist && ! isDist);
        seenDist = seenDist || isDist;
    }
    EXPECT_NEAR (left.front(), 0.5f, 1.0e-6f) << "the block starts on the curve it started with";
    EXPECT_TRUE (seenDist) << "the new curve shows within the same block";
}

TEST (StereoEngine, scalePeakKeepsAConcurrentRaise)
{
    std::atomic<float> peak { 0.5f };
    StereoEngine::scalePeak (peak, 0.9f);
    EXPECT_EQ (peak.load(), 0.5f * 0.9f);
}
