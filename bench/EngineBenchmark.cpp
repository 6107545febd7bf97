// Cost of the signal chain per stereo sample, beside the floor that bounds any
// bit-exact implementation: the band filters' one-pole recurrences, which are
// serial dependency chains that no reordering may shorten.

#include "Benchmarks.h"

#include <benchmark/benchmark.h>

#include "processor/PluginProcessor.h"
#include "processor/StereoEngine.h"

#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The same rate prepares the engine and the processor and sets the floor kernel's coefficients.
constexpr double sampleRate = 48000.0;

struct Signal
{
    // The fixed seed gives every benchmark and every run the same samples. Left is filled before
    // right from one generator, so the two channels differ.
    explicit Signal (int blockSize) : left ((size_t) blockSize), right ((size_t) blockSize)
    {
        std::mt19937 random (1);
        std::uniform_real_distribution<float> sample (-0.7f, 0.7f);
        for (auto& s : left)
            s = sample (random);
        for (auto& s : right)
            s = sample (random);
    }

    std::vector<float> left, right;
};

void setCounters (benchmark::State& state, int blockSize)
{
    // One item is one stereo sample. Worked example: 1000 iterations of 512 samples in 1 ms make a
    // rate of 512000e-9 / 1e-3 = 0.512 samples per ns, which inverts to about 1.95 ns/sample.
    state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
    // An inverted rate of samples per nanosecond is nanoseconds per sample.
    state.counters["ns/sample"] = benchmark::Counter ((double) state.iterations() * blockSize * 1.0e-9,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void engineProcess (benchmark::State& state, int mode)
{
    // The single argument registered for this benchmark is the block size.
    const int blockSize = (int) state.range (0);

    StereoEngine engine;
    engine.width = 0.75f;
    engine.gain = 0.9f;
    // The mode comes from the registration loop, which covers 0 to 4.
    engine.loudMode = mode;
    engine.setAir (0.3f);
    engine.setBass (0.4f);
    engine.prepare (sampleRate);

    Signal signal (blockSize);
    // Input and output are the same buffers, so the engine processes in place. Each iteration
    // therefore processes the previous iteration's output.
    float* channels[] = { signal.left.data(), signal.right.data() };
    // Denormals are flushed for the whole timed loop.
    const juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        engine.process (channels, channels, blockSize);
        // This keeps the compiler from discarding the writes into the buffers.
        benchmark::ClobberMemory();
    }

    setCounters (state, blockSize);
}

// The two one-pole recurrences of both channels, in the engine's order of arithmetic.
void floorKernel (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    Signal signal (blockSize);

    const float offset = 1.0e-22f;
    // Coefficients of the form exp(-k / rate). At 48 kHz, bc is about 0.984 and ac about 0.140,
    // with bci and aci their complements.
    const float bc = std::exp (-753.98224f / (float) sampleRate), bci = 1.0f - bc;
    const float ac = std::exp (-94247.78125f / (float) sampleRate), aci = 1.0f - ac;
    // The filter states carry over from one iteration to the next.
    float bassL = 0, bassR = 0, airL = 0, airR = 0;
    const juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        const float* left = signal.left.data();
        const float* right = signal.right.data();

        for (int j = 0; j < blockSize; ++j)
        {
            const float xL = left[j], xR = right[j];
            // Each line depends on its own previous value, making four independent serial chains.
            // The parentheses fix the order of float additions, which are not associative, so
            // regrouping would change the results.
            bassL = ((bc * bassL) + (bci * xL)) + offset;
            airL = ((aci * xL) + offset) + (ac * airL);
            bassR = ((bc * bassR) + (bci * xR)) + offset;
            airR = ((aci * xR) + offset) + (ac * airR);
        }

        // Using the final states keeps the whole loop from being removed as dead code.
        benchmark::DoNotOptimize (bassL);
        benchmark::DoNotOptimize (airL);
        benchmark::DoNotOptimize (bassR);
        benchmark::DoNotOptimize (airR);
        benchmark::ClobberMemory();
    }

    setCounters (state, blockSize);
}

// A prepared processor and one block of signal, for the overhead ratio of
// processBlock against the bare engine it wraps.
struct PreparedProcessor
{
    // Members are initialised in declaration order (blockSize, then signal, then processor), so
    // prepareToPlay in the body sees all of them set.
    explicit PreparedProcessor (int size) : blockSize (size), signal (size)
    {
        processor.prepareToPlay (sampleRate, blockSize);
    }

    int blockSize;
    Signal signal;
    VelmorinAudioProcessor processor;
};

void processorProcessBlock (benchmark::State& state)
{
    // The block size comes from the registered argument, which is 512.
    PreparedProcessor prepared ((int) state.range (0));
    const int blockSize = prepared.blockSize;

    // The buffer is filled once; processBlock then works in place, so later iterations process
    // earlier output.
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.copyFrom (0, 0, prepared.signal.left.data(), blockSize);
    buffer.copyFrom (1, 0, prepared.signal.right.data(), blockSize);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        // The MIDI buffer stays empty throughout.
        prepared.processor.processBlock (buffer, midi);
        benchmark::ClobberMemory();
    }

    setCounters (state, blockSize);
}

void processorEngine (benchmark::State& state)
{
    PreparedProcessor prepared ((int) state.range (0));
    // This drives the engine of the same prepared processor directly, so the ratio compares the
    // same engine with and without processBlock around it.
    float* channels[] = { prepared.signal.left.data(), prepared.signal.right.data() };
    const juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        prepared.processor.engine.process (channels, channels, prepared.blockSize);
        benchmark::ClobberMemory();
    }

    setCounters (state, prepared.blockSize);
}

// Registration and printing share this list, so the names printEngineRatios builds match the
// registered ones.
const int blockSizes[] = { 64, 512, 4096 };

// For example, mode 2 gives "engine/mode2".
std::string engineName (int mode) { return "engine/mode" + std::to_string (mode); }
} // namespace

void registerEngineBenchmarks()
{
    // The library appends each argument to the name: "floor/512", "engine/mode2/512".
    for (int blockSize : blockSizes)
    {
        // Each block size registers one floor and five engine benchmarks, 18 in all.
        benchmark::RegisterBenchmark ("floor", floorKernel)->Arg (blockSize);

        for (int mode = 0; mode <= 4; ++mode)
            benchmark::RegisterBenchmark (engineName (mode).c_str(), engineProcess, mode)->Arg (blockSize);
    }

    // These two run only at 512, and the ratio looks them up as "processBlock/512" and
    // "bareEngine/512".
    benchmark::RegisterBenchmark ("processBlock", processorProcessBlock)->Arg (512);
    benchmark::RegisterBenchmark ("bareEngine", processorEngine)->Arg (512);
}

void printEngineRatios (const BenchResults& results)
{
    // Reads the ns/sample counter, which is 0 for a benchmark that did not run.
    auto nsPerSample = [&] (const std::string& name) { return results.counter (name, "ns/sample"); };

    bool header = false;
    for (int blockSize : blockSizes)
    {
        const auto block = "/" + std::to_string (blockSize);
        const auto floor = nsPerSample ("floor" + block);
        for (int mode = 0; mode <= 4; ++mode)
        {
            const auto engine = nsPerSample (engineName (mode) + block);
            // Skips a pair where either side did not run, for example when a filter excluded it.
            if (floor <= 0 || engine <= 0)
                continue;

            // std::exchange returns the old value, so the header is printed only before the first
            // row.
            if (! std::exchange (header, true))
                std::printf ("\nengine / floor (ns per stereo sample), same run:\n");
            // For example, an engine at 3.0 ns and a floor at 1.5 ns print a ratio of 2.00.
            std::printf ("  block %4d  mode %d  engine %6.3f  floor %6.3f  ratio %5.2f\n", blockSize, mode, engine,
                         floor, engine / floor);
        }
    }

    // Both figures come from the same prepared processor setup at block size 512.
    const auto wrapped = nsPerSample ("processBlock/512"), bare = nsPerSample ("bareEngine/512");
    if (wrapped > 0 && bare > 0)
        std::printf ("processBlock / bare engine at 512: %.3f\n", wrapped / bare);
}
