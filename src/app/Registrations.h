#pragma once

namespace vesk {

// Registers every window kind and menu command of the program.
void registerAll();

}  // namespace vesk
