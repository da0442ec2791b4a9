#include "support/Fixture.h"

#include "data/DbBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <stdexcept>

namespace vesk::test {

TempProgramFolder::TempProgramFolder(Content content)
{
    if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
    if (content == Starter) {
        if (!QFile::copy(QStringLiteral(VESK_STARTER_DB), dbPath()))
            throw std::runtime_error("starter database missing: " VESK_STARTER_DB);
        QFile(dbPath()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    } else {
        data::buildDatabase(dbPath());
    }
    useSettingsIn(file(QStringLiteral("settings")));
}

QString TempProgramFolder::file(const QString& name) const { return QDir(dir_.path()).filePath(name); }

std::unique_ptr<db::Database> TempProgramFolder::openDb() const { return db::Database::open(dbPath()); }

void useSettingsIn(const QString& dir)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Vesk"));
    QCoreApplication::setApplicationName(QStringLiteral("Vesk"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir);
}

}  // namespace vesk::test
