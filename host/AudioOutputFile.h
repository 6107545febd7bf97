#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <sndfile.h>

#include <memory>
#include <optional>
#include <vector>

#include "SignalGuard.h"
#include "SoundFileIo.h"

/** An audio file written through libsndfile into a temporary file beside its
    target, which replaces the target (one rename) only when every write,
    libsndfile's final header update and the closing of the file have
    succeeded and the file holds every byte written. On any failure the
    target stays as it was and the temporary file goes, on a signal that ends
    the process too (see SignalGuard).

    The temporary file's name is short and of a fixed length, so any name
    the target may have leaves room for it.

    Samples beyond full scale are clipped when written as integers.
*/
class AudioOutputFile
{
public:
    /** Starts the temporary file in the target's folder; see getStatus().
        The target is the file itself, not a symbolic link to it. */
    AudioOutputFile (const juce::File& target, int format, int sampleRate);
    ~AudioOutputFile();

    /** Ok, or the first failure with the system's reason ("No space left on
        device"). */
    const juce::Result& getStatus() const noexcept { return status; }

    /** Writes the first numFrames frames of a stereo buffer; false on failure. */
    bool write (const juce::AudioBuffer<float>& buffer, int numFrames);

    /** Completes the file and renames it onto the target. */
    juce::Result finish();

private:
    bool fail (const juce::String& reason);
    bool failFromIo (const juce::String& fallback);
    bool complete();
    int createTemporary();

    juce::File target;
    std::string temporaryPath;                               // empty once renamed
    std::optional<SignalGuard::FileToRemove> removeOnSignal; // armed before the file exists
    std::unique_ptr<FileDescriptorIo> io;
    SNDFILE* file = nullptr;
    std::vector<float> interleaved;
    juce::Result status = juce::Result::ok();

    JUCE_DECLARE_NON_COPYABLE (AudioOutputFile)
};
