// velmorin-render: runs a stereo audio file through the plug-in in the host
// stand-in. See RenderOptions::usage for the command line.

#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

#include "HostRegistration.h"
#include "RenderJob.h"
#include "RenderOptions.h"

namespace
{
// Files longer than this show their progress.
constexpr double longFileSeconds = 30.0;

// Text on stdout or stderr. A write that fails (the reader went away: a
// closed pipe, a closed terminal) is dropped; the render goes on.
void print (int descriptor, const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    auto remaining = std::strlen (bytes);

    while (remaining > 0)
    {
        const auto written = ::write (descriptor, bytes, remaining);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return;

        bytes += written;
        remaining -= (size_t) written;
    }
}

void printLine (int descriptor, const juce::String& text) { print (descriptor, text + "\n"); }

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
        const auto text = juce::String (terminal ? "\r" : "") + "velmorin-render: " + juce::String (percent) + "% done";

        print (STDERR_FILENO, terminal && percent < 100 ? text : text + "\n");
    };
}
} // namespace

int main (int argc, char* argv[])
{
    // Output to a closed pipe fails (EPIPE) rather than ending the render;
    // see print. A render whose reader has gone still completes its file.
    std::signal (SIGPIPE, SIG_IGN);

    // The plug-in's parameter machinery runs timers; they need a message manager.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto registration = HostRegistration::registerPlugin();
    RenderOptions options;

    if (const auto parsed = RenderOptions::parse (args, registration.parameters, options); parsed.failed())
    {
        printLine (STDERR_FILENO, "velmorin-render: " + parsed.getErrorMessage());
        return RenderJob::badCommandLine;
    }

    if (options.showUsage)
    {
        printLine (STDOUT_FILENO, RenderOptions::usage (registration.parameters).trimEnd());
        return RenderJob::succeeded;
    }

    const auto report = RenderJob::render (options, registration.parameters, progressPrinter());

    if (report.exitCode != RenderJob::succeeded)
    {
        printLine (STDERR_FILENO, "velmorin-render: " + report.error);
        return report.exitCode;
    }

    for (auto& warning : report.warnings)
        printLine (STDERR_FILENO, "velmorin-render: warning: " + warning);

    printLine (STDOUT_FILENO,
               "Wrote " + options.output.getFullPathName() + " (" + report.formatName + ", "
                   + juce::String (juce::roundToInt (report.sampleRate)) + " Hz, " + report.encoding + ", "
                   + juce::String ((double) report.numSamples / report.sampleRate, 2) + " s)\n"
                   + "Peak left:  " + decibels (report.peakLeft) + "\n" + "Peak right: " + decibels (report.peakRight));
    return RenderJob::succeeded;
}
