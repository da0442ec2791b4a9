#include "log/ComboLists.h"

#include "common/Routines.h"

namespace vesk {

namespace {

// Marks the entry that holds a stored value missing from its list.
constexpr int kKeptRole = Qt::UserRole + 1;

}  // namespace

void dropKeptEntry(QComboBox* list)
{
    const int last = list->count() - 1;
    if (last < 0 || !list->itemData(last, kKeptRole).toBool()) return;
    const QSignalBlocker block(list);
    if (list->currentIndex() == last) list->setCurrentIndex(-1);
    list->removeItem(last);
}

void fillEntries(QComboBox* combo, const QStringList& entries)
{
    fillQuietly(combo, [&] { combo->addItems(entries); });
}

void showListValue(QComboBox* list, const QString& value, int width)
{
    dropKeptEntry(list);
    SelectListItem(list, value, width);
    if (list->currentIndex() >= 0 || value.isEmpty()) return;
    list->addItem(value);
    list->setItemData(list->count() - 1, true, kKeptRole);
    list->setCurrentIndex(list->count() - 1);
}

}  // namespace vesk
