#include "log/Lookups.h"

#include "common/Geography.h"
#include "common/Routines.h"
#include "common/SharedState.h"
#include "log/QsoRecord.h"
#include "platform/db/JetText.h"

#include <cmath>

namespace vesk::lookups {

namespace {

const QString kPrimaryKey = QStringLiteral("PrimaryKey");

// The end of a status statement: the band and the QSO left out.
QString bandTail(const QString& band, const QString& qsoNr)
{
    bool number = false;
    const qlonglong n = qsoNr.toLongLong(&number);
    QString tail = QStringLiteral(" and Banda='") + SqlQuote(band);
    if (number) return tail + QStringLiteral("' and QsoNr<>") + QString::number(n);
    return tail + u'\'';
}

bool anyRow(const QString& sql) { return !MainDatabase->openForwardOnly(sql)->eof(); }

QString status(const QString& confirmedSql, const QString& workedSql, const char* what)
{
    if (anyRow(confirmedSql)) return QLatin1String(what) + QStringLiteral(" Conf");
    if (anyRow(workedSql)) return QLatin1String(what) + QStringLiteral(" Worked");
    return QStringLiteral("New ") + QLatin1String(what);
}

QString text(db::Recordset& rs, const char* field) { return FieldText(rs.value(QLatin1String(field))); }

double number(db::Recordset& rs, const char* field)
{
    const QVariant v = rs.value(QLatin1String(field));
    if (!v.isValid() || v.isNull()) return 0;
    if (v.typeId() == QMetaType::QString) return db::valOf(v.toString());
    return v.toDouble();
}

QString square(const QString& locator) { return locator.left(4).trimmed(); }

}  // namespace

QString callStatusSql(const QString& call, const QString& band, const QString& qsoNr, bool confirmed)
{
    return QStringLiteral("select Call from Log where Call='") + SqlQuote(call) + u'\'' +
           (confirmed ? QStringLiteral(" and QslRicevuta=true") : QString()) + bandTail(band, qsoNr);
}

QString squareStatusSql(const QString& sq, const QString& band, const QString& qsoNr, bool confirmed)
{
    return QStringLiteral("select Call from Log where Locator like '") + SqlQuote(sq) + QStringLiteral("*'") +
           (confirmed ? QStringLiteral(" and QslRicevuta=true") : QString()) + bandTail(band, qsoNr);
}

QString countryStatusSql(const QString& code, const QString& band, const QString& qsoNr, bool confirmed)
{
    return QStringLiteral("select Call from Log where Country='") + SqlQuote(code) + u'\'' +
           (confirmed ? QStringLiteral(" and QslRicevuta=true") : QString()) + bandTail(band, qsoNr);
}

QString managerSql(const QString& call, int year)
{
    const QString c = SqlQuote(call);
    return QStringLiteral(
               "select mgr from qmgr where call='%1' and active=(select max(active) from qmgr where call='%1' and "
               "active<=%2)")
        .arg(c)
        .arg(year);
}

QString oldQsoByCallSql(const QString& call)
{
    return QStringLiteral("SELECT * FROM Log where Call='") + SqlQuote(call) +
           QStringLiteral("' ORDER By DataQso DESC,QsoNr");
}

QString oldQsoBySquareSql(const QString& sq, const QString& band)
{
    return QStringLiteral("SELECT * FROM Log where Locator like '") + SqlQuote(sq) + QStringLiteral("*' and Banda='") +
           SqlQuote(band) + QStringLiteral("' ORDER By DataQso DESC,QsoNr");
}

QString countryListSql() { return QStringLiteral("select Country,Descrizione from Country"); }

QString provinceListSql(const QString& countryText)
{
    // Trailing blanks of a code do not count.
    return QStringLiteral("Select Provincia,Descrizione from Provincie where Country='") +
           SqlQuote(db::withoutTrailingBlanks(countryText.left(5))) + u'\'';
}

namespace {

QStringList codedEntries(const QString& sql)
{
    QStringList entries;
    for (auto rs = MainDatabase->openForwardOnly(sql); !rs->eof(); rs->moveNext())
        entries << CodedEntry(FieldText(rs->value(0)), FieldText(rs->value(1)), 5);
    return entries;
}

}  // namespace

QStringList countryEntries() { return codedEntries(countryListSql()); }
QStringList provinceEntries(const QString& countryText) { return codedEntries(provinceListSql(countryText)); }
QStringList allProvinceEntries() { return codedEntries(QStringLiteral("Select Provincia,Descrizione from Provincie")); }

QString callStatus(const QString& call, const QString& band, const QString& qsoNr)
{
    const QString c = call.trimmed();
    return status(callStatusSql(c, band, qsoNr, true), callStatusSql(c, band, qsoNr, false), "Call");
}

QString squareStatus(const QString& locator, const QString& band, const QString& qsoNr)
{
    const QString sq = square(locator);
    return status(squareStatusSql(sq, band, qsoNr, true), squareStatusSql(sq, band, qsoNr, false), "Square");
}

QString countryStatus(const QString& countryText, const QString& band, const QString& qsoNr)
{
    const QString code = countryText.left(5).trimmed();
    return status(countryStatusSql(code, band, qsoNr, true), countryStatusSql(code, band, qsoNr, false), "Country");
}

std::optional<QString> manager(const QString& call, int year)
{
    auto rs = MainDatabase->openForwardOnly(managerSql(call.trimmed(), year));
    if (rs->eof()) return std::nullopt;
    return text(*rs, "mgr");
}

std::optional<EarlierQso> earlierQso(const QString& callText)
{
    qso::useIndex(*LogTable, QStringLiteral("Call"));
    LogTable->seek(QStringLiteral("="), {callText});
    if (LogTable->noMatch()) return std::nullopt;
    EarlierQso q;
    q.qra = text(*LogTable, "Qra");
    q.qth = text(*LogTable, "Qth");
    q.locator = text(*LogTable, "Locator");
    // A whole number: a stored fraction is rounded half to even.
    q.qrb = QString::number(static_cast<qint64>(std::nearbyint(number(*LogTable, "Qrb"))));
    return q;
}

std::optional<PrefixData> prefixData(const QString& callText)
{
    QString country, prefix;
    FindPrefisso(callText, country, prefix);
    if (IsBlank(prefix)) return std::nullopt;
    // FindPrefisso leaves the table on the prefix's row.
    PrefixData d;
    d.prefisso = (text(*PrefissiTable, "Prefisso") + QString(5, u' ')).left(5);
    d.zonaCQ = qso::numberFieldText(PrefissiTable->value(QStringLiteral("Zona CQ")));
    d.zonaITU = qso::numberFieldText(PrefissiTable->value(QStringLiteral("Zona ITU")));
    d.continente = text(*PrefissiTable, "Continente");
    const QString code = text(*PrefissiTable, "Country");
    qso::useIndex(*CountryTable, kPrimaryKey);
    CountryTable->seek(QStringLiteral("="), {code});
    if (!CountryTable->noMatch())
        d.country = CodedEntry(text(*CountryTable, "Country"), text(*CountryTable, "Descrizione"), 5);
    return d;
}

std::optional<QString> countryEntry(const QString& countryText)
{
    qso::useIndex(*CountryTable, kPrimaryKey);
    CountryTable->seek(QStringLiteral("="), {countryText.left(5)});
    if (CountryTable->noMatch()) return std::nullopt;
    return CodedEntry(text(*CountryTable, "Country"), text(*CountryTable, "Descrizione"), 5);
}

std::optional<QString> provinceEntry(const QString& countryText, const QString& provinceText)
{
    qso::useIndex(*ProvincieTable, kPrimaryKey);
    ProvincieTable->seek(QStringLiteral("="), {countryText.left(5), provinceText.left(3)});
    if (ProvincieTable->noMatch()) return std::nullopt;
    return CodedEntry(text(*ProvincieTable, "Provincia"), text(*ProvincieTable, "Descrizione"), 4);
}

std::optional<BandDefaults> bandDefaults(const QString& band)
{
    qso::useIndex(*UserRTXTable, kPrimaryKey);
    UserRTXTable->seek(QStringLiteral("="), {band});
    if (UserRTXTable->noMatch()) return std::nullopt;
    BandDefaults d;
    d.frequenza = qso::numberText(number(*UserRTXTable, "Frequenza"));
    d.potenza = qso::numberText(number(*UserRTXTable, "Potenza"));
    d.rst = text(*UserRTXTable, "RST");
    d.modo = text(*UserRTXTable, "Modo");
    return d;
}

}  // namespace vesk::lookups
