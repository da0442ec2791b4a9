#include "platform/ui/Guard.h"

#include "platform/db/CommandRead.h"
#include "platform/ui/KeyFilters.h"
#include "platform/ui/Messages.h"

#include <QDebug>

namespace vesk::ui {

namespace {

ErrorReporter reporter;
bool reporting = false;
GuardedApplication::EscapedErrorHandler escapedErrorHandler;

void showText(std::exception_ptr error)
{
    QString what;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = QString::fromLocal8Bit(e.what());
    } catch (...) {
        what = QStringLiteral("errore sconosciuto");
    }
    msgBox(QStringLiteral("Errore imprevisto: %1").arg(what), Buttons::Ok, Icon::Critical);
}

}  // namespace

void setErrorReporter(ErrorReporter r) { reporter = std::move(r); }

void reportError(std::exception_ptr error) noexcept
{
    // A failure while the message of another one is up is only logged: one
    // box at a time, and no report of a report.
    if (reporting) {
        qWarning("vesk: error while reporting an error");
        return;
    }
    reporting = true;
    try {
        if (reporter) reporter(error);
        else showText(error);
    } catch (...) {
        qWarning("vesk: an error could not be reported");
    }
    reporting = false;
}

bool guarded(const std::function<void()>& work) noexcept
{
    const CommandScope command;
    const db::CommandRead read;
    try {
        work();
        return true;
    } catch (...) {
        reportError(std::current_exception());
        return false;
    }
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    // Each event is a command: its reads of the log are one.
    const db::CommandRead read;
    try {
        switch (altKeyDelivery(receiver, event)) {
        case AltKey::AsItIs: break;
        case AltKey::Dropped: return true;
        case AltKey::WithoutText: {
            const auto plain = withoutText(static_cast<QKeyEvent*>(event));
            const bool taken = QApplication::notify(receiver, plain.get());
            event->setAccepted(plain->isAccepted());
            return taken;
        }
        }
        return QApplication::notify(receiver, event);
    } catch (...) {
        // The last net: a handler let an error out. Logged, so that the
        // handler gets its own guard.
        qCritical("vesk: an error reached the event loop (%s, event %d)",
                  receiver ? receiver->metaObject()->className() : "?", int(event->type()));
        if (escapedErrorHandler) escapedErrorHandler(receiver, event, std::current_exception());
        else reportError(std::current_exception());
        return false;
    }
}

void GuardedApplication::setEscapedErrorHandler(EscapedErrorHandler handler)
{
    escapedErrorHandler = std::move(handler);
}

}  // namespace vesk::ui
