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
