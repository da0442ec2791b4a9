#include "log/Registration.h"

#include "common/WindowKinds.h"
#include "log/LogForm.h"
#include "log/LogSearchDialog.h"
#include "log/StampaQsl.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Registry.h"

namespace vesk {

void registerLog(ui::Registry& registry)
{
    registerLogWindows();
    registerLogSearchDialog();
    registerQslLabelWindow();

    auto& windows = ui::WindowRegistry::instance();
    registry.command(QStringLiteral("cmLog"), [&windows] { windows.showNew(kinds::Log); });
    registry.command(QStringLiteral("cmOldQso"), [&windows] { windows.showShared(kinds::OldQso); });
    registry.command(QStringLiteral("cmOldQsoLocator"), [&windows] { windows.showShared(kinds::OldQsoLocator); });
    registry.command(QStringLiteral("cmQslStampa"), [] {
        if (QWidget* w = ui::sharedToRun(kinds::StampaQsl)) ui::showModal(w);
    });

    registry.desktopCode(QStringLiteral("LOG  "), kinds::Log, 10);
    registry.desktopCode(QStringLiteral("OLDQS"), kinds::OldQso, 90);
    registry.desktopCode(QStringLiteral("OLQSL"), kinds::OldQsoLocator, 100);
}

}  // namespace vesk
