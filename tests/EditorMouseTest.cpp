/*
 * Drives the editor with real pointer events in a 512 × 512 desktop window through WindowFixture's
 * mouse, then checks the parameters and controls. It covers linear slider drags, clicks on a
 * linear track and on the active button, knob drags past either end, and a corner resize that
 * keeps the window square. Points are written in design pixels and converted by onScreen, which
 * halves them at this size.
 */
#include "EditorFixtures.h"

#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

using namespace EditorTestSupport;

namespace
{
struct EditorMouseTest : WindowFixture
{
    // The value's position along the slider, from 0 to 1, independent of the parameter's own
    // units. Expected results can then be written as fractions of the travel.
    double proportionOf (const char* parameterID)
    {
        auto& control = slider (parameterID);
        return control.valueToProportionOfLength (control.getValue());
    }
};

/** Every value a slider takes, in order. */
struct ValueTrail : juce::Slider::Listener
{
    // Listens from construction to destruction, so each scoped block records the values of one
    // drag only.
    explicit ValueTrail (juce::Slider& s) : slider (s) { slider.addListener (this); }
    ~ValueTrail() override { slider.removeListener (this); }
    void sliderValueChanged (juce::Slider*) override { values.push_back (slider.getValue()); }

    juce::Slider& slider;
    std::vector<double> values;
};
} // namespace

// At scale 0.5, 290 screen pixels are 580 design pixels, the full range, and 145 are half. The
// vertical slider ignores the 40-pixel sideways move. In the last row, 58 screen pixels are 116
// design pixels, and 116 / 580 = 0.2; the 30-pixel vertical move is ignored.
TEST_F (EditorMouseTest, LinearSlidersFollowTheMouseTravelInDesignPixels)
{
    // 580 design pixels sweep the whole range: 290 screen pixels in a 512 window.
    const struct
    {
        const char* parameterID;
        juce::Point<int> grab; // design pixels, anywhere on the slider
        juce::Point<int> screenTravel;
        double proportion;
    } table[] {
        { ParameterIds::gain, { 74, 860 }, { 0, -290 }, 1.0 },
        { ParameterIds::gain, { 74, 830 }, { 0, -145 }, 0.5 },
        { ParameterIds::gain, { 74, 800 }, { 40, -145 }, 0.5 },
        { ParameterIds::stereoWidth, { 200, 942 }, { 290, 0 }, 1.0 },
        { ParameterIds::stereoWidth, { 240, 942 }, { 58, -30 }, 0.2 },
    };

    for (const auto& row : table)
    {
        SCOPED_TRACE (juce::String (row.parameterID) + " " + row.screenTravel.toString());
        auto* parameter = processor.parameters.getParameter (row.parameterID);
        // Each row starts from the bottom of the range. Since the sliders don't snap, the grab
        // point need not be on the thumb.
        parameter->setValueNotifyingHost (0.0f);
        ASSERT_EQ (proportionOf (row.parameterID), 0.0);

        GestureRecorder recorder;
        processor.addListener (&recorder);
        const auto from = onScreen (row.grab);
        mouse.drag (from, from + row.screenTravel);
        processor.removeListener (&recorder);

        // The parameter's normalised value must match the slider's proportion, so both mappings
        // agree.
        EXPECT_NEAR (proportionOf (row.parameterID), row.proportion, 1.0e-6);
        EXPECT_NEAR (parameter->getValue(), row.proportion, 1.0e-6);

        // The host sees the drag as one touch: begin at the press, end at the release.
        const auto index = parameterIndexOf (processor, row.parameterID);
        // One begin at the press and one end at the release, with no extra gestures from
        // intermediate moves.
        ASSERT_EQ (recorder.gestures.size(), 2u);
        EXPECT_EQ (recorder.gestures.front().parameterIndex, index);
        EXPECT_TRUE (recorder.gestures.front().begins);
        EXPECT_EQ (recorder.gestures.back().parameterIndex, index);
        EXPECT_FALSE (recorder.gestures.back().begins);
    }
}

TEST_F (EditorMouseTest, ClickOnALinearSlidersTrackLeavesItsValue)
{
    // Sets a low value, then clicks the track away from the thumb. Because the sliders don't snap,
    // the value must stay the same.
    setRealValue (processor, ParameterIds::gain, -100.0f);
    mouse.click (onScreen ({ 74, 300 })); // far above the thumb at the bottom
    EXPECT_FLOAT_EQ (realValue (processor, ParameterIds::gain), -100.0f);

    setRealValue (processor, ParameterIds::stereoWidth, 10.0f);
    mouse.click (onScreen ({ 800, 942 }));
    EXPECT_FLOAT_EQ (realValue (processor, ParameterIds::stereoWidth), 10.0f);
}

TEST_F (EditorMouseTest, ClickAnywhereOnTheActiveButtonTogglesIt)
{
    // The spots are offsets from the button's origin (27, 34). (150, 85) and (2, 2) lie near
    // opposite corners of its 155 × 90 bounds, and (77, 45) is near its centre.
    auto& button = dynamic_cast<juce::Button&> (childNamed (panel, ParameterIds::active));
    ASSERT_TRUE (button.getToggleState()) << "a new instance starts at 0.5, which is on";

    // Both spots lie on the pictures' transparent margin.
    const struct
    {
        juce::Point<int> designSpot;
        float active;
    } table[] { { { 27 + 150, 34 + 85 }, 0.0f }, { { 27 + 2, 34 + 2 }, 1.0f }, { { 27 + 77, 34 + 45 }, 0.0f } };

    for (const auto& row : table)
    {
        SCOPED_TRACE (row.designSpot.toString());
        mouse.click (onScreen (row.designSpot));
        EXPECT_FLOAT_EQ (realValue (processor, ParameterIds::active), row.active);
        // The toggle is on exactly when the parameter is above 0.5, so each click flips on, off,
        // on from the starting 0.5.
        EXPECT_EQ (button.getToggleState(), row.active > 0.5f);
    }
}

TEST_F (EditorMouseTest, KnobDraggedPastItsEndStaysAtThatEnd)
{
    for (auto* id : { ParameterIds::air, ParameterIds::bass })
    {
        SCOPED_TRACE (id);
        auto& knob = slider (id);
        // The knob's centre is taken from its design-pixel bounds and converted to screen pixels.
        const auto centre = onScreen (knob.getBounds().getCentre());

        // Up and to the right: 440 design pixels where 250 sweep the range.
        {
            ValueTrail trail (knob);
            // (20, -200) screen pixels are (40, -400) in design pixels. That is 440 of travel
            // against the 250 that sweep the range, so the drag overshoots the top.
            mouse.drag (centre, centre + juce::Point<int> (20, -200), 20);
            ASSERT_FALSE (trail.values.empty());
            EXPECT_TRUE (std::is_sorted (trail.values.begin(), trail.values.end())) << "never wraps to the start";
            EXPECT_DOUBLE_EQ (knob.getValue(), knob.getMaximum());
        }

        // Back down and to the left, well past the other end.
        {
            ValueTrail trail (knob);
            // Starts 12 pixels below the centre and moves (-20, 220), 480 design pixels, far more
            // than the 250 needed to reach the minimum from the maximum.
            const auto start = centre + juce::Point<int> (0, 12);
            mouse.drag (start, start + juce::Point<int> (-20, 220), 20);
            EXPECT_TRUE (std::is_sorted (trail.values.rbegin(), trail.values.rend())) << "never wraps to the end";
            EXPECT_DOUBLE_EQ (knob.getValue(), knob.getMinimum());
        }
    }
}

TEST_F (EditorMouseTest, CornerDragKeepsTheWindowSquareAndTheHeightIsRecorded)
{
    auto& editor = *window.editor;
    // Drags from near the bottom-right corner of the 512-pixel window by (100, 40). The expected
    // 612 is 512 + 100, not 512 + 40, and the window stays square.
    const auto corner = juce::Point<int> (505, 505);
    mouse.drag (corner, corner + juce::Point<int> (100, 40), 5);

    EXPECT_EQ (editor.getWidth(), editor.getHeight());
    EXPECT_EQ (editor.getWidth(), 612);
    // Design x 1024 lands at 612, so the panel scales by 612 / 1024 to fill the new width.
    EXPECT_FLOAT_EQ (editor.getLocalPoint (&panel, juce::Point<float> (1024.0f, 0.0f)).x, 612.0f);
    // The new height is checked through processor.uiHeight, which the lifetime test also waits on
    // after the window paints.
    EXPECT_TRUE (pumpUntil ([this] { return processor.uiHeight == 612; })) << "the next paint records the height";
}
