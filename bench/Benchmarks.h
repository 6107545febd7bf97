#pragma once

// The benchmark program's parts: each file registers its benchmarks and
// prints its ratios from the results of the same run.

#include <map>
#include <string>
#include <vector>

/** What the run measured, by benchmark name. Where repetitions were asked
    for, each figure is the median over them; otherwise the one run's. */
class BenchResults
{
public:
    void addRun (const std::string& name, double nanosecondsPerIteration,
                 const std::map<std::string, double>& counters);
    void addMedian (const std::string& name, double nanosecondsPerIteration,
                    const std::map<std::string, double>& counters);

    /** Real time per iteration in nanoseconds, or 0 when the benchmark did not run. */
    double nanoseconds (const std::string& name) const;

    /** A user counter's value, or 0 when the benchmark did not run. */
    double counter (const std::string& name, const std::string& counterName) const;

private:
    struct Figures
    {
        double nanoseconds;
        std::map<std::string, double> counters;
    };

    const Figures* find (const std::string& name) const;

    std::map<std::string, std::vector<Figures>> runs;
    std::map<std::string, Figures> medians;
    mutable std::map<std::string, Figures> medianOfRuns;
};

void registerEngineBenchmarks();
void printEngineRatios (const BenchResults& results);

void registerMeterBenchmarks();
void printMeterRatios (const BenchResults& results);

void registerEditorOpenBenchmarks();
void printEditorOpenFigures (const BenchResults& results);

/** Run in a child process by the first-open benchmarks: opens one editor in
    this fresh process and prints how long that took, in seconds, or with
    `split` the parts of it. */
int measureFirstEditorOpen (bool split);
constexpr const char* firstOpenArgument = "--velmorin-first-editor-open";
constexpr const char* splitArgument = "--split";
