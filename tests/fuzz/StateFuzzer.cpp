// Feeds arbitrary bytes to setStateInformation, as a host loading a damaged
// or hostile session would, once into a processor built as the AAX wrapper
// builds it (the one format with the first-load rule) and once into one built
// as every other format's wrapper does. Besides what the sanitizers catch
// (crash, overrun, undefined behaviour, leak) and libFuzzer's own time and
// memory limits, an input is a finding when it:
//   - reaches a JUCE assertion outside its XML reader (each marks input that
//     JUCE was not meant to be given; the reader itself asserts on odd names
//     and encodings in the text it parses, and copes with them),
//   - leaves restoringState set,
//   - leaves a parameter outside 0..1 or not a number,
//   - gives a state that does not come back the same when saved and reloaded
//     (Gain within a few ulps, see checkLoadedState).

#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
void fail (const char* what)
{
    std::fprintf (stderr, "state fuzzer finding: %s\n", what);
    std::abort();
}

class AssertionsAreFindings : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        if (! message.startsWith ("JUCE Assertion failure") || message.contains ("juce_XmlDocument.cpp")
            || message.contains ("juce_XmlElement.cpp"))
            return;

        std::fprintf (stderr, "%s\n", message.toRawUTF8());
        fail ("JUCE assertion");
    }
};

std::unique_ptr<VelmorinAudioProcessor> makeProcessor (juce::AudioProcessor::WrapperType wrapperType)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapperType);
    auto processor = std::make_unique<VelmorinAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

void checkLoadedState (VelmorinAudioProcessor& processor)
{
    if (processor.restoringState)
        fail ("restoringState still set after the load");

    for (auto* parameter : processor.getParameters())
    {
        const auto value = parameter->getValue();

        if (std::isnan (value) || value < 0.0f || value > 1.0f)
            fail ("parameter outside 0..1 after the load");
    }

    // Under AAX a state without an editor height (a legacy load into a new
    // processor leaves none) reloads with the first-load start values by design.
    if (processor.uiHeight == 0 && processor.wrapperType == juce::AudioProcessor::wrapperType_AAX)
        return;

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    const auto reloadedProcessor = makeProcessor (processor.wrapperType);
    auto& reloaded = *reloadedProcessor;
    reloaded.setStateInformation (saved.getData(), (int) saved.getSize());

    if (reloaded.uiHeight != processor.uiHeight)
        fail ("editor height changed by a save and reload");

    for (int i = 0; i < processor.getParameters().size(); ++i)
    {
        const auto* parameter = processor.getParameters()[i];
        const auto difference = std::abs (reloaded.getParameters()[i]->getValue() - parameter->getValue());

        // Gain keeps its value in dB, and its square-law mapping to 0..1 and
        // back in single precision is not exact: about one value in thirty
        // comes back a few ulps away (settling after a few reloads). Every
        // other parameter must come back exactly.
        const auto isGain =
            static_cast<const juce::AudioProcessorParameterWithID*> (parameter)->paramID == ParameterIds::gain;

        if (difference > (isGain ? 1.0e-6f : 0.0f))
            fail ("parameter changed by a save and reload");
    }
}

juce::ScopedJuceInitialiser_GUI* juceInitialiser = nullptr;

void shutDownJuce()
{
    delete juceInitialiser;
    juceInitialiser = nullptr;
}

void forgetLogger() { juce::Logger::setCurrentLogger (nullptr); }
} // namespace

// The entry points libFuzzer calls.
extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // This thread is the message thread for the whole run.
    juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    static AssertionsAreFindings logger;
    juce::Logger::setCurrentLogger (&logger);
    std::atexit (forgetLogger); // runs before the logger is destroyed
    std::atexit (shutDownJuce); // for an exit before the first input
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    for (const auto wrapperType : { juce::AudioProcessor::wrapperType_AAX, juce::AudioProcessor::wrapperType_VST3 })
    {
        const auto processor = makeProcessor (wrapperType);
        processor->setStateInformation (data, (int) size);
        checkLoadedState (*processor);
    }

    // JUCE's leak checks run as the counters of its classes are destroyed at
    // exit; those counters exist once the first processor has been made, and
    // JUCE must be shut down before them.
    static const auto shutdownRegistered = std::atexit (shutDownJuce);
    juce::ignoreUnused (shutdownRegistered);
    return 0;
}
