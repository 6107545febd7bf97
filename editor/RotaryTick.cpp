#include "RotaryTick.h"

void RotaryTick::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                                   float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    const auto m = (float) juce::jmin (width, height);
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    const auto cx = (float) x + (float) width * 0.5f;
    const auto cy = (float) y + (float) height * 0.5f;
    const auto turn = juce::AffineTransform::rotation (angle).translated (cx, cy);

    // The heights below are negative on purpose: Path::addRoundedRectangle then
    // clamps the corner along the bar to minus half its length, which bows the
    // long sides outward and narrows both ends. Normalising them would give a
    // plain bar with small round corners instead.
    g.setColour (juce::Colours::black);

    struct Shadow
    {
        float offset, opacity;
    };
    for (auto shadow : { Shadow { 0.01f, 0.18f }, Shadow { 0.03f, 0.13f }, Shadow { 0.05f, 0.08f } })
    {
        g.saveState();
        // Offset after the rotation, so every shadow falls to the lower right on screen.
        g.addTransform (turn.followedBy (juce::AffineTransform::translation (shadow.offset * m, shadow.offset * m)));
        g.setOpacity (shadow.opacity);
        g.fillRoundedRectangle (juce::Rectangle<float> (-0.05f * m, -0.15f * m, 0.1f * m, -0.3f * m), 2.0f);
        g.restoreState();
    }

    g.setColour (findColour (juce::Slider::thumbColourId));
    g.setOpacity (1.0f);
    g.addTransform (turn);
    g.fillRoundedRectangle (juce::Rectangle<float> (-0.05f * m, -0.15f * m, 0.1f * m, -0.29f * m), 2.0f);

    g.setColour (findColour (juce::Slider::trackColourId));
    g.fillRect (juce::Rectangle<float> (-0.025f * m, -0.14f * m, 0.05f * m, -0.31f * m));
}
