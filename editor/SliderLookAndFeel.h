#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Look-and-feel of the two linear sliders: a thin track line and a picture
    thumb with a soft shadow, inset so the thumb never leaves the slider. */
class SliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    SliderLookAndFeel (const void* imageData, int imageDataSize);
    ~SliderLookAndFeel() override;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;
    int getSliderThumbRadius (juce::Slider& slider) override;

    juce::Image thumbImage;
    float thumbScale = 1.0f;
};
