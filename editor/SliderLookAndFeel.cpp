/*
 * Draws each linear slider as a rounded track line through the middle of its track area, with the
 * thumb picture centred on the value's position above two translucent black shadows. The thumb's
 * drawn size and the radius reported to JUCE both come from the picture's size times thumbScale,
 * so changing thumbScale moves both together.
 */
#include "SliderLookAndFeel.h"

#include "EditorPictures.h"

SliderLookAndFeel::SliderLookAndFeel (const void* imageData, int imageDataSize)
    : thumbImage (EditorPictures::get (imageData, imageDataSize))
{
}

SliderLookAndFeel::~SliderLookAndFeel() = default;

void SliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto horizontal = slider.isHorizontal();
    // The extent across the track. It sets the stroke to 7% of it, but never below 2 pixels: an
    // 80-pixel-wide vertical slider gets a 5.6-pixel line.
    const auto thickness = horizontal ? height : width;

    // Track line across the whole track area, centred across it.
    const auto start = horizontal ? juce::Point<float> ((float) x, (float) y + (float) height * 0.5f)
                                  : juce::Point<float> ((float) x + (float) width * 0.5f, (float) (y + height));
    const auto end = horizontal ? juce::Point<float> ((float) (x + width), (float) y + (float) height * 0.5f)
                                : juce::Point<float> ((float) x + (float) width * 0.5f, (float) y);
    juce::Path track;
    track.startNewSubPath (start);
    track.lineTo (end);
    g.setColour (slider.findColour (juce::Slider::trackColourId));
    g.strokePath (track,
                  juce::PathStrokeType (juce::jmax ((float) thickness * 0.07f, 2.0f), juce::PathStrokeType::curved,
                                        juce::PathStrokeType::rounded));

    g.setColour (juce::Colours::black);

    const auto tw = (float) thumbImage.getWidth() * thumbScale;
    const auto th = (float) thumbImage.getHeight() * thumbScale;
    // sliderPos is JUCE's pixel position of the value along the track, so it fixes the thumb's
    // centre along the track; across the track the thumb sits in the middle.
    const auto centre = horizontal ? juce::Point<float> (sliderPos, (float) y + (float) height * 0.5f)
                                   : juce::Point<float> ((float) x + (float) width * 0.5f, sliderPos);
    const juce::Rectangle<float> box (centre.x - tw * 0.5f, centre.y - th * 0.5f, tw, th);

    // Two soft shadows, each a little longer than the thumb along the track.
    g.setOpacity (0.2f);
    // Grows a rectangle by 1% of the thumb's length at each end along the track, never below zero
    // size. Because tw stays fixed, a 60-pixel-wide thumb gives shadows 61.2 and then 62.4 pixels
    // wide.
    const auto lengthen = [&] (juce::Rectangle<float> r)
    {
        return horizontal
            ? juce::Rectangle<float> (r.getX() - 0.01f * tw, r.getY(), juce::jmax (0.0f, r.getWidth() + 0.02f * tw),
                                      juce::jmax (0.0f, r.getHeight()))
            : juce::Rectangle<float> (r.getX(), r.getY() - 0.01f * th, juce::jmax (0.0f, r.getWidth()),
                                      juce::jmax (0.0f, r.getHeight() + 0.02f * th));
    };
    const auto firstShadow = lengthen (box);
    g.fillRoundedRectangle (firstShadow, 4.0f);
    // The second shadow overlaps the first, so the middle is darker than the ends.
    g.fillRoundedRectangle (lengthen (firstShadow), 4.0f);
    g.setOpacity (1.0f);

    // Opacity is back to 1 first, so the picture is drawn opaque over its shadows.
    g.drawImage (thumbImage, box, juce::RectanglePlacement::stretchToFit, false);
}

int SliderLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    // Half the scaled thumb length along the track. A vertical slider with a 100-pixel-high
    // picture and a thumbScale of 0.5 reports 25.
    const auto length = slider.isHorizontal() ? thumbImage.getWidth() : thumbImage.getHeight();
    return (int) ((float) length * thumbScale * 0.5f);
}
