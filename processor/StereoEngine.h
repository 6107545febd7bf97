#pragma once

#include <juce_core/juce_core.h>
#include <atomic>

/** The whole signal chain: width and gain, bass and air bands, clip, loudness
    shaper and peak levels, run in place on one stereo block at a time.

    All arithmetic is single precision in a fixed order of evaluation, so the
    output is exactly reproducible. Values written by other threads without the
    lock (gain, width, active, loudMode) and the peaks shared with the meter are
    lock-free atomics; the filter state is guarded by `lock`.
*/
class StereoEngine
{
public:
    StereoEngine() = default;

    /** Sets the sample rate, clears filter states and peaks, recomputes both coefficient pairs. */
    void prepare (double newRate);

    /** Air amount, 0 to 1; takes the lock, so it waits for a running block. */
    void setAir (float value);

    /** Bass amount, 0 to 1; takes the lock, so it waits for a running block. */
    void setBass (float value);

    /** Processes n samples of two channels; input and output may be the same arrays. */
    void process (const float* const* input, float* const* output, int numSamples);

    /** Multiplies a peak by a factor without losing a concurrent raise from the audio thread. */
    static void scalePeak (std::atomic<float>& peak, float factor) noexcept;

    juce::CriticalSection lock;

    const float denormalOffset = 1.0e-22f;
    std::atomic<float> peakLeft { 0.0f };
    std::atomic<float> peakRight { 0.0f };

    float sampleRate = 44100.0f; // finite start so the constructor's first setAir/setBass are sane
    float bass = 0.0f;
    float air = 0.0f;

    std::atomic<bool> active { true };
    std::atomic<int> loudMode { 0 };
    std::atomic<float> width { 0.5f };
    std::atomic<float> gain { 1.0f };

    float bassLowLeft = 0.0f;
    float bassLowRight = 0.0f;
    float airLowLeft = 0.0f;
    float airLowRight = 0.0f;

    float bassAmount = 0.0f;
    float airAmount = 0.0f;
    float bassCoef = 1.0f;
    float bassCoefInv = 0.0f;
    float airCoef = 1.0f;
    float airCoefInv = 0.0f;

private:
    static void raisePeak (std::atomic<float>& peak, float level) noexcept;

    JUCE_DECLARE_NON_COPYABLE (StereoEngine)
};
