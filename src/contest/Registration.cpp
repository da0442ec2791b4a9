#include "contest/Registration.h"

#include "common/WindowKinds.h"
#include "contest/CheckCallContest.h"
#include "contest/Contest.h"
#include "contest/ContestNewQso.h"
#include "contest/ContestQso.h"
#include "contest/ContestSearch.h"
#include "contest/StatContest.h"
#include "platform/ui/Registry.h"

namespace vesk {

void registerContestWindows()
{
    registerContestHeader();
    registerContestSearch();
    registerContestQso();
    registerContestNewQso();
    registerCheckCallContest();
    contest::registerContestScoring();
}

void registerContest(ui::Registry& registry)
{
    registerContestWindows();
    // Each click a new header window; the saved desktop shows the shared one.
    registry.command(QStringLiteral("cmContest"), [] { ui::WindowRegistry::instance().showNew(kinds::Contest); });
    registry.desktopCode(QStringLiteral("CONTE"), kinds::Contest, 20);
}

}  // namespace vesk
