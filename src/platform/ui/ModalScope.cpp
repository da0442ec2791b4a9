#include "platform/ui/ModalScope.h"

#include <QApplication>
#include <QEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <list>

namespace vesk::ui {

namespace {

struct Level {
    QPointer<QWidget> modal;  // the window run modally while it is there; none for a message box
    QString kind;
    QList<QPointer<QWidget>> windows;  // shown when it began
    bool running = true;               // false once ended, until its handler has returned
};

// A window whose close or deferred delete was held back.
struct Waiting {
    QPointer<QWidget> window;
    bool close = false;
    bool remove = false;
};

std::list<Level> levels;  // innermost last
QList<Waiting> waiting;

// Whether a level holds w, the innermost that knows it deciding; with
// runningOnly, only the levels still up count.
bool held(const QWidget* w, bool runningOnly)
{
    for (auto l = levels.rbegin(); l != levels.rend(); ++l) {
        if (runningOnly && !l->running) continue;
        // Its close is how the dialog that runs it ends.
        if (l->modal == w) return false;
        for (const auto& shown : l->windows)
            if (shown == w) return true;
    }
    return false;
}

// The innermost run of the kind still up.
const Level* runOf(const QString& kind)
{
    if (kind.isEmpty()) return nullptr;
    for (auto l = levels.rbegin(); l != levels.rend(); ++l)
        if (l->running && l->kind == kind) return &*l;
    return nullptr;
}

// Makes what is no longer held back: each close once no message or dialog is
// up over its window, each delete once no handler waits on one either.
void release()
{
    QList<Waiting> due;
    for (auto it = waiting.begin(); it != waiting.end();) {
        const Waiting now{it->window, it->close && !held(it->window, true), it->remove && !held(it->window, false)};
        it->close &= !now.close;
        it->remove &= !now.remove;
        if (it->window && (it->close || it->remove)) ++it;
        else it = waiting.erase(it);
        if (now.window && (now.close || now.remove)) due.append(now);
    }
    for (const Waiting& d : due) {
        if (d.close && d.window) d.window->close();
        if (d.remove && d.window) delete d.window.data();
    }
}

// Ends a level once the handler that opened it has returned to its event
// loop: where a deleteLater() called at its end deletes.
class LevelEnd : public QObject {
public:
    explicit LevelEnd(std::list<Level>::iterator level) : level_(level) { deleteLater(); }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::DeferredDelete) return QObject::event(e);
        levels.erase(level_);
        delete this;
        release();
        return true;
    }

private:
    std::list<Level>::iterator level_;
};

// Sees every close and deferred delete before the window and the window
// registry do.
class Holder : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool close = event->type() == QEvent::Close, remove = event->type() == QEvent::DeferredDelete;
        if ((!close && !remove) || !watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        if (!held(w, close)) return false;
        event->ignore();
        for (Waiting& entry : waiting)
            if (entry.window == w) {
                entry.close |= close;
                entry.remove |= remove;
                return true;
            }
        waiting.append({w, close, remove});
        return true;
    }
};

QPointer<QWidget> mainWindow;

bool onScreen(const QWidget* w) { return w && w->isVisible() && !w->isMinimized(); }

// The menu bars of the windows a run blocks let go of their item: an item
// without a drop-down whose command opened the run (by its key or a click)
// stays highlighted, and says it has the focus, until the command returns.
// Such an item lets go when the pointer leaves the bar; an open drop-down
// Qt closes itself as the run begins.
void releaseMenuBars()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !blockedByModal(window)) continue;
        for (QMenuBar* bar : window->findChildren<QMenuBar*>()) {
            if (!bar->activeAction()) continue;
            QEvent left(QEvent::Leave);
            QCoreApplication::sendEvent(bar, &left);
        }
    }
}

}  // namespace

ModalScope::ModalScope(QWidget* modal, const QString& kind)
{
    Level level{modal, kind, {}};
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        static QPointer<Holder> holder;
        if (!holder) {
            holder = new Holder(app);
            app->installEventFilter(holder);
        }
        // A message box has no handler of ours: its answer closes it.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != modal && w->isVisible() && !qobject_cast<QMessageBox*>(w)) level.windows.append(w);
    }
    levels.push_back(std::move(level));
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) releaseMenuBars();
}

ModalScope::~ModalScope()
{
    // The innermost level still up is this one.
    auto level = std::prev(levels.end());
    while (!level->running) --level;
    level->running = false;
    new LevelEnd(level);
}

void setMainWindow(QWidget* window) { mainWindow = window; }

QWidget* modalOwner(const QWidget* modal)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    for (QWidget* w : {QApplication::activeModalWidget(), QApplication::activeWindow(), mainWindow.data()}) {
        QWidget* window = w ? w->window() : nullptr;
        if (window != modal && onScreen(window)) return window;
    }
    return nullptr;
}

bool runsModally(const QWidget* w)
{
    for (const Level& l : levels)
        if (l.running && l.modal == w) return true;
    return false;
}

bool blockedByModal(const QWidget* window)
{
    for (auto l = levels.rbegin(); l != levels.rend(); ++l) {
        if (!l->running) continue;
        // A message box has nothing of the program's own; a window gone
        // before its run returned owns nothing any more.
        if (!l->modal) return true;
        for (const QWidget* w = window; w; w = w->parentWidget())
            if (w == l->modal) return false;
        return true;
    }
    return false;
}

bool runsModally(const QString& kind) { return runOf(kind); }

QWidget* runningOfKind(const QString& kind)
{
    const Level* l = runOf(kind);
    return l ? l->modal.data() : nullptr;
}

bool closeWaits(const QWidget* w)
{
    for (const Waiting& entry : waiting)
        if (entry.window == w && entry.close) return true;
    return false;
}

}  // namespace vesk::ui
