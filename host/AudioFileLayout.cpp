/*
 * Reads the header of a WAV, RF64, AIFF or AIFC stream into an AudioFileLayout without decoding
 * any samples. read identifies the container from its first 12 bytes and hands it to readWav or
 * readAiff. Each of those walks the chunks with walkChunks and collects the format and the size of
 * the sound data in its visitor lambda. It then checks the sample format with checkSamples and
 * derives or checks the frame count. Every failure message reads as the rest of a sentence about
 * the file, and the first failure found is the one returned.
 */
#include "AudioFileLayout.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using juce::int64;
using juce::Result;
using juce::String;
using juce::uint64;
using juce::uint8;

// Rates outside this range are no audio that anybody records; a header that
// declares one is damaged.
constexpr double lowestSampleRate = 1.0;
constexpr double highestSampleRate = 1.0e6;

// Marks a structural fault, as distinct from a valid file in a format that cannot be read.
Result damaged (const String& problem) { return Result::fail ("has a damaged header: " + problem); }

// The sizes were checked against the file's length before: a read falls short
// only when the file shrinks while it is read, or the disk fails.
Result unreadable() { return Result::fail ("cannot be read to the end of its header"); }

// False when the seek fails or fewer than numBytes bytes come back.
bool readAt (juce::InputStream& input, int64 position, void* destination, int numBytes)
{
    return input.setPosition (position) && input.read (destination, numBytes) == numBytes;
}

// Compares exactly four bytes, so `id` must be at least four characters long.
bool isId (const uint8* bytes, const char* id) { return std::memcmp (bytes, id, 4) == 0; }

// "fmt" for "fmt "; a byte that is no printable character shows as '?'.
String idText (const uint8* bytes)
{
    String text;

    for (int i = 0; i < 4; ++i)
        text << (bytes[i] >= 0x20 && bytes[i] < 0x7f ? (char) bytes[i] : '?');

    return text.trimEnd();
}

uint64 saturatingAdd (uint64 a, uint64 b)
{
    // Stops at the largest value instead of wrapping. A size near the top of 64 bits plus 8 gives
    // that largest value, not a small end.
    return a > std::numeric_limits<uint64>::max() - b ? std::numeric_limits<uint64>::max() : a + b;
}

// start is the offset of the body, just past the 8-byte chunk header. size excludes the pad byte
// that follows an odd-sized body.
struct Chunk
{
    String id;
    int64 start = 0; // of the body
    uint64 size = 0;
};

/** Hands each chunk from `position` on to `visit`, up to the container's
    declared end or the end of the file, whichever comes first. A chunk whose
    body runs past the end of the file, or a container that declares more than
    the file holds, is damage. In an RF64 file the data chunk's size is the one
    from its ds64 chunk. */
template <typename Visit>
Result walkChunks (juce::InputStream& input, uint64 declaredEnd, bool bigEndian, const uint64* rf64DataSize,
                   Visit&& visit)
{
    const auto fileSize = input.getTotalLength();
    // The walk stops at whichever comes first, so a container that declares more than the file
    // holds is still walked to the file's end. Any chunk fault found on the way is reported before
    // the container's own fault.
    const auto end = (int64) juce::jmin (declaredEnd, (uint64) fileSize);

    // Starting at 12 skips the container's id, size and form type. In an RF64 file the ds64 chunk
    // is then walked like any other chunk.
    for (int64 position = 12; position + 8 <= end;)
    {
        uint8 header[8];

        if (! readAt (input, position, header, 8))
            return unreadable();

        Chunk chunk;
        chunk.id = idText (header);
        chunk.start = position + 8;
        chunk.size =
            bigEndian ? juce::ByteOrder::bigEndianInt (header + 4) : juce::ByteOrder::littleEndianInt (header + 4);

        if (rf64DataSize != nullptr && chunk.id == "data")
            chunk.size = *rf64DataSize;

        // This cannot be negative: the loop guarantees position + 8 <= end <= fileSize.
        const auto available = (uint64) (fileSize - chunk.start);

        // The check is against the file's length, not the declared end.
        if (chunk.size > available)
            return damaged ("its " + chunk.id + " chunk declares " + String (chunk.size) + " bytes, but only "
                            + String (available) + " follow");

        if (const auto visited = visit (chunk); visited.failed())
            return visited;

        // Example: a 5-byte chunk whose header is at 12 has its body from 20 to 24 and a pad byte,
        // so the next chunk starts at 26.
        position = chunk.start + (int64) chunk.size + (int64) (chunk.size & 1); // chunks start on even bytes
    }

    if (declaredEnd > (uint64) fileSize)
        return damaged ("it declares " + String (declaredEnd) + " bytes, but the file holds only " + String (fileSize));

    return Result::ok();
}

String describeRate (double rate)
{
    if (! std::isfinite (rate))
        return "not a number";

    return (rate == std::floor (rate) ? String ((int64) rate) : String (rate, 2)) + " Hz";
}

// The sample formats that the readers decode, at a rate that is audio.
Result checkSamples (const AudioFileLayout& layout)
{
    const auto bits = layout.bitsPerSample;

    if (layout.floatingPoint && bits != 32)
        return Result::fail ("has " + String (bits) + "-bit floating-point samples; only 32-bit ones can be read");

    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Result::fail ("has " + String (bits) + "-bit samples; 8, 16, 24 or 32 bits can be read");

    // Written as a negated range check so that a NaN from readExtended fails as well.
    if (! (layout.sampleRate >= lowestSampleRate && layout.sampleRate <= highestSampleRate))
        return damaged ("its sample rate (" + describeRate (layout.sampleRate) + ") is outside 1 Hz to 1 MHz");

    return Result::ok();
}

// Example: 2 channels of 24 bits take 6 bytes.
unsigned int bytesPerFrame (const AudioFileLayout& layout) { return layout.numChannels * layout.bitsPerSample / 8; }

Result readWav (juce::InputStream& input, const uint8* start, AudioFileLayout& layout)
{
    // The RIFF size counts the bytes after the first 8. In an RF64 file it is replaced from ds64.
    auto declaredEnd = 8 + (uint64) juce::ByteOrder::littleEndianInt (start + 4);
    const bool rf64 = isId (start, "RF64");
    uint64 rf64DataSize = 0;

    if (rf64)
    {
        // RF64 keeps its 64-bit sizes in a ds64 chunk that comes first; the
        // 32-bit fields hold 0xFFFFFFFF.
        uint8 ds64[28];

        // The ds64 chunk must come right after the container header and declare a body of at least
        // 28 bytes.
        if (input.getTotalLength() < 12 + 8 + 28 || ! readAt (input, 12, ds64, 28) || ! isId (ds64, "ds64")
            || juce::ByteOrder::littleEndianInt (ds64 + 4) < 28)
            return damaged ("it has no ds64 chunk with its sizes");

        // Saturating, so a 64-bit size near the top cannot wrap into a small end.
        declaredEnd = saturatingAdd (8, juce::ByteOrder::littleEndianInt64 (ds64 + 8));
        // walkChunks puts this size in place of the data chunk's own.
        rf64DataSize = juce::ByteOrder::littleEndianInt64 (ds64 + 16);
    }

    bool haveFormat = false, haveData = false;
    unsigned int blockAlign = 0;
    uint64 dataBytes = 0;

    const auto walked = walkChunks (
        input, declaredEnd, false, rf64 ? &rf64DataSize : nullptr,
        [&] (const Chunk& chunk)
        {
            if (chunk.id == "fmt")
            {
                if (haveFormat)
                    return damaged ("it has two fmt chunks");

                if (chunk.size < 16)
                    return damaged ("its fmt chunk is " + String (chunk.size) + " bytes, too short for a format");

                // Zero-filled: a chunk of 16 to 39 bytes leaves the rest at zero, and at most 40
                // bytes are read.
                uint8 fmt[40] = {};

                if (! readAt (input, chunk.start, fmt, (int) juce::jmin (chunk.size, (uint64) sizeof (fmt))))
                    return unreadable();

                auto tag = juce::ByteOrder::littleEndianShort (fmt);

                if (tag == 0xfffe) // extensible: the encoding is the first two bytes of its sub-format
                {
                    if (chunk.size < 40)
                        return damaged ("its extensible fmt chunk is " + String (chunk.size)
                                        + " bytes, too short for a format");

                    tag = juce::ByteOrder::littleEndianShort (fmt + 24);
                }

                // Tags 1 (integer PCM) and 3 (IEEE floating point) are the only encodings
                // accepted.
                if (tag != 1 && tag != 3)
                    return Result::fail ("is encoded as format " + String (tag)
                                         + ", which cannot be read (PCM or floating point can)");

                layout.floatingPoint = tag == 3;
                layout.numChannels = juce::ByteOrder::littleEndianShort (fmt + 2);
                layout.sampleRate = juce::ByteOrder::littleEndianInt (fmt + 4);
                blockAlign = juce::ByteOrder::littleEndianShort (fmt + 12);
                layout.bitsPerSample = juce::ByteOrder::littleEndianShort (fmt + 14);
                haveFormat = true;
            }
            else if (chunk.id == "data")
            {
                if (haveData)
                    return damaged ("it has two data chunks");

                // The data size only makes sense once the format is known.
                if (! haveFormat)
                    return damaged ("its data chunk comes before its fmt chunk");

                dataBytes = chunk.size;
                haveData = true;
            }

            return Result::ok();
        });

    if (walked.failed())
        return walked;

    if (! haveFormat)
        return damaged ("it has no fmt chunk");

    if (! haveData)
        return damaged ("it has no data chunk");

    if (const auto samples = checkSamples (layout); samples.failed())
        return samples;

    const auto frameBytes = bytesPerFrame (layout);

    // The declared frame size must match exactly. Example: 24-bit stereo must declare 6, not 8.
    if (blockAlign != frameBytes)
        return damaged ("it declares frames of " + String (blockAlign) + " bytes, but " + String (layout.numChannels)
                        + " channels of " + String (layout.bitsPerSample) + " bits take " + String (frameBytes));

    // Truncates, so a trailing partial frame is ignored: 1000 bytes of 6-byte frames give 166
    // frames. Zero channels give zero frames instead of a division by zero.
    layout.numFrames = frameBytes > 0 ? (int64) (dataBytes / frameBytes) : 0;
    return Result::ok();
}

// The 80-bit extended number in which AIFF keeps its sample rate.
double readExtended (const uint8* bytes)
{
    const auto exponent = (int) (juce::ByteOrder::bigEndianShort (bytes) & 0x7fff);

    // An all-ones exponent is infinity or NaN; either way checkSamples rejects it.
    if (exponent == 0x7fff)
        return std::numeric_limits<double>::quiet_NaN();

    // The 64-bit mantissa carries its integer bit, and the exponent bias is 16383. Example: 44100
    // Hz has exponent 16398 and mantissa 0xAC44 shifted left by 48, and ldexp by 16398 - 16383 -
    // 63 = -48 gives 44100.
    const auto magnitude = std::ldexp ((double) juce::ByteOrder::bigEndianInt64 (bytes + 2), exponent - 16383 - 63);
    return (bytes[0] & 0x80) != 0 ? -magnitude : magnitude;
}

Result readAiff (juce::InputStream& input, const uint8* start, AudioFileLayout& layout)
{
    // The FORM size counts the bytes after the first 8.
    const auto declaredEnd = 8 + (uint64) juce::ByteOrder::bigEndianInt (start + 4);
    bool haveCommon = false, haveSound = false;
    uint64 soundBytes = 0;

    const auto walked = walkChunks (
        input, declaredEnd, true, nullptr,
        [&] (const Chunk& chunk)
        {
            if (chunk.id == "COMM")
            {
                if (haveCommon)
                    return damaged ("it has two COMM chunks");

                // 18 bytes, or 22 and more when a compression type follows.
                if (chunk.size < 18 || (chunk.size > 18 && chunk.size < 22))
                    return damaged ("its COMM chunk is " + String (chunk.size) + " bytes, too short for a format");

                // The 18 bytes of the common fields, plus the 4-byte compression type of the
                // longer form.
                uint8 comm[22];

                if (! readAt (input, chunk.start, comm, chunk.size > 18 ? 22 : 18))
                    return unreadable();

                if (chunk.size > 18)
                {
                    // Only fl32 and FL32 mean floating point; NONE, twos and sowt are accepted as
                    // integer samples. Any other type is refused.
                    layout.floatingPoint = isId (comm + 18, "fl32") || isId (comm + 18, "FL32");

                    if (! layout.floatingPoint && ! isId (comm + 18, "NONE") && ! isId (comm + 18, "twos")
                        && ! isId (comm + 18, "sowt"))
                        return Result::fail ("is compressed as '" + idText (comm + 18) + "', which cannot be read");
                }

                layout.numChannels = juce::ByteOrder::bigEndianShort (comm);
                layout.numFrames = juce::ByteOrder::bigEndianInt (comm + 2);
                layout.bitsPerSample = juce::ByteOrder::bigEndianShort (comm + 6);
                layout.sampleRate = readExtended (comm + 8);
                haveCommon = true;
            }
            else if (chunk.id == "SSND")
            {
                if (haveSound)
                    return damaged ("it has two SSND chunks");

                // Refused as unreadable, not as damage.
                if (! haveCommon)
                    return Result::fail ("has its SSND chunk before its COMM chunk, which cannot be read");

                uint8 offset[4];

                // The body begins with a 4-byte offset and a 4-byte block size, so it needs at
                // least 8 bytes.
                if (chunk.size < 8)
                    return damaged ("its SSND chunk is " + String (chunk.size) + " bytes, too short for its offset");

                if (! readAt (input, chunk.start, offset, 4))
                    return unreadable();

                const auto soundOffset = (uint64) juce::ByteOrder::bigEndianInt (offset);

                // chunk.size is at least 8 here, so the subtraction cannot wrap. Example: a
                // 1008-byte chunk with offset 8 leaves 992 bytes of sound.
                if (soundOffset > chunk.size - 8)
                    return damaged ("its sound data starts " + String (soundOffset) + " bytes into an SSND chunk of "
                                    + String (chunk.size) + " bytes");

                soundBytes = chunk.size - 8 - soundOffset;
                haveSound = true;
            }

            return Result::ok();
        });

    if (walked.failed())
        return walked;

    if (! haveCommon)
        return damaged ("it has no COMM chunk");

    if (! haveSound)
        return damaged ("it has no SSND chunk");

    if (const auto samples = checkSamples (layout); samples.failed())
        return samples;

    // At most 2^32 - 1 frames of 65535 × 32 / 8 bytes each, which fits in 64 bits.
    const auto declaredBytes = (uint64) layout.numFrames * bytesPerFrame (layout);

    // The sound data may hold more than the frames need, but never less.
    if (declaredBytes > soundBytes)
        return damaged ("it declares " + String (layout.numFrames) + " frames (" + String (declaredBytes)
                        + " bytes), but its SSND chunk holds " + String (soundBytes) + " bytes");

    return Result::ok();
}
} // namespace

juce::Result AudioFileLayout::read (juce::InputStream& input, AudioFileLayout& layout)
{
    // Cleared first, so no field from an earlier read survives a short stream or a failure.
    layout = {};
    uint8 start[12];

    // Too short to be either container: this is not an error, and the layout stays cleared.
    if (input.getTotalLength() < 12 || ! readAt (input, 0, start, 12))
        return Result::ok();

    auto kind = Kind::unknown;
    auto result = Result::ok();

    if ((isId (start, "RIFF") || isId (start, "RF64")) && isId (start + 8, "WAVE"))
    {
        kind = Kind::wav;
        result = readWav (input, start, layout);
    }
    else if (isId (start, "FORM") && (isId (start + 8, "AIFF") || isId (start + 8, "AIFC")))
    {
        kind = Kind::aiff;
        result = readAiff (input, start, layout);
    }

    // Set even when reading failed, so the caller can tell which kind of file was damaged.
    layout.kind = kind;
    return result;
}
