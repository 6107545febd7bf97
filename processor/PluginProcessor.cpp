/*
 * Builds the plug-in's six parameters in an AudioProcessorValueTreeState, registers the processor
 * as their listener and turns each real value into a setting of the StereoEngine; processBlock
 * then runs that engine in place on the stereo buffer. The constructor's order matters: listeners
 * are attached before the start values are set, so those changes reach the engine too.
 */
#include "PluginProcessor.h"

#include "GainMapping.h"
#include "ParameterIds.h"
#include "editor/PluginEditor.h"

namespace
{
juce::ParameterID idOf (const char* parameterID) { return { parameterID, 1 }; }
} // namespace

VelmorinAudioProcessor::VelmorinAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr), unitRange (0.0f, 1.0f, 0.0f, 1.0f),
      gainRange (-100.0f, 12.0f, GainMapping::gainFromNormalised, GainMapping::gainToNormalised),
      widthRange (0.0f, 100.0f, 1.0f, 1.0f)
{
    createParameters();

    parameters.state = juce::ValueTree ("Velmorin");

    for (auto* parameterID : ParameterIds::all)
        parameters.addParameterListener (parameterID, this);

    // Setting a value notifies the listener, so these two reach the engine now; the other four
    // keep their defaults, which no change event has announced, hence the loop that follows.
    applyInitialSettings();

    // Push every value once more so the engine matches its parameters exactly.
    for (auto* parameterID : ParameterIds::all)
        parameterChanged (parameterID, parameters.getRawParameterValue (parameterID)->load());
}

VelmorinAudioProcessor::~VelmorinAudioProcessor() = default;

void VelmorinAudioProcessor::createParameters()
{
    using Float = juce::AudioParameterFloat;

    parameters.createAndAddParameter (
        std::make_unique<Float> (idOf (ParameterIds::gain), "Gain", gainRange, 0.0f, "dB"));
    parameters.createAndAddParameter (
        std::make_unique<Float> (idOf (ParameterIds::stereoWidth), "Stereo Width", widthRange, 50.0f, "%"));
    // Loud Type 1..5 becomes engine.loudMode 0..4 in parameterChanged.
    parameters.createAndAddParameter (
        std::make_unique<juce::AudioParameterInt> (idOf (ParameterIds::loudType), "Loud Type", 1, 5, 1));
    // Active is a float whose default 0.5 already counts as on, since parameterChanged tests >=
    // 0.5.
    parameters.createAndAddParameter (
        std::make_unique<Float> (idOf (ParameterIds::active), "Active", unitRange, 0.5f, "BOOL"));
    parameters.createAndAddParameter (std::make_unique<Float> (idOf (ParameterIds::air), "Air", unitRange, 0.0f));
    parameters.createAndAddParameter (std::make_unique<Float> (idOf (ParameterIds::bass), "Bass", unitRange, 0.0f));
}

void VelmorinAudioProcessor::applyInitialSettings()
{
    setParameterFromValue (ParameterIds::loudType, 3.0f);
    setParameterFromValue (ParameterIds::stereoWidth, 75.0f);
}

void VelmorinAudioProcessor::setParameterFromValue (juce::String parameterID, float value)
{
    // Unknown IDs are ignored; the real value goes through the parameter's own range, so Stereo
    // Width 75 is sent as 0.75.
    if (auto* parameter = parameters.getParameter (parameterID))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void VelmorinAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // newValue arrives in real units, not 0..1: Gain −100 dB becomes a linear 0, Stereo Width 75
    // becomes 0.75.
    if (parameterID == ParameterIds::gain)
        engine.gain = GainMapping::decibelsToGain (newValue);
    else if (parameterID == ParameterIds::stereoWidth)
        engine.width = newValue * 0.01f;
    else if (parameterID == ParameterIds::active)
        engine.active = newValue >= 0.5f;
    else if (parameterID == ParameterIds::loudType)
        engine.loudMode = (int) newValue - 1;
    else if (parameterID == ParameterIds::air)
        engine.setAir (newValue);
    else if (parameterID == ParameterIds::bass)
        engine.setBass (newValue);
}

float VelmorinAudioProcessor::getParameterValue (juce::String parameterID, juce::String& label)
{
    auto* parameter = parameters.getParameter (parameterID);

    if (parameter == nullptr)
        return -1.0f;

    label = parameter->getLabel();
    // Back to real units through the same range; for Gain, a normalised 0.5 reads as about −0.04
    // dB.
    return parameter->getNormalisableRange().convertFrom0to1 (parameter->getValue());
}

const juce::String VelmorinAudioProcessor::getName() const { return "Velmorin"; }

// Only the rate reaches the engine; the block size is not used.
void VelmorinAudioProcessor::prepareToPlay (double sampleRate, int) { engine.prepare (sampleRate); }

void VelmorinAudioProcessor::releaseResources() {}

void VelmorinAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    // Clears outputs beyond the inputs; with the stereo-only layout this loop runs zero times.
    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    // Only stereo is ever accepted; a host that hands us less gets its audio back untouched.
    if (buffer.getNumChannels() < 2)
        return;

    auto* const* channels = buffer.getArrayOfWritePointers();
    // The same pointers serve as input and output, so the engine processes in place.
    engine.process (channels, channels, buffer.getNumSamples());
}

double VelmorinAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool VelmorinAudioProcessor::acceptsMidi() const { return true; }
bool VelmorinAudioProcessor::producesMidi() const { return false; }
bool VelmorinAudioProcessor::isMidiEffect() const { return false; }

int VelmorinAudioProcessor::getNumPrograms() { return 1; }
int VelmorinAudioProcessor::getCurrentProgram() { return 0; }
void VelmorinAudioProcessor::setCurrentProgram (int) {}
const juce::String VelmorinAudioProcessor::getProgramName (int) { return {}; }
void VelmorinAudioProcessor::changeProgramName (int, const juce::String&) {}

bool VelmorinAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    // Both main buses must be stereo; mono, surround or a disabled input is refused.
    if (output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

bool VelmorinAudioProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* VelmorinAudioProcessor::createEditor() { return new VelmorinAudioProcessorEditor (*this); }

// JUCE's plug-in wrappers call this for each new instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new VelmorinAudioProcessor(); }
