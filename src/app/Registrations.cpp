#include "app/Registrations.h"

#include "app/DbUtilities.h"
#include "app/Vesk.h"
#include "contest/Registration.h"
#include "links/Registration.h"
#include "log/Registration.h"
#include "maps/Registration.h"
#include "platform/ui/Registry.h"
#include "stats/Registration.h"
#include "tables/Registration.h"

namespace vesk {

void registerAll(ui::Registry& registry)
{
    using Subsystem = void (*)(ui::Registry&);
    for (Subsystem s :
         {registerApp, registerTables, registerLog, registerStats, registerMaps, registerContest, registerLinks})
        s(registry);
}

void registerAll() { registerAll(ui::Registry::instance()); }

}  // namespace vesk
