#include "app/Registrations.h"

#include "tables/TabellaCountry.h"
#include "tables/TabellaNote.h"

namespace vesk {

void registerAll()
{
    registerCountryWindow();
    registerNoteAndProvinceWindows();
}

}  // namespace vesk
