#include "AudioInput.h"

#include "HeaderProbe.h"
#include "SoundFileFormats.h"

namespace
{
constexpr int maximumSampleRate = 1000000;
} // namespace

std::unique_ptr<AudioInput> AudioInput::open (SF_VIRTUAL_IO& io, void* userData, const juce::String& name,
                                              juce::String& error)
{
    if (const auto probe = HeaderProbe::check (io, userData); probe.failed())
    {
        error = name + " cannot be read: " + probe.getErrorMessage();
        return {};
    }

    SF_INFO info = {};
    auto* file = sf_open_virtual (&io, SFM_READ, &info, userData);

    if (file == nullptr)
    {
        error = name + " cannot be read: " + SoundFileFormats::describeError (nullptr);
        return {};
    }

    std::unique_ptr<AudioInput> input (new AudioInput (file, info, name));

    if (! SoundFileFormats::isContainerWeWrite (info.format))
        error = name + " is " + SoundFileFormats::describeContainer (info.format) + ", not a WAV or AIFF file";
    else if (info.channels != 2)
        error = name + " has " + juce::String (info.channels) + (info.channels == 1 ? " channel" : " channels")
            + "; it must be stereo";
    else if (info.samplerate < 1 || info.samplerate > maximumSampleRate)
        error = name + " has a sample rate of " + juce::String (info.samplerate) + " Hz; it must be from 1 Hz to 1 MHz";
    else if (info.frames <= 0)
        error = name + " holds no audio frames";
    else
        return input;

    return {};
}

AudioInput::AudioInput (SNDFILE* fileToUse, const SF_INFO& infoToUse, const juce::String& nameToUse)
    : file (fileToUse), info (infoToUse), name (nameToUse)
{
}

AudioInput::~AudioInput() { sf_close (file); }

int AudioInput::read (juce::AudioBuffer<float>& buffer)
{
    jassert (buffer.getNumChannels() == 2);
    const auto wanted = (int) std::min ((sf_count_t) buffer.getNumSamples(), info.frames - framesRead);

    if (wanted <= 0)
        return 0;

    interleaved.resize ((size_t) wanted * 2);
    const auto got = (int) sf_readf_float (file, interleaved.data(), wanted);
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    for (int i = 0; i < got; ++i)
    {
        left[i] = interleaved[(size_t) (2 * i)];
        right[i] = interleaved[(size_t) (2 * i + 1)];
    }

    framesRead += got;
    return got;
}

juce::Result AudioInput::checkComplete() const
{
    if (framesRead == info.frames)
        return juce::Result::ok();

    return juce::Result::fail (name + " ended after " + juce::String (framesRead) + " of " + juce::String (info.frames)
                               + " frames");
}
