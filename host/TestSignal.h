#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A short stereo signal that exercises every stage of the plug-in: different
    content left and right (so the width stage has a side signal), a low tone
    for the bass band, a tone above 15 kHz for the air band and a little noise;
    faded in and out, peaks below -3 dBFS. The same for every call.
*/
namespace TestSignal
{
juce::AudioBuffer<float> make (double sampleRate, int numSamples);

/** Writes a stereo buffer as a WAV file (8, 16 or 24-bit integer, 32-bit
    float), through a temporary file that replaces the target only once
    complete. */
juce::Result writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                       int bitsPerSample);
} // namespace TestSignal
