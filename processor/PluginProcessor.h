#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>

#include "StereoEngine.h"

/** The plug-in: one stereo bus in, one stereo bus out, six parameters driving
    the StereoEngine, and the saved state.
*/
class VelmorinAudioProcessor : public juce::AudioProcessor, public juce::AudioProcessorValueTreeState::Listener
{
public:
    VelmorinAudioProcessor();
    ~VelmorinAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Real value of a parameter, with its unit label written into `label`;
        −1 (label untouched) for an ID that names no parameter. */
    float getParameterValue (juce::String parameterID, juce::String& label);

    /** Sets a parameter to a real value, notifying its listeners and the host. */
    void setParameterFromValue (juce::String parameterID, float value);

    /** The start values of a new instance: Loud Type 3, then Stereo Width 75. */
    void applyInitialSettings();

    std::atomic<int> uiHeight { 0 };
    std::atomic<bool> restoringState { false };

    juce::AudioProcessorValueTreeState parameters;
    StereoEngine engine;

    juce::NormalisableRange<float> unitRange;
    juce::NormalisableRange<float> gainRange;
    juce::NormalisableRange<float> widthRange;

private:
    void createParameters();

    void writeStateToXml (juce::XmlElement& xml);
    void readStateFromXml (const juce::XmlElement* xml);
    void loadLegacyState (const char* block);
    float legacyParameterValue (const char* block, const juce::String& parameterID);

    // A load on another thread resizes the editor later, from the message thread.
    JUCE_DECLARE_WEAK_REFERENCEABLE (VelmorinAudioProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmorinAudioProcessor)
};
