#pragma once

#include <juce_core/juce_core.h>

/** What a WAV or AIFF file's header declares, read by walking its chunks and
    checked against the bytes that the file really holds.

    JUCE's readers take a header at its word: a size that runs past the end
    of the file is read as silence, and a field that the file ends inside is
    filled in from whatever was in memory. Reading the layout first lets a
    damaged file be refused before any reader sees it.
*/
struct AudioFileLayout
{
    enum class Kind
    {
        unknown, // neither WAV nor AIFF; nothing else is set
        wav,
        aiff
    };

    Kind kind = Kind::unknown;
    unsigned int numChannels = 0; // as declared, 0 to 65535
    double sampleRate = 0.0;      // AIFF rates may have a fraction
    unsigned int bitsPerSample = 0;
    bool floatingPoint = false;
    juce::int64 numFrames = 0;

    /** Reads the layout of the whole stream. A failure is the rest of a sentence
        that begins with the file's name: "has a damaged header: its data chunk
        declares 4294967295 bytes, but only 400 follow". */
    static juce::Result read (juce::InputStream& input, AudioFileLayout& layout);
};
