#include "data/DbBuilder.h"

#include "platform/db/Database.h"
#include "platform/db/Dialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <vector>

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
    if (!f.open(QIODevice::ReadOnly)) throw DbError(db::err::FileNotFound);
    return QString::fromUtf8(f.readAll());
}

namespace {

void importCsv(db::Database& db, const QString& table, const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(db::err::FileNotFound, QStringLiteral("File not found: %1").arg(file));
    const auto rows = parseCsv(QString::fromUtf8(f.readAll()));
    if (rows.empty()) return;
    const QStringList header = rows.front();

    // Declared type of each column decides what an empty field means.
    QHash<QString, QString> declared;
    {
        db::Statement st = db.prepare(QStringLiteral("PRAGMA table_info(%1)").arg(db::dialect::quoteIdent(table)));
        while (st.step()) declared.insert(st.text(1).toLower(), st.text(2).toUpper());
    }
    if (declared.isEmpty()) throw DbError(db::err::NoSuchTable, QStringLiteral("No table %1 for %2").arg(table, file));
    QStringList cols, marks;
    std::vector<bool> isText;
    for (const QString& h : header) {
        const QString name = h.trimmed();
        if (!declared.contains(name.toLower()))
            throw DbError(db::err::FieldNotFound, QStringLiteral("No field %1 in %2").arg(name, table));
        cols << db::dialect::quoteIdent(name);
        marks << QStringLiteral("?");
        isText.push_back(declared.value(name.toLower()).contains(QLatin1String("TEXT")) &&
                         declared.value(name.toLower()) != QLatin1String("DATETEXT"));
    }
    db::Statement st = db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(db::dialect::quoteIdent(table), cols.join(u','), marks.join(u',')));
    for (size_t r = 1; r < rows.size(); ++r) {
        const QStringList& row = rows[r];
        if (row.size() != header.size())
            throw DbError(db::err::InvalidArgument, QStringLiteral("%1 line %2: %3 fields, %4 expected")
                                                        .arg(file)
                                                        .arg(r + 1)
                                                        .arg(row.size())
                                                        .arg(header.size()));
        for (int c = 0; c < row.size(); ++c) {
            // An empty field is '' in a text column, Null elsewhere.
            if (row[c].isEmpty()) st.bind(c + 1, isText[size_t(c)] ? QVariant(QStringLiteral("")) : QVariant());
            else st.bind(c + 1, row[c]);
        }
        try {
            st.exec();
        } catch (const DbError& e) {
            throw DbError(e.number(), QStringLiteral("%1 line %2: %3").arg(file).arg(r + 1).arg(e.text()));
        }
    }
}

}  // namespace

void buildDatabase(const QString& out, const QString& seedDir)
{
    const QString tmp = out + QStringLiteral(".new");
    QFile::remove(tmp);
    {
        const auto db = db::Database::create(tmp);
        db::Transaction tx(*db);
        db->executeScript(schemaSql());
        if (!seedDir.isEmpty()) {
            const QDir dir(seedDir);
            for (const QString& name : dir.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name))
                importCsv(*db, QFileInfo(name).completeBaseName(), dir.filePath(name));
        }
        tx.commit();
    }
    QFile::remove(out);
    if (!QFile::rename(tmp, out)) throw DbError(db::err::CantReplaceFile, QStringLiteral("Cannot write %1").arg(out));
}

}  // namespace vesk::data
