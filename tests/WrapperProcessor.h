#pragma once

#include "processor/PluginProcessor.h"

#include <memory>

/** A processor as the plug-in wrapper of the given format builds it, with its
    wrapperType set to that format (a plain VelmorinAudioProcessor has
    wrapperType_Undefined). Saved state loads differently under AAX. */
inline std::unique_ptr<VelmorinAudioProcessor> makeProcessorAs (juce::AudioProcessor::WrapperType wrapperType)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapperType);
    auto processor = std::make_unique<VelmorinAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}
