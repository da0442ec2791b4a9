#include "app/DbUtilities.h"
#include "common/Routines.h"

#include "common/Geography.h"
#include "common/Vesk1.h"
#include "data/SharedTables.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <vector>

namespace vesk {

namespace {

bool confirmed(const QString& title)
{
    return ui::msgBox(QStringLiteral("Confermi l'operazione ?"), ui::Buttons::YesNo, ui::Icon::Question, title) ==
           ui::Answer::Yes;
}

// A refused write is told in words; the program goes on either way.
void report(const db::DbError& e, const QString& title)
{
    ShowSaveError(e, title);
}

// Runs work in one transaction, under the hourglass when busy. A database
// error rolls the transaction back and is reported under title.
void inTransaction(const QString& title, bool busy, const std::function<void(db::Database&)>& work)
{
    try {
        std::optional<ui::WaitCursor> wait;
        if (busy) wait.emplace();
        if (!MainDatabase) throw db::DbError(db::err::InvalidObject, QStringLiteral("Object invalid or no longer set."));
        db::Transaction tx(*MainDatabase);
        work(*MainDatabase);
        tx.commit();
    } catch (const db::DbError& e) {
        report(e, title);
    }
}

// ---- prefix reassignment ----

// What the Prefissi row of a prefix key gives a QSO.
struct PrefixData {
    bool found = false;
    QVariant prefisso, zonaCq, zonaItu, continente;
};

PrefixData lookUpPrefix(const QString& call)
{
    PrefixData d;
    QString country, prefix;
    FindPrefisso(call, country, prefix);
    if (prefix.isEmpty()) return d;
    db::Recordset& t = *PrefissiTable;
    t.seek(QStringLiteral(">="), {prefix, 0, 0, QString(), QString()});
    if (t.noMatch()) return d;
    const QString found = t.value(QStringLiteral("Prefisso")).toString();
    if (found != prefix) return d;
    d.found = true;
    d.prefisso = found.left(5);
    d.zonaCq = t.value(QStringLiteral("Zona CQ"));
    d.zonaItu = t.value(QStringLiteral("Zona ITU"));
    d.continente = t.value(QStringLiteral("Continente"));
    return d;
}

// Binds a field value as the layer stores it (Yes/No fields are not written here).
void bindField(sqlite3_stmt* st, int i, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, i);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int: sqlite3_bind_int64(st, i, v.toLongLong()); return;
    case QMetaType::Double: sqlite3_bind_double(st, i, v.toDouble()); return;
    default: {
        const QByteArray text = v.toString().toUtf8();
        sqlite3_bind_text(st, i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    }
}

// Every QSO whose call has a known prefix gets that prefix row's prefix (cut
// to five characters), zones and continent. The log is read once, then the
// QSOs that change are written in storage order with one prepared statement:
// on a large log this keeps each page written once.
void assignPrefixes(db::Database& db)
{
    enum { QsoNr, Call, Prefisso, ZonaCq, ZonaItu, Continente };
    QHash<QString, int> byKey;  // the lookup depends on the call's prefix key only
    QList<PrefixData> prefixes;
    std::vector<std::pair<qint64, int>> changes;  // QsoNr, prefix
    {
        auto log = db.openForwardOnly(
            QStringLiteral("SELECT QsoNr, Call, Prefisso, [Zona CQ], [Zona ITU], Continente FROM Log"));
        for (; !log->eof(); log->moveNext()) {
            const QString call = log->value(Call).toString();
            if (call.isEmpty()) continue;
            const QString key = PrefixKey(call);
            auto it = byKey.constFind(key);
            if (it == byKey.constEnd()) {
                prefixes.append(lookUpPrefix(call));
                it = byKey.insert(key, int(prefixes.size() - 1));
            }
            const PrefixData& d = prefixes[*it];
            if (!d.found) continue;
            // Writing the same values again would change nothing.
            if (log->value(Prefisso) == d.prefisso && log->value(ZonaCq) == d.zonaCq &&
                log->value(ZonaItu) == d.zonaItu && log->value(Continente) == d.continente)
                continue;
            changes.emplace_back(log->value(QsoNr).toLongLong(), *it);
        }
    }
    if (changes.empty()) return;
    std::sort(changes.begin(), changes.end());

    sqlite3* h = db.handle();
    sqlite3_stmt* raw = nullptr;
    const char* sql = R"(UPDATE "Log" SET "Prefisso"=?, "Zona CQ"=?, "Zona ITU"=?, "Continente"=? WHERE "QsoNr"=?)";
    if (sqlite3_prepare_v2(h, sql, -1, &raw, nullptr) != SQLITE_OK)
        throw db::DbError::fromSqlite(sqlite3_extended_errcode(h), QString::fromUtf8(sqlite3_errmsg(h)));
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> update(raw, sqlite3_finalize);
    for (const auto& [qsoNr, prefix] : changes) {
        const PrefixData& d = prefixes[prefix];
        sqlite3_reset(raw);
        bindField(raw, 1, d.prefisso);
        bindField(raw, 2, d.zonaCq);
        bindField(raw, 3, d.zonaItu);
        bindField(raw, 4, d.continente);
        sqlite3_bind_int64(raw, 5, qsoNr);
        if (sqlite3_step(raw) != SQLITE_DONE) {
            const db::DbError e = db::DbError::fromSqlite(sqlite3_extended_errcode(h), QString::fromUtf8(sqlite3_errmsg(h)));
            sqlite3_reset(raw);
            throw e;
        }
    }
}

// ---- propagation migration ----

struct PropagationTag {
    const char* tag;
    const char* value;
};
// In the order they are looked for.
const PropagationTag kPropagationTags[] = {
    {"[E.S.]", "E sporadico"},
    {"[F2]", "F2"},
    {"[M.S.]", "Meteor Scatter"},
    {"[T.E.P.]", "TEP"},
};

QString trimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u' ') ++b;
    while (e > b && s[e - 1] == u' ') --e;
    return s.mid(b, e - b);
}

void migratePropagation(db::Database& db)
{
    const QString fNote = QStringLiteral("Note"), fPropagazione = QStringLiteral("Propagazione");
    auto rs = db.openDynaset(QStringLiteral("select * from Log "));
    for (; !rs->eof(); rs->moveNext()) {
        const QString note = rs->value(fNote).toString();
        if (note.isEmpty()) continue;
        for (const PropagationTag& t : kPropagationTags) {
            const QString tag = QLatin1String(t.tag);
            const qsizetype p = note.indexOf(tag);
            if (p < 0) continue;
            rs->edit();
            rs->setValue(fPropagazione, QString::fromLatin1(t.value));
            rs->setValue(fNote, trimBlanks(note.left(p) + note.mid(p + tag.size())));
            rs->update();
            break;
        }
    }
    rs->close();
}

// ---- compaction ----

// File errors with the numbers the compaction reports.
db::DbError fileNotFound() { return db::DbError(db::err::FileNotFound, QStringLiteral("File not found")); }
db::DbError fileExists() { return db::DbError(58, QStringLiteral("File already exists")); }
db::DbError fileAccess() { return db::DbError(75, QStringLiteral("Path/File access error")); }

// Runs a step; a missing file (53) only skips it. True when the step ran through.
bool skipMissing(const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const db::DbError& e) {
        if (e.number() != db::err::FileNotFound) throw;
        return false;
    }
}

}  // namespace

void AssegnaPrefissi()
{
    const QString title = QStringLiteral("Assegnazione Prefissi");
    if (!confirmed(title)) return;
    inTransaction(title, true, assignPrefixes);
}

void AzzeraContest()
{
    const QString title = QStringLiteral("Azzeramento Contest");
    if (!confirmed(title)) return;
    inTransaction(title, true, [](db::Database& db) {
        db.execute(QStringLiteral("DELETE * FROM Contest"));
        db.execute(QStringLiteral("DELETE * FROM [Contest Qso]"));
    });
}

void AzzeraLog()
{
    const QString title = QStringLiteral("Azzeramento Log");
    if (!confirmed(title)) return;
    inTransaction(title, true, [](db::Database& db) { db.execute(QStringLiteral("DELETE * FROM Log")); });
}

void AggiornaLogQsl()
{
    const QString title = QStringLiteral("Aggiornamento Log per Qsl");
    if (!confirmed(title)) return;
    inTransaction(title, true, [](db::Database& db) {
        db.execute(QStringLiteral("UPDATE Log SET QslInviata=True WHERE QslDaInviare"));
        db.execute(QStringLiteral("UPDATE Log SET QslDaInviare=False WHERE QslDaInviare"));
        db.execute(QStringLiteral("UPDATE Log SET QslInviata=True WHERE QslRicevuta and not QslInviata"));
    });
}

void MigraPropagazione() { inTransaction(QString(), false, migratePropagation); }

void CompactionFiles::compact(const QString& src, const QString& dst) { db::Database::compactDatabase(src, dst); }

void CompactionFiles::remove(const QString& path)
{
    if (!QFileInfo::exists(path)) throw fileNotFound();
    if (!QFile::remove(path)) throw fileAccess();
}

void CompactionFiles::rename(const QString& from, const QString& to)
{
    if (!QFileInfo::exists(from)) throw fileNotFound();
    if (QFileInfo::exists(to)) throw fileExists();
    if (!QFile::rename(from, to)) throw fileAccess();
}

void compactFiles(const QString& folder, CompactionFiles& files)
{
    const QDir dir(folder);
    const QString mdb = dir.filePath(QStringLiteral("VESK.MDB"));
    const QString fresh = dir.filePath(QStringLiteral("VESKNEW.MDB"));
    const QString bak = dir.filePath(QStringLiteral("VESK.BAK"));

    skipMissing([&] { files.remove(fresh); });  // left by an earlier failure
    skipMissing([&] { files.compact(mdb, fresh); });
    skipMissing([&] { files.remove(bak); });
    const bool moved = skipMissing([&] { files.rename(mdb, bak); });
    // From here on the folder must not be left without its database.
    bool placed = false;
    try {
        placed = skipMissing([&] { files.rename(fresh, mdb); });
    } catch (const db::DbError&) {
        if (moved) {
            try {
                files.rename(bak, mdb);
            } catch (const db::DbError&) {
            }
        }
        throw;
    }
    if (moved && !placed) files.rename(bak, mdb);
}

void CompattaDatabase(CompactionFiles& files)
{
    try {
        ui::WaitCursor wait;
        data::suspendSharedTables();
        compactFiles(ProgramFolder, files);
        data::resumeSharedTables(ProgramFolder);
    } catch (const db::DbError& e) {
        data::closeSharedTables();
        report(e, QStringLiteral("Compact Database"));
        ui::endProgram();
        return;
    }
}

void CompattaDatabase()
{
    CompactionFiles files;
    CompattaDatabase(files);
}

void registerDbUtilities(ui::Registry& registry)
{
    registry.command(QStringLiteral("cmAssegnaPrefissi"), AssegnaPrefissi);
    registry.command(QStringLiteral("cmAzzeraContest"), AzzeraContest);
    registry.command(QStringLiteral("cmAzzeraLog"), AzzeraLog);
    registry.command(QStringLiteral("cmCompatta"), [] { CompattaDatabase(); });
    registry.command(QStringLiteral("cmQslAggiorna"), AggiornaLogQsl);
    registry.command(QStringLiteral("propagazione"), MigraPropagazione);
}

}  // namespace vesk
