#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Look-and-feel of the Loud Type drop-down: its box, its text label and the
    pop-up menu it opens, drawn in the compiled-in typeface.

    The box, its label and the list all find this object through the box (the
    label is its child, the box hands its look-and-feel to the menu), so the
    panel sets it on the box alone. Its text-button and alert-window answers
    only show where a button or an alert window is given it explicitly. */
class EditorTextButton : public juce::LookAndFeel_V4
{
public:
    EditorTextButton();
    ~EditorTextButton() override;

    //==============================================================================
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    //==============================================================================
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    //==============================================================================
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

    /** Sets embeddedFont's own height to 10 and returns a copy of it. */
    juce::Font getPopupMenuFont() override;

    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    //==============================================================================
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    //==============================================================================
    void drawLabel (juce::Graphics&, juce::Label&) override;

    //==============================================================================
    /** The compiled-in typeface; height 14 until the first pop-up menu asks for
        its font, 10 from then on. The label drawing uses only its typeface. */
    juce::Font embeddedFont;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorTextButton)
};
