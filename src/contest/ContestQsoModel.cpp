/*
 * Shows the contest QSO grid's 14 columns over a record set whose fields may come in any order.
 * Each grid column is matched by name to a field index, and that index is kept until the record
 * set changes. Reads are handed to the base model with the column swapped for the field index. The
 * formatter shows booleans as Yes/No, date-times as HH:mm and nulls as empty text, and no cell is
 * editable.
 */
#include "contest/ContestQsoModel.h"

#include "common/Routines.h"
#include "common/SharedState.h"

namespace vesk {

namespace {

// Row order here is the grid's column order: caption is the heading, which the list splits at
// spaces to size its column, and field is the record set's field name.
const struct {
    const char* caption;
    const char* field;
} kColumns[] = {
    {"Giorno", "Giorno"},
    {"Qtr", "Qtr"},
    {"Call", "Call"},
    {"Qrk Dato", "QrkDato"},
    {"Progr Dato", "ProgrDato"},
    {"Qrk Ricevuto", "QrkRicevuto"},
    {"Progr Ricevuto", "ProgrRicevuto"},
    {"Locator", "Locator"},
    {"Qrb", "Qrb"},
    {"Punti", "Punti"},
    {"Modo", "Modo"},
    {"Qsl", "Qsl"},
    {"In Log", "InLog"},
    {"Note", "Note"},
};
// 14, the column count the grid and its sample widths rely on.
constexpr int kColumnCount = int(sizeof(kColumns) / sizeof(kColumns[0]));

}  // namespace

ContestQsoModel::ContestQsoModel(QObject* parent) : ui::RecordsetModel(parent)
{
    setReadOnly(true);
    // A reset may bring a different record set, so the cached field indices are dropped and
    // fieldOf resolves them afresh on the next read.
    connect(this, &QAbstractItemModel::modelReset, this, [this] { resolvedFor_ = nullptr; });
    formatter = [](int, const QVariant& v) -> QString {
        if (!v.isValid() || v.isNull()) return QString();
        if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
        if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().time().toString(QStringLiteral("HH:mm"));
        return FieldText(v);
    };
}

QString ContestQsoModel::caption(int column) { return QLatin1String(kColumns[column].caption); }
QString ContestQsoModel::field(int column) { return QLatin1String(kColumns[column].field); }

void ContestQsoModel::open(const QString& sql)
{
    // The model is emptied before the new statement opens.
    setRecordset(nullptr);
    setRecordset(MainDatabase->openDynaset(sql));
}

void ContestQsoModel::reload() { refresh(); }

int ContestQsoModel::fieldOf(int column) const
{
    const db::Recordset* rs = recordset();
    if (!rs || column < 0 || column >= kColumnCount) return -1;
    // The indices are cached per record set pointer, so looking them up by name happens once per
    // record set rather than once per cell.
    if (resolvedFor_ != rs) {
        fields_.clear();
        for (const auto& c : kColumns) fields_ << rs->fieldIndex(QLatin1String(c.field));
        resolvedFor_ = rs;
    }
    return fields_[column];
}

QVariant ContestQsoModel::fieldValue(int row, const QString& name) const
{
    if (!recordset() || !moveTo(row)) return {};
    return recordset()->value(name);
}

int ContestQsoModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant ContestQsoModel::data(const QModelIndex& index, int role) const
{
    const int f = index.isValid() ? fieldOf(index.column()) : -1;
    if (f < 0) return {};
    // Only the column changes: the row stays the grid row and the column becomes the record set's
    // field index.
    return ui::RecordsetModel::data(createIndex(index.row(), f), role);
}

QVariant ContestQsoModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Horizontal) return section >= 0 && section < kColumnCount ? QVariant(caption(section)) : QVariant();
    return {};
}

Qt::ItemFlags ContestQsoModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace vesk
