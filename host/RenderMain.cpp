// velmorin-render: runs a stereo audio file through the plug-in in the host
// stand-in. See RenderOptions::usage for the command line.

#include <juce_events/juce_events.h>

#include <iostream>
#include <unistd.h>

#include "HostRegistration.h"
#include "RenderJob.h"
#include "RenderOptions.h"

namespace
{
// Files longer than this show their progress.
constexpr double longFileSeconds = 30.0;

juce::String decibels (float peak)
{
    if (peak <= 0.0f)
        return "-inf dBFS";

    return juce::String (juce::Decibels::gainToDecibels (peak, -1000.0f), 2) + " dBFS";
}

// Whole percent steps of ten; in place on a terminal, one line each otherwise.
RenderJob::Progress progressPrinter()
{
    const bool terminal = isatty (STDERR_FILENO) != 0;
    auto lastShown = std::make_shared<int> (-1);

    return [terminal, lastShown] (juce::int64 done, juce::int64 total, double sampleRate)
    {
        if ((double) total < longFileSeconds * sampleRate)
            return;

        const auto percent = (int) (100 * done / total) / 10 * 10;

        if (percent == *lastShown)
            return;

        *lastShown = percent;
        std::cerr << (terminal ? "\r" : "") << "velmorin-render: " << percent << "% done"
                  << (terminal && percent < 100 ? "" : "\n") << std::flush;
    };
}
} // namespace

int main (int argc, char* argv[])
{
    // The plug-in's parameter machinery runs timers; they need a message manager.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto registration = HostRegistration::registerPlugin();
    RenderOptions options;

    if (const auto parsed = RenderOptions::parse (args, registration.parameters, options); parsed.failed())
    {
        std::cerr << "velmorin-render: " << parsed.getErrorMessage() << std::endl;
        return RenderJob::badCommandLine;
    }

    if (options.showUsage)
    {
        std::cout << RenderOptions::usage (registration.parameters);
        return RenderJob::succeeded;
    }

    const auto report = RenderJob::render (options, registration.parameters, progressPrinter());

    if (report.exitCode != RenderJob::succeeded)
    {
        std::cerr << "velmorin-render: " << report.error << std::endl;
        return report.exitCode;
    }

    std::cout << "Wrote " << options.output.getFullPathName() << " (" << report.formatName << ", " << report.sampleRate
              << " Hz, " << report.bitDepth << " bit, "
              << juce::String ((double) report.numSamples / report.sampleRate, 2) << " s)\n"
              << "Peak left:  " << decibels (report.peakLeft) << "\n"
              << "Peak right: " << decibels (report.peakRight) << std::endl;
    return RenderJob::succeeded;
}
