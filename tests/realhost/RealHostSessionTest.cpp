// Sessions saved and reopened through JUCE's own plug-in hosting of the built
// bundles: what a host stores comes back exactly in a new instance.

#include <gtest/gtest.h>

#include "HostedPlugin.h"
#include "processor/ParameterIds.h"

#include <array>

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

class SessionInRealHost : public ::testing::TestWithParam<const char*> {};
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
