#include "stats/Registration.h"

#include "common/WindowKinds.h"
#include "platform/ui/Registry.h"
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
}

}  // namespace vesk
