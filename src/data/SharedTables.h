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

}  // namespace vesk::data
