#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Drives the X server's real pointer (XTest) over a window that is on the
    desktop, and runs the message loop until JUCE has delivered each event to
    the window's components, so what the tests see is what a user's mouse does. */
class ScreenMouse
{
public:
    /** The window must be on the desktop and outlive this object. */
    explicit ScreenMouse (juce::Component& window);
    ~ScreenMouse();

    /** False when there is no X display with the XTest extension. */
    bool isAvailable() const;

    /** Moves the pointer to a point in the window's own coordinates. */
    void moveTo (juce::Point<int> positionInWindow);
    void press();
    void release();

    /** Press here, move in even steps to the end, release there. */
    void drag (juce::Point<int> from, juce::Point<int> to, int steps = 10);

    void click (juce::Point<int> positionInWindow);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
