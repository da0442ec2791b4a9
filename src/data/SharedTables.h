#pragma once

#include <QString>

namespace vesk::data {

// Opens VESK.MDB of the program folder as MainDatabase and the nine shared
// table record sets in their order, reading StationLocator between UserRTX and
// Square. Throws DbError (a missing file, table or index, no User row) and
// then leaves nothing open.
void openSharedTables(const QString& programFolder);
// Closes the table record sets in the order they were opened, then the database.
void closeSharedTables();
// Closes the file of MainDatabase for work on it, keeping the database object
// and every record set opened on it (the shared tables too).
void suspendSharedTables();
// Opens the file again: every record set goes on where it was, and
// StationLocator is read again. Opens the shared tables when none were open.
void resumeSharedTables(const QString& programFolder);

}  // namespace vesk::data
