#include "Meter.h"

#include "EditorPictures.h"
#include "processor/PluginProcessor.h"
#include <BinaryData.h>

#include <utility>

namespace
{
/** A clip shows on the paint that finds it and on the three after it. */
constexpr int clipHoldPaints = 4;

/** What each paint leaves of both stored peaks: about 0.9 dB less, so about
    37 dB a second at one paint every 25 ms. */
constexpr float decayPerPaint = 0.9f;

/** The meter is square, with the halves' flat sides on its vertical centre
    line: the largest radius is half its side. */
float maxRadiusOf (const juce::Component& meter) noexcept { return (float) meter.getWidth() / 2.0f; }

/** A half-disc's radius for a level, full scale and above giving the whole radius. */
float radiusFor (float level, float maxRadius) noexcept
{
    const auto p = juce::jmin (level, 1.0f);
    return maxRadius - ((1.0f - p) * (1.0f - p)) * maxRadius;
}
} // namespace

Meter::Meter (VelmorinAudioProcessor* processor)
    : circleImage (EditorPictures::get (BinaryData::SemiCircle_png, BinaryData::SemiCircle_pngSize)),
      clipImage (EditorPictures::get (BinaryData::SemiClip_png, BinaryData::SemiClip_pngSize)),
      pluginProcessor (processor)
{
    startTimer (25);
}

Meter::~Meter() = default;

void Meter::paint (juce::Graphics& g)
{
    if (pluginProcessor == nullptr)
        return;

    auto& engine = pluginProcessor->engine;

    if (clipHold > 0)
        --clipHold;

    auto pL = engine.peakLeft.load();
    if (pL >= 1.0f)
    {
        clipHold = clipHoldPaints;
        pL = 1.0f;
    }

    auto pR = engine.peakRight.load();
    if (pR >= 1.0f)
    {
        clipHold = clipHoldPaints;
        pR = 1.0f;
    }

    const auto side = (float) getWidth();
    const auto maxRadius = maxRadiusOf (*this);
    const auto dL = ((1.0f - pL) * (1.0f - pL)) * maxRadius;
    const auto rL = maxRadius - dL;
    const auto dR = ((1.0f - pR) * (1.0f - pR)) * maxRadius;
    const auto rR = maxRadius - dR;

    // A zero radius draws nothing at all, so the pictures are scaled for the
    // window only once there is something to draw. Only the paint that follows
    // the meter's own repaint of its whole area makes that area show nothing;
    // any other paint may cover only part of it, and the rest keeps what it
    // showed. (A part that is hidden is painted, as it is now, when it shows.)
    const bool drawsNothing = rL == 0.0f && rR == 0.0f;
    const bool wholeArea = std::exchange (wholeRepaintAsked, false);
    showsNothing = drawsNothing && (showsNothing || wholeArea);

    if (! drawsNothing)
    {
        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const auto& picture =
            clipHold != 0 ? atScale (clipImage, scaledClip, scale) : atScale (circleImage, scaledCircle, scale);

        // The picture is the left half-disc with its flat side on its right edge.
        halfDiscs.draw (g, picture, juce::Rectangle<float> (dL, dL, rL, rL + rL));

        // A negative width mirrors the picture from the rectangle's x: curved
        // side at rR right of the centre, flat side on the centre line.
        halfDiscs.draw (g, picture, juce::Rectangle<float> (side - dR, dR, -rR, rR + rR));
    }

    // Decay what is stored now, not what was read: a raise by the audio thread
    // during this paint must survive.
    StereoEngine::scalePeak (engine.peakLeft, decayPerPaint);
    StereoEngine::scalePeak (engine.peakRight, decayPerPaint);
}

void Meter::timerCallback()
{
    if (pluginProcessor == nullptr)
        return; // its paint draws nothing and changes nothing

    auto& engine = pluginProcessor->engine;

    // The paint would count a held clip of 1 down to none, find no new clip
    // and draw two empty half-discs over an area that already shows nothing.
    if (showsNothing && clipHold <= 1 && radiusFor (engine.peakLeft.load(), maxRadiusOf (*this)) == 0.0f
        && radiusFor (engine.peakRight.load(), maxRadiusOf (*this)) == 0.0f)
    {
        clipHold = 0;
        StereoEngine::scalePeak (engine.peakLeft, decayPerPaint);
        StereoEngine::scalePeak (engine.peakRight, decayPerPaint);
        return;
    }

    wholeRepaintAsked = true;
    repaint();
}

const juce::Image& Meter::atScale (const juce::Image& picture, juce::Image& scaledCopy, float scale) const
{
    // Scaled down on every paint, the full-size pictures cost far more to draw
    // than copies made at the window's scale. Made again only when it changes.
    if (scale >= 1.0f || ! picture.isValid())
        return picture;

    const auto width = juce::roundToInt ((float) picture.getWidth() * scale);
    const auto height = juce::roundToInt ((float) picture.getHeight() * scale);
    if (width < 1 || height < 1)
        return picture;

    if (scaledCopy.getWidth() != width || scaledCopy.getHeight() != height)
    {
        // Bilinear steps of at most a half each, so every source pixel counts:
        // a single step to a quarter would sample one pixel in four, and the
        // pictures' one-pixel mesh would alias into a pattern that shimmers
        // as the level changes.
        scaledCopy = picture;
        while (scaledCopy.getWidth() >= 2 * width && scaledCopy.getHeight() >= 2 * height)
            scaledCopy = scaledCopy.rescaled ((scaledCopy.getWidth() + 1) / 2, (scaledCopy.getHeight() + 1) / 2,
                                              juce::Graphics::highResamplingQuality);
        if (scaledCopy.getWidth() != width || scaledCopy.getHeight() != height)
            scaledCopy = scaledCopy.rescaled (width, height, juce::Graphics::highResamplingQuality);
    }

    return scaledCopy;
}
