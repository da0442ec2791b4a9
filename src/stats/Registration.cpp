#include "stats/Registration.h"

#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "platform/ui/Registry.h"
#include "stats/AwardWindow.h"
#include "stats/StatSel.h"
#include "stats/reports/PrintReports.h"

namespace vesk {

void registerStats(ui::Registry& registry)
{
    auto& windows = ui::WindowRegistry::instance();
    registry.command(QStringLiteral("cmHrd"), [&windows] { windows.showShared(kinds::Hrd); });
    registry.command(QStringLiteral("cmHrdMode"), [&windows] { windows.showShared(kinds::HrdMode); });
    registry.desktopCode(QStringLiteral("HRD  "), kinds::Hrd, 40);
    registry.desktopCode(QStringLiteral("HRDMO"), kinds::HrdMode, 50);
    registerStatSel();
    registerAwardWindows();
    // A statistics menu item: the selection of its kind, then a new window.
    auto award = [&registry, &windows](const QString& command, const QString& kind, const QString& window) {
        registry.command(command, [&windows, kind, window] {
            const StatSelResult result = runStatSel(kind);
            if (result.selection == stats::kCancel) return;
            SelectionFilter = result.selection;
            windows.showNew(window);
        });
    };
    award(QStringLiteral("cmSField"), QStringLiteral("FIELD"), kinds::SField);
    award(QStringLiteral("cmContinenti"), QStringLiteral("CONTINENTI"), kinds::SContinenti);
    registerReports(registry);
}

}  // namespace vesk
