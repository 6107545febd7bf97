// Under a bare X server (no window manager) some of the window-manager hints
// JUCE sets name atoms that do not exist, and Xlib's default handler ends the
// process on the first such error. JUCE installs a forgiving handler only in
// stand-alone apps, so the test program installs its own before any window opens.
#include <X11/Xlib.h>

namespace
{
int ignoreXError (Display*, XErrorEvent*) { return 0; }

[[maybe_unused]] const auto previousHandler = XSetErrorHandler (ignoreXError);
} // namespace
