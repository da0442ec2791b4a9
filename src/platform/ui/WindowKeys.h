#pragma once

// Keys every window shares: how the keyboard leaves a grid, and how a
// window closes.

class QAbstractItemView;
class QWidget;

namespace vesk::ui {

// Tab and Shift+Tab leave the grid for the next and previous field, also
// from a cell being edited, whose edit is kept first; the arrows move
// between the cells.
void tabLeavesGrid(QAbstractItemView* view);

// Escape and Ctrl+W close the window as its close box does. A cell being
// edited or an open list takes Escape first.
void closesByKeys(QWidget* window);

}  // namespace vesk::ui
