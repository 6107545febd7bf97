#include "Meter.h"

#include "processor/PluginProcessor.h"
#include <BinaryData.h>

Meter::Meter (VelmorinAudioProcessor* processor)
    : circleImage (juce::ImageCache::getFromMemory (BinaryData::SemiCircle_png, BinaryData::SemiCircle_pngSize)),
      clipImage (juce::ImageCache::getFromMemory (BinaryData::SemiClip_png, BinaryData::SemiClip_pngSize)),
      pluginProcessor (processor)
{
    startTimer (25);
}

Meter::~Meter() = default;

void Meter::paint (juce::Graphics&) {}

void Meter::timerCallback()
{
    repaint();
}
