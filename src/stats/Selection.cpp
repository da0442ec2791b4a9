#include "stats/Selection.h"

#include "common/Routines.h"
#include "platform/db/JetText.h"

namespace vesk::stats {

namespace {

QString quotedList(const QStringList& entries)
{
    QStringList quoted;
    quoted.reserve(entries.size());
    for (const QString& e : entries) quoted << QLatin1Char('\'') + SqlQuote(e) + QLatin1Char('\'');
    return quoted.join(QLatin1Char(','));
}

// " AND <column> in (...)" for some entries of a list; none or all take every QSO.
QString listCondition(const char* column, const QStringList& selected, int listed)
{
    if (selected.isEmpty() || selected.size() == listed) return QString();
    return QStringLiteral(" AND %1 in (%2)").arg(QLatin1String(column), quotedList(selected));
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
        if (code == QLatin1String("I")) sql += QStringLiteral(" AND (Country='%1' OR Country='IS0')").arg(code);
        else sql += QStringLiteral(" AND Country='%1'").arg(code);
    }
    if (!IsBlank(in.banda))
        sql += QStringLiteral(" AND Banda='%1'").arg(SqlQuote(db::withoutTrailingWhiteSpace(in.banda)));
    if (in.qslDaInviare) sql += QStringLiteral(" AND QsldaInviare=True");
    if (in.qslRicevuta) sql += QStringLiteral(" AND QslRicevuta=True");
    if (in.qslInviata) sql += QStringLiteral(" AND QslInviata=True");
    sql += listCondition("Modo", in.modi, in.modiListed);
    sql += listCondition("Propagazione", in.propagazioni, in.propagazioniListed);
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

namespace vesk::stats {

QString noteWord(const QString& filter, const QString& marker)
{
    const int at = int(filter.indexOf(marker));
    if (at < 0) return {};
    const int start = at + 12;  // "Note LIKE '*"
    if (start > filter.size()) return {};
    int end = int(filter.indexOf(QLatin1Char('*'), start));
    if (end < 0) end = int(filter.size());
    QString word = filter.mid(start, end - start);
    word.replace(QStringLiteral("''"), QStringLiteral("'"));
    word.replace(QStringLiteral("[[]"), QStringLiteral("["));
    return word;
}

std::optional<QString> noteReference(const QString& note, const QString& word)
{
    const int at = word.isEmpty() ? -1 : int(note.indexOf(word, 0, Qt::CaseSensitive));
    if (at < 0) return std::nullopt;
    const int close = int(note.indexOf(QLatin1Char(']'), at));
    if (close < 0) return std::nullopt;
    return note.mid(at, close - at);
}

QPair<QString, QString> splitReference(const QString& reference)
{
    const int first = int(reference.indexOf(QLatin1Char('/')));
    if (first < 0) return {reference, {}};
    const QString rest = reference.mid(first + 1);
    const int second = int(rest.indexOf(QLatin1Char('/')));
    if (second < 0) return {rest, {}};
    return {rest.left(second), rest.mid(second + 1)};
}

}  // namespace vesk::stats
