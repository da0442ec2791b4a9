#pragma once

// Maintenance of the database, run from the main window's menus: prefix
// reassignment, clearing the contest tables and the log, the QSL-sent
// bookkeeping, compaction and the propagation migration. No window is
// refreshed afterwards.

#include <QString>

namespace vesk {

// Each asks "Confermi l'operazione ?" first and runs only on Yes; the changes
// go in one transaction, rolled back and reported when the database fails.
void AssegnaPrefissi();
void AzzeraContest();
void AzzeraLog();
void AggiornaLogQsl();

// Moves the first bracketed propagation tag of each note into Propagazione.
void MigraPropagazione();

// File steps of a compaction, throwing DbError (53 when the file is missing).
class CompactionFiles {
public:
    virtual ~CompactionFiles() = default;
    virtual void compact(const QString& src, const QString& dst);
    virtual void remove(const QString& path);
    virtual void rename(const QString& from, const QString& to);
};

// VESK.MDB of the folder compacted through VESKNEW.MDB, the old file kept as
// VESK.BAK. A VESKNEW.MDB left by an earlier failure is removed first; a
// missing file (53) is skipped. When a step fails after VESK.MDB has been
// moved, the original is put back before the error is thrown.
void compactFiles(const QString& folder, CompactionFiles& files);

// Closes the database file, compacts it and opens it again: the shared tables
// and the record sets of open windows go on where they were, on the new file.
// Any error but 53 closes the database, is reported and ends the program.
void CompattaDatabase(CompactionFiles& files);
void CompattaDatabase();

namespace ui {
class Registry;
}
// The menu commands of the utilities.
void registerDbUtilities(ui::Registry& registry);

}  // namespace vesk
