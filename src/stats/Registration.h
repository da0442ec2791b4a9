#pragma once

namespace vesk {
namespace ui {
class Registry;
}

// Award statistics, reports, pages and the worked grids.
void registerStats(ui::Registry& registry);

}  // namespace vesk
