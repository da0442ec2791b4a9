#include "stats/Registration.h"

#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "platform/ui/Registry.h"
#include "stats/AwardWindow.h"
#include "stats/StatSel.h"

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
    registry.command(QStringLiteral("cmSField"), [&windows] {
        const StatSelResult result = runStatSel(QStringLiteral("FIELD"));
        if (result.selection == stats::kCancel) return;
        SelectionFilter = result.selection;
        windows.showNew(kinds::SField);
    });
}

}  // namespace vesk
