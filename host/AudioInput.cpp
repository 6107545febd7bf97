#include "AudioInput.h"

#include <cstring>

#include "HeaderProbe.h"
#include "SoundFileFormats.h"

namespace
{
constexpr int maximumSampleRate = 1000000;

// A chunk's size as libsndfile found it in the header, and its first bytes
// when asked; false when the file has no such chunk.
bool findChunk (SNDFILE* file, const char* id, juce::uint32& size, std::vector<unsigned char>* start = nullptr)
{
    SF_CHUNK_INFO chunk = {};
    std::strcpy (chunk.id, id);
    chunk.id_size = (unsigned) std::strlen (id);
    auto* iterator = sf_get_chunk_iterator (file, &chunk);

    if (iterator == nullptr || sf_get_chunk_size (iterator, &chunk) != SF_ERR_NO_ERROR)
        return false;

    size = chunk.datalen;

    // The chunks read here are a few dozen bytes; a larger one is not read.
    if (start != nullptr)
    {
        if (size > 4096)
            return false;

        start->resize (size);
        chunk.data = start->data();

        if (sf_get_chunk_data (iterator, &chunk) != SF_ERR_NO_ERROR)
            return false;
    }

    return true;
}

// Sizes that a writer to a pipe leaves, not knowing them yet: "to the end".
bool isStreamingSize (juce::uint32 size) { return size == 0 || size == 0xffffffff; }

// The frames the header declares, from the sizes libsndfile recorded for its
// chunks (the number it reports is already shortened to the file): the data
// chunk's size in WAV, or in RF64 the size in ds64 that it stands for; in
// AIFF the smaller of COMM's frame count and what the SSND chunk's size
// holds (it may also hold an offset). 0 where none can be checked.
sf_count_t framesDeclared (SNDFILE* file, int format)
{
    const auto frameSize = (sf_count_t) (2 * SoundFileFormats::bytesPerSample (format));
    juce::uint32 size = 0;
    std::vector<unsigned char> start;

    if (frameSize == 0)
        return 0;

    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF)
    {
        if (! findChunk (file, "COMM", size, &start) || size < 6)
            return 0;

        const sf_count_t common = juce::ByteOrder::bigEndianInt (start.data() + 2);

        if (! findChunk (file, "SSND", size) || isStreamingSize (size) || size < 8)
            return common;

        return std::min (common, (sf_count_t) (size - 8) / frameSize);
    }

    if (! findChunk (file, "data", size))
        return 0;

    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64 && size == 0xffffffff)
    {
        if (! findChunk (file, "ds64", size, &start) || size < 16)
            return 0;

        const auto dataSize = (sf_count_t) juce::ByteOrder::littleEndianInt64 (start.data() + 8);
        return dataSize > 0 ? dataSize / frameSize : 0;
    }

    return isStreamingSize (size) ? 0 : size / frameSize;
}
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
    : file (fileToUse), info (infoToUse), declaredFrames (framesDeclared (fileToUse, infoToUse.format)),
      name (nameToUse)
{
    if (declaredFrames <= 0)
        declaredFrames = info.frames;
}

AudioInput::~AudioInput() { sf_close (file); }

int AudioInput::read (juce::AudioBuffer<float>& buffer)
{
    jassert (buffer.getNumChannels() == 2);
    const auto wanted = (int) std::min ((sf_count_t) buffer.getNumSamples(), info.frames - framesRead);

    if (wanted <= 0 || ended)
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

    // After a short read the frames that follow would not line up with the
    // ones before: the input ends there.
    ended = got < wanted;
    framesRead += std::max (got, 0);
    return std::max (got, 0);
}

juce::Result AudioInput::checkComplete() const
{
    if (framesRead == info.frames)
        return juce::Result::ok();

    return juce::Result::fail (name + " ended after " + juce::String (framesRead) + " of " + juce::String (info.frames)
                               + " frames");
}
