#include "contest/Registration.h"

#include "common/WindowKinds.h"
#include "platform/ui/Registry.h"

namespace vesk {

void registerContest(ui::Registry& registry)
{
    registry.command(QStringLiteral("cmContest"), [] { ui::WindowRegistry::instance().showNew(kinds::Contest); });
    registry.desktopCode(QStringLiteral("CONTE"), kinds::Contest, 20);
}

}  // namespace vesk
