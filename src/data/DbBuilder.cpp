#include "data/DbBuilder.h"

#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

static void initSchemaResource() { Q_INIT_RESOURCE(data); }

namespace vesk::data {

using db::DbError;

std::vector<QStringList> parseCsv(const QString& text)
{
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false, any = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"') {
            quoted = true;
            any = true;
        } else if (c == u',') {
            row << field;
            field.clear();
            any = true;
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            if (any || !field.isEmpty()) {
                row << field;
                rows.push_back(row);
            }
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    if (any || !field.isEmpty()) {
        row << field;
        rows.push_back(row);
    }
    return rows;
}

QString schemaSql()
{
    initSchemaResource();
    QFile f(QStringLiteral(":/data/schema.sql"));
    if (!f.open(QIODevice::ReadOnly)) throw DbError(53, QStringLiteral("File not found"));
    return QString::fromUtf8(f.readAll());
}

namespace {

struct Db {
    sqlite3* h = nullptr;
    ~Db() { sqlite3_close(h); }
    void exec(const QString& sql)
    {
        char* msg = nullptr;
        if (sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
            const QString text = QString::fromUtf8(msg);
            sqlite3_free(msg);
            throw DbError(sqlite3_errcode(h), text);
        }
    }
};

void importCsv(Db& db, const QString& table, const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) throw DbError(53, QStringLiteral("File not found: %1").arg(file));
    const auto rows = parseCsv(QString::fromUtf8(f.readAll()));
    if (rows.empty()) return;
    const QStringList header = rows.front();

    // Declared type of each column decides what an empty field means.
    QHash<QString, QString> declared;
    {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = QStringLiteral("PRAGMA table_info(%1)").arg(db::dialect::quoteIdent(table)).toUtf8();
        sqlite3_prepare_v2(db.h, sql.constData(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            declared.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))).toLower(),
                            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))).toUpper());
        sqlite3_finalize(st);
    }
    if (declared.isEmpty()) throw DbError(3078, QStringLiteral("No table %1 for %2").arg(table, file));
    QStringList cols, marks;
    std::vector<bool> isText;
    for (const QString& h : header) {
        const QString name = h.trimmed();
        if (!declared.contains(name.toLower())) throw DbError(3265, QStringLiteral("No field %1 in %2").arg(name, table));
        cols << db::dialect::quoteIdent(name);
        marks << QStringLiteral("?");
        isText.push_back(declared.value(name.toLower()).contains(QLatin1String("TEXT")) &&
                         declared.value(name.toLower()) != QLatin1String("DATETEXT"));
    }
    const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(db::dialect::quoteIdent(table), cols.join(u','), marks.join(u','))
                               .toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.h, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        throw DbError(sqlite3_errcode(db.h), QString::fromUtf8(sqlite3_errmsg(db.h)));
    for (size_t r = 1; r < rows.size(); ++r) {
        const QStringList& row = rows[r];
        if (row.size() != header.size()) {
            sqlite3_finalize(st);
            throw DbError(3001, QStringLiteral("%1 line %2: %3 fields, %4 expected").arg(file).arg(r + 1).arg(row.size()).arg(header.size()));
        }
        for (int c = 0; c < row.size(); ++c) {
            const QByteArray v = row[c].toUtf8();
            if (v.isEmpty() && !isText[c]) sqlite3_bind_null(st, c + 1);
            else sqlite3_bind_text(st, c + 1, v.constData(), v.size(), SQLITE_TRANSIENT);
        }
        if (sqlite3_step(st) != SQLITE_DONE) {
            const DbError e(sqlite3_errcode(db.h), QStringLiteral("%1 line %2: %3").arg(file).arg(r + 1).arg(QString::fromUtf8(sqlite3_errmsg(db.h))));
            sqlite3_finalize(st);
            throw e;
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

}  // namespace

void buildDatabase(const QString& out, const QString& seedDir)
{
    const QString tmp = out + QStringLiteral(".new");
    QFile::remove(tmp);
    {
        Db db;
        if (sqlite3_open_v2(QFile::encodeName(tmp).constData(), &db.h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            throw DbError(53, QStringLiteral("Cannot create %1").arg(tmp));
        db.exec(QStringLiteral("BEGIN"));
        db.exec(schemaSql());
        if (!seedDir.isEmpty()) {
            const QDir dir(seedDir);
            for (const QString& name : dir.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name))
                importCsv(db, QFileInfo(name).completeBaseName(), dir.filePath(name));
        }
        db.exec(QStringLiteral("COMMIT"));
    }
    QFile::remove(out);
    if (!QFile::rename(tmp, out)) throw DbError(3049, QStringLiteral("Cannot write %1").arg(out));
}

}  // namespace vesk::data
