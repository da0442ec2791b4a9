#include "log/QsoGrid.h"

#include "common/Routines.h"
#include "common/SharedState.h"
#include "log/QsoRecord.h"

#include <QHeaderView>
#include <QLocale>
#include <QTableView>

namespace vesk {

QString gridFrequencyText(double mhz) { return qso::frequencyText(mhz).replace(u'.', QLocale().decimalPoint()); }

void showRowSelectors(QTableView* grid, int dateColumn)
{
    grid->setWordWrap(false);
    grid->verticalHeader()->setMinimumWidth(16);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    const QString sample = FieldText(QDateTime(QDate(2024, 12, 28), QTime(23, 58, 58)));
    const int width = grid->fontMetrics().horizontalAdvance(sample) + 12;
    grid->setColumnWidth(dateColumn, width);
    // A new statement resets the columns.
    QObject::connect(grid->model(), &QAbstractItemModel::modelReset, grid,
                     [grid, dateColumn, width] { grid->setColumnWidth(dateColumn, width); });
}

QsoGridModel::QsoGridModel(const QList<Column>& columns, QObject* parent)
    : ui::RecordsetModel(parent), columns_(columns)
{
    setReadOnly(true);
    connect(this, &QAbstractItemModel::modelReset, this, [this] { resolvedFor_ = nullptr; });
    formatter = [this](int column, const QVariant& v) -> QString {
        if (!v.isValid() || v.isNull()) return QString();
        if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
        if (recordset() && recordset()->fieldName(column).compare(QLatin1String("Frequenza"), Qt::CaseInsensitive) == 0)
            return gridFrequencyText(v.toDouble());
        return FieldText(v);
    };
}

void QsoGridModel::requery()
{
    // The old rows go before the new statement is read. A dynaset keeps only
    // the row keys: a big log lists at once.
    setRecordset(nullptr);
    setRecordset(MainDatabase->openDynaset(source_));
}

int QsoGridModel::fieldOf(int column) const
{
    const db::Recordset* rs = recordset();
    if (!rs || column < 0 || column >= columns_.size()) return -1;
    if (resolvedFor_ != rs) {
        fields_.clear();
        for (const Column& c : columns_) fields_ << rs->fieldIndex(c.field);
        resolvedFor_ = rs;
    }
    return fields_[column];
}

QVariant QsoGridModel::fieldValue(int row, const QString& field) const
{
    if (!recordset() || !moveTo(row)) return {};
    return recordset()->value(field);
}

int QsoGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QVariant QsoGridModel::data(const QModelIndex& index, int role) const
{
    const int f = index.isValid() ? fieldOf(index.column()) : -1;
    if (f < 0) return {};
    return ui::RecordsetModel::data(createIndex(index.row(), f), role);
}

QVariant QsoGridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Horizontal)
        return section >= 0 && section < columns_.size() ? QVariant(columns_[section].caption) : QVariant();
    return {};
}

Qt::ItemFlags QsoGridModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace vesk
