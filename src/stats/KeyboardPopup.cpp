#include "stats/KeyboardPopup.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>

namespace vesk::stats {

namespace {

class PopupKey : public QObject {
public:
    explicit PopupKey(QAbstractItemView* view) : QObject(view), view_(view) { view->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F10 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier) return false;
        QWidget* viewport = view_->viewport();
        const QModelIndex current = view_->currentIndex();
        const QPoint at = current.isValid() ? view_->visualRect(current).center() : QPoint(0, 0);
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &menu);
        return true;
    }

private:
    QAbstractItemView* view_;
};

}  // namespace

void popupByKeyboard(QAbstractItemView* view) { new PopupKey(view); }

}  // namespace vesk::stats
