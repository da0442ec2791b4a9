#pragma once

namespace vesk {
namespace ui {
class Registry;
}

// Station links: DX cluster (serial and telnet), convers chat, FT-736R.
void registerLinks(ui::Registry& registry);

}  // namespace vesk
