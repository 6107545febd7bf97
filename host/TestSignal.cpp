#include "TestSignal.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include "CheckedFileStream.h"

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
    juce::Random noise (1);
    const auto fadeLength = juce::jmax (1.0, fadeSeconds * sampleRate);

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto& tones = channel == 0 ? leftTones : rightTones;
        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto t = i / sampleRate;
            double value = noiseAmplitude * (2.0 * noise.nextDouble() - 1.0);

            for (auto& tone : tones)
                if (tone.frequency < 0.45 * sampleRate)
                    value += tone.amplitude
                        * std::sin (juce::MathConstants<double>::twoPi * tone.frequency * t + tone.phase);

            const auto fade = juce::jmin (1.0, i / fadeLength, (buffer.getNumSamples() - 1 - i) / fadeLength);
            samples[i] = (float) (value * fade);
        }
    }

    return buffer;
}

juce::Result writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                       int bitsPerSample)
{
    const juce::TemporaryFile temporary (file);
    auto status = juce::Result::ok();
    auto stream = std::make_unique<CheckedFileStream> (temporary.getFile(), status);

    if (! stream->openedOk())
        return status;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), bitsPerSample, {}, 0));

    if (writer == nullptr)
        return juce::Result::fail ("cannot write a WAV file with " + juce::String (bitsPerSample) + " bits");

    stream.release();

    if (! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()) && status.wasOk())
        status = juce::Result::fail ("write failed");

    writer.reset();

    if (status.wasOk() && ! temporary.overwriteTargetFileWithTemporary())
        status =
            juce::Result::fail ("cannot rename " + temporary.getFile().getFileName() + " to " + file.getFileName());

    return status;
}
} // namespace TestSignal
