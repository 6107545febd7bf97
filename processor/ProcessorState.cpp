#include "PluginProcessor.h"

void VelmorinAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement xml ("VLMR_3");
    writeStateToXml (xml);
    copyXmlToBinary (xml, destData);
}

void VelmorinAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoringState = true;
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    readStateFromXml (xml.get());
    restoringState = false;
}

void VelmorinAudioProcessor::writeStateToXml (juce::XmlElement& xml)
{
    xml.setAttribute ("uiHeight", uiHeight.load());

    for (auto* parameter : getParameters())
        if (auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            xml.setAttribute (withID->paramID, (double) withID->getValue());
}

void VelmorinAudioProcessor::readStateFromXml (const juce::XmlElement* xml)
{
    if (xml == nullptr || xml->getNumAttributes() < 1 || ! xml->hasTagName ("VLMR_3"))
        return;

    uiHeight = xml->getIntAttribute ("uiHeight");

    for (auto* parameter : getParameters())
        if (auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            withID->setValueNotifyingHost ((float) xml->getDoubleAttribute (withID->paramID, withID->getValue()));
}

void VelmorinAudioProcessor::loadLegacyState (const char*) {}

float VelmorinAudioProcessor::legacyParameterValue (const char*, const juce::String&) { return 0.0f; }
