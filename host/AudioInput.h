#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <sndfile.h>

#include <memory>
#include <vector>

/** A stereo WAV (with WAVE_FORMAT_EXTENSIBLE, BWF, RF64) or AIFF/AIFF-C file
    read through libsndfile, in any sample encoding that libsndfile decodes.

    libsndfile parses the file; the only checks made here are the ones it does
    not make: the container, two channels, a sample rate that is audio and
    at least one frame. The frames are counted as libsndfile gives them, and
    the reading stops at the first read that comes back short, so a file that
    ends early (it shrank, or a read failed) is noticed rather than padded
    with silence or read on past a gap.
*/
class AudioInput
{
public:
    /** Opens the audio that `io` reads (see sf_open_virtual). `name` starts
        every message; on failure `error` is one line and the result null. */
    static std::unique_ptr<AudioInput> open (SF_VIRTUAL_IO& io, void* userData, const juce::String& name,
                                             juce::String& error);

    ~AudioInput();

    /** libsndfile's SF_FORMAT_* of the file: container and encoding. */
    int getFormat() const noexcept { return info.format; }
    int getSampleRate() const noexcept { return info.samplerate; }

    /** The frames the file holds: libsndfile shortens what the header
        declares to what there is. */
    sf_count_t getNumFrames() const noexcept { return info.frames; }

    /** The frames the header declares, where it declares a number that can
        be checked: not for the sizes a writer to a pipe leaves (0 or
        0xFFFFFFFF, "to the end") or an encoding without a fixed frame size.
        Otherwise the frames the file holds. */
    sf_count_t getDeclaredFrames() const noexcept { return declaredFrames; }

    /** Reads the next frames into a stereo buffer, as many as it holds, as
        floats from -1 to 1; returns the number read (fewer only at the end or
        on a failure, and none after that). */
    int read (juce::AudioBuffer<float>& buffer);

    /** Whether every frame that the file holds has been read; if not, a
        failure "NAME ended after N of M frames". */
    juce::Result checkComplete() const;

private:
    AudioInput (SNDFILE* file, const SF_INFO& info, const juce::String& name);

    SNDFILE* file;
    SF_INFO info;
    sf_count_t declaredFrames;
    juce::String name;
    sf_count_t framesRead = 0;
    bool ended = false;
    std::vector<float> interleaved;

    JUCE_DECLARE_NON_COPYABLE (AudioInput)
};
