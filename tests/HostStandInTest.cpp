/*
 * Checks the registration and drives the processor through HostStandIn the way a host would. A
 * host is instantiated, then initialised with a sample rate and a largest block size. After that
 * it publishes the processor's parameters plus its own bypass, processes blocks, takes parameter
 * values from automation or from editor gestures, and saves and loads chunks. RunningHost gives
 * the tests an initialised host whose settings make the processing audible, so a bypassed block
 * can be told apart from a processed one. The helpers compare buffers bit for bit and cut slices
 * of a longer test signal.
 */
#include <gtest/gtest.h>

#include <thread>

#include "HostRegistration.h"
#include "HostStandIn.h"
#include "TestSignal.h"
#include "processor/GainMapping.h"
#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"

namespace
{
// The same rate is used for each host and each test signal, so their outputs can be compared
// sample for sample.
constexpr double sampleRate = 48000.0;

// Exact comparison of the raw bytes through memcmp, so even a rounding difference counts, and +0
// and -0 count as different. Buffers whose channel or sample counts differ never match.
bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        if (std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel),
                         sizeof (float) * (size_t) a.getNumSamples())
            != 0)
            return false;

    return true;
}

// Copies `length` samples starting at `start` from each channel into a new buffer. For example,
// slice (signal, 256, 512) holds samples 256 to 767.
juce::AudioBuffer<float> slice (const juce::AudioBuffer<float>& source, int start, int length)
{
    juce::AudioBuffer<float> result (source.getNumChannels(), length);

    for (int channel = 0; channel < source.getNumChannels(); ++channel)
        result.copyFrom (channel, 0, source, channel, start, length);

    return result;
}

// A running instance with settings that make every stage of the chain audible.
struct RunningHost
{
    // Failures are recorded with EXPECT, so setup carries on and the test reports them. The
    // normalised values below are non-default settings for width, gain, loud type, bass and air.
    explicit RunningHost (int maximumBlockSize = 512)
    {
        EXPECT_TRUE (host.instantiate());
        EXPECT_TRUE (host.initialise (sampleRate, maximumBlockSize));
        host.setParameterNormalised (ParameterIds::stereoWidth, 0.9f);
        host.setParameterNormalised (ParameterIds::gain, 0.7f);
        host.setParameterNormalised (ParameterIds::loudType, 0.25f);
        host.setParameterNormalised (ParameterIds::bass, 1.0f);
        host.setParameterNormalised (ParameterIds::air, 0.5f);
    }

    // Takes the block by value, processes it in place with an empty MIDI buffer, and returns the
    // processed copy, so the caller's input stays intact.
    juce::AudioBuffer<float> run (juce::AudioBuffer<float> block, bool bypassed = false)
    {
        juce::MidiBuffer midi;
        EXPECT_TRUE (host.processBlock (block, midi, bypassed));
        return block;
    }

    HostStandIn host;
};
} // namespace

// The registration must describe one stereo-in, stereo-out component that accepts MIDI. Its
// parameters must appear in the same order as ParameterIds::all.
TEST (HostStandInRegistration, RegistersOneStereoToStereoComponentWithTheSixParameters)
{
    const auto registration = HostRegistration::registerPlugin();

    ASSERT_EQ (registration.components.size(), 1u);
    EXPECT_EQ (registration.components[0].input, juce::AudioChannelSet::stereo());
    EXPECT_EQ (registration.components[0].output, juce::AudioChannelSet::stereo());

    EXPECT_EQ (registration.names, juce::StringArray ("Velmorin"));
    EXPECT_EQ (registration.manufacturer, "Tarnwick");
    EXPECT_TRUE (registration.midiInput);

    // The parameter count and order must match the ID list exactly, so the ID list is the single
    // source for both.
    ASSERT_EQ (registration.parameters.size(), std::size (ParameterIds::all));
    for (size_t i = 0; i < registration.parameters.size(); ++i)
        EXPECT_EQ (registration.parameters[i].id, ParameterIds::all[i]);
}

// Nothing is published before initialise. After it come the six parameters in ID order, then the
// host's own bypass last.
TEST (HostStandIn, InitialisePublishesTheSixParametersThenTheHostsBypassAtTheirDeclaredDefaults)
{
    HostStandIn host;
    ASSERT_TRUE (host.instantiate());
    EXPECT_TRUE (host.publishedParameters().empty());
    ASSERT_TRUE (host.initialise (44100.0, 256));

    EXPECT_EQ (host.processor().getSampleRate(), 44100.0);
    EXPECT_EQ (host.processor().wrapperType, juce::AudioProcessor::wrapperType_AAX);

    const auto published = host.publishedParameters();
    ASSERT_EQ (published.size(), std::size (ParameterIds::all) + 1);

    for (size_t i = 0; i < std::size (ParameterIds::all); ++i)
        EXPECT_EQ (published[i].id, ParameterIds::all[i]);

    EXPECT_EQ (published.back().id, "MasterBypassID");
    EXPECT_EQ (published.back().name, "Master Bypass");

    // The host knows the declared defaults, not the instance's start values.
    const auto values = host.hostValues();
    EXPECT_EQ (values.at (ParameterIds::loudType), 0.0f);
    EXPECT_EQ (values.at (ParameterIds::stereoWidth), 0.5f);
    EXPECT_EQ (values.at ("MasterBypassID"), 0.0f);
    // The instance starts loud type at 0.5 normalised, while the host holds the declared default
    // of 0.0.
    EXPECT_EQ (host.processor().parameters.getParameter (ParameterIds::loudType)->getValue(), 0.5f);
}

// The bypass flag passed with a block copies the input through unchanged, and the same block
// unbypassed comes out different, which shows the chain is doing work.
TEST (HostStandIn, ABypassedBlockLeavesTheInputUnchangedBitForBit)
{
    RunningHost running;
    const auto input = TestSignal::make (sampleRate, 512);
    juce::AudioBuffer<float> output (2, 512);
    juce::MidiBuffer midi;

    // This overload reads from one buffer and writes to another, so the input stays available for
    // the comparison.
    ASSERT_TRUE (running.host.processBlock (input, output, midi, true));
    EXPECT_TRUE (sameSamples (output, input));

    ASSERT_TRUE (running.host.processBlock (input, output, midi, false));
    EXPECT_FALSE (sameSamples (output, input));
}

// Setting the host's bypass parameter bypasses each block, even though the per-block flag is
// false, until the parameter goes back to 0.
TEST (HostStandIn, TheHostsBypassValueBypassesEveryBlockUntilTheHostClearsIt)
{
    RunningHost running;
    const auto input = TestSignal::make (sampleRate, 512);
    juce::AudioBuffer<float> output (2, 512);
    juce::MidiBuffer midi;

    ASSERT_TRUE (running.host.setParameterNormalised (HostStandIn::bypassParameterId, 1.0f));

    for (int block = 0; block < 2; ++block)
    {
        ASSERT_TRUE (running.host.processBlock (input, output, midi, false));
        EXPECT_TRUE (sameSamples (output, input)) << "block " << block;
    }

    ASSERT_TRUE (running.host.setParameterNormalised (HostStandIn::bypassParameterId, 0.0f));
    ASSERT_TRUE (running.host.processBlock (input, output, midi, false));
    EXPECT_FALSE (sameSamples (output, input));
}

// A block longer than the prepared size makes the processor prepare again for that size, which
// resets the filter state.
TEST (HostStandIn, ABlockLongerThanAnyPreparedSoFarPreparesTheProcessorAgain)
{
    // 768 samples, split into a 256-sample first block and the 512 samples that follow it.
    const auto signal = TestSignal::make (sampleRate, 256 + 512);
    const auto first = slice (signal, 0, 256);
    const auto second = slice (signal, 256, 512);

    // Reference output: the second block processed by an instance that has never seen the first.
    RunningHost fresh (512);
    const auto freshOutput = fresh.run (second);

    // Prepared for 256: the 512-sample block prepares again, which restarts
    // the filters, so it comes out as from a fresh instance.
    RunningHost growing (256);
    growing.run (first);
    EXPECT_TRUE (sameSamples (growing.run (second), freshOutput));
    // The processor now reports the larger block size.
    EXPECT_EQ (growing.host.processor().getBlockSize(), 512);

    // Prepared for 512 already: the filters carry on from the first block.
    RunningHost prepared (512);
    prepared.run (first);
    EXPECT_FALSE (sameSamples (prepared.run (second), freshOutput));
}

// Two hosts with identical settings process the same audio, one of them with MIDI added. Output
// and the left peak level must match, so MIDI has no effect.
TEST (HostStandIn, MidiInABlockChangesNothing)
{
    RunningHost plain;
    RunningHost withMidi;

    const auto signal = TestSignal::make (sampleRate, 4 * 512);
    juce::MidiBuffer midi;
    // Note, controller, pitch-wheel and all-notes-off events at positions 0, 17, 300 and 511, all
    // inside a 512-sample block.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 0), 17);
    midi.addEvent (juce::MidiMessage::pitchWheel (16, 0), 300);
    midi.addEvent (juce::MidiMessage::allNotesOff (1), 511);

    for (int block = 0; block < 4; ++block)
    {
        auto expected = slice (signal, block * 512, 512);
        // Both hosts start each block from the same input.
        auto actual = expected;
        juce::MidiBuffer none;
        // A fresh copy each block, so each block gets all four events whatever processBlock does
        // to the buffer it is given.
        auto events = midi;

        ASSERT_TRUE (plain.host.processBlock (expected, none, false));
        ASSERT_TRUE (withMidi.host.processBlock (actual, events, false));
        EXPECT_TRUE (sameSamples (actual, expected)) << "block " << block;
    }

    // The left peak level must match too, so MIDI does not reach the level metering either.
    EXPECT_EQ (withMidi.host.processor().engine.peakLeft.load(), plain.host.processor().engine.peakLeft.load());
}

// A parameter set on a separate thread must already be in the engine when setParameterNormalised
// returns. The parameter listener must also run on that same thread, and the host must record the
// value.
TEST (HostStandIn, AParameterChangeReachesTheEngineOnTheThreadThatMakesIt)
{
    HostStandIn host;
    ASSERT_TRUE (host.instantiate());
    ASSERT_TRUE (host.initialise (sampleRate, 512));
    auto& processor = host.processor();
    auto& engine = processor.engine;
    const auto gainRange = processor.parameters.getParameterRange (ParameterIds::gain);

    // Records the ID of the thread the listener is called on.
    struct ThreadRecorder : juce::AudioProcessorValueTreeState::Listener
    {
        void parameterChanged (const juce::String&, float) override { thread = std::this_thread::get_id(); }
        std::thread::id thread;
    } recorder;

    struct Case
    {
        const char* id;
        float normalised;
        std::function<bool()> engineHoldsIt;
    };

    // Gain goes through the parameter's range and then decibelsToGain. Width 0.2 is expected to
    // become 20 x 0.01 in the engine. Loud type 1.0 maps to mode 4. Active 0.4 switches the engine
    // off. Air and bass are read under the engine's lock.
    const Case cases[] = {
        { ParameterIds::gain, 0.3f,
          [&] { return engine.gain == GainMapping::decibelsToGain (gainRange.convertFrom0to1 (0.3f)); } },
        { ParameterIds::stereoWidth, 0.2f, [&] { return engine.width == 20.0f * 0.01f; } },
        { ParameterIds::loudType, 1.0f, [&] { return engine.loudMode == 4; } },
        { ParameterIds::active, 0.4f, [&] { return ! engine.active; } },
        { ParameterIds::air, 0.6f,
          [&]
          {
              const juce::ScopedLock sl (engine.lock);
              return engine.air == 0.6f;
          } },
        { ParameterIds::bass, 0.7f,
          [&]
          {
              const juce::ScopedLock sl (engine.lock);
              return engine.bass == 0.7f;
          } },
    };

    for (auto& c : cases)
    {
        // Listening only to this case's ID, so the thread recorded belongs to this change.
        processor.parameters.addParameterListener (c.id, &recorder);
        bool heldOnReturn = false;
        std::thread::id automationThread;

        // The check runs on the automation thread right after the call returns, so it proves the
        // change arrived during the call.
        std::thread automation (
            [&]
            {
                automationThread = std::this_thread::get_id();
                host.setParameterNormalised (c.id, c.normalised);
                heldOnReturn = c.engineHoldsIt();
            });
        // Joining first makes the thread's writes to heldOnReturn and automationThread visible
        // here.
        automation.join();

        processor.parameters.removeParameterListener (c.id, &recorder);
        EXPECT_TRUE (heldOnReturn) << c.id;
        EXPECT_EQ (recorder.thread, automationThread) << c.id;
        EXPECT_EQ (host.hostValues().at (c.id), c.normalised) << c.id;
    }
}

// A gesture made in the editor must reach the host as a touch, a value and a release. The value
// must also reach the engine as a width of 30 x 0.01.
TEST (HostStandIn, AnEditorGestureReachesTheHostAsTouchValueAndRelease)
{
    HostStandIn host;
    ASSERT_TRUE (host.instantiate());
    ASSERT_TRUE (host.initialise (sampleRate, 512));

    ASSERT_TRUE (host.beginGesture (ParameterIds::stereoWidth));
    ASSERT_TRUE (host.setParameterFromEditor (ParameterIds::stereoWidth, 0.3f));
    ASSERT_TRUE (host.endGesture (ParameterIds::stereoWidth));

    EXPECT_EQ (host.touchLog(), juce::StringArray ("touch parStereoWidth", "release parStereoWidth"));
    EXPECT_EQ (host.hostValues().at (ParameterIds::stereoWidth), 0.3f);
    EXPECT_EQ (host.processor().engine.width.load(), 30.0f * 0.01f);
}

// After the host moves its bypass, an editor change to gain must still reach the host's stored
// values.
TEST (HostStandIn, APluginChangeRightAfterTheHostMovesItsBypassStillReachesTheHost)
{
    HostStandIn host;
    ASSERT_TRUE (host.instantiate());
    ASSERT_TRUE (host.initialise (sampleRate, 512));

    ASSERT_TRUE (host.setParameterNormalised (HostStandIn::bypassParameterId, 1.0f));
    ASSERT_TRUE (host.setParameterFromEditor (ParameterIds::gain, 0.4f));

    EXPECT_EQ (host.hostValues().at (ParameterIds::gain), 0.4f);
}

// A chunk saved from a host with non-default settings is loaded into a fresh host. The host's
// values must then equal what the loaded processor holds for each parameter.
TEST (HostStandIn, LoadingAChunkTellsTheHostEveryCurrentValue)
{
    RunningHost saved;
    const auto chunk = saved.host.saveChunk();
    ASSERT_GT (chunk.getSize(), 0u);

    HostStandIn loaded;
    ASSERT_TRUE (loaded.instantiate());
    ASSERT_TRUE (loaded.initialise (sampleRate, 512));
    loaded.loadChunk (chunk);

    const auto values = loaded.hostValues();

    for (auto* id : ParameterIds::all)
        EXPECT_EQ (values.at (id), loaded.processor().parameters.getParameter (id)->getValue()) << id;

    // Gain, air and bass must also come back equal to the values the saving host held.
    for (auto* id : { ParameterIds::gain, ParameterIds::air, ParameterIds::bass })
        EXPECT_EQ (values.at (id), saved.host.hostValues().at (id)) << id;
}
