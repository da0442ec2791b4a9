#pragma once

// No exception leaves a command or an event handler: it is reported and the
// program goes on with the windows as they were.

#include <QApplication>
#include <exception>
#include <functional>

namespace vesk::ui {

// Shows an exception that a command or handler let out. The default shows
// its text; the program installs one that words database errors.
using ErrorReporter = std::function<void(std::exception_ptr)>;
void setErrorReporter(ErrorReporter reporter);
void reportError(std::exception_ptr error) noexcept;

// Runs work; an exception that leaves it is reported. False when one did.
bool guarded(const std::function<void()>& work) noexcept;

// The application object of the program: every event, and so every slot it
// reaches, runs guarded.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace vesk::ui
