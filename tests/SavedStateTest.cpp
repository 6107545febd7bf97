#include <gtest/gtest.h>

#include "HostStandIn.h"
#include "WrapperProcessor.h"
#include "editor/PluginEditor.h"
#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

// Shows a value sent to the host by its ID and value when an assertion fails.
static void PrintTo (const HostStandIn::SentValue& sent, std::ostream* os) { *os << sent.id << "=" << sent.value; }

namespace
{
using Values = std::array<float, 6>; // normalised, in the processor's parameter order

// Only the processor's own getStateInformation fills the block; nothing is added or stripped here.
juce::MemoryBlock saveState (VelmorinAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void loadState (VelmorinAudioProcessor& processor, const juce::MemoryBlock& block)
{
    // The block size is narrowed to int because setStateInformation takes an int length.
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

/** A block in JUCE's binary XML form around any text, as a host would hand it back. */
juce::MemoryBlock binaryXmlBlock (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Wraps the attributes in a single self-closed element after an XML declaration, the same shape
// the processor writes; the tag can be swapped to test name matching.
juce::MemoryBlock stateElementBlock (const juce::String& attributes, const juce::String& tag = "VLMR_3")
{
    return binaryXmlBlock ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + tag + " " + attributes + "/>");
}

// Reads the first six parameters by index as normalised values, so the array order is the
// processor's parameter order, not ParameterIds order.
Values valuesOf (VelmorinAudioProcessor& processor)
{
    Values values {};

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = processor.getParameters()[(int) i]->getValue();

    return values;
}

void setValues (VelmorinAudioProcessor& processor, const Values& values)
{
    // setValueNotifyingHost is used so each value also goes through the listener path, as a user's
    // edit would.
    for (size_t i = 0; i < values.size(); ++i)
        processor.getParameters()[(int) i]->setValueNotifyingHost (values[i]);
}

float valueOf (VelmorinAudioProcessor& processor, const char* parameterID)
{
    // Looks a parameter up by its ID rather than its index, for checks that name one parameter.
    return processor.parameters.getParameter (parameterID)->getValue();
}

/** What the host sees during a load: each value it is told, and whether the
    processor said it was restoring at that moment. */
struct HostView : juce::AudioProcessorListener
{
    // Records each notification with the processor's restoringState flag read at that moment,
    // which is how the tests prove the host is told during the load and not after it. The cast
    // only holds while the listener is attached to a VelmorinAudioProcessor.
    void audioProcessorParameterChanged (juce::AudioProcessor* processor, int index, float value) override
    {
        told.push_back ({ index, value });
        restoringWhenTold.push_back (static_cast<VelmorinAudioProcessor*> (processor)->restoringState.load());
    }

    // Overridden only because AudioProcessorListener declares it pure virtual; processor-wide
    // changes are not checked here.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::vector<std::pair<int, float>> told;
    std::vector<bool> restoringWhenTold;
};

// Parameter values that a user could leave behind, none of them a start value.
const Values userValues { 0.3f, 0.2f, 1.0f, 0.9f, 0.25f, 0.6f };
} // namespace

// A state saved and loaded into a fresh processor must give back every normalised value and the
// height. The cases cover both ends of the range and values with many significant digits.
TEST (SavedState, roundTripRestoresEveryValueAndTheEditorHeight)
{
    // Alongside the user values come all zeros, all ones and values that need many digits to
    // survive as text, such as 0.123456789 and 1.0e-6.
    const std::vector<Values> cases {
        userValues,
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
        { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f },
        { 0.0015f, 0.37f, 0.25f, 0.4999f, 1.0e-6f, 0.123456789f },
        { 0.9876543f, 0.01f, 0.75f, 0.5f, 0.333333343f, 0.0000123f },
        { 0.98031417f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f },
    };

    for (const auto& values : cases)
    {
        VelmorinAudioProcessor source;
        setValues (source, values);
        source.uiHeight = 700;

        VelmorinAudioProcessor restored;
        loadState (restored, saveState (source));

        const auto before = valuesOf (source);
        const auto after = valuesOf (restored);

        // Gain is held in dB; its mapping to 0..1 and back in single precision
        // returns about one value in thirty a few ulps away (0.98031417 is one).
        EXPECT_NEAR (after[0], before[0], 1.0e-6f);
        // Every parameter after gain must come back bit for bit, so text written and parsed back
        // must reproduce the exact float.
        EXPECT_TRUE (std::equal (after.begin() + 1, after.end(), before.begin() + 1));
        EXPECT_EQ (restored.uiHeight, 700);
    }
}

// A new processor with height 512 must save exactly this block, so the start values and the
// attribute order are fixed by this test.
TEST (SavedState, newInstanceShownAt512WritesTheDocumentedBlock)
{
    VelmorinAudioProcessor processor;
    processor.uiHeight = 512;

    const juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VLMR_3 uiHeight=\"512\" "
                              "parGain=\"0.5011872053146362\" parStereoWidth=\"0.75\" parLoudType=\"0.5\" "
                              "parActive=\"0.5\" parAir=\"0.0\" parBass=\"0.0\"/>";
    // Guards the literal itself, so a failure below points at the processor and not at a mistyped
    // expected text.
    ASSERT_EQ (text.getNumBytesAsUTF8(), 175u);

    const auto block = saveState (processor);
    const auto expected = binaryXmlBlock (text);

    // 184 = 4 magic bytes + 4 length bytes + 175 text bytes + the trailing zero.
    ASSERT_EQ (block.getSize(), 184u);
    EXPECT_EQ (block, expected);
    // After the magic number, in little-endian order, comes the length 175, which is 0xaf.
    EXPECT_EQ (juce::String::toHexString (block.getData(), 8, 1), "56 43 32 21 af 00 00 00");
}

// Our own blocks run from 166 to about 290 bytes; one of exactly 200 must not
// be taken for the 200-byte legacy form.
TEST (SavedState, ownBlockOfExactly200BytesIsReadAsXml)
{
    // Start values plus 0.1234567 for air and a four-digit height make this block exactly 200
    // bytes long, as the next check asserts.
    VelmorinAudioProcessor source;
    setValues (source, { 0.5011872053146362f, 0.75f, 0.5f, 0.5f, 0.1234567f, 0.0f });
    source.uiHeight = 1000;

    const auto block = saveState (source);
    ASSERT_EQ (block.getSize(), 200u);

    VelmorinAudioProcessor restored;
    // A height unlike the saved one shows that the block was read as XML and not as the legacy
    // form.
    restored.uiHeight = 300;
    loadState (restored, block);

    EXPECT_EQ (valuesOf (restored), valuesOf (source));
    EXPECT_EQ (restored.uiHeight, 1000);
}

// The first-load rule is AAX's alone: every other format restores a state
// saved before the window was ever opened exactly as it was saved.
TEST (SavedState, stateWithoutEditorHeightGetsTheStartValuesUnderAaxOnly)
{
    // A loaded state and what it must leave behind under AAX and under every other wrapper type.
    struct Case
    {
        const char* what;
        juce::String heightAttribute;
        int heightBefore;
        bool startValuesApplied; // under AAX
        int heightAfter;         // under AAX
        int heightAfterElsewhere;
    };

    // A height that is missing, zero or unparsable counts as no height, and only that triggers the
    // rule; negative values and the minimum int are stored as given. For "tall", AAX gets 512 and
    // the start values, and the other formats get height 0 and the block's values.
    const Case cases[] {
        { "height 0, new processor", "uiHeight=\"0\"", 0, true, 512, 0 },
        { "height 0, editor shown before", "uiHeight=\"0\"", 700, true, 512, 0 },
        { "no height attribute", "", 0, true, 512, 0 },
        { "height not a number", "uiHeight=\"tall\"", 0, true, 512, 0 },
        { "height 700", "uiHeight=\"700\"", 0, false, 700, 700 },
        { "negative height", "uiHeight=\"-20\"", 0, false, -20, -20 },
        { "height at the limit of int", "uiHeight=\"-2147483648\"", 0, false, std::numeric_limits<int>::min(),
          std::numeric_limits<int>::min() },
    };

    using Wrapper = juce::AudioProcessor::WrapperType;

    // wrapperType_Undefined is included, so the rule has to key on AAX itself and not on merely
    // being wrapped.
    for (const auto wrapperType : { Wrapper::wrapperType_AAX, Wrapper::wrapperType_VST3, Wrapper::wrapperType_LV2,
                                    Wrapper::wrapperType_Standalone, Wrapper::wrapperType_Undefined })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.what << ", wrapper type " << (int) wrapperType);
            const auto isAax = wrapperType == Wrapper::wrapperType_AAX;
            // The start values apply only when the wrapper is AAX and the case has no usable
            // height.
            const auto startValuesApplied = isAax && c.startValuesApplied;
            // The wrapper type is set at construction, so each case needs a new processor.
            const auto wrapped = makeProcessorAs (wrapperType);
            auto& processor = *wrapped;
            // A height set before the load, such as 700 from an editor shown earlier, must not
            // stop the rule when the loaded height is 0.
            processor.uiHeight = c.heightBefore;

            loadState (processor,
                       stateElementBlock (c.heightAttribute
                                          + " parGain=\"0.3\" parStereoWidth=\"0.2\" parLoudType=\"1.0\" "
                                            "parActive=\"0.9\" parAir=\"0.25\" parBass=\"0.6\""));

            EXPECT_EQ (processor.uiHeight, isAax ? c.heightAfter : c.heightAfterElsewhere);
            // Under the rule the loaded values for these two are replaced by their start values,
            // 0.5 and 0.75, the same ones the documented block holds.
            EXPECT_EQ (valueOf (processor, ParameterIds::loudType), startValuesApplied ? 0.5f : 1.0f);
            EXPECT_EQ (valueOf (processor, ParameterIds::stereoWidth), startValuesApplied ? 0.75f : 0.2f);
            // Gain and bass come from the block whether or not the rule applies, so the rule
            // replaces only some parameters.
            EXPECT_FLOAT_EQ (valueOf (processor, ParameterIds::gain), 0.3f);
            EXPECT_EQ (valueOf (processor, ParameterIds::bass), 0.6f);
        }
}

// An empty element with the right tag loads no values; under AAX it can only trigger the
// first-load rule, and that rule applies only to an instance whose height is still 0.
TEST (SavedState, elementWithTheTagButNoAttributesOnlyTriggersTheFirstLoadRule)
{
    const auto shownProcessor = makeProcessorAs (juce::AudioProcessor::wrapperType_AAX);
    auto& shown = *shownProcessor;
    setValues (shown, userValues);
    shown.uiHeight = 300;
    const auto before = valuesOf (shown);

    // This processor already has height 300, so under AAX the empty element changes nothing.
    loadState (shown, binaryXmlBlock ("<VLMR_3/>"));

    EXPECT_EQ (valuesOf (shown), before);
    EXPECT_EQ (shown.uiHeight, 300);

    const auto freshProcessor = makeProcessorAs (juce::AudioProcessor::wrapperType_AAX);
    auto& fresh = *freshProcessor;
    setValues (fresh, userValues);
    // This one was never given a height, so the rule sets height 512 and the two start values and
    // keeps the user's air.
    loadState (fresh, binaryXmlBlock ("<VLMR_3/>"));

    EXPECT_EQ (fresh.uiHeight, 512);
    EXPECT_EQ (valueOf (fresh, ParameterIds::loudType), 0.5f);
    EXPECT_EQ (valueOf (fresh, ParameterIds::stereoWidth), 0.75f);
    EXPECT_EQ (valueOf (fresh, ParameterIds::air), userValues[4]);

    // Without AAX's rule such a block changes nothing at all.
    const auto elsewhereProcessor = makeProcessorAs (juce::AudioProcessor::wrapperType_VST3);
    auto& elsewhere = *elsewhereProcessor;
    setValues (elsewhere, userValues);
    const auto elsewhereBefore = valuesOf (elsewhere);
    loadState (elsewhere, binaryXmlBlock ("<VLMR_3/>"));

    EXPECT_EQ (valuesOf (elsewhere), elsewhereBefore);
    // The VST3 instance keeps its values and its start height of 0.
    EXPECT_EQ (elsewhere.uiHeight, 0);
}

// However a host cuts a saved block short, the load gives all of it or none
// of it: only a cut that leaves the element whole (dropping at most the final
// zero byte) loads, and every other cut, the one at exactly 200 bytes among
// them, changes no parameter and not the height.
TEST (SavedState, everyTruncationOfASavedBlockLoadsWhollyOrNotAtAll)
{
    // These values give a block longer than 200 bytes, so the loop below also cuts it at exactly
    // 200.
    VelmorinAudioProcessor source;
    setValues (source, { 0.0015f, 0.37f, 0.25f, 0.4999f, 1.0e-6f, 0.123456789f });
    source.uiHeight = 1000;
    const auto block = saveState (source);
    ASSERT_GT (block.getSize(), 200u);

    for (size_t length = 0; length <= block.getSize(); ++length)
    {
        SCOPED_TRACE (testing::Message() << "first " << length << " of " << block.getSize() << " bytes");
        VelmorinAudioProcessor processor;
        setValues (processor, userValues);
        processor.uiHeight = 300;
        const auto before = valuesOf (processor);

        // setStateInformation is called directly so the length can be shorter than the block.
        processor.setStateInformation (block.getData(), (int) length);

        // Only the whole block or the block minus its trailing zero loads. For a 210-byte block,
        // lengths 209 and 210 load and lengths 0 to 208 change nothing.
        const auto loadsWhole = length + 1 >= block.getSize();
        EXPECT_EQ (valuesOf (processor), loadsWhole ? valuesOf (source) : before);
        EXPECT_EQ (processor.uiHeight, loadsWhole ? 1000 : 300);
    }
}

// Single quotes, an explicit end tag with spaces before the closing bracket, a prolog, comments,
// child elements, text and CDATA are all accepted around the state element.
TEST (SavedState, completeDocumentsOfOtherShapesAreRead)
{
    const char* texts[] {
        "<VLMR_3 uiHeight='640' parAir='0.5'/>",
        "<VLMR_3 uiHeight=\"640\" parAir=\"0.5\" ></VLMR_3 >",
        "<?xml version=\"1.0\"?>\n<!-- saved -->\n<VLMR_3 uiHeight=\"640\" parAir=\"0.5\">text<a b=\"1\"/><![CDATA[x]]></VLMR_3>\n<!-- end -->\n",
    };

    for (const auto* text : texts)
    {
        SCOPED_TRACE (text);
        VelmorinAudioProcessor processor;
        loadState (processor, binaryXmlBlock (text));

        EXPECT_EQ (processor.uiHeight, 640);
        EXPECT_EQ (valueOf (processor, ParameterIds::air), 0.5f);
    }
}

// The tag is matched without regard to case, but parair and PARBASS do not name air or bass, so
// those two keep the user's values while the exact names are read.
TEST (SavedState, tagMatchesInAnyCaseButAttributeNamesMustMatchExactly)
{
    VelmorinAudioProcessor processor;
    setValues (processor, userValues);

    loadState (
        processor,
        stateElementBlock ("uiHeight=\"640\" parair=\"0.9\" PARBASS=\"0.1\" parActive=\"0.2\" parStereoWidth=\"0.4\"",
                           "vlmr_3"));

    EXPECT_EQ (processor.uiHeight, 640);
    EXPECT_EQ (valueOf (processor, ParameterIds::active), 0.2f);
    EXPECT_EQ (valueOf (processor, ParameterIds::stereoWidth), 0.4f);
    EXPECT_EQ (valueOf (processor, ParameterIds::air), userValues[4]);
    EXPECT_EQ (valueOf (processor, ParameterIds::bass), userValues[5]);
}

// A length field larger than the data does not make the load fail; the text actually present is
// read.
TEST (SavedState, lengthFieldBeyondTheDataReadsTheTextThatIsThere)
{
    VelmorinAudioProcessor source;
    setValues (source, userValues);
    source.uiHeight = 700;

    auto block = saveState (source);
    // Overwrites the second 32-bit word, the length field, in little-endian order.
    static_cast<juce::uint32*> (block.getData())[1] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 100000);

    VelmorinAudioProcessor restored;
    loadState (restored, block);

    EXPECT_EQ (valuesOf (restored), valuesOf (source));
    EXPECT_EQ (restored.uiHeight, 700);
}

TEST (SavedState, unreadableBlocksChangeNothing)
{
    VelmorinAudioProcessor source;
    source.uiHeight = 700;
    const auto valid = saveState (source);

    // Copies of the valid block with only the length field changed.
    auto withLength = [&valid] (juce::uint32 length)
    {
        auto block = valid;
        static_cast<juce::uint32*> (block.getData())[1] = juce::ByteOrder::swapIfBigEndian (length);
        return block;
    };

    // Builds long inputs for the nesting and size cases without writing them out by hand.
    auto repeated = [] (const char* text, int times)
    {
        juce::MemoryOutputStream out;
        for (int i = 0; i < times; ++i)
            out << text;
        return out.toUTF8();
    };

    // Five bytes before the end lies a digit of the last attribute value; putting 0xf0 there
    // starts a four-byte UTF-8 sequence that the next byte does not continue.
    const auto invalidUtf8 = [&valid]
    {
        auto block = valid;
        static_cast<char*> (block.getData())[block.getSize() - 5] = (char) 0xf0;
        return block;
    }();

    // Each case must leave every value and the height as they were, covering a bad header, bad
    // UTF-8, the wrong element, XML the parser must reject and input meant to exhaust it.
    // Zero-filled blocks one byte either side of 200 make sure only exactly 200 bytes is taken as
    // the legacy form.
    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases {
        { "empty", {} },
        { "header only", juce::MemoryBlock (valid.getData(), 8) },
        { "cut in the middle of the text", juce::MemoryBlock (valid.getData(), valid.getSize() / 2) },
        { "zero bytes of 199", juce::MemoryBlock (199, true) },
        { "zero bytes of 201", juce::MemoryBlock (201, true) },
        { "zero bytes of 3203", juce::MemoryBlock (3203, true) },
        { "wrong magic",
          [&valid]
          {
              auto b = valid;
              static_cast<char*> (b.getData())[0] = 'W';
              return b;
          }() },
        { "length 0", withLength (0) },
        { "negative length", withLength (0x80000000u) },
        { "not XML", binaryXmlBlock ("uiHeight=700 parAir=1") },
        { "text not UTF-8", invalidUtf8 },
        { "another element", binaryXmlBlock ("<VLMR_2 uiHeight=\"900\" parAir=\"1.0\"/>") },
        { "self-referencing entity",
          binaryXmlBlock ("<!DOCTYPE VLMR_3 [<!ENTITY a \"&aa;\">]><VLMR_3 uiHeight=\"&a;\" parAir=\"1.0\"/>") },
        { "deeply nested elements", binaryXmlBlock (repeated ("<a>", 200000)) },
        { "text longer than any state",
          binaryXmlBlock ("<VLMR_3 uiHeight=\"900\" parAir=\"1.0\" padding=\"" + repeated ("&amp;", 200000) + "\"/>") },
        { "instruction inside the element",
          binaryXmlBlock ("<VLMR_3 uiHeight=\"900\" parAir=\"1.0\"><?x?>a</VLMR_3>") },
        { "unknown entity ending in a character reference",
          binaryXmlBlock ("<VLMR_3 uiHeight=\"900\" parAir=\"1.0\">&<a>&#x41;</VLMR_3>") },
        { "cut after an attribute's opening quote",
          binaryXmlBlock (
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VLMR_3 uiHeight=\"900\" parGain=\"1.0\" parStereoWidth=\"") },
        { "cut inside the start tag", binaryXmlBlock ("<VLMR_3 uiHeight=\"900\" parAir=\"1.0\"") },
        { "start tag without an end tag", binaryXmlBlock ("<VLMR_3 uiHeight=\"900\" parAir=\"1.0\">") },
        { "end tag of another element", binaryXmlBlock ("<VLMR_3 uiHeight=\"900\" parAir=\"1.0\"></VLMR_2>") },
        { "comment left open inside the start tag",
          binaryXmlBlock ("<VLMR_3 uiHeight=\"900\" parAir=\"1.0\" <!-- />") },
        { "text after the element", binaryXmlBlock ("<VLMR_3 uiHeight=\"900\" parAir=\"1.0\"/>trailing") },
        { "a second element", binaryXmlBlock ("<VLMR_3 uiHeight=\"900\" parAir=\"1.0\"/><VLMR_3/>") },
    };

    for (const auto& [what, block] : cases)
    {
        SCOPED_TRACE (what);
        VelmorinAudioProcessor processor;
        setValues (processor, userValues);
        processor.uiHeight = 300;
        const auto before = valuesOf (processor);

        loadState (processor, block);

        EXPECT_EQ (valuesOf (processor), before);
        EXPECT_EQ (processor.uiHeight, 300);
        // A failed load must not leave restoringState set, or later parameter changes would be
        // reported as part of a restore.
        EXPECT_FALSE (processor.restoringState);
    }
}

// Null data, even with a size that would otherwise parse, and a negative size must be rejected
// before any read.
TEST (SavedState, nullOrNegativeInputFromTheHostIsUnreadable)
{
    const std::pair<const void*, int> cases[] { { nullptr, 200 }, { nullptr, 3204 }, { nullptr, 184 }, { "VC2!", -5 } };

    for (const auto& [data, size] : cases)
    {
        VelmorinAudioProcessor processor;
        setValues (processor, userValues);
        processor.uiHeight = 300;
        const auto before = valuesOf (processor);

        processor.setStateInformation (data, size);

        EXPECT_EQ (valuesOf (processor), before);
        EXPECT_EQ (processor.uiHeight, 300);
        EXPECT_FALSE (processor.restoringState);
    }
}

// On every load the host hears all six parameters, in index order and while restoringState is set.
// Each value is clamped to 0..1, and a missing or not-a-number value keeps the current one.
TEST (SavedState, hostIsToldEveryValueWhileRestoringAndOnlyInRange)
{
    VelmorinAudioProcessor processor;
    setValues (processor, userValues);
    processor.uiHeight = 300;
    const auto before = valuesOf (processor);

    HostView host;
    processor.addListener (&host);
    // Missing, out of range and not-a-number values among them.
    loadState (processor,
               stateElementBlock ("uiHeight=\"700\" parGain=\"nan\" parStereoWidth=\"2.5\" parActive=\"-3\" "
                                  "parLoudType=\"0.1e-99999999999\" parBass=\"1e99999999999\""));
    processor.removeListener (&host);

    // Six notifications, one per parameter, including gain, whose text is "nan", and air, which is
    // missing.
    ASSERT_EQ (host.told.size(), 6u);

    for (size_t i = 0; i < host.told.size(); ++i)
    {
        EXPECT_EQ (host.told[i].first, (int) i);
        EXPECT_GE (host.told[i].second, 0.0f);
        EXPECT_LE (host.told[i].second, 1.0f);
        EXPECT_TRUE (host.restoringWhenTold[i]);
    }

    EXPECT_FALSE (processor.restoringState);
    // In parameter order: gain "nan" keeps its value, width 2.5 becomes 1, loud type's tiny
    // exponent underflows to 0, active -3 becomes 0, missing air keeps its value and bass's huge
    // exponent becomes 1.
    EXPECT_EQ (valuesOf (processor), (Values { before[0], 1.0f, 0.0f, 0.0f, before[4], 1.0f }));
}

namespace
{
/** An open editor, with a record of the threads it was resized on. */
class OpenEditor : public ::testing::Test, private juce::ComponentListener
{
protected:
    // The editor is created through the processor, checked to be the plug-in's own editor type,
    // given a known 600 by 600 size, then watched for resizes.
    void SetUp() override
    {
        editor.reset (processor.createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<VelmorinAudioProcessorEditor*> (editor.get()), nullptr);
        editor->setSize (600, 600);
        editor->addComponentListener (this);
    }

    // The processor is told before the editor is destroyed, so it holds no pointer to a deleted
    // editor.
    void TearDown() override
    {
        editor->removeComponentListener (this);
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    // A block with start values and the given height, saved from a separate processor.
    juce::MemoryBlock xmlStateWithHeight (int height)
    {
        VelmorinAudioProcessor source;
        source.uiHeight = height;
        return saveState (source);
    }

    // Two hundred zero bytes, the size taken as the legacy form; the tests below expect such a
    // load to resize the editor to the processor's current uiHeight.
    static juce::MemoryBlock legacyBlock() { return juce::MemoryBlock (200, true); }

    /** Loads on a thread of its own while this, the message thread, keeps
        dispatching until the load is done and the editor has its new height. */
    void loadOnAnotherThread (const juce::MemoryBlock& block, int expectedHeight)
    {
        // The loader thread sets this flag and the message thread reads it, so it must be atomic.
        std::atomic<bool> done { false };
        std::thread loader (
            [&]
            {
                loadState (processor, block);
                done = true;
            });

        // Dispatches in 5 ms slices, at most 2000 of them, until the load has finished and the
        // editor has reached the expected height, so a resize posted to the message thread gets to
        // run.
        for (int i = 0; i < 2000 && ! (done && editor->getHeight() == expectedHeight); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        // Joined in every case, also when the wait timed out, so the thread never outlives the
        // lambda's references.
        loader.join();
    }

    // Built as the AAX wrapper builds it, so a state without a height gets
    // the first-load rule too.
    std::unique_ptr<VelmorinAudioProcessor> aaxProcessor = makeProcessorAs (juce::AudioProcessor::wrapperType_AAX);
    // Declared after aaxProcessor, so it binds to an object that is already built; swapping the
    // two declarations would bind it to an empty pointer.
    VelmorinAudioProcessor& processor = *aaxProcessor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    // One entry per resize, true when it ran on the message thread.
    std::vector<bool> resizedOnMessageThread;

private:
    // Moves are ignored; only size changes are recorded.
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized)
            resizedOnMessageThread.push_back (juce::MessageManager::existsAndIsCurrentThread());
    }
};
} // namespace

// A load on the message thread resizes the editor before it returns. The editor stays square, so
// the width follows the loaded height.
TEST_F (OpenEditor, isResizedAtOnceByLoadsOnTheMessageThread)
{
    loadState (processor, xmlStateWithHeight (700));
    EXPECT_EQ (editor->getBounds().getWidth(), 700);
    EXPECT_EQ (editor->getBounds().getHeight(), 700);

    editor->setSize (600, 600);
    processor.uiHeight = 720;
    // A legacy block carries no height, so the editor takes the processor's current uiHeight of
    // 720.
    loadState (processor, legacyBlock());
    EXPECT_EQ (editor->getWidth(), 720);
    EXPECT_EQ (editor->getHeight(), 720);
}

// Loads from another thread must still resize the editor, and only on the message thread.
TEST_F (OpenEditor, isResizedOnTheMessageThreadByLoadsOnAnother)
{
    loadOnAnotherThread (xmlStateWithHeight (700), 700);
    EXPECT_EQ (editor->getWidth(), 700);
    EXPECT_EQ (editor->getHeight(), 700);

    processor.uiHeight = 720;
    loadOnAnotherThread (legacyBlock(), 720);
    EXPECT_EQ (editor->getWidth(), 720);
    EXPECT_EQ (editor->getHeight(), 720);

    // At least one resize must have been recorded, or the thread check below would prove nothing.
    ASSERT_FALSE (resizedOnMessageThread.empty());
    EXPECT_EQ (std::count (resizedOnMessageThread.begin(), resizedOnMessageThread.end(), false), 0);
}

// A height of 0 under AAX triggers the first-load rule, which sets uiHeight to 512, yet the editor
// keeps its 600 pixels.
TEST_F (OpenEditor, keepsItsSizeWhenTheLoadedStateHasNoHeight)
{
    loadState (processor, xmlStateWithHeight (0));

    EXPECT_EQ (editor->getHeight(), 600);
    EXPECT_EQ (processor.uiHeight, 512);

    processor.uiHeight = 0;
    // With uiHeight 0 a legacy load also leaves the editor's size alone.
    loadState (processor, legacyBlock());
    EXPECT_EQ (editor->getHeight(), 600);
}

// The editor's limits clamp its size, 5000 and INT_MAX to 1024 and 100 to 256, while uiHeight
// keeps the raw loaded value.
TEST_F (OpenEditor, staysWithinItsSizeLimitsWhateverHeightIsLoaded)
{
    editor->setResizeLimits (256, 256, 1024, 1024);

    for (const auto& [height, expected] :
         { std::pair { 5000, 1024 }, { 100, 256 }, { std::numeric_limits<int>::max(), 1024 } })
    {
        loadState (processor, xmlStateWithHeight (height));
        EXPECT_EQ (editor->getWidth(), expected);
        EXPECT_EQ (editor->getHeight(), expected);
        EXPECT_EQ (processor.uiHeight, height);
    }
}

// A chunk saved by one hosted instance and loaded into another must restore values, height and
// engine state, and must report every value to the host.
TEST (SavedStateThroughTheHost, sessionReloadedIntoANewInstanceRestoresEverythingAndTellsTheHost)
{
    HostStandIn saving;
    ASSERT_TRUE (saving.instantiate());
    ASSERT_TRUE (saving.initialise (48000.0, 512));

    for (size_t i = 0; i < userValues.size(); ++i)
        saving.setParameterNormalised (ParameterIds::all[i], userValues[i]);

    saving.processor().uiHeight = 700;
    const auto chunk = saving.saveChunk();

    HostStandIn reopening;
    ASSERT_TRUE (reopening.instantiate());
    ASSERT_TRUE (reopening.initialise (48000.0, 512));
    // Values sent while the instance was set up are counted here and skipped in the comparison
    // below.
    const auto sentBeforeLoad = reopening.sentValues().size();
    reopening.loadChunk (chunk);

    auto& saved = saving.processor();
    auto& restored = reopening.processor();
    const auto toldHost = reopening.hostValues();

    // The plug-in tells the host each value it loads; after the load the host
    // is sent every current value once more, in the host's order.
    const auto sent = reopening.sentValues();
    std::vector<HostStandIn::SentValue> expectedSent;

    // During the load the host is told each saved value, and afterwards every current value again,
    // both in ParameterIds::all order.
    for (auto* source : { &saved, &restored })
        for (auto* id : ParameterIds::all)
            expectedSent.push_back ({ id, valueOf (*source, id) });

    EXPECT_EQ (std::vector (sent.begin() + (std::ptrdiff_t) sentBeforeLoad, sent.end()), expectedSent);

    EXPECT_EQ (valuesOf (restored), valuesOf (saved));
    EXPECT_EQ (restored.uiHeight, 700);
    EXPECT_FALSE (restored.restoringState);

    for (auto* id : ParameterIds::all)
        EXPECT_EQ (toldHost.at (id), valueOf (restored, id)) << id;

    // The engine's atomics must match as well, so the load reaches the audio side and not only the
    // parameter objects.
    EXPECT_EQ (restored.engine.gain.load(), saved.engine.gain.load());
    EXPECT_EQ (restored.engine.width.load(), saved.engine.width.load());
    EXPECT_EQ (restored.engine.loudMode.load(), saved.engine.loudMode.load());
    EXPECT_EQ (restored.engine.active.load(), saved.engine.active.load());
}
