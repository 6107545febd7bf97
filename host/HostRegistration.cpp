/*
 * Tells the AAX host what it registers: the plug-in's names, manufacturer, MIDI input flag,
 * parameters and the main bus pairs it accepts. A temporary processor of the AAX wrapper type is
 * created, queried and released when registerPlugin returns. Each of the 18 host channel sets is
 * tried as input against each as output, 324 pairs in all, and each pair goes through
 * acceptsMainBuses. That function starts from the processor's default layout, lets each main bus
 * negotiate, disables every other bus and makes the processor confirm the result.
 */
#include "HostRegistration.h"

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

namespace
{
using juce::AudioChannelSet;
using BusesLayout = juce::AudioProcessor::BusesLayout;

// Every channel set the AAX host offers on either side, in its order.
juce::Array<AudioChannelSet> hostChannelSets()
{
    return { AudioChannelSet::mono(),
             AudioChannelSet::stereo(),
             AudioChannelSet::createLCR(),
             AudioChannelSet::createLCRS(),
             AudioChannelSet::quadraphonic(),
             AudioChannelSet::create5point0(),
             AudioChannelSet::create5point1(),
             AudioChannelSet::create6point0(),
             AudioChannelSet::create6point1(),
             AudioChannelSet::create7point0SDDS(),
             AudioChannelSet::create7point1SDDS(),
             AudioChannelSet::create7point0(),
             AudioChannelSet::create7point1(),
             AudioChannelSet::create7point0point2(),
             AudioChannelSet::create7point1point2(),
             AudioChannelSet::ambisonic (1),
             AudioChannelSet::ambisonic (2),
             AudioChannelSet::ambisonic (3) };
}

// Every bus at its default channel set, enabled.
BusesLayout defaultLayout (const juce::AudioProcessor& processor)
{
    BusesLayout layout;

    // Inputs are gathered first, then outputs. getBus cannot return null here because `i` stays
    // below the bus count.
    for (const auto isInput : { true, false })
        for (int i = 0; i < processor.getBusCount (isInput); ++i)
            (isInput ? layout.inputBuses : layout.outputBuses).add (processor.getBus (isInput, i)->getDefaultLayout());

    return layout;
}

// Whether the processor runs with these main buses, found the way the wrapper
// does: ask each main bus, let the processor adjust the other, and accept the
// pair only if it survives unchanged with every other bus disabled.
bool acceptsMainBuses (const juce::AudioProcessor& processor, const AudioChannelSet& input,
                       const AudioChannelSet& output)
{
    auto layout = defaultLayout (processor);

    // isLayoutSupported may rewrite `layout` with what the processor picks for the other buses
    // when this one takes the requested set.
    if (auto* bus = processor.getBus (true, 0))
        if (! bus->isLayoutSupported (input, &layout))
            return false;

    if (auto* bus = processor.getBus (false, 0))
        if (! bus->isLayoutSupported (output, &layout))
            return false;

    // The output's negotiation may have changed the main input; a pair whose input did not survive
    // is refused.
    if (processor.getBusCount (true) > 0 && layout.inputBuses.getReference (0) != input)
        return false;

    // Only the main buses count for a component, so every bus from index 1 on is disabled before
    // the final check.
    for (auto* buses : { &layout.inputBuses, &layout.outputBuses })
        for (int i = 1; i < buses->size(); ++i)
            buses->getReference (i) = AudioChannelSet::disabled();

    return processor.checkBusesLayoutSupported (layout);
}
} // namespace

HostRegistration HostRegistration::registerPlugin()
{
    const auto processor = juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_AAX);

    HostRegistration registration;
    registration.names = processor->getAlternateDisplayNames();
    // The plug-in's own name always comes first. removeDuplicates (false) compares
    // case-sensitively and keeps the first copy, so an alternate name equal to it is dropped.
    registration.names.insert (0, JucePlugin_Name);
    registration.names.removeDuplicates (false);
    registration.manufacturer = JucePlugin_Manufacturer;
    registration.midiInput = JucePlugin_WantsMidiInput != 0;

    for (auto* parameter : processor->getParameters())
        registration.parameters.push_back (HostParameters::infoOf (*parameter));

    // Components are listed with the input in the outer loop and the output in the inner loop,
    // both in the host's set order.
    for (auto& input : hostChannelSets())
        for (auto& output : hostChannelSets())
            if (acceptsMainBuses (*processor, input, output))
                registration.components.push_back ({ input, output });

    return registration;
}
