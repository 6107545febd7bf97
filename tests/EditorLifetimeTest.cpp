#include "EditorTestSupport.h"

#include "HostStandIn.h"
#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <sstream>
#include <thread>

// Best run in the AddressSanitizer build (test.sh does): a control, look-and-feel
// or attachment used after it is gone shows up there as a use after free.

using namespace EditorTestSupport;

namespace
{
/** Collects what JUCE's debug assertions print to std::cerr while it lives. */
class AssertionWatch
{
public:
    AssertionWatch() : previous (std::cerr.rdbuf (captured.rdbuf())) {}
    ~AssertionWatch() { std::cerr.rdbuf (previous); }

    std::string failures() const
    {
        const auto text = captured.str();
        return text.find ("JUCE Assertion failure") == std::string::npos ? std::string() : text;
    }

private:
    std::ostringstream captured;
    std::streambuf* previous;
};

/** A host moving every parameter on its own thread and running audio on
    another, through the host stand-in: automation takes the host's path and
    every block runs under the processor's callback lock. */
class RunningHost
{
public:
    RunningHost()
    {
        EXPECT_TRUE (host.instantiate());
        EXPECT_TRUE (host.initialise (48000.0, 256));
        automation = std::thread ([this] { automate(); });
        audio = std::thread ([this] { play(); });
    }

    ~RunningHost()
    {
        running = false;
        automation.join();
        audio.join();
        host.uninitialise();
    }

    VelmorinAudioProcessor& processor() const { return host.processor(); }

private:
    void automate()
    {
        for (int step = 0; running; ++step)
        {
            for (auto* id : ParameterIds::all)
                host.setParameterNormalised (id, std::fmod ((float) step * 0.137f, 1.0f));

            // About a block's pace: busy, yet leaving the message thread room to keep up.
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    void play()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (7);

        while (running)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

            host.processBlock (buffer, midi, false);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    HostStandIn host;
    std::atomic<bool> running { true };
    std::thread automation, audio;
};
} // namespace

TEST (EditorLifetime, ClosingAndReopeningWhileAutomationAndAudioRun)
{
    RunningHost host;
    auto& processor = host.processor();

    for (int round = 0; round < 12; ++round)
    {
        SCOPED_TRACE (round);
        AssertionWatch watch;
        {
            processor.uiHeight = 0;
            EditorOnDesktop window (processor);
            EXPECT_TRUE (pumpUntil ([&] { return processor.uiHeight == 512; })) << "the window painted";
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20 + 5 * round);
        }
        pumpPendingMessages();
        EXPECT_EQ (watch.failures(), "");
    }
}

TEST (EditorLifetime, ClosingWithTheLoudTypeListOpen)
{
    VelmorinAudioProcessor processor;
    AssertionWatch watch;
    {
        EditorOnDesktop window (processor);
        auto& box = childOfType<juce::ComboBox> (window.editor.panel());
        box.showPopup();
        EXPECT_TRUE (box.isPopupActive());
        EXPECT_TRUE (
            pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }));
    }
    pumpPendingMessages();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ (watch.failures(), "");
}

TEST (EditorLifetime, PanelDestructionLeavesNoLookAndFeelInUse)
{
    VelmorinAudioProcessor processor;
    AssertionWatch watch;
    {
        HostedEditor editor (processor);
        editor->setVisible (true);
        editor->createComponentSnapshot (editor->getLocalBounds()); // every look-and-feel has drawn
    }
    EXPECT_EQ (watch.failures(), "");
}
