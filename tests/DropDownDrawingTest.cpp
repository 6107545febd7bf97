// How the Loud Type drop-down draws with EditorTextButton: the closed box, its
// text label and the items of the list it opens, rendered for real into images.

#include "editor/EditorTextButton.h"
#include "editor/PanelDesign.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

namespace
{
// The colours the editor's panel puts on the drop-down's look-and-feel.
void setPanelColours (juce::LookAndFeel& laf)
{
    // Called from the fixture's constructor, so every drawing in every test uses this palette; the
    // expectations below compare pixels against these same PanelDesign constants.
    laf.setColour (juce::PopupMenu::backgroundColourId, PanelDesign::menuBackground);
    laf.setColour (juce::PopupMenu::highlightedBackgroundColourId, PanelDesign::menuHighlightBackground);
    laf.setColour (juce::PopupMenu::textColourId, PanelDesign::menuText);
    laf.setColour (juce::PopupMenu::highlightedTextColourId, PanelDesign::menuHighlightText);
    laf.setColour (juce::ComboBox::backgroundColourId, PanelDesign::boxBackground);
    laf.setColour (juce::ComboBox::textColourId, PanelDesign::boxText);
    laf.setColour (juce::ComboBox::arrowColourId, PanelDesign::boxArrow);
}

// The image is cleared to transparent black, so juce::Colour(), the default background in the
// helpers below, means nothing was drawn there.
juce::Image blankImage (int width, int height) { return juce::Image (juce::Image::ARGB, width, height, true); }

juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& draw)
{
    auto image = blankImage (width, height);
    // The Graphics is destroyed when render returns, so all drawing is finished before the image
    // is used.
    juce::Graphics g (image);
    draw (g);
    return image;
}

// Smallest rectangle holding every pixel of the region that differs from the
// given background colour; empty when nothing was drawn there.
juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Rectangle<int> region,
                                juce::Colour background = juce::Colour())
{
    // Clipping to the image keeps getPixelAt inside its bounds, whatever region the caller passes.
    region = region.getIntersection (image.getBounds());
    // Starts inverted, with left and top past the far edges and right and bottom before the near
    // ones, so with no ink right < left and the result is empty. With ink only at (3, 4), the
    // result is (3, 4, 1, 1).
    int left = region.getRight(), top = region.getBottom(), right = region.getX() - 1, bottom = region.getY() - 1;

    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (image.getPixelAt (x, y) != background)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }

    return right < left ? juce::Rectangle<int>() : juce::Rectangle<int> (left, top, right - left + 1, bottom - top + 1);
}

// The pixel of the region that lies farthest from the background: the core of
// a stroke or a glyph, drawn at full coverage.
juce::Colour strongestInk (const juce::Image& image, juce::Rectangle<int> region, juce::Colour background)
{
    // Sum of the absolute differences over all four channels. The strict > keeps the first pixel
    // found among equals, and the result is the background itself when the region holds no ink.
    auto distance = [background] (juce::Colour c)
    {
        return std::abs (c.getAlpha() - background.getAlpha()) + std::abs (c.getRed() - background.getRed())
            + std::abs (c.getGreen() - background.getGreen()) + std::abs (c.getBlue() - background.getBlue());
    };

    auto strongest = background;

    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (distance (image.getPixelAt (x, y)) > distance (strongest))
                strongest = image.getPixelAt (x, y);

    return strongest;
}

int countDifferentPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> region)
{
    // Exact colour equality and no clipping here, so callers must pass a region that lies inside
    // both images.
    int count = 0;

    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++count;

    return count;
}

// Set VELMORIN_TEST_IMAGES to a folder to get the rendered images, four times
// enlarged, for looking at.
void saveForInspection (const juce::Image& image, const char* fileName)
{
    // Writes nothing unless the variable is set. The old file is deleted first because a JUCE
    // FileOutputStream writes onto the end of an existing file.
    if (const auto* dir = std::getenv ("VELMORIN_TEST_IMAGES"))
    {
        auto file = juce::File (dir).getChildFile (fileName);
        file.deleteFile();
        juce::FileOutputStream out (file);
        // Low resampling quality keeps the enlarged pixels hard-edged, so single-pixel details
        // stay readable.
        juce::PNGImageFormat().writeImageToStream (image.rescaled (image.getWidth() * 4, image.getHeight() * 4,
                                                                   juce::Graphics::lowResamplingQuality),
                                                   out);
    }
}

// The editor's Loud Type box as the panel builds it.
struct LoudTypeBox
{
    explicit LoudTypeBox (EditorTextButton& laf)
    {
        // Ids start at 1 in the order of loudTypeNames, so selecting id 3 shows the third name,
        // which the label tests expect to be "loud 2".
        int id = 1;
        for (auto* text : PanelDesign::loudTypeNames)
            box.addItem (text, id++);

        box.setJustificationType (juce::Justification::centred);
        box.setBounds (PanelDesign::loudTypeBoxBounds);
        box.setLookAndFeel (&laf);
        box.setSelectedId (3, juce::dontSendNotification);
    }

    // Detaching the look-and-feel means the fixture's EditorTextButton has no component still
    // using it when the fixture is destroyed.
    ~LoudTypeBox() { box.setLookAndFeel (nullptr); }

    // The label is taken to be the combo box's first child; the cast result is dereferenced
    // without a check.
    juce::Label& label() { return *dynamic_cast<juce::Label*> (box.getChildComponent (0)); }

    juce::ComboBox box;
};

// The smallest concrete ChoicePropertyComponent. Only its type matters: putting the box inside one
// changes how the box's corner is drawn.
struct ChoiceProperty : juce::ChoicePropertyComponent
{
    ChoiceProperty() : juce::ChoicePropertyComponent ("choice") {}
    void setIndex (int) override {}
    int getIndex() const override { return 0; }
};

class DropDownDrawing : public ::testing::Test
{
protected:
    DropDownDrawing() { setPanelColours (laf); }

    // The image size is separate from the item's area, so a test can offset the item or leave room
    // around it to prove that nothing spills out.
    juce::Image renderItem (const juce::PopupMenu::Item& item, juce::Rectangle<int> area, bool highlighted,
                            int imageWidth, int imageHeight)
    {
        return render (imageWidth, imageHeight,
                       [&] (juce::Graphics& g)
                       { laf.drawPopupMenuItemWithOptions (g, area, highlighted, item, juce::PopupMenu::Options()); });
    }

    // What the item's text must look like: the embedded typeface at the given
    // height, fitted on one line, left-aligned and vertically centred.
    juce::Image referenceText (const juce::String& text, float fontHeight, juce::Rectangle<int> textArea,
                               int imageWidth, int imageHeight)
    {
        // Drawn in menuText on one line, centred vertically and aligned left, which is the layout
        // the item text must match pixel for pixel.
        return render (imageWidth, imageHeight,
                       [&] (juce::Graphics& g)
                       {
                           g.setColour (PanelDesign::menuText);
                           g.setFont (laf.embeddedFont.withHeight (fontHeight));
                           g.drawFittedText (text, textArea, juce::Justification::centredLeft, 1);
                       });
    }

    EditorTextButton laf;
};

//==============================================================================
// The closed box

TEST_F (DropDownDrawing, BoxFillShowsOnlyItsTopLeftCornerRoundedUnlessInsideAChoiceProperty)
{
    // panelFill keeps whatever alpha PanelDesign gives it; opaqueFill is the same colour at full
    // alpha, so the corner rule is checked for both a translucent and an opaque fill.
    const auto panelFill = PanelDesign::boxBackground, opaqueFill = panelFill.withAlpha (juce::uint8 (0xff));

    for (const bool insideChoiceProperty : { false, true })
    {
        for (const auto fill : { panelFill, opaqueFill })
        {
            SCOPED_TRACE (juce::String (insideChoiceProperty ? "inside a choice property, " : "on its own, ")
                          + fill.toDisplayString (true));
            LoudTypeBox loudType (laf);
            ChoiceProperty choice;
            juce::Component holder;

            // The box sits two levels below the choice property, through holder, rather than as
            // its direct child.
            if (insideChoiceProperty)
            {
                choice.addAndMakeVisible (holder);
                holder.addAndMakeVisible (loudType.box);
            }

            if (fill == opaqueFill)
                loudType.box.setColour (juce::ComboBox::backgroundColourId, opaqueFill);

            // A real component snapshot, so the box's own paint path decides the pixels, not a
            // direct call to drawComboBox.
            const auto image = loudType.box.createComponentSnapshot (loudType.box.getLocalBounds());
            const juce::String name (juce::String ("box-") + (insideChoiceProperty ? "in-choice-property" : "closed")
                                     + (fill == opaqueFill ? "-opaque.png" : ".png"));
            saveForInspection (image, name.toRawUTF8());

            // The fill covers the box with no outline (JUCE's rasteriser may
            // leave a covered pixel by the clip edge a step or two short);
            // text and arrow stay away from these points.
            for (const auto p : { juce::Point<int> (139, 0), juce::Point<int> (0, 47), juce::Point<int> (139, 47),
                                  juce::Point<int> (70, 47), juce::Point<int> (139, 10), juce::Point<int> (3, 0),
                                  juce::Point<int> (0, 3) })
                EXPECT_NEAR (image.getPixelAt (p.x, p.y).getAlpha(), fill.getAlpha(), 2) << p.toString();

            // The top-left corner pixel must be almost the fill's alpha inside a choice property,
            // but under a third of it when the box stands alone, which is a rounded-off corner.
            const auto topLeft = image.getPixelAt (0, 0).getAlpha();
            if (insideChoiceProperty)
                EXPECT_NEAR (topLeft, fill.getAlpha(), 2);
            else
                EXPECT_LT (topLeft, fill.getAlpha() / 3);
        }
    }
}

TEST_F (DropDownDrawing, ArrowIsAChevronNearTheRightEdgeWhateverTheButtonState)
{
    // With height 48, half is 24, so the arms run (123, 22) to (130, 27) to (137, 22). A stroke 2
    // wide reaches a pixel past each end, giving x 122 to 137 and y 21 to 28, which is (122, 21,
    // 16, 8). Height 47 gives half 23 and moves the box up one row.
    struct Case
    {
        int height;
        juce::Rectangle<int> expectedInk; // pixels touched by the 2-wide stroke
    };

    // 140 wide: (123, half - 2) -> (130, half + 3) -> (137, half - 2), half = height / 2.
    for (const auto& c : { Case { 48, { 122, 21, 16, 8 } }, Case { 47, { 122, 20, 16, 8 } } })
    {
        SCOPED_TRACE (c.height);
        LoudTypeBox loudType (laf);
        // A transparent fill leaves only the arrow's pixels as ink, so the inkBounds measure the
        // chevron alone.
        loudType.box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);

        const auto idle = render (140, c.height,
                                  [&] (juce::Graphics& g)
                                  { laf.drawComboBox (g, 140, c.height, false, 131, 0, 9, c.height, loudType.box); });
        // The pressed call also passes the whole box as the button area. Identical output shows
        // the arrow is placed from the box's width and height alone, ignoring both the pressed
        // flag and the button rectangle.
        const auto pressed = render (140, c.height,
                                     [&] (juce::Graphics& g)
                                     { laf.drawComboBox (g, 140, c.height, true, 0, 0, 140, c.height, loudType.box); });

        EXPECT_EQ (inkBounds (idle, idle.getBounds()), c.expectedInk);
        EXPECT_EQ (countDifferentPixels (idle, pressed, idle.getBounds()), 0);

        // Between the arms, above the tip, nothing is drawn: an open chevron.
        EXPECT_EQ (idle.getPixelAt (130, c.height / 2 - 2).getAlpha(), 0);
    }
}

TEST_F (DropDownDrawing, ArrowFadesWhenTheBoxOrAParentIsDisabled)
{
    struct Case
    {
        bool boxEnabled, parentEnabled;
        juce::uint8 alpha;
    };

    // 230 is the arrow's alpha when everything is enabled and 51 when the box or any parent is
    // disabled. The sampled pixel is fully covered by the stroke, so it equals boxArrow at that
    // alpha exactly.
    for (const auto& c : { Case { true, true, 230 }, Case { false, true, 51 }, Case { true, false, 51 } })
    {
        SCOPED_TRACE (juce::String (c.boxEnabled ? "box on" : "box off")
                      + (c.parentEnabled ? ", parent on" : ", parent off"));
        LoudTypeBox loudType (laf);
        juce::Component parent;
        parent.addAndMakeVisible (loudType.box);
        loudType.box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
        loudType.box.setEnabled (c.boxEnabled);
        // Component::isEnabled also checks the parents, so disabling only the parent must fade the
        // arrow as well.
        parent.setEnabled (c.parentEnabled);

        const auto image =
            render (140, 48,
                    [&] (juce::Graphics& g) { laf.drawComboBox (g, 140, 48, false, 131, 0, 9, 48, loudType.box); });

        // (126, 24) lies wholly inside the stroke from (123, 22) to (130, 27).
        EXPECT_EQ (image.getPixelAt (126, 24), PanelDesign::boxArrow.withAlpha (c.alpha));
    }
}

//==============================================================================
// The box's text label

TEST_F (DropDownDrawing, LabelIsLaidOutInsideTheBoxWithTheBoxColoursAndASmallFont)
{
    LoudTypeBox loudType (laf);
    auto& label = loudType.label();

    // Bounds are inset 1 at the top and left, 2 at the bottom, and 9 at the right where the arrow
    // sits: 140 - 1 - 9 = 130 wide and 48 - 3 = 45 high.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (1, 1, 130, 45));
    // Inside those bounds the border leaves a 120 by 43 text area at (5, 1), which the text tests
    // draw against.
    EXPECT_EQ (label.getBorderSize(), juce::BorderSize<int> (1, 5, 1, 5));
    EXPECT_EQ (label.getText(), "loud 2");
    EXPECT_EQ (label.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (label.findColour (juce::Label::textColourId), PanelDesign::boxText);
    EXPECT_EQ (label.findColour (juce::Label::backgroundColourId), juce::Colours::transparentBlack);

    // The label's own font is the default typeface at 10 whatever the box's height.
    for (const int height : { 48, 8 })
    {
        // The height changes from 48 to 8, yet the font stays 10 high, so the font does not follow
        // the box size.
        loudType.box.setSize (140, height);
        const auto font = laf.getComboBoxFont (loudType.box);
        EXPECT_FLOAT_EQ (font.getHeight(), 10.0f);
        EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_EQ (font.getStyleFlags(), juce::Font::plain);
        EXPECT_EQ (label.getFont(), font);
    }
}

TEST_F (DropDownDrawing, LabelBoundsFollowTheBoxSizeAndNeverGoNegative)
{
    // The label gets (1, 1, width - 10, height - 3), with each side clamped at zero. 140 x 48
    // gives 130 x 45, 140 x 47 gives 44 high, and 8 x 2 would give -2 x -1, which becomes 0 x 0.
    struct Case
    {
        int width, height;
        juce::Rectangle<int> label;
    };

    LoudTypeBox loudType (laf);
    juce::Label label;

    for (const auto& c :
         { Case { 140, 48, { 1, 1, 130, 45 } }, Case { 140, 47, { 1, 1, 130, 44 } }, Case { 8, 2, { 1, 1, 0, 0 } } })
    {
        loudType.box.setSize (c.width, c.height);
        laf.positionComboBoxText (loudType.box, label);
        EXPECT_EQ (label.getBounds(), c.label) << c.width << " x " << c.height;
    }
}

TEST_F (DropDownDrawing, LabelTextFillsTheTextAreaInTheEmbeddedTypeface)
{
    LoudTypeBox loudType (laf);
    auto& label = loudType.label();

    const auto box = loudType.box.createComponentSnapshot (loudType.box.getLocalBounds());
    saveForInspection (box, "box-closed-label.png");

    const auto drawn = label.createComponentSnapshot (label.getLocalBounds());
    // The reference uses the embedded typeface at 43, the full text-area height, and allows up to
    // 4 lines. The next test shows where that 4 comes from.
    const auto expected = render (130, 45,
                                  [&] (juce::Graphics& g)
                                  {
                                      g.setColour (PanelDesign::boxText);
                                      g.setFont (laf.embeddedFont.withHeight (43.0f));
                                      g.drawFittedText ("loud 2", { 5, 1, 120, 43 }, juce::Justification::centred, 4);
                                  });

    const auto ink = inkBounds (drawn, drawn.getBounds());
    // Text drawn at the label's 10-high font could never be more than 20 pixels tall, so this
    // check rules it out.
    EXPECT_GT (ink.getHeight(), 20) << "text drawn at the label's own small font";
    EXPECT_TRUE (juce::Rectangle<int> (5, 1, 120, 43).contains (ink)) << ink.toString();
    EXPECT_EQ (countDifferentPixels (drawn, expected, drawn.getBounds()), 0);
    // The ink farthest from transparent is a fully covered glyph pixel, and it must be exactly
    // boxText.
    EXPECT_EQ (strongestInk (drawn, drawn.getBounds(), {}), PanelDesign::boxText);

    // Painting the label takes only the member's typeface.
    EXPECT_FLOAT_EQ (laf.embeddedFont.getHeight(), 14.0f);
}

TEST_F (DropDownDrawing, LabelFontOnlyDecidesHowManyLinesTheTextMayTake)
{
    // The allowed line count is the text area's height of 43 divided by the label font height,
    // floored and at least 1. So 43 / 10 gives 4, 43 / 21.5 gives 2, 43 / 43 gives 1, and 43 / 50
    // gives 0, which is raised to 1.
    struct Case
    {
        float labelFontHeight;
        int lines;
    };

    const juce::String text ("none loud 1 loud 2 dist 1 dist 2");

    auto expectedFor = [&] (int lines)
    {
        return render (130, 45,
                       [&] (juce::Graphics& g)
                       {
                           g.setColour (juce::Colours::black);
                           g.setFont (laf.embeddedFont.withHeight (43.0f));
                           g.drawFittedText (text, { 5, 1, 120, 43 }, juce::Justification::centred, lines);
                       });
    };

    // This assert makes the line count visible: if 4 lines and 1 line rendered the same, the cases
    // below could not tell the fonts apart.
    ASSERT_GT (countDifferentPixels (expectedFor (4), expectedFor (1), { 0, 0, 130, 45 }), 0);

    for (const auto& c : { Case { 10.0f, 4 }, Case { 21.5f, 2 }, Case { 43.0f, 1 }, Case { 50.0f, 1 } })
    {
        SCOPED_TRACE (c.labelFontHeight);
        juce::Label label ({}, text);
        label.setLookAndFeel (&laf);
        label.setJustificationType (juce::Justification::centred);
        label.setColour (juce::Label::textColourId, juce::Colours::black);
        label.setFont (juce::Font (c.labelFontHeight));
        label.setSize (130, 45);

        const auto drawn = label.createComponentSnapshot (label.getLocalBounds());
        EXPECT_EQ (countDifferentPixels (drawn, expectedFor (c.lines), drawn.getBounds()), 0);
        // Each label is detached inside the loop, before it leaves scope, while the fixture's laf
        // lives on.
        label.setLookAndFeel (nullptr);
    }
}

TEST_F (DropDownDrawing, DisabledLabelHalvesTheTextAlpha)
{
    for (const bool enabled : { true, false })
    {
        LoudTypeBox loudType (laf);
        loudType.box.setEnabled (enabled);
        auto& label = loudType.label();

        const auto drawn = label.createComponentSnapshot (label.getLocalBounds());
        // A disabled label's text shows at alpha 128, about half of 255; an enabled one shows
        // boxText at full alpha.
        EXPECT_EQ (strongestInk (drawn, drawn.getBounds(), {}),
                   PanelDesign::boxText.withAlpha (juce::uint8 (enabled ? 255 : 128)))
            << (enabled ? "enabled" : "disabled");
    }
}

TEST_F (DropDownDrawing, LabelWithoutRoomOrTextDrawsOnlyBackgroundAndOutline)
{
    struct Case
    {
        const char* text;
        int height; // 2 leaves a text area of height 0
    };

    // Colours far from black and from each other, so any text ink would stand out against both.
    const juce::Colour background (0xff203040), outline (0xff00ff00);

    for (const auto& c : { Case { "loud 2", 2 }, Case { "", 45 } })
    {
        SCOPED_TRACE (c.height);
        juce::Label label ({}, c.text);
        label.setLookAndFeel (&laf);
        label.setColour (juce::Label::backgroundColourId, background);
        label.setColour (juce::Label::outlineColourId, outline);
        label.setColour (juce::Label::textColourId, juce::Colours::black);
        // At height 2 the 1-pixel outline takes every row, leaving no text area; the empty-text
        // case has room but nothing to draw.
        label.setSize (130, c.height);

        const auto drawn = label.createComponentSnapshot (label.getLocalBounds());
        EXPECT_EQ (drawn.getPixelAt (0, 0), outline);
        EXPECT_EQ (drawn.getPixelAt (129, c.height - 1), outline);
        // Inside the 1-pixel outline, every pixel must be the background, meaning no text was
        // drawn.
        EXPECT_TRUE (inkBounds (drawn, drawn.getBounds().reduced (1), background).isEmpty());

        label.setLookAndFeel (nullptr);
    }
}

//==============================================================================
// Items of the list

TEST_F (DropDownDrawing, ItemTextIsNineTenthsOfTheItemHeightAfterAFixedIconColumn)
{
    // The font height is 0.9 times the item height, and textX is 1 plus that height rounded: 45
    // gives 40.5, which rounds to 40, so textX is 41. 44 gives 39.6, which rounds to 40, so textX
    // is also 41.
    struct Case
    {
        int itemHeight;
        float fontHeight;
        int textX; // 1 for the inset plus the icon column, roundToInt of the font height
    };

    // 40.5 and 31.5 both go to the even neighbour.
    for (const auto& c :
         { Case { 45, 40.5f, 41 }, Case { 44, 39.6f, 41 }, Case { 35, 31.5f, 33 }, Case { 20, 18.0f, 19 } })
    {
        SCOPED_TRACE (c.itemHeight);

        for (const bool ticked : { false, true })
        {
            auto item = juce::PopupMenu::Item ("dist 2").setID (5).setTicked (ticked);
            const auto drawn = renderItem (item, { 0, 0, 140, c.itemHeight }, false, 140, c.itemHeight);
            // The text area runs from textX to 3 short of the item's 1-pixel right inset. For
            // height 45 that is (41, 1, 95, 43).
            const juce::Rectangle<int> textArea (c.textX, 1, 140 - 1 - 3 - c.textX, c.itemHeight - 2);
            const auto expected = referenceText ("dist 2", c.fontHeight, textArea, 140, c.itemHeight);

            // A tick stays in the column; the text does not move for it.
            const juce::Rectangle<int> rightOfColumn (c.textX, 0, 140 - c.textX, c.itemHeight);
            EXPECT_FALSE (inkBounds (drawn, rightOfColumn).isEmpty());
            EXPECT_EQ (countDifferentPixels (drawn, expected, rightOfColumn), 0) << (ticked ? "ticked" : "plain");
            // The icon column shows ink exactly when the item is ticked, and never otherwise.
            EXPECT_EQ (inkBounds (drawn, { 0, 0, c.textX, c.itemHeight }).isEmpty(), ! ticked);
        }
    }

    // The member font stays at the pop-up height; only the drawing's copy grows.
    EXPECT_FLOAT_EQ (laf.embeddedFont.getHeight(), 10.0f);
}

TEST_F (DropDownDrawing, TickSitsInTheMiddleThreeFifthsOfTheIconColumn)
{
    for (const int itemHeight : { 45, 44 })
    {
        SCOPED_TRACE (itemHeight);
        auto item = juce::PopupMenu::Item().setID (3).setTicked (true); // no text: only the tick shows
        // The item is offset to (10, 5) inside a larger image, so the tick's position is checked
        // relative to the area rather than the image origin.
        const auto drawn = renderItem (item, { 10, 5, 140, itemHeight }, false, 160, 60);

        // Column (11, 6, 40, h - 2): the tick is fitted into x 19 to 43 and
        // centred on the column's middle.
        const auto tick = inkBounds (drawn, drawn.getBounds());
        EXPECT_GE (tick.getX(), 19);
        EXPECT_LE (tick.getRight(), 43);
        EXPECT_GE (tick.getWidth(), 23);
        // Expected centre is the column's top at 6 plus half its height: for height 45, 6 + 43 / 2
        // = 27.5.
        EXPECT_NEAR (tick.toFloat().getCentreY(), 6.0f + (float) (itemHeight - 2) / 2.0f, 1.0f);
        EXPECT_EQ (strongestInk (drawn, tick, {}), PanelDesign::menuText);
    }
}

TEST_F (DropDownDrawing, HighlightFillsTheItemEvenWhenInactiveAndOverridesItsOwnColour)
{
    const juce::Colour green (0xff00a000);
    const auto& text = PanelDesign::menuText;
    const auto& highlightFill = PanelDesign::menuHighlightBackground;
    const auto& highlightText = PanelDesign::menuHighlightText;
    // Highlight text at 0.3 alpha laid over the highlight fill. This is the colour a fully covered
    // glyph pixel shows when an inactive item is highlighted.
    const auto fadedHighlightText = highlightFill.overlaidWith (highlightText.withMultipliedAlpha (0.3f));

    struct Case
    {
        const char* name;
        bool highlighted, active;
        std::optional<juce::Colour> ownColour;
        juce::Colour fill; // what the item's inset rectangle shows under the ink
        juce::Colour ink;  // tick and text at full coverage
    };

    // An empty fill means no fill is drawn when not highlighted. An inactive plain item shows text
    // at alpha 77, about 0.3 of 255. Once highlighted, the item's own colour gives way to
    // highlightText.
    const Case cases[] = {
        { "plain", false, true, {}, {}, text },
        { "highlighted", true, true, {}, highlightFill, highlightText },
        { "inactive", false, false, {}, {}, text.withAlpha (juce::uint8 (77)) },
        { "highlighted inactive", true, false, {}, highlightFill, fadedHighlightText },
        { "own colour", false, true, green, {}, green },
        { "own colour highlighted", true, true, green, highlightFill, highlightText },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto item = juce::PopupMenu::Item ("loud 2").setID (3).setTicked (true).setEnabled (c.active);
        if (c.ownColour)
            item.setColour (*c.ownColour);

        const auto drawn = renderItem (item, { 0, 0, 140, 45 }, c.highlighted, 140, 45);
        saveForInspection (
            drawn, (juce::String ("item-") + juce::String (c.name).replaceCharacter (' ', '-') + ".png").toRawUTF8());

        // The fill is the area less 1 on every side.
        EXPECT_EQ (drawn.getPixelAt (0, 0), juce::Colour());
        EXPECT_EQ (drawn.getPixelAt (139, 44), juce::Colour());
        // Both inner corners of the inset show the fill exactly, while the outer corners above
        // stay untouched.
        EXPECT_EQ (drawn.getPixelAt (1, 1), c.fill);
        EXPECT_EQ (drawn.getPixelAt (138, 43), c.fill);

        // The tick column spans x 1 to 40 and the text starts at 41; each part is measured against
        // the fill it sits on.
        const auto tickInk = strongestInk (drawn, { 1, 1, 40, 43 }, c.fill);
        const auto textInk = strongestInk (drawn, { 41, 1, 98, 43 }, c.fill);

        for (const auto ink : { tickInk, textInk })
        {
            // A tolerance of 1 per channel allows for rounding when the colours are blended.
            EXPECT_NEAR (ink.getAlpha(), c.ink.getAlpha(), 1);
            EXPECT_NEAR (ink.getRed(), c.ink.getRed(), 1);
            EXPECT_NEAR (ink.getGreen(), c.ink.getGreen(), 1);
            EXPECT_NEAR (ink.getBlue(), c.ink.getBlue(), 1);
        }
    }
}

TEST_F (DropDownDrawing, IconTakesTheColumnInsteadOfTheTickAndPushesTheTextRight)
{
    const juce::Colour blue (0xff0000ff);
    auto icon = std::make_unique<juce::DrawableRectangle>();
    icon->setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, 10.0f, 10.0f)));
    icon->setFill (blue);

    auto item = juce::PopupMenu::Item ("dist 2").setID (5).setTicked (true).setImage (std::move (icon));
    const auto drawn = renderItem (item, { 0, 0, 140, 45 }, false, 140, 45);
    saveForInspection (drawn, "item-icon.png");

    // A small icon keeps its size, centred in the column (1, 1, 40, 43);
    // no tick is drawn around it.
    EXPECT_EQ (inkBounds (drawn, { 0, 0, 41, 45 }), juce::Rectangle<int> (16, 17, 10, 11));
    // A 10 by 10 icon centred in (1, 1, 40, 43) lands at x = 1 + 15 = 16 and y = 1 + 16.5 = 17.5.
    // The half pixel spreads it over rows 17 to 27, which gives a height of 11.
    EXPECT_EQ (drawn.getPixelAt (20, 22), blue);

    // Then a gap of roundToInt (0.45 * 45) = 20.
    const juce::Rectangle<int> textArea (61, 1, 140 - 1 - 3 - 61, 43);
    const auto expected = referenceText ("dist 2", 40.5f, textArea, 140, 45);
    // The comparison starts at x 41, so the icon in the column is left out of the text check.
    EXPECT_EQ (countDifferentPixels (drawn, expected, { 41, 0, 99, 45 }), 0);
}

TEST_F (DropDownDrawing, SubMenuArrowIsAnOpenChevronAtTheRightEnd)
{
    auto item = juce::PopupMenu::Item ("loud 1");
    item.subMenu = std::make_unique<juce::PopupMenu>();
    item.subMenu->addItem (1, "inner");
    const auto drawn = renderItem (item, { 0, 0, 140, 45 }, false, 140, 45);
    saveForInspection (drawn, "item-sub-menu.png");

    const auto ascent = laf.getPopupMenuFont().getAscent();
    const auto arrowX = 139 - (int) (0.6f * ascent); // right of the 1-unit inset, less the arrow's strip

    // The region starts 2 pixels left of arrowX so it catches the stroke's antialiased edge; the
    // tolerances below allow for that spread.
    const auto arrow = inkBounds (drawn, { arrowX - 2, 0, 140 - (arrowX - 2), 45 });
    EXPECT_NEAR (arrow.getX(), arrowX - 1, 1);
    EXPECT_NEAR (arrow.getRight(), (float) arrowX + 0.36f * ascent + 1.5f, 1.5);
    EXPECT_NEAR (arrow.toFloat().getCentreY(), 22.0f, 1.0f);
    EXPECT_NEAR ((float) arrow.getHeight(), 0.6f * ascent + 2.0f, 2.0f);

    // The text ends 3 units before the arrow.
    const auto text = inkBounds (drawn, { 0, 0, arrowX - 2, 45 });
    // Everything left of the arrow's region is text, and its right edge must stay at least 3
    // pixels before arrowX.
    EXPECT_LE (text.getRight(), arrowX - 3);
}

TEST_F (DropDownDrawing, ShortcutTextIsRightAlignedInTheTextRectangleAtAReducedSize)
{
    auto item = juce::PopupMenu::Item ("none");
    item.shortcutKeyDescription = "K";
    const auto drawn = renderItem (item, { 0, 0, 140, 45 }, false, 140, 45);
    saveForInspection (drawn, "item-shortcut.png");

    // The same text area as a 45-high item without an icon: x 41, width 95.
    const juce::Rectangle<int> textArea (41, 1, 95, 43);
    auto expected = referenceText ("none", 40.5f, textArea, 140, 45);
    {
        juce::Graphics g (expected);
        g.setColour (PanelDesign::menuText);
        // The shortcut is drawn at 0.75 of the item font, 30.375, and squeezed horizontally to
        // 0.95, on top of the reference text in the same area.
        g.setFont (laf.embeddedFont.withHeight (40.5f * 0.75f).withHorizontalScale (0.95f));
        g.drawText ("K", textArea, juce::Justification::centredRight, true);
    }

    EXPECT_EQ (countDifferentPixels (drawn, expected, drawn.getBounds()), 0);
    // The shortcut's right edge lands near 136, which is 140 less the 1-pixel inset and the
    // 3-pixel gap.
    EXPECT_NEAR (inkBounds (drawn, drawn.getBounds()).getRight(), 136, 1);
}

TEST_F (DropDownDrawing, ItemNarrowerThanItsIconColumnDrawsNoText)
{
    auto item = juce::PopupMenu::Item ("dist 2").setTicked (true);
    item.shortcutKeyDescription = "K";
    // The item is only 30 wide, narrower than the 40-wide icon column a 45-high item gets, and is
    // drawn into a wider image so any overflow would show.
    const auto drawn = renderItem (item, { 0, 0, 30, 45 }, true, 60, 45);

    // Fill (1, 1, 28, 43); the column takes all of it, the text gets width 0.
    EXPECT_EQ (inkBounds (drawn, drawn.getBounds()), juce::Rectangle<int> (1, 1, 28, 43));
    EXPECT_EQ (strongestInk (drawn, { 1, 1, 28, 43 }, PanelDesign::menuHighlightBackground),
               PanelDesign::menuHighlightText)
        << "only the tick is drawn";
    // The strip x 24 to 28 shows only the highlight fill, so the right-aligned shortcut K did not
    // draw.
    EXPECT_TRUE (inkBounds (drawn, { 24, 1, 5, 43 }, PanelDesign::menuHighlightBackground).isEmpty());
}

TEST_F (DropDownDrawing, SeparatorIsADarkAndALightHairline)
{
    struct Case
    {
        int height;
        int darkRow; // relative to the area's top
        std::optional<int> lightRow;
    };

    // Dark and light rows are compared with exact colours below.
    const juce::Colour dark (0x33000000), light (0x66ffffff);

    // The dark row is height / 2 - 1 from the area's top, with the light row just under it: height
    // 10 gives rows 4 and 5. Height 1 puts the dark row one pixel above the area, at -1. Height 0
    // draws the same dark row but no light one.
    for (const auto& c : { Case { 4, 1, 2 }, Case { 10, 4, 5 }, Case { 1, -1, 0 }, Case { 0, -1, std::nullopt } })
    {
        SCOPED_TRACE (c.height);
        juce::PopupMenu::Item separator;
        separator.isSeparator = true;
        separator.isTicked = true; // a separator reads nothing but its area

        const juce::Rectangle<int> area (10, 20, 100, c.height);
        const auto drawn = renderItem (separator, area, true, 130, 40);

        // Every row of the image is checked, so a separator drawn anywhere else would fail. The
        // lines must run from x 15 to 104, the area inset by 5 on each side.
        for (int y = 0; y < 40; ++y)
        {
            const auto row = y - area.getY();
            const auto expected = row == c.darkRow ? dark : (c.lightRow && row == *c.lightRow ? light : juce::Colour());

            EXPECT_EQ (drawn.getPixelAt (14, y), juce::Colour()) << y;
            EXPECT_EQ (drawn.getPixelAt (15, y), expected) << y;
            EXPECT_EQ (drawn.getPixelAt (104, y), expected) << y;
            EXPECT_EQ (drawn.getPixelAt (105, y), juce::Colour()) << y;
        }
    }
}

TEST_F (DropDownDrawing, LoudTypeListRendersEachItemInItsOwnRow)
{
    const auto width = 140, itemHeight = 45, border = 2;
    // Five rows of 45 plus a 2-pixel border above and below, drawn over the menu background as the
    // real pop-up lays them out.
    auto image = blankImage (width, 5 * itemHeight + 2 * border);
    {
        juce::Graphics g (image);
        laf.drawPopupMenuBackgroundWithOptions (g, image.getWidth(), image.getHeight(), juce::PopupMenu::Options());

        int id = 1;
        for (auto* text : PanelDesign::loudTypeNames)
        {
            // Row i starts at y 2 + 45 i. Id 3, "loud 2", is ticked and id 4 is highlighted.
            const juce::Rectangle<int> area (border, border + (id - 1) * itemHeight, width - 2 * border, itemHeight);
            const auto item = juce::PopupMenu::Item (text).setID (id).setTicked (id == 3);
            laf.drawPopupMenuItemWithOptions (g, area, id == 4, item, juce::PopupMenu::Options());
            ++id;
        }
    }
    saveForInspection (image, "menu-loud-type.png");

    // "dist 1" is highlighted: white inset fill, red text.
    const auto highlightedRow = juce::Rectangle<int> (border, border + 3 * itemHeight, width - 2 * border, itemHeight);
    EXPECT_EQ (image.getPixelAt (highlightedRow.getX() + 1, highlightedRow.getY() + 1),
               PanelDesign::menuHighlightBackground);
    EXPECT_EQ (strongestInk (image, highlightedRow.reduced (1), PanelDesign::menuHighlightBackground),
               PanelDesign::menuHighlightText);

    // Every other row shows black ink on the list's purple.
    const auto& purple = PanelDesign::menuBackground;
    for (int row : { 0, 1, 2, 4 })
    {
        const juce::Rectangle<int> area (border + 1, border + row * itemHeight + 1, width - 2 * border - 2,
                                         itemHeight - 2);
        // The inset's top-right pixel lies clear of any text, so it shows the bare menu
        // background.
        EXPECT_EQ (image.getPixelAt (area.getRight() - 1, area.getY()), purple) << row;
        EXPECT_EQ (strongestInk (image, area, purple), PanelDesign::menuText) << row;
    }
}
} // namespace
