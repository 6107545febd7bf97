#include <gtest/gtest.h>

#include "editor/PanelDesign.h"
#include "editor/RotaryTick.h"
#include "RenderSupport.h"

#include <cmath>

namespace
{
// The panel's knobs: 215 to 505 degrees, 144 pixels square.
constexpr float startAngle = PanelDesign::knobStartAngle;
constexpr float endAngle = PanelDesign::knobEndAngle;
constexpr int knobSize = 144;
constexpr float centre = 72.0f;

const juce::Colour background (0xffffffff);
const juce::Colour barColour = PanelDesign::knobBar;
const juce::Colour lineColour = PanelDesign::knobLine;

/** One of the panel's knobs: a real rotary slider of 144 x 144 drawn by a RotaryTick
    that carries the colours, while the slider itself carries different ones. */
struct Knob : SliderWithLook<RotaryTick>
{
    Knob()
    {
        lookAndFeel.setColour (juce::Slider::thumbColourId, barColour);
        lookAndFeel.setColour (juce::Slider::trackColourId, lineColour);
        slider.setColour (juce::Slider::thumbColourId, juce::Colours::lime);
        slider.setColour (juce::Slider::trackColourId, juce::Colours::red);

        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        slider.setRotaryParameters (startAngle, endAngle, true);
        slider.setRange (0.0, 1.0);
        slider.setBounds (0, 0, knobSize, knobSize);
    }

    juce::Image render (double value) { return SliderWithLook::render (value, background); }
};

/** The pixel under a point at distance r from the centre along the clockwise angle
    (from twelve o'clock), moved `across` pixels to the right of that direction. */
juce::Colour pixelAlong (const juce::Image& image, float angle, float r, float across = 0.0f)
{
    const auto x = centre + r * std::sin (angle) + across * std::cos (angle);
    const auto y = centre - r * std::cos (angle) + across * std::sin (angle);
    return image.getPixelAt ((int) std::floor (x), (int) std::floor (y));
}

bool isShadow (juce::Colour c)
{
    // Black at low opacity over white: grey, darkened by at most about a third.
    return c.getRed() == c.getGreen() && c.getGreen() == c.getBlue() && c.getRed() >= 160 && c.getRed() < 255;
}

struct Angle
{
    double proportion;
    float degrees;
};

const Angle angles[] = { { 0.0, 215.0f }, { 0.5, 360.0f }, { 1.0, 505.0f } };
} // namespace

TEST (RotaryTick, pointerTurnsClockwiseFromStartToEndAngleInTheLookAndFeelsColours)
{
    Knob knob;

    for (const auto& a : angles)
    {
        SCOPED_TRACE (a.proportion);
        const auto image = knob.render (a.proportion);
        const auto angle = juce::degreesToRadians (a.degrees);

        // The centre line runs along the pointer, the bar on both sides of it.
        for (auto r : { 30.0f, 42.0f, 55.0f })
            EXPECT_EQ (pixelAlong (image, angle, r), lineColour) << "r " << r;
        EXPECT_EQ (pixelAlong (image, angle, 42.0f, 5.4f), barColour);
        EXPECT_EQ (pixelAlong (image, angle, 42.0f, -5.4f), barColour);

        // Nothing of the pointer in the opposite direction, nor near the centre.
        for (auto r : { 5.0f, 42.0f })
        {
            const auto opposite = pixelAlong (image, angle + juce::MathConstants<float>::pi, r);
            EXPECT_NE (opposite, lineColour);
            EXPECT_NE (opposite, barColour);
        }
        EXPECT_EQ (pixelAlong (image, angle, 10.0f), background);
    }
}

TEST (RotaryTick, shadowsFallToTheLowerRightAtEveryAngle)
{
    Knob knob;

    for (const auto& a : angles)
    {
        SCOPED_TRACE (a.proportion);
        const auto image = knob.render (a.proportion);

        juce::Point<double> barSum, shadowSum;
        int barCount = 0, shadowCount = 0;
        double shadowWeight = 0.0;

        for (int y = 0; y < knobSize; ++y)
            for (int x = 0; x < knobSize; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (c == barColour)
                {
                    barSum += { (double) x, (double) y };
                    ++barCount;
                }
                else if (isShadow (c))
                {
                    const auto darkness = 255.0 - c.getRed();
                    shadowSum += juce::Point<double> ((double) x, (double) y) * darkness;
                    shadowWeight += darkness;
                    ++shadowCount;
                }
            }

        ASSERT_GT (barCount, 100);
        ASSERT_GT (shadowCount, 100);
        const auto offset = shadowSum / shadowWeight - barSum / (double) barCount;
        EXPECT_GT (offset.x, 2.0);
        EXPECT_GT (offset.y, 2.0);
    }
}

TEST (RotaryTick, barSidesBowOutwardSoItsOuterEndIsNarrowerThanItsMiddle)
{
    Knob knob;
    const auto image = knob.render (0.5); // pointing straight up

    // 6 to 7 pixels right of the axis: inside the bar at mid-length, outside it near the
    // tip, where the bowed side has come in to about 6.2 pixels.
    EXPECT_EQ (image.getPixelAt (78, 29), barColour); // 43 pixels out
    EXPECT_NE (image.getPixelAt (78, 11), barColour); // 61 pixels out
    EXPECT_EQ (image.getPixelAt (65, 29), barColour); // the left side, mirrored
    EXPECT_NE (image.getPixelAt (65, 11), barColour);
}

TEST (RotaryTick, pointerIsSizedFromTheShorterSideAndCentredInTheArea)
{
    RotaryTick lookAndFeel;
    lookAndFeel.setColour (juce::Slider::thumbColourId, barColour);
    lookAndFeel.setColour (juce::Slider::trackColourId, lineColour);
    juce::Slider slider;

    // A 344 x 144 area at (10, 20): the same 144-pixel pointer, centred on (182, 92).
    juce::Image wide (juce::Image::RGB, 364, 184, true);
    {
        juce::Graphics g (wide);
        g.fillAll (background);
        lookAndFeel.drawRotarySlider (g, 10, 20, 344, 144, 0.5f, startAngle, endAngle, slider);
    }

    Knob knob;
    const auto square = knob.render (0.5);

    // Equal up to the rounding of edges placed at other absolute coordinates.
    for (int y = 0; y < knobSize; ++y)
        for (int x = 0; x < knobSize; ++x)
        {
            const auto a = wide.getPixelAt (x + 110, y + 20);
            const auto b = square.getPixelAt (x, y);
            ASSERT_LE (std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                           + std::abs (a.getBlue() - b.getBlue()),
                       3)
                << x << ", " << y;
        }
}
