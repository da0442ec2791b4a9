#include "stats/Registration.h"

#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "platform/ui/Registry.h"
#include "stats/AwardWindow.h"
#include "stats/StatSel.h"
#include "stats/reports/PrintReports.h"
#include "stats/worked/WorkedGrids.h"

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
    registerWorkedGrids();
    // A statistics menu item: the selection of its kind, then a new window.
    auto award = [&registry, &windows](const QString& command, const QString& kind, const QString& window,
                                       bool listAll = false) {
        registry.command(command, [&windows, kind, window, listAll] {
            const StatSelResult result = runStatSel(kind);
            if (result.selection == stats::kCancel) return;
            SelectionFilter = result.selection;
            if (listAll) ListAll = qint16(result.listAll);
            windows.showNew(window);
        });
    };
    award(QStringLiteral("cmSField"), QStringLiteral("FIELD"), kinds::SField);
    award(QStringLiteral("cmSQuare"), QStringLiteral("SQUARE"), kinds::SSQuare);
    award(QStringLiteral("cmSPrefissi"), QStringLiteral("PREFISSI"), kinds::SPrefissi);
    award(QStringLiteral("cmContinenti"), QStringLiteral("CONTINENTI"), kinds::SContinenti);
    award(QStringLiteral("cmZone"), QStringLiteral("ZONE"), kinds::SZone);
    award(QStringLiteral("cmSCountry"), QStringLiteral("COUNTRY"), kinds::SCountry, true);
    award(QStringLiteral("cmSProvincie"), QStringLiteral("PROVINCIE"), kinds::SProvincie, true);
    award(QStringLiteral("cmSNote"), QStringLiteral("NOTE"), kinds::SNote);
    registerReports(registry);
}

}  // namespace vesk
