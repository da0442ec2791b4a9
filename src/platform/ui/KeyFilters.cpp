#include "platform/ui/KeyFilters.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

namespace vesk::ui {

namespace {

// Leaves a field's claim on a key unmade when a command of its window has the
// key: the shortcut then runs.
class ShortcutsFirst : public QObject {
public:
    explicit ShortcutsFirst(QWidget* window) : QObject(window), window_(window)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType()) return false;
        if (static_cast<QWidget*>(watched)->window() != window_) return false;
        const QKeySequence typed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (const QAction* a : window_->findChildren<QAction*>())
            if (a->isEnabled() && a->shortcuts().contains(typed)) return true;
        return false;
    }

private:
    QWidget* window_;
};

}  // namespace

void shortcutsOverFields(QWidget* window) { new ShortcutsFirst(window); }

void KeyFilter::install(QWidget* w, KeyRoutine routine) { w->installEventFilter(new KeyFilter(w, std::move(routine))); }

bool KeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    int code = 0;
    if (key->key() == Qt::Key_Backspace) code = 8;
    else if (text.size() == 1 && text[0].isPrint()) code = text[0].unicode();
    else return false;
    const int out = routine_(code);
    if (out == code) return false;
    if (out == 0) return true;  // dropped
    const QChar c(out);
    QKeyEvent replacement(QEvent::KeyPress, key->key(), key->modifiers(), QString(c), key->isAutoRepeat(),
                          key->count());
    // Deliver the changed key past this filter.
    watched->removeEventFilter(this);
    QCoreApplication::sendEvent(watched, &replacement);
    watched->installEventFilter(this);
    return true;
}

namespace {

class EnterFilter : public QObject {
public:
    EnterFilter(QAbstractItemView* view, std::function<void(const QModelIndex&)> open)
        : QObject(view), view_(view), open_(std::move(open))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        const QModelIndex current = view_->currentIndex();
        if (!current.isValid()) return false;
        open_(current);
        return true;
    }

private:
    QAbstractItemView* view_;
    std::function<void(const QModelIndex&)> open_;
};

}  // namespace

void onEnter(QAbstractItemView* view, std::function<void(const QModelIndex&)> open)
{
    view->installEventFilter(new EnterFilter(view, std::move(open)));
}

}  // namespace vesk::ui
