#pragma once

// The statistics selection: the WHERE clause on Log built from the selection
// dialog's fields, and what each statistics kind enables and requires.

#include <QString>
#include <QStringList>

namespace vesk::stats {

// The date box as it shows no date.
inline const QString kNoDate = QStringLiteral("__/__/____");
// The dialog's result when the operator cancels.
inline const QString kCancel = QStringLiteral("Cancel");

// The dialog's fields as it shows them.
struct SelectionInput {
    QString dataQsoI = kNoDate;  // as displayed, "_" for blanks
    QString dataQsoF = kNoDate;
    QString country;  // coded entry: code padded to 5, then the description
    QString banda;
    bool qslDaInviare = false, qslRicevuta = false, qslInviata = false;
    QStringList modi;          // selected entries, in list order
    QStringList propagazioni;  // selected entries, in list order
    QString note;
};

// "" for no condition, otherwise "WHERE " + the conditions joined by " AND ".
QString buildSelection(const SelectionInput& input);

// The note text as a LIKE pattern that matches it literally: "[" becomes "[[]".
QString noteLikeText(const QString& note);

// What a statistics kind ("COUNTRY", "PROVINCIE", "NOTE", "PLOG", ...) enables.
struct KindTraits {
    bool countryEnabled = true;  // box enabled and its list loaded
    bool elencaEnabled = false;
    bool preselect = true;       // band "  2 m", "SSB" and every propagation kind
};
KindTraits kindTraits(const QString& kind);

// The message of a missing mandatory field, "" when none is missing.
QString missingMandatory(const QString& kind, const SelectionInput& input);

}  // namespace vesk::stats
