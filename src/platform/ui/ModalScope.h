#pragma once

#include <QString>

class QWidget;

namespace vesk::ui {

// While a message box or modal dialog runs, the handler that opened it waits
// on the stack, and it may belong to any window that was shown then. A close
// the program asks of such a window (a timer, another window's request, an
// accessibility action) is refused for now, and a deferred delete of it held
// back; both are made once that handler has returned, so that no window is
// closed or deleted under a handler of its own. The modal window itself, and
// windows opened while it runs, close at once. The close box of a window the
// modal window blocks does nothing, as on every desktop: Qt drops that close.
// As it begins, the menu bars of the windows it blocks let go of their
// highlighted item (the one whose command opens it, say), so that only the
// control with the keys says it has the focus.
class ModalScope {
public:
    // modal: the window run modally, nullptr for a message box; kind: what
    // it is known by while it runs ("" for none).
    explicit ModalScope(QWidget* modal = nullptr, const QString& kind = QString());
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

// The program's main window: a message or modal window opened while no
// window of the program is active belongs to it.
void setMainWindow(QWidget* window);

// The window a message or modal window belongs to, and stays above: the
// modal window up, else the active window, else the main window; nullptr
// when none is on the screen.
QWidget* modalOwner(const QWidget* modal);

// Whether w runs modally now: a dialog whose call waits for it to close.
bool runsModally(const QWidget* w);

// Whether the message box or modal window that runs now (the innermost one)
// blocks window: every window but the one run modally and the windows it
// owns, from when it begins until the call that runs it returns.
bool blockedByModal(const QWidget* window);

// Whether a window of the kind runs modally now: from the start of its run
// until the run returns, though the window was closed or even deleted on the
// way. Asked of the runs, not of the windows loaded.
bool runsModally(const QString& kind);
// The window of the kind that runs modally, while it is still there.
QWidget* runningOfKind(const QString& kind);

// Whether a close of w waits for a message or dialog to end.
bool closeWaits(const QWidget* w);

}  // namespace vesk::ui
