/*
 * Writes stereo audio through libsndfile into a hidden temporary file beside the target and
 * renames it onto the target once it is complete. The constructor creates the file with O_EXCL,
 * arms the signal guard and opens libsndfile on a FileDescriptorIo, which records the system error
 * of any failed callback. write() interleaves each block, and finish() closes, checks and renames.
 * Every step records only the first failure in `status`, and once `status` has failed no later
 * step touches the file. The destructor removes the temporary file unless the rename has already
 * happened.
 */
#include "AudioOutputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "SoundFileFormats.h"

namespace
{
// ".velmorin-render-" and 16 random hexadecimal digits.
std::string temporaryName (juce::Random& random)
{
    // Padding to 16 digits keeps every name the same length, even when the random number has
    // leading zeros.
    return (".velmorin-render-" + juce::String::toHexString (random.nextInt64()).paddedLeft ('0', 16)).toStdString();
}
} // namespace

AudioOutputFile::AudioOutputFile (const juce::File& targetToReplace, int format, int sampleRate)
    : target (targetToReplace)
{
    // createTemporary leaves the reason in errno, so it is read before any other call can change
    // it.
    const auto descriptor = createTemporary();

    if (descriptor < 0)
    {
        fail (std::strerror (errno));
        return;
    }

    // `io` is libsndfile's userData for as long as `file` is open, so the destructor closes `file`
    // before it releases `io`.
    io = std::make_unique<FileDescriptorIo> (descriptor);
    SF_INFO info = {};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = format;
    file = sf_open_virtual (&FileDescriptorIo::callbacks, SFM_WRITE, &info, io.get());

    if (file == nullptr)
    {
        // A failed callback's errno, such as "No space left on device", says more than
        // libsndfile's own message, which is used only when no callback failed.
        failFromIo (SoundFileFormats::describeError (nullptr));
        return;
    }

    // With clipping on, a float beyond ±1 written to an integer encoding is held at full scale
    // instead of wrapping around.
    sf_command (file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

// A new name in the target's folder, made with O_EXCL so that no file of
// anyone else's is opened. The signal guard knows the name before the file
// exists.
int AudioOutputFile::createTemporary()
{
    juce::Random random;
    const auto folder = target.getParentDirectory().getFullPathName().toStdString();

    // Only a name that is already taken (EEXIST) is retried with a new random name, up to 100
    // times; any other error ends the search at once.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        temporaryPath = folder + (folder.back() == '/' ? "" : "/") + temporaryName (random);
        // The guard is armed before open(), so a signal that arrives just after the file is
        // created still removes it.
        removeOnSignal.emplace (temporaryPath.c_str());
        const auto descriptor = ::open (temporaryPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

        if (descriptor >= 0)
            return descriptor;

        // errno is saved because resetting the guard and clearing the path may change it before it
        // is returned.
        const auto openError = errno;
        removeOnSignal.reset();
        temporaryPath.clear();

        if (openError != EEXIST)
        {
            errno = openError;
            return -1;
        }
    }

    errno = EEXIST;
    return -1;
}

// An unfinished file is closed and removed; then the guard lets it go.
AudioOutputFile::~AudioOutputFile()
{
    if (file != nullptr)
        sf_close (file);

    // The callbacks may still be used by sf_close above, so `io` is released only after it.
    io.reset();

    // The path is cleared only after a successful rename, so a finished target is never unlinked.
    // The guard is destroyed with the members after this body, so it covers the file until it is
    // gone.
    if (! temporaryPath.empty())
        ::unlink (temporaryPath.c_str());
}

bool AudioOutputFile::fail (const juce::String& reason)
{
    // A later failure never replaces the first one, which is usually the cause of the rest.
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
    // The scratch buffer holds at most 4096 frames. For example, 10000 frames are written as
    // blocks of 4096, 4096 and 1808.
    interleaved.resize ((size_t) std::min (numFrames, framesAtOnce) * 2);
    const auto* left = buffer.getReadPointer (0);
    const auto* right = buffer.getReadPointer (1);

    // If the constructor failed, `status` has already failed, so the loop never runs and a null
    // `file` is never written to.
    for (int start = 0; start < numFrames && status.wasOk(); start += framesAtOnce)
    {
        const auto count = std::min (numFrames - start, framesAtOnce);

        for (int i = 0; i < count; ++i)
        {
            interleaved[(size_t) (2 * i)] = left[start + i];
            interleaved[(size_t) (2 * i + 1)] = right[start + i];
        }

        // A short frame count or an error recorded by a callback both count as failure, because
        // libsndfile may report the full count while a write underneath it failed.
        if (sf_writef_float (file, interleaved.data(), count) != count || io->getError() != 0)
            failFromIo (SoundFileFormats::describeError (file));
    }

    return status.wasOk();
}

juce::Result AudioOutputFile::finish()
{
    // After a failure, finish() only returns the recorded reason, and the destructor removes the
    // temporary file.
    if (status.wasOk())
        complete();

    return status;
}

bool AudioOutputFile::complete()
{
    // sf_close writes the final sizes into the header at offset 0; only our
    // callbacks see whether that worked.
    const auto closed = sf_close (file);
    // `file` is set to null even when closing failed, so the destructor does not close it a second
    // time.
    file = nullptr;

    if (io->getError() != 0)
        return failFromIo ({});

    if (closed != 0)
        return fail (sf_error_number (closed));

    // getSize is what the file really holds and getEnd is the furthest byte that was written; a
    // gap between them means a write was silently cut short.
    if (const auto size = io->getSize(); size != io->getEnd())
        return fail ("only " + juce::String (size) + " of " + juce::String (io->getEnd()) + " bytes could be written");

    // Closing the descriptor can report an error of its own, which is taken from `io` like the
    // others.
    if (! io->close())
        return failFromIo ({});

    // One rename: the target is the old file or the new one, never neither.
    if (::rename (temporaryPath.c_str(), target.getFullPathName().toRawUTF8()) != 0)
        return fail (std::strerror (errno));

    // Clearing the path stops the destructor from unlinking the file, which now has the target's
    // name.
    temporaryPath.clear();
    removeOnSignal.reset();
    return true;
}
