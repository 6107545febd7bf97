#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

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

// Runs the built velmorin-render. Debug builds of JUCE print their version
// on start-up; that line is JUCE's, not the tool's, and is left out.
Run runRender (const juce::StringArray& args)
{
    juce::StringArray command (VELMORIN_RENDER_PATH);
    command.addArray (args);

    juce::ChildProcess process;
    Run run;

    if (! process.start (command))
        return run;

    run.lines.addLines (process.readAllProcessOutput().trimEnd());
    run.lines.removeEmptyStrings();
    run.lines.removeString ("JUCE v" JUCE_STRINGIFY (JUCE_MAJOR_VERSION) "." JUCE_STRINGIFY (JUCE_MINOR_VERSION)
                            "." JUCE_STRINGIFY (JUCE_BUILDNUMBER));

    if (process.waitForProcessToFinish (120000))
        run.exitCode = (int) process.getExitCode();

    return run;
}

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
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("velmorin-render-test", "");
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

    const juce::StringArray settings { "parGain=-6", "parStereoWidth=90", "parLoudType=2",
                                       "parActive=1", "parAir=0.3", "parBass=0.4" };
    auto args = juce::StringArray (input.getFullPathName(), output.getFullPathName(), "--block", "300");
    args.addArray (settings);

    const auto run = runRender (args);
    ASSERT_EQ (run.exitCode, 0) << run.lines.joinIntoString ("\n");

    // The same file through the stand-in in this process.
    const auto registration = HostStandIn::registerPlugin();
    HostStandIn host;
    ASSERT_TRUE (host.instantiate());
    ASSERT_TRUE (host.initialise (rate, blockSize));

    for (auto& setting : settings)
    {
        const auto id = setting.upToFirstOccurrenceOf ("=", false, false);
        for (auto& parameter : registration.parameters)
            if (parameter.id == id)
                host.setParameterNormalised (id, parameter.range.convertTo0to1 (setting.fromFirstOccurrenceOf ("=", false, false).getFloatValue()));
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

    EXPECT_EQ (run.lines, juce::StringArray ("Wrote " + output.getFullPathName() + " (WAV, 44100 Hz, 32 bit, 0.50 s)",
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

    const auto in = input.getFullPathName();
    const auto out = outputs.getChildFile ("out.wav").getFullPathName();

    struct Case
    {
        const char* what;
        juce::StringArray args;
        int exitCode;
        juce::String message;
    };

    const Case cases[] = {
        { "missing input", { folder.getChildFile ("missing.wav").getFullPathName(), out }, 1,
          "cannot find input file " + folder.getChildFile ("missing.wav").getFullPathName() },
        { "input is a folder", { folder.getFullPathName(), out }, 1,
          folder.getFullPathName() + " is a folder, not an audio file" },
        { "input is text", { text.getFullPathName(), out }, 1,
          text.getFullPathName() + " is not an audio file that can be read (WAV or AIFF)" },
        { "input is empty", { empty.getFullPathName(), out }, 1,
          empty.getFullPathName() + " is not an audio file that can be read (WAV or AIFF)" },
        { "mono input", { mono.getFullPathName(), out }, 1, mono.getFullPathName() + " has 1 channel; it must be stereo" },
        { "six-channel input", { sixChannels.getFullPathName(), out }, 1,
          sixChannels.getFullPathName() + " has 6 channels; it must be stereo" },
        { "unknown ID", { in, out, "parVolume=1" }, 2,
          "unknown parameter ID 'parVolume' (known: parGain, parStereoWidth, parLoudType, parActive, parAir, parBass)" },
        { "ID in other case", { in, out, "pargain=1" }, 2,
          "unknown parameter ID 'pargain' (known: parGain, parStereoWidth, parLoudType, parActive, parAir, parBass)" },
        { "setting without a value", { in, out, "parGain" }, 2, "expected a parameter setting ID=VALUE, not 'parGain'" },
        { "value not a number", { in, out, "parGain=loud" }, 2, "value of parGain is not a number: 'loud'" },
        { "value with trailing text", { in, out, "parGain=3dB" }, 2, "value of parGain is not a number: '3dB'" },
        { "empty value", { in, out, "parBass=" }, 2, "value of parBass is not a number: ''" },
        { "infinite value", { in, out, "parAir=inf" }, 2, "value of parAir is not a number: 'inf'" },
        { "value above the range", { in, out, "parGain=12.5" }, 2, "parGain must be from -100 to 12 dB, not 12.5" },
        { "value below the range", { in, out, "parStereoWidth=-1" }, 2, "parStereoWidth must be from 0 to 100 %, not -1" },
        { "loud type between steps", { in, out, "parLoudType=2.5" }, 2, "parLoudType must be a whole number from 1 to 5, not 2.5" },
        { "setting given twice", { in, out, "parAir=0.1", "parAir=0.2" }, 2, "parameter parAir is given twice" },
        { "output folder missing", { in, folder.getChildFile ("nowhere/out.wav").getFullPathName() }, 1,
          "cannot write " + folder.getChildFile ("nowhere/out.wav").getFullPathName() + ": folder "
              + folder.getChildFile ("nowhere").getFullPathName() + " does not exist" },
        { "output is a folder", { in, outputs.getFullPathName() }, 1,
          "cannot write " + outputs.getFullPathName() + ": it is a folder" },
        { "output where no file can be made", { in, "/proc/velmorin-out.wav" }, 1, "cannot write /proc/velmorin-out.wav: " },
        { "output named for another format", { in, outputs.getChildFile ("out.aiff").getFullPathName() }, 2,
          "output out.aiff is named for AIFF, but the output is written as WAV like the input; name it out.wav" },
        { "bit depth the format lacks", { aiffInput.getFullPathName(), outputs.getChildFile ("out.aiff").getFullPathName(), "--bits", "32" }, 2,
          "AIFF can be written with 8, 16, 24 bits, not 32" },
        { "bit depth nobody writes", { in, out, "--bits=12" }, 2, "bit depth must be 8, 16, 24 or 32, not '12'" },
        { "block size zero", { in, out, "--block", "0" }, 2, "block size must be a whole number from 1 to 65536, not '0'" },
        { "block size negative", { in, out, "--block=-64" }, 2, "block size must be a whole number from 1 to 65536, not '-64'" },
        { "block size not whole", { in, out, "--block=1.5" }, 2, "block size must be a whole number from 1 to 65536, not '1.5'" },
        { "block size too large", { in, out, "--block=65537" }, 2, "block size must be a whole number from 1 to 65536, not '65537'" },
        { "block size not a number", { in, out, "--block=big" }, 2, "block size must be a whole number from 1 to 65536, not 'big'" },
        { "block size missing", { in, out, "--block" }, 2, "option --block needs a value" },
        { "unknown option", { in, out, "--gain=3" }, 2, "unknown option --gain (see --help)" },
        { "no output", { in }, 2, "expected an input file and an output file (see --help)" },
    };

    for (auto& c : cases)
    {
        const auto run = runRender (c.args);

        EXPECT_EQ (run.exitCode, c.exitCode) << c.what;
        ASSERT_EQ (run.lines.size(), 1) << c.what << ":\n" << run.lines.joinIntoString ("\n");
        EXPECT_TRUE (run.lines[0].startsWith ("velmorin-render: " + c.message)) << c.what << ": " << run.lines[0];
        EXPECT_EQ (outputs.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << c.what;
        EXPECT_FALSE (folder.getChildFile ("nowhere").exists()) << c.what;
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
