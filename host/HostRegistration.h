#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

#include "HostParameters.h"

/** What the AAX host learns of the plug-in at registration, before any
    instance runs:

        const auto registration = HostRegistration::registerPlugin();
*/
struct HostRegistration
{
    /** One registered component: the main input and output channel sets. */
    struct Component
    {
        juce::AudioChannelSet input;
        juce::AudioChannelSet output;
    };

    juce::StringArray names;
    juce::String manufacturer;
    std::vector<ParameterInfo> parameters;
    std::vector<Component> components;
    bool midiInput = false;

    /** Builds a temporary processor as JUCE's AAX wrapper does, reads its
        names, parameters and accepted layouts (tried over every channel set
        the AAX host offers) and deletes it. Call it on the thread that sets up
        instances, while none is being set up. */
    static HostRegistration registerPlugin();
};
