#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Look-and-feel of the Loud Type drop-down: its box, its text label and the
    pop-up menu it opens, drawn in the compiled-in typeface. */
class EditorTextButton : public juce::LookAndFeel_V4
{
public:
    EditorTextButton();
    ~EditorTextButton() override;

    juce::Font embeddedFont;
};
