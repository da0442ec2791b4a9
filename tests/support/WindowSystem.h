#pragma once

// What the window system asks of the program's windows, as a window manager
// asks it: here a close, as from a window's close box.

#include <QWidget>

namespace vesk::test {

// Presses the window's close box: asks it to close through the window system,
// and returns once the program has had the request (Qt drops it for a window
// that a modal window blocks), letting events run meanwhile. On X11 the
// window manager is asked (_NET_CLOSE_WINDOW), which sends the window its
// WM_DELETE_WINDOW, or with no window manager the window is sent that itself;
// elsewhere (offscreen) the request is given to Qt where the platform plugin
// would give it. Five seconds at most: a request that never comes is a fault.
void windowManagerClose(const QWidget* w);

// Waits, five seconds at most, until the window system shows w, in the
// window manager's frame where one runs, and the program has had every event
// the window system sent it until then: a window shown again a moment ago
// still has the frame and place of its last showing in the program until the
// window manager's events about the new one have come. False when it did not
// come to that in time.
bool awaitFramed(const QWidget* w);

// The window that the window manager keeps w above, as the window system
// names it (WM_TRANSIENT_FOR on X11, Qt's transient parent elsewhere); 0 for
// none.
WId transientFor(const QWidget* w);

}  // namespace vesk::test
