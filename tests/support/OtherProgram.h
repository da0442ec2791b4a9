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
    // The statement's error text, empty when it ran.
    QString error(const QString& sql)
    {
        char* msg = nullptr;
        const int rc = sqlite3_exec(h_, sql.toUtf8().constData(), nullptr, nullptr, &msg);
        const QString out = rc == SQLITE_OK ? QString() : QString::fromUtf8(msg ? msg : sqlite3_errstr(rc));
        sqlite3_free(msg);
        return out;
    }

private:
    sqlite3* h_ = nullptr;
};

}  // namespace vesk::test
