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

// Connects signal to a handler that is run guarded: what the handler throws
// is reported here and never travels through Qt's signal machinery. The
// handler takes the signal's arguments or none.
template <typename Sender, typename Signal, typename Handler>
QMetaObject::Connection connectGuarded(const Sender* sender, Signal signal, const QObject* context, Handler handler)
{
    return QObject::connect(sender, signal, context, [handler = std::move(handler)](const auto&... args) mutable {
        guarded([&] {
            if constexpr (std::is_invocable_v<Handler&, decltype(args)...>) handler(args...);
            else handler();
        });
    });
}

// The application object of the program: every event, and so every slot it
// reaches, runs guarded, as a command that reads the log once. Alt and
// Ctrl+Alt with a letter type nothing anywhere (altKeyDelivery).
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
