/*
 * Checks how the processor reads state saved in an older binary form. That form is either a
 * 200-byte block of floats at fixed offsets, or the same block at offset 4 of a 3204-byte form.
 * The tests cover the offset of each value, the loud type derived from a switch value and a kind
 * value, clamping and not-a-number values, blocks starting with the XML magic that must be left to
 * the XML path, and keeping the editor height. LegacyBlock builds each block, and valueOf and
 * loudTypeOf read back normalised and real values.
 */
#include <gtest/gtest.h>

#include "WrapperProcessor.h"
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

    // Stores the float's bits in little-endian order at a byte offset and returns the block for
    // chaining. The offset is not checked, so it must be at most 196.
    LegacyBlock& at (int offset, float value)
    {
        juce::uint32 bits;
        std::memcpy (&bits, &value, sizeof (bits));
        bits = juce::ByteOrder::swapIfBigEndian (bits);
        std::memcpy (bytes + offset, &bits, sizeof (bits));
        return *this;
    }

    // The six values sit at offsets 0 to 20 in steps of 4, and the kind at 48. Every other byte
    // keeps the 0xff filler.
    static LegacyBlock of (float active, float loudSwitch, float width, float gain, float bass, float air,
                           float loudKind)
    {
        return LegacyBlock()
            .at (0, active)
            .at (4, loudSwitch)
            .at (8, width)
            .at (12, gain)
            .at (16, bass)
            .at (20, air)
            .at (48, loudKind);
    }

    /** The same block inside the 3204-byte form, at its offset 4. */
    juce::MemoryBlock bundled() const
    {
        // Bytes 0 to 3 and everything from 204 on hold a different filler, 0x7f, so reading the
        // wrong offset shows up.
        juce::MemoryBlock bundle (3204);
        bundle.fillWith (0x7f);
        bundle.copyFrom (bytes, 4, sizeof (bytes));
        return bundle;
    }

    // Hands the 200 raw bytes straight to setStateInformation.
    void loadInto (VelmorinAudioProcessor& processor) const { processor.setStateInformation (bytes, sizeof (bytes)); }

    char bytes[200];
};

float valueOf (VelmorinAudioProcessor& processor, const char* parameterID)
{
    return processor.parameters.getParameter (parameterID)->getValue();
}

// The real loud type value, truncated to an int.
int loudTypeOf (VelmorinAudioProcessor& processor)
{
    juce::String label;
    return (int) processor.getParameterValue (ParameterIds::loudType, label);
}
} // namespace

TEST (LegacyState, eachValueComesFromItsOwnOffsetInBothForms)
{
    // A switch of 0 should give loud type 1 whatever the kind says.
    const auto block = LegacyBlock::of (0.9f, 0.0f, 0.3f, 0.25f, 0.4f, 0.6f, 0.0f);

    VelmorinAudioProcessor reference;
    // The reference sets gain to 0.25 normalised, so a match shows the legacy gain passes through
    // the same normalised mapping.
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
        // The restoring flag must be cleared again once loading is done.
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

    // A switch below 0.5 gives 1 whatever the kind. Otherwise a kind of 0.5 or more gives 5 and
    // anything lower gives 3. The cases at 0.5 and 0.4999 pin down both thresholds.
    const Case cases[] {
        { 0.7f, 0.2f, 3 }, { 0.7f, 0.9f, 5 },    { 0.3f, 0.2f, 1 },    { 0.3f, 0.9f, 1 },
        { 0.5f, 0.5f, 5 }, { 0.4999f, 0.9f, 1 }, { 1.0f, 0.4999f, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "switch " << c.loudSwitch << ", kind " << c.loudKind);
        VelmorinAudioProcessor processor;
        LegacyBlock::of (1.0f, c.loudSwitch, 0.5f, 0.5f, 0.0f, 0.0f, c.loudKind).loadInto (processor);
        EXPECT_EQ (loudTypeOf (processor), c.loudType);
    }
}

// A legacy load must leave the editor height as it was, whether 0 or 700, and must apply the
// block's own values rather than any start values.
TEST (LegacyState, keepsTheEditorHeightAndNeverGetsTheStartValues)
{
    // AAX is the format whose XML loads may apply the start values.
    for (const auto height : { 0, 700 })
    {
        const auto aaxProcessor = makeProcessorAs (juce::AudioProcessor::wrapperType_AAX);
        auto& processor = *aaxProcessor;
        processor.uiHeight = height;

        LegacyBlock::of (1.0f, 0.0f, 0.2f, 0.5f, 0.0f, 0.0f, 0.0f).loadInto (processor);

        EXPECT_EQ (processor.uiHeight, height);
        EXPECT_EQ (loudTypeOf (processor), 1);
        EXPECT_EQ (valueOf (processor, ParameterIds::stereoWidth), 0.2f);
    }
}

// A legacy block is recognised by its size, unless it begins with the binary
// XML magic: such a block is XML or nothing, however the rest reads (the magic
// as a legacy block's first float, about 6e-19, is no value ever written).
TEST (LegacyState, blockStartingWithTheXmlMagicIsNeverLegacy)
{
    // The magic overwrites the block's first four bytes, where the active value would be.
    auto legacyWithMagic = LegacyBlock::of (0.0f, 1.0f, 0.3f, 0.5f, 0.0f, 0.0f, 1.0f);
    std::memcpy (legacyWithMagic.bytes, "VC2!", 4);
    // In the 3204-byte form the magic goes over the filler at offset 0, not over the embedded
    // block.
    auto bundleWithMagic = LegacyBlock::of (0.0f, 1.0f, 0.3f, 0.5f, 0.0f, 0.0f, 1.0f).bundled();
    bundleWithMagic.copyFrom ("VC2!", 0, 4);

    // Random bytes after the magic, with a fixed seed of 17 so each run sees the same data.
    auto magicThenGarbage = [] (size_t size)
    {
        juce::MemoryBlock block (size);
        juce::Random random (17);
        random.fillBitsRandomly (block.getData(), block.getSize());
        block.copyFrom ("VC2!", 0, 4);
        return block;
    };

    const std::pair<const char*, juce::MemoryBlock> cases[] {
        { "200-byte legacy block with the magic",
          juce::MemoryBlock (legacyWithMagic.bytes, sizeof (legacyWithMagic.bytes)) },
        { "3204-byte legacy form with the magic", bundleWithMagic },
        { "magic and garbage, 200 bytes", magicThenGarbage (200) },
        { "magic and garbage, 3204 bytes", magicThenGarbage (3204) },
    };

    // Every block is tried under both VST3 and AAX, since loads made as AAX may apply start
    // values.
    for (const auto& [what, block] : cases)
        for (const auto wrapperType : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_AAX })
        {
            SCOPED_TRACE (testing::Message() << what << ", wrapper type " << (int) wrapperType);
            const auto processor = makeProcessorAs (wrapperType);
            // A non-default width and editor height, so any reset to defaults or start values
            // would show.
            processor->parameters.getParameter (ParameterIds::stereoWidth)->setValueNotifyingHost (0.9f);
            processor->uiHeight = 700;
            std::vector<float> before;

            for (auto* parameter : processor->getParameters())
                before.push_back (parameter->getValue());

            processor->setStateInformation (block.getData(), (int) block.getSize());

            // Each parameter must be exactly as it was before the load.
            for (int i = 0; i < processor->getParameters().size(); ++i)
                EXPECT_EQ (processor->getParameters()[i]->getValue(), before[(size_t) i]) << i;

            EXPECT_EQ (processor->uiHeight, 700);
            EXPECT_FALSE (processor->restoringState);
        }
}

// 7 clamps to 1, -2 to 0, +infinity to 1 and -infinity to 0. Not-a-number leaves air at its
// previous 0.25, which is set first so the skip can be seen.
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
