#pragma once

namespace vesk {

// Registers the worked-by-band and worked-by-mode window kinds.
void registerWorkedGrids();

}  // namespace vesk
