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
    virtual void compact(const QString& src, const QString& dst);
    // Throws unless path is a whole database (PRAGMA integrity_check).
    virtual void check(const QString& path);
    virtual void remove(const QString& path);
    // Moves from onto to in one step; an existing to is replaced only when told.
    virtual void rename(const QString& from, const QString& to, bool replace = false);
    // Whether another program has the file open.
    virtual bool inUse(const QString& path);
    // Makes the renames done in the folder last across a power cut.
    virtual void syncFolder(const QString& folder);
};

// The log of a program folder: its VESK.MDB, or the file that VESK.MDB names
// when it is a symbolic link. VESKNEW.MDB and VESK.BAK go beside the log.
QString logFileOf(const QString& folder);

// What compactFiles throws when it stops before the swap: the log and
// VESK.BAK are as they were and no VESKNEW.MDB of this compaction is left.
class NotCompacted : public db::DbError {
public:
    explicit NotCompacted(const db::DbError& cause) : db::DbError(cause) {}
};

// The log of the folder compacted through VESKNEW.MDB, the old file kept as
// VESK.BAK, both beside the log; a symbolic link VESK.MDB stays and names the
// compacted log. Refused while the file is open anywhere (3045) and when its
// folder cannot be written (3027, the folder as the error's file). The new
// file is checked before the swap; closeLog, when given, runs just before it
// (the log's own connection may stay open until then). Any failure up to
// there, closeLog's too, throws NotCompacted. The old backup is replaced by
// the old database in one rename, and a failure after that puts the database
// back. At every step the folder holds a whole copy of the log under one of
// the three names; after the swap the folder is synced.
void compactFiles(const QString& folder, CompactionFiles& files, const std::function<void()>& closeLog = {});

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
// of open windows go on where they were, on the new file. A compaction that
// stops before the swap (the file in use, a folder that cannot be written, a
// full or failing disk...) says so and changes nothing: the log stays open
// and every window goes on. An error after the swap (other than 53) closes
// the database, is reported (naming the file) and ends the program.
void CompattaDatabase(CompactionFiles& files);
void CompattaDatabase();

namespace ui {
class Registry;
}
// The menu commands of the utilities.
void registerDbUtilities(ui::Registry& registry);

}  // namespace vesk
