#pragma once

// ADIF export of the log window: Log.ADI in the program folder, read by the
// QSL program Kavo. One record per line, no header, Latin-1 bytes. The file
// changes only when an export is complete.

#include "platform/db/Recordset.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace vesk {

// "Only this qso": the current QSO of the log window's record set.
void ExportCurrentQsoAdif(db::Recordset& qsoRecordset);
// "All qso": every QSO of the record set's statement, read afresh on
// MainDatabase in its order and streamed to the file; the record set itself
// does not move, so its current QSO stays.
void ExportAllQsoAdif(db::Recordset& qsoRecordset);

namespace adif {

// Frequency in MHz as the file holds it: three decimals, a point, no integer
// digit below 1 MHz (0.136 -> ".136"); Null gives "".
QByteArray frequencyText(const QVariant& mhz);

// The file of the export.
QString filePath();

}  // namespace adif
}  // namespace vesk
