#pragma once

#include <QTableView>
#include <QTableWidget>

namespace vesk::ui {

// The grids of the windows. Besides a plain Qt grid they keep the screen
// reader where the keys are and name the cell being edited:
// - a current cell moved by code while the keys are in another field is not
//   announced as the focus (Qt's table announces it even then);
// - the editor of a cell is named by the heading of its column and the
//   grid's name: "Zona CQ (Tabella Prefissi)".
class GridView : public QTableView {
    Q_OBJECT
public:
    explicit GridView(QWidget* parent = nullptr);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
};

// The same for a grid that holds its own items. A grid that shows its
// headings in its first row (and the headings of its rows in its first
// column), with Qt's headers hidden, gives them to the screen reader as the
// headers of its cells: headingsInFirstRow().
class GridWidget : public QTableWidget {
    Q_OBJECT
public:
    explicit GridWidget(QWidget* parent = nullptr);
    ~GridWidget() override;

    // From now on the header texts follow row 0 (and, with rowHeadings,
    // column 0; without, the rows have no header text). What the grid shows
    // does not change: its own headers stay hidden.
    void headingsInFirstRow(bool rowHeadings);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void copyHeadings(int firstRow, int lastRow, int firstColumn, int lastColumn);

    bool headingsInCells_ = false;
    bool rowHeadings_ = false;
};

// What a screen reader hears as the name of a column's heading (the header's
// text for the reader, or else the text it shows).
QString columnHeading(const QAbstractItemView* grid, int column);

}  // namespace vesk::ui
