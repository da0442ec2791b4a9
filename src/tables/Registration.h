#pragma once

namespace vesk {
namespace ui {
class Registry;
}

// The reference tables: country, prefix, province and note editors, the note
// and prefix pickers, the station settings.
void registerTables(ui::Registry& registry);

}  // namespace vesk
