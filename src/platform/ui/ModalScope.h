#pragma once

class QWidget;

namespace vesk::ui {

// While a message box or modal dialog runs, the handler that opened it waits
// on the stack, and it may belong to any window that was shown then. A close
// of such a window (its close key, its close box, another window's request)
// is refused for now, and a deferred delete of it held back; both are made
// once that handler has returned, so that no window is closed or deleted
// under a handler of its own. The modal window itself, and windows opened
// while it runs, close at once.
class ModalScope {
public:
    // modal: the window run modally, nullptr for a message box.
    explicit ModalScope(const QWidget* modal = nullptr);
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

}  // namespace vesk::ui
