#include "app/Registrations.h"

#include "app/DbUtilities.h"
#include "log/LogForm.h"
#include "log/LogSearchDialog.h"
#include "log/StampaQsl.h"
#include "tables/TabellaCountry.h"
#include "tables/TabellaNote.h"
#include "tables/TabellaPrefissi.h"

namespace vesk {

void registerAll()
{
    registerDbUtilities();
    registerCountryWindow();
    registerNoteAndProvinceWindows();
    registerPrefixAndStationWindows();
    registerQslLabelWindow();
    registerLogWindows();
    registerLogSearchDialog();
}

}  // namespace vesk
