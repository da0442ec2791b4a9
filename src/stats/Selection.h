#pragma once

// The statistics selection: the WHERE clause on Log built from the selection
// dialog's fields, and what each statistics kind enables and requires.

#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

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
    // Selected entries in list order, and how many entries the list holds:
    // a list with every entry selected, like one with none, adds no condition.
    QStringList modi;
    int modiListed = 0;
    QStringList propagazioni;
    int propagazioniListed = 0;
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
    bool preselect = true;  // band "  2 m", "SSB" and every propagation kind
};
KindTraits kindTraits(const QString& kind);

// The message of a missing mandatory field, "" when none is missing.
QString missingMandatory(const QString& kind, const SelectionInput& input);

}  // namespace vesk::stats

namespace vesk::stats {

// The reference word of a notes selection: the text after the first
// `marker` + " LIKE '*" ... up to the next "*", quotes undoubled and the
// literal-bracket escape undone. The notes window looks for "Note", the notes
// report for "Note LIKE '*"; both skip the 12 characters of "Note LIKE '*".
QString noteWord(const QString& filter, const QString& marker = QStringLiteral("Note"));

// The reference of a note: from the word (exact case) up to the first "]"
// after it; nothing when the word is missing or no "]" follows.
std::optional<QString> noteReference(const QString& note, const QString& word);

// A reference split at its slashes: "IOTA/EU-001/Elba" -> ("EU-001", "Elba"),
// "IOTA EU-001" -> ("IOTA EU-001", "").
QPair<QString, QString> splitReference(const QString& reference);

}  // namespace vesk::stats
