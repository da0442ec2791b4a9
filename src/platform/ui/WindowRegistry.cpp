/*
 * Keeps the window kinds, each built by a factory, and the loaded windows in load order. Windows
 * built by a factory go through make(), which sets them to delete on close, tracks them, maps them
 * to their kind, filters their close events and sets their kind's open flag. The filter hands each
 * Close to the window itself and, when it is accepted, clears the kind's flag and drops a shared
 * window so that the next request builds a new one. FrontOnceShown is a helper that deletes itself
 * once it has raised a window after the others were exposed. closeAll, unload and whyRefused read
 * a refusal text that windows store as a property.
 */
#include "platform/ui/WindowRegistry.h"

#include "platform/ui/ModalScope.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>
#include <QWindow>
#include <algorithm>

namespace vesk::ui {

namespace {

// Why a window refused its last close, as it said.
const char* const kRefusal = "veskCloseRefusal";

// Waits for the windows shown with a window to be exposed (or hidden, or
// gone), then brings that window to the front.
class FrontOnceShown : public QObject {
public:
    // Parented to front, so the helper and its timer go when front is deleted.
    FrontOnceShown(QWidget* front, const QList<QWidget*>& shown) : QObject(front), front_(front)
    {
        for (QWidget* w : shown) {
            // Windows that are null, hidden, already exposed or listed twice are not waited for.
            if (!waiting(w) || waiting_.contains(w)) continue;
            waiting_ << w;
            w->installEventFilter(this);
            // Expose arrives at the native window and Hide at the widget, so both are filtered;
            // waiting() has already checked that the handle exists.
            w->windowHandle()->installEventFilter(this);
            connect(w, &QObject::destroyed, this, [this](QObject* gone) {
                waiting_.removeAll(gone);
                frontLater();
            });
        }
        // With nothing to wait for, for example an empty list, this fronts the window and deletes
        // the helper right away.
        frontIfShown();
        // A window the screen never shows (minimized, or so the window
        // manager chose) holds it back no longer than that.
        QTimer::singleShot(kLongestWaitMs, this, [this] {
            waiting_.clear();
            frontIfShown();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose || event->type() == QEvent::Hide) {
            // Every waiting window is checked again, not just the watched one, since an event can
            // settle more than one.
            waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(),
                                          [](QObject* w) { return !waiting(static_cast<QWidget*>(w)); }),
                           waiting_.end());
            frontLater();
        }
        // Only observes: the event always goes on to its target.
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr int kLongestWaitMs = 2000;

    static bool waiting(const QWidget* w)
    {
        return w && w->isVisible() && w->windowHandle() && !w->windowHandle()->isExposed();
    }

    // Once the event that ended the wait has reached its window.
    void frontLater()
    {
        // Queued so that the event that ended the wait finishes reaching its window before front
        // is raised.
        if (waiting_.isEmpty())
            QMetaObject::invokeMethod(
                this, [this] { frontIfShown(); }, Qt::QueuedConnection);
    }

    void frontIfShown()
    {
        // done_ stops a second fronting when several queued calls or the timer arrive before
        // deleteLater takes effect.
        if (!waiting_.isEmpty() || done_) return;
        done_ = true;
        if (front_->isVisible()) {
            QEvent front(WindowRegistry::frontEvent());
            QCoreApplication::sendEvent(front_, &front);
            front_->raise();
            front_->activateWindow();
        }
        deleteLater();
    }

    QWidget* front_;
    QList<QObject*> waiting_;
    bool done_ = false;
};

}  // namespace

WindowRegistry& WindowRegistry::instance()
{
    // Allocated on the first call and never deleted, so the reference stays valid for the whole
    // run.
    static WindowRegistry* registry = new WindowRegistry;
    return *registry;
}

// Registering a kind again replaces its factory.
void WindowRegistry::registerKind(const QString& kind, Factory factory) { factories_.insert(kind, std::move(factory)); }

QStringList WindowRegistry::kinds() const
{
    // QHash keys come in no fixed order, hence the sort.
    QStringList out = factories_.keys();
    out.sort();
    return out;
}

QWidget* WindowRegistry::make(const QString& kind)
{
    const auto f = factories_.find(kind);
    if (f == factories_.end()) return nullptr;
    // A factory may return nullptr; nothing is then recorded and nullptr goes back to the caller.
    QWidget* w = (*f)();
    if (w) {
        w->setAttribute(Qt::WA_DeleteOnClose);
        track(w);
        kinds_.insert(w, kind);
        // Lets eventFilter see each Close before the window does.
        w->installEventFilter(this);
        connect(w, &QObject::destroyed, this, [this, w] { kinds_.remove(w); });
        setOpen(kind, true);
    }
    return w;
}

QWidget* WindowRegistry::shared(const QString& kind)
{
    // shared_ holds QPointers, so a deleted shared window reads as nullptr and a new one is made.
    if (QWidget* w = sharedIfLoaded(kind)) return w;
    QWidget* w = make(kind);
    if (w) shared_.insert(kind, w);
    return w;
}

QWidget* WindowRegistry::sharedIfLoaded(const QString& kind) const
{
    const QPointer<QWidget> w = shared_.value(kind);
    return w.data();
}

QWidget* WindowRegistry::showShared(const QString& kind)
{
    QWidget* w = shared(kind);
    if (w) {
        w->show();
        w->raise();
        w->activateWindow();
    }
    return w;
}

QWidget* WindowRegistry::createNew(const QString& kind) { return make(kind); }

QWidget* WindowRegistry::showNew(const QString& kind)
{
    QWidget* w = make(kind);
    if (w) w->show();
    return w;
}

void WindowRegistry::frontOnceShown(QWidget* front, const QList<QWidget*>& shown) { new FrontOnceShown(front, shown); }

QEvent::Type WindowRegistry::frontEvent()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void WindowRegistry::track(QWidget* w)
{
    // A linear scan that skips a window already tracked, so each one appears once in order_.
    for (const auto& p : order_)
        if (p == w) return;
    order_.append(w);
}

QString WindowRegistry::kindOf(const QWidget* w) const { return kinds_.value(w); }

void WindowRegistry::setOpen(const QString& kind, bool open)
{
    if (open) open_.insert(kind);
    else open_.remove(kind);
}

// A close event is delivered here first, so that the flag follows the
// window's own answer.
bool WindowRegistry::eventFilter(QObject* watched, QEvent* event)
{
    // delivering_ stops re-entry: the sendEvent below passes through this same filter again.
    if (event->type() != QEvent::Close || delivering_.contains(watched)) return false;
    const auto k = kinds_.constFind(static_cast<QWidget*>(watched));
    if (k == kinds_.constEnd()) return false;
    const QString kind = *k;
    delivering_.insert(watched);
    // The window's own close handler decides, and may ignore the event.
    QCoreApplication::sendEvent(watched, event);
    delivering_.remove(watched);
    if (event->isAccepted()) {
        setOpen(kind, false);
        // On its way out: the next request for the kind loads a new one.
        if (shared_.value(kind) == watched) shared_.remove(kind);
    }
    // Consumed, so Qt does not deliver the Close a second time.
    return true;
}

QList<QWidget*> WindowRegistry::loaded() const
{
    QList<QWidget*> out;
    for (const auto& p : order_)
        if (p) out.append(p.data());
    return out;
}

bool WindowRegistry::closeAll(const QList<QWidget*>& except, QWidget** refused)
{
    // A snapshot of the list, so windows deleted while they close do not disturb the loop.
    for (QWidget* w : loaded()) {
        if (except.contains(w)) continue;
        QPointer<QWidget> guard(w);
        // Clears the previous refusal, so whyRefused reports only this close's answer.
        w->setProperty(kRefusal, QVariant());
        // A false close() on a window that has since been destroyed still counts as closed.
        if (!w->close() && guard) {
            if (refused) *refused = w;
            return false;
        }
    }
    return true;
}

void WindowRegistry::refuseClose(QCloseEvent* event, QWidget* w, const QString& why)
{
    event->ignore();
    w->setProperty(kRefusal, why);
}

QString WindowRegistry::whyRefused(const QWidget* w)
{
    const QString said = w->property(kRefusal).toString();
    if (!said.isEmpty()) return said;
    if (closeWaits(w))
        return QStringLiteral(
            "Si chiuderà alla risposta al messaggio o alla chiusura della finestra "
            "di dialogo aperta sopra di essa.");
    return QStringLiteral("La finestra non ha accettato la chiusura.");
}

bool WindowRegistry::unload(QWidget* w)
{
    QPointer<QWidget> guard(w);
    if (!w->close() && guard) return false;
    // A delete-on-close window would otherwise go only on a later pass of the event loop; if close
    // already destroyed it, the guard is null and the delete does nothing.
    delete guard.data();
    return true;
}

void WindowRegistry::reset()
{
    // Deleted without close events, so no window can refuse; each deletion's destroyed handler
    // also drops its kinds_ entry.
    for (QWidget* w : loaded()) delete w;
    order_.clear();
    shared_.clear();
    factories_.clear();
    kinds_.clear();
    open_.clear();
}

}  // namespace vesk::ui
