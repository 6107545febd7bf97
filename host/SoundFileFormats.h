#pragma once

#include <juce_core/juce_core.h>

#include <sndfile.h>

/** What the command line knows of libsndfile's formats: which containers it
    reads and writes (WAV with its extensible and RF64 forms, AIFF and
    AIFF-C), their names, and the encoding an output is written in.
*/
namespace SoundFileFormats
{
/** WAV, WAVE_FORMAT_EXTENSIBLE, RF64 or AIFF/AIFF-C. */
bool isContainerWeWrite (int format);

/** "WAV" or "AIFF": the family, as an output's file name shows it. */
juce::String familyName (int format);

/** "WAV", "RF64", "AIFF" or "AIFF-C" (the last where libsndfile writes the
    encoding with a compression type). */
juce::String containerName (int format);

/** libsndfile's own name of any container, for the ones refused. */
juce::String describeContainer (int format);

/** "24 bit", "32 bit float", "64 bit float", or libsndfile's name of the
    encoding ("U-Law", "IMA ADPCM"). */
juce::String describeEncoding (int format);

/** The family whose file names end in this extension ("wav", ".aif"), or an
    empty string. */
juce::String familyForExtension (const juce::String& extension);

/** The usual extension of a family's files, without the dot. */
juce::String extensionFor (int format);

/** The bytes of one sample in an encoding with a fixed size (PCM, float,
    U-Law, A-Law), or 0 (ADPCM and the like). */
int bytesPerSample (int format);

/** The format of a stereo output of numFrames frames in the input's
    container: the input's encoding when bits is 0, else 8-bit (unsigned in
    WAV, signed in AIFF), 16 or 24-bit integer, or 32-bit float. A WAV that
    would pass the 4 GiB its 32-bit sizes can count is written as RF64. 0
    and a one-line reason when libsndfile cannot write that, or an AIFF
    cannot hold it. */
int chooseOutputFormat (int inputFormat, int bits, int sampleRate, sf_count_t numFrames, juce::String& error);

/** libsndfile's reason for a failure of `file` (null: of the last open),
    without its closing full stop. */
juce::String describeError (SNDFILE* file);
} // namespace SoundFileFormats
