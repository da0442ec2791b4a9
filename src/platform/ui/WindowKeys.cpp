#include "platform/ui/WindowKeys.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace vesk::ui {

namespace {

// Tab in a cell's editor: the delegate would open the next cell's editor.
// Seen before the delegate: the edit is kept, the editor closed, and the
// key goes on to the grid, which hands the focus on.
class TabOutOfEditor : public QObject {
public:
    explicit TabOutOfEditor(QAbstractItemView* view) : QObject(view), view_(view)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) return false;
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        QWidget* editor = static_cast<QWidget*>(watched);
        while (editor && !editor->isWindow() && editor->parentWidget() != view_->viewport())
            editor = editor->parentWidget();
        if (!editor || editor->isWindow()) return false;
        QAbstractItemDelegate* delegate = view_->itemDelegateForIndex(view_->currentIndex());
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
        QKeyEvent leave(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
        QCoreApplication::sendEvent(view_, &leave);
        return true;
    }

private:
    QAbstractItemView* view_;
};

}  // namespace

void tabLeavesGrid(QAbstractItemView* view)
{
    view->setTabKeyNavigation(false);
    new TabOutOfEditor(view);
}

void closesByKeys(QWidget* window)
{
    auto* close = new QAction(window);
    close->setObjectName(QStringLiteral("closeKeys"));
    close->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
    close->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(close, &QAction::triggered, window, &QWidget::close);
    window->addAction(close);
}

}  // namespace vesk::ui
