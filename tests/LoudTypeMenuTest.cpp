// The Loud Type list in a real editor window: opened with the X server's
// pointer, drawn by the drop-down's look-and-feel, and chosen from.

#include "EditorFixtures.h"

#include "editor/EditorTextButton.h"
#include "editor/PanelDesign.h"
#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

using namespace EditorTestSupport;

namespace
{
struct LoudTypeMenu : WindowFixture
{
    juce::ComboBox& box() { return childOfType<juce::ComboBox> (panel); }

    /** The list's own window once it is open and showing, else null. */
    static juce::Component* openList()
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        return modal != nullptr && modal->isOnDesktop() && modal->isShowing() ? modal : nullptr;
    }

    static void saveArtefact (const juce::Image& image, const char* fileName)
    {
        const auto artefacts = juce::File (VELMORIN_BINARY_DIR).getChildFile ("artefacts");
        ASSERT_TRUE (artefacts.createDirectory());
        auto file = artefacts.getChildFile (fileName);
        file.deleteFile();
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (stream.openedOk());
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
    }
};

TEST_F (LoudTypeMenu, ChoosingDist2WithThePointerSetsLoudTypeFive)
{
    auto& loudType = box();
    auto* look = dynamic_cast<EditorTextButton*> (&loudType.getLookAndFeel());
    ASSERT_NE (look, nullptr);
    ASSERT_EQ (loudType.getText(), "loud 2");
    EXPECT_FLOAT_EQ (look->embeddedFont.getHeight(), 14.0f) << "before any list was laid out";

    mouse.click (onScreen (loudType.getBounds().getCentre()));

    juce::Component* list = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { return (list = openList()) != nullptr; })) << "the click opened no list";
    EXPECT_FLOAT_EQ (look->embeddedFont.getHeight(), 10.0f);

    // The list counts in the box's units, whatever the window's scale: five
    // rows of the label's height, at least the box's width.
    const auto rows = list->getChildren();
    ASSERT_EQ (rows.size(), 5);
    for (auto* row : rows)
        EXPECT_EQ (row->getHeight(), 45);
    EXPECT_GE (rows.getFirst()->getWidth(), PanelDesign::loudTypeBoxBounds.getWidth() - 4);

    const auto dist2 = rows.getLast()->getBounds();
    const auto loud2 = rows[2]->getBounds();
    const auto& highlightFill = PanelDesign::menuHighlightBackground;
    const auto& highlightText = PanelDesign::menuHighlightText;
    const auto& text = PanelDesign::menuText;

    // A list takes a release in its first 250 ms for the end of the click
    // that opened it; let a hand's moment pass first.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    {
        ScreenMouse listMouse (*list);
        ASSERT_TRUE (listMouse.isAvailable());
        listMouse.moveTo (dist2.getCentre());

        // Hovering highlights the row: white fill, red text.
        juce::Image shown;
        EXPECT_TRUE (pumpUntil (
            [&]
            {
                shown = list->createComponentSnapshot (list->getLocalBounds());
                return shown.getPixelAt (dist2.getX() + 2, dist2.getY() + 2) == highlightFill;
            }));
        saveArtefact (shown, "loud-type-list.png");

        auto hasPixel = [&shown] (juce::Rectangle<int> area, juce::Colour colour)
        {
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    if (shown.getPixelAt (x, y) == colour)
                        return true;
            return false;
        };

        EXPECT_TRUE (hasPixel (dist2.withTrimmedLeft (41), highlightText)) << "highlighted text";
        EXPECT_TRUE (hasPixel (loud2.withWidth (41), text)) << "the current choice is ticked";
        EXPECT_FALSE (hasPixel (dist2.withWidth (41), highlightText)) << "only the current choice is ticked";

        listMouse.press();
    } // letting go of the list's mouse releases the button over "dist 2"

    EXPECT_TRUE (pumpUntil ([this] { return realValue (processor, ParameterIds::loudType) == 5.0f; }));
    EXPECT_TRUE (pumpUntil ([] { return openList() == nullptr; })) << "the list closes";
    EXPECT_EQ (loudType.getText(), "dist 2");
    EXPECT_FLOAT_EQ (look->embeddedFont.getHeight(), 10.0f);
}
} // namespace
