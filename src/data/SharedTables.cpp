#include "data/SharedTables.h"

#include "common/Routines.h"
#include "common/Vesk1.h"

#include <QDir>

namespace vesk::data {

void openSharedTables(const QString& programFolder)
{
    try {
        MainDatabase = db::Database::open(QDir(programFolder).filePath(QStringLiteral("VESK.MDB")));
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
