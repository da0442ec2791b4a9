#include "platform/ui/WindowKeys.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace vesk::ui {

namespace {

// Tab in a cell's editor: the delegate would open the next cell's editor.
// Seen before the delegate: the edit is kept, the editor closed, and the
// key goes on to the grid, which hands the focus on. One filter serves every
// grid marked by tabLeavesGrid.
const char* const kTabLeaves = "veskTabLeavesGrid";

class TabOutOfEditor : public QObject {
public:
    static void install()
    {
        static QPointer<TabOutOfEditor> filter;  // goes with the application
        if (filter) return;
        filter = new TabOutOfEditor;
        filter->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) return false;
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        // The editor: the ancestor that stands on a marked grid's viewport.
        QWidget* editor = static_cast<QWidget*>(watched);
        QAbstractItemView* view = nullptr;
        for (; editor && !editor->isWindow(); editor = editor->parentWidget()) {
            QWidget* parent = editor->parentWidget();
            view = parent ? qobject_cast<QAbstractItemView*>(parent->parentWidget()) : nullptr;
            if (view && view->viewport() == parent && view->property(kTabLeaves).toBool()) break;
            view = nullptr;
        }
        if (!view) return false;
        QAbstractItemDelegate* delegate = view->itemDelegateForIndex(view->currentIndex());
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
        QKeyEvent leave(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
        QCoreApplication::sendEvent(view, &leave);
        return true;
    }
};

}  // namespace

void tabLeavesGrid(QAbstractItemView* view)
{
    view->setTabKeyNavigation(false);
    view->setProperty(kTabLeaves, true);
    TabOutOfEditor::install();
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
