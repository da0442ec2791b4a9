#pragma once

#include <sqlite3.h>
#include <QString>
#include <string>

namespace vesk::bench {

// A statement on a bare SQLite connection, for the comparisons with the
// layer; throws when it does not prepare.
struct BareStmt {
    sqlite3_stmt* s = nullptr;
    BareStmt(sqlite3* db, const std::string& sql);
    BareStmt(sqlite3* db, const char* sql) : BareStmt(db, std::string(sql)) {}
    BareStmt(sqlite3* db, const QString& sql) : BareStmt(db, sql.toStdString()) {}
    ~BareStmt() { sqlite3_finalize(s); }
    BareStmt(const BareStmt&) = delete;
    BareStmt& operator=(const BareStmt&) = delete;
    bool step() { return sqlite3_step(s) == SQLITE_ROW; }
    // Column i as text, "" for NULL.
    std::string text(int i) const;
};

// One read of the file on a bare connection, held while it lives, as a plain
// program holds one for one piece of work.
struct BareRead {
    sqlite3* db;
    explicit BareRead(sqlite3* d) : db(d) { sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr); }
    ~BareRead() { sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); }
    BareRead(const BareRead&) = delete;
    BareRead& operator=(const BareRead&) = delete;
};

}  // namespace vesk::bench
