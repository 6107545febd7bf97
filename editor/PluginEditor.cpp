#include "PluginEditor.h"

#include "processor/PluginProcessor.h"

VelmorinAudioProcessorEditor::VelmorinAudioProcessorEditor (VelmorinAudioProcessor& processor)
    : juce::AudioProcessorEditor (processor), pluginProcessor (processor)
{
    setSize (512, 512);
}

VelmorinAudioProcessorEditor::~VelmorinAudioProcessorEditor() = default;

void VelmorinAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void VelmorinAudioProcessorEditor::resized() {}
