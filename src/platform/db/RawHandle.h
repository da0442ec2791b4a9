#pragma once

// The SQLite connection under a Database, for tests and benchmarks that check
// the layer against SQLite itself. The program goes through Database,
// Recordset and Statement only (cmake/CheckLayers.cmake keeps it so).

#include "platform/db/Database.h"

struct sqlite3;

namespace vesk::db {

// nullptr when the file is closed.
sqlite3* rawHandle(const Database& db);

}  // namespace vesk::db
