/*
 * Drives the X server's real pointer through XTest over a JUCE window, then pumps the message loop
 * until the window's own mouse listener shows that the event arrived. Impl opens the display,
 * parks the pointer off the window, and listens to the window and its children. moveTo, press and
 * release each send one fake event (moveTo sends none when the pointer is already there) and then
 * wait for the listener's position or counter to change. Press times are kept file-wide, so
 * back-to-back presses never read as a double-click. drag and click are built from these three
 * calls.
 */
#include "ScreenMouse.h"

#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// X11 last: its macros (None, Bool, Status) clash with names in JUCE's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{
// JUCE counts two presses close together in time and place as a double-click,
// which a slider answers by jumping to its default value.
constexpr auto doubleClickGap = std::chrono::milliseconds (600);
constexpr int doubleClickDistance = 10;

struct LastPress
{
    std::chrono::steady_clock::time_point time {};
    juce::Point<int> screenPosition { -1000, -1000 };
};

// Shared by every ScreenMouse in the process. Its starting point keeps the first press from
// waiting unless that press lands within 10 pixels of it.
LastPress lastPress;
} // namespace

struct ScreenMouse::Impl : juce::MouseListener
{
    explicit Impl (juce::Component& windowToDrive) : window (windowToDrive)
    {
        display = XOpenDisplay (nullptr);

        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        // Without XTest the display is closed and nulled, so isAvailable reports false. The other
        // Impl methods use the display without checking it.
        if (display != nullptr && ! XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
        {
            XCloseDisplay (display);
            display = nullptr;
        }

        // True also delivers events aimed at child components, such as sliders, to this listener.
        window.addMouseListener (this, true);

        if (display != nullptr)
        {
            // Park the pointer off the window first, so the window never opens
            // under it and every event the test sees is one it caused.
            const auto windowArea = window.getScreenBounds();
            XTestFakeMotionEvent (display, -1, windowArea.getX() - 100, windowArea.getY() - 100, CurrentTime);
            XSync (display, False);
            // No fake event is sent until the X server reports the window as viewable.
            waitFor ([this] { return isViewable(); }, "the window to be mapped");
        }
    }

    bool isViewable() const
    {
        auto* peer = window.getPeer();

        if (peer == nullptr)
            return false;

        XWindowAttributes attributes {};
        // JUCE's native handle is cast to an X window id. This returns false if the query fails or
        // the window is not mapped.
        return XGetWindowAttributes (display, (::Window) (juce::pointer_sized_uint) peer->getNativeHandle(),
                                     &attributes)
            != 0
            && attributes.map_state == IsViewable;
    }

    ~Impl() override
    {
        window.removeMouseListener (this);

        if (display != nullptr)
        {
            // Lets go of a still-held button, so the server's pointer is not left pressed for
            // later tests.
            if (buttonDown)
                sendButton (false);

            XCloseDisplay (display);
        }
    }

    void mouseEnter (const juce::MouseEvent& e) override { lastScreenPosition = e.getScreenPosition(); }
    void mouseMove (const juce::MouseEvent& e) override { lastScreenPosition = e.getScreenPosition(); }
    void mouseDown (const juce::MouseEvent&) override { ++pressCount; }
    void mouseUp (const juce::MouseEvent&) override { ++releaseCount; }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        // The dragged component may have moved by now (the resizer corner
        // does), but the travel since the press is the same in any frame.
        auto& c = *e.eventComponent;
        const auto travel = c.localPointToGlobal (e.position) - c.localPointToGlobal (e.mouseDownPosition);
        // For example, pressed at (100, 200) with travel (5, -3), this gives (105, 197), the same
        // screen point moveTo waits for.
        lastScreenPosition = pressedAt + travel.roundToInt();
    }

    static void waitFor (const std::function<bool()>& delivered, const juce::String& what)
    {
        if (! EditorTestSupport::pumpUntil (delivered))
            ADD_FAILURE() << "JUCE never delivered " << what;
    }

    juce::Point<int> pointerPosition() const
    {
        ::Window root, child;
        int rootX = 0, rootY = 0, winX = 0, winY = 0;
        unsigned int mask = 0;
        XQueryPointer (display, DefaultRootWindow (display), &root, &child, &rootX, &rootY, &winX, &winY, &mask);
        return { rootX, rootY };
    }

    void moveTo (juce::Point<int> positionInWindow)
    {
        const auto target = window.localPointToGlobal (positionInWindow);

        // Moving to where the pointer already is makes no motion event, so the wait below would
        // fail.
        if (pointerPosition() == target)
            return;

        XTestFakeMotionEvent (display, -1, target.x, target.y, CurrentTime);
        XSync (display, False);
        waitFor ([&] { return lastScreenPosition == target; }, "the move to " + target.toString());
    }

    void sendButton (bool down)
    {
        // Button 1 is the primary button.
        XTestFakeButtonEvent (display, 1, down ? True : False, CurrentTime);
        XSync (display, False);
        buttonDown = down;
    }

    void press()
    {
        const auto position = pointerPosition();

        // For example, a press 4 pixels from the last one sleeps until 600 ms after it. A press 10
        // or more pixels away goes at once.
        if (position.getDistanceFrom (lastPress.screenPosition) < doubleClickDistance)
            std::this_thread::sleep_until (lastPress.time + doubleClickGap);

        const auto countBefore = pressCount;
        pressedAt = position;
        sendButton (true);
        waitFor ([&] { return pressCount > countBefore; }, "the press");
        // The time is taken after delivery, so the next gap counts from when JUCE saw the press.
        lastPress = { std::chrono::steady_clock::now(), position };
    }

    void release()
    {
        const auto countBefore = releaseCount;
        sendButton (false);
        waitFor ([&] { return releaseCount > countBefore; }, "the release");
    }

    juce::Component& window;
    ::Display* display = nullptr;
    bool buttonDown = false;
    juce::Point<int> lastScreenPosition, pressedAt;
    int pressCount = 0, releaseCount = 0;
};

ScreenMouse::ScreenMouse (juce::Component& window) : impl (std::make_unique<Impl> (window)) {}

ScreenMouse::~ScreenMouse() = default;

bool ScreenMouse::isAvailable() const { return impl->display != nullptr; }

void ScreenMouse::moveTo (juce::Point<int> positionInWindow) { impl->moveTo (positionInWindow); }
void ScreenMouse::press() { impl->press(); }
void ScreenMouse::release() { impl->release(); }

void ScreenMouse::drag (juce::Point<int> from, juce::Point<int> to, int steps)
{
    moveTo (from);
    press();

    // Integer steps from (0, 0) to (25, 0) with 10 steps give x = 2, 5, 7 … 25, so the last step
    // lands exactly on the end. With zero steps, the press and release both happen at the start.
    for (int step = 1; step <= steps; ++step)
        moveTo (from + (to - from) * step / steps);

    release();
}

void ScreenMouse::click (juce::Point<int> positionInWindow)
{
    moveTo (positionInWindow);
    press();
    release();
}
