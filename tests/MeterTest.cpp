#include <gtest/gtest.h>

#include "editor/Meter.h"
#include "processor/PluginProcessor.h"

#include <functional>
#include <utility>

namespace
{
const juce::Colour background (0xff102040);

/** A software renderer that lets the test act in the middle of a paint, after the
    meter has read the peaks and before it decays them, as the audio thread might. */
class RendererWithHook : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    RendererWithHook (const juce::Image& image, std::function<void()> onFirstImage)
        : juce::LowLevelGraphicsSoftwareRenderer (image), hook (std::move (onFirstImage))
    {
    }

    void drawImage (const juce::Image& image, const juce::AffineTransform& transform) override
    {
        juce::LowLevelGraphicsSoftwareRenderer::drawImage (image, transform);
        if (auto h = std::exchange (hook, nullptr))
            h();
    }

private:
    std::function<void()> hook;
};

struct MeterFixture : public ::testing::Test
{
    MeterFixture() { meter.setBounds (0, 0, 700, 700); }

    std::atomic<float>& left() { return processor.engine.peakLeft; }
    std::atomic<float>& right() { return processor.engine.peakRight; }

    juce::Image paint (std::function<void()> duringPaint = {})
    {
        juce::Image image (juce::Image::RGB, 700, 700, true);
        image.clear (image.getBounds(), background);
        RendererWithHook renderer (image, std::move (duringPaint));
        juce::Graphics g (renderer);
        meter.paint (g);
        return image;
    }

    /** The two halves drawn independently of the meter: the picture stretched into the
        left half-disc of radius rL, and mirrored by an explicit flip into the right one. */
    static juce::Image expected (const juce::Image& picture, float rL, float rR)
    {
        juce::Image image (juce::Image::RGB, 700, 700, true);
        image.clear (image.getBounds(), background);
        juce::Graphics g (image);
        const auto w = (float) picture.getWidth(), h = (float) picture.getHeight();
        if (rL > 0.0f)
            g.drawImageTransformed (
                picture, juce::AffineTransform::scale (rL / w, 2.0f * rL / h).translated (350.0f - rL, 350.0f - rL));
        if (rR > 0.0f)
            g.drawImageTransformed (
                picture, juce::AffineTransform::scale (-rR / w, 2.0f * rR / h).translated (350.0f + rR, 350.0f - rR));
        return image;
    }

    static int maxDifference (const juce::Image& a, const juce::Image& b)
    {
        const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
        int result = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = pa.getPixelColour (x, y), q = pb.getPixelColour (x, y);
                result = juce::jmax (result, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                     std::abs (p.getBlue() - q.getBlue()));
            }
        return result;
    }

    /** Whether anything differs from the background outside the given area. */
    static bool drawsOutside (const juce::Image& image, juce::Rectangle<int> area)
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (! area.contains (x, y) && pixels.getPixelColour (x, y) != background)
                    return true;
        return false;
    }

    static float radius (float level) { return 350.0f - (1.0f - level) * (1.0f - level) * 350.0f; }

    /** A square of the given side on the background, drawn through `toScreen`. */
    static juce::Image rendered (int side, juce::AffineTransform toScreen, std::function<void (juce::Graphics&)> draw)
    {
        juce::Image image (juce::Image::RGB, side, side, true);
        image.clear (image.getBounds(), background);
        juce::Graphics g (image);
        g.addTransform (toScreen);
        draw (g);
        return image;
    }

    /** Sets both peaks and paints the meter through `toScreen`; returns that
        and JUCE's own stretched drawing of the same halves, in that order. */
    std::pair<juce::Image, juce::Image> meterAndJuceDrawing (int side, juce::AffineTransform toScreen, float peakLeft,
                                                             float peakRight)
    {
        meter.clipHold = 0;
        left() = peakLeft;
        right() = peakRight;
        auto shown = rendered (side, toScreen, [this] (juce::Graphics& g) { meter.paint (g); });

        const auto& picture = peakRight >= 1.0f ? meter.clipImage : meter.circleImage;
        const auto rL = radius (peakLeft), rR = radius (juce::jmin (1.0f, peakRight));
        auto direct = rendered (side, toScreen,
                                [&] (juce::Graphics& g)
                                {
                                    g.drawImage (picture, { 350.0f - rL, 350.0f - rL, rL, 2.0f * rL },
                                                 juce::RectanglePlacement::stretchToFit);
                                    g.drawImage (picture, { 350.0f + rR, 350.0f - rR, -rR, 2.0f * rR },
                                                 juce::RectanglePlacement::stretchToFit);
                                });
        return { shown, direct };
    }

    VelmorinAudioProcessor processor;
    Meter meter { &processor };
};
} // namespace

TEST_F (MeterFixture, halvesGrowFromTheCentreWithTheLevelAndTheRightOneIsMirrored)
{
    struct Case
    {
        float peakLeft, peakRight;
        float rL, rR; // radii of the two half-discs
        bool clip;
    };
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f, 0.0f, false },   // silence: nothing drawn
        { 0.5f, 0.0f, 262.5f, 0.0f, false }, // left (87.5, 87.5, 262.5, 525)
        { 0.0f, 0.5f, 0.0f, 262.5f, false }, // right (612.5, 87.5, -262.5, 525)
        { 0.1f, 0.5f, 66.5f, 262.5f, false },
        { 1.0f, 0.5f, 350.0f, 262.5f, true }, // a clip: only the clipping half at full size
        { 0.5f, 1.2f, 262.5f, 350.0f, true }, // above full scale counts as full scale
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.peakLeft) + " / " + juce::String (c.peakRight));
        meter.clipHold = 0;
        left() = c.peakLeft;
        right() = c.peakRight;
        const auto image = paint();

        EXPECT_EQ (meter.clipHold, c.clip ? 4 : 0);
        EXPECT_LE (maxDifference (image, expected (c.clip ? meter.clipImage : meter.circleImage, c.rL, c.rR)), 2);

        // Nothing outside the two half-discs' boxes, whatever the pictures hold.
        const auto top = (int) std::floor (350.0f - juce::jmax (c.rL, c.rR));
        const auto box = juce::Rectangle<int>::leftTopRightBottom ((int) std::floor (350.0f - c.rL), top,
                                                                   (int) std::ceil (350.0f + c.rR), 700 - top);
        EXPECT_FALSE (drawsOutside (image, box));
    }
}

TEST_F (MeterFixture, clipPictureShowsOnTheClippingPaintAndTheThreeAfterItAndANewClipRestartsTheCount)
{
    struct Step
    {
        bool newClip; // the left peak is set to full scale before this paint
        bool showsClip;
    };
    const Step steps[] = {
        { true, true },  { false, true }, { false, true },  { true, true },   { false, true },
        { false, true }, { false, true }, { false, false }, { false, false },
    };

    right() = 0.3f;
    int n = 0;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (++n);
        if (step.newClip)
            left() = 1.0f;
        const auto rL = radius (juce::jmin (1.0f, left().load()));
        const auto rR = radius (right().load());

        const auto image = paint();
        EXPECT_LE (maxDifference (image, expected (step.showsClip ? meter.clipImage : meter.circleImage, rL, rR)), 2);
    }
}

TEST_F (MeterFixture, eachPaintDecaysTheStoredPeaksByNineTenths)
{
    // From 1.2 the clip is renewed while the stored value is still at or above 1.
    struct Step
    {
        float after;
        int clipHold;
    };
    const Step steps[] = { { 1.2f * 0.9f, 4 }, { 1.2f * 0.9f * 0.9f, 4 }, { 1.2f * 0.9f * 0.9f * 0.9f, 3 } };

    left() = 1.2f;
    right() = 0.5f;
    for (const auto& step : steps)
    {
        paint();
        EXPECT_FLOAT_EQ (left(), step.after);
        EXPECT_EQ (meter.clipHold, step.clipHold);
    }
    EXPECT_FLOAT_EQ (right(), 0.5f * 0.9f * 0.9f * 0.9f);

    // With no new audio a full-scale peak falls below 0.01 on the 44th paint.
    left() = 1.0f;
    right() = 1.0f;
    for (int i = 0; i < 43; ++i)
        paint();
    EXPECT_GE (left(), 0.01f);
    paint();
    EXPECT_LT (left(), 0.01f);
    EXPECT_LT (right(), 0.01f);
}

TEST_F (MeterFixture, aPeakRaisedDuringThePaintIsDecayedFromItsNewValueNotLost)
{
    left() = 0.2f;
    right() = 0.3f;

    paint (
        [this]
        {
            left() = 0.8f; // the audio thread raises the peaks after the meter has read them
            right() = 0.95f;
        });

    EXPECT_FLOAT_EQ (left(), 0.8f * 0.9f);
    EXPECT_FLOAT_EQ (right(), 0.95f * 0.9f);
}

TEST (Meter, withoutAProcessorDrawsNothing)
{
    Meter meter (nullptr);
    meter.setBounds (0, 0, 700, 700);
    juce::Image image (juce::Image::ARGB, 700, 700, true);
    juce::Graphics g (image);
    meter.paint (g);
    EXPECT_TRUE (image.getPixelAt (200, 350).isTransparent());
    EXPECT_TRUE (image.getPixelAt (500, 350).isTransparent());
}

namespace
{
/** Counts the meter's requests for a paint: JUCE hands every repaint of a
    visible component to its cached image first. */
struct PaintRequests : public juce::CachedComponentImage
{
    explicit PaintRequests (int& counter) : count (counter) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++count;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++count;
        return true;
    }
    void releaseResources() override {}

    int& count;
};

/** A meter as the editor holds it: visible, its timer ticked by hand. */
struct TickedMeter
{
    TickedMeter()
    {
        meter.stopTimer();
        meter.setBounds (0, 0, 700, 700);
        meter.setVisible (true);
        meter.setCachedComponentImage (new PaintRequests (paintRequests));
    }

    void set (float left, float right, int clipHold)
    {
        processor.engine.peakLeft = left;
        processor.engine.peakRight = right;
        meter.clipHold = clipHold;
    }

    void paint (juce::Rectangle<int> area = { 0, 0, 700, 700 })
    {
        juce::Image image (juce::Image::RGB, 700, 700, true);
        juce::Graphics g (image);
        g.reduceClipRegion (area);
        meter.paint (g);
    }

    void tick() { static_cast<juce::Timer&> (meter).timerCallback(); }

    /** A tick and the window's paint of the whole meter that it asks for. */
    void frame()
    {
        tick();
        paint();
    }

    VelmorinAudioProcessor processor;
    Meter meter { &processor };
    int paintRequests = 0;
};
} // namespace

TEST (Meter, ticksWithNothingToShowAskForNoPaintYetLeaveWhatAPaintWould)
{
    // Levels this small give a radius of exactly 0: nothing of either half is drawn.
    constexpr float invisible = 2.0e-8f;
    // A partial paint, as when a knob over the meter's edge is redrawn; and a
    // paint whose bounds cover the meter but may not be all of it, as when
    // several controls around it are redrawn at once.
    const juce::Rectangle<int> corner { 600, 0, 100, 100 }, around { 0, 0, 700, 700 };

    struct Row
    {
        const char* what;
        float shownLeft, shownRight; // levels of the frame before the tick
        bool thenSilenceElsewhere;   // then a paint the meter did not ask for, with nothing to show
        float left, right;           // levels at the tick
        int clipHold;                // clip count at the tick
        bool asksForPaint;
    };
    const Row rows[] = {
        { "silence after silence", 0.0f, 0.0f, false, 0.0f, 0.0f, 0, false },
        { "last clip paint after silence", 0.0f, 0.0f, false, invisible, invisible, 1, false },
        { "invisible levels still decay", invisible, 0.0f, false, invisible, invisible * 0.5f, 0, false },
        { "a level to show", 0.0f, 0.0f, false, 0.3f, 0.0f, 0, true },
        { "a level to show on the right only", 0.0f, 0.0f, false, 0.0f, 0.3f, 0, true },
        { "a clip still held", 0.0f, 0.0f, false, 0.0f, 0.0f, 2, true },
        { "a new clip", 0.0f, 0.0f, false, 1.0f, 0.0f, 0, true },
        { "silence after a shown level", 0.5f, 0.2f, false, 0.0f, 0.0f, 0, true },
        { "silence after paints of silence the meter did not ask for", 0.5f, 0.0f, true, 0.0f, 0.0f, 0, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        TickedMeter ticked, painted;
        for (auto* m : { &ticked, &painted })
        {
            m->set (row.shownLeft, row.shownRight, 0);
            m->frame();
            if (row.thenSilenceElsewhere)
            {
                // What the meter did not ask to repaint may still show the half-disc.
                m->set (0.0f, 0.0f, 0);
                m->paint (corner);
                m->paint (around);
            }
        }
        ticked.set (row.left, row.right, row.clipHold);
        painted.set (row.left, row.right, row.clipHold);
        ticked.paintRequests = 0;

        ticked.tick();

        EXPECT_EQ (ticked.paintRequests > 0, row.asksForPaint);
        if (! row.asksForPaint)
        {
            // What the skipped paint would have left: the count down, the levels decayed.
            painted.paint();
            EXPECT_EQ (ticked.meter.clipHold, painted.meter.clipHold);
            EXPECT_EQ (ticked.processor.engine.peakLeft.load(), painted.processor.engine.peakLeft.load());
            EXPECT_EQ (ticked.processor.engine.peakRight.load(), painted.processor.engine.peakRight.load());
        }
    }
}

TEST_F (MeterFixture, drawsAtTheWindowsScaleWhatTheFullSizePicturesWouldWithinResampling)
{
    // The meter scales copies of its pictures made for the window's size; the
    // halves must land where the full-size pictures would, with the same
    // colours, apart from how finely the pictures' detail is resampled.
    struct Row
    {
        float scale;
        float peakLeft, peakRight;
    };
    const Row rows[] = { { 0.5f, 0.6f, 0.9f }, { 0.25f, 0.3f, 1.0f }, { 700.0f / 1024.0f, 0.95f, 0.1f } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.scale);
        const auto side = juce::roundToInt (700.0f * row.scale);
        const auto [shown, direct] =
            meterAndJuceDrawing (side, juce::AffineTransform::scale (row.scale), row.peakLeft, row.peakRight);

        // Compared in blocks of 4 × 4 window pixels, finer than any feature
        // the halves have but coarser than the pictures' one-pixel mesh.
        int worst = 0;
        const juce::Image::BitmapData a (shown, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (direct, juce::Image::BitmapData::readOnly);
        for (int by = 0; by + 4 <= side; by += 4)
            for (int bx = 0; bx + 4 <= side; bx += 4)
            {
                int sums[2][3] {};
                for (int y = by; y < by + 4; ++y)
                    for (int x = bx; x < bx + 4; ++x)
                        for (int i = 0; i < 2; ++i)
                        {
                            const auto c = (i == 0 ? a : b).getPixelColour (x, y);
                            sums[i][0] += c.getRed();
                            sums[i][1] += c.getGreen();
                            sums[i][2] += c.getBlue();
                        }
                for (int c = 0; c < 3; ++c)
                    worst = juce::jmax (worst, std::abs (sums[0][c] - sums[1][c]) / 16);
            }
        EXPECT_LE (worst, 24);
    }
}

TEST_F (MeterFixture, halvesLandWhereJuceWouldDrawThemAtAFractionOfAPixelAndAnyScaleAbove1)
{
    // The window may put the meter at a fraction of a pixel, and a dense
    // screen scales it up. The halves must land where JUCE's own drawing of
    // the same pictures puts them, with the same soft edges. The rows are
    // painted in this order on one meter, so that smaller halves follow
    // larger ones.
    struct Row
    {
        float scale, x, y;
        float peakLeft, peakRight;
    };
    const Row rows[] = {
        { 1.0f, 0.5f, 0.25f, 0.9f, 1.0f },
        { 1.0f, 0.5f, 0.25f, 0.3f, 0.05f },
        { 1.25f, 82.5f, 80.3f, 0.7f, 0.95f },
        { 1.25f, 82.5f, 80.3f, 0.2f, 0.6f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.scale) + ": " + juce::String (row.peakLeft) + " / "
                      + juce::String (row.peakRight));
        // A margin beyond the meter, where JUCE would clip a picture's edge to the image's.
        const auto size = (int) std::ceil (juce::jmax (row.x, row.y) + 700.0f * row.scale) + 2;
        const auto [shown, direct] =
            meterAndJuceDrawing (size, juce::AffineTransform::scale (row.scale).translated (row.x, row.y), row.peakLeft,
                                 row.peakRight);

        EXPECT_LE (maxDifference (shown, direct), 4); // rounding only
    }
}
