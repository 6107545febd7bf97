#pragma once

#include "HostStandIn.h"

/** How the host names and describes a JUCE parameter. */
namespace HostParameters
{
/** The ID the host keys the parameter by; a parameter without one is keyed
    by its index, as JUCE's wrappers do. */
juce::String idOf (const juce::AudioProcessorParameter& parameter);

/** Name (as far as the host shows it), label, normalised default, steps and real range. */
HostStandIn::ParameterInfo infoOf (const juce::AudioProcessorParameter& parameter);
} // namespace HostParameters
