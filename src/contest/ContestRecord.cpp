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

HeaderValues readHeader(const db::Recordset& rs)
{
    HeaderValues f;
    f.date = dateOf(rs.value(QStringLiteral("DataContest")));
    f.name = text(rs, "Nome");
    f.band = text(rs, "Banda");
    f.category = text(rs, "Categoria");
    f.frequency = numberText(rs.value(QStringLiteral("Frequenza")));
    f.fixed = flagText(rs, "FissoPortatile") == QLatin1String("F");
    f.single = flagText(rs, "SingoloMulti") == QLatin1String("S");
    f.call = text(rs, "Call");
    f.qra = text(rs, "Qra");
    f.qth = text(rs, "Qth");
    f.address = text(rs, "Indirizzo");
    f.province = text(rs, "Provincia");
    f.stationQth = text(rs, "SQth");
    f.stationProvince = text(rs, "SProvincia");
    f.height = numberText(rs.value(QStringLiteral("Altezza")));
    f.locator = text(rs, "Locator");
    f.rtx = text(rs, "RTX");
    f.antenna = text(rs, "Antenna");
    f.power = numberText(rs.value(QStringLiteral("Potenza")));
    f.note = text(rs, "Note");
    f.moltSquare = yes(rs, "MoltSquare");
    f.moltCountry = yes(rs, "MoltCountry");
    f.moltExch = yes(rs, "MoltExch");
    return f;
}

void storeHeader(db::Recordset& rs, const HeaderValues& f)
{
    auto set = [&rs](const char* field, const QVariant& v) { rs.setValue(QLatin1String(field), v); };
    set("DataContest", f.date);
    set("Nome", f.name);
    set("Banda", f.band);
    set("Categoria", f.category);
    set("Frequenza", storedNumber(f.frequency));
    set("FissoPortatile", f.fixed ? QStringLiteral("F") : QStringLiteral("P"));
    set("SingoloMulti", f.single ? QStringLiteral("S") : QStringLiteral("M"));
    set("Call", f.call);
    set("Qra", f.qra);
    set("Qth", f.qth);
    set("Indirizzo", f.address);
    set("Provincia", f.province);
    set("SQth", f.stationQth);
    set("SProvincia", f.stationProvince);
    set("Altezza", storedNumber(f.height));
    set("Locator", f.locator);
    set("RTX", f.rtx);
    set("Antenna", f.antenna);
    set("Potenza", storedNumber(f.power));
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
