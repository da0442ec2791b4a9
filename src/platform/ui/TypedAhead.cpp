#include "platform/ui/TypedAhead.h"

#include "platform/ui/KeyFilters.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace vesk::ui {

TypedAheadGuard::TypedAheadGuard()
{
    shown_.start();
    QCoreApplication::instance()->installEventFilter(this);
}

TypedAheadGuard::~TypedAheadGuard() { QCoreApplication::instance()->removeEventFilter(this); }

bool TypedAheadGuard::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::WindowActivate:
        // The box has come up, or has the keyboard now: the pause starts again.
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) shown_.start();
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride: break;
    default: return false;
    }
    // A key reaches a window first and then its widget: the widget decides.
    if (!watched->isWidgetType()) return false;
    const QWidget* box = QApplication::activeModalWidget();
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (box && static_cast<QWidget*>(watched)->window() == box && shown_.elapsed() >= kPauseMs && !typesCharacter(key))
        return false;
    // Taken here: an accepted override keeps the key from any shortcut, and
    // the key itself goes nowhere.
    event->accept();
    return true;
}

}  // namespace vesk::ui
