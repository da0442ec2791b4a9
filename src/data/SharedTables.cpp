#include "data/SharedTables.h"

#include "common/Routines.h"
#include "common/SharedState.h"

#include <QDir>

namespace vesk::data {

namespace {

// A file that cannot be opened is named with its folder, after the number
// and the text of the error.
std::unique_ptr<db::Database> openMainDatabase(const QString& programFolder)
{
    const QString name = QStringLiteral("VESK.MDB");
    const QString folder = QDir::toNativeSeparators(QDir(programFolder).absolutePath());
    try {
        return db::Database::open(QDir(programFolder).filePath(name));
    } catch (const db::DbError& e) {
        const QString where = e.number() == db::err::FileNotFound ? QStringLiteral("%1 non trovato nella cartella %2")
                                                                  : QStringLiteral("%1 nella cartella %2");
        throw db::DbError(e.number(), e.text() + QStringLiteral(": ") + where.arg(name, folder));
    }
}

}  // namespace

void openSharedTables(const QString& programFolder)
{
    try {
        MainDatabase = openMainDatabase(programFolder);
        auto open = [](RecordsetPtr& var, const char* table, const char* index) {
            var = MainDatabase->openTable(QLatin1String(table));
            if (index) var->setIndex(QLatin1String(index));
        };
        open(LogTable, "Log", nullptr);
        open(ContestTable, "Contest", "PrimaryKey");
        open(PrefissiTable, "Prefissi", "PrimaryKey");
        open(CountryTable, "Country", "PrimaryKey");
        open(ProvincieTable, "Provincie", "PrimaryKey");
        open(NoteHelpTable, "NoteHelp", "PrimaryKey");
        open(UserTable, "User", nullptr);
        open(UserRTXTable, "UserRTX", "PrimaryKey");
        UserTable->moveFirst();
        StationLocator = GetFieldStr(*UserTable, QStringLiteral("Locator"));
        open(SquareTable, "Square", "PrimaryKey");
    } catch (...) {
        closeSharedTables();
        throw;
    }
}

void closeSharedTables()
{
    for (RecordsetPtr* t : {&LogTable, &ContestTable, &PrefissiTable, &CountryTable, &ProvincieTable, &NoteHelpTable,
                            &UserTable, &UserRTXTable, &SquareTable})
        t->reset();
    MainDatabase.reset();
}

void suspendSharedTables()
{
    if (MainDatabase) MainDatabase->suspend();
}

void resumeSharedTables(const QString& programFolder)
{
    if (!MainDatabase || !UserTable) {
        closeSharedTables();
        openSharedTables(programFolder);
        return;
    }
    MainDatabase->resume();
    UserTable->moveFirst();
    StationLocator = GetFieldStr(*UserTable, QStringLiteral("Locator"));
}

}  // namespace vesk::data
