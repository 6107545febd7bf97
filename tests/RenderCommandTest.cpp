#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <map>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "HostRegistration.h"
#include "HostStandIn.h"
#include "TestSignal.h"
#include "processor/ParameterIds.h"

namespace
{
struct Run
{
    int exitCode = -1;
    juce::StringArray lines; // stdout and stderr together
};

// Runs a command line. Debug builds of JUCE print their version on start-up;
// that line is JUCE's, not the tool's, and is left out.
Run runCommand (const juce::StringArray& command)
{
    juce::ChildProcess process;
    Run run;

    if (! process.start (command))
        return run;

    run.lines.addLines (process.readAllProcessOutput().trimEnd());
    run.lines.removeEmptyStrings();
    run.lines.removeString ("JUCE v" JUCE_STRINGIFY (JUCE_MAJOR_VERSION) "." JUCE_STRINGIFY (
        JUCE_MINOR_VERSION) "." JUCE_STRINGIFY (JUCE_BUILDNUMBER));

    if (process.waitForProcessToFinish (120000))
        run.exitCode = (int) process.getExitCode();

    return run;
}

// Runs the built velmorin-render.
Run runRender (const juce::StringArray& args)
{
    juce::StringArray command (VELMORIN_RENDER_PATH);
    command.addArray (args);
    return runCommand (command);
}

// Runs the built velmorin-render under valgrind's memcheck, which fails the
// run (exit status 99, and its report among the lines) on any read of
// uninitialised memory or outside a block.
Run runRenderUnderMemcheck (const juce::StringArray& args)
{
    const juce::String valgrind (VELMORIN_VALGRIND_PATH);

    if (valgrind.isEmpty())
    {
        ADD_FAILURE() << "valgrind is needed to check the reading of damaged headers (install-deps.sh installs it)";
        return runRender (args);
    }

    juce::StringArray command (valgrind, "-q", "--error-exitcode=99", "--leak-check=no", VELMORIN_RENDER_PATH);
    command.addArray (args);
    return runCommand (command);
}

// Starts the built velmorin-render with its output thrown away and SIGINT and
// SIGTERM at their default actions, whatever this process was given; the
// process ID, or 0.
pid_t spawnRender (const juce::StringArray& args)
{
    std::vector<std::string> strings { VELMORIN_RENDER_PATH };

    for (auto& arg : args)
        strings.push_back (arg.toStdString());

    std::vector<char*> argv;

    for (auto& string : strings)
        argv.push_back (string.data());

    argv.push_back (nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t defaults;
    sigemptyset (&defaults);
    sigaddset (&defaults, SIGINT);
    sigaddset (&defaults, SIGTERM);
    posix_spawnattr_setsigdefault (&attributes, &defaults);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init (&files);
    posix_spawn_file_actions_addopen (&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    pid_t pid = 0;
    const auto spawned = posix_spawn (&pid, argv[0], &files, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy (&files);
    posix_spawnattr_destroy (&attributes);
    return spawned == 0 ? pid : 0;
}

// Every entry under a folder: the bytes of each file, where each link points,
// the type of anything else.
std::map<std::string, std::string> snapshot (const juce::File& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;

    for (auto& entry : fs::recursive_directory_iterator (folder.getFullPathName().toStdString()))
    {
        const auto status = entry.symlink_status();
        auto& content = entries[entry.path().string()];

        if (fs::is_regular_file (status))
        {
            juce::MemoryBlock bytes;
            juce::File (entry.path().string()).loadFileAsData (bytes);
            content.assign (static_cast<const char*> (bytes.getData()), bytes.getSize());
        }
        else
        {
            content = fs::is_symlink (status) ? "link to " + fs::read_symlink (entry.path()).string()
                                              : "type " + std::to_string ((int) status.type());
        }
    }

    return entries;
}

// The entries added, removed or changed between two snapshots; empty when none.
juce::String changes (const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after)
{
    juce::StringArray changed;

    for (auto& [path, content] : after)
        if (auto found = before.find (path); found == before.end())
            changed.add ("added " + path);
        else if (found->second != content)
            changed.add ("changed " + path);

    for (auto& entry : before)
        if (after.count (entry.first) == 0)
            changed.add ("removed " + entry.first);

    return changed.joinIntoString (", ");
}

// The header fields of a small stereo file, written out as the bytes of a WAV
// or an AIFF file with any of them set apart from what the file holds.
struct CraftedFile
{
    juce::uint16 channels = 2;
    juce::uint16 bits = 16;
    juce::uint32 sampleRate = 44100; // WAV only; AIFF files are at 44100 Hz
    juce::uint32 fmtSize = 16;       // WAV
    juce::uint32 frames = 100;       // AIFF
    juce::uint32 dataSize = 400;     // declared by the data (WAV) or SSND (AIFF) chunk
    juce::uint32 dataFollowing = 400;
    const char* chunkBeforeData = nullptr; // an empty chunk of this ID...
    juce::uint32 chunkBeforeDataSize = 0;  // ...that declares this size
    size_t cutAt = 0;                      // keep only this many bytes (0: all)

    juce::MemoryBlock wav() const
    {
        juce::MemoryOutputStream body;
        body.write ("WAVEfmt ", 8);
        body.writeInt ((int) fmtSize);
        body.writeShort (1);
        body.writeShort ((short) channels);
        body.writeInt ((int) sampleRate);
        body.writeInt ((int) (sampleRate * channels * bits / 8));
        body.writeShort ((short) (channels * bits / 8));
        body.writeShort ((short) bits);
        writeDataChunk (body, "data", dataSize, false);
        return file ("RIFF", body, false);
    }

    juce::MemoryBlock aiff() const
    {
        static const unsigned char rate44100[10] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
        juce::MemoryOutputStream body;
        body.write ("AIFFCOMM", 8);
        body.writeIntBigEndian (18);
        body.writeShortBigEndian ((short) channels);
        body.writeIntBigEndian ((int) frames);
        body.writeShortBigEndian ((short) bits);
        body.write (rate44100, sizeof (rate44100));
        writeDataChunk (body, "SSND", dataSize + 8, true);
        return file ("FORM", body, true);
    }

private:
    void writeDataChunk (juce::MemoryOutputStream& body, const char* id, juce::uint32 size, bool bigEndian) const
    {
        if (chunkBeforeData != nullptr)
        {
            body.write (chunkBeforeData, 4);
            bigEndian ? body.writeIntBigEndian ((int) chunkBeforeDataSize) : body.writeInt ((int) chunkBeforeDataSize);
        }

        body.write (id, 4);
        bigEndian ? body.writeIntBigEndian ((int) size) : body.writeInt ((int) size);

        if (bigEndian)
            body.writeRepeatedByte (0, 8); // SSND's offset and block size

        body.writeRepeatedByte (0, dataFollowing);
    }

    juce::MemoryBlock file (const char* id, const juce::MemoryOutputStream& body, bool bigEndian) const
    {
        juce::MemoryOutputStream bytes;
        bytes.write (id, 4);
        bigEndian ? bytes.writeIntBigEndian ((int) body.getDataSize()) : bytes.writeInt ((int) body.getDataSize());
        bytes << body.getMemoryBlock();
        auto block = bytes.getMemoryBlock();

        if (cutAt > 0)
            block.setSize (cutAt);

        return block;
    }
};

void writeFile (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& buffer,
                double sampleRate, int bits)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
}

std::unique_ptr<juce::AudioFormatReader> openAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
}

class RenderCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A name of its own: cases run at once in separate processes.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("velmorin-render-test-" + juce::Uuid().toString());
        ASSERT_TRUE (folder.createDirectory());
        outputs = folder.getChildFile ("out");
        ASSERT_TRUE (outputs.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File stereoWav (double rate = 44100.0, int numSamples = 22050, int bits = 32)
    {
        const auto file = folder.getChildFile ("stereo" + juce::String (bits) + ".wav");
        EXPECT_TRUE (TestSignal::writeWav (file, TestSignal::make (rate, numSamples), rate, bits).wasOk());
        return file;
    }

    juce::File folder;
    juce::File outputs;
};
} // namespace

TEST_F (RenderCommand, RendersLikeTheInProcessProcessorWithTheSameSettingsAndBlocks)
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 300; // the last of the 74 blocks is shorter
    const auto input = stereoWav (rate, 22050);
    const auto output = outputs.getChildFile ("rendered.wav");

    const juce::StringArray settings { "parGain=-6",  "parStereoWidth=90", "parLoudType=2",
                                       "parActive=1", "parAir=0.3",        "parBass=0.4" };
    auto args = juce::StringArray (input.getFullPathName(), output.getFullPathName(), "--block", "300");
    args.addArray (settings);

    const auto run = runRender (args);
    ASSERT_EQ (run.exitCode, 0) << run.lines.joinIntoString ("\n");

    // The same file through the stand-in in this process.
    const auto registration = HostRegistration::registerPlugin();
    HostStandIn host;
    ASSERT_TRUE (host.instantiate());
    ASSERT_TRUE (host.initialise (rate, blockSize));

    for (auto& setting : settings)
    {
        const auto id = setting.upToFirstOccurrenceOf ("=", false, false);
        for (auto& parameter : registration.parameters)
            if (parameter.id == id)
                host.setParameterNormalised (id,
                                             parameter.range.convertTo0to1 (
                                                 setting.fromFirstOccurrenceOf ("=", false, false).getFloatValue()));
    }

    auto expected = TestSignal::make (rate, 22050);
    float peaks[2] = {};

    for (int start = 0; start < expected.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, expected.getNumSamples() - start);
        juce::AudioBuffer<float> block (expected.getArrayOfWritePointers(), 2, start, length);
        juce::MidiBuffer midi;
        ASSERT_TRUE (host.processBlock (block, midi, false));

        for (int channel = 0; channel < 2; ++channel)
            peaks[channel] = juce::jmax (peaks[channel], block.getMagnitude (channel, 0, length));
    }

    const auto reader = openAudio (output);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->getFormatName(), "WAV file");
    EXPECT_EQ (reader->sampleRate, rate);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);
    ASSERT_EQ (reader->lengthInSamples, expected.getNumSamples());

    juce::AudioBuffer<float> rendered (2, expected.getNumSamples());
    ASSERT_TRUE (reader->read (&rendered, 0, rendered.getNumSamples(), 0, true, true));

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (rendered.getSample (channel, i), expected.getSample (channel, i)) << channel << ", " << i;

    EXPECT_EQ (
        run.lines,
        juce::StringArray ("Wrote " + output.getFullPathName() + " (WAV, 44100 Hz, 32 bit, 0.50 s)",
                           "Peak left:  " + juce::String (juce::Decibels::gainToDecibels (peaks[0]), 2) + " dBFS",
                           "Peak right: " + juce::String (juce::Decibels::gainToDecibels (peaks[1]), 2) + " dBFS"));
    EXPECT_EQ (outputs.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (RenderCommand, WritesTheInputsFormatUnlessABitDepthIsChosen)
{
    const auto signal = TestSignal::make (48000.0, 4800);
    juce::AiffAudioFormat aiff;
    const auto aiffInput = folder.getChildFile ("input.aiff");
    writeFile (aiff, aiffInput, signal, 48000.0, 24);

    struct Case
    {
        juce::File input;
        const char* output;
        const char* bits;
        const char* format;
        unsigned int expectedBits;
    };

    const Case cases[] = {
        { stereoWav (48000.0, 4800, 16), "same.wav", nullptr, "WAV file", 16 },
        { aiffInput, "same.aiff", nullptr, "AIFF file", 24 },
        { stereoWav (48000.0, 4800, 32), "chosen.wav", "16", "WAV file", 16 },
        { aiffInput, "chosen.aif", "8", "AIFF file", 8 },
    };

    for (auto& c : cases)
    {
        const auto output = outputs.getChildFile (c.output);
        juce::StringArray args (c.input.getFullPathName(), output.getFullPathName());

        if (c.bits != nullptr)
            args.addArray (juce::StringArray ("--bits", c.bits));

        const auto run = runRender (args);
        ASSERT_EQ (run.exitCode, 0) << c.output << ": " << run.lines.joinIntoString ("\n");

        const auto reader = openAudio (output);
        ASSERT_NE (reader, nullptr) << c.output;
        EXPECT_EQ (reader->getFormatName(), c.format) << c.output;
        EXPECT_EQ (reader->bitsPerSample, c.expectedBits) << c.output;
        EXPECT_EQ (reader->lengthInSamples, 4800) << c.output;
    }
}

TEST_F (RenderCommand, RefusesBadInputWithOneLineAnExitStatusAndNoOutputFile)
{
    const auto input = stereoWav();
    const auto text = folder.getChildFile ("notes.wav");
    text.replaceWithText ("not audio\n");
    const auto empty = folder.getChildFile ("empty.wav");
    empty.create();

    juce::WavAudioFormat wav;
    const auto mono = folder.getChildFile ("mono.wav");
    writeFile (wav, mono, juce::AudioBuffer<float> (1, 100), 44100.0, 16);
    const auto sixChannels = folder.getChildFile ("six.wav");
    writeFile (wav, sixChannels, juce::AudioBuffer<float> (6, 100), 44100.0, 16);
    juce::AiffAudioFormat aiff;
    const auto aiffInput = folder.getChildFile ("input.aiff");
    writeFile (aiff, aiffInput, TestSignal::make (44100.0, 100), 44100.0, 24);

    // Damaged headers, each a few bytes.
    const auto crafted = [this] (const char* name, const juce::MemoryBlock& bytes)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file.getFullPathName();
    };

    CraftedFile hugeData, headerOnly, hugeFmt, hugeChunk, emptyChunk, manyChannels, noRate, cutInRate, negativeFrames;
    hugeData.dataSize = 0xffffffff;
    headerOnly.dataSize = 17640; // 0.1 s
    headerOnly.dataFollowing = 0;
    hugeFmt.fmtSize = 0x7ffffff0;
    hugeChunk.chunkBeforeData = "LIST";
    hugeChunk.chunkBeforeDataSize = 0xfffffff0;
    emptyChunk.chunkBeforeData = "junk"; // JUCE's reader stops at an empty chunk
    manyChannels.channels = 65535;
    manyChannels.bits = 8;
    noRate.sampleRate = 0;
    cutInRate.cutAt = 31; // three of the rate's ten bytes
    negativeFrames.frames = 0xffffffff;

    const auto hugeDataWav = crafted ("huge-data.wav", hugeData.wav());
    const auto headerOnlyWav = crafted ("header-only.wav", headerOnly.wav());
    const auto hugeFmtWav = crafted ("huge-fmt.wav", hugeFmt.wav());
    const auto hugeChunkWav = crafted ("huge-chunk.wav", hugeChunk.wav());
    const auto emptyChunkWav = crafted ("empty-chunk.wav", emptyChunk.wav());
    const auto manyChannelsWav = crafted ("many-channels.wav", manyChannels.wav());
    const auto noRateWav = crafted ("no-rate.wav", noRate.wav());
    const auto cutInRateAiff = crafted ("cut-in-rate.aiff", cutInRate.aiff());
    const auto negativeFramesAiff = crafted ("negative-frames.aiff", negativeFrames.aiff());

    const auto in = input.getFullPathName();
    const auto out = outputs.getChildFile ("out.wav").getFullPathName();

    // Other names for the input, and outputs that are no plain files. They
    // stand beside the input, where the temporary file would be made.
    const auto symbolicLink = folder.getChildFile ("link.wav");
    ASSERT_TRUE (input.createSymbolicLink (symbolicLink, false));
    const auto hardLink = folder.getChildFile ("hard.wav");
    ASSERT_EQ (::link (in.toRawUTF8(), hardLink.getFullPathName().toRawUTF8()), 0);
    const auto throughParent = juce::File (outputs.getFullPathName() + "/../" + input.getFileName()).getFullPathName();
    const auto fifo = folder.getChildFile ("fifo.wav").getFullPathName();
    ASSERT_EQ (::mkfifo (fifo.toRawUTF8(), 0600), 0);

    struct Case
    {
        const char* what;
        juce::StringArray args;
        int exitCode;
        juce::String message;
        bool underMemcheck = false;
    };

    std::vector<Case> cases = {
        { "missing input",
          { folder.getChildFile ("missing.wav").getFullPathName(), out },
          1,
          "cannot find input file " + folder.getChildFile ("missing.wav").getFullPathName() },
        { "input is a folder",
          { folder.getFullPathName(), out },
          1,
          folder.getFullPathName() + " is a folder, not an audio file" },
        { "input is text",
          { text.getFullPathName(), out },
          1,
          text.getFullPathName() + " is not an audio file that can be read (WAV or AIFF)" },
        { "input is empty",
          { empty.getFullPathName(), out },
          1,
          empty.getFullPathName() + " is not an audio file that can be read (WAV or AIFF)" },
        { "mono input",
          { mono.getFullPathName(), out },
          1,
          mono.getFullPathName() + " has 1 channel; it must be stereo" },
        { "six-channel input",
          { sixChannels.getFullPathName(), out },
          1,
          sixChannels.getFullPathName() + " has 6 channels; it must be stereo" },
        { "unknown ID",
          { in, out, "parVolume=1" },
          2,
          "unknown parameter ID 'parVolume' (known: parGain, parStereoWidth, parLoudType, parActive, parAir, parBass)" },
        { "ID in other case",
          { in, out, "pargain=1" },
          2,
          "unknown parameter ID 'pargain' (known: parGain, parStereoWidth, parLoudType, parActive, parAir, parBass)" },
        { "setting without a value", { in, out, "parGain" }, 2, "expected a parameter setting ID=VALUE, not 'parGain'" },
        { "value not a number", { in, out, "parGain=loud" }, 2, "value of parGain is not a number: 'loud'" },
        { "value with trailing text", { in, out, "parGain=3dB" }, 2, "value of parGain is not a number: '3dB'" },
        { "empty value", { in, out, "parBass=" }, 2, "value of parBass is not a number: ''" },
        { "infinite value", { in, out, "parAir=inf" }, 2, "value of parAir is not a number: 'inf'" },
        { "value above the range", { in, out, "parGain=12.5" }, 2, "parGain must be from -100 to 12 dB, not 12.5" },
        { "value below the range",
          { in, out, "parStereoWidth=-1" },
          2,
          "parStereoWidth must be from 0 to 100 %, not -1" },
        { "loud type between steps",
          { in, out, "parLoudType=2.5" },
          2,
          "parLoudType must be a whole number from 1 to 5, not 2.5" },
        { "setting given twice", { in, out, "parAir=0.1", "parAir=0.2" }, 2, "parameter parAir is given twice" },
        { "output folder missing",
          { in, folder.getChildFile ("nowhere/out.wav").getFullPathName() },
          1,
          "cannot write " + folder.getChildFile ("nowhere/out.wav").getFullPathName() + ": folder "
              + folder.getChildFile ("nowhere").getFullPathName() + " does not exist" },
        { "output is a folder",
          { in, outputs.getFullPathName() },
          1,
          "cannot write " + outputs.getFullPathName() + ": it is a folder" },
        { "output where no file can be made",
          { in, "/proc/velmorin-out.wav" },
          1,
          "cannot write /proc/velmorin-out.wav: " },
        { "output named for another format",
          { in, outputs.getChildFile ("out.aiff").getFullPathName() },
          2,
          "output out.aiff is named for AIFF, but the output is written as WAV like the input; name it out.wav" },
        { "bit depth the format lacks",
          { aiffInput.getFullPathName(), outputs.getChildFile ("out.aiff").getFullPathName(), "--bits", "32" },
          2,
          "AIFF can be written with 8, 16, 24 bits, not 32" },
        { "bit depth nobody writes", { in, out, "--bits=12" }, 2, "bit depth must be 8, 16, 24 or 32, not '12'" },
        { "block size zero",
          { in, out, "--block", "0" },
          2,
          "block size must be a whole number from 1 to 65536, not '0'" },
        { "block size negative",
          { in, out, "--block=-64" },
          2,
          "block size must be a whole number from 1 to 65536, not '-64'" },
        { "block size not whole",
          { in, out, "--block=1.5" },
          2,
          "block size must be a whole number from 1 to 65536, not '1.5'" },
        { "block size too large",
          { in, out, "--block=65537" },
          2,
          "block size must be a whole number from 1 to 65536, not '65537'" },
        { "block size not a number",
          { in, out, "--block=big" },
          2,
          "block size must be a whole number from 1 to 65536, not 'big'" },
        { "block size missing", { in, out, "--block" }, 2, "option --block needs a value" },
        { "unknown option", { in, out, "--gain=3" }, 2, "unknown option --gain (see --help)" },
        { "no output", { in }, 2, "expected an input file and an output file (see --help)" },
        { "output is the input", { in, in }, 1, "cannot write " + in + ": it is the input file " + in },
        { "output is a symbolic link to the input",
          { in, symbolicLink.getFullPathName() },
          1,
          "cannot write " + symbolicLink.getFullPathName() + ": it is the input file " + in },
        { "output is a hard link to the input",
          { in, hardLink.getFullPathName() },
          1,
          "cannot write " + hardLink.getFullPathName() + ": it is the input file " + in },
        { "output is the input through ..",
          { in, throughParent },
          1,
          "cannot write " + throughParent + ": it is the input file " + in },
        { "output is a FIFO", { in, fifo }, 1, "cannot write " + fifo + ": it is a FIFO, not a regular file" },
        { "data chunk of 0xFFFFFFFF bytes",
          { hugeDataWav, out },
          1,
          hugeDataWav + " has a damaged header: its data chunk declares 4294967295 bytes, but only 400 follow",
          true },
        { "header-only WAV",
          { headerOnlyWav, out },
          1,
          headerOnlyWav + " has a damaged header: its data chunk declares 17640 bytes, but only 0 follow",
          true },
        { "fmt chunk of 0x7FFFFFF0 bytes",
          { hugeFmtWav, out },
          1,
          hugeFmtWav + " has a damaged header: its fmt chunk declares 2147483632 bytes, but only 424 follow",
          true },
        { "chunk of 0xFFFFFFF0 bytes",
          { hugeChunkWav, out },
          1,
          hugeChunkWav + " has a damaged header: its LIST chunk declares 4294967280 bytes, but only 408 follow",
          true },
        { "empty chunk before the data",
          { emptyChunkWav, out },
          1,
          emptyChunkWav
              + " is laid out in a way that cannot be read: the reader finds 0 frames where the header declares 100",
          true },
        { "65535 channels",
          { manyChannelsWav, out },
          1,
          manyChannelsWav + " has 65535 channels; it must be stereo",
          true },
        { "sample rate 0",
          { noRateWav, out },
          1,
          noRateWav + " has a damaged header: its sample rate (0 Hz) is outside 1 Hz to 1 MHz",
          true },
        { "AIFF cut inside its sample rate",
          { cutInRateAiff, outputs.getChildFile ("out.aiff").getFullPathName() },
          1,
          cutInRateAiff + " has a damaged header: its COMM chunk declares 18 bytes, but only 11 follow",
          true },
        { "AIFF of 0xFFFFFFFF (-1) frames",
          { negativeFramesAiff, outputs.getChildFile ("out.aiff").getFullPathName() },
          1,
          negativeFramesAiff
              + " has a damaged header: it declares 4294967295 frames (17179869180 bytes), but its SSND chunk holds 400 bytes",
          true },
    };

    // A character device where the test may make one (as root, outside some containers).
    const auto device = folder.getChildFile ("device.wav").getFullPathName();

    if (::mknod (device.toRawUTF8(), S_IFCHR | 0600, makedev (1, 3)) == 0) // what /dev/null is
        cases.push_back ({ "output is a character device",
                           { in, device },
                           1,
                           "cannot write " + device + ": it is a character device, not a regular file" });
    else
        std::cout << "[ NOTE     ] no character device can be made here (" << std::strerror (errno)
                  << "); the output-is-a-device case is left out" << std::endl;

    // No case may change, add or remove anything: not the input, not an existing output.
    const auto before = snapshot (folder);

    for (auto& c : cases)
    {
        const auto run = c.underMemcheck ? runRenderUnderMemcheck (c.args) : runRender (c.args);

        EXPECT_EQ (run.exitCode, c.exitCode) << c.what;
        EXPECT_EQ (run.lines.size(), 1) << c.what << ":\n" << run.lines.joinIntoString ("\n");
        EXPECT_TRUE (run.lines[0].startsWith ("velmorin-render: " + c.message)) << c.what << ": " << run.lines[0];
        EXPECT_EQ (outputs.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << c.what;
        EXPECT_FALSE (folder.getChildFile ("nowhere").exists()) << c.what;
        EXPECT_EQ (changes (before, snapshot (folder)), "") << c.what;
    }
}

TEST_F (RenderCommand, AFailedRunLeavesAnExistingOutputAsItWas)
{
    const auto output = outputs.getChildFile ("kept.wav");
    ASSERT_TRUE (output.replaceWithText ("an earlier result"));

    const auto run = runRender ({ folder.getChildFile ("missing.wav").getFullPathName(), output.getFullPathName() });

    EXPECT_EQ (run.exitCode, 1);
    EXPECT_EQ (output.loadFileAsString(), "an earlier result");
    EXPECT_EQ (outputs.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (RenderCommand, ReplacesAnExistingOutputOnlyWithOneWholeFile)
{
    const auto input = stereoWav (48000.0, 144000, 24); // 3 s
    const auto output = outputs.getChildFile ("kept.wav");
    juce::WavAudioFormat wav;
    writeFile (wav, output, TestSignal::make (48000.0, 480000), 48000.0, 24); // a longer earlier result

    // Written in place, the new file would leave the old one's tail behind it.
    auto run = runRender ({ input.getFullPathName(), output.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.lines.joinIntoString ("\n");

    juce::MemoryBlock rendered;
    ASSERT_TRUE (output.loadFileAsData (rendered));
    ASSERT_GT (rendered.getSize(), 44u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (rendered.begin() + 4) + 8u, rendered.getSize());
    const auto reader = openAudio (output);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 144000);

    // With a file size limit just under the output's size, the last buffered
    // write reaches the disk only in part: that is a failure, and the earlier
    // output stays as it was.
    const auto limitKiB = juce::String ((rendered.getSize() - 1) / 1024);
    run = runCommand ({ "/bin/bash", "-c", "trap '' XFSZ; ulimit -f " + limitKiB + " && exec \"$@\"", "bash",
                        VELMORIN_RENDER_PATH, input.getFullPathName(), output.getFullPathName(), "parGain=-6" });

    EXPECT_EQ (run.exitCode, 1);
    ASSERT_EQ (run.lines.size(), 1) << run.lines.joinIntoString ("\n");
    EXPECT_TRUE (run.lines[0].startsWith ("velmorin-render: cannot write " + output.getFullPathName() + ": only "))
        << run.lines[0];
    juce::MemoryBlock kept;
    ASSERT_TRUE (output.loadFileAsData (kept));
    EXPECT_TRUE (kept == rendered);
    EXPECT_EQ (outputs.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (RenderCommand, AnInterruptedRenderRemovesItsTemporaryFileAndKeepsTheOutput)
{
    // Ten minutes of silence, made at once as a header and a sparse file; it
    // takes seconds to render.
    CraftedFile silence;
    silence.sampleRate = 48000;
    silence.dataSize = 48000 * 600 * 4;
    silence.dataFollowing = 0;
    const auto header = silence.wav();
    const auto input = folder.getChildFile ("long.wav");
    ASSERT_TRUE (input.replaceWithData (header.getData(), header.getSize()));
    ASSERT_EQ (::truncate (input.getFullPathName().toRawUTF8(), (off_t) (header.getSize() + silence.dataSize)), 0);

    const auto output = outputs.getChildFile ("kept.wav");
    ASSERT_TRUE (output.replaceWithText ("an earlier result"));

    for (const int signalNumber : { SIGINT, SIGTERM })
    {
        const auto pid = spawnRender ({ input.getFullPathName(), output.getFullPathName() });
        ASSERT_GT (pid, 0);

        // Signalled while the temporary file is being written, a megabyte in.
        const auto writing = [&]
        {
            for (auto& file : outputs.findChildFiles (juce::File::findFiles, false))
                if (file != output && file.getSize() > (1 << 20))
                    return true;

            return false;
        };

        for (const auto deadline = juce::Time::getMillisecondCounter() + 60000;
             ! writing() && juce::Time::getMillisecondCounter() < deadline;)
            juce::Thread::sleep (5);

        EXPECT_TRUE (writing()) << "no temporary file is being written";
        ASSERT_EQ (::kill (pid, signalNumber), 0);
        int status = 0;
        ASSERT_EQ (::waitpid (pid, &status, 0), pid);

        EXPECT_TRUE (WIFEXITED (status)) << signalNumber;
        EXPECT_EQ (WEXITSTATUS (status), 128 + signalNumber);
        EXPECT_EQ (output.loadFileAsString(), "an earlier result") << signalNumber;
        EXPECT_EQ (outputs.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << signalNumber;
    }
}
