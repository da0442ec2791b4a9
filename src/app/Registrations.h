#pragma once

namespace vesk {
namespace ui {
class Registry;
}

// Every subsystem's windows, menu commands and desktop codes.
void registerAll();
void registerAll(ui::Registry& registry);

}  // namespace vesk
