#include "platform/ui/Guard.h"

#include "platform/db/CommandRead.h"
#include "platform/ui/KeyFilters.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ModalScope.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionEvent>
#include <QDebug>
#include <QPointer>
#include <QSignalBlocker>
#include <QToolButton>
#include <utility>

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

// A key of a checkable action (a tool button, the action its default): a
// screen reader's Toggle turns the key alone, and the key its action, which
// is not triggered, so its command would not run. Such a turn is taken as a
// click: undone, and the action triggered. As any command of a key, it is
// refused while a message or modal window blocks the key's window.
class KeyTurns : public QObject {
public:
    explicit KeyTurns(QToolButton* key) : QObject(key), key_(key)
    {
        connectGuarded(key, &QAbstractButton::toggled, this, [this](bool checked) { turned(checked); });
    }

    // The action tells the key of a change: the key turned first when it is
    // at the action's state already (a click, its shortcut or the program
    // turn the action, and the key follows).
    void told(QAction* action) { ledBy_ = key_->isChecked() == action->isChecked() ? action : nullptr; }

private:
    void turned(bool checked)
    {
        QAction* action = std::exchange(ledBy_, nullptr);
        // Turned with its action, or turned back meanwhile (a refused command
        // on the action's toggle).
        if (!action || action != key_->defaultAction() || action->isChecked() != checked) return;
        {
            const QSignalBlocker quiet(key_);
            key_->setChecked(!checked);
        }
        ledBy_ = nullptr;  // the turn back led the action too
        action->trigger();
    }

    QToolButton* key_;
    QPointer<QAction> ledBy_;
};

void noteKeyChange(QObject* receiver, QEvent* event)
{
    auto* key = qobject_cast<QToolButton*>(receiver);
    QAction* action = key ? key->defaultAction() : nullptr;
    if (!action || static_cast<QActionEvent*>(event)->action() != action || !action->isCheckable()) return;
    auto* turns = key->findChild<KeyTurns*>(QString(), Qt::FindDirectChildrenOnly);
    if (!turns) turns = new KeyTurns(key);
    turns->told(action);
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
        if (event->type() == QEvent::ActionChanged) noteKeyChange(receiver, event);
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
