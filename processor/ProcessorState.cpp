#include "PluginProcessor.h"

#include "EditorResize.h"
#include "ParameterIds.h"
#include "StateBlock.h"

#include <cmath>

namespace
{
// A state without an editor height gets the start values and this height.
constexpr int firstLoadHeight = 512;

// Where the legacy block keeps each value, as little-endian floats.
constexpr int legacyActiveOffset = 0;
constexpr int legacyLoudSwitchOffset = 4;
constexpr int legacyWidthOffset = 8;
constexpr int legacyGainOffset = 12;
constexpr int legacyBassOffset = 16;
constexpr int legacyAirOffset = 20;
constexpr int legacyLoudKindOffset = 48;

/** Sets `restoringState` for the lifetime of a load, whichever way it ends. */
struct RestoringScope
{
    explicit RestoringScope (std::atomic<bool>& flagToSet) : flag (flagToSet) { flag = true; }
    ~RestoringScope() { flag = false; }

    std::atomic<bool>& flag;
};

/** Applies a normalised value from a saved state and tells the host. A saved
    value is untrusted: one outside 0..1 is brought into it (the parameter
    would store the same, but the host must never be told an out-of-range
    value), and one that is not a number leaves the parameter as it is. */
void applySavedValue (juce::AudioProcessorParameter& parameter, double value)
{
    if (std::isnan (value))
        value = parameter.getValue();

    parameter.setValueNotifyingHost ((float) juce::jlimit (0.0, 1.0, value));
}

/** After a load, has the processor's open editor, if any, take `height`. */
void resizeOpenEditor (VelmorinAudioProcessor& processor, int height)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (auto* editor = processor.getActiveEditor())
            resizeEditorAfterLoad (*editor, height);

        return;
    }

    if (processor.getActiveEditor() == nullptr)
        return;

    // The editor belongs to the message thread: look it up and size it there.
    // The height is the one just loaded; the editor's next paint would
    // otherwise overwrite it with its old size before the message arrives.
    juce::MessageManager::callAsync (
        [weakProcessor = juce::WeakReference<VelmorinAudioProcessor> (&processor), height]
        {
            if (auto* target = weakProcessor.get())
                if (auto* editor = target->getActiveEditor())
                    resizeEditorAfterLoad (*editor, height);
        });
}
} // namespace

void VelmorinAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement xml (StateBlock::tag);
    writeStateToXml (xml);
    copyXmlToBinary (xml, destData);
}

void VelmorinAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const RestoringScope restoring (restoringState);

    // A block that begins with the binary XML magic is XML or nothing: our own
    // blocks can be exactly 200 bytes long, and the magic read as a legacy
    // block's first float (about 6e-19) is no value an older version wrote.
    // Only a block without the magic is taken for a legacy form by its size.
    const auto* bytes = static_cast<const char*> (data);

    if (bytes != nullptr && ! StateBlock::hasXmlMagic (bytes, sizeInBytes))
    {
        if (sizeInBytes == StateBlock::legacyBlockSize)
        {
            loadLegacyState (bytes);
            return;
        }

        if (sizeInBytes == StateBlock::legacyBundleSize)
        {
            loadLegacyState (bytes + StateBlock::legacyBundleOffset);
            return;
        }
    }

    const auto xml = StateBlock::readXml (data, sizeInBytes);
    readStateFromXml (xml.get());

    // Read once: an open editor's paint may write the height meanwhile.
    const auto loadedHeight = uiHeight.load();

    if (loadedHeight > 0)
        resizeOpenEditor (*this, loadedHeight);

    // First load, under AAX only, where sessions have always loaded this way:
    // a state that never saw an editor gets a new instance's start values and
    // the opening height. In every other format a session saved without the
    // window ever opened comes back exactly as it was saved.
    if (loadedHeight == 0 && wrapperType == wrapperType_AAX)
    {
        uiHeight = firstLoadHeight;
        applyInitialSettings();
    }
}

void VelmorinAudioProcessor::writeStateToXml (juce::XmlElement& xml)
{
    xml.setAttribute (StateBlock::heightAttribute, uiHeight.load());

    for (auto* parameterID : ParameterIds::all)
        xml.setAttribute (parameterID, (double) parameters.getParameter (parameterID)->getValue());
}

void VelmorinAudioProcessor::readStateFromXml (const juce::XmlElement* xml)
{
    // Compared without juce::XmlElement::hasTagName, which asserts on the
    // other-case tags that a state may legitimately carry.
    if (xml == nullptr || xml->getNumAttributes() < 1 || ! xml->getTagName().equalsIgnoreCase (StateBlock::tag))
        return;

    uiHeight = StateBlock::readInt (xml->getStringAttribute (StateBlock::heightAttribute));

    for (auto* parameterID : ParameterIds::all)
    {
        auto& parameter = *parameters.getParameter (parameterID);
        applySavedValue (parameter,
                         xml->hasAttribute (parameterID)
                             ? StateBlock::readDouble (xml->getStringAttribute (parameterID))
                             : (double) parameter.getValue());
    }
}

void VelmorinAudioProcessor::loadLegacyState (const char* block)
{
    for (auto* parameterID : ParameterIds::all)
        applySavedValue (*parameters.getParameter (parameterID), legacyParameterValue (block, parameterID));

    if (const auto height = uiHeight.load(); height > 0)
        resizeOpenEditor (*this, height);
}

float VelmorinAudioProcessor::legacyParameterValue (const char* block, const juce::String& parameterID)
{
    if (parameterID == ParameterIds::active)
        return StateBlock::readLegacyFloat (block, legacyActiveOffset);
    if (parameterID == ParameterIds::gain)
        return StateBlock::readLegacyFloat (block, legacyGainOffset);
    if (parameterID == ParameterIds::stereoWidth)
        return StateBlock::readLegacyFloat (block, legacyWidthOffset);
    if (parameterID == ParameterIds::bass)
        return StateBlock::readLegacyFloat (block, legacyBassOffset);
    if (parameterID == ParameterIds::air)
        return StateBlock::readLegacyFloat (block, legacyAirOffset);

    if (parameterID == ParameterIds::loudType)
    {
        // The old loudness switch, then its kind: off is "none", the first
        // kind "loud 2" (3.4 rounds to 3), the second "dist 2".
        if (StateBlock::readLegacyFloat (block, legacyLoudSwitchOffset) < 0.5f)
            return 0.0f;

        return StateBlock::readLegacyFloat (block, legacyLoudKindOffset) < 0.5f ? 0.6f : 1.0f;
    }

    return 0.0f;
}
