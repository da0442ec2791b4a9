#pragma once

namespace vesk {
namespace ui {
class Registry;
}

// Contest logging.
void registerContest(ui::Registry& registry);
// The contest windows' kinds alone.
void registerContestWindows();

}  // namespace vesk
