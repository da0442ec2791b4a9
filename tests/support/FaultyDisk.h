#pragma once

// Causes a write to the database can run into, set and removed by tests.

#include <QString>
#include <QTemporaryDir>
#include <memory>

struct sqlite3;

namespace vesk::db {
class Database;
}

namespace vesk::test {

// A disk that fails on demand, under SQLite: a VFS over the default one that,
// while a fault is set, refuses every write the way a real disk would.

class FaultyDisk {
public:
    enum Fault {
        None,
        Full,        // writes fail as on a full disk (SQLITE_FULL)
        IoError,     // writes and syncs fail as on a failing disk (SQLITE_IOERR_WRITE)
        CantCreate,  // new files (the journal) cannot be created (SQLITE_CANTOPEN)
    };
    // Makes it SQLite's default VFS: connections opened afterwards go through it.
    static void install();
    static void set(Fault fault);
    // The process ends, as a kill would end it, at its nth write to a main
    // database file (journals not counted): for a process of its own.
    static void dieAtDatabaseWrite(int n);
};

// One cause of a refused write on an open database, until clear() or the end
// of the scope. ReadOnlyFile makes the file read-only for the connection as
// well (the tests run as root, whom file permissions do not stop); Locked
// holds the write lock from another connection.
class WriteFault {
public:
    enum Kind { ReadOnlyFile, DiskFull, IoError, CantCreate, Locked };
    WriteFault(Kind kind, db::Database& db);
    ~WriteFault() { clear(); }
    void clear();
    WriteFault(const WriteFault&) = delete;
    WriteFault& operator=(const WriteFault&) = delete;

private:
    Kind kind_;
    db::Database& db_;
    sqlite3* other_ = nullptr;
    bool set_ = true;
};

// A real small disk (tmpfs) that can be filled up; needs the right to mount,
// which mounted() tells.
class SmallDisk {
public:
    explicit SmallDisk(int megabytes);
    ~SmallDisk();
    bool mounted() const { return mounted_; }
    QString path() const { return dir_.path(); }
    // Takes the free space but for `leave` bytes, or gives it back.
    void fill(qint64 leave = 0);
    void free();
    // Mounts the disk again read-only, or writable.
    bool setReadOnly(bool readOnly);

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

}  // namespace vesk::test
