/*
 * Runs the benchmark program and collects what it measured. A collecting reporter hands every
 * finished run to a BenchResults while still printing to the console. After all benchmarks have
 * run, the ratio printers read the figures back by benchmark name. BenchResults keeps the plain
 * runs of each name and, when repetitions produce one, the library's median aggregate. A lookup
 * prefers that aggregate; otherwise it takes the median of the recorded runs and caches it. main
 * either measures one editor open, when started with the first-open argument, or registers,
 * initializes and runs the benchmarks in that order.
 */
#include "Benchmarks.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstring>

void BenchResults::addRun (const std::string& name, double nanosecondsPerIteration,
                           const std::map<std::string, double>& counters)
{
    // Each call appends, so the repetitions of one name accumulate in order for find to take their
    // median.
    runs[name].push_back ({ nanosecondsPerIteration, counters });
}

void BenchResults::addMedian (const std::string& name, double nanosecondsPerIteration,
                              const std::map<std::string, double>& counters)
{
    // A later median for the same name replaces the earlier one.
    medians[name] = { nanosecondsPerIteration, counters };
}

const BenchResults::Figures* BenchResults::find (const std::string& name) const
{
    // The library's own median aggregate wins over recomputing one from the runs.
    if (auto it = medians.find (name); it != medians.end())
        return &it->second;

    // Repetitions reported without aggregates: the median of the runs, per figure.
    auto it = runs.find (name);
    if (it == runs.end() || it->second.empty())
        return nullptr;

    // Takes its vector by value, so sorting leaves the runs untouched. For example, {3, 1, 2}
    // gives 2, and {4, 1, 3, 2} sorts to 1, 2, 3, 4 and gives 0.5 * (2 + 3) = 2.5. The vector is
    // never empty here: the times come from a non-empty list of runs, and every counter name comes
    // from the first run.
    auto median = [] (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        const auto n = values.size();
        return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
    };

    Figures figures;
    std::vector<double> times;
    for (const auto& run : it->second)
        times.push_back (run.nanoseconds);
    figures.nanoseconds = median (times);

    // Counter names are taken from the first run only, so a counter that appears only in later
    // runs is dropped. A counter missing from some runs gets the median of the runs that have it.
    for (const auto& [counterName, unused] : it->second.front().counters)
    {
        std::vector<double> values;
        for (const auto& run : it->second)
            if (auto c = run.counters.find (counterName); c != run.counters.end())
                values.push_back (c->second);
        figures.counters[counterName] = median (values);
    }

    // The result is stored in the mutable cache so that the returned pointer stays valid after
    // return. A repeated lookup recomputes the median and overwrites the same entry.
    return &(medianOfRuns[name] = figures);
}

double BenchResults::nanoseconds (const std::string& name) const
{
    const auto* figures = find (name);
    // An unknown name gives 0, which the printers treat as a benchmark that did not run.
    return figures != nullptr ? figures->nanoseconds : 0.0;
}

double BenchResults::counter (const std::string& name, const std::string& counterName) const
{
    if (const auto* figures = find (name))
        if (auto it = figures->counters.find (counterName); it != figures->counters.end())
            return it->second;
    return 0.0;
}

namespace
{
/** Prints as usual and keeps every run's figures for the ratios. Of the
    aggregates only the median is kept: the mean, deviation and coefficient
    of variation rows are not times. */
class CollectingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& reports) override
    {
        for (const auto& run : reports)
        {
            // A run that ended in an error records nothing, so its name reads as not run.
            if (run.error_occurred)
                continue;

            std::map<std::string, double> counters;
            for (const auto& [counterName, value] : run.counters)
                counters[counterName] = value.value;

            // The adjusted real time is in the run's time unit; dividing by the unit's multiplier
            // gives seconds. For example, 2.5 ms with a multiplier of 1000 gives 0.0025 s, which
            // is 2.5e6 ns.
            const auto nanoseconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier (run.time_unit) * 1.0e9;
            // The name with its arguments, without the suffixes that the
            // library adds for settings such as fixed iterations or manual time.
            const auto name = run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);

            // Aggregate rows also carry the mean, deviation and coefficient of variation; these
            // fall through unrecorded.
            if (run.run_type == Run::RT_Aggregate)
            {
                if (run.aggregate_name == "median")
                    results.addMedian (name, nanoseconds, counters);
            }
            else
            {
                results.addRun (name, nanoseconds, counters);
            }
        }

        // The console output is printed after collection and is the same as without this reporter.
        ConsoleReporter::ReportRuns (reports);
    }

    BenchResults results;
};
} // namespace

int main (int argc, char** argv)
{
    // The editor and meter benchmarks build real components and images.
    juce::ScopedJuceInitialiser_GUI juce;

    // The child-process path returns before anything is registered, so that process does nothing
    // but open one editor.
    if (argc >= 2 && std::strcmp (argv[1], firstOpenArgument) == 0)
        return measureFirstEditorOpen (argc >= 3 && std::strcmp (argv[2], splitArgument) == 0);

    registerEngineBenchmarks();
    registerMeterBenchmarks();
    registerEditorOpenBenchmarks();

    benchmark::Initialize (&argc, argv);
    // Initialize removes the flags it recognizes; anything left over makes the program exit with 1
    // before running.
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    // The printers run only after every benchmark has finished, all reading from the reporter's
    // results.
    printEngineRatios (reporter.results);
    printMeterRatios (reporter.results);
    printEditorOpenFigures (reporter.results);
    benchmark::Shutdown();
    return 0;
}
