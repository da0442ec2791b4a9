#include "platform/ui/WindowRegistry.h"

namespace vesk::ui {

WindowRegistry& WindowRegistry::instance()
{
    static WindowRegistry* registry = new WindowRegistry;
    return *registry;
}

void WindowRegistry::registerKind(const QString& kind, Factory factory) { factories_.insert(kind, std::move(factory)); }

QWidget* WindowRegistry::make(const QString& kind)
{
    const auto f = factories_.find(kind);
    if (f == factories_.end()) return nullptr;
    QWidget* w = (*f)();
    if (w) {
        w->setAttribute(Qt::WA_DeleteOnClose);
        track(w);
    }
    return w;
}

QWidget* WindowRegistry::shared(const QString& kind)
{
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

void WindowRegistry::track(QWidget* w)
{
    for (const auto& p : order_)
        if (p == w) return;
    order_.append(w);
}

QList<QWidget*> WindowRegistry::loaded() const
{
    QList<QWidget*> out;
    for (const auto& p : order_)
        if (p) out.append(p.data());
    return out;
}

bool WindowRegistry::closeAll(const QList<QWidget*>& except)
{
    for (QWidget* w : loaded()) {
        if (except.contains(w)) continue;
        QPointer<QWidget> guard(w);
        if (!w->close() && guard) return false;
    }
    return true;
}

void WindowRegistry::reset()
{
    for (QWidget* w : loaded()) delete w;
    order_.clear();
    shared_.clear();
    factories_.clear();
}

}  // namespace vesk::ui
