#pragma once

namespace vesk {
namespace ui {
class Registry;
}

// The square map window and the commands of the "Mappa" menu.
void registerMaps(ui::Registry& registry);

}  // namespace vesk
