#pragma once

// Where the keyboard stands in a grid.

#include <QAbstractItemView>
#include <QApplication>
#include <QString>

namespace vesk::test {

// The current cell of the grid that has the keyboard, as "row,column"; ""
// when no grid has it.
inline QString currentCell()
{
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (const auto* view = qobject_cast<QAbstractItemView*>(w)) {
            const QModelIndex cell = view->currentIndex();
            return QStringLiteral("%1,%2").arg(cell.row()).arg(cell.column());
        }
    return QString();
}

}  // namespace vesk::test
