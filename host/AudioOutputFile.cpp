#include "AudioOutputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>

#include "SoundFileFormats.h"

AudioOutputFile::AudioOutputFile (const juce::File& target, int format, int sampleRate)
    : temporary (target), removeOnSignal (temporary.getFile())
{
    const auto descriptor =
        ::open (temporary.getFile().getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

    if (descriptor < 0)
    {
        fail (std::strerror (errno));
        return;
    }

    io = std::make_unique<FileDescriptorIo> (descriptor);
    SF_INFO info = {};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = format;
    file = sf_open_virtual (&FileDescriptorIo::callbacks, SFM_WRITE, &info, io.get());

    if (file == nullptr)
    {
        failFromIo (SoundFileFormats::describeError (nullptr));
        return;
    }

    sf_command (file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

// An unfinished file is closed before its descriptor; the guard and the
// temporary file then remove it.
AudioOutputFile::~AudioOutputFile()
{
    if (file != nullptr)
        sf_close (file);
}

bool AudioOutputFile::fail (const juce::String& reason)
{
    if (status.wasOk())
        status = juce::Result::fail (reason);

    return false;
}

bool AudioOutputFile::failFromIo (const juce::String& fallback)
{
    return fail (io != nullptr && io->getError() != 0 ? juce::String (std::strerror (io->getError())) : fallback);
}

bool AudioOutputFile::write (const juce::AudioBuffer<float>& buffer, int numFrames)
{
    jassert (buffer.getNumChannels() == 2 && numFrames <= buffer.getNumSamples());
    constexpr int framesAtOnce = 4096;
    interleaved.resize ((size_t) std::min (numFrames, framesAtOnce) * 2);
    const auto* left = buffer.getReadPointer (0);
    const auto* right = buffer.getReadPointer (1);

    for (int start = 0; start < numFrames && status.wasOk(); start += framesAtOnce)
    {
        const auto count = std::min (numFrames - start, framesAtOnce);

        for (int i = 0; i < count; ++i)
        {
            interleaved[(size_t) (2 * i)] = left[start + i];
            interleaved[(size_t) (2 * i + 1)] = right[start + i];
        }

        if (sf_writef_float (file, interleaved.data(), count) != count || io->getError() != 0)
            failFromIo (SoundFileFormats::describeError (file));
    }

    return status.wasOk();
}

juce::Result AudioOutputFile::finish()
{
    if (status.wasOk())
        complete();

    return status;
}

bool AudioOutputFile::complete()
{
    // sf_close writes the final sizes into the header at offset 0; only our
    // callbacks see whether that worked.
    const auto closed = sf_close (file);
    file = nullptr;

    if (io->getError() != 0)
        return failFromIo ({});

    if (closed != 0)
        return fail (sf_error_number (closed));

    if (const auto size = io->getSize(); size != io->getEnd())
        return fail ("only " + juce::String (size) + " of " + juce::String (io->getEnd()) + " bytes could be written");

    if (! io->close())
        return failFromIo ({});

    if (! temporary.overwriteTargetFileWithTemporary())
        return fail ("cannot replace it with " + temporary.getFile().getFileName());

    return true;
}
