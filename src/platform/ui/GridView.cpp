/*
 * Gives the grid classes their screen-reader behaviour. An EditorNamer is attached at construction
 * to both GridView and GridWidget. It watches the viewport for newly polished child widgets and
 * names each editor after the column heading under its centre plus the grid's own name. GridWidget
 * can also mirror its first row, and optionally its first column, into its hidden Qt headers.
 * headingsInFirstRow connects to the model once, and every later change, insertion or reset
 * recopies only the affected range.
 */
#include "platform/ui/GridView.h"

#include "platform/ui/AccessibleNames.h"

#include <QChildEvent>
#include <QEvent>

namespace vesk::ui {

namespace {

// Names each editor the grid opens, once it is placed over its cell.
class EditorNamer : public QObject {
public:
    explicit EditorNamer(QAbstractItemView* grid) : QObject(grid), grid_(grid), viewport_(grid->viewport())
    {
        viewport_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The type first: the viewport's last events come while the grid is being destroyed.
        if (event->type() == QEvent::ChildPolished && watched == viewport_) {
            auto* editor = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
            // The editor sits over its cell by now, so the cell under its centre is the one being
            // edited. A child that is not a widget, or that lies outside every cell, is left
            // unnamed.
            const QModelIndex cell = editor ? grid_->indexAt(editor->geometry().center()) : QModelIndex();
            if (cell.isValid()) {
                const QString heading = columnHeading(grid_, cell.column());
                editor->setAccessibleName(
                    grid_->accessibleName().isEmpty() ? heading : nameWithin(heading, grid_->accessibleName()));
            }
        }
        // Never consumes the event, so the viewport's own handling goes on.
        return false;
    }

private:
    QAbstractItemView* grid_;
    QWidget* viewport_;
};

}  // namespace

QString columnHeading(const QAbstractItemView* grid, int column)
{
    const QAbstractItemModel* model = grid->model();
    if (!model) return QString();
    const QString text = model->headerData(column, Qt::Horizontal, Qt::AccessibleTextRole).toString();
    // The heading meant for readers wins; an empty one falls back to the shown text, and a grid
    // with no model gives an empty string.
    return text.isEmpty() ? model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() : text;
}

GridView::GridView(QWidget* parent) : QTableView(parent) { new EditorNamer(this); }

void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // QTableView's own step only announces the new cell as the focus.
    if (hasFocus()) QTableView::currentChanged(current, previous);
    else QAbstractItemView::currentChanged(current, previous);
}

GridWidget::GridWidget(QWidget* parent) : QTableWidget(parent) { new EditorNamer(this); }

GridWidget::~GridWidget()
{
    // QTableWidget empties its model as it goes: no headings are copied then.
    disconnect(model(), nullptr, this, nullptr);
}

void GridWidget::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (hasFocus()) QTableWidget::currentChanged(current, previous);
    else QAbstractItemView::currentChanged(current, previous);
}

void GridWidget::headingsInFirstRow(bool rowHeadings)
{
    rowHeadings_ = rowHeadings;
    // Connections are made only on the first call, so calling again only changes rowHeadings_ and
    // recopies everything.
    if (!headingsInCells_) {
        headingsInCells_ = true;
        QAbstractItemModel* m = model();
        connect(m, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
            copyHeadings(from.row(), to.row(), from.column(), to.column());
        });
        connect(m, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) { copyHeadings(first, last, 0, columnCount() - 1); });
        connect(m, &QAbstractItemModel::columnsInserted, this,
                [this](const QModelIndex&, int first, int last) { copyHeadings(0, rowCount() - 1, first, last); });
        connect(m, &QAbstractItemModel::modelReset, this,
                [this] { copyHeadings(0, rowCount() - 1, 0, columnCount() - 1); });
    }
    copyHeadings(0, rowCount() - 1, 0, columnCount() - 1);
}

void GridWidget::copyHeadings(int firstRow, int lastRow, int firstColumn, int lastColumn)
{
    const auto textOf = [this](int row, int column) {
        const QTableWidgetItem* cell = item(row, column);
        return cell ? cell->text() : QString();
    };
    const auto setHeader = [](QTableWidgetItem* header, const QString& text, auto place) {
        // A missing header item is created through place; an existing one is written only when its
        // text differs.
        if (!header) place(new QTableWidgetItem(text));
        else if (header->text() != text) header->setText(text);
    };
    // Column headers come from row 0, so they are rewritten only when the range reaches that row.
    // Example: a change to cell (0,2) rewrites column header 2, and with rowHeadings no row
    // header, since column 2 is not column 0.
    if (firstRow <= 0)
        for (int c = qMax(firstColumn, 0); c <= lastColumn && c < columnCount(); ++c)
            setHeader(horizontalHeaderItem(c), textOf(0, c),
                      [this, c](QTableWidgetItem* h) { setHorizontalHeaderItem(c, h); });
    // Without rowHeadings, every row in the range gets an empty header text whatever its columns,
    // so inserted rows get one too.
    if (firstColumn <= 0 || !rowHeadings_)
        for (int r = qMax(firstRow, 0); r <= lastRow && r < rowCount(); ++r)
            setHeader(verticalHeaderItem(r), rowHeadings_ ? textOf(r, 0) : QString(),
                      [this, r](QTableWidgetItem* h) { setVerticalHeaderItem(r, h); });
}

}  // namespace vesk::ui
