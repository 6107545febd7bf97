#include <gtest/gtest.h>

#include "editor/PanelDesign.h"
#include "editor/SliderLookAndFeel.h"
#include "RenderSupport.h"
#include <BinaryData.h>

#include <cmath>
#include <map>

namespace
{
const juce::Colour background (0xffffffff);
const juce::Colour trackColour = PanelDesign::sliderTrack;

/** PNG bytes of a fully transparent picture, kept alive for the whole run because
    juce::ImageCache keys decoded pictures by the address of their data. */
const juce::MemoryBlock& transparentPng (int width, int height)
{
    static std::map<std::pair<int, int>, juce::MemoryBlock> pictures;
    auto& data = pictures[{ width, height }];
    if (data.isEmpty())
    {
        juce::MemoryOutputStream out (data, false);
        juce::PNGImageFormat().writeImageToStream (juce::Image (juce::Image::ARGB, width, height, true), out);
    }
    return data;
}

struct Picture
{
    const void* data;
    int size;
};

const Picture verticalThumb { BinaryData::VerticalSlider_png, BinaryData::VerticalSlider_pngSize };
const Picture horizontalThumb { BinaryData::HorizontalSlider_png, BinaryData::HorizontalSlider_pngSize };
const char notAPicture[] = "not a picture";

Picture transparent (int width, int height)
{
    const auto& data = transparentPng (width, height);
    return { data.getData(), (int) data.getSize() };
}

/** A real linear slider laid out and painted by JUCE with a SliderLookAndFeel,
    set up like the panel's: no text box, range 0 to 1, colour on the look-and-feel. */
struct LinearSlider : SliderWithLook<SliderLookAndFeel>
{
    LinearSlider (bool horizontal, Picture picture, int length = 732, int thickness = 80)
        : SliderWithLook (picture.data, picture.size)
    {
        lookAndFeel.setColour (juce::Slider::trackColourId, trackColour);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 4, 16);
        slider.setSliderStyle (horizontal ? juce::Slider::LinearHorizontal : juce::Slider::LinearVertical);
        slider.setRange (0.0, 1.0);
        slider.setBounds (0, 0, horizontal ? length : thickness, horizontal ? thickness : length);
    }

    juce::Image render (double value) { return SliderWithLook::render (value, background); }
};

/** Reads a slider image along (a) and across (c) the track, whatever its orientation. */
juce::Colour pixelAt (const juce::Image& image, bool horizontal, int a, int c)
{
    return horizontal ? image.getPixelAt (a, c) : image.getPixelAt (c, a);
}

int distance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()));
}
} // namespace

TEST (SliderLookAndFeel, thumbRadiusIsHalfThePictureLengthAlongTheTrackTruncated)
{
    struct Case
    {
        const char* name;
        bool horizontal;
        Picture picture;
        int radius;
    };
    const Case cases[] = {
        { "vertical thumb on the gain slider", false, verticalThumb, 62 },
        { "horizontal thumb on the width slider", true, horizontalThumb, 62 },
        { "odd length, vertical", false, transparent (90, 125), 62 },
        { "odd length, horizontal", true, transparent (125, 90), 62 },
        { "length across the track does not count", false, transparent (125, 90), 45 },
        { "undecodable data", false, { notAPicture, (int) sizeof (notAPicture) }, 0 },
    };

    for (const auto& c : cases)
    {
        LinearSlider s (c.horizontal, c.picture);
        EXPECT_EQ (s.lookAndFeel.getSliderThumbRadius (s.slider), c.radius) << c.name;
    }
}

TEST (SliderLookAndFeel, thumbPictureReachesExactlyToTheSlidersEndsAtTheExtremes)
{
    struct Case
    {
        bool horizontal;
        double value;
        int boxX, boxY; // the thumb box, 124 along the track, 90 across it
    };
    const Case cases[] = {
        { false, 0.0, -5, 608 }, // gain at minimum: thumb at the bottom
        { false, 1.0, -5, 0 },   // gain at maximum: thumb at the top
        { true, 0.0, 0, -5 },    // width at minimum: thumb at the left
        { true, 1.0, 608, -5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.horizontal ? "horizontal " : "vertical ") + juce::String (c.value));
        LinearSlider s (c.horizontal, c.horizontal ? horizontalThumb : verticalThumb);
        const auto image = s.render (c.value);
        const auto& picture = s.lookAndFeel.thumbImage;

        // Every opaque pixel of the picture shows unchanged at its place in the box.
        int compared = 0;
        for (int py = 0; py < picture.getHeight(); ++py)
            for (int px = 0; px < picture.getWidth(); ++px)
            {
                const auto x = c.boxX + px, y = c.boxY + py;
                const auto source = picture.getPixelAt (px, py);
                if (source.getAlpha() == 255 && image.getBounds().contains (x, y))
                {
                    ASSERT_EQ (image.getPixelAt (x, y), source) << "picture pixel " << px << ", " << py;
                    ++compared;
                }
            }
        EXPECT_GT (compared, 1000);
    }
}

TEST (SliderLookAndFeel, trackLineIsCentredAcrossTheSliderWithSevenPercentOfItsThicknessAtLeastTwo)
{
    struct Case
    {
        bool horizontal;
        int thickness;
        float strokeWidth;
    };
    const Case cases[] = {
        { false, 80, 5.6f }, { true, 80, 5.6f }, { false, 28, 2.0f }, { true, 20, 2.0f }, { false, 50, 3.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.horizontal ? "horizontal " : "vertical ") + juce::String (c.thickness));
        LinearSlider s (c.horizontal, c.horizontal ? horizontalThumb : verticalThumb, 732, c.thickness);
        // Thumb at the far end from the left/top: the cross-section at 300 is clear of it.
        const auto image = s.render (c.horizontal ? 1.0 : 0.0);

        const auto centre = (float) c.thickness * 0.5f;
        const auto lineStart = centre - c.strokeWidth * 0.5f, lineEnd = centre + c.strokeWidth * 0.5f;
        for (int across = 0; across < c.thickness; ++across)
        {
            const auto coverage =
                juce::jlimit (0.0f, 1.0f,
                              juce::jmin (lineEnd, (float) across + 1.0f) - juce::jmax (lineStart, (float) across));
            const auto expected = background.interpolatedWith (trackColour, coverage);
            EXPECT_LE (distance (pixelAt (image, c.horizontal, 300, across), expected), 6) << "across " << across;
        }

        // The line ends at the thumb centre's end of travel (62), its round cap reaching
        // half the stroke width beyond.
        const auto middle = c.thickness / 2;
        EXPECT_EQ (pixelAt (image, c.horizontal, 62, middle), trackColour);
        EXPECT_EQ (pixelAt (image, c.horizontal, 62 - (int) std::ceil (c.strokeWidth * 0.5f) - 1, middle), background);
    }
}

TEST (SliderLookAndFeel, undecodablePictureLeavesOnlyTheTrackLineOverTheWholeLength)
{
    for (auto horizontal : { false, true })
    {
        SCOPED_TRACE (horizontal ? "horizontal" : "vertical");
        LinearSlider s (horizontal, { notAPicture, (int) sizeof (notAPicture) });
        const auto image = s.render (0.5);

        for (int along = 0; along < 732; ++along)
        {
            ASSERT_LE (distance (pixelAt (image, horizontal, along, 40), trackColour), 2) << along;
            ASSERT_EQ (pixelAt (image, horizontal, along, 10), background) << along;
            ASSERT_EQ (pixelAt (image, horizontal, along, 70), background) << along;
        }
    }
}

TEST (SliderLookAndFeel, twoShadowsDarkenUnderATransparentThumbAndReachBeyondItsEnds)
{
    for (auto horizontal : { false, true })
    {
        SCOPED_TRACE (horizontal ? "horizontal" : "vertical");
        LinearSlider s (horizontal, horizontal ? transparent (124, 90) : transparent (90, 124));
        // Thumb centre at 62 + 0.5 * 608 = 366: box 304 to 428, first shadow 302.76 to
        // 429.24, second 301.52 to 430.48.
        const auto image = s.render (0.5);
        const auto darkenedTwice = background.interpolatedWith (juce::Colours::black, 0.36f);

        int darkenedRows = 0, fullyDarkenedRows = 0;
        for (int along = 0; along < 732; ++along)
        {
            const auto c = pixelAt (image, horizontal, along, 10);
            darkenedRows += c.getRed() < 250 ? 1 : 0;
            fullyDarkenedRows += distance (c, darkenedTwice) <= 2 ? 1 : 0;
        }
        EXPECT_EQ (fullyDarkenedRows, 126); // 303 to 428
        EXPECT_EQ (darkenedRows, 130);      // 301 to 430

        // Across the track the shadow covers the whole breadth of the slider.
        for (auto across : { 0, 79 })
            EXPECT_LE (distance (pixelAt (image, horizontal, 366, across), darkenedTwice), 2) << across;
    }
}
