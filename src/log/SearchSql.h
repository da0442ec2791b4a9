#pragma once

// The log search: the SELECT on Log built from the search dialog's fields, and
// applying it to the hand-over SearchSql / SearchRecordset.

#include <QString>
#include <QStringList>

namespace vesk::logsearch {

// The date box as it shows no date.
inline const QString kNoDate = QStringLiteral("__/__/____");

// A QSL box: grayed sets no condition, ticked asks for true, cleared for false.
enum class Qsl { Grayed, Ticked, Cleared };

// The dialog's fields as it shows them.
struct SearchFields {
    QString dataQso = kNoDate;  // as displayed, dd/mm/yyyy with "_" for blanks
    QString tipoData = QStringLiteral("=");
    QString callQso, country, provincia, locator, banda;
    Qsl qslDaInviare = Qsl::Grayed, qslRicevuta = Qsl::Grayed, qslInviata = Qsl::Grayed;
    QString modo, propagazione, note;
    int sortOrder = 0;  // the chosen option, 0 to 7
};

// Captions of the sort options, in order.
const QStringList& sortCaptions();
// The ORDER BY field(s) of a sort option.
QString sortField(int option);

// The caption of the date comparison button after a click.
QString nextTipoData(const QString& caption);

// "SELECT * FROM Log " + WHERE clause + " ORDER BY " + sort field.
QString searchStatement(const SearchFields& fields);

// Opens sql as a dynaset and reads all its keys; only when that worked is the
// record set in SearchRecordset closed and replaced by the new one, and sql
// stored in SearchSql. A DbError leaves both as they were.
void applySearch(const QString& sql);

}  // namespace vesk::logsearch
