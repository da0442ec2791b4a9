#include "platform/ui/Registry.h"

#include "platform/ui/Guard.h"

#include <algorithm>

namespace vesk::ui {

Registry& Registry::instance()
{
    static Registry* registry = new Registry;
    return *registry;
}

void Registry::window(const QString& kind, WindowRegistry::Factory factory)
{
    WindowRegistry::instance().registerKind(kind, std::move(factory));
}

void Registry::command(const QString& name, std::function<void()> run)
{
    if (run) commands_.insert(name, std::move(run));
    else commands_.remove(name);
}

void Registry::desktopCode(const QString& code, const QString& kind, int rank)
{
    desktop_.erase(
        std::remove_if(desktop_.begin(), desktop_.end(), [&](const DesktopCode& c) { return c.code == code; }),
        desktop_.end());
    desktop_.append({code, kind, rank});
    std::stable_sort(desktop_.begin(), desktop_.end(),
                     [](const DesktopCode& a, const DesktopCode& b) { return a.rank < b.rank; });
}

bool Registry::run(const QString& name) const
{
    const auto c = commands_.constFind(name);
    if (c == commands_.constEnd()) return false;
    const auto copy = *c;  // a command may replace itself
    guarded(copy);
    return true;
}

QList<DesktopCode> Registry::desktopCodes() const { return desktop_; }

void Registry::reset()
{
    commands_.clear();
    desktop_.clear();
    WindowRegistry::instance().reset();
}

}  // namespace vesk::ui
