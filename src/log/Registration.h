#pragma once

namespace vesk {
namespace ui {
class Registry;
}

// The log subsystem: log window, previous-QSO windows, log search, QSL labels.
void registerLog(ui::Registry& registry);

}  // namespace vesk
