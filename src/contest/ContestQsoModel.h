#pragma once

#include "platform/ui/DataGrid.h"

#include <QString>

namespace vesk {

// The rows of a contest QSO list: its 14 columns over the list's record set,
// which the QSO entry shares. Read-only.
class ContestQsoModel : public ui::RecordsetModel {
    Q_OBJECT
public:
    explicit ContestQsoModel(QObject* parent = nullptr);

    // Opens the statement on the main database.
    void open(const QString& sql);
    // Shows what was stored through the record set: new rows at the end, the
    // others with their new values. Rows stored elsewhere wait for the next
    // opening of the list.
    void reload();
    // A field of a grid row (Null when there is no such row).
    QVariant fieldValue(int row, const QString& field) const;

    static QString caption(int column);
    static QString field(int column);

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    int fieldOf(int column) const;
    mutable const db::Recordset* resolvedFor_ = nullptr;
    mutable QList<int> fields_;
};

}  // namespace vesk
