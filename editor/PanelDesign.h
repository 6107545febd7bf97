#pragma once

#include <juce_graphics/juce_graphics.h>

/** The design panel's colours and sizes, for the panel and for the tests that
    draw its parts as the panel sets them up. Positions and sizes are in
    design pixels of the fixed 1024 × 1024 design, which the editor scales as
    a whole; rectangles are (x, y, width, height).
*/
namespace PanelDesign
{
// Where each child sits, from back to front.
inline const juce::Rectangle<int> meterBounds { 165, 160, 700, 700 };
inline const juce::Rectangle<int> airKnobBounds { 841, 149, 144, 144 };
inline const juce::Rectangle<int> bassKnobBounds { 841, 681, 144, 144 };
inline const juce::Rectangle<int> activeButtonBounds { 27, 34, 155, 90 };
inline const juce::Rectangle<int> gainSliderBounds { 34, 159, 80, 732 };
inline const juce::Rectangle<int> widthSliderBounds { 147, 902, 732, 80 };
inline const juce::Rectangle<int> loudTypeBoxBounds { 148, 803, 140, 48 };

// The knobs turn clockwise from a little past seven o'clock (215°) to a
// little before five o'clock (505°, 145° after one full turn).
inline constexpr float knobStartAngle = 3.7524579f;
inline constexpr float knobEndAngle = 8.8139124f;

// Upward (vertical) or rightward (horizontal) travel for a linear slider's full range.
inline constexpr int linearDragSensitivity = 580;

// The value pop-up: its size and font height, and how far above a control's
// top edge its centre sits, so that it ends one pixel above the control.
inline constexpr int valueLabelWidth = 128;
inline constexpr int valueLabelHeight = 32;
inline constexpr float valueLabelFontHeight = 28.0f;
inline constexpr int valueLabelRise = 17;

// The items of the Loud Type box, for Loud Type 1 to 5.
inline constexpr const char* loudTypeNames[] = { "none", "loud 1", "loud 2", "dist 1", "dist 2" };

// Colours. The panel sets them on the look-and-feel objects, not on the
// controls; only the value pop-up carries a colour of its own.
inline const juce::Colour sliderTrack { 0xff201040 }; // both linear sliders
inline const juce::Colour knobBar { 0xff604080 };     // a knob's pointer
inline const juce::Colour knobLine { 0xff000000 };    // the line along it

inline const juce::Colour menuBackground { 0xff7157ed }; // the Loud Type list
inline const juce::Colour menuHighlightBackground { 0xffffffff };
inline const juce::Colour menuText { 0xff000000 };
inline const juce::Colour menuHighlightText { 0xffff2828 };

// Almost transparent, so the lilac plate in the background shows through the box.
inline const juce::Colour boxBackground { 0x0f7157ed };
inline const juce::Colour boxText { 0xff000000 };
inline const juce::Colour boxArrow { 0xff000000 };

inline const juce::Colour valueLabelBackground { 0xff000040 };
} // namespace PanelDesign
