#include "app/Registrations.h"

#include "log/StampaQsl.h"
#include "tables/TabellaCountry.h"
#include "tables/TabellaNote.h"
#include "tables/TabellaPrefissi.h"

namespace vesk {

void registerAll()
{
    registerCountryWindow();
    registerNoteAndProvinceWindows();
    registerPrefixAndStationWindows();
    registerQslLabelWindow();
}

}  // namespace vesk
