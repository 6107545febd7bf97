#include "Meter.h"

#include "EditorPictures.h"
#include "processor/PluginProcessor.h"
#include <BinaryData.h>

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
    constexpr float maxRadius = 350.0f;
    constexpr float side = 700.0f;

    if (clipHold > 0)
        --clipHold;

    auto pL = engine.peakLeft.load();
    if (pL >= 1.0f)
    {
        clipHold = 4;
        pL = 1.0f;
    }

    auto pR = engine.peakRight.load();
    if (pR >= 1.0f)
    {
        clipHold = 4;
        pR = 1.0f;
    }

    const auto& picture = clipHold != 0 ? clipImage : circleImage;

    // The picture is the left half-disc with its flat side on its right edge.
    const auto dL = ((1.0f - pL) * (1.0f - pL)) * maxRadius;
    const auto rL = maxRadius - dL;
    g.drawImage (picture, juce::Rectangle<float> (dL, dL, rL, rL + rL),
                 juce::RectanglePlacement::stretchToFit, false);

    // A negative width makes stretchToFit scale by a negative factor from the
    // rectangle's x, which mirrors the picture: curved side at 350 + rR, flat
    // side on the centre line.
    const auto dR = ((1.0f - pR) * (1.0f - pR)) * maxRadius;
    const auto rR = maxRadius - dR;
    g.drawImage (picture, juce::Rectangle<float> (side - dR, dR, -rR, rR + rR),
                 juce::RectanglePlacement::stretchToFit, false);

    // Decay what is stored now, not what was read: a raise by the audio thread
    // during this paint must survive.
    StereoEngine::scalePeak (engine.peakLeft, 0.9f);
    StereoEngine::scalePeak (engine.peakRight, 0.9f);
}

void Meter::timerCallback()
{
    repaint();
}
