#pragma once

// Former name of common/SharedState.h.
#include "common/SharedState.h"
