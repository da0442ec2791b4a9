#include "stats/Selection.h"

#include "common/Routines.h"

namespace vesk::stats {

namespace {

QString quotedList(const QStringList& entries)
{
    QStringList quoted;
    quoted.reserve(entries.size());
    for (const QString& e : entries) quoted << QLatin1Char('\'') + SqlQuote(e) + QLatin1Char('\'');
    return quoted.join(QLatin1Char(','));
}

QString withoutTrailingBlanks(QString text)
{
    int n = int(text.size());
    while (n > 0 && text.at(n - 1).isSpace()) --n;
    text.truncate(n);
    return text;
}

}  // namespace

QString noteLikeText(const QString& note)
{
    QString out = note;
    out.replace(QLatin1Char('['), QStringLiteral("[[]"));
    return out;
}

QString buildSelection(const SelectionInput& in)
{
    QString sql;
    if (in.dataQsoI != kNoDate)
        sql += QStringLiteral(" AND DateValue(DataQso)>=DateValue('%1')").arg(SqlQuote(in.dataQsoI));
    if (in.dataQsoF != kNoDate)
        sql += QStringLiteral(" AND DateValue(DataQso)<=DateValue('%1')").arg(SqlQuote(in.dataQsoF));
    if (!IsBlank(in.country)) {
        const QString code = SqlQuote(in.country.left(5).trimmed());
        if (code == QLatin1String("I"))
            sql += QStringLiteral(" AND (Country='%1' OR Country='IS0')").arg(code);
        else
            sql += QStringLiteral(" AND Country='%1'").arg(code);
    }
    if (!IsBlank(in.banda)) sql += QStringLiteral(" AND Banda='%1'").arg(SqlQuote(withoutTrailingBlanks(in.banda)));
    if (in.qslDaInviare) sql += QStringLiteral(" AND QsldaInviare=True");
    if (in.qslRicevuta) sql += QStringLiteral(" AND QslRicevuta=True");
    if (in.qslInviata) sql += QStringLiteral(" AND QslInviata=True");
    if (!in.modi.isEmpty()) sql += QStringLiteral(" AND Modo in (%1)").arg(quotedList(in.modi));
    if (!in.propagazioni.isEmpty()) sql += QStringLiteral(" AND Propagazione in (%1)").arg(quotedList(in.propagazioni));
    if (!IsBlank(in.note))
        sql += QStringLiteral(" AND Note LIKE '*%1*'").arg(SqlQuote(noteLikeText(in.note.trimmed())));
    if (sql.isEmpty()) return QString();
    return QStringLiteral("WHERE ") + sql.mid(5);
}

KindTraits kindTraits(const QString& kind)
{
    KindTraits t;
    if (kind == QLatin1String("COUNTRY") || kind == QLatin1String("PREFISSO")) {
        t.countryEnabled = false;
        t.elencaEnabled = true;
    } else if (kind == QLatin1String("PROVINCIE")) {
        t.elencaEnabled = true;
    }
    t.preselect = kind != QLatin1String("PLOG");
    return t;
}

QString missingMandatory(const QString& kind, const SelectionInput& input)
{
    if (kind == QLatin1String("PROVINCIE") && IsBlank(input.country)) return QStringLiteral("Country obbligatorio");
    if (kind == QLatin1String("NOTE") && IsBlank(input.note)) return QStringLiteral("Note obbligatorio");
    return QString();
}

}  // namespace vesk::stats
