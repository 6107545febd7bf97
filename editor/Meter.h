#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VelmorinAudioProcessor;

/** Stereo peak meter: two half-discs following the engine's peak levels,
    repainted every 25 ms, decaying the levels after each paint. */
class Meter : public juce::Component,
              private juce::Timer
{
public:
    explicit Meter (VelmorinAudioProcessor* processor);
    ~Meter() override;

    void paint (juce::Graphics& g) override;

    juce::Image circleImage;
    juce::Image clipImage;
    VelmorinAudioProcessor* pluginProcessor;
    int clipHold = 0;

private:
    void timerCallback() override;
};
