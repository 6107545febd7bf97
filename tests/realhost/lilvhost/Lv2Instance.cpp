/*
 * Hosts the built LV2 plug-in on lilv for tests. A process-wide Lv2World loads the bundle once and
 * owns the URID map that the host and every instance share. Each Lv2Instance gives the plug-in the
 * map and unmap, options and bounded-block-length features, connects every port, and activates it.
 * Events queued by sendGet, sendSet and sendMidi wait in pending until run() forges them into the
 * atom input, runs one block while counting allocations, and then reads the patch:Set objects and
 * MIDI events from the atom output.
 */
#include "Lv2Instance.h"

#include "../AllocationCounter.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/core/lv2.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <limits>
#include <map>
#include <mutex>

namespace
{
/** URIDs for the host and every instance: a state saved by one instance
    names its keys and types by these, and restores only where they mean the
    same. */
class UridMap
{
public:
    // Ids are handed out in first-seen order from 1, so 0 stays free to mean "none". emplace
    // leaves an existing entry alone, so a repeated URI keeps its first id: A gets 1, B gets 2,
    // and A again gets 1.
    LV2_URID map (const char* uri)
    {
        const std::lock_guard lock (mutex);
        const auto [it, added] = ids.emplace (uri, (LV2_URID) uris.size() + 1);

        if (added)
            uris.push_back (&it->first);

        return it->second;
    }

    const char* unmap (LV2_URID urid)
    {
        const std::lock_guard lock (mutex);
        // Id 0 and ids never handed out return nullptr instead of indexing past the vector.
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1]->c_str() : nullptr;
    }

    // The handle is this, so these C callbacks only work while the UridMap stays where it is,
    // inside the static Lv2World.
    LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle self, const char* uri) {
                                 return static_cast<UridMap*> (self)->map (uri);
                             } };
    LV2_URID_Unmap unmapFeature { this, [] (LV2_URID_Unmap_Handle self, LV2_URID urid) {
                                     return static_cast<UridMap*> (self)->unmap (urid);
                                 } };

private:
    std::mutex mutex;
    std::map<std::string, LV2_URID> ids;
    std::vector<const std::string*> uris;
};

/** The lilv world with nothing loaded but the built bundle. */
struct Lv2World
{
    Lv2World()
    {
        const auto bundlePath = std::string (VELMORIN_LV2_BUNDLE) + "/";
        auto* bundle = lilv_new_file_uri (world, nullptr, bundlePath.c_str());
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);

        auto* uri = lilv_new_uri (world, VELMORIN_LV2_URI);
        // Stays null when the bundle has no plug-in with this URI; the Lv2Instance constructor
        // reports that.
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
    }

    ~Lv2World()
    {
        for (auto* node : { audioPort, controlPort, atomPort, inputPort, minimumSize })
            lilv_node_free (node);

        lilv_world_free (world);
    }

    // Declared before the nodes so that it exists when their initialisers use it. The destructor
    // frees those nodes before the world.
    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    UridMap urids;

    LilvNode* audioPort = lilv_new_uri (world, LV2_CORE__AudioPort);
    LilvNode* controlPort = lilv_new_uri (world, LV2_CORE__ControlPort);
    LilvNode* atomPort = lilv_new_uri (world, LV2_ATOM__AtomPort);
    LilvNode* inputPort = lilv_new_uri (world, LV2_CORE__InputPort);
    LilvNode* minimumSize = lilv_new_uri (world, LV2_RESIZE_PORT__minimumSize);
};

Lv2World& lv2World()
{
    // Created on first use and shared by every instance until the program exits, so URIDs in a
    // saved state mean the same in any instance.
    static Lv2World world;
    return world;
}

LV2_URID urid (const char* uri) { return lv2World().urids.map (uri); }

// An empty URI becomes 0, and writeInput leaves a key with a 0 value out of the object.
LV2_URID uridOrZero (const std::string& uri) { return uri.empty() ? 0 : urid (uri.c_str()); }
} // namespace

Lv2Instance::Lv2Instance()
{
    auto& lv2 = lv2World();

    if (lv2.plugin == nullptr)
    {
        failure = "no plug-in " VELMORIN_LV2_URI " in " VELMORIN_LV2_BUNDLE;
        return;
    }

    const auto intType = urid (LV2_ATOM__Int);
    // The options point at this object's own members; nominal block length reuses maxBlockLength
    // (256). The array ends in an all-zero entry.
    options = {
        { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlockLength },
        { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlockLength },
        { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), intType,
          &maxBlockLength },
        { LV2_OPTIONS_INSTANCE, 0, urid (LV2_PARAMETERS__sampleRate), sizeof (float), urid (LV2_ATOM__Float), &rate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr }
    };

    // Filled in full before its addresses are taken below, and never resized afterwards, so the
    // pointers in features stay valid.
    featureStorage = { { LV2_URID__map, &lv2.urids.mapFeature },
                       { LV2_URID__unmap, &lv2.urids.unmapFeature },
                       { LV2_OPTIONS__options, options.data() },
                       { LV2_BUF_SIZE__boundedBlockLength, nullptr } };

    for (auto& feature : featureStorage)
        features.push_back (&feature);

    // The feature array must end in a null pointer.
    features.push_back (nullptr);

    instance = lilv_plugin_instantiate (lv2.plugin, sampleRate, features.data());

    if (instance == nullptr)
    {
        failure = "lilv_plugin_instantiate failed";
        return;
    }

    // Every port is connected before activate and before any run.
    connectPorts();
    lilv_instance_activate (instance);
}

Lv2Instance::~Lv2Instance()
{
    // After a failed load instance is null and nothing was activated.
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
}

void Lv2Instance::connectPorts()
{
    auto& lv2 = lv2World();
    const auto numPorts = lilv_plugin_get_num_ports (lv2.plugin);
    // Both vectors are indexed by port index; entries for ports of other kinds stay unused.
    audioBuffers.resize (numPorts);
    controlValues.resize (numPorts);
    std::vector<float> defaults (numPorts);
    // Ports without a default read NaN here; the control branch turns that into 0.
    lilv_plugin_get_port_ranges_float (lv2.plugin, nullptr, nullptr, defaults.data());

    for (uint32_t index = 0; index < numPorts; ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index (lv2.plugin, index);
        void* data = nullptr;

        if (lilv_port_is_a (lv2.plugin, port, lv2.audioPort))
        {
            audioBuffers[index].assign (blockSize, 0.0f);
            data = audioBuffers[index].data();
        }
        else if (lilv_port_is_a (lv2.plugin, port, lv2.controlPort))
        {
            // A port of any other type keeps data null and is connected to nullptr below.
            controlValues[index] = std::isnan (defaults[index]) ? 0.0f : defaults[index];
            data = &controlValues[index];
        }
        else if (lilv_port_is_a (lv2.plugin, port, lv2.atomPort))
        {
            // Exactly the declared minimum: what every host gives at least.
            auto* sizeNode = lilv_port_get (lv2.plugin, port, lv2.minimumSize);
            // Rounded down to whole 8-byte words: a minimum of 8192 bytes gives 1024 uint64
            // entries.
            const auto bytes = (size_t) lilv_node_as_int (sizeNode);
            lilv_node_free (sizeNode);

            auto& buffer = lilv_port_is_a (lv2.plugin, port, lv2.inputPort) ? atomInput : atomOutput;
            buffer.assign (bytes / sizeof (uint64_t), 0);
            data = buffer.data();
        }

        lilv_instance_connect_port (instance, index, data);
    }
}

void Lv2Instance::sendGet (const std::string& subjectUri, const std::string& propertyUri)
{
    // An empty subject or property becomes 0, so writeInput leaves that key out.
    pending.push_back ({ urid (LV2_PATCH__Get), uridOrZero (subjectUri), uridOrZero (propertyUri), 0.0f, {} });
}

void Lv2Instance::sendSet (const std::string& propertyUri, float value)
{
    // Subject 0 means the Set carries no patch:subject.
    pending.push_back ({ urid (LV2_PATCH__Set), 0, urid (propertyUri.c_str()), value, {} });
}

void Lv2Instance::sendMidi (uint8_t status, uint8_t data1, uint8_t data2)
{
    pending.push_back ({ urid (LV2_MIDI__MidiEvent), 0, 0, 0.0f, { status, data1, data2 } });
}

void Lv2Instance::writeInput()
{
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &lv2World().urids.mapFeature);
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomInput.data()),
                               atomInput.size() * sizeof (uint64_t));

    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head (&forge, &sequence, 0);

    for (const auto& event : pending)
    {
        // Every event goes at frame 0, in the order it was queued.
        lv2_atom_forge_frame_time (&forge, 0);

        if (event.type == urid (LV2_MIDI__MidiEvent))
        {
            // A MIDI event is a bare 3-byte atom, not an object, so none of the patch keys apply.
            lv2_atom_forge_atom (&forge, sizeof (event.midi), event.type);
            lv2_atom_forge_write (&forge, event.midi, sizeof (event.midi));
            continue;
        }

        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object (&forge, &object, 0, event.type);

        if (event.subject != 0)
        {
            lv2_atom_forge_key (&forge, urid (LV2_PATCH__subject));
            lv2_atom_forge_urid (&forge, event.subject);
        }

        if (event.property != 0)
        {
            lv2_atom_forge_key (&forge, urid (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, event.property);
        }

        // Only a Set carries a value; a Get ends after its subject and property.
        if (event.type == urid (LV2_PATCH__Set))
        {
            lv2_atom_forge_key (&forge, urid (LV2_PATCH__value));
            lv2_atom_forge_float (&forge, event.value);
        }

        lv2_atom_forge_pop (&forge, &object);
    }

    lv2_atom_forge_pop (&forge, &sequence);
    // Clearing here puts each queued event into exactly one block.
    pending.clear();
}

Lv2Instance::Block Lv2Instance::run()
{
    writeInput();

    // The host offers the whole buffer to the plug-in's output sequence.
    auto* output = reinterpret_cast<LV2_Atom_Sequence*> (atomOutput.data());
    // The capacity offered excludes the atom header: 1024 words give 8192 - 8 = 8184 bytes. The
    // plug-in writes the size it actually used back into this field.
    output->atom.size = (uint32_t) (atomOutput.size() * sizeof (uint64_t) - sizeof (LV2_Atom));
    output->atom.type = urid (LV2_ATOM__Chunk);

    Block block {};

    {
        // Scoped so that only the plug-in's run is counted, not the forging before it or the
        // parsing after it.
        const AllocationCounter counter;
        lilv_instance_run (instance, blockSize);
        block.allocations = counter.count();
    }

    LV2_ATOM_SEQUENCE_FOREACH (output, event)
    {
        // A MIDI event is counted and then skipped by the object check below.
        if (event->body.type == urid (LV2_MIDI__MidiEvent))
            ++block.midiEvents;

        if (event->body.type != urid (LV2_ATOM__Object))
            continue;

        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);

        if (object->body.otype != urid (LV2_PATCH__Set))
            continue;

        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get (object, urid (LV2_PATCH__property), &property, urid (LV2_PATCH__value), &value, 0);

        // A missing or non-URID property, or one the map cannot unmap, is reported as an empty
        // string.
        const auto* uri = property != nullptr && property->type == urid (LV2_ATOM__URID)
            ? lv2World().urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body)
            : nullptr;
        const auto number = value != nullptr && value->type == urid (LV2_ATOM__Float)
            ? reinterpret_cast<const LV2_Atom_Float*> (value)->body
            : std::numeric_limits<float>::quiet_NaN();
        block.sets.push_back ({ uri != nullptr ? uri : "", number });
    }

    return block;
}

Lv2Instance::State Lv2Instance::saveState() const
{
    // Uses the same feature array as instantiation, so the plug-in's save sees the shared URID
    // map. The null arguments give no directories and no port-value callback.
    return State (lilv_state_new_from_instance (lv2World().plugin, instance, &lv2World().urids.mapFeature, nullptr,
                                                nullptr, nullptr, nullptr, nullptr, nullptr,
                                                LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data()),
                  &lilv_state_free);
}

void Lv2Instance::restoreState (const LilvState& state)
{
    // Flags are 0, and the null callback means no port values are set from the state.
    lilv_state_restore (&state, instance, nullptr, nullptr, 0, features.data());
}
