#include "contest/ContestRecord.h"

#include "common/Routines.h"
#include "contest/ContestCondition.h"
#include "platform/db/JetText.h"

namespace vesk::contest {

namespace {

QString text(const db::Recordset& rs, const char* field)
{
    const QVariant v = rs.value(QLatin1String(field));
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

QString flagText(const db::Recordset& rs, const char* field) { return text(rs, field).trimmed().toUpper(); }

bool yes(const db::Recordset& rs, const char* field)
{
    const QVariant v = rs.value(QLatin1String(field));
    return v.isValid() && !v.isNull() && v.toBool();
}

QDate dateOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    const auto parsed = db::parseDateText(v.toString());
    return parsed ? parsed->date() : QDate();
}

}  // namespace

QString numberText(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return QStringLiteral("0");
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok) return QString::number(db::valOf(v.toString()), 'g', 15);
    return QString::number(d, 'g', 15);
}

double storedNumber(const QString& text) { return db::valOf(text); }

HeaderFields readHeader(const db::Recordset& rs)
{
    HeaderFields f;
    f.date = dateOf(rs.value(QStringLiteral("DataContest")));
    f.nome = text(rs, "Nome");
    f.banda = text(rs, "Banda");
    f.categoria = text(rs, "Categoria");
    f.frequenza = numberText(rs.value(QStringLiteral("Frequenza")));
    f.fisso = flagText(rs, "FissoPortatile") == QLatin1String("F");
    f.singolo = flagText(rs, "SingoloMulti") == QLatin1String("S");
    f.call = text(rs, "Call");
    f.qra = text(rs, "Qra");
    f.qth = text(rs, "Qth");
    f.indirizzo = text(rs, "Indirizzo");
    f.provincia = text(rs, "Provincia");
    f.sqth = text(rs, "SQth");
    f.sprovincia = text(rs, "SProvincia");
    f.altezza = numberText(rs.value(QStringLiteral("Altezza")));
    f.locator = text(rs, "Locator");
    f.rtx = text(rs, "RTX");
    f.antenna = text(rs, "Antenna");
    f.potenza = numberText(rs.value(QStringLiteral("Potenza")));
    f.note = text(rs, "Note");
    f.moltSquare = yes(rs, "MoltSquare");
    f.moltCountry = yes(rs, "MoltCountry");
    f.moltExch = yes(rs, "MoltExch");
    return f;
}

void storeHeader(db::Recordset& rs, const HeaderFields& f)
{
    auto set = [&rs](const char* field, const QVariant& v) { rs.setValue(QLatin1String(field), v); };
    set("DataContest", f.date);
    set("Nome", f.nome);
    set("Banda", f.banda);
    set("Categoria", f.categoria);
    set("Frequenza", storedNumber(f.frequenza));
    set("FissoPortatile", f.fisso ? QStringLiteral("F") : QStringLiteral("P"));
    set("SingoloMulti", f.singolo ? QStringLiteral("S") : QStringLiteral("M"));
    set("Call", f.call);
    set("Qra", f.qra);
    set("Qth", f.qth);
    set("Indirizzo", f.indirizzo);
    set("Provincia", f.provincia);
    set("SQth", f.sqth);
    set("SProvincia", f.sprovincia);
    set("Altezza", storedNumber(f.altezza));
    set("Locator", f.locator);
    set("RTX", f.rtx);
    set("Antenna", f.antenna);
    set("Potenza", storedNumber(f.potenza));
    set("Note", f.note);
    set("MoltSquare", f.moltSquare);
    set("MoltCountry", f.moltCountry);
    set("MoltExch", f.moltExch);
}

ContestKey keyOf(const db::Recordset& rs)
{
    return {dateOf(rs.value(QStringLiteral("DataContest"))), text(rs, "Banda")};
}

bool seekHeader(db::Recordset& table, const ContestKey& key, const QString& op)
{
    table.seek(op, {key.date, key.band});
    return !table.noMatch();
}

void moveContestQsos(db::Database& database, const ContestKey& from, const ContestKey& to)
{
    database.execute(QStringLiteral("UPDATE [Contest Qso] SET DataContest='") +
                         db::toIsoText(QDateTime(to.date, QTime(0, 0))) + QStringLiteral("', Banda='") +
                         SqlQuote(to.band) + QStringLiteral("' WHERE ") + contestCondition(from.date, from.band),
                     true);
}

void deleteContestQsos(db::Database& database, const ContestKey& key)
{
    database.execute(QStringLiteral("DELETE FROM [Contest Qso] WHERE ") + contestCondition(key.date, key.band), true);
}

}  // namespace vesk::contest
