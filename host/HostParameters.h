#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A parameter as the host sees it. */
struct ParameterInfo
{
    juce::String id;
    juce::String name;
    juce::String label;
    float defaultValue = 0.0f;            // normalised
    juce::NormalisableRange<float> range; // real units, from the parameter itself
};

/** How the host names and describes a JUCE parameter. */
namespace HostParameters
{
/** The ID the host keys the parameter by; a parameter without one is keyed
    by its index, as JUCE's wrappers do. */
juce::String idOf (const juce::AudioProcessorParameter& parameter);

/** Name (as far as the host shows it), label, normalised default and real range. */
ParameterInfo infoOf (const juce::AudioProcessorParameter& parameter);
} // namespace HostParameters
