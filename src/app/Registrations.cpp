#include "app/Registrations.h"

#include "tables/TabellaCountry.h"

namespace vesk {

void registerAll()
{
    registerCountryWindow();
}

}  // namespace vesk
