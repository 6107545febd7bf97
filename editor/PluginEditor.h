#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VelmorinAudioProcessor;

/** The plug-in's window: a fixed 1024 × 1024 design scaled uniformly to a
    square window the host can resize from 256 to 1024 pixels. */
class VelmorinAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit VelmorinAudioProcessorEditor (VelmorinAudioProcessor& processor);
    ~VelmorinAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    float aspectRatio = 1.0f;

private:
    VelmorinAudioProcessor& pluginProcessor;
};
