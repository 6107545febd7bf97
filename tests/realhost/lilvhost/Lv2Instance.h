#pragma once

#include <lilv/lilv.h>
#include <lv2/options/options.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/** The built LV2 bundle, loaded by its URI into a small host on lilv and
    instantiated as a host that shows parameters as properties runs it: with
    urid:map and urid:unmap, the block-length and sample-rate options and
    bounded block lengths, every port connected, and atom buffers of exactly
    the size the plug-in declares as its minimum.

    Every instance shares one lilv world and one URID map, so a state saved
    from one restores into another. Everything runs on the calling thread.
*/
class Lv2Instance
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr uint32_t blockSize = 256;

    Lv2Instance();
    ~Lv2Instance();

    /** Empty when the plug-in loaded; otherwise why it did not. */
    const std::string& error() const noexcept { return failure; }

    /** Adds a patch:Get to the next block's input. An empty subject leaves
        the subject out (the plug-in itself); an empty property asks for
        every property. */
    void sendGet (const std::string& subjectUri = {}, const std::string& propertyUri = {});

    /** Adds a patch:Set of a float value, without a subject, to the next
        block's input. */
    void sendSet (const std::string& propertyUri, float value);

    /** Adds a three-byte MIDI message at frame 0 to the next block's input. */
    void sendMidi (uint8_t status, uint8_t data1, uint8_t data2);

    /** One patch:Set the plug-in wrote; a value that is not a float reads NaN. */
    struct PropertyValue
    {
        std::string property;
        float value;
    };

    struct Block
    {
        std::vector<PropertyValue> sets;
        int midiEvents;   // MIDI events in the atom output
        long allocations; // by the plug-in's run(), on this thread
    };

    /** Runs one block of silence with the events added since the last block,
        and reads the patch:Set events from the atom output. */
    Block run();

    using State = std::unique_ptr<LilvState, decltype (&lilv_state_free)>;

    /** Saves and restores the plug-in's state through the LV2 state interface. */
    State saveState() const;
    void restoreState (const LilvState& state);

    Lv2Instance (const Lv2Instance&) = delete;
    Lv2Instance& operator= (const Lv2Instance&) = delete;

private:
    struct PendingEvent
    {
        LV2_URID type, subject, property;
        float value;
        uint8_t midi[3];
    };

    void connectPorts();
    void writeInput();

    std::string failure;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> featureStorage;
    std::vector<const LV2_Feature*> features;
    int32_t minBlockLength = 1, maxBlockLength = (int32_t) blockSize;
    float rate = (float) sampleRate;

    LilvInstance* instance = nullptr;
    std::vector<std::vector<float>> audioBuffers;
    std::vector<float> controlValues;
    std::vector<uint64_t> atomInput, atomOutput; // 8-byte aligned, as atoms must be
    std::vector<PendingEvent> pending;
};
