#include "platform/ui/ModalScope.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace vesk::ui {

namespace {

struct Level {
    const QWidget* modal;
    QList<QPointer<QWidget>> windows;  // shown when it began
};

std::vector<Level> levels;         // innermost last
QList<QPointer<QWidget>> waiting;  // windows whose close was refused

// Closes a window once the code that runs now has returned to its event loop:
// where a deleteLater() called now would delete.
class LaterClose : public QObject {
public:
    explicit LaterClose(QWidget* w) : target_(w) { deleteLater(); }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::DeferredDelete) return QObject::event(e);
        const QPointer<QWidget> target = target_;
        delete this;
        if (target) target->close();
        return true;
    }

private:
    QPointer<QWidget> target_;
};

// Sees every close before the window and the window registry do.
class CloseFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close || !watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        if (!ModalScope::holds(w)) return false;
        event->ignore();
        if (!waiting.contains(w)) waiting.append(w);
        return true;
    }
};

}  // namespace

ModalScope::ModalScope(const QWidget* modal)
{
    Level level{modal, {}};
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        static QPointer<CloseFilter> filter;
        if (!filter) {
            filter = new CloseFilter(app);
            app->installEventFilter(filter);
        }
        // A message box has no handler of ours: its answer closes it.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != modal && w->isVisible() && !qobject_cast<QMessageBox*>(w)) level.windows.append(w);
    }
    levels.push_back(std::move(level));
}

ModalScope::~ModalScope()
{
    levels.pop_back();
    for (auto it = waiting.begin(); it != waiting.end();) {
        if (*it && holds(*it)) {
            ++it;
            continue;
        }
        if (*it) new LaterClose(*it);
        it = waiting.erase(it);
    }
}

bool ModalScope::holds(const QWidget* w)
{
    for (auto l = levels.rbegin(); l != levels.rend(); ++l) {
        // Its close is how the dialog that runs it ends.
        if (l->modal == w) return false;
        for (const auto& shown : l->windows)
            if (shown == w) return true;
    }
    return false;
}

}  // namespace vesk::ui
