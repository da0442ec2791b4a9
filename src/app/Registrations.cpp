#include "app/Registrations.h"

namespace vesk {

void registerAll()
{
}

}  // namespace vesk
