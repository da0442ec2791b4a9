#include "contest/ContestHooks.h"

namespace vesk {

ContestHooks& contestHooks()
{
    static ContestHooks hooks;
    return hooks;
}

}  // namespace vesk
