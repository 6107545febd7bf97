#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A component painted for real, at its own size, over an opaque background. */
inline juce::Image renderOver (juce::Component& component, juce::Colour background)
{
    juce::Image image (juce::Image::RGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (background);
    component.paintEntireComponent (g, false);
    return image;
}

/** A real slider drawn by its own look-and-feel object, which it lets go of
    before the look-and-feel is destroyed. */
template <typename LookAndFeelType>
struct SliderWithLook
{
    template <typename... Args>
    explicit SliderWithLook (Args&&... lookAndFeelArgs) : lookAndFeel (std::forward<Args> (lookAndFeelArgs)...)
    {
        slider.setLookAndFeel (&lookAndFeel);
    }

    ~SliderWithLook() { slider.setLookAndFeel (nullptr); }

    juce::Image render (double value, juce::Colour background)
    {
        slider.setValue (value, juce::dontSendNotification);
        return renderOver (slider, background);
    }

    LookAndFeelType lookAndFeel;
    juce::Slider slider;
};
