/*
 * Checks the editor panel of a new processor, hosted off screen: the order, type, name, bounds and
 * look-and-feel of its children, how each control is set up and coloured, and that controls open
 * at the parameter values and follow them both ways. It also checks the double-click defaults and
 * that the background paints correctly at several scales. Each TEST_F builds a new PanelFixture,
 * so the tests share no state. The last test builds and destroys its own processor and editor,
 * then asks the image cache whether the embedded pictures are still held.
 */
#include "EditorFixtures.h"

#include "editor/EditorTextButton.h"
#include "editor/Meter.h"
#include "editor/RotaryTick.h"
#include "editor/SliderLookAndFeel.h"
#include "processor/ParameterIds.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <thread>

using namespace EditorTestSupport;

namespace
{
using EditorBaseTest = PanelFixture;

// Classifies a child by the class of its look-and-feel object, so the expected table can name a
// look without holding the objects; other means a custom look that matches none of the checked
// classes.
enum class Look
{
    none,
    rotary,
    verticalSlider,
    horizontalSlider,
    combo,
    other
};

// Tries the classes in a fixed order and returns the first match. Slider looks are split by thumb
// shape: a thumb taller than wide, say 40 × 80, counts as vertical, while a square or wider one
// counts as horizontal. A child on the global default look reports none.
Look lookOf (juce::Component& child)
{
    auto& look = child.getLookAndFeel();

    if (dynamic_cast<RotaryTick*> (&look) != nullptr)
        return Look::rotary;
    if (dynamic_cast<EditorTextButton*> (&look) != nullptr)
        return Look::combo;
    if (auto* sliderLook = dynamic_cast<SliderLookAndFeel*> (&look))
        return sliderLook->thumbImage.getWidth() < sliderLook->thumbImage.getHeight() ? Look::verticalSlider
                                                                                      : Look::horizontalSlider;
    return &look == &juce::LookAndFeel::getDefaultLookAndFeel() ? Look::none : Look::other;
}

// Instantiated once per type, so a table row can hold a plain function pointer that tests a
// child's dynamic type.
template <typename ComponentType>
bool isA (juce::Component& c)
{
    return dynamic_cast<ComponentType*> (&c) != nullptr;
}
} // namespace

TEST_F (EditorBaseTest, ChildrenFromBackToFrontWithTheirNamesBoundsAndLooks)
{
    // One row per child. The name is always compared, so an empty name requires the child to have
    // none. Empty bounds mean the bounds are not compared.
    struct Expected
    {
        const char* kind;
        bool (*isKind) (juce::Component&);
        juce::String name;
        juce::Rectangle<int> bounds;
        Look look;
    };

    // Rows follow getChildComponent order, back to front, so reordering the panel's children
    // breaks this test even if the layout looks the same. The pop-up comes last, frontmost.
    const std::vector<Expected> table {
        { "meter", isA<Meter>, {}, { 165, 160, 700, 700 }, Look::none },
        { "air knob", isA<juce::Slider>, ParameterIds::air, { 841, 149, 144, 144 }, Look::rotary },
        { "bass knob", isA<juce::Slider>, ParameterIds::bass, { 841, 681, 144, 144 }, Look::rotary },
        { "active button", isA<juce::ImageButton>, ParameterIds::active, { 27, 34, 155, 90 }, Look::none },
        { "gain slider", isA<juce::Slider>, ParameterIds::gain, { 34, 159, 80, 732 }, Look::verticalSlider },
        { "width slider", isA<juce::Slider>, ParameterIds::stereoWidth, { 147, 902, 732, 80 }, Look::horizontalSlider },
        { "loud type box", isA<juce::ComboBox>, {}, { 148, 803, 140, 48 }, Look::combo },
        { "value pop-up", isA<juce::Label>, {}, {}, Look::none },
    };

    // Asserted rather than expected, so the loop below never asks for a child index that does not
    // exist.
    ASSERT_EQ (panel.getNumChildComponents(), (int) table.size());
    // Only the pop-up's size is fixed here; its row has empty bounds, so its position is left
    // unchecked.
    EXPECT_EQ (popup.getBounds().getWidth(), 128);
    EXPECT_EQ (popup.getBounds().getHeight(), 32);
    // The panel lays out in 1024 × 1024 design pixels; every bounds in the table is in that space.
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 1024, 1024));
    EXPECT_EQ (panel.baseWidth, 1024);
    EXPECT_EQ (panel.baseHeight, 1024);

    for (size_t i = 0; i < table.size(); ++i)
    {
        SCOPED_TRACE (table[i].kind);
        auto& child = *panel.getChildComponent ((int) i);
        EXPECT_TRUE (table[i].isKind (child));
        EXPECT_EQ (child.getName(), table[i].name);
        if (! table[i].bounds.isEmpty())
        {
            EXPECT_EQ (child.getBounds(), table[i].bounds);
        }
        EXPECT_EQ (lookOf (child), table[i].look);
        EXPECT_FALSE (child.isAlwaysOnTop());
        // i + 1 < table.size() is false only for the last row, so every child but the pop-up must
        // start visible.
        EXPECT_EQ (child.isVisible(), i + 1 < table.size()) << "only the pop-up starts hidden";
    }

    // One knob look serves both knobs; each linear slider has its own.
    EXPECT_EQ (&slider (ParameterIds::air).getLookAndFeel(), &slider (ParameterIds::bass).getLookAndFeel());
}

TEST_F (EditorBaseTest, ControlsAreSetUpForTheirKindOfTravel)
{
    // 215° to 505° is a 290° sweep. stopAtEnd keeps a drag past either end from wrapping round,
    // and 250 pixels of drag cover the whole range.
    for (auto* id : { ParameterIds::air, ParameterIds::bass })
    {
        SCOPED_TRACE (id);
        auto& knob = slider (id);
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_FLOAT_EQ (knob.getRotaryParameters().startAngleRadians, juce::degreesToRadians (215.0f));
        EXPECT_FLOAT_EQ (knob.getRotaryParameters().endAngleRadians, juce::degreesToRadians (505.0f));
        EXPECT_TRUE (knob.getRotaryParameters().stopAtEnd);
        EXPECT_EQ (knob.getMouseDragSensitivity(), 250);
    }

    // Neither linear slider snaps to the mouse, so a click on the track leaves the value alone;
    // EditorMouseTest relies on that. 580 pixels of drag sweep the full range.
    const std::pair<const char*, juce::Slider::SliderStyle> linears[] {
        { ParameterIds::gain, juce::Slider::LinearVertical },
        { ParameterIds::stereoWidth, juce::Slider::LinearHorizontal },
    };

    for (auto [id, style] : linears)
    {
        SCOPED_TRACE (id);
        auto& linear = slider (id);
        EXPECT_EQ (linear.getSliderStyle(), style);
        EXPECT_EQ (linear.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_FALSE (linear.getSliderSnapsToMousePosition());
        EXPECT_EQ (linear.getMouseDragSensitivity(), 580);
    }

    juce::Component& button = activeButton();
    EXPECT_TRUE (activeButton().getClickingTogglesState());
    // (1, 1) and (153, 88) lie near opposite corners of the 155 × 90 button.
    EXPECT_TRUE (button.hitTest (1, 1)) << "transparent corners react too";
    EXPECT_TRUE (button.hitTest (153, 88));

    // Both flags start true, so the check fails unless the call really reports false. A pop-up
    // that ignores clicks lets them reach the controls beneath it.
    bool takesClicks = true, childrenTakeClicks = true;
    popup.getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
    EXPECT_FALSE (takesClicks);
    EXPECT_FALSE (childrenTakeClicks);
    EXPECT_EQ (popup.getJustificationType(), juce::Justification::centred);
    EXPECT_FLOAT_EQ (popup.getFont().getHeight(), 28.0f);
    EXPECT_FALSE (popup.getFont().isBold());
}

TEST_F (EditorBaseTest, ColoursAreSetOnTheLookAndFeelObjects)
{
    auto& knobLook = slider (ParameterIds::air).getLookAndFeel();
    auto& gainLook = slider (ParameterIds::gain).getLookAndFeel();
    auto& widthLook = slider (ParameterIds::stereoWidth).getLookAndFeel();
    auto& comboLook = loudTypeBox().getLookAndFeel();

    // Colours are read from the look-and-feel objects, not the controls. Several rows share
    // comboLook because the combo box and its popup menu draw through one object.
    const struct
    {
        juce::LookAndFeel& look;
        int colourId;
        juce::uint32 argb;
    } table[] {
        { gainLook, juce::Slider::trackColourId, 0xff201040 },
        { widthLook, juce::Slider::trackColourId, 0xff201040 },
        { comboLook, juce::PopupMenu::backgroundColourId, 0xff7157ed },
        { comboLook, juce::PopupMenu::highlightedBackgroundColourId, 0xffffffff },
        { comboLook, juce::PopupMenu::textColourId, 0xff000000 },
        { comboLook, juce::PopupMenu::highlightedTextColourId, 0xffff2828 },
        { comboLook, juce::ComboBox::backgroundColourId, 0x0f7157ed },
        { comboLook, juce::ComboBox::textColourId, 0xff000000 },
        { comboLook, juce::ComboBox::arrowColourId, 0xff000000 },
        { knobLook, juce::Slider::thumbColourId, 0xff604080 },
        { knobLook, juce::Slider::trackColourId, 0xff000000 },
    };

    for (const auto& row : table)
        EXPECT_EQ (row.look.findColour (row.colourId).getARGB(), row.argb) << std::hex << row.colourId;

    // The pop-up is the one case whose colour is read from the component itself rather than from a
    // look-and-feel.
    EXPECT_EQ (popup.findColour (juce::Label::backgroundColourId).getARGB(), 0xff000040u);

    // The controls carry no colours of their own: the look-and-feel decides.
    EXPECT_FALSE (slider (ParameterIds::gain).isColourSpecified (juce::Slider::trackColourId));
    EXPECT_FALSE (loudTypeBox().isColourSpecified (juce::ComboBox::backgroundColourId));
}

TEST_F (EditorBaseTest, ControlsOpenAtTheParametersCurrentValues)
{
    // A new instance: Gain 0 dB (its square-law mapping reads back a hair below),
    // Stereo Width 75, Air and Bass 0, Active 0.5 (on), Loud Type 3.
    EXPECT_NEAR (slider (ParameterIds::gain).getValue(), 0.0, 1.0e-5);
    EXPECT_DOUBLE_EQ (slider (ParameterIds::stereoWidth).getValue(), 75.0);
    EXPECT_DOUBLE_EQ (slider (ParameterIds::air).getValue(), 0.0);
    EXPECT_DOUBLE_EQ (slider (ParameterIds::bass).getValue(), 0.0);
    EXPECT_TRUE (activeButton().getToggleState());

    auto& box = loudTypeBox();
    // Asserted so the loop stays within the items. Item ids run from 1 because a combo box
    // reserves id 0 for no selection.
    ASSERT_EQ (box.getNumItems(), 5);
    const char* names[] { "none", "loud 1", "loud 2", "dist 1", "dist 2" };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (box.getItemText (i), names[i]);
        EXPECT_EQ (box.getItemId (i), i + 1);
    }
    // The default value 3 selects id 3, the third item, "loud 2".
    EXPECT_EQ (box.getText(), "loud 2");
    EXPECT_EQ (box.getJustificationType(), juce::Justification::centred);
}

TEST_F (EditorBaseTest, ParameterChangesFromAnotherThreadMoveTheControls)
{
    // The parameters are set off the message thread, so the controls can only follow once the
    // message loop runs. The join makes sure every set has happened before waiting begins.
    std::thread automation (
        [this]
        {
            setRealValue (processor, ParameterIds::gain, -3.0f);
            setRealValue (processor, ParameterIds::stereoWidth, 30.0f);
            setRealValue (processor, ParameterIds::air, 0.25f);
            setRealValue (processor, ParameterIds::bass, 0.75f);
            setRealValue (processor, ParameterIds::active, 0.0f);
            setRealValue (processor, ParameterIds::loudType, 5.0f);
        });
    automation.join();

    // Messages are pumped until the combo box shows id 5; the other controls are read only after
    // that wait.
    EXPECT_TRUE (pumpUntil ([this] { return loudTypeBox().getSelectedId() == 5; }));
    // A looser tolerance for gain, whose square-law mapping does not read back -3 dB exactly.
    EXPECT_NEAR (slider (ParameterIds::gain).getValue(), -3.0, 1.0e-4);
    EXPECT_DOUBLE_EQ (slider (ParameterIds::stereoWidth).getValue(), 30.0);
    EXPECT_DOUBLE_EQ (slider (ParameterIds::air).getValue(), 0.25);
    EXPECT_DOUBLE_EQ (slider (ParameterIds::bass).getValue(), 0.75);
    EXPECT_FALSE (activeButton().getToggleState());
    EXPECT_EQ (loudTypeBox().getText(), "dist 2");
}

TEST_F (EditorBaseTest, ControlChangesReachTheParametersAndTheHost)
{
    // sendNotificationSync makes each slider pass its value on during setValue, so the parameters
    // can be read at once without pumping messages.
    slider (ParameterIds::air).setValue (0.5, juce::sendNotificationSync);
    slider (ParameterIds::stereoWidth).setValue (20.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (realValue (processor, ParameterIds::air), 0.5f);
    EXPECT_FLOAT_EQ (realValue (processor, ParameterIds::stereoWidth), 20.0f);

    // A click and a choice each reach the host as one complete gesture.
    const struct
    {
        const char* parameterID;
        std::function<void()> act;
        float expected;
    } table[] {
        { ParameterIds::active, [this] { activeButton().triggerClick(); }, 0.0f },
        { ParameterIds::active, [this] { activeButton().triggerClick(); }, 1.0f },
        { ParameterIds::loudType, [this] { loudTypeBox().setSelectedId (5); }, 5.0f },
    };

    for (const auto& row : table)
    {
        // A fresh recorder listens only around the action. Pending messages are pumped before it
        // is removed, so anything the action posted still reaches it.
        GestureRecorder recorder;
        processor.addListener (&recorder);
        row.act();
        pumpPendingMessages();
        processor.removeListener (&recorder);

        SCOPED_TRACE (row.parameterID);
        EXPECT_FLOAT_EQ (realValue (processor, row.parameterID), row.expected);
        const auto index = parameterIndexOf (processor, row.parameterID);
        // Exactly two gestures, a begin then an end, both on this parameter's index.
        ASSERT_EQ (recorder.gestures.size(), 2u);
        EXPECT_EQ (recorder.gestures[0].parameterIndex, index);
        EXPECT_TRUE (recorder.gestures[0].begins);
        EXPECT_EQ (recorder.gestures[1].parameterIndex, index);
        EXPECT_FALSE (recorder.gestures[1].begins);
    }
    // The id 5 chosen in the last row is still shown afterwards.
    EXPECT_EQ (loudTypeBox().getText(), "dist 2");
}

TEST_F (EditorBaseTest, DoubleClickValueIsTheParametersDeclaredDefault)
{
    // Stereo Width's declared default is 50 while a new instance opens at 75, so this checks that
    // the double-click value is the declared default, not the opening value.
    const std::pair<const char*, double> table[] {
        { ParameterIds::gain, 0.0 },
        { ParameterIds::stereoWidth, 50.0 },
        { ParameterIds::air, 0.0 },
        { ParameterIds::bass, 0.0 },
    };

    for (auto [id, declaredDefault] : table)
    {
        EXPECT_TRUE (slider (id).isDoubleClickReturnEnabled()) << id;
        EXPECT_NEAR (slider (id).getDoubleClickReturnValue(), declaredDefault, 1.0e-5) << id;
    }
}

TEST_F (EditorBaseTest, BackgroundShowsWhereNoChildCoversIt)
{
    const auto background = juce::ImageCache::getFromMemory (BinaryData::Backround_png, BinaryData::Backround_pngSize);
    const auto snapshot = panel.createComponentSnapshot (panel.getLocalBounds());

    // Every point lies outside all child bounds from the first test. For example, (600, 100) is
    // above the meter, which starts at y 160, and right of the active button, which ends at x 182.
    for (auto point :
         { juce::Point<int> (600, 100), { 20, 950 }, { 1000, 1000 }, { 950, 500 }, { 500, 885 }, { 300, 20 } })
        EXPECT_EQ (snapshot.getPixelAt (point.x, point.y).getARGB(), background.getPixelAt (point.x, point.y).getARGB())
            << point.toString();
}

TEST_F (EditorBaseTest, BackgroundAtTheWindowsScaleIsTheScaledBackground)
{
    // The panel draws a copy of its background made at the window's scale; on
    // screen that must be what scaling the full-size picture gives.
    const auto background = juce::ImageCache::getFromMemory (BinaryData::Backround_png, BinaryData::Backround_pngSize);

    // Scales of 0.25, 0.5, 0.68359375 and 1. The 700 size gives a scale that does not divide
    // evenly.
    for (int side : { 256, 512, 700, 1024 })
    {
        SCOPED_TRACE (side);
        const auto scale = (float) side / 1024.0f;
        // Each render starts from a cleared RGB image with the scale applied, so drawing happens
        // in 1024-pixel design coordinates.
        auto render = [&] (std::function<void (juce::Graphics&)> draw)
        {
            juce::Image image (juce::Image::RGB, side, side, true);
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            draw (g);
            return image;
        };

        // Twice at each size: the second paint uses the copy the first made.
        for (int paint = 0; paint < 2; ++paint)
        {
            const auto shown = render ([this] (juce::Graphics& g) { panel.paint (g); });
            const auto direct = render ([&] (juce::Graphics& g) { g.drawImageAt (background, 0, 0); });

            // The largest difference on any colour channel over every pixel. The images have no
            // alpha, so alpha is not compared; up to 2 levels out of 255 is allowed.
            int worst = 0;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                {
                    const auto p = shown.getPixelAt (x, y), q = direct.getPixelAt (x, y);
                    worst = juce::jmax (worst, std::abs (p.getRed() - q.getRed()),
                                        std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()));
                }
            EXPECT_LE (worst, 2);
        }
    }
}

// The processor and editor live only in the inner scope. The cache lookup below then tests whether
// the pictures outlive them.
TEST (EditorPictures, StayDecodedAfterTheLastEditorCloses)
{
    {
        VelmorinAudioProcessor processor;
        HostedEditor editor (processor);
    }

    // What JUCE's image cache would drop once nobody holds it.
    juce::ImageCache::releaseUnusedImages();

    // Each picture is looked up by its data pointer cast to int64, the hash code
    // ImageCache::getFromMemory files it under.
    for (const void* picture : { (const void*) BinaryData::Backround_png, (const void*) BinaryData::SemiCircle_png,
                                 (const void*) BinaryData::SemiClip_png, (const void*) BinaryData::Active_On_png,
                                 (const void*) BinaryData::Active_Off_png, (const void*) BinaryData::VerticalSlider_png,
                                 (const void*) BinaryData::HorizontalSlider_png })
        EXPECT_TRUE (juce::ImageCache::getFromHashCode ((juce::int64) (juce::pointer_sized_int) picture).isValid());
}
