// How long opening the editor takes: the first time in a fresh process,
// measured in a child process of this program, and later times in the same
// process. An open is building the editor at 512 px and painting it whole.

#include "Benchmarks.h"
#include "EditorHarness.h"
#include "editor/EditorPictures.h"

#include <BinaryData.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start) { return std::chrono::duration<double> (Clock::now() - start).count(); }

struct OpenTimes
{
    double build, paint;
    double total() const { return build + paint; }
};

OpenTimes openAndPaint (VelmorinAudioProcessor& processor)
{
    auto start = Clock::now();
    OpenEditor open (processor, 512);
    const auto build = secondsSince (start);

    start = Clock::now();
    open.paintAll();
    return { build, secondsSince (start) };
}

/** Runs this program again to open an editor in a fresh process; the figures it prints. */
std::optional<std::vector<double>> firstOpenInChild (bool parts)
{
    juce::StringArray command { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                firstOpenArgument };
    if (parts)
        command.add (splitArgument);

    juce::ChildProcess child;
    if (! child.start (command, juce::ChildProcess::wantStdOut))
        return std::nullopt;

    const auto output = child.readAllProcessOutput().toStdString();
    if (! child.waitForProcessToFinish (60000) || child.getExitCode() != 0)
        return std::nullopt;

    std::vector<double> figures;
    std::istringstream stream (output);
    for (double value; stream >> value;)
        figures.push_back (value);
    if (figures.size() != (parts ? 4u : 1u))
        return std::nullopt;
    return figures;
}

void firstOpen (benchmark::State& state, int part)
{
    for (auto _ : state)
    {
        const auto figures = firstOpenInChild (part >= 0);
        if (! figures)
        {
            state.SkipWithError ("the child process did not report its first open");
            return;
        }
        state.SetIterationTime ((*figures)[(size_t) std::max (part, 0)]);
    }
}

void laterOpen (benchmark::State& state)
{
    VelmorinAudioProcessor processor;
    openAndPaint (processor);

    for (auto _ : state)
        state.SetIterationTime (openAndPaint (processor).total());
}

const struct
{
    const char* name;
    int part; // -1: the whole first open; else the figure of the split run
} firstOpenRows[] = {
    { "editorOpen/first", -1 },
    { "editorOpen/first/typefaceAndFontScan", 0 },
    { "editorOpen/first/pictureDecoding", 1 },
    { "editorOpen/first/buildingTheRest", 2 },
    { "editorOpen/first/firstPaint", 3 },
};
} // namespace

int measureFirstEditorOpen (bool split)
{
    VelmorinAudioProcessor processor;

    if (split)
    {
        // The same open in parts: the embedded typeface, whose first creation
        // makes JUCE scan the system's fonts here; decoding the pictures as the
        // editor does; building the editor with both of those done; and its
        // first paint.
        auto start = Clock::now();
        const auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::BowlbyOneSCRegular_ttf,
                                                                       (size_t) BinaryData::BowlbyOneSCRegular_ttfSize);
        const auto fonts = secondsSince (start);

        start = Clock::now();
        EditorPictures::prepareAll();
        const auto decoding = secondsSince (start);

        const auto open = openAndPaint (processor);
        std::printf ("%.6f %.6f %.6f %.6f\n", fonts, decoding, open.build, open.paint);
        return 0;
    }

    std::printf ("%.6f\n", openAndPaint (processor).total());
    return 0;
}

void registerEditorOpenBenchmarks()
{
    for (const auto& row : firstOpenRows)
        benchmark::RegisterBenchmark (row.name, firstOpen, row.part)
            ->Iterations (3)
            ->UseManualTime()
            ->Unit (benchmark::kMillisecond);

    benchmark::RegisterBenchmark ("editorOpen/later", laterOpen)->UseManualTime()->Unit (benchmark::kMillisecond);
}

void printEditorOpenFigures (const BenchResults& results)
{
    const auto first = results.nanoseconds ("editorOpen/first");
    const auto later = results.nanoseconds ("editorOpen/later");
    if (first <= 0 && later <= 0)
        return;

    std::printf ("\neditor open at 512 px (build and paint whole), ms:\n");
    for (const auto& row : firstOpenRows)
        if (const auto ns = results.nanoseconds (row.name); ns > 0)
            std::printf ("  %-40s %8.2f\n", row.name, ns * 1.0e-6);
    if (later > 0)
        std::printf ("  %-40s %8.2f\n", "editorOpen/later", later * 1.0e-6);
}
