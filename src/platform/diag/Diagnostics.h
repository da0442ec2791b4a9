#pragma once

// Logging categories, one per subsystem, and the report of failures that are
// not database errors (a link going down, a file that cannot be written).

#include <QLoggingCategory>
#include <QString>
#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcDb)       // vesk.db
Q_DECLARE_LOGGING_CATEGORY(lcUi)       // vesk.ui
Q_DECLARE_LOGGING_CATEGORY(lcPrint)    // vesk.print
Q_DECLARE_LOGGING_CATEGORY(lcApp)      // vesk.app
Q_DECLARE_LOGGING_CATEGORY(lcTables)   // vesk.tables
Q_DECLARE_LOGGING_CATEGORY(lcLog)      // vesk.log
Q_DECLARE_LOGGING_CATEGORY(lcStats)    // vesk.stats
Q_DECLARE_LOGGING_CATEGORY(lcMaps)     // vesk.maps
Q_DECLARE_LOGGING_CATEGORY(lcContest)  // vesk.contest
Q_DECLARE_LOGGING_CATEGORY(lcLinks)    // vesk.links

namespace vesk::diag {

struct Failure {
    QString category;  // "vesk.links"
    QString what;      // for the operator, in Italian: "Collegamento al cluster interrotto"
    QString detail;    // the system's own words: "Connection refused (127.0.0.1:7300)"
};

// Logs the failure under its category and tells the operator (a message box
// with what and detail), unless a handler is installed.
void reportFailure(const QLoggingCategory& category, const QString& what, const QString& detail);

// Tests (or a status line) take the failures instead; nullptr restores the default.
void setFailureHandler(std::function<void(const Failure&)> handler);

}  // namespace vesk::diag
