#include "RotaryTick.h"

void RotaryTick::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                   float sliderPosProportional, float rotaryStartAngle,
                                   float rotaryEndAngle, juce::Slider& slider)
{
    juce::LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, sliderPosProportional,
                                            rotaryStartAngle, rotaryEndAngle, slider);
}
