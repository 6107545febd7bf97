#include "SliderLookAndFeel.h"

SliderLookAndFeel::SliderLookAndFeel (const void* imageData, int imageDataSize)
    : thumbImage (juce::ImageCache::getFromMemory (imageData, imageDataSize))
{
}

SliderLookAndFeel::~SliderLookAndFeel() = default;

void SliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPos, float minSliderPos, float maxSliderPos,
                                          juce::Slider::SliderStyle style, juce::Slider& slider)
{
    juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos,
                                            maxSliderPos, style, slider);
}

int SliderLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    return juce::LookAndFeel_V4::getSliderThumbRadius (slider);
}
