#pragma once

namespace vesk {
namespace ui {
class Registry;
}

// Contest logging.
void registerContest(ui::Registry& registry);

}  // namespace vesk
