// The built VST3 and LV2 bundles in JUCE's own plug-in host: what a host
// sees of them, and that they render exactly what the processor renders in
// process (through velmorin-render) for the same settings and blocks.

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include "AllocationCounter.h"
#include "HostedPlugin.h"
#include "tests/JuceTestEnvironment.h"
#include "processor/ParameterIds.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int numBlocks = 40;

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new JuceTestEnvironment());

struct ExpectedParameter
{
    const char* id;
    const char* name;
    float minimum;
    float maximum;
    float defaultValue; // the declared default, real units
};

const ExpectedParameter expectedParameters[] = {
    { ParameterIds::gain, "Gain", -100.0f, 12.0f, 0.0f },
    { ParameterIds::stereoWidth, "Stereo Width", 0.0f, 100.0f, 50.0f },
    { ParameterIds::loudType, "Loud Type", 1.0f, 5.0f, 1.0f },
    { ParameterIds::active, "Active", 0.0f, 1.0f, 0.5f },
    { ParameterIds::air, "Air", 0.0f, 1.0f, 0.0f },
    { ParameterIds::bass, "Bass", 0.0f, 1.0f, 0.0f },
};

// Real values that an LV2 host's linear mapping of the range carries over
// exactly (-16 dB is 0.75 of -100..12), so both formats get the same setting.
const std::pair<const char*, const char*> settings[] = {
    { ParameterIds::gain, "-16" }, { ParameterIds::stereoWidth, "80" }, { ParameterIds::loudType, "4" },
    { ParameterIds::active, "1" }, { ParameterIds::air, "0.25" },       { ParameterIds::bass, "0.5" },
};

float realValueOf (const juce::AudioProcessorParameter& parameter, float normalised)
{
    return parameter.getText (normalised, 64).getFloatValue();
}

// A block of silence, then tones and noise that differ left and right.
juce::AudioBuffer<float> makeInput()
{
    juce::AudioBuffer<float> input (2, numBlocks * blockSize);
    input.clear();
    juce::Random random (3);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = blockSize; i < input.getNumSamples(); ++i)
        {
            const auto t = i / sampleRate;
            const auto tone = 0.3 * std::sin (juce::MathConstants<double>::twoPi * (channel == 0 ? 90.0 : 700.0) * t)
                + 0.1 * std::sin (juce::MathConstants<double>::twoPi * 16500.0 * t);
            input.setSample (channel, i, (float) (tone + 0.05 * (random.nextDouble() - 0.5)));
        }

    return input;
}

// The in-process processor's output for the same input, settings and blocks.
juce::AudioBuffer<float> renderInProcess (const juce::AudioBuffer<float>& input)
{
    // A name of its own: cases run at once in separate processes.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("velmorin-realhost-" + juce::Uuid().toString());
    folder.createDirectory();
    const auto inputFile = folder.getChildFile ("input.wav");
    const auto outputFile = folder.getChildFile ("output.wav");
    juce::AudioBuffer<float> output;

    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (inputFile), sampleRate, 2, 32, {}, 0));
        writer->writeFromAudioSampleBuffer (input, 0, input.getNumSamples());
    }

    juce::StringArray command (VELMORIN_RENDER_PATH, inputFile.getFullPathName(), outputFile.getFullPathName(),
                               "--block", juce::String (blockSize));

    for (auto& [id, value] : settings)
        command.add (juce::String (id) + "=" + value);

    juce::ChildProcess render;

    if (render.start (command))
    {
        const auto printed = render.readAllProcessOutput();
        render.waitForProcessToFinish (120000);
        EXPECT_EQ (render.getExitCode(), 0u) << printed;
    }

    juce::WavAudioFormat wav;

    if (std::unique_ptr<juce::AudioFormatReader> reader {
            wav.createReaderFor (new juce::FileInputStream (outputFile), true) })
    {
        output.setSize (2, (int) reader->lengthInSamples);
        reader->read (&output, 0, output.getNumSamples(), 0, true, true);
    }

    folder.deleteRecursively();
    return output;
}

class RealHost : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        plugin = HostedPlugin::load (GetParam(), sampleRate, blockSize);
        ASSERT_NE (plugin.instance, nullptr) << plugin.error;
        plugin.instance->prepareToPlay (sampleRate, blockSize);
    }

    void TearDown() override
    {
        if (plugin.instance != nullptr)
            plugin.instance->releaseResources();
    }

    HostedPlugin plugin;
};
} // namespace

TEST_P (RealHost, AHostSeesItsIdentityStereoBusesNoLatencyAndTheSixParameters)
{
    auto& instance = *plugin.instance;

    EXPECT_EQ (instance.getName(), "Velmorin");
    EXPECT_EQ (plugin.description.manufacturerName, "Tarnwick");
    EXPECT_EQ (instance.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (instance.getMainBusNumOutputChannels(), 2);
    EXPECT_EQ (instance.getBusesLayout().getMainInputChannelSet(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (instance.getBusesLayout().getMainOutputChannelSet(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (instance.getLatencySamples(), 0);

    for (auto& expected : expectedParameters)
    {
        const auto* parameter = plugin.parameter (expected.id);
        ASSERT_NE (parameter, nullptr) << expected.id;

        EXPECT_EQ (parameter->getName (64), expected.name) << expected.id;
        EXPECT_NEAR (realValueOf (*parameter, 0.0f), expected.minimum, 1.0e-4f) << expected.id;
        EXPECT_NEAR (realValueOf (*parameter, 1.0f), expected.maximum, 1.0e-4f) << expected.id;
        EXPECT_NEAR (realValueOf (*parameter, parameter->getDefaultValue()), expected.defaultValue, 1.0e-4f)
            << expected.id;
    }

    // Anything more is the format's own bypass switch; MIDI input reaches the
    // plug-in as events, never as extra parameters.
    int ours = 0;

    for (auto* parameter : instance.getParameters())
    {
        const auto isOurs = std::any_of (std::begin (expectedParameters), std::end (expectedParameters),
                                         [&] (auto& expected) { return plugin.parameter (expected.id) == parameter; });
        const auto isFormats = parameter == instance.getBypassParameter();
        ours += isOurs ? 1 : 0;
        EXPECT_TRUE (isOurs || isFormats) << parameter->getName (64);
    }

    EXPECT_EQ (ours, (int) std::size (expectedParameters));

    EXPECT_EQ (instance.getParameters().size(), 7) << "the six and the format's bypass";
    EXPECT_NE (instance.getBypassParameter(), nullptr);
    EXPECT_TRUE (instance.acceptsMidi());
}

TEST_P (RealHost, ProcessesBlocksWithoutAllocating)
{
    auto& instance = *plugin.instance;
    auto audio = makeInput();
    juce::MidiBuffer midi;

    auto processAll = [&]
    {
        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, blockSize);
            instance.processBlock (block, midi);
        }
    };

    // The first blocks may still settle the host's and the wrapper's own buffers.
    processAll();

    long allocations = 0;

    for (int pass = 0; pass < 10; ++pass)
    {
        const AllocationCounter counter;
        processAll();
        allocations += counter.count();
    }

    EXPECT_EQ (allocations, 0) << GetParam() << ": over " << 10 * numBlocks << " blocks";
}

TEST_P (RealHost, RendersExactlyWhatTheInProcessProcessorRendersForTheSameSettings)
{
    auto& instance = *plugin.instance;
    const auto input = makeInput();
    const auto expected = renderInProcess (input);
    ASSERT_EQ (expected.getNumSamples(), input.getNumSamples());

    for (auto& [id, value] : settings)
    {
        auto* parameter = plugin.parameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValue (parameter->getValueForText (value));
        EXPECT_NEAR (realValueOf (*parameter, parameter->getValue()), juce::String (value).getFloatValue(), 1.0e-4f)
            << id;
    }

    auto output = input;
    juce::MidiBuffer midi;

    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, blockSize);
        instance.processBlock (block, midi);
    }

    EXPECT_EQ (instance.getLatencySamples(), 0);

    // JUCE's LV2 host may hand a parameter change over one block late; the
    // leading block of silence leaves the engine in the same state whatever
    // the settings, so everything after it must match to the bit.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = blockSize; i < output.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (channel, i), expected.getSample (channel, i))
                << GetParam() << ": channel " << channel << ", sample " << i;
}

INSTANTIATE_TEST_SUITE_P (BuiltBundles, RealHost, ::testing::Values ("VST3", "LV2"));
