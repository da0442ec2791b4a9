#pragma once

#include "platform/db/Recordset.h"

#include <QAbstractTableModel>
#include <functional>
#include <memory>

namespace vesk::ui {

// A data-bound grid's rows: one per position of a dynaset or snapshot.
// Edits go straight to the table through the record set.
class RecordsetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecordsetModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void setRecordset(std::unique_ptr<db::Recordset> rs);
    db::Recordset* recordset() const { return rs_.get(); }
    // Re-reads the positions (after rows were added through the record set).
    void refresh();
    // Takes in the rows added at the end of the record set since the last
    // read as rows inserted at `at` (by default after the last one): the grid
    // keeps its current cell and its open editor.
    void takeAppended(int at = -1);
    void setReadOnly(bool ro) { readOnly_ = ro; }
    // Bookmark of a grid row; the record set is moved there. False for a deleted row.
    bool moveTo(int row) const;

    // Text shown for a value of a column; the default writes Yes/No fields as "Yes"/"No".
    std::function<QString(int column, const QVariant& value)> formatter;
    // The value an edit in the grid stores for the typed one; an invalid
    // value stores nothing. Without it the typed value is stored.
    std::function<QVariant(int column, const QVariant& typed)> stored;
    // Called with a database error raised by an edit in the grid.
    std::function<void(const db::DbError&)> onError;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

private:
    std::unique_ptr<db::Recordset> rs_;
    long rows_ = 0;
    bool readOnly_ = false;
};

}  // namespace vesk::ui
