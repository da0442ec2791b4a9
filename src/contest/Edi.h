#pragma once

// The contest log file in REG1TEST form: a header with the station, the
// claimed totals and the remarks, then one record per QSO. Windows-1252,
// lines ending in CR LF.

#include "contest/HeaderValues.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vesk::db {
class Database;
}

namespace vesk::contest {

struct EdiOutcome {
    enum Status { NoQso, Written, Failed };
    Status status = NoQso;
    QString path;
    QString error;
};

// The file name for a call: every character but letters, digits and "-"
// becomes "_" ("IK5ABC/P" gives "IK5ABC_P.txt").
QString ediFileName(const QString& call);

// The REG1TEST name of the band of a frequency in MHz ("144 MHz", "1,3 GHz");
// outside the contest bands, the whole megahertz and " MHz".
QString reg1TestBand(double mhz);

// The REG1TEST mode code of a QSO's mode: 1 SSB (USB, LSB), 2 CW, 5 AM, 6 FM,
// 7 RTTY, 8 SSTV, 9 ATV, 0 any other.
QString reg1TestModeCode(const QString& mode);

// The text in Windows-1252; a character it lacks becomes "?".
QByteArray toWindows1252(const QString& text);

// The lines of the file (without line ends); empty when the contest has no
// QSO. Leaves the contest's distinct values in the work tables.
QStringList ediLines(db::Database& db, const HeaderValues& header, const QString& postalCode);

// Writes <folder>/<call>.txt, replacing it; no QSO writes nothing.
EdiOutcome writeEdi(db::Database& db, const HeaderValues& header, const QString& folder, const QString& postalCode);

// The postal code the file carries (setting "Contest", "RPoCo"; "" by default).
QString ediPostalCode();

// The header window's export into the program folder: hourglass meanwhile,
// then a message naming the file written, or saying why it was not.
EdiOutcome ExportContest(const HeaderValues& header);

}  // namespace vesk::contest
