#pragma once

#include "platform/db/Database.h"

#include <QTemporaryDir>
#include <memory>

namespace vesk::test {

// A temporary program folder holding VESK.MDB: a copy of the starter database
// or one built from the schema alone. Settings go to a temporary folder too.
class TempProgramFolder {
public:
    enum Content { Starter, EmptyTables };
    explicit TempProgramFolder(Content content = Starter);

    QString path() const { return dir_.path(); }
    QString file(const QString& name) const;
    QString dbPath() const { return file(QStringLiteral("VESK.MDB")); }
    std::unique_ptr<db::Database> openDb() const;

private:
    QTemporaryDir dir_;
};

// Points QSettings (INI form, organisation and application "Vesk") at dir.
void useSettingsIn(const QString& dir);

}  // namespace vesk::test
