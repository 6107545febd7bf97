#pragma once

#include "EditorTestSupport.h"
#include "ScreenMouse.h"

#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

namespace EditorTestSupport
{
/** A new instance with its editor open, off screen. */
struct PanelFixture : ::testing::Test
{
    VelmorinAudioProcessor processor;
    HostedEditor editor { processor };
    EditorBase& panel = editor.panel();
    juce::Label& popup = popupOf (panel);

    juce::Component& control (const char* parameterID) { return childNamed (panel, parameterID); }
    juce::Slider& slider (const char* parameterID) { return dynamic_cast<juce::Slider&> (control (parameterID)); }
    juce::Button& activeButton() { return dynamic_cast<juce::Button&> (control (ParameterIds::active)); }
    juce::ComboBox& loudTypeBox() { return childOfType<juce::ComboBox> (panel); }
};

/** A new instance with its editor at 512 × 512 in a real window, under the X server's pointer. */
struct WindowFixture : ::testing::Test
{
    VelmorinAudioProcessor processor;
    EditorOnDesktop window { processor };
    ScreenMouse mouse { *window.editor };
    EditorBase& panel = window.editor.panel();
    juce::Label& popup = popupOf (panel);

    void SetUp() override
    {
        ASSERT_TRUE (mouse.isAvailable()) << "needs an X display with XTest (run under xvfb-run)";
        ASSERT_EQ (window.editor->getWidth(), 512);
    }

    /** A design point in window pixels (half of it at this window size). */
    juce::Point<int> onScreen (juce::Point<int> design) const
    {
        return window.editor->getLocalPoint (&panel, design.toFloat()).toInt();
    }

    juce::Slider& slider (const char* parameterID)
    {
        return dynamic_cast<juce::Slider&> (childNamed (panel, parameterID));
    }
};
} // namespace EditorTestSupport
