#include "support/Fixture.h"

#include "data/DbBuilder.h"
#include "support/TestUtil.h"

#include <sqlite3.h>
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

namespace vesk::test {

QStringList fileRows(const QString& path, const QString& sql)
{
    sqlite3* h = nullptr;
    QStringList out;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        return {QStringLiteral("cannot open")};
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK) qFatal("%s", sqlite3_errmsg(h));
    while (sqlite3_step(s) == SQLITE_ROW) {
        QStringList fields;
        for (int i = 0; i < sqlite3_column_count(s); ++i)
            fields << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
        out << fields.join(u'|');
    }
    sqlite3_finalize(s);
    sqlite3_close(h);
    return out;
}

}  // namespace vesk::test
