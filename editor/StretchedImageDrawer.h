#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** Draws a picture stretched to fill a rectangle, as juce::Graphics::drawImage
    with stretchToFit draws it, for a component that does so on every frame.

    JUCE resamples a scaled picture pixel by pixel through a general transform.
    Where the rectangle lies square to the screen's pixels, this resamples it
    instead, with the same bilinear filter and the same soft edges, into a
    scratch picture of the rectangle's size on the screen, which JUCE then only
    has to copy. The scratch picture is kept and grows only with the size. */
class StretchedImageDrawer
{
public:
    /** Draws `picture` into `area`; a negative width mirrors it left to right. */
    void draw (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<float> area);

private:
    /** The two source pixels a screen pixel mixes, and their weights, which
        add up to the share of the pixel that the picture covers. */
    struct Tap
    {
        int first, second;
        float firstWeight, secondWeight;
    };

    /** Taps for the screen pixels between `from` and `to`, where the source's
        pixels 0 and `sourceSize` land; returns the first of those pixels. */
    static int makeTaps (std::vector<Tap>& taps, float from, float to, int sourceSize);

    juce::Image scratch;
    std::vector<Tap> columns, rows;
    std::vector<float> buffer;
};
