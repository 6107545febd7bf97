/*
 * Tests the processor's editor. It checks that the processor makes an editor, that the editor
 * opens at a stored height brought into a square of 256 to 1024 pixels, and that a design panel of
 * 1024 by 1024 is scaled from the window width while its own bounds stay fixed. It also checks
 * that resizing stays square, that painting while visible stores the height so a reloaded state
 * reopens at it, and that snapshots at three sizes show the background where the scale puts it.
 * Each test builds a processor, wraps it in HostedEditor and reads the panel's scale back through
 * panelScaleOf.
 */
#include "EditorTestSupport.h"

#include "processor/ParameterIds.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <limits>

using namespace EditorTestSupport;

namespace
{
// Maps the panel's point (1024, 1024) into editor coordinates. A panel at the origin scaled by s
// lands that point at (1024·s, 1024·s), so a 512-pixel window gives 0.5. A non-uniform scale is
// reported as a failure, but the x scale is still returned.
float panelScaleOf (VelmorinAudioProcessorEditor& editor, EditorBase& panel)
{
    // Where the panel's far corner lands in the window tells the scale in each direction.
    const auto corner = editor.getLocalPoint (&panel, juce::Point<float> (1024.0f, 1024.0f));
    EXPECT_FLOAT_EQ (corner.x, corner.y) << "the panel is scaled uniformly";
    return corner.x / 1024.0f;
}
} // namespace

TEST (PluginEditor, ProcessorCreatesItsEditor)
{
    VelmorinAudioProcessor processor;
    EXPECT_TRUE (processor.hasEditor());

    HostedEditor editor (processor);
    ASSERT_NE (editor.get(), nullptr);
    EXPECT_EQ (processor.getActiveEditor(), editor.get());
    EXPECT_FLOAT_EQ (editor->aspectRatio, 1.0f);
}

TEST (PluginEditor, OpensAtTheSavedHeightBroughtIntoRange)
{
    // Each row pairs a stored uiHeight with the side the editor must open at. Zero opens at 512,
    // values from 256 to 1024 are kept, and anything else is clamped: 100 and -40 give 256, while
    // 2000 gives 1024. The rows at and near the int limits must still land on 256 or 1024.
    const struct
    {
        int savedHeight;
        int side;
    } table[] { { 0, 512 },
                { 300, 300 },
                { 2000, 1024 },
                { 100, 256 },
                { -40, 256 },
                { 256, 256 },
                { 1024, 1024 },
                { 2147483584, 1024 },
                { std::numeric_limits<int>::max(), 1024 },
                { std::numeric_limits<int>::min(), 256 } };

    for (const auto& row : table)
    {
        SCOPED_TRACE (row.savedHeight);
        // A fresh processor for each row, so no row starts from a height that another row's editor
        // could have stored.
        VelmorinAudioProcessor processor;
        processor.uiHeight = row.savedHeight;
        HostedEditor editor (processor);

        EXPECT_EQ (editor->getWidth(), row.side);
        EXPECT_EQ (editor->getHeight(), row.side);
        // The panel scale follows the opened side, for example 300 / 1024 ≈ 0.293 for the 300 row.
        EXPECT_FLOAT_EQ (panelScaleOf (*editor, editor.panel()), (float) row.side / 1024.0f);
        EXPECT_EQ (processor.uiHeight, row.savedHeight) << "opening records nothing";
    }
}

TEST (PluginEditor, ScalesTheWholeDesignFromTheWidth)
{
    VelmorinAudioProcessor processor;
    HostedEditor editor (processor);
    auto& panel = editor.panel();

    const struct
    {
        int width, height;
        float scale;
    } table[] { { 256, 256, 0.25f }, { 512, 512, 0.5f }, { 1024, 1024, 1.0f }, { 700, 300, 700.0f / 1024.0f } };

    for (const auto& row : table)
    {
        SCOPED_TRACE (row.width);
        editor->setSize (row.width, row.height);
        // The panel's bounds stay at 1024 by 1024 at every size, so the shrinking comes from a
        // transform and not from laying the panel out again.
        EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 1024, 1024)) << "the design keeps its own size";
        EXPECT_FLOAT_EQ (panelScaleOf (*editor, panel), row.scale);
    }

    // A zero width leaves the last scale in place rather than collapsing the design.
    editor->setSize (0, 512);
    EXPECT_FLOAT_EQ (panelScaleOf (*editor, panel), 700.0f / 1024.0f);
}

TEST (PluginEditor, ResizesOnlySquareBetween256And1024)
{
    VelmorinAudioProcessor processor;
    HostedEditor editor (processor);

    EXPECT_TRUE (editor->isResizable());
    ASSERT_NE (editor->resizableCorner, nullptr);
    // Children are painted in order, so the corner must be last to be drawn above the panel.
    EXPECT_EQ (editor->getChildren().getLast(), editor->resizableCorner.get()) << "the corner lies above the panel";

    // Each request goes through the editor's constrainer via setBoundsConstrained. Whatever shape
    // is asked for, the result must be square and from 256 to 1024 pixels.
    const struct
    {
        juce::Rectangle<int> asked;
        int side;
    } table[] { { { 0, 0, 700, 650 }, 650 },
                { { 0, 0, 2000, 2000 }, 1024 },
                { { 0, 0, 10, 10 }, 256 },
                { { 0, 0, 300, 900 }, 900 } };

    for (const auto& row : table)
    {
        SCOPED_TRACE (row.asked.toString());
        editor->setBoundsConstrained (row.asked);
        EXPECT_EQ (editor->getWidth(), editor->getHeight());
        EXPECT_GE (editor->getWidth(), 256);
        EXPECT_LE (editor->getWidth(), 1024);
    }
}

TEST (PluginEditor, PaintingWhileVisibleRecordsTheHeightForTheNextOpening)
{
    VelmorinAudioProcessor processor;
    juce::MemoryBlock savedState;
    {
        HostedEditor editor (processor);
        editor->setSize (700, 700);
        // createComponentSnapshot runs a paint. The editor has not been made visible yet, so
        // uiHeight must keep its starting 0.
        editor->createComponentSnapshot (editor->getLocalBounds());
        EXPECT_EQ (processor.uiHeight, 0) << "a hidden editor records nothing";

        editor->setVisible (true);
        editor->createComponentSnapshot (editor->getLocalBounds());
        EXPECT_EQ (processor.uiHeight, 700);
        // Saving here puts the recorded 700 into the state. The reloaded processor then opens its
        // editor at 700 by 700 instead of the 512 it opens at with 0.
        processor.getStateInformation (savedState);
    }

    VelmorinAudioProcessor reloaded;
    reloaded.setStateInformation (savedState.getData(), (int) savedState.getSize());
    HostedEditor reopened (reloaded);
    EXPECT_EQ (reopened->getBounds(), juce::Rectangle<int> (0, 0, 700, 700));
}

TEST (PluginEditor, RendersTheDesignAtEachWindowSize)
{
    VelmorinAudioProcessor processor;
    // Parameters and peaks set away from their starting values, so the snapshots show a working
    // state. Beyond the one background spot, the images are only written out for inspection.
    setRealValue (processor, ParameterIds::gain, -6.0f);
    setRealValue (processor, ParameterIds::stereoWidth, 40.0f);
    setRealValue (processor, ParameterIds::air, 0.7f);
    setRealValue (processor, ParameterIds::bass, 0.3f);
    setRealValue (processor, ParameterIds::loudType, 4.0f);
    processor.engine.peakLeft = 0.6f;
    processor.engine.peakRight = 0.9f;

    HostedEditor editor (processor);
    editor->setVisible (true);
    // Asks the panel to show the value of the air control, so that the readout is part of the
    // render.
    editor.panel().showValue (&childNamed (editor.panel(), ParameterIds::air));

    const auto background = juce::ImageCache::getFromMemory (BinaryData::Backround_png, BinaryData::Backround_pngSize);
    // createDirectory also succeeds when the folder is already there from an earlier run.
    const auto artefacts = juce::File (VELMORIN_BINARY_DIR).getChildFile ("artefacts");
    ASSERT_TRUE (artefacts.createDirectory());

    for (int side : { 256, 512, 1024 })
    {
        SCOPED_TRACE (side);
        editor->setSize (side, side);
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        ASSERT_EQ (image.getWidth(), side);
        ASSERT_EQ (image.getHeight(), side);

        // An uncovered spot of the background lands where the scale puts it.
        const auto designSpot = juce::Point<int> (600, 100);
        // Design coordinates scale by side / 1024 with integer division. At 256 the spot (600,
        // 100) is pixel (150, 25), and at 512 it is (300, 50).
        const auto shown = image.getPixelAt (designSpot.x * side / 1024, designSpot.y * side / 1024);
        const auto expected = background.getPixelAt (designSpot.x, designSpot.y);
        // A brightness tolerance of 0.15 allows for the smoothing a scaled-down image gets.
        EXPECT_NEAR (shown.getBrightness(), expected.getBrightness(), 0.15f);

        auto file = artefacts.getChildFile ("editor-" + juce::String (side) + ".png");
        // FileOutputStream appends to an existing file, so the old image is deleted first to get a
        // fresh PNG.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (stream.openedOk());
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
    }
}
