#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <vector>

#include "HostParameters.h"

class VelmorinAudioProcessor;

/** Drives the plug-in as the AAX host and JUCE's AAX wrapper do, for tests and
    tools on a machine that has neither.

    The calls follow a host's order (registration first, see HostRegistration.h):

        HostStandIn host;
        host.instantiate();                  // createPluginFilter(); the wrapper starts listening
        host.initialise (48000.0, 512);      // prepareToPlay, then the parameters are published
        host.processBlock (buffer, midi, false);             // one audio block
        host.setParameterNormalised ("parGain", 0.3f);       // host automation
        host.beginGesture ("parGain");                       // an editor drag:
        host.setParameterFromEditor ("parGain", 0.4f);       //   touch, values, release
        host.endGesture ("parGain");
        auto chunk = host.saveChunk();                       // session save
        host.loadChunk (chunk);                              // session load
        host.uninitialise();                 // releaseResources; destruction deletes the processor

    What it does as the wrapper would:
    - The processor is built through JUCE's createPluginFilterOfType as an AAX
      plug-in, so its wrapperType is wrapperType_AAX.
    - initialise() sets the stereo-to-stereo layout, calls prepareToPlay with
      the host's rate and largest block, and publishes the processor's
      parameters keyed by their IDs followed by the host's own bypass parameter
      "MasterBypassID" ("Master Bypass"). The host starts each published
      parameter at its declared default, as the AAX parameter manager does.
    - processBlock() holds the processor's callback lock for the whole block,
      copies the input into the output, calls prepareToPlay again (under that
      lock) for a block longer than any prepared so far, and runs
      processBlockBypassed for a bypassed block, processBlock otherwise. A
      block is bypassed while the host's "MasterBypassID" value is on, as the
      host hands that value to every block; a caller may also bypass a single
      block.
    - A host value change sets the JUCE parameter and notifies its listeners on
      the calling thread without echoing back to the host; a change that the
      plug-in makes itself (setValueNotifyingHost) is sent to the host, and
      reaches hostValues() and sentValues().
    - Gestures (beginChangeGesture / endChangeGesture) reach the host as
      "touch <id>" and "release <id>" in touchLog().
    - loadChunk() passes the bytes to setStateInformation and then sends every
      current value to the host.

    Where it differs from the wrapper, on purpose:
    - The guard that keeps a host change from echoing back is cleared as soon
      as the change has been delivered, whatever the parameter. JUCE 7.0.5's
      AAX wrapper sets it before notifying and leaves the clearing to the
      processor's listener callback, which never comes for the wrapper's own
      bypass parameter (it is not one of the processor's): after a bypass
      change the guard stays set, and the plug-in's next own change on that
      thread never reaches the host (the next move of an editor control, when
      the host moved the bypass on the message thread). Copying that would
      make what the host is told depend on which thread last moved the
      bypass, where the stand-in is there to show that the plug-in's changes
      do reach the host.
    - The first prepare uses the largest block the caller names, where the
      wrapper always prepares for 1024 samples, the largest block an AAX host
      hands over. The renderer runs blocks of up to 65536 samples, and tests
      prepare for a small block to reach the path that prepares again for a
      longer one; a block longer than any prepared still prepares again under
      the callback lock, as in the wrapper. The plug-in's output does not
      depend on the size it was prepared for.

    Threads: instantiate, initialise, uninitialise and the destructor run on
    one host thread while no other call is in progress. processBlock runs on
    one audio thread at a time. The parameter, gesture, chunk, host-value and
    log calls may come from any thread, also while blocks run.
*/
class HostStandIn : private juce::AudioProcessorListener
{
public:
    static constexpr const char* bypassParameterId = "MasterBypassID";

    HostStandIn();
    ~HostStandIn() override;

    /** Creates the processor. False if there already is one. */
    bool instantiate();

    /** Prepares the processor and publishes the parameters. False without a
        processor, when already initialised, for a rate or block size of 0 or
        less, or if the processor refuses stereo to stereo. */
    bool initialise (double sampleRate, int maximumBlockSize);

    /** Releases the processor's resources; the host's parameters go. */
    void uninitialise();

    /** One block, input and output separate as the host hands them over.
        Both need two channels and the same length. False (nothing touched)
        before initialise or for buffers of another shape. */
    bool processBlock (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, juce::MidiBuffer& midi,
                       bool bypassed);

    /** One block processed in place: the buffer holds the input on entry and
        the output on return. */
    bool processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed);

    /** Host automation: sets a published parameter (clamped to 0..1) on the
        calling thread. False for an ID that is not published. */
    bool setParameterNormalised (const juce::String& id, float normalisedValue);

    /** Editor-style gesture around changes made from the plug-in's side. */
    bool beginGesture (const juce::String& id);
    bool setParameterFromEditor (const juce::String& id, float normalisedValue);
    bool endGesture (const juce::String& id);

    /** The wrapper's state chunk: getStateInformation's bytes. */
    juce::MemoryBlock saveChunk() const;

    /** Passes a chunk to setStateInformation, then tells the host every value. */
    void loadChunk (const juce::MemoryBlock& chunk);

    /** The last value the host was told, per published ID. */
    std::map<juce::String, float> hostValues() const;

    /** The published parameters in the host's order (empty unless initialised). */
    std::vector<ParameterInfo> publishedParameters() const;

    /** Touches and releases the host has seen, oldest first. */
    juce::StringArray touchLog() const;

    /** A value sent to the host: the parameter's ID and its normalised value. */
    struct SentValue
    {
        juce::String id;
        float value = 0.0f;

        bool operator== (const SentValue& other) const { return id == other.id && value == other.value; }
    };

    /** Every value the stand-in has sent to the host, oldest first: the
        plug-in's own changes and the values sent after a load. */
    std::vector<SentValue> sentValues() const;

    VelmorinAudioProcessor& processor() const;

private:
    struct Published
    {
        juce::String id;
        juce::AudioProcessorParameter* parameter;
    };

    void prepare (int blockSize);
    const Published* findPublished (const juce::String& id) const;
    juce::AudioProcessorParameter* findProcessorParameter (const juce::String& id) const;
    void storeHostValue (const juce::String& id, float normalisedValue);
    void sendToHost (const juce::String& id, float normalisedValue);
    void setProcessorParameter (juce::AudioProcessorParameter& parameter, float normalisedValue);

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;
    void logTouch (const char* what, int parameterIndex);

    std::unique_ptr<juce::AudioProcessor> plugin;
    juce::AudioParameterBool masterBypass { bypassParameterId, "Master Bypass", false };
    std::vector<Published> published;

    bool prepared = false;
    double rate = 0.0;
    int lastBlockSize = 0;
    int maxBlockSize = 0;

    // Set while the host pushes a value in, so the processor's notification
    // is not sent back to the host (per thread, as in the wrapper).
    juce::ThreadLocalValue<bool> applyingHostValue;

    juce::CriticalSection hostLock;
    std::map<juce::String, float> values;
    std::vector<SentValue> sent;
    juce::StringArray touches;

    JUCE_DECLARE_NON_COPYABLE (HostStandIn)
};
