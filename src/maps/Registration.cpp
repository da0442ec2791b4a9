#include "maps/Registration.h"

#include "common/WindowKinds.h"
#include "maps/MainMap.h"
#include "maps/MappaSquare.h"
#include "platform/ui/Registry.h"

namespace vesk {

void registerMaps(ui::Registry& registry)
{
    ui::WindowRegistry::instance().registerKind(kinds::MappaSquare, [] { return new MappaSquare; });
    auto onMap = [&registry](const QString& command, void (maps::MainMap::*run)()) {
        registry.command(command, [run] {
            if (maps::MainMap* map = maps::MainMap::instance()) (map->*run)();
        });
    };
    onMap(QStringLiteral("cmZoom150"), &maps::MainMap::zoomIn);
    onMap(QStringLiteral("cmZoom1"), &maps::MainMap::zoomOne);
    onMap(QStringLiteral("cmZoom50"), &maps::MainMap::zoomOut);
    onMap(QStringLiteral("cmFitWindow"), &maps::MainMap::fitWindow);
    onMap(QStringLiteral("cmPrint"), &maps::MainMap::print);
    onMap(QStringLiteral("cmCoordinate"), &maps::MainMap::toggleReadout);
}

}  // namespace vesk
