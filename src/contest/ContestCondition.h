#pragma once

#include <QDate>
#include <QString>

namespace vesk::contest {

// The date of a contest as its condition and the hand-over carry it: d/m/y
// with two-digit day and month, whatever the locale.
QString contestDateText(const QDate& date);
// The date back from that text (also d/M/yyyy); invalid for anything else.
QDate contestDateFromText(const QString& text);

// The rows of one contest, (date, band): the condition shared by the header,
// the QSO list, scoring, export and printing. Quotes are doubled.
QString contestCondition(const QString& dateText, const QString& band);
inline QString contestCondition(const QDate& date, const QString& band)
{
    return contestCondition(contestDateText(date), band);
}

}  // namespace vesk::contest
