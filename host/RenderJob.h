#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

#include "HostParameters.h"
#include "RenderOptions.h"

/** Runs one audio file through the plug-in in the host stand-in.

    The input is read through libsndfile; the output is written in the
    input's container through libsndfile as well (a WAV past 4 GiB as RF64).
    The output goes to a temporary file beside the file it names (through
    its symbolic links) that is renamed onto it only when everything has
    been written, so a failed or interrupted run leaves no output behind and
    an existing output untouched. An output that is the input, or no regular
    file, is refused (see OutputPath).
*/
namespace RenderJob
{
enum ExitCode
{
    succeeded = 0,
    fileFailed = 1,
    badCommandLine = 2
};

struct Report
{
    int exitCode = succeeded;
    juce::String error;         // one line, when the run failed
    juce::StringArray warnings; // one line each, when it did not

    juce::String formatName; // "WAV", "RF64", "AIFF" or "AIFF-C"
    juce::String encoding;   // "24 bit", "32 bit float", ...
    double sampleRate = 0.0;
    juce::int64 numSamples = 0;
    float peakLeft = 0.0f;
    float peakRight = 0.0f;
};

/** Called after each block with the samples done so far and the total. */
using Progress = std::function<void (juce::int64 done, juce::int64 total, double sampleRate)>;

Report render (const RenderOptions& options, const std::vector<ParameterInfo>& parameters,
               const Progress& progress = {});
} // namespace RenderJob
