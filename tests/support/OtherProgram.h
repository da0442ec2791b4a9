#pragma once

#include <sqlite3.h>
#include <QFile>
#include <QString>

namespace vesk::test {

// Another program with the log open: a second SQLite connection, holding the
// log for as long as it likes.
class OtherProgram {
public:
    explicit OtherProgram(const QString& path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &h_, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~OtherProgram() { sqlite3_close(h_); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;
    bool exec(const char* sql) { return sqlite3_exec(h_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    sqlite3* h_ = nullptr;
};

}  // namespace vesk::test
