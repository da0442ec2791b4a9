#include "log/QsoRecord.h"

#include "common/Geography.h"
#include "common/Routines.h"
#include "common/SharedState.h"
#include "platform/db/JetText.h"
#include "platform/ui/Messages.h"

#include <QRegularExpression>
#include <cmath>

namespace vesk::qso {

void useIndex(db::Recordset& table, const QString& index)
{
    if (table.index() != index) table.setIndex(index);
}

double boxNumber(const QString& text)
{
    QString t = text;
    return db::valOf(t.replace(u',', u'.'));
}

QString numberText(double value)
{
    if (std::fabs(value) < 1e15 && value == std::floor(value)) return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', 15);
}

QString frequencyText(double mhz)
{
    QString s = QString::number(mhz, 'f', 3);
    if (s.startsWith(QLatin1String("0."))) s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0."))) s.remove(1, 1);
    return s;
}

std::optional<QTime> parseQtr(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^([0-9]{2}):([0-9]{2})$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const int h = m.captured(1).toInt(), mi = m.captured(2).toInt();
    if (h > 23 || mi > 59) return std::nullopt;
    return QTime(h, mi);
}

QString qtrText(const QTime& t) { return t.toString(QStringLiteral("HH:mm")); }

QString numberFieldText(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return QString();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return numberText(v.toDouble());
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    case QMetaType::QString: return v.toString();
    default: return v.canConvert<qlonglong>() ? QString::number(v.toLongLong()) : v.toString();
    }
}

namespace {

QString textOf(db::Recordset& rs, const char* field) { return FieldText(rs.value(QLatin1String(field))); }

// The numeric value of a field, 0 for Null or a text that is no number.
double numberOf(db::Recordset& rs, const char* field)
{
    const QVariant v = rs.value(QLatin1String(field));
    if (!v.isValid() || v.isNull()) return 0;
    if (v.typeId() == QMetaType::QString) return db::valOf(v.toString());
    return v.toDouble();
}

bool flagOf(db::Recordset& rs, const char* field)
{
    const QVariant v = rs.value(QLatin1String(field));
    return v.isValid() && !v.isNull() && v.toBool();
}

}  // namespace

QsoFields shownFields(db::Recordset& rs)
{
    QsoFields f;
    f.qsoNr = numberFieldText(rs.value(QStringLiteral("QsoNr")));
    const QVariant when = rs.value(QStringLiteral("DataQso"));
    if (when.typeId() == QMetaType::QDateTime && when.toDateTime().isValid()) {
        f.date = when.toDateTime().date();
        f.qtr = qtrText(when.toDateTime().time());
    }
    f.banda = textOf(rs, "Banda");
    f.call = textOf(rs, "Call");
    f.manager = textOf(rs, "Manager");
    f.qra = textOf(rs, "Qra");
    f.qth = textOf(rs, "Qth");
    f.prefisso = (textOf(rs, "Prefisso") + QString(5, u' ')).left(5);
    f.zonaCQ = numberFieldText(rs.value(QStringLiteral("Zona CQ")));
    f.zonaITU = numberFieldText(rs.value(QStringLiteral("Zona ITU")));
    f.continente = textOf(rs, "Continente");
    f.country = textOf(rs, "Country");
    f.provincia = textOf(rs, "Provincia");
    f.locator = textOf(rs, "Locator");
    f.qrb = numberText(numberOf(rs, "Qrb"));
    f.frequenza = frequencyText(numberOf(rs, "Frequenza"));
    f.potenza = numberFieldText(rs.value(QStringLiteral("Potenza")));
    f.modo = textOf(rs, "Modo");
    f.propagazione = textOf(rs, "Propagazione");
    f.qrkDato = textOf(rs, "QrkDato");
    f.qrkRicevuto = textOf(rs, "QrkRicevuto");
    f.qslDaInviare = flagOf(rs, "QslDaInviare");
    f.qslRicevuta = flagOf(rs, "QslRicevuta");
    f.qslInviata = flagOf(rs, "QslInviata");
    f.note = textOf(rs, "Note");
    return f;
}

QString checkedPrefix(const QString& prefixBox, const QString& zonaCQ, const QString& zonaITU,
                      const QString& continente)
{
    // The zone boxes are texts; an empty one counts as zone 0. A prefix after
    // every row is kept.
    if (SeekPrefisso(prefixBox.trimmed(), db::valOf(zonaCQ), db::valOf(zonaITU), continente) ||
        PrefissiTable->noMatch())
        return prefixBox;
    return QString();
}

CountryBoxes countryBoxes(const QString& country, const QString& provincia)
{
    CountryBoxes b;
    useIndex(*CountryTable, QStringLiteral("PrimaryKey"));
    CountryTable->seek(QStringLiteral("="), {country});
    if (CountryTable->noMatch()) return b;
    b.countryFound = true;
    b.country = CodedEntry(FieldText(CountryTable->value(QStringLiteral("Country"))),
                           FieldText(CountryTable->value(QStringLiteral("Descrizione"))), 5);
    useIndex(*ProvincieTable, QStringLiteral("PrimaryKey"));
    ProvincieTable->seek(QStringLiteral("="), {country, provincia});
    if (!ProvincieTable->noMatch())
        b.provincia = CodedEntry(FieldText(ProvincieTable->value(QStringLiteral("Provincia"))),
                                 FieldText(ProvincieTable->value(QStringLiteral("Descrizione"))), 4);
    return b;
}

Refusal checkFields(const QsoFields& f)
{
    if (!CheckDate(f.date.isValid() ? f.date.toString(QStringLiteral("dd/MM/yyyy")) : QString())) return Refusal::Date;
    // 00:00 is midnight, a time like any other.
    if (!parseQtr(f.qtr)) return Refusal::Time;
    if (IsBlank(f.call)) return Refusal::Call;
    if (!IsBlank(f.locator) && !CheckLocator(f.locator)) {
        ui::msgBox(QStringLiteral("Locator non valido"), ui::Buttons::Ok, ui::Icon::Exclamation);
        return Refusal::Locator;
    }
    return Refusal::None;
}

QString refusalText(Refusal r)
{
    switch (r) {
    case Refusal::None: return QString();
    case Refusal::Date: return QStringLiteral("Data non valida");
    case Refusal::Time: return QStringLiteral("Ora non valida");
    case Refusal::Call: return QStringLiteral("Call obbligatorio");
    case Refusal::Locator: return QStringLiteral("Locator non valido");
    }
    return QString();
}

QDateTime qsoDateTime(const QsoFields& f) { return QDateTime(f.date, parseQtr(f.qtr).value_or(QTime(0, 0))); }

void store(db::Recordset& rs, const QsoFields& f)
{
    auto set = [&rs](const char* field, const QVariant& v) { rs.setValue(QLatin1String(field), v); };
    set("DataQso", qsoDateTime(f));
    set("Call", f.call);
    set("Manager", f.manager);
    set("Qra", f.qra);
    set("Qth", f.qth);
    set("Prefisso", f.prefisso.left(5).trimmed());
    set("Zona CQ", boxNumber(f.zonaCQ));
    set("Zona ITU", boxNumber(f.zonaITU));
    set("Continente", f.continente);
    set("Country", f.country.left(5).trimmed());
    set("Provincia", f.provincia.left(3).trimmed());
    set("Locator", f.locator);
    set("Qrb", boxNumber(f.qrb));
    set("Banda", f.banda);
    set("Frequenza", boxNumber(f.frequenza));
    set("Potenza", boxNumber(f.potenza));
    set("Modo", f.modo);
    set("Propagazione", f.propagazione);
    set("QrkDato", f.qrkDato);
    set("QrkRicevuto", f.qrkRicevuto);
    set("QslDaInviare", f.qslDaInviare);
    set("QslRicevuta", f.qslRicevuta);
    set("QslInviata", f.qslInviata);
    set("Note", f.note);
}

}  // namespace vesk::qso
