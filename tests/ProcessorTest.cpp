/*
 * Tests the audio processor's fixed surface: which bus layouts it accepts, the constant answers it
 * gives a host, the factory function, that processBlock changes audio in place with MIDI making no
 * difference, and the identity macros the build defines. layoutOf builds the layouts for the bus
 * table, and every test makes its own processor.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"

namespace
{
using Set = juce::AudioChannelSet;

// Copies the channel sets into the layout's input and output bus arrays in order. An empty vector
// gives a layout with no bus on that side.
juce::AudioProcessor::BusesLayout layoutOf (std::vector<Set> inputs, std::vector<Set> outputs)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.addArray (inputs.data(), (int) inputs.size());
    layout.outputBuses.addArray (outputs.data(), (int) outputs.size());
    return layout;
}
} // namespace

TEST (Processor, acceptsOnlyStereoInToStereoOut)
{
    struct Row
    {
        const char* what;
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
    };
    // Only one stereo input bus to one stereo output bus is accepted. The other rows vary the
    // channel count, the channel sets, disabled buses and missing buses.
    const Row rows[] = {
        { "stereo to stereo", layoutOf ({ Set::stereo() }, { Set::stereo() }), true },
        { "mono to mono", layoutOf ({ Set::mono() }, { Set::mono() }), false },
        { "stereo to mono", layoutOf ({ Set::stereo() }, { Set::mono() }), false },
        { "mono to stereo", layoutOf ({ Set::mono() }, { Set::stereo() }), false },
        { "disabled in to stereo", layoutOf ({ Set::disabled() }, { Set::stereo() }), false },
        { "stereo to no output bus", layoutOf ({ Set::stereo() }, {}), false },
        { "5.1 to 5.1", layoutOf ({ Set::create5point1() }, { Set::create5point1() }), false },
        { "stereo to quadraphonic", layoutOf ({ Set::stereo() }, { Set::quadraphonic() }), false },
        { "no input bus to stereo", layoutOf ({}, { Set::stereo() }), false },
    };

    VelmorinAudioProcessor processor;
    for (const auto& row : rows)
        EXPECT_EQ (processor.checkBusesLayoutSupported (row.layout), row.accepted) << row.what;

    // The processor starts in the accepted layout: two channels each way, on buses named Input and
    // Output.
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
}

TEST (Processor, givesItsFixedAnswers)
{
    VelmorinAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Velmorin");
    EXPECT_EQ (processor.getAlternateDisplayNames(), juce::StringArray ("Velmorin"));
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_TRUE (processor.hasEditor());

    // A single program: any index gives an empty name, and asking for another program leaves
    // program 0 current.
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_EQ (processor.getProgramName (7), "");
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

TEST (Processor, createPluginFilterMakesAProcessor)
{
    std::unique_ptr<juce::AudioProcessor> made (createPluginFilter());
    ASSERT_NE (dynamic_cast<VelmorinAudioProcessor*> (made.get()), nullptr);
}

TEST (Processor, processBlockRunsTheEngineInPlaceAndIgnoresMidi)
{
    // Two processors prepared the same way at 48 kHz with 64-sample blocks, so any difference
    // between them can only come from the MIDI one of them gets.
    VelmorinAudioProcessor withMidi, without;
    withMidi.prepareToPlay (48000.0, 64);
    without.prepareToPlay (48000.0, 64);

    juce::AudioBuffer<float> a (2, 64), b (2, 64);
    for (int i = 0; i < 64; ++i)
    {
        a.setSample (0, i, std::sin ((float) i * 0.3f) * 0.8f);
        a.setSample (1, i, std::cos ((float) i * 0.2f) * 0.6f);
    }
    // b starts as an exact copy of a, so the exact float comparison below holds only if the MIDI
    // events change nothing.
    b.makeCopyOf (a);

    juce::MidiBuffer midi, none;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 0), 10);

    // processBlock writes its result back into the buffer it is given, and the buffers are
    // compared afterwards.
    withMidi.processBlock (a, midi);
    without.processBlock (b, none);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i));

    // The start values widen the image, so the block did change.
    EXPECT_GT (withMidi.engine.peakLeft.load(), 0.0f);
}

TEST (Processor, declaresItsIdentity)
{
    // These macros come from the build configuration and are compared as compiled in.
    EXPECT_STREQ (JucePlugin_Name, "Velmorin");
    EXPECT_STREQ (JucePlugin_Manufacturer, "Tarnwick");
    EXPECT_STREQ (JucePlugin_Desc, "Velmorin");          // the package name the host shows
    EXPECT_EQ (JucePlugin_ManufacturerCode, 0x54775477); // 'TwTw'
    EXPECT_EQ (JucePlugin_PluginCode, 0x56654d6f);       // 'VeMo'
    // The version code packs the three parts of the version string into one byte each.
    EXPECT_EQ (JucePlugin_VersionCode, 0x30100);
    EXPECT_STREQ (JucePlugin_VersionString, "3.1.0");
    EXPECT_EQ (JucePlugin_AAXCategory, 0x2201); // effect, sound field, EQ
    EXPECT_STREQ (JUCE_STRINGIFY (JucePlugin_AAXIdentifier), "com.tarnwick.velmorin");
    EXPECT_EQ (JucePlugin_WantsMidiInput, 1);
    EXPECT_EQ (JucePlugin_ProducesMidiOutput, 0);
    EXPECT_EQ (JucePlugin_IsSynth, 0);
    EXPECT_EQ (JucePlugin_AAXDisableBypass, 0); // the host may bypass it
}
