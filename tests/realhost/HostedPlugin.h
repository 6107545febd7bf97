#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** The Velmorin bundle of one format from the build tree, loaded through
    JUCE's plug-in hosting as a host would load it. */
struct HostedPlugin
{
    /** "VST3" or "LV2"; on failure `instance` is null and `error` says why. */
    static HostedPlugin load (const juce::String& formatName, double sampleRate, int blockSize);

    /** The parameter a host finds for one of the plug-in's parameter IDs:
        VST3 keys it by the hash of the ID, LV2 by the ID's URI as designation. */
    juce::AudioProcessorParameter* parameter (const juce::String& pluginParameterId) const;

    std::unique_ptr<juce::AudioPluginFormat> format; // outlives the instance
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
};
