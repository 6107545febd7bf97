/*
 * Derives the ID, name, label, default and range under which the host knows a JUCE parameter.
 */
#include "HostParameters.h"

namespace HostParameters
{
namespace
{
// The AAX host shows at most 31 characters of a parameter's name.
constexpr int maximumNameLength = 31;
} // namespace

juce::String idOf (const juce::AudioProcessorParameter& parameter)
{
    if (auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter))
        return withId->paramID;

    // A parameter without an ID is keyed by its index as a string, so the fourth parameter becomes
    // "3".
    return juce::String (parameter.getParameterIndex());
}

ParameterInfo infoOf (const juce::AudioProcessorParameter& parameter)
{
    ParameterInfo info;
    info.id = idOf (parameter);
    // The name is cut to the 31 characters the host can show.
    info.name = parameter.getName (maximumNameLength);
    info.label = parameter.getLabel();
    info.defaultValue = parameter.getDefaultValue();

    // Only ranged parameters carry a range; every other parameter keeps the default-constructed
    // range.
    if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&parameter))
        info.range = ranged->getNormalisableRange();

    return info;
}
} // namespace HostParameters
