// Cost of one meter frame while the levels move: the repaint of the meter's
// area of the window, background, meter and whatever overlaps it, beside
// drawing one picture of that size that needs no scaling.

#include "Benchmarks.h"
#include "EditorHarness.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace
{
const int sides[] = { 256, 512, 1024 };

// Levels that move every frame, apart on the two channels and below the clip.
float movingLevel (int frame, float phase) { return 0.6f + 0.35f * std::sin (0.37f * (float) frame + phase); }

void meterFrame (benchmark::State& state)
{
    VelmorinAudioProcessor processor;
    OpenEditor open (processor, (int) state.range (0));
    open.paintAll();
    const auto area = open.meterArea();
    int frame = 0;

    for (auto _ : state)
    {
        processor.engine.peakLeft = movingLevel (frame, 0.0f);
        processor.engine.peakRight = movingLevel (frame, 1.3f);
        ++frame;
        open.paint (area);
    }
}

void meterSizedPicture (benchmark::State& state)
{
    VelmorinAudioProcessor processor;
    OpenEditor open (processor, (int) state.range (0));
    open.paintAll();
    const auto area = open.meterArea();

    // A picture with the meter's transparency, already at the window's scale.
    juce::Image picture (juce::Image::ARGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (picture);
        g.setColour (juce::Colours::orange.withAlpha (0.7f));
        g.fillEllipse (picture.getBounds().toFloat());
    }

    for (auto _ : state)
    {
        juce::Graphics g (open.screen);
        g.reduceClipRegion (area);
        g.drawImageAt (picture, area.getX(), area.getY());
    }
}
} // namespace

void registerMeterBenchmarks()
{
    for (int side : sides)
    {
        benchmark::RegisterBenchmark ("meterFrame", meterFrame)->Arg (side)->Unit (benchmark::kMicrosecond);
        benchmark::RegisterBenchmark ("meterSizedPicture", meterSizedPicture)
            ->Arg (side)
            ->Unit (benchmark::kMicrosecond);
    }
}

void printMeterRatios (const BenchResults& results)
{
    bool header = false;
    for (int side : sides)
    {
        const auto size = "/" + std::to_string (side);
        const auto frame = results.nanoseconds ("meterFrame" + size);
        const auto picture = results.nanoseconds ("meterSizedPicture" + size);
        if (frame <= 0 || picture <= 0)
            continue;

        if (! std::exchange (header, true))
            std::printf ("\nmeter frame with moving levels / one picture of the meter's size, same run:\n");
        std::printf ("  window %4d px  frame %8.3f ms  picture %8.3f ms  ratio %6.2f\n", side, frame * 1.0e-6,
                     picture * 1.0e-6, frame / picture);
    }
}
