#pragma once

#include <juce_core/juce_core.h>

#include <vector>

#include "HostParameters.h"

/** The command line of velmorin-render, checked against the parameters the
    plug-in registered:

        velmorin-render INPUT OUTPUT [ID=VALUE ...] [--block N] [--bits N]
*/
struct RenderOptions
{
    static constexpr int defaultBlockSize = 512;
    static constexpr int maximumBlockSize = 65536;

    /** A parameter setting in the parameter's real units (dB, %, index, 0..1). */
    struct Setting
    {
        juce::String id;
        float value = 0.0f;
    };

    juce::File input;
    juce::File output;
    std::vector<Setting> settings;
    int blockSize = defaultBlockSize;
    int bitDepth = 0; // 0: the input's
    bool showUsage = false;

    /** Reads the arguments (program name excluded) into `options`. A failure
        carries one line saying what is wrong. */
    static juce::Result parse (const juce::StringArray& args, const std::vector<ParameterInfo>& parameters,
                               RenderOptions& options);

    static juce::String usage (const std::vector<ParameterInfo>& parameters);
};
