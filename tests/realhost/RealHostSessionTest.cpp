// Sessions saved and reopened through JUCE's own plug-in hosting of the built
// bundles: what a host stores comes back exactly in a new instance, and a
// damaged session never crashes the host.

#include <gtest/gtest.h>

#include "HostedPlugin.h"
#include "processor/ParameterIds.h"

#include <array>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// Normalised values, none of them a start value of a new instance (Gain 0 dB,
// Stereo Width 75, Loud Type 3, Active 0.5, Air 0, Bass 0). Each is one that
// both formats carry over exactly (Loud Type 4 and Stereo Width 90 fall on
// their steps).
const std::pair<const char*, float> userSettings[] = {
    { ParameterIds::gain, 0.25f },  { ParameterIds::stereoWidth, 0.9f }, { ParameterIds::loudType, 0.75f },
    { ParameterIds::active, 1.0f }, { ParameterIds::air, 0.625f },       { ParameterIds::bass, 0.375f },
};

using Values = std::array<float, std::size (ParameterIds::all)>;

struct Session
{
    explicit Session (const char* formatName) : plugin (HostedPlugin::load (formatName, sampleRate, blockSize))
    {
        if (plugin.instance != nullptr)
            plugin.instance->prepareToPlay (sampleRate, blockSize);
    }

    ~Session()
    {
        if (plugin.instance != nullptr)
            plugin.instance->releaseResources();
    }

    // JUCE's LV2 host hands a parameter change to the plug-in, and learns the
    // values a state load changed, only as a block is processed.
    void processOneBlock()
    {
        juce::AudioBuffer<float> block (2, blockSize);
        block.clear();
        juce::MidiBuffer midi;
        plugin.instance->processBlock (block, midi);
    }

    Values values() const
    {
        Values values {};

        for (size_t i = 0; i < values.size(); ++i)
            if (auto* parameter = plugin.parameter (ParameterIds::all[i]))
                values[i] = parameter->getValue();

        return values;
    }

    juce::MemoryBlock save() const
    {
        juce::MemoryBlock block;
        plugin.instance->getStateInformation (block);
        return block;
    }

    void load (const juce::MemoryBlock& block)
    {
        plugin.instance->setStateInformation (block.getData(), (int) block.getSize());
        processOneBlock();
    }

    HostedPlugin plugin;
};

/** A session of user settings with the host's bypass on, saved without the
    plug-in's window ever shown. */
juce::MemoryBlock savedUserSession (const char* formatName, Values& savedValues)
{
    Session session (formatName);

    if (session.plugin.instance == nullptr)
        return {};

    for (auto& [id, value] : userSettings)
        if (auto* parameter = session.plugin.parameter (id))
            parameter->setValue (value);

    if (auto* bypass = session.plugin.instance->getBypassParameter())
        bypass->setValue (1.0f);

    session.processOneBlock();
    savedValues = session.values();
    return session.save();
}

void expectSameValues (const Values& actual, const Values& expected)
{
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_EQ (actual[i], expected[i]) << ParameterIds::all[i];
}

class SessionInRealHost : public ::testing::TestWithParam<const char*>
{};

/** The VST3 host's state: its component's chunk, which is the wrapper's
    trailer appended to the plug-in's own block, base64 inside JUCE's XML. */
struct Vst3HostState
{
    explicit Vst3HostState (const juce::MemoryBlock& hostState)
        : xml (juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
    {
        if (auto* component = componentElement())
            componentChunk.fromBase64Encoding (component->getAllSubText());
    }

    juce::MemoryBlock withComponentChunk (const juce::MemoryBlock& chunk) const
    {
        auto copy = *xml;
        auto* component = copy.getChildByName ("IComponent");
        component->deleteAllTextElements();
        component->addTextElement (chunk.toBase64Encoding());

        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (copy, block);
        return block;
    }

    juce::XmlElement* componentElement() const { return xml != nullptr ? xml->getChildByName ("IComponent") : nullptr; }

    std::unique_ptr<juce::XmlElement> xml;
    juce::MemoryBlock componentChunk;
};

constexpr const char* privateDataIdentifier = "JUCEPrivateData";
} // namespace

TEST_P (SessionInRealHost, ReopensWithEverySavedValueWhenTheWindowWasNeverShown)
{
    Values saved {};
    const auto session = savedUserSession (GetParam(), saved);
    ASSERT_GT (session.getSize(), 0u);

    Session reopened (GetParam());
    ASSERT_NE (reopened.plugin.instance, nullptr) << reopened.plugin.error;
    reopened.load (session);

    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_EQ (saved[i], userSettings[i].second) << ParameterIds::all[i] << ": the host's own setting";

    expectSameValues (reopened.values(), saved);

    auto* bypass = reopened.plugin.instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getValue(), 1.0f) << "the host's bypass switch comes back too";
}

INSTANTIATE_TEST_SUITE_P (BuiltBundles, SessionInRealHost, ::testing::Values ("VST3", "LV2"));

// JUCE's VST3 wrapper appends a trailer to the plug-in's own block: an 8-byte
// zero, its private data (a value tree holding its bypass switch), the size
// of that data as an 8-byte little-endian number, and an identifier. However
// the trailer is damaged, the host must survive the load, and the plug-in's
// own settings must still come back.
TEST (Vst3SessionInRealHost, DamagedTrailerIsIgnoredAndThePluginsOwnStateLoads)
{
    Values saved {};
    const Vst3HostState state (savedUserSession ("VST3", saved));
    ASSERT_NE (state.componentElement(), nullptr);

    const auto& chunk = state.componentChunk;
    const auto* bytes = static_cast<const juce::uint8*> (chunk.getData());
    const auto identifierSize = std::strlen (privateDataIdentifier);
    const auto ownSize = 9 + (size_t) juce::ByteOrder::littleEndianInt (bytes + 4); // the binary XML block
    ASSERT_GT (chunk.getSize(), ownSize + 16 + identifierSize);
    ASSERT_EQ (juce::String::fromUTF8 ((const char*) bytes + chunk.getSize() - identifierSize, (int) identifierSize),
               privateDataIdentifier);

    const auto sizeField = chunk.getSize() - identifierSize - 8;
    const auto storedSize = (juce::int64) juce::ByteOrder::littleEndianInt64 (bytes + sizeField);
    // The largest size that leaves room before the private data for its
    // 8-byte zero word inside the chunk.
    const auto largestInside = (juce::int64) sizeField - 8;

    struct Damage
    {
        juce::String what;
        juce::MemoryBlock chunk;
    };

    std::vector<Damage> damages;

    auto withSize = [&] (juce::int64 size)
    {
        auto damaged = chunk;
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian ((juce::uint64) size);
        damaged.copyFrom (&littleEndian, (int) sizeField, sizeof (littleEndian));
        return damaged;
    };

    for (const auto& [what, size] : { std::pair { "size one more", storedSize + 1 },
                                      { "size one less", storedSize - 1 },
                                      { "size zero", 0 },
                                      { "size of the whole chunk", (juce::int64) chunk.getSize() },
                                      { "size putting the zero word 4 bytes before the chunk", largestInside + 4 },
                                      { "size -1", -1 },
                                      { "size at the top of int64", std::numeric_limits<juce::int64>::max() } })
        damages.push_back ({ what, withSize (size) });

    // Every byte of the trailer: a small value, a value that turns a count
    // prefix into a four-byte count, and two that set high bits.
    for (auto offset = ownSize; offset < chunk.getSize(); ++offset)
        for (const auto value : { 0x01, 0x04, 0x80, 0xff })
        {
            if (bytes[offset] == value)
                continue;

            auto damaged = chunk;
            static_cast<juce::uint8*> (damaged.getData())[offset] = (juce::uint8) value;
            damages.push_back ({ "byte " + juce::String (offset) + " set to " + juce::String (value), damaged });
        }

    for (const auto& damage : damages)
    {
        SCOPED_TRACE (damage.what.toStdString());
        Session reopened ("VST3");
        ASSERT_NE (reopened.plugin.instance, nullptr) << reopened.plugin.error;
        reopened.load (state.withComponentChunk (damage.chunk));

        expectSameValues (reopened.values(), saved);
        EXPECT_EQ (reopened.plugin.instance->getBypassParameter()->getValue(), 0.0f)
            << "the saved bypass was on, but the damaged trailer that holds it is ignored";
    }
}
