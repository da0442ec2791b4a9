#pragma once

#include <QComboBox>
#include <QSignalBlocker>
#include <QStringList>

namespace vesk {

// Fills a combo from code without running its handlers; no entry selected.
template <class Fill>
void fillQuietly(QComboBox* combo, Fill fill)
{
    const QSignalBlocker block(combo);
    const QString text = combo->isEditable() ? combo->currentText() : QString();
    combo->clear();
    fill();
    combo->setCurrentIndex(-1);
    if (combo->isEditable()) combo->setEditText(text);
}

void fillEntries(QComboBox* combo, const QStringList& entries);

// Removes the entry a stored value missing from the list was given.
void dropKeptEntry(QComboBox* list);

// Selects the entry of a stored value; a value the list lacks gets an entry
// of its own until the next QSO is shown, so that it is written back as it
// is unless the operator picks another.
void showListValue(QComboBox* list, const QString& value, int width);

}  // namespace vesk
