#pragma once

class QAbstractItemView;

namespace vesk::stats {

// Shift+F10 on the view opens its context menu at the current item, as the
// right mouse button does there (the Menu key does so through the platform).
void popupByKeyboard(QAbstractItemView* view);

}  // namespace vesk::stats
