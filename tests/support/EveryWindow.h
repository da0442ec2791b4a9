#pragma once

// Every window the program has, each as the operator opens it: what the tests
// that go through all of them share.

#include "app/Registrations.h"
#include "app/Vesk.h"
#include "common/SharedState.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowRegistry.h"
#include "support/Seams.h"

#include <memory>

namespace vesk::test {

// The seams with the log the seed makes, every subsystem registered, a
// contest for the contest windows to open on; a window that a command runs
// modally is only shown.
inline void installEveryWindow(Seams& seams, const Seams::Options& options)
{
    seams.install(options);
    registerAll();
    ContestDate = QStringLiteral("04/05/2024");
    ContestBanda = QStringLiteral("  2 m");
    ContestNome = QStringLiteral("Marconi");
    ContestLocator = QStringLiteral("JN61FW");
    ui::setModalHandler([](QWidget* w) { w->show(); });
}

inline void removeEveryWindow(Seams& seams)
{
    ui::setModalHandler({});
    seams.remove();
}

// A window of the kind, or for no kind the main window (kept in main), shown.
inline QWidget* showWindowOf(const QString& kind, std::unique_ptr<Vesk>& main)
{
    QWidget* w = nullptr;
    if (kind.isEmpty()) {
        main = std::make_unique<Vesk>();
        w = main.get();
    } else {
        w = ui::WindowRegistry::instance().createNew(kind);
    }
    if (w) w->show();
    return w;
}

}  // namespace vesk::test
