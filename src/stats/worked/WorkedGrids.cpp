/*
 * Registers the band and mode worked-grid window kinds, each with a factory that creates a new
 * window.
 */
#include "stats/worked/WorkedGrids.h"

#include "common/WindowKinds.h"
#include "stats/worked/Hrd.h"
#include "stats/worked/HrdMode.h"

namespace vesk {

void registerWorkedGrids()
{
    auto& windows = ui::WindowRegistry::instance();
    windows.registerKind(kinds::Hrd, [] { return new Hrd; });
    windows.registerKind(kinds::HrdMode, [] { return new HrdMode; });
}

}  // namespace vesk
