#include <gtest/gtest.h>

#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"

#include <cstring>
#include <limits>
#include <vector>

namespace
{
/** A 200-byte block of the older form. Every byte the reader must skip holds
    a pattern that would show up (as a huge or not-a-number value) if read. */
struct LegacyBlock
{
    LegacyBlock() { std::memset (bytes, 0xff, sizeof (bytes)); }

    LegacyBlock& at (int offset, float value)
    {
        juce::uint32 bits;
        std::memcpy (&bits, &value, sizeof (bits));
        bits = juce::ByteOrder::swapIfBigEndian (bits);
        std::memcpy (bytes + offset, &bits, sizeof (bits));
        return *this;
    }

    static LegacyBlock of (float active, float loudSwitch, float width, float gain, float bass, float air, float loudKind)
    {
        return LegacyBlock().at (0, active).at (4, loudSwitch).at (8, width).at (12, gain).at (16, bass).at (20, air).at (48, loudKind);
    }

    /** The same block inside the 3204-byte form, at its offset 4. */
    juce::MemoryBlock bundled() const
    {
        juce::MemoryBlock bundle (3204);
        bundle.fillWith (0x7f);
        bundle.copyFrom (bytes, 4, sizeof (bytes));
        return bundle;
    }

    void loadInto (VelmorinAudioProcessor& processor) const { processor.setStateInformation (bytes, sizeof (bytes)); }

    char bytes[200];
};

float valueOf (VelmorinAudioProcessor& processor, const char* parameterID)
{
    return processor.parameters.getParameter (parameterID)->getValue();
}

int loudTypeOf (VelmorinAudioProcessor& processor)
{
    juce::String label;
    return (int) processor.getParameterValue (ParameterIds::loudType, label);
}
} // namespace

TEST (LegacyState, eachValueComesFromItsOwnOffsetInBothForms)
{
    const auto block = LegacyBlock::of (0.9f, 0.0f, 0.3f, 0.25f, 0.4f, 0.6f, 0.0f);

    VelmorinAudioProcessor reference;
    reference.parameters.getParameter (ParameterIds::gain)->setValueNotifyingHost (0.25f);

    VelmorinAudioProcessor fromBlock, fromBundle;
    block.loadInto (fromBlock);
    const auto bundle = block.bundled();
    fromBundle.setStateInformation (bundle.getData(), (int) bundle.getSize());

    for (auto* processor : { &fromBlock, &fromBundle })
    {
        EXPECT_EQ (valueOf (*processor, ParameterIds::active), 0.9f);
        EXPECT_EQ (valueOf (*processor, ParameterIds::stereoWidth), 0.3f);
        EXPECT_EQ (valueOf (*processor, ParameterIds::gain), valueOf (reference, ParameterIds::gain));
        EXPECT_EQ (valueOf (*processor, ParameterIds::bass), 0.4f);
        EXPECT_EQ (valueOf (*processor, ParameterIds::air), 0.6f);
        EXPECT_EQ (loudTypeOf (*processor), 1);
        EXPECT_FALSE (processor->restoringState);
    }
}

TEST (LegacyState, loudTypeFollowsTheSwitchThenTheKind)
{
    struct Case
    {
        float loudSwitch, loudKind;
        int loudType;
    };

    const Case cases[] {
        { 0.7f, 0.2f, 3 },
        { 0.7f, 0.9f, 5 },
        { 0.3f, 0.2f, 1 },
        { 0.3f, 0.9f, 1 },
        { 0.5f, 0.5f, 5 },
        { 0.4999f, 0.9f, 1 },
        { 1.0f, 0.4999f, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "switch " << c.loudSwitch << ", kind " << c.loudKind);
        VelmorinAudioProcessor processor;
        LegacyBlock::of (1.0f, c.loudSwitch, 0.5f, 0.5f, 0.0f, 0.0f, c.loudKind).loadInto (processor);
        EXPECT_EQ (loudTypeOf (processor), c.loudType);
    }
}

TEST (LegacyState, keepsTheEditorHeightAndNeverGetsTheStartValues)
{
    for (const auto height : { 0, 700 })
    {
        VelmorinAudioProcessor processor;
        processor.uiHeight = height;

        LegacyBlock::of (1.0f, 0.0f, 0.2f, 0.5f, 0.0f, 0.0f, 0.0f).loadInto (processor);

        EXPECT_EQ (processor.uiHeight, height);
        EXPECT_EQ (loudTypeOf (processor), 1);
        EXPECT_EQ (valueOf (processor, ParameterIds::stereoWidth), 0.2f);
    }
}

// A legacy block is only recognised by its size, and its first four bytes are
// a float: one that happens to spell the binary XML magic is still legacy when
// the rest is no readable XML.
TEST (LegacyState, blockStartingWithTheXmlMagicButHoldingNoXmlIsLegacy)
{
    auto block = LegacyBlock::of (0.0f, 1.0f, 0.3f, 0.5f, 0.0f, 0.0f, 1.0f);
    std::memcpy (block.bytes, "VC2!", 4);

    VelmorinAudioProcessor processor;
    processor.uiHeight = 700;
    block.loadInto (processor);

    EXPECT_EQ (valueOf (processor, ParameterIds::stereoWidth), 0.3f);
    EXPECT_EQ (loudTypeOf (processor), 5);
}

TEST (LegacyState, valuesOutsideTheRangeAreBroughtIntoItAndNotANumberIsSkipped)
{
    VelmorinAudioProcessor processor;
    processor.parameters.getParameter (ParameterIds::air)->setValueNotifyingHost (0.25f);
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();

    LegacyBlock::of (7.0f, 1.0f, -2.0f, infinity, -infinity, nan, 0.0f).loadInto (processor);

    EXPECT_EQ (valueOf (processor, ParameterIds::active), 1.0f);
    EXPECT_EQ (valueOf (processor, ParameterIds::stereoWidth), 0.0f);
    EXPECT_EQ (valueOf (processor, ParameterIds::gain), 1.0f);
    EXPECT_EQ (valueOf (processor, ParameterIds::bass), 0.0f);
    EXPECT_EQ (valueOf (processor, ParameterIds::air), 0.25f);
}
