/*
 * Gives the Loud Type drop-down and anything else handed this look-and-feel its own drawing:
 * text-button colours and fonts, resized alert windows with a hand-drawn icon, pop-up menu items,
 * the combo box and its label. Menu items and the label draw in the compiled-in typeface held in
 * embeddedFont, which the constructor builds once and every drawing method then reuses. Sizes come
 * either from the fixed 10-unit heights below or from the area being drawn, so the menu text
 * follows the item height rather than the menu font. getIdealPopupMenuItemSize works out the item
 * sizes that drawPopupMenuItem later fills.
 */
#include "EditorTextButton.h"

#include <BinaryData.h>

namespace
{
// Both heights are fixed: getPopupMenuFont writes the first into embeddedFont on every call, and
// getComboBoxFont puts the second on the base font.
constexpr float popupMenuFontHeight = 10.0f;
constexpr float comboBoxFontHeight = 10.0f;
constexpr float itemFontFactor = 0.9f; // item text height relative to the item's height
constexpr float iconGapFactor = 0.45f; // gap after an icon relative to the item's height

// Title, message and button texts of an alert window share one small font.
juce::Font alertWindowFont() { return juce::Font (10.0f); }

// Two hairlines, dark over light, so the separator reads on any background.
// For areas lower than 2 the lines start one unit above the area; the item's
// clipping decides what of them shows.
void drawMenuSeparator (juce::Graphics& g, const juce::Rectangle<int>& area)
{
    // The area is inset 5 on each side, then a bit under half its height is skipped; for a height
    // of 10, 4 rows are skipped and the two lines land on rows 4 and 5.
    auto r = area.reduced (5, 0);
    r.removeFromTop (juce::jmin (r.getHeight() / 2 - 1, r.getHeight()));

    g.setColour (juce::Colour (0x33000000));
    g.fillRect (r.removeFromTop (1));

    g.setColour (juce::Colour (0x66ffffff));
    g.fillRect (r.removeFromTop (1));
}
} // namespace

// The typeface is made from the embedded font data once per look-and-feel object; the alert box,
// menu items and label all draw with it.
EditorTextButton::EditorTextButton()
    : embeddedFont (juce::Typeface::createSystemTypefaceFor (BinaryData::BowlbyOneSCRegular_ttf,
                                                             (size_t) BinaryData::BowlbyOneSCRegular_ttfSize))
{
}

EditorTextButton::~EditorTextButton() = default;

//==============================================================================
void EditorTextButton::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                             const juce::Colour& backgroundColour, bool shouldDrawButtonAsHighlighted,
                                             bool shouldDrawButtonAsDown)
{
    // Only picks the colour; the button's own drawing does the rest.
    auto colour = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f);

    // A keyboard focus on the button or a child raises the saturation by 1.3, otherwise it drops
    // to 0.9; hovering or pressing then shifts the colour slightly toward contrast.
    if (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown)
        colour = colour.contrasting (0.1f);

    g.setColour (colour);
}

juce::Font EditorTextButton::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The height is 0.4 of the button height and is never above 4: a 20-unit button gives 8,
    // capped to 4, and an 8-unit button gives 3.2.
    return juce::Font (juce::jmin (0.4f * (float) buttonHeight, 4.0f));
}

//==============================================================================
juce::AlertWindow* EditorTextButton::createAlertWindow (const juce::String& title, const juce::String& message,
                                                        const juce::String& button1, const juce::String& button2,
                                                        const juce::String& button3, juce::MessageBoxIconType iconType,
                                                        int numButtons, juce::Component* associatedComponent)
{
    // The base class creates the window and lays out its buttons; only then is the window grown by
    // 25 on every side, and each text button moved 5 right and 20 down into the added margin.
    auto* window = LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, iconType, numButtons,
                                                      associatedComponent);

    window->setBounds (window->getBounds().expanded (25));

    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            button->setBounds (button->getBounds() + juce::Point<int> (5, 20));

    return window;
}

void EditorTextButton::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                     juce::TextLayout& textLayout)
{
    g.setFont (embeddedFont);

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    // The outline uses the full bounds; the clip then shrinks by 1, so the fill after it stays
    // inside the 2-unit outline.
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), 0.0f, 2.0f);

    const auto bounds = alert.getLocalBounds().reduced (1);
    g.reduceClipRegion (bounds);

    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), 0.0f);

    // The icon size is the height plus 2, capped at 142, plus 8: bounds 98 high give a height of
    // 100 and an icon of 108.
    const auto height = bounds.getHeight() + 2;
    auto iconSize = juce::jmin (height, 142) + 8;

    // With extra components or three buttons, the icon can be no taller than the text area plus
    // 10.
    if (alert.containsAnyExtraComponents() || alert.getNumButtons() > 2)
        iconSize = juce::jmin (iconSize, textArea.getHeight() + 10);

    auto iconSpaceUsed = 0;

    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        // The negative offset starts the icon up and to the left of the corner, so the clip cuts
        // part of it off; an icon of 108 gives an offset of -10.
        const auto offset = (float) (iconSize / -10);
        const auto size = (float) iconSize;

        juce::Path icon;
        juce::Colour colour;
        juce::juce_wchar glyph;

        if (alert.getAlertType() == juce::MessageBoxIconType::WarningIcon)
        {
            icon.addTriangle (offset + 0.5f * size, offset, offset + size, offset + size, offset, offset + size);
            icon = icon.createPathWithRoundedCorners (5.0f);
            colour = juce::Colour (0x80ff4000);
            glyph = '!';
        }
        else
        {
            icon.addEllipse (offset, offset, size, size);
            colour = juce::Colour (0xff00b0b9).withAlpha (0.4f);
            glyph = alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
        }

        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (juce::Font (0.9f * size, juce::Font::bold), juce::String::charToString (glyph), offset,
                              offset, size, size, juce::Justification::centred, 1);
        // The glyph outline goes into the same path, and the even-odd fill below then punches it
        // out of the triangle or circle.
        glyphs.createPath (icon);

        icon.setUsingNonZeroWinding (false);
        g.setColour (colour);
        g.fillPath (icon);

        // The text moves 150 to the right whenever an icon was drawn, whatever the icon's size.
        iconSpaceUsed = 150;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));

    // The text starts at y 30, and its height leaves room for the 10-unit buttons plus 22 more.
    const juce::Rectangle<int> textBounds (bounds.getX() + iconSpaceUsed, 30, bounds.getWidth(),
                                           height - getAlertWindowButtonHeight() - 22);
    textLayout.draw (g, textBounds.toFloat());
}

int EditorTextButton::getAlertWindowButtonHeight() { return 10; }

juce::Font EditorTextButton::getAlertWindowTitleFont() { return alertWindowFont(); }
juce::Font EditorTextButton::getAlertWindowMessageFont() { return alertWindowFont(); }
juce::Font EditorTextButton::getAlertWindowFont() { return alertWindowFont(); }

//==============================================================================
void EditorTextButton::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                          bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                          const juce::String& text, const juce::String& shortcutKeyText,
                                          const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        drawMenuSeparator (g, area);
        return;
    }

    // A colour given by the menu item wins over the menu's text colour, but only when the item is
    // not highlighted.
    const auto itemColour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);

    // The highlight shows even on an inactive item, so keyboard navigation
    // over it stays visible; its own colour never overrides the highlight.
    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (itemColour);
    }

    // The lowered opacity affects only what is drawn after it, so a highlight fill already drawn
    // stays solid under faded text.
    if (! isActive)
        g.setOpacity (0.3f);

    // The text fills the item whatever the pop-up font's height; the fixed
    // column keeps every text of a list at the same x.
    const auto itemHeight = (float) area.getHeight();
    // An item 20 high gets 18-unit text and an 18-wide icon column; after an icon, a further 9 is
    // skipped.
    const auto fontHeight = itemFontFactor * itemHeight;
    auto font = getPopupMenuFont();
    font.setHeight (fontHeight);
    g.setFont (font);

    // The column is taken even when there is neither icon nor tick, so the text of every item
    // lines up.
    const auto iconArea = r.removeFromLeft (juce::roundToInt (fontHeight)).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
        r.removeFromLeft (juce::roundToInt (iconGapFactor * itemHeight));
    }
    else if (isTicked)
    {
        // The tick fills the middle 60% of the column's width and all of its height.
        const auto tick = getTickShape (1.0f);
        const juce::Rectangle<float> tickArea (iconArea.getX() + 0.2f * iconArea.getWidth(), iconArea.getY(),
                                               juce::jmax (0.0f, 0.6f * iconArea.getWidth()),
                                               juce::jmax (0.0f, iconArea.getHeight()));
        g.fillPath (tick, tick.getTransformToScaleToFit (tickArea, true, juce::Justification::centred));
    }

    if (hasSubMenu)
    {
        // The arrow is sized from the 10-unit menu font's ascent, not from the item's scaled font,
        // so it does not grow with tall items.
        const auto ascent = getPopupMenuFont().getAscent();
        const auto arrowSize = 0.6f * ascent;

        // The room for the arrow is taken off the right before the arrow is placed there, so the
        // text area never reaches into it.
        r.removeFromRight ((int) arrowSize);
        const auto x = (float) r.getRight();
        const auto centreY = (float) r.getCentreY();

        juce::Path arrow;
        arrow.startNewSubPath (x, centreY - 0.3f * ascent);
        arrow.lineTo (x + 0.36f * ascent, centreY);
        arrow.lineTo (x, centreY + 0.3f * ascent);

        g.strokePath (arrow, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1, 0.0f);

    // The shortcut shares the text's area but is right-justified, at three quarters of the text
    // height and 95% of its width.
    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (shortcutFont.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);

        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font EditorTextButton::getPopupMenuFont()
{
    embeddedFont.setHeight (popupMenuFontHeight);
    return embeddedFont;
}

void EditorTextButton::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                  int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    // A standard item height of 30 gives a separator 3 high; when there is no standard height, it
    // is 10 high.
    if (isSeparator)
    {
        idealWidth = 20;
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 10 : 10;
        return;
    }

    auto font = getPopupMenuFont();

    // With a standard height of 24, the font may be at most 12, so the 10-unit font is kept and
    // the item is 24 high.
    if (standardMenuItemHeight > 0)
    {
        const auto maxFontHeight = (float) standardMenuItemHeight * 0.5f;

        if (font.getHeight() > maxFontHeight)
            font.setHeight (maxFontHeight);

        idealHeight = standardMenuItemHeight;
    }
    else
    {
        idealHeight = juce::roundToInt (font.getHeight() * 0.5f);
    }

    // Half the item height is added to the text width as padding: with a height of 24, 12 is
    // added.
    idealWidth = font.getStringWidth (text) + idealHeight / 2;
}

//==============================================================================
void EditorTextButton::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                     juce::ComboBox& box)
{
    // Inside a ChoicePropertyComponent the box is square; anywhere else its top-left corner is
    // rounded by 3.
    const auto cornerSize = box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr ? 0.0f : 3.0f;

    // Filling twice the box lets the clip cut away every rounded corner but
    // the top-left one.
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (juce::Rectangle<int> (0, 0, 2 * width, 2 * height).toFloat(), cornerSize);

    const auto halfHeight = height / 2;

    juce::Path arrow;
    // The chevron sits in the last 20 units: a box 100 by 20 gives the points (83,8), (90,13) and
    // (97,8).
    arrow.startNewSubPath ((float) (width - 20) + 3.0f, (float) halfHeight - 2.0f);
    arrow.lineTo ((float) (width - 10), (float) halfHeight + 3.0f);
    arrow.lineTo ((float) width - 3.0f, (float) halfHeight - 2.0f);

    // A disabled box keeps its arrow but draws it at 0.2 alpha instead of 0.9.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 0.9f : 0.2f));
    g.strokePath (arrow, juce::PathStrokeType (2.0f));
}

juce::Font EditorTextButton::getComboBoxFont (juce::ComboBox& box)
{
    auto font = LookAndFeel_V2::getComboBoxFont (box);
    font.setHeight (comboBoxFontHeight);
    return font;
}

void EditorTextButton::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // A box 120 by 24 gets a label 110 by 21 at (1,1); the label uses the same font that
    // getComboBoxFont returns, so its text is 10 high.
    label.setBounds (1, 1, box.getWidth() - 10, box.getHeight() - 3);
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
void EditorTextButton::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // While the label is being edited, its text editor shows the text, so only the outline is
    // drawn here.
    if (label.isBeingEdited())
    {
        if (label.isEnabled())
            g.setColour (label.findColour (juce::Label::outlineColourId));
    }
    else
    {
        const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto lineFont = getLabelFont (label);

        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));

        // The text is drawn in the embedded typeface at the text area's full
        // height; the label's own font only decides how many lines may wrap.
        const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        g.setFont (embeddedFont);
        g.setFont ((float) textArea.getHeight());

        // The number of lines is the text-area height divided by the label font's height, and is
        // never below 1: an area 30 high with a 14-unit font allows 2 lines.
        const auto maxLines = juce::jmax (1, (int) ((float) textArea.getHeight() / lineFont.getHeight()));
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(), maxLines,
                          label.getMinimumHorizontalScale());

        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }

    // The outline is drawn last, over the text, in the colour set just before it.
    g.drawRect (label.getLocalBounds());
}
