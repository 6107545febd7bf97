/*
 * Builds a stereo buffer from fixed tones, seeded noise and fades at both ends, then writes it as
 * WAV in a format chosen from the bit depth and rounded rate.
 */
#include "TestSignal.h"

#include "AudioOutputFile.h"
#include "SoundFileFormats.h"

namespace TestSignal
{
namespace
{
struct Tone
{
    double frequency;
    double amplitude;
    double phase;
};

// Shared low tone, then each side's own middle and top tones.
const Tone leftTones[] = { { 80.0, 0.25, 0.0 }, { 440.0, 0.2, 0.0 }, { 16000.0, 0.04, 0.0 } };
const Tone rightTones[] = { { 80.0, 0.25, 0.0 }, { 660.0, 0.2, 0.5 }, { 17000.0, 0.04, 1.0 } };
constexpr double noiseAmplitude = 0.02;
constexpr double fadeSeconds = 0.01;
} // namespace

juce::AudioBuffer<float> make (double sampleRate, int numSamples)
{
    juce::AudioBuffer<float> buffer (2, juce::jmax (0, numSamples));
    // Seed 1 repeats the same noise on every call; the right channel continues the sequence, so
    // its noise differs from the left's.
    juce::Random noise (1);
    // Never under one sample, so the fade's division stays finite; at 48 kHz it is 480 samples.
    const auto fadeLength = juce::jmax (1.0, fadeSeconds * sampleRate);

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto& tones = channel == 0 ? leftTones : rightTones;
        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto t = i / sampleRate;
            double value = noiseAmplitude * (2.0 * noise.nextDouble() - 1.0);

            // Tones at or above 0.45 of the rate are left out: at 32 kHz the limit is 14400 Hz, so
            // both top tones drop.
            for (auto& tone : tones)
                if (tone.frequency < 0.45 * sampleRate)
                    value += tone.amplitude
                        * std::sin (juce::MathConstants<double>::twoPi * tone.frequency * t + tone.phase);

            // Ramps from 0 at the first and last sample; with a 480-sample fade, sample 240 gets
            // 0.5.
            const auto fade = juce::jmin (1.0, i / fadeLength, (buffer.getNumSamples() - 1 - i) / fadeLength);
            samples[i] = (float) (value * fade);
        }
    }

    return buffer;
}

juce::Result writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                       int bitsPerSample)
{
    jassert (buffer.getNumChannels() == 2);
    const auto rate = juce::roundToInt (sampleRate);
    juce::String error;
    const auto format =
        SoundFileFormats::chooseOutputFormat (SF_FORMAT_WAV, bitsPerSample, rate, buffer.getNumSamples(), error);

    // Zero bits or a zero format is refused before any file is opened.
    if (bitsPerSample == 0 || format == 0)
        return juce::Result::fail ("cannot write a WAV file with " + juce::String (bitsPerSample) + " bits");

    AudioOutputFile output (file, format, rate);
    output.write (buffer, buffer.getNumSamples());
    return output.finish();
}
} // namespace TestSignal
