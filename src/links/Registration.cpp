#include "links/Registration.h"

#include "common/WindowKinds.h"
#include "links/ClusterWindow.h"
#include "links/FT736.h"
#include "links/WWConv.h"
#include "platform/ui/Registry.h"

namespace vesk {

void registerLinks(ui::Registry& registry)
{
    auto& windows = ui::WindowRegistry::instance();
    registerClusterWindows();
    registerWWConv();
    registerFT736();
    // The cluster-radio item: the serial cluster, else the convers chat, else nothing.
    registry.command(QStringLiteral("cmTNC"), [&windows] {
        if (!TNCOpen) windows.showShared(kinds::TNC);
        else if (!WWConvOpen) windows.showShared(kinds::WWConv);
    });
    registry.command(QStringLiteral("cmDXClusterTelnet"), [&windows] { windows.showShared(kinds::TNCtelnet); });
    registry.command(QStringLiteral("cmWWConv"), [&windows] { windows.showShared(kinds::WWConv); });
    registry.command(QStringLiteral("cmFT736"), [&windows] { windows.showShared(kinds::FT736); });
    registry.desktopCode(QStringLiteral("FT736"), kinds::FT736, 30);
    registry.desktopCode(QStringLiteral("TNC  "), kinds::TNC, 60);
    registry.desktopCode(QStringLiteral("TNCTE"), kinds::TNCtelnet, 70);
    registry.desktopCode(QStringLiteral("WWCON"), kinds::WWConv, 80);
}

}  // namespace vesk
