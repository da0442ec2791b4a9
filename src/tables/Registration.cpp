#include "tables/Registration.h"

#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Registry.h"
#include "tables/TabellaCountry.h"
#include "tables/TabellaNote.h"
#include "tables/TabellaPrefissi.h"

namespace vesk {

void registerTables(ui::Registry& registry)
{
    registerCountryWindow();
    registerNoteAndProvinceWindows();
    registerPrefixAndStationWindows();

    auto& windows = ui::WindowRegistry::instance();
    registry.command(QStringLiteral("cmPrefissi"), [&windows] {
        setPrefixPick(PickerState::Idle);
        windows.showShared(kinds::TabellaPrefissi);
    });
    registry.command(QStringLiteral("cmCountry"), [&windows] { windows.showShared(kinds::TabellaCountry); });
    registry.command(QStringLiteral("cmProvincie"), [&windows] { windows.showShared(kinds::TabellaProvincie); });
    registry.command(QStringLiteral("cmNoteHelp"), [&windows] { windows.showShared(kinds::TabellaNote); });
    registry.command(QStringLiteral("cmUtente"), [] {
        if (QWidget* w = ui::sharedToRun(kinds::User)) ui::showModal(w);
    });
    registry.command(requests::PrefixPicker, showPrefixPicker);
}

}  // namespace vesk
