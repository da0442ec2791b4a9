#include "contest/ContestCondition.h"

#include "common/Routines.h"

namespace vesk::contest {

QString contestDateText(const QDate& date) { return date.toString(QStringLiteral("dd/MM/yyyy")); }

QDate contestDateFromText(const QString& text)
{
    const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy"));
    return d.isValid() ? d : QDate::fromString(text.trimmed(), QStringLiteral("d/M/yyyy"));
}

QString contestCondition(const QString& dateText, const QString& band)
{
    return QStringLiteral("DateValue(DataContest)=DateValue('") + SqlQuote(dateText) +
           QStringLiteral("') AND Banda='") + SqlQuote(band) + QStringLiteral("'");
}

}  // namespace vesk::contest
