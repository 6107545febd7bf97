/*
 * Stands in for the AAX host around a single plug-in instance. The call order is instantiate,
 * initialise, processBlock and uninitialise; the destructor uninitialises. initialise sets a
 * stereo layout, prepares the processor and publishes each processor parameter plus a host-owned
 * bypass, which is published last, and it starts each host value at its default. Values travel
 * both ways. Host changes go in through setParameterNormalised and loadChunk, and plug-in changes
 * come back through the listener callbacks into `values`, `sent` and `touches`, all under
 * hostLock. applyingHostValue swallows the single listener echo of a value the host has just
 * applied.
 */
#include "HostStandIn.h"

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

#include "processor/PluginProcessor.h"

namespace
{
template <typename Action>
bool applyTo (juce::AudioProcessorParameter* parameter, Action&& action)
{
    // A null parameter means the ID is unknown; the result false reports that to the caller of the
    // gesture and editor methods.
    if (parameter == nullptr)
        return false;

    action (*parameter);
    return true;
}
} // namespace

HostStandIn::HostStandIn() = default;

HostStandIn::~HostStandIn()
{
    if (plugin == nullptr)
        return;

    // Resources are released while the listener is still attached; the listener is removed just
    // before the plug-in is destroyed.
    uninitialise();
    plugin->removeListener (this);
}

bool HostStandIn::instantiate()
{
    // A second instantiate is refused, so the listener is never attached twice.
    if (plugin != nullptr)
        return false;

    plugin = juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_AAX);

    // Only the expected processor type is kept, because processor() casts to it without checking.
    if (dynamic_cast<VelmorinAudioProcessor*> (plugin.get()) == nullptr)
    {
        plugin.reset();
        return false;
    }

    // Attached only now, so the constructor's start values never reach the host.
    plugin->addListener (this);
    return true;
}

bool HostStandIn::initialise (double sampleRate, int maximumBlockSize)
{
    // Initialising is refused before instantiate, twice in a row, or with a sample rate or block
    // size that is not positive.
    if (plugin == nullptr || prepared || sampleRate <= 0.0 || maximumBlockSize <= 0)
        return false;

    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());

    if (plugin->getBusesLayout() != stereo && ! plugin->setBusesLayout (stereo))
        return false;

    rate = sampleRate;
    // Resetting the maximum makes each initialise prepare with exactly the size it is given. For
    // example, a session at 1024 that is followed by one at 256 prepares with 256.
    maxBlockSize = 0;
    prepare (maximumBlockSize);
    // Blocks of the prepared size then need no further setup in processBlock.
    lastBlockSize = maximumBlockSize;
    prepared = true;

    // A processor parameter's index equals its position here, which the listener callbacks rely
    // on. The bypass goes last, after every processor parameter.
    for (auto* parameter : plugin->getParameters())
        published.push_back ({ HostParameters::idOf (*parameter), parameter });

    published.push_back ({ bypassParameterId, &masterBypass });

    // Like every published value, the bypass starts at its default.
    auto& bypass = static_cast<juce::AudioProcessorParameter&> (masterBypass);
    bypass.setValue (bypass.getDefaultValue());

    const juce::ScopedLock sl (hostLock);
    values.clear();

    for (auto& entry : published)
        values[entry.id] = entry.parameter->getDefaultValue();

    return true;
}

void HostStandIn::uninitialise()
{
    if (! prepared)
        return;

    // The published list is emptied first, so listener callbacks that arrive during release find
    // no index and record nothing.
    published.clear();

    {
        const juce::ScopedLock sl (hostLock);
        values.clear();
    }

    prepared = false;
    plugin->releaseResources();
}

void HostStandIn::prepare (int blockSize)
{
    // The maximum only ever grows, so the processor is never prepared for fewer samples than it
    // has already been given.
    maxBlockSize = juce::jmax (maxBlockSize, blockSize);
    plugin->setRateAndBufferSizeDetails (rate, maxBlockSize);
    plugin->prepareToPlay (rate, maxBlockSize);
}

bool HostStandIn::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed)
{
    return processBlock (buffer, buffer, midi, bypassed);
}

bool HostStandIn::processBlock (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                                juce::MidiBuffer& midi, bool bypassed)
{
    constexpr int numChannels = 2;
    const auto numSamples = input.getNumSamples();

    // Blocks are refused until initialise, unless both buffers are stereo and of the same length.
    if (! prepared || input.getNumChannels() != numChannels || output.getNumChannels() != numChannels
        || output.getNumSamples() != numSamples)
        return false;

    // The callback lock is held for the whole block. A suspended processor gets no call at all,
    // and its output is silence.
    const juce::ScopedLock sl (plugin->getCallbackLock());

    if (plugin->isSuspended())
    {
        output.clear();
        return true;
    }

    // The in-place overload passes the same buffer as input and output, so nothing is copied then.
    for (int channel = 0; channel < numChannels; ++channel)
        if (output.getReadPointer (channel) != input.getReadPointer (channel))
            output.copyFrom (channel, 0, input, channel, 0, numSamples);

    // For example, with a maximum of 512, a block of 256 only updates the block size, while a
    // block of 1024 prepares again with 1024 and raises the maximum.
    if (numSamples != lastBlockSize)
    {
        lastBlockSize = numSamples;
        plugin->setRateAndBufferSizeDetails (rate, numSamples);

        if (numSamples > maxBlockSize)
            prepare (numSamples);
    }

    // The host hands every block its bypass parameter's value.
    if ((bypassed || masterBypass.get()) && plugin->getBypassParameter() == nullptr)
        plugin->processBlockBypassed (output, midi);
    else
        plugin->processBlock (output, midi);

    return true;
}

const HostStandIn::Published* HostStandIn::findPublished (const juce::String& id) const
{
    for (auto& entry : published)
        if (entry.id == id)
            return &entry;

    return nullptr;
}

// Only the processor's parameters are searched, so gestures and editor changes on the host bypass
// ID return false.
juce::AudioProcessorParameter* HostStandIn::findProcessorParameter (const juce::String& id) const
{
    if (plugin == nullptr)
        return nullptr;

    for (auto* parameter : plugin->getParameters())
        if (HostParameters::idOf (*parameter) == id)
            return parameter;

    return nullptr;
}

void HostStandIn::storeHostValue (const juce::String& id, float normalisedValue)
{
    const juce::ScopedLock sl (hostLock);
    values[id] = normalisedValue;
}

void HostStandIn::sendToHost (const juce::String& id, float normalisedValue)
{
    const juce::ScopedLock sl (hostLock);
    values[id] = normalisedValue;
    sent.push_back ({ id, normalisedValue });
}

void HostStandIn::setProcessorParameter (juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    // A value equal to the current one changes nothing and notifies nobody.
    if (normalisedValue == parameter.getValue())
        return;

    parameter.setValue (normalisedValue);

    // Only the processor's own parameters call back into the host; the guard
    // must not outlive the call, or it would swallow a later plug-in change
    // as JUCE's AAX wrapper does after a bypass change (see HostStandIn.h).
    applyingHostValue.get() = parameter.getParameterIndex() >= 0;
    parameter.sendValueChangedMessageToListeners (normalisedValue);
    applyingHostValue.get() = false;
}

bool HostStandIn::setParameterNormalised (const juce::String& id, float normalisedValue)
{
    auto* entry = findPublished (id);

    if (entry == nullptr)
        return false;

    // Values are clamped, so 1.3 is applied as 1.
    normalisedValue = juce::jlimit (0.0f, 1.0f, normalisedValue);
    // A host-set value updates the map but not the sent log, which records only values the plug-in
    // sends.
    storeHostValue (id, normalisedValue);
    setProcessorParameter (*entry->parameter, normalisedValue);
    return true;
}

bool HostStandIn::beginGesture (const juce::String& id)
{
    return applyTo (findProcessorParameter (id), [] (auto& parameter) { parameter.beginChangeGesture(); });
}

bool HostStandIn::setParameterFromEditor (const juce::String& id, float normalisedValue)
{
    // setValueNotifyingHost reaches the host through audioProcessorParameterChanged, which records
    // the value as sent.
    return applyTo (findProcessorParameter (id),
                    [=] (auto& parameter) { parameter.setValueNotifyingHost (normalisedValue); });
}

bool HostStandIn::endGesture (const juce::String& id)
{
    return applyTo (findProcessorParameter (id), [] (auto& parameter) { parameter.endChangeGesture(); });
}

juce::MemoryBlock HostStandIn::saveChunk() const
{
    juce::MemoryBlock chunk;

    if (plugin != nullptr)
        plugin->getStateInformation (chunk);

    return chunk;
}

void HostStandIn::loadChunk (const juce::MemoryBlock& chunk)
{
    if (plugin == nullptr)
        return;

    // After the state is restored, each restored value is reported to the host, so both the sent
    // log and the value map follow the chunk.
    plugin->setStateInformation (chunk.getData(), (int) chunk.getSize());

    // The host's own bypass value is not the plug-in's to restore.
    for (auto& entry : published)
    {
        if (entry.parameter == &masterBypass)
            continue;

        const auto value = entry.parameter->getValue();
        sendToHost (entry.id, value);
        setProcessorParameter (*entry.parameter, value);
    }
}

std::map<juce::String, float> HostStandIn::hostValues() const
{
    const juce::ScopedLock sl (hostLock);
    // Copies are returned so that callers read them without holding the lock.
    return values;
}

std::vector<ParameterInfo> HostStandIn::publishedParameters() const
{
    std::vector<ParameterInfo> result;

    for (auto& entry : published)
    {
        auto info = HostParameters::infoOf (*entry.parameter);
        // The published ID replaces the one infoOf derives, so the host bypass appears under
        // bypassParameterId.
        info.id = entry.id;
        result.push_back (info);
    }

    return result;
}

juce::StringArray HostStandIn::touchLog() const
{
    const juce::ScopedLock sl (hostLock);
    return touches;
}

std::vector<HostStandIn::SentValue> HostStandIn::sentValues() const
{
    const juce::ScopedLock sl (hostLock);
    return sent;
}

VelmorinAudioProcessor& HostStandIn::processor() const
{
    // Valid only after a successful instantiate, which keeps nothing but this type.
    jassert (plugin != nullptr);
    return static_cast<VelmorinAudioProcessor&> (*plugin);
}

void HostStandIn::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    // The flag is consumed by the single callback that setProcessorParameter's own notification
    // triggers, so a host-applied value is not sent back to the host.
    if (applyingHostValue.get())
    {
        applyingHostValue.get() = false;
        return;
    }

    // Before initialise, and after uninitialise, `published` is empty, so every change from the
    // plug-in is ignored.
    if (! juce::isPositiveAndBelow (parameterIndex, (int) published.size()))
        return;

    auto& entry = published[(size_t) parameterIndex];
    sendToHost (entry.id, newValue);
    setProcessorParameter (*entry.parameter, newValue);
}

void HostStandIn::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    logTouch ("touch ", parameterIndex);
}

void HostStandIn::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    logTouch ("release ", parameterIndex);
}

// Each entry is the word and the published ID; for example, a parameter with the ID "mix" is
// logged as "touch mix".
void HostStandIn::logTouch (const char* what, int parameterIndex)
{
    // The index is checked against `published` before the lock is taken; only `touches` is guarded
    // by hostLock.
    if (! juce::isPositiveAndBelow (parameterIndex, (int) published.size()))
        return;

    const juce::ScopedLock sl (hostLock);
    touches.add (what + published[(size_t) parameterIndex].id);
}
