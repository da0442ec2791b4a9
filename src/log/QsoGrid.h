#pragma once

#include "platform/ui/DataGrid.h"

#include <QList>
#include <QString>

class QTableView;

namespace vesk {

// The rows of a QSO grid's data source: chosen fields of the record set, in a
// chosen order, under their own captions. Read-only.
class QsoGridModel : public ui::RecordsetModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString caption;
    };
    QsoGridModel(const QList<Column>& columns, QObject* parent = nullptr);

    // The statement behind the rows; requery() opens it on the main database.
    void setRecordSource(const QString& sql) { source_ = sql; }
    QString recordSource() const { return source_; }
    void requery();

    // A field of a grid row (Null when the row is gone).
    QVariant fieldValue(int row, const QString& field) const;

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    int fieldOf(int column) const;

    QList<Column> columns_;
    QString source_;
    mutable const db::Recordset* resolvedFor_ = nullptr;
    mutable QList<int> fields_;
};

// One line per row, with row selectors to click; the date column (at
// dateColumn) wide enough for a date and time.
void showRowSelectors(QTableView* grid, int dateColumn);

// Frequencies in the grids: three decimals, no leading zero, in the regional form.
QString gridFrequencyText(double mhz);

}  // namespace vesk
