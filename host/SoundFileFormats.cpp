/*
 * Handles libsndfile format codes for the renderer. Masks split a code into container and
 * encoding, names are built for messages, and chooseOutputFormat picks the format the output is
 * written in. That choice keeps the input's container and swaps in the encoding for a requested
 * bit depth. It moves a WAV too large for 32-bit sizes to RF64 and refuses such an AIFF. Last, it
 * asks libsndfile whether it can write the result.
 */
#include "SoundFileFormats.h"

namespace SoundFileFormats
{
namespace
{
// A libsndfile format code keeps container, encoding and byte order in separate bit fields; these
// masks take out the first two.
int container (int format) { return format & SF_FORMAT_TYPEMASK; }
int encoding (int format) { return format & SF_FORMAT_SUBMASK; }

bool isAiff (int format) { return container (format) == SF_FORMAT_AIFF; }

// libsndfile writes plain AIFF for big-endian integers and AIFF-C otherwise.
bool isAiffC (int format)
{
    // Only integer PCM in default or big-endian order stays plain AIFF. Little-endian integers,
    // unsigned 8-bit, float, double and every other encoding count as AIFF-C.
    switch (encoding (format))
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_16:
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_PCM_32: return (format & SF_FORMAT_ENDMASK) == SF_ENDIAN_LITTLE;
        default: return true;
    }
}

juce::String trimmed (const char* text)
{
    // A null message becomes "unknown", and trailing spaces and full stops are removed so the text
    // can sit inside a longer sentence.
    return juce::String::fromUTF8 (text != nullptr ? text : "unknown").trim().trimCharactersAtEnd (".");
}

juce::String libraryName (int format)
{
    SF_FORMAT_INFO info = {};
    info.format = format;

    // Asks libsndfile for its own name of one container or encoding; a failed query or a missing
    // name gives a fixed phrase instead.
    if (sf_command (nullptr, SFC_GET_FORMAT_INFO, &info, sizeof (info)) != 0 || info.name == nullptr)
        return "an unknown format";

    return info.name;
}
} // namespace

bool isContainerWeWrite (int format)
{
    switch (container (format))
    {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_RF64:
        // AIFF-C is included, since libsndfile files it under the AIFF container.
        case SF_FORMAT_AIFF: return true;
        default: return false;
    }
}

// Every container that is not AIFF is named WAV here.
juce::String familyName (int format) { return isAiff (format) ? "AIFF" : "WAV"; }

juce::String containerName (int format)
{
    if (isAiff (format))
        return isAiffC (format) ? "AIFF-C" : "AIFF";

    return container (format) == SF_FORMAT_RF64 ? "RF64" : "WAV";
}

juce::String describeContainer (int format) { return libraryName (container (format)); }

juce::String describeEncoding (int format)
{
    switch (encoding (format))
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: return "8 bit";
        case SF_FORMAT_PCM_16: return "16 bit";
        case SF_FORMAT_PCM_24: return "24 bit";
        case SF_FORMAT_PCM_32: return "32 bit";
        case SF_FORMAT_FLOAT: return "32 bit float";
        case SF_FORMAT_DOUBLE: return "64 bit float";
        default: return libraryName (encoding (format));
    }
}

juce::String familyForExtension (const juce::String& extension)
{
    const auto name = extension.trimCharactersAtStart (".").toLowerCase();

    // Matching ignores case and a leading dot, so ".AIFC" and "aifc" both give AIFF.
    if (name == "wav" || name == "bwf")
        return "WAV";

    if (name == "aif" || name == "aiff" || name == "aifc")
        return "AIFF";

    return {};
}

juce::String extensionFor (int format) { return isAiff (format) ? "aiff" : "wav"; }

// Encodings without a fixed sample size give 0, so chooseOutputFormat counts their audio as 0
// bytes.
int bytesPerSample (int format)
{
    switch (encoding (format))
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW: return 1;
        case SF_FORMAT_PCM_16: return 2;
        case SF_FORMAT_PCM_24: return 3;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT: return 4;
        case SF_FORMAT_DOUBLE: return 8;
        default: return 0;
    }
}

int chooseOutputFormat (int inputFormat, int bits, int sampleRate, sf_count_t numFrames, juce::String& error)
{
    // With bits 0 the input's encoding is kept. 8 bits is unsigned in WAV and signed in AIFF, and
    // 32 bits is float.
    int subtype = encoding (inputFormat);

    switch (bits)
    {
        case 8: subtype = isAiff (inputFormat) ? SF_FORMAT_PCM_S8 : SF_FORMAT_PCM_U8; break;
        case 16: subtype = SF_FORMAT_PCM_16; break;
        case 24: subtype = SF_FORMAT_PCM_24; break;
        case 32: subtype = SF_FORMAT_FLOAT; break;
        default: break;
    }

    // The input's byte order goes with its encoding (AIFF-C 'sowt'); a chosen
    // encoding is written in the container's own order.
    const auto endianness = bits == 0 ? inputFormat & SF_FORMAT_ENDMASK : 0;
    auto format = container (inputFormat) | subtype | endianness;

    // WAV and AIFF count their sizes in 32 bits. The audio of an encoding
    // without a fixed sample size is no larger than the input's own.
    constexpr sf_count_t largest32BitSize = 0xffffffff;
    constexpr sf_count_t headerRoom = 4096; // far more than libsndfile writes before the audio
    // Frames times two channels times sample bytes: 720,000,000 frames of 24-bit audio make
    // 4,320,000,000 bytes. That passes the limit of 4,294,963,199, which is 0xffffffff less the
    // header room.
    const auto audioBytes = numFrames * 2 * bytesPerSample (format);

    if (audioBytes > largest32BitSize - headerRoom)
    {
        if (isAiff (format))
        {
            error = "AIFF holds at most 4 GiB, and " + juce::String (numFrames) + " frames in "
                + describeEncoding (format) + " take " + juce::String ((double) audioBytes / (1 << 30), 1)
                + " GiB; choose a smaller encoding with --bits, or give a WAV input (written as RF64 past 4 GiB)";
            return 0;
        }

        // A WAV or extensible WAV moves to RF64 with the same encoding and byte order; an RF64
        // input stays as it is.
        if (container (format) != SF_FORMAT_RF64)
            format = SF_FORMAT_RF64 | subtype | endianness;
    }

    SF_INFO info = {};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = format;

    // sf_format_check returns nonzero when libsndfile can write this format for two channels at
    // this rate.
    if (sf_format_check (&info) != 0)
        return format;

    // A change of container here can only come from the move to RF64, so the message names RF64.
    error = container (format) != container (inputFormat)
        ? "RF64, which a WAV past 4 GiB must be, cannot be written in " + describeEncoding (format)
            + "; choose an encoding with --bits"
        : familyName (inputFormat) + " cannot be written in " + describeEncoding (format)
            + (bits > 0 ? "" : " like the input; choose an encoding with --bits");
    return 0;
}

// With a null file, libsndfile gives the reason for the last failed open.
juce::String describeError (SNDFILE* file) { return trimmed (sf_strerror (file)); }
} // namespace SoundFileFormats
