#pragma once

// The log window's lookups while typing: the statements it runs and what it
// reads from the reference tables. Values reach the SQL with their quotes
// doubled; the QSO number only as a checked number.

#include <QString>
#include <QStringList>
#include <optional>

namespace vesk::lookups {

// ---- statements ----

// Worked (confirmed) status of a call, a square or a country on a band,
// leaving out the QSO numbered qsoNr (none left out when it is empty).
QString callStatusSql(const QString& call, const QString& band, const QString& qsoNr, bool confirmed);
QString squareStatusSql(const QString& square, const QString& band, const QString& qsoNr, bool confirmed);
QString countryStatusSql(const QString& code, const QString& band, const QString& qsoNr, bool confirmed);
// The QSL manager of a call in a year.
QString managerSql(const QString& call, int year);
// The previous-QSO lists: by call, and by square and band.
QString oldQsoByCallSql(const QString& call);
QString oldQsoBySquareSql(const QString& square, const QString& band);
// Codes and descriptions for the country and province combos.
QString countryListSql();
QString provinceListSql(const QString& countryText);

// ---- lookups ----

// Entries of the country and province combos: each code padded to 5, then its
// description.
QStringList countryEntries();
QStringList provinceEntries(const QString& countryText);
// The entries of every country's provinces.
QStringList allProvinceEntries();

// "Call Conf", "Call Worked" or "New Call" for the trimmed call.
QString callStatus(const QString& call, const QString& band, const QString& qsoNr);
// "Square Conf", "Square Worked" or "New Square" for the first four characters of a locator.
QString squareStatus(const QString& locator, const QString& band, const QString& qsoNr);
// "Country Conf", "Country Worked" or "New Country" for the code in the first five characters.
QString countryStatus(const QString& countryText, const QString& band, const QString& qsoNr);

// The manager of the trimmed call in the year; nothing when no row holds.
std::optional<QString> manager(const QString& call, int year);

// The first QSO the index "Call" gives for the call box's text.
struct EarlierQso {
    QString qra, qth, locator, qrb;
};
std::optional<EarlierQso> earlierQso(const QString& callText);

// Prefix, zones, continent and country derived from a call. Nothing when the
// call has no prefix or the prefix is not in Prefissi; country is empty when
// the prefix's country is not in Country.
struct PrefixData {
    QString prefisso;  // padded to 5
    QString zonaCQ, zonaITU, continente;
    QString country;  // code padded to 5 followed by its description
};
std::optional<PrefixData> prefixData(const QString& callText);

// The country box completed from Country: code padded to 5 and the
// description; nothing when the code in its first five characters is unknown.
std::optional<QString> countryEntry(const QString& countryText);
// The province box completed from Provincie (code padded to 4 and the
// description); nothing when the province is unknown for the country.
std::optional<QString> provinceEntry(const QString& countryText, const QString& provinceText);

// The station's defaults for a band (UserRTX); nothing for an unknown band.
struct BandDefaults {
    QString frequenza, potenza, rst, modo;
};
std::optional<BandDefaults> bandDefaults(const QString& band);

}  // namespace vesk::lookups
