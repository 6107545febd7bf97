#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class VelmorinAudioProcessor;
class EditorBase;

/** The plug-in's window: a fixed 1024 × 1024 design scaled uniformly to a
    square window the host can resize from 256 to 1024 pixels. Each paint
    records the window's height in the processor, so a saved session reopens
    the window at that size. */
class VelmorinAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit VelmorinAudioProcessorEditor (VelmorinAudioProcessor& processorToEdit);
    ~VelmorinAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    std::unique_ptr<EditorBase> basePanel;

public:
    /** Design width over design height; the width of the window for a
        height, when it opens and when a loaded state gives it a new height
        (resizeEditorAfterLoad). */
    float aspectRatio = 1.0f;

    /** The width that goes with `height`: `aspectRatio` times it in single
        precision, truncated, and bounded so that the conversion to int stays
        defined for any height a saved state can hold. */
    int widthForHeight (int height) const noexcept;

private:
    VelmorinAudioProcessor& pluginProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmorinAudioProcessorEditor)
};
