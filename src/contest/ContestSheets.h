#pragma once

// The printed contest sheets: a header form, up to 40 QSOs a sheet with the
// sheet's sums under them, and a summary box on the last sheet.

#include "contest/HeaderValues.h"

#include <QImage>
#include <QString>

namespace vesk::db {
class Database;
}
namespace vesk::print {
class Printer;
}

namespace vesk::contest {

struct SheetsOutcome {
    enum Status { NoQso, Printed, Failed };
    Status status = NoQso;
    int sheets = 0;
    QString error;
    QImage sign;  // Sign.bmp of the program folder, when it was there
};

// Draws the contest's sheets on the printer and ends its document. A contest
// without QSOs draws nothing; a QSO without distance or points stops the
// print before anything is drawn.
SheetsOutcome printSheets(db::Database& db, print::Printer& printer, const HeaderValues& header, const QString& folder);

// The header window's print on the program's printer: hourglass meanwhile,
// then a message saying where the sheets went (the PDF file or the printer),
// or why they did not.
SheetsOutcome PrintContest(const HeaderValues& header);

}  // namespace vesk::contest
