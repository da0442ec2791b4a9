#pragma once

// The log a benchmark program works on, in its temporary program folder.

#include <QString>

namespace vesk::bench {

// Points the settings into folder and puts the log there as VESK.MDB: a copy
// of VESK_BENCH_DB, or else a generated log of VESK_BENCH_N QSOs (default
// 1,000,000) made from the starter database. Gives the log's path; throws
// std::runtime_error when it cannot.
QString prepareLog(const QString& folder, const char* starterDb);

}  // namespace vesk::bench
