#include "log/SearchSql.h"

#include "common/Routines.h"
#include "common/SharedState.h"
#include "platform/db/JetText.h"

namespace vesk::logsearch {

namespace {

QString flag(Qsl q) { return q == Qsl::Ticked ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

const QStringList& sortCaptions()
{
    static const QStringList captions = {"Data", "Call", "Prefisso", "Country", "Provincia", "Locator", "Qsl", "Qrb"};
    return captions;
}

QString sortField(int option)
{
    if (option == 0) return QStringLiteral("DataQso");
    // Log has no column Qsl: its three QSL flags instead.
    if (option == 6) return QStringLiteral("QslRicevuta, QslInviata, QslDaInviare");
    if (option > 0 && option < sortCaptions().size()) return sortCaptions().at(option);
    return QStringLiteral("DataQso");
}

QString nextTipoData(const QString& caption)
{
    if (caption == QLatin1String("=")) return QStringLiteral(">=");
    if (caption == QLatin1String(">=")) return QStringLiteral("<=");
    return QStringLiteral("=");
}

QString searchStatement(const SearchFields& f)
{
    QString where;
    auto quoted = [&](const char* before, const QString& value, const char* after) {
        where += QLatin1String(before) + SqlQuote(value) + QLatin1String(after);
    };
    if (f.dataQso != kNoDate) {
        // The comparison comes from the button, never from typed text.
        const QString op =
            f.tipoData == QLatin1String(">=") || f.tipoData == QLatin1String("<=") ? f.tipoData : QStringLiteral("=");
        where += QLatin1String(" AND DateValue(DataQso)") + op + QLatin1String(" cvdate('") + SqlQuote(f.dataQso) +
                 QLatin1String("')");
    }
    if (!IsBlank(f.callQso)) quoted(" AND Call LIKE '", f.callQso, "'");
    if (!IsBlank(f.country)) quoted(" AND Country='", db::withoutTrailingWhiteSpace(f.country.left(5)), "'");
    if (!IsBlank(f.provincia)) quoted(" AND Provincia='", db::withoutTrailingWhiteSpace(f.provincia.left(3)), "'");
    if (!IsBlank(f.locator)) quoted(" AND Locator LIKE '", f.locator, "'");
    if (!IsBlank(f.banda)) quoted(" AND Banda='", db::withoutTrailingWhiteSpace(f.banda.left(5)), "'");
    if (f.qslDaInviare != Qsl::Grayed) where += QLatin1String(" AND QsldaInviare=") + flag(f.qslDaInviare);
    if (f.qslRicevuta != Qsl::Grayed) where += QLatin1String(" AND QslRicevuta=") + flag(f.qslRicevuta);
    if (f.qslInviata != Qsl::Grayed) where += QLatin1String(" AND QslInviata=") + flag(f.qslInviata);
    if (!IsBlank(f.modo)) quoted(" AND Modo='", f.modo.trimmed(), "'");
    if (!IsBlank(f.propagazione)) quoted(" AND Propagazione='", f.propagazione.trimmed(), "'");
    if (!IsBlank(f.note)) quoted(" AND Note LIKE '*", f.note.trimmed(), "*'");

    const QString whereClause = where.isEmpty() ? QString() : QLatin1String("WHERE ") + where.mid(5);
    return QLatin1String("SELECT * FROM Log ") + whereClause + QLatin1String(" ORDER BY ") + sortField(f.sortOrder);
}

void applySearch(const QString& sql)
{
    RecordsetPtr found = MainDatabase->openDynaset(sql);
    // The statement runs to its end now: a condition the engine refuses on
    // some row fails here, not later in the log window.
    found->positionCount();
    setSearchPick(PickerState::Picked, sql);
    if (SearchRecordset) SearchRecordset->close();
    SearchRecordset = std::move(found);
}

}  // namespace vesk::logsearch
