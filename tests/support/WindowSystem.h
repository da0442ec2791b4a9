#pragma once

// What the window system asks of the program's windows, as a window manager
// asks it: here a close, as from a window's close box.

#include <QWidget>

namespace vesk::test {

// Asks the window to close through the window system, the way its close box
// does; the close comes in with the events that follow. Qt drops one for a
// window that a modal window blocks. On X11 the window manager is asked
// (_NET_CLOSE_WINDOW), which sends the window its WM_DELETE_WINDOW, or with
// no window manager the window is sent that itself; elsewhere (offscreen) the
// request is given to Qt where the platform plugin would give it.
void windowManagerClose(const QWidget* w);

// The window that the window manager keeps w above, as the window system
// names it (WM_TRANSIENT_FOR on X11, Qt's transient parent elsewhere); 0 for
// none.
WId transientFor(const QWidget* w);

}  // namespace vesk::test
