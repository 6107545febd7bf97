#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Look-and-feel of the Air and Bass knobs: draws only a turned pointer bar
    with a centre line and three soft shadows; the knob body is in the background art. */
class RotaryTick : public juce::LookAndFeel_V4
{
public:
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
};
