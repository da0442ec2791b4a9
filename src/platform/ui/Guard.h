#pragma once

// No exception leaves a command or an event handler: it is reported and the
// program goes on with the windows as they were.

#include <QApplication>
#include <exception>
#include <functional>
#include <type_traits>

namespace vesk::ui {

// Shows an exception that a command or handler let out. The default shows
// its text; the program installs one that words database errors.
using ErrorReporter = std::function<void(std::exception_ptr)>;
void setErrorReporter(ErrorReporter reporter);
void reportError(std::exception_ptr error) noexcept;

// Runs work as one command (CommandScope, and db::CommandRead: its reads of
// the log are one); an exception that leaves it is reported. False when one did.
bool guarded(const std::function<void()>& work) noexcept;

// Whether a command of a window (a button's click, an action's trigger)
// stays undone because a message box or a modal window blocks the window:
// every window but the one run modally and those it owns, from when it
// begins until the call that runs it returns. However the command was asked
// (a screen reader presses keys that the mouse and keyboard cannot reach),
// it does not run, and a key it turned on or off is as it was. The close
// key of a window (cmExit) runs: its close waits for the message or dialog,
// as every close does. checked is the key's new state, -1 when not told.
bool commandRefused(const QObject* sender, const QObject* context, int checked);

namespace detail {
inline int checkedArgument() { return -1; }
template <typename First, typename... Rest>
int checkedArgument(const First& first, const Rest&...)
{
    if constexpr (std::is_same_v<First, bool>) return first ? 1 : 0;
    else return -1;
}
}  // namespace detail

// Connects signal to a handler that is run guarded: what the handler throws
// is reported here and never travels through Qt's signal machinery. The
// handler takes the signal's arguments or none. A command of a window that a
// message or modal window blocks does not run (commandRefused).
template <typename Sender, typename Signal, typename Handler>
QMetaObject::Connection connectGuarded(const Sender* sender, Signal signal, const QObject* context, Handler handler)
{
    const QObject* from = sender;
    return QObject::connect(sender, signal, context,
                            [from, context, handler = std::move(handler)](const auto&... args) mutable {
                                if (commandRefused(from, context, detail::checkedArgument(args...))) return;
                                guarded([&] {
                                    if constexpr (std::is_invocable_v<Handler&, decltype(args)...>) handler(args...);
                                    else handler();
                                });
                            });
}

// The application object of the program: every event, and so every slot it
// reaches, runs guarded, as a command that reads the log once. Alt and
// Ctrl+Alt with a letter type nothing anywhere (altKeyDelivery). A screen
// reader's Toggle of a key of a checkable action (a tool button) is a click
// of the key, in every window: the action is triggered, its command runs
// or is refused as a click's, and a refused one leaves key and action as
// they were. Check boxes keep their own Toggle.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;

    // Takes, in place of the report, an error that reached notify: no handler
    // let it out on purpose, so tests fail on it. Empty restores the report.
    using EscapedErrorHandler = std::function<void(QObject* receiver, QEvent* event, std::exception_ptr error)>;
    static void setEscapedErrorHandler(EscapedErrorHandler handler);
};

}  // namespace vesk::ui
