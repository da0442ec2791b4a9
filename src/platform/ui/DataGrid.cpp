/*
 * Presents a db::Recordset as a flat Qt table. rows_ caches the record set's position count, and
 * each cell read or write first moves the record set to its row through moveTo. setRecordset and
 * refresh re-read that count with a full model reset, while takeAppended announces only the new
 * trailing rows. Edits and deletions go straight to the record set, with database errors passed to
 * onError.
 */
#include "platform/ui/DataGrid.h"

#include "platform/db/EditGuard.h"

#include <QLocale>

namespace vesk::ui {

void RecordsetModel::setRecordset(std::unique_ptr<db::Recordset> rs)
{
    beginResetModel();
    rs_ = std::move(rs);
    rows_ = rs_ ? rs_->positionCount() : 0;
    endResetModel();
}

void RecordsetModel::refresh()
{
    beginResetModel();
    rows_ = rs_ ? rs_->positionCount() : 0;
    endResetModel();
}

// Example: rows_ is 10 and the record set now has 12 positions. With at -1, rows 10 and 11 are
// inserted; with at 3, rows 3 and 4. Nothing happens unless the count grew.
void RecordsetModel::takeAppended(int at)
{
    const long now = rs_ ? rs_->positionCount() : 0;
    if (now <= rows_) return;
    const int first = at < 0 ? int(rows_) : at;
    beginInsertRows({}, first, first + int(now - rows_) - 1);
    rows_ = now;
    endInsertRows();
}

// A row outside 0..rows_-1, a missing record set, or a bookmark the record set refuses with
// DbError all give false.
bool RecordsetModel::moveTo(int row) const
{
    if (!rs_ || row < 0 || row >= rows_) return false;
    try {
        rs_->setBookmark(row);
        return true;
    } catch (const db::DbError&) {
        return false;
    }
}

int RecordsetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_); }
int RecordsetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !rs_ ? 0 : rs_->fieldCount();
}

QVariant RecordsetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    if (!moveTo(index.row())) return {};
    const QVariant v = rs_->value(index.column());
    if (role == Qt::EditRole) return v;
    // The formatter takes over all display text, invalid values included; edit values stay raw.
    if (formatter) return formatter(index.column(), v);
    if (!v.isValid()) return QString();
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    if (v.typeId() == QMetaType::Double) return QLocale().toString(v.toDouble(), 'g', 15);
    return v.toString();
}

QVariant RecordsetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole || !rs_) return {};
    if (o == Qt::Horizontal) return rs_->fieldName(section);
    return {};
}

Qt::ItemFlags RecordsetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (rs_ && rs_->updatable() && !readOnly_) f |= Qt::ItemIsEditable;
    return f;
}

bool RecordsetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole) return false;
    // The mapping runs before the move, so a value it rejects leaves the record set where it was.
    const QVariant kept = stored ? stored(index.column(), value) : value;
    if (!kept.isValid() || !moveTo(index.row())) return false;
    try {
        db::EditGuard pending(*rs_);
        rs_->edit();
        rs_->setValue(rs_->fieldName(index.column()), kept);
        rs_->update();
    } catch (const db::DbError& e) {
        if (onError) onError(e);
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

bool RecordsetModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || readOnly_) return false;
    // Rows whose bookmark fails are skipped. The first DbError stops the loop, and rows deleted
    // before it stay deleted.
    for (int r = row; r < row + count; ++r) {
        if (!moveTo(r)) continue;
        try {
            rs_->deleteRecord();
        } catch (const db::DbError& e) {
            if (onError) onError(e);
            return false;
        }
    }
    emit dataChanged(index(row, 0), index(row + count - 1, columnCount() - 1));
    return true;
}

}  // namespace vesk::ui
