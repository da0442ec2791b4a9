#include "platform/ui/Guard.h"

#include "platform/db/CommandRead.h"
#include "platform/ui/KeyFilters.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ModalScope.h"

#include <QAbstractButton>
#include <QAction>
#include <QDebug>
#include <QSignalBlocker>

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

// The window a widget belongs to: a menu's is the window it drops from.
const QWidget* windowOf(const QWidget* w)
{
    const QWidget* window = w ? w->window() : nullptr;
    while (window && window->windowType() == Qt::Popup && window->parentWidget())
        window = window->parentWidget()->window();
    return window;
}

// The window whose command a key is: the handler's own, else the key's.
const QWidget* commandWindow(const QObject* sender, const QObject* context)
{
    if (context && context->isWidgetType()) return windowOf(static_cast<const QWidget*>(context));
    if (sender->isWidgetType()) return windowOf(static_cast<const QWidget*>(sender));
    const auto* action = static_cast<const QAction*>(sender);
    if (auto* parent = qobject_cast<QWidget*>(action->parent())) return windowOf(parent);
    for (QObject* o : action->associatedObjects())
        if (o->isWidgetType()) return windowOf(static_cast<QWidget*>(o));
    return nullptr;
}

}  // namespace

bool commandRefused(const QObject* sender, const QObject* context, int checked)
{
    auto* action = qobject_cast<QAction*>(const_cast<QObject*>(sender));
    auto* button = qobject_cast<QAbstractButton*>(const_cast<QObject*>(sender));
    if ((!action && !button) || sender->objectName() == QLatin1String("cmExit")) return false;
    const QWidget* window = commandWindow(sender, context);
    if (!window || !blockedByModal(window)) return false;
    // Turned by the refused press: turned back, once, with nothing told.
    if (checked >= 0) {
        const QSignalBlocker quiet(action ? static_cast<QObject*>(action) : button);
        if (action && action->isCheckable() && action->isChecked() == bool(checked)) action->setChecked(!checked);
        if (button && button->isCheckable() && button->isChecked() == bool(checked)) button->setChecked(!checked);
    }
    return true;
}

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
