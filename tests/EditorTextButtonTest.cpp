// EditorTextButton: its embedded font, the sizes it gives pop-up menu items, and
// its answers for text buttons and alert windows.

#include "editor/EditorTextButton.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
// Scans the region row by row and grows a rectangle to cover every pixel the predicate accepts, so
// the result is the bounding box of the matching ink. With no match it stays empty, which the
// tests use to assert that nothing was drawn. Example: matches at (3, 2) and (5, 4) give x 3, y 2,
// width 3, height 3.
juce::Rectangle<int> boundsOfColour (const juce::Image& image, juce::Rectangle<int> region,
                                     const std::function<bool (juce::Colour)>& matches)
{
    // Starts empty; the first match seeds a 1 x 1 rectangle and each later match is joined to it
    // by union.
    juce::Rectangle<int> found;

    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (matches (image.getPixelAt (x, y)))
                found = found.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : found.getUnion ({ x, y, 1, 1 });

    return found;
}

//==============================================================================
TEST (EditorTextButton, EmbeddedFontIsTheCompiledInTypefaceAtTheDefaultHeight)
{
    // A default-constructed instance holds its compiled-in typeface at height 14 with no
    // horizontal stretch.
    EditorTextButton laf;

    EXPECT_EQ (laf.embeddedFont.getTypefaceName(), "Bowlby One SC");
    EXPECT_FLOAT_EQ (laf.embeddedFont.getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (laf.embeddedFont.getHorizontalScale(), 1.0f);
    // A positive width shows the typeface really has glyphs to measure.
    EXPECT_GT (laf.embeddedFont.getStringWidth ("dist 2"), 0);

    // It is not the default face: the same text measures differently.
    EXPECT_NE (laf.embeddedFont.getStringWidthFloat ("dist 2"), juce::Font (14.0f).getStringWidthFloat ("dist 2"));
}

// The first ideal-size query for a menu item rewrites the member font to height 10, and it stays
// at 10. getPopupMenuFont hands out a separate value, so editing what it returns leaves the member
// alone. A second instance, never queried, keeps 14.
TEST (EditorTextButton, FirstMenuLayoutSetsTheEmbeddedFontToTenForGood)
{
    EditorTextButton laf, otherInstance;

    int width = 0, height = 0;
    // A standard height of 45 is enough to move the stored height from 14 to 10.
    laf.getIdealPopupMenuItemSize ("loud 2", false, 45, width, height);
    EXPECT_FLOAT_EQ (laf.embeddedFont.getHeight(), 10.0f);

    auto copy = laf.getPopupMenuFont();
    EXPECT_EQ (copy, laf.embeddedFont);
    // Changing the copy's height to 40.5 must not reach the member.
    copy.setHeight (40.5f);
    EXPECT_FLOAT_EQ (laf.embeddedFont.getHeight(), 10.0f);
    // Repeated calls return equal fonts, so nothing is re-derived between calls.
    EXPECT_EQ (laf.getPopupMenuFont(), laf.getPopupMenuFont());

    // Each instance owns its own font.
    EXPECT_FLOAT_EQ (otherInstance.embeddedFont.getHeight(), 14.0f);
}

// The expected heights show the rule: the text is measured at half the item height, but never
// above 10. Heights of zero or below become 5 and are measured at 10.
TEST (EditorTextButton, IdealItemSizeMeasuresTheTextAtHalfTheItemHeightAtMost)
{
    struct Case
    {
        int standardHeight;
        float measuredAt; // font height the text is measured with
        // Item height the call should report.
        int height;
    };

    const juce::String text ("dist 2");

    // Tracing the cases: 45 and 20 both hit the cap of 10, 16 halves to 8, and 0 and -3 fall back
    // to height 5 measured at 10.
    for (const auto& c : { Case { 45, 10.0f, 45 }, Case { 20, 10.0f, 20 }, Case { 16, 8.0f, 16 }, Case { 0, 10.0f, 5 },
                           Case { -3, 10.0f, 5 } })
    {
        SCOPED_TRACE (c.standardHeight);
        // A fresh instance per case, because the first query changes the member font and would
        // otherwise carry into later cases.
        EditorTextButton laf;
        // A value of -1 in each output shows it if the call never writes that output.
        int width = -1, height = -1;
        laf.getIdealPopupMenuItemSize (text, false, c.standardHeight, width, height);

        EXPECT_EQ (height, c.height);
        // The width is the text width at the measuring height plus half the item height, in
        // integer division. For 45 that adds 22; for 5 it adds 2.
        EXPECT_EQ (width, laf.embeddedFont.withHeight (c.measuredAt).getStringWidth (text) + c.height / 2);
    }

    // Checks that 8 and 10 give different widths for this text, or the 16 case could not tell the
    // two heights apart.
    EditorTextButton laf;
    EXPECT_LT (laf.embeddedFont.withHeight (8.0f).getStringWidth (text),
               laf.embeddedFont.withHeight (10.0f).getStringWidth (text));
}

// For a separator the width is always 20 and the height is a tenth of the standard height,
// truncated. Heights of zero or below give 10, and the font is not touched.
TEST (EditorTextButton, IdealSeparatorSizeIsNarrowAndATenthOfTheItemHeight)
{
    struct Case
    {
        int standardHeight, height;
    };

    // 45 / 10 truncates to 4, 16 to 1 and 5 to 0; 0 and -1 take the fallback of 10.
    for (const auto& c : { Case { 45, 4 }, Case { 16, 1 }, Case { 5, 0 }, Case { 0, 10 }, Case { -1, 10 } })
    {
        EditorTextButton laf;
        int width = -1, height = -1;
        laf.getIdealPopupMenuItemSize ("ignored", true, c.standardHeight, width, height);

        EXPECT_EQ (width, 20) << c.standardHeight;
        EXPECT_EQ (height, c.height) << c.standardHeight;
        EXPECT_FLOAT_EQ (laf.embeddedFont.getHeight(), 14.0f) << "a separator asks for no font";
    }
}

//==============================================================================
TEST (EditorTextButton, ButtonBackgroundOnlyPicksTheColour)
{
    // One combination of keyboard focus, mouse-over highlight and pressed state.
    struct Case
    {
        bool focused, highlighted, down;
    };

    // A saturated base colour, so that multiplying its saturation changes the result visibly.
    const juce::Colour base (0xff3a7bd5);
    EditorTextButton laf;

    // Keyboard focus needs a window on the desktop.
    juce::Component window;
    window.setBounds (0, 0, 100, 40);
    juce::TextButton button ("button");
    button.setBounds (10, 10, 80, 20);
    button.setWantsKeyboardFocus (true);
    window.addAndMakeVisible (button);
    window.setVisible (true);
    // Style flags of 0 give a plain window, enough for grabKeyboardFocus to succeed.
    window.addToDesktop (0);

    // Covers each flag on its own, no flags, and all three together.
    for (const auto& c : { Case { false, false, false }, Case { false, true, false }, Case { false, false, true },
                           Case { true, false, false }, Case { true, true, true } })
    {
        SCOPED_TRACE (juce::String (c.focused ? "focused" : "") + (c.highlighted ? " highlighted" : "")
                      + (c.down ? " down" : ""));

        if (c.focused)
            button.grabKeyboardFocus();
        else
            button.giveAwayKeyboardFocus();

        // A hard assertion, because if the focus did not change, the colour checked below would
        // belong to the wrong case.
        ASSERT_EQ (button.hasKeyboardFocus (true), c.focused);

        // A cleared 4 x 4 ARGB image, so any drawing would leave visible pixels.
        juce::Image image (juce::Image::ARGB, 4, 4, true);
        juce::Graphics g (image);
        laf.drawButtonBackground (g, button, base, c.highlighted, c.down);
        // The call only sets the context's colour, so the image stays fully transparent.
        EXPECT_EQ (image.getPixelAt (1, 1), juce::Colour()) << "draws nothing";

        // Focus scales the base saturation by 1.3, and anything else by 0.9. Highlight or press
        // then moves it 0.1 toward a contrasting colour.
        auto expected = base.withMultipliedSaturation (c.focused ? 1.3f : 0.9f);
        if (c.highlighted || c.down)
            expected = expected.contrasting (0.1f);

        // fillAll with no argument paints in whatever colour the context currently holds, which
        // shows the colour drawButtonBackground chose.
        g.fillAll(); // in the colour it left selected
        EXPECT_EQ (image.getPixelAt (1, 1), expected);
    }
}

// Every font here must be the default sans-serif face in plain style, at the heights the
// look-and-feel chooses.
TEST (EditorTextButton, TextButtonAndAlertFontsAreSmallPlainDefaultFonts)
{
    EditorTextButton laf;
    juce::TextButton button;

    auto expectPlainDefault = [] (const juce::Font& font, float height)
    {
        EXPECT_FLOAT_EQ (font.getHeight(), height);
        EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_EQ (font.getStyleFlags(), juce::Font::plain);
    };

    // Button height 5 gives a font height of 2, while 10 and 48 both give 4, so 4 is the largest
    // font these buttons get.
    expectPlainDefault (laf.getTextButtonFont (button, 5), 2.0f);
    expectPlainDefault (laf.getTextButtonFont (button, 10), 4.0f);
    expectPlainDefault (laf.getTextButtonFont (button, 48), 4.0f);

    // All three alert fonts are 10 high, and alert buttons are 10 high as well.
    expectPlainDefault (laf.getAlertWindowTitleFont(), 10.0f);
    expectPlainDefault (laf.getAlertWindowMessageFont(), 10.0f);
    expectPlainDefault (laf.getAlertWindowFont(), 10.0f);
    EXPECT_EQ (laf.getAlertWindowButtonHeight(), 10);
}

// Builds the same alert window with this look-and-feel and with a stock LookAndFeel_V4, then
// compares the two.
TEST (EditorTextButton, AlertWindowGrowsBy25EachSideAndShiftsItsButtons)
{
    EditorTextButton laf;
    juce::LookAndFeel_V4 base;

    // Both windows get a title, a message, three buttons and a question icon. The unique_ptr takes
    // ownership of the window createAlertWindow returns.
    auto make = [] (juce::LookAndFeel& lookAndFeel)
    {
        return std::unique_ptr<juce::AlertWindow> (
            lookAndFeel.createAlertWindow ("Title", "Message", "OK", "Cancel", "Later",
                                           juce::MessageBoxIconType::QuestionIcon, 3, nullptr));
    };

    const auto window = make (laf);
    const auto reference = make (base);

    // The window is the stock window grown by 25 pixels on every side.
    EXPECT_EQ (window->getBounds(), reference->getBounds().expanded (25));
    // A hard assertion, because the loop below pairs the children of the two windows by index.
    ASSERT_EQ (window->getNumChildComponents(), reference->getNumChildComponents());

    int buttons = 0;
    for (int i = 0; i < window->getNumChildComponents(); ++i)
        if (dynamic_cast<juce::TextButton*> (window->getChildComponent (i)) != nullptr)
        {
            // Each button sits 5 pixels right of and 20 pixels below its stock position.
            EXPECT_EQ (window->getChildComponent (i)->getBounds(),
                       reference->getChildComponent (i)->getBounds() + juce::Point<int> (5, 20));
            ++buttons;
        }

    EXPECT_EQ (buttons, 3);
}

// Draws alert boxes into a 400 x 200 image and locates the outline, the text and the icon by their
// colours.
TEST (EditorTextButton, AlertBoxHasASquareOutlineAndAnIconBesideTheText)
{
    struct Case
    {
        juce::MessageBoxIconType icon;
        int extraButtons;
        juce::Colour iconColour;
        int iconSize;  // side of the icon's square, which starts at iconSize / -10
        int textStart; // where the text layout's area begins
    };

    // A pure red outline and pure blue text, so each can be found by colour alone.
    const juce::Colour outline (0xffff0000), textBlue (0xff0000ff);
    // The colours the icon shapes are expected to show: a translucent orange for the warning icon
    // and a translucent cyan for the other two.
    const juce::Colour warning (0x80ff4000), info = juce::Colour (0xff00b0b9).withAlpha (0.4f);

    // 400 x 200: icon size min (200, 142) + 8; with more than 2 buttons at most
    // the text area's height (20) + 10.
    const Case cases[] = {
        { juce::MessageBoxIconType::NoIcon, 0, {}, 0, 1 },
        { juce::MessageBoxIconType::WarningIcon, 0, warning, 150, 151 },
        { juce::MessageBoxIconType::InfoIcon, 0, info, 150, 151 },
        { juce::MessageBoxIconType::QuestionIcon, 3, info, 30, 151 },
    };

    // One instance draws every case, since drawAlertBox is not expected to change it.
    EditorTextButton laf;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.iconSize);
        // With a transparent background, the only ink in the image comes from the outline, the
        // icon and the text.
        juce::AlertWindow window ("Title", "Message", c.icon);
        for (int i = 0; i < c.extraButtons; ++i)
            window.addButton ("b" + juce::String (i), i);
        window.setSize (400, 200);
        window.setColour (juce::AlertWindow::outlineColourId, outline);
        window.setColour (juce::AlertWindow::backgroundColourId, juce::Colours::transparentBlack);

        // Blue text at height 20, laid out within a width of 200.
        juce::AttributedString text ("Some text");
        text.setColour (textBlue);
        text.setFont (juce::Font (20.0f));
        juce::TextLayout layout;
        layout.createLayout (text, 200.0f);

        juce::Image image (juce::Image::ARGB, 400, 200, true);
        {
            // Scoped so the graphics context is finished before any pixel is read.
            juce::Graphics g (image);
            // The given text area starts at the origin, so the expected start of the text comes
            // from drawAlertBox's own placement.
            laf.drawAlertBox (g, window, { 0, 0, 300, 20 }, layout);
        }

        // Square corners: even the corner pixels are (all but) fully covered.
        for (const auto p : { juce::Point<int> (0, 0), juce::Point<int> (399, 0), juce::Point<int> (0, 199),
                              juce::Point<int> (399, 199), juce::Point<int> (200, 0), juce::Point<int> (0, 100) })
        {
            // A pixel counts as outline when it is nearly opaque and its colour, alpha aside, is
            // exactly the outline red.
            const auto pixel = image.getPixelAt (p.x, p.y);
            EXPECT_GE (pixel.getAlpha(), 250) << p.toString();
            EXPECT_EQ (pixel.withAlpha (juce::uint8 (255)), outline) << p.toString();
        }

        // Looks one pixel in from the edge to leave out the outline, and keeps only strongly blue
        // pixels.
        const auto blueText =
            boundsOfColour (image, image.getBounds().reduced (1),
                            [] (juce::Colour pixel)
                            { return pixel.getBlue() > 100 && pixel.getRed() < 50 && pixel.getGreen() < 50; });
        // The text's left edge must land within 4 pixels after the expected start, and its top at
        // or below y 30.
        EXPECT_GE (blueText.getX(), c.textStart);
        EXPECT_LE (blueText.getX(), c.textStart + 4);
        EXPECT_GE (blueText.getY(), 30);

        auto anyInk = [] (juce::Colour pixel) { return pixel.getAlpha() > 0; };

        // With no icon, the band above y 30 inside the outline must hold no ink at all.
        if (c.iconSize == 0)
        {
            EXPECT_TRUE (boundsOfColour (image, { 1, 1, 398, 29 }, anyInk).isEmpty()) << "nothing above the text";
            continue;
        }

        // The icon is searched for only in the left 149 columns, clear of the text that starts at
        // 151.
        const auto iconInk = boundsOfColour (image, { 1, 1, 149, 198 }, anyInk);
        // The icon's square starts at iconSize / -10 and ends a full side later. For 150 that is
        // -15 + 150 = 135, and for 30 it is -3 + 30 = 27.
        const auto iconEnd = c.iconSize / -10 + c.iconSize;
        // The square starts at a negative offset, so its visible ink begins at the region's own
        // corner, (1, 1).
        EXPECT_EQ (iconInk.getPosition(), juce::Point<int> (1, 1));
        EXPECT_NEAR (iconInk.getRight(), iconEnd, 3);
        EXPECT_NEAR (iconInk.getBottom(), iconEnd, 3);

        // A point inside the shape and clear of its glyph shows the icon's colour.
        const auto inside = image.getPixelAt (c.iconSize / -10 + c.iconSize / 4, c.iconSize / -10 + c.iconSize * 4 / 5);
        // Tolerances of 1 in alpha and 3 per colour channel allow for rounding when the colours
        // are blended.
        EXPECT_NEAR (inside.getAlpha(), c.iconColour.getAlpha(), 1);
        EXPECT_NEAR (inside.getRed(), c.iconColour.getRed(), 3);
        EXPECT_NEAR (inside.getGreen(), c.iconColour.getGreen(), 3);
        EXPECT_NEAR (inside.getBlue(), c.iconColour.getBlue(), 3);
    }
}
} // namespace
