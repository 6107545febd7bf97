// One plug-in instance in the host stand-in, used from every side at once as a
// host and the editor's meter would: a host thread automating all six
// parameters and the host's bypass (and now and then saving and reloading the
// session), the audio thread running blocks (one of them longer, so it
// prepares again there; some bypassed), and a meter thread decaying the
// peaks, while the message thread dispatches the parameters' own timer. Built
// and run under ThreadSanitizer by run-tsan.sh; in the ordinary test run it
// checks the same without it.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "HostStandIn.h"
#include "TestSignal.h"
#include "processor/GainMapping.h"
#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int numBlocks = 3000;
constexpr int roundsPerSessionReload = 50;

float realValue (VelmorinAudioProcessor& processor, const char* id)
{
    return processor.parameters.getParameter (id)->convertFrom0to1 (processor.parameters.getParameter (id)->getValue());
}
} // namespace

TEST (HostStress, AutomationBlocksAndMeterDecayOnSeparateThreadsKeepTheEngineConsistent)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    HostStandIn host;
    ASSERT_TRUE (host.instantiate());
    ASSERT_TRUE (host.initialise (sampleRate, blockSize));
    auto& processor = host.processor();
    auto& engine = processor.engine;

    std::atomic<bool> audioDone { false };
    std::atomic<int> automationRounds { 0 };
    std::atomic<int> meterRounds { 0 };
    bool outputWithinFullScale = true;

    std::thread audio (
        [&]
        {
            // Start once the others are under way, so they surely overlap.
            while (automationRounds == 0 || meterRounds == 0)
                std::this_thread::yield();

            const auto signal = TestSignal::make (sampleRate, 4 * blockSize);
            juce::AudioBuffer<float> block (2, 2 * blockSize);
            juce::MidiBuffer midi;

            for (int i = 0; i < numBlocks; ++i)
            {
                const auto length = i == numBlocks / 2 ? 2 * blockSize : blockSize;
                block.setSize (2, length, false, false, true);

                for (int channel = 0; channel < 2; ++channel)
                    block.copyFrom (channel, 0, signal, channel, (i % 2) * blockSize, length);

                host.processBlock (block, midi, i % 97 == 0);

                for (int channel = 0; channel < 2; ++channel)
                    for (int j = 0; j < length; ++j)
                        if (! (std::abs (block.getSample (channel, j)) <= 1.0f))
                            outputWithinFullScale = false;
            }

            audioDone = true;
        });

    std::thread automation (
        [&]
        {
            juce::Random random (2);

            while (! audioDone)
            {
                for (auto* id : ParameterIds::all)
                    host.setParameterNormalised (id, random.nextFloat());

                host.setParameterNormalised (HostStandIn::bypassParameterId, random.nextInt (10) == 0 ? 1.0f : 0.0f);

                if (++automationRounds % roundsPerSessionReload == 0)
                    host.loadChunk (host.saveChunk());
            }
        });

    std::thread meter (
        [&]
        {
            while (! audioDone)
            {
                StereoEngine::scalePeak (engine.peakLeft, 0.9f);
                StereoEngine::scalePeak (engine.peakRight, 0.9f);
                ++meterRounds;
                std::this_thread::yield();
            }
        });

    while (! audioDone)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    audio.join();
    automation.join();
    meter.join();

    EXPECT_TRUE (outputWithinFullScale);
    EXPECT_LE (engine.peakLeft.load(), 1.0f);
    EXPECT_LE (engine.peakRight.load(), 1.0f);

    // Every engine setting follows the last value its parameter was given.
    EXPECT_EQ (engine.gain.load(), GainMapping::decibelsToGain (realValue (processor, ParameterIds::gain)));
    EXPECT_EQ (engine.width.load(), realValue (processor, ParameterIds::stereoWidth) * 0.01f);
    EXPECT_EQ (engine.loudMode.load(), (int) realValue (processor, ParameterIds::loudType) - 1);
    EXPECT_EQ (engine.active.load(), realValue (processor, ParameterIds::active) >= 0.5f);

    const juce::ScopedLock sl (engine.lock);
    EXPECT_EQ (engine.air, realValue (processor, ParameterIds::air));
    EXPECT_EQ (engine.bass, realValue (processor, ParameterIds::bass));
}
