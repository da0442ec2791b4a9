#pragma once

// Maintenance of the database, run from the main window's menus: prefix
// reassignment, clearing the contest tables and the log, the QSL-sent
// bookkeeping, compaction and the propagation migration. No window is
// refreshed afterwards.

#include "platform/db/DbError.h"

#include <QString>
#include <functional>

namespace vesk {

// Each asks "Confermi l'operazione ?" first and runs only on Yes; the changes
// go in one transaction, rolled back and reported when the database fails.
void AssegnaPrefissi();
void AzzeraContest();
void AzzeraLog();
void AggiornaLogQsl();

// Moves the first bracketed propagation tag of each note into Propagazione.
void MigraPropagazione();

// File steps of a compaction and of the repair of an interrupted one,
// throwing DbError (53 when the file is missing).
class CompactionFiles {
public:
    virtual ~CompactionFiles() = default;
    // A compacted copy of src as dst.
    virtual void compact(const QString& src, const QString& dst);
    // Throws unless path is a whole database (PRAGMA quick_check).
    virtual void check(const QString& path);
    virtual void remove(const QString& path);
    // Moves from onto to in one step; an existing to is replaced only when told.
    virtual void rename(const QString& from, const QString& to, bool replace = false);
    // Compacts the database file where it is, under SQLite's lock.
    virtual void compactInPlace(const QString& path);
    // Makes the renames done in the folder last across a power cut.
    virtual void syncFolder(const QString& folder);
};

// The log of a program folder: its VESK.MDB, or the file that VESK.MDB names
// when it is a symbolic link. VESKNEW.MDB and VESK.BAK go beside the log.
QString logFileOf(const QString& folder);

// What compactFiles throws when it stops before the log is compacted: the
// log and VESK.BAK are as they were and no VESKNEW.MDB of this compaction is
// left.
class NotCompacted : public db::DbError {
public:
    explicit NotCompacted(const db::DbError& cause) : db::DbError(cause) {}
};

// Compacts the log of the folder: a compacted copy VESKNEW.MDB is made beside
// it and checked, then the log itself is compacted where it is, in one
// transaction under SQLite's exclusive lock (a program that writes meanwhile
// waits for it, or is told the database is locked; one that has the log open
// goes on with it, never with another file), and the copy becomes VESK.BAK
// in one rename that replaces the old backup; then the folder is synced. A
// symbolic link VESK.MDB stays and names the compacted log. closeLog, when
// given, runs before the log is compacted (the log's own connection may stay
// open until then). Refused when the folder cannot be written (3027, the
// folder as the error's file) and when another program holds the log for
// longer than the wait (3045). Any failure up to the log's compaction,
// closeLog's too, throws NotCompacted; a failure of that compaction leaves
// the log as it was (SQLite's journal puts it back, after a kill too). A
// failure after it throws BackupNotKept.
void compactFiles(const QString& folder, CompactionFiles& files, const std::function<void()>& closeLog = {});

// What compactFiles throws when the log is compacted and whole but its copy
// did not become VESK.BAK (renamed false), or did and the folder could not
// be synced (renamed true).
class BackupNotKept : public db::DbError {
public:
    BackupNotKept(const db::DbError& cause, bool renamed) : db::DbError(cause), renamed(renamed) {}
    bool renamed;
};

// At start, a folder whose log is missing while a VESKNEW.MDB or VESK.BAK is
// beside it (left by an interrupted compaction) gets the newest whole one of
// them as its log.
struct Repair {
    enum Outcome { None, Repaired, Failed };
    Outcome outcome = None;
    QString text;  // the message to show, "" for None
};
Repair recoverInterruptedCompaction(const QString& folder, CompactionFiles& files);
Repair recoverInterruptedCompaction(const QString& folder);

// Compacts the log and opens it again: the shared tables and the record sets
// of open windows go on where they were, on the compacted log. A compaction
// that does not get through (the log held by another program, a folder that
// cannot be written, a full or failing disk, a folder in the way...) says so
// and changes nothing. One whose copy cannot become VESK.BAK says that the
// log is compacted and whole, which file is in the way and which VESK.BAK
// the folder holds. When another program holds the log past the wait as the
// windows take it again, the operator is told and the windows reopen it at
// their next command. Nothing ends the program: every window, and what is
// typed in it, stays.
void CompattaDatabase(CompactionFiles& files);
void CompattaDatabase();

namespace ui {
class Registry;
}
// The menu commands of the utilities.
void registerDbUtilities(ui::Registry& registry);

}  // namespace vesk
