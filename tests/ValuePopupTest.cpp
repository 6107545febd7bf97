/*
 * Checks the value pop-up of the editor's panel: the text it shows for each parameter, where it
 * sits, and when it appears or hides. The PanelFixture tests call panel.showValue directly or
 * change parameters through the processor. A change made on a separate thread is followed by
 * pumpUntil, which waits for the pop-up to catch up. The WindowFixture tests move a real pointer
 * to design points that onScreen converts. Every expected rectangle is 128 by 32, and the one
 * shown for each control ends one pixel above that control.
 */
#include "EditorFixtures.h"

#include "editor/Meter.h"
#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace EditorTestSupport;

namespace
{
struct ValuePopupTest : PanelFixture
{
    /** Sets Gain so that it reads back inside (low, high) dB; the square-law
        mapping only reaches values near 0 dB in steps of a few millionths. */
    void setGainReadingBackBetween (float low, float high)
    {
        auto* gain = processor.parameters.getParameter (ParameterIds::gain);
        // Starts from the normalised position of exactly 0 dB, which reads back as 0 and so lies
        // outside both open ranges used below.
        auto normalised = gain->convertTo0to1 (0.0f);

        // Walks down one float ulp at a time toward 0, for up to 100000 steps, and returns at the
        // first step whose dB read-back falls strictly inside the range.
        for (int step = 0; step < 100000; ++step, normalised = std::nextafter (normalised, 0.0f))
        {
            gain->setValueNotifyingHost (normalised);
            const auto readBack = realValue (processor, ParameterIds::gain);
            if (readBack > low && readBack < high)
                return;
        }

        FAIL() << "no Gain value reads back between " << low << " and " << high;
    }
};
} // namespace

// A freshly built panel has not shown any value yet.
TEST_F (ValuePopupTest, OpensHidden) { EXPECT_FALSE (popup.isVisible()); }

TEST_F (ValuePopupTest, ShowsEachControlsValueWithItsUnit)
{
    const struct
    {
        const char* parameterID;
        float value;
        const char* text;
    } table[] {
        { ParameterIds::gain, -3.0f, "-3.000dB" },     { ParameterIds::gain, 0.0f, "0.000dB" },
        { ParameterIds::gain, 12.0f, "12.000dB" },     { ParameterIds::gain, -100.0f, "-100.000dB" },
        { ParameterIds::stereoWidth, 75.0f, "75%" },   { ParameterIds::stereoWidth, 0.0f, "0%" },
        { ParameterIds::stereoWidth, 100.0f, "100%" }, { ParameterIds::air, 0.25f, "0.250" },
        { ParameterIds::air, 0.0f, "0.000" },          { ParameterIds::bass, 1.0f, "1.000" },
        { ParameterIds::bass, 0.6667f, "0.667" },      { ParameterIds::active, 1.0f, "on" },
        { ParameterIds::active, 0.0f, "off" },         { ParameterIds::active, 0.5f, "on" },
        { ParameterIds::active, 0.3f, "on" }, // only the host can set this; the button shows off
    };

    for (const auto& row : table)
    {
        // Labels any failure with the parameter and value of its row.
        SCOPED_TRACE (juce::String (row.parameterID) + " " + juce::String (row.value));
        setRealValue (processor, row.parameterID, row.value);
        panel.showValue (&control (row.parameterID));
        EXPECT_TRUE (popup.isVisible());
        EXPECT_EQ (popup.getText(), row.text);
    }

    auto& activeButton = dynamic_cast<juce::Button&> (control (ParameterIds::active));
    EXPECT_FALSE (activeButton.getToggleState()) << "the button turns on only from 0.5";
}

TEST_F (ValuePopupTest, MagnitudesBelowOneTenThousandthShowAsZero)
{
    auto& gain = control (ParameterIds::gain);

    // A read-back just under zero, above -0.0001, is expected to print without a sign.
    setGainReadingBackBetween (-1.0e-4f, 0.0f);
    panel.showValue (&gain);
    EXPECT_EQ (popup.getText(), "0.000dB");

    // Between -0.0005 and -0.0001 the sign survives the rounding to three decimals, giving
    // "-0.000dB".
    setGainReadingBackBetween (-5.0e-4f, -1.0e-4f);
    panel.showValue (&gain);
    EXPECT_EQ (popup.getText(), "-0.000dB");
}

TEST_F (ValuePopupTest, SitsJustAboveItsControl)
{
    const struct
    {
        const char* parameterID;
        juce::Rectangle<int> area;
    } table[] {
        { ParameterIds::gain, { 10, 126, 128, 32 } }, { ParameterIds::stereoWidth, { 449, 869, 128, 32 } },
        { ParameterIds::air, { 849, 116, 128, 32 } }, { ParameterIds::bass, { 849, 648, 128, 32 } },
        { ParameterIds::active, { 40, 1, 128, 32 } },
    };

    for (const auto& row : table)
    {
        panel.showValue (&control (row.parameterID));
        EXPECT_EQ (popup.getBounds(), row.area) << row.parameterID;
        // For Gain the bottom is 126 + 32 = 158, so the Gain control's top is expected at 159.
        EXPECT_EQ (popup.getBottom(), control (row.parameterID).getY() - 1) << row.parameterID;
    }
}

TEST_F (ValuePopupTest, ComponentsWithoutAParameterNameShowNothing)
{
    // Shows Air first, so that a hidden pop-up afterwards proves the unnamed component hid it
    // rather than never showing it.
    panel.showValue (&control (ParameterIds::air));
    panel.showValue (&childOfType<juce::ComboBox> (panel));
    EXPECT_FALSE (popup.isVisible());

    panel.showValue (&control (ParameterIds::air));
    panel.showValue (&childOfType<Meter> (panel));
    EXPECT_FALSE (popup.isVisible());

    // A component named outside the known controls still makes the pop-up visible, with the text
    // the test expects.
    juce::Component stranger ("parNothing");
    panel.showValue (&stranger);
    EXPECT_TRUE (popup.isVisible());
    EXPECT_EQ (popup.getText(), "-1.000");
}

TEST_F (ValuePopupTest, ParameterChangesMoveItToTheChangedControl)
{
    // The change is made off the message thread, so the test waits with pumpUntil instead of
    // checking at once.
    std::thread automation ([this] { setRealValue (processor, ParameterIds::air, 0.5f); });
    automation.join();
    ASSERT_TRUE (pumpUntil ([this] { return popup.isVisible(); }));
    EXPECT_EQ (popup.getText(), "0.500");
    EXPECT_EQ (popup.getBounds(), juce::Rectangle<int> (849, 116, 128, 32));

    std::thread more ([this] { setRealValue (processor, ParameterIds::stereoWidth, 33.0f); });
    more.join();
    ASSERT_TRUE (pumpUntil ([this] { return popup.getText() == "33%"; }));
    EXPECT_EQ (popup.getBounds(), juce::Rectangle<int> (449, 869, 128, 32));

    // Loud Type has no pop-up: a change of it leaves the last one as it was.
    setRealValue (processor, ParameterIds::loudType, 1.0f);
    EXPECT_EQ (popup.getText(), "33%");
    popup.setVisible (false);
    childOfType<juce::ComboBox> (panel).setSelectedId (4, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (realValue (processor, ParameterIds::loudType), 4.0f);
    EXPECT_FALSE (popup.isVisible());
}

TEST_F (ValuePopupTest, StaysHiddenWhileAStateIsRestored)
{
    juce::MemoryBlock state;
    processor.uiHeight = 512; // a state saved with the editor open
    setRealValue (processor, ParameterIds::air, 0.8f);
    setRealValue (processor, ParameterIds::gain, -20.0f);
    processor.getStateInformation (state);
    setRealValue (processor, ParameterIds::air, 0.1f);
    setRealValue (processor, ParameterIds::gain, -1.0f);
    // On the message thread each of these changes shows the pop-up at once, so a hidden pop-up
    // later can only come from the restore.
    ASSERT_TRUE (popup.isVisible());

    // On the message thread every control update arrives while the flag is set.
    processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FALSE (popup.isVisible());
    // The restore really applied the saved Air value of 0.8 while the pop-up stayed hidden.
    EXPECT_DOUBLE_EQ (dynamic_cast<juce::Slider&> (control (ParameterIds::air)).getValue(), 0.8f);

    // Direct: any update while the flag is set hides it.
    panel.showValue (&control (ParameterIds::air));
    // Setting the flag by hand stands in for a restore in progress.
    processor.restoringState = true;
    setRealValue (processor, ParameterIds::bass, 0.4f);
    EXPECT_FALSE (popup.isVisible());
    processor.restoringState = false;

    // From a host thread the updates are deferred past the end of the restore, so they show.
    setRealValue (processor, ParameterIds::air, 0.1f);
    popup.setVisible (false);
    // Restores from another thread, so pumpUntil must run before the deferred updates reach the
    // pop-up.
    std::thread host ([&] { processor.setStateInformation (state.getData(), (int) state.getSize()); });
    host.join();
    EXPECT_TRUE (pumpUntil ([this] { return popup.isVisible(); }));
}

namespace
{
/** The pop-up under a real pointer, in a 512 × 512 window. */
struct ValuePopupMouseTest : WindowFixture
{
    // Takes design coordinates and moves the real pointer to the matching screen point.
    void hover (juce::Point<int> design) { mouse.moveTo (onScreen (design)); }
};
} // namespace

TEST_F (ValuePopupMouseTest, EnteringAControlShowsItsValueAboveIt)
{
    // Straight from one control to the next: the exit hides, the entry shows.
    const struct
    {
        juce::Point<int> design;
        const char* text;
        juce::Rectangle<int> area;
    } table[] {
        { { 74, 500 }, "0.000dB", { 10, 126, 128, 32 } }, { { 500, 942 }, "75%", { 449, 869, 128, 32 } },
        { { 913, 221 }, "0.000", { 849, 116, 128, 32 } }, { { 913, 753 }, "0.000", { 849, 648, 128, 32 } },
        { { 100, 80 }, "on", { 40, 1, 128, 32 } },
    };

    // Each row is hovered straight after the previous one with no stop in between. The previous
    // control's exit and the next one's entry must leave the new text and bounds.
    for (const auto& row : table)
    {
        SCOPED_TRACE (row.text);
        hover (row.design);
        EXPECT_TRUE (popup.isVisible());
        EXPECT_EQ (popup.getText(), row.text);
        EXPECT_EQ (popup.getBounds(), row.area);
    }
}

TEST_F (ValuePopupMouseTest, LeavingAControlHidesIt)
{
    const juce::Point<int> unnamedSpots[] { { 600, 60 },
                                            { 218, 827 },
                                            { 500, 500 } }; // background, Loud Type box, meter

    for (auto spot : unnamedSpots)
    {
        SCOPED_TRACE (spot.toString());
        // Each round first shows Air's pop-up, so hiding it on the next hover is the thing being
        // checked.
        hover ({ 913, 221 });
        ASSERT_TRUE (popup.isVisible());
        hover (spot);
        EXPECT_FALSE (popup.isVisible());
    }
}

TEST_F (ValuePopupMouseTest, ThePopupNeverTakesTheMouse)
{
    // Raised by automation above the Bass knob, the label's left end lies over the meter.
    setRealValue (processor, ParameterIds::bass, 0.5f);
    ASSERT_TRUE (popup.isVisible());
    // Bass's pop-up at (849, 648, 128, 32) covers the design point (856, 664) that is hovered
    // next.
    ASSERT_TRUE (popup.getBounds().contains (856, 664));

    hover ({ 856, 664 });
    // The pointer lands on the meter beneath the pop-up, not on the pop-up itself.
    EXPECT_EQ (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse(), &childOfType<Meter> (panel));
}

TEST_F (ValuePopupMouseTest, AutomationMovesItWhereverTheMouseIs)
{
    // The pointer rests on Gain while automation changes Bass.
    hover ({ 74, 500 });
    ASSERT_EQ (popup.getText(), "0.000dB");

    std::thread automation ([this] { setRealValue (processor, ParameterIds::bass, 0.25f); });
    automation.join();
    ASSERT_TRUE (pumpUntil ([this] { return popup.getText() == "0.250"; }));
    // The pop-up moves to Bass's place although the pointer is still over Gain.
    EXPECT_EQ (popup.getBounds(), juce::Rectangle<int> (849, 648, 128, 32));
    EXPECT_TRUE (popup.isVisible());
}

TEST_F (ValuePopupMouseTest, DraggingAKnobRenewsTheTextInPlace)
{
    const auto centre = onScreen ({ 913, 221 });
    mouse.moveTo (centre);
    mouse.press();
    // With the window 512 wide, 25 screen pixels are 50 design pixels, and 50 of the knob's
    // 250-pixel range moves Air from 0 to 0.2.
    mouse.moveTo (centre + juce::Point<int> (0, -25)); // 50 design pixels of 250
    EXPECT_EQ (popup.getText(), "0.200");
    EXPECT_EQ (popup.getBounds(), juce::Rectangle<int> (849, 116, 128, 32));
    mouse.release();
}
