// The format an output is written in: the input's container and encoding,
// or the encoding asked for, and for a WAV past the 4 GiB that its 32-bit
// sizes can count, RF64. An AIFF has no such form and is refused.

#include <gtest/gtest.h>

#include "SoundFileFormats.h"

TEST (SoundFileFormats, AnOutputPast4GiBIsRf64InWavAndRefusedInAiff)
{
    // Frames of 16-bit stereo audio that, with the room kept for the header,
    // just fit in 4 GiB; one more does not.
    constexpr sf_count_t mostFrames16 = (0xffffffffLL - 4096) / 4;

    struct Case
    {
        const char* what;
        int input;
        int bits;
        sf_count_t frames;
        int expected; // 0: refused
        const char* container;
    };

    const Case cases[] = {
        { "WAV that fits", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0, mostFrames16, SF_FORMAT_WAV | SF_FORMAT_PCM_16, "WAV" },
        { "WAV a frame past 4 GiB", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0, mostFrames16 + 1,
          SF_FORMAT_RF64 | SF_FORMAT_PCM_16, "RF64" },
        { "3 GB of 16 bits in 24", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 24, 750000000, SF_FORMAT_RF64 | SF_FORMAT_PCM_24,
          "RF64" },
        { "3 GB of 16 bits in 16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16, 750000000, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
          "WAV" },
        { "3 GB of 16 bits in 8", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8, 750000000, SF_FORMAT_WAV | SF_FORMAT_PCM_U8,
          "WAV" },
        { "extensible", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 32, 600000000, SF_FORMAT_RF64 | SF_FORMAT_FLOAT, "RF64" },
        { "64-bit float", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 0, 300000000, SF_FORMAT_RF64 | SF_FORMAT_DOUBLE, "RF64" },
        { "RF64 that fits stays RF64", SF_FORMAT_RF64 | SF_FORMAT_PCM_24, 0, 100, SF_FORMAT_RF64 | SF_FORMAT_PCM_24,
          "RF64" },
        { "AIFF that fits", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 0, mostFrames16, SF_FORMAT_AIFF | SF_FORMAT_PCM_16,
          "AIFF" },
        { "AIFF a frame past 4 GiB", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 0, mostFrames16 + 1, 0, nullptr },
        { "AIFF of 3 GB in 24 bits", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 24, 750000000, 0, nullptr },
    };

    for (auto& c : cases)
    {
        juce::String error;
        const auto format = SoundFileFormats::chooseOutputFormat (c.input, c.bits, 48000, c.frames, error);

        EXPECT_EQ (format, c.expected) << c.what;

        if (c.expected != 0)
        {
            EXPECT_EQ (SoundFileFormats::containerName (format), c.container) << c.what;
            EXPECT_EQ (error, "") << c.what;
        }
        else
        {
            EXPECT_TRUE (error.startsWith ("AIFF holds at most 4 GiB, and " + juce::String (c.frames) + " frames in "))
                << c.what << ": " << error;
        }
    }
}
