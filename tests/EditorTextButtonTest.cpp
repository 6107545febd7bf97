// EditorTextButton: its embedded font, the sizes it gives pop-up menu items, and
// its answers for text buttons and alert windows.

#include "editor/EditorTextButton.h"

#include <gtest/gtest.h>

namespace
{
TEST (EditorTextButton, EmbeddedFontIsTheCompiledInTypefaceAtTheDefaultHeight)
{
    EditorTextButton laf;

    EXPECT_EQ (laf.embeddedFont.getTypefaceName(), "Bowlby One SC");
    EXPECT_FLOAT_EQ (laf.embeddedFont.getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (laf.embeddedFont.getHorizontalScale(), 1.0f);
    EXPECT_GT (laf.embeddedFont.getStringWidth ("dist 2"), 0);

    // It is not the default face: the same text measures differently.
    EXPECT_NE (laf.embeddedFont.getStringWidthFloat ("dist 2"), juce::Font (14.0f).getStringWidthFloat ("dist 2"));
}

TEST (EditorTextButton, FirstMenuLayoutSetsTheEmbeddedFontToTenForGood)
{
    EditorTextButton laf, otherInstance;

    int width = 0, height = 0;
    laf.getIdealPopupMenuItemSize ("loud 2", false, 45, width, height);
    EXPECT_FLOAT_EQ (laf.embeddedFont.getHeight(), 10.0f);

    auto copy = laf.getPopupMenuFont();
    EXPECT_EQ (copy, laf.embeddedFont);
    copy.setHeight (40.5f);
    EXPECT_FLOAT_EQ (laf.embeddedFont.getHeight(), 10.0f);
    EXPECT_EQ (laf.getPopupMenuFont(), laf.getPopupMenuFont());

    // Each instance owns its own font.
    EXPECT_FLOAT_EQ (otherInstance.embeddedFont.getHeight(), 14.0f);
}

TEST (EditorTextButton, IdealItemSizeMeasuresTheTextAtHalfTheItemHeightAtMost)
{
    struct Case
    {
        int standardHeight;
        float measuredAt;  // font height the text is measured with
        int height;
    };

    const juce::String text ("dist 2");

    for (const auto& c : { Case { 45, 10.0f, 45 }, Case { 20, 10.0f, 20 }, Case { 16, 8.0f, 16 },
                           Case { 0, 10.0f, 5 }, Case { -3, 10.0f, 5 } })
    {
        SCOPED_TRACE (c.standardHeight);
        EditorTextButton laf;
        int width = -1, height = -1;
        laf.getIdealPopupMenuItemSize (text, false, c.standardHeight, width, height);

        EXPECT_EQ (height, c.height);
        EXPECT_EQ (width, laf.embeddedFont.withHeight (c.measuredAt).getStringWidth (text) + c.height / 2);
    }

    EditorTextButton laf;
    EXPECT_LT (laf.embeddedFont.withHeight (8.0f).getStringWidth (text),
               laf.embeddedFont.withHeight (10.0f).getStringWidth (text));
}

TEST (EditorTextButton, IdealSeparatorSizeIsNarrowAndATenthOfTheItemHeight)
{
    struct Case
    {
        int standardHeight, height;
    };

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
    struct Case
    {
        bool highlighted, down;
    };

    const juce::Colour base (0xff3a7bd5);
    EditorTextButton laf;
    juce::TextButton button ("button");
    button.setSize (80, 20);

    // Without keyboard focus the saturation is scaled by 0.9.
    for (const auto& c : { Case { false, false }, Case { true, false }, Case { false, true }, Case { true, true } })
    {
        SCOPED_TRACE (juce::String (c.highlighted ? "highlighted" : "") + (c.down ? " down" : ""));
        ASSERT_FALSE (button.hasKeyboardFocus (true));

        juce::Image image (juce::Image::ARGB, 4, 4, true);
        juce::Graphics g (image);
        laf.drawButtonBackground (g, button, base, c.highlighted, c.down);
        EXPECT_EQ (image.getPixelAt (1, 1), juce::Colour()) << "draws nothing";

        auto expected = base.withMultipliedSaturation (0.9f);
        if (c.highlighted || c.down)
            expected = expected.contrasting (0.1f);

        g.fillAll();  // in the colour it left selected
        EXPECT_EQ (image.getPixelAt (1, 1), expected);
    }
}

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

    expectPlainDefault (laf.getTextButtonFont (button, 5), 2.0f);
    expectPlainDefault (laf.getTextButtonFont (button, 10), 4.0f);
    expectPlainDefault (laf.getTextButtonFont (button, 48), 4.0f);

    expectPlainDefault (laf.getAlertWindowTitleFont(), 10.0f);
    expectPlainDefault (laf.getAlertWindowMessageFont(), 10.0f);
    expectPlainDefault (laf.getAlertWindowFont(), 10.0f);
    EXPECT_EQ (laf.getAlertWindowButtonHeight(), 10);
}
} // namespace
