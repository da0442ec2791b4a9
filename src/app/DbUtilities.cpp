#include "app/DbUtilities.h"
#include "common/Routines.h"

#include "common/Geography.h"
#include "common/SharedState.h"
#include "data/SharedTables.h"
#include "platform/db/Database.h"
#include "platform/db/Dialect.h"
#include "platform/db/JetText.h"
#include "platform/db/Recordset.h"
#include "platform/file/WholeFile.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Registry.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vesk {

namespace {

bool confirmed(const QString& title)
{
    return ui::msgBox(QStringLiteral("Confermi l'operazione ?"), ui::Buttons::YesNo, ui::Icon::Question, title) ==
           ui::Answer::Yes;
}

// A refused write is told in words; the program goes on either way.
void report(const db::DbError& e, const QString& title) { ShowSaveError(e, title); }

// Runs work in one transaction, under the hourglass when busy. A database
// error rolls the transaction back and is reported under title.
void inTransaction(const QString& title, bool busy, const std::function<void(db::Database&)>& work)
{
    try {
        std::optional<ui::WaitCursor> wait;
        if (busy) wait.emplace();
        if (!MainDatabase) throw db::DbError(db::err::InvalidObject);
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

// The row FindPrefisso finds for the call's prefix key, sought once.
PrefixData lookUpPrefix(const QString& call)
{
    PrefixData d;
    QString country, prefix;
    FindPrefisso(call, country, prefix);
    if (prefix.isEmpty()) return d;
    db::Recordset& t = *PrefissiTable;
    d.found = true;
    // Stored as the log window stores it: five characters, no trailing blanks.
    d.prefisso = db::withoutTrailingBlanks(t.value(QStringLiteral("Prefisso")).toString().left(5));
    d.zonaCq = t.value(QStringLiteral("Zona CQ"));
    d.zonaItu = t.value(QStringLiteral("Zona ITU"));
    d.continente = t.value(QStringLiteral("Continente"));
    return d;
}

// A field value as bound once and compared against the stored one.
struct BoundValue {
    QVariant value;
    QByteArray text;  // UTF-8 of a text value

    explicit BoundValue(const QVariant& v) : value(v)
    {
        if (v.isValid() && !v.isNull() && v.typeId() != QMetaType::LongLong && v.typeId() != QMetaType::Int &&
            v.typeId() != QMetaType::Double)
            text = v.toString().toUtf8();
    }

    // The value as the layer stores it (Yes/No fields are not written here).
    void result(db::FunctionCall& c) const
    {
        if (!value.isValid() || value.isNull()) {
            c.setNull();
            return;
        }
        switch (value.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int: c.setInteger(value.toLongLong()); return;
        case QMetaType::Double: c.setReal(value.toDouble()); return;
        default: c.setText(text);
        }
    }

    // Whether column i of the row read holds this value, as the layer would
    // read and compare it; the usual cases without building the value.
    bool sameAs(const db::Statement& st, int i) const
    {
        const db::ValueType storage = st.type(i);
        if (storage == db::ValueType::Text && value.typeId() == QMetaType::QString) {
            const QByteArrayView stored = st.utf8(i);
            if (stored.size() == text.size() &&
                std::memcmp(stored.data(), text.constData(), size_t(stored.size())) == 0)
                return true;
        } else if (storage == db::ValueType::Integer && value.typeId() == QMetaType::LongLong) {
            return st.integer(i) == value.toLongLong();
        }
        return st.value(i) == value;
    }
};

// What the Prefissi row of a prefix key gives a QSO, ready to compare and bind.
struct PrefixFields {
    bool found = false;
    std::vector<BoundValue> fields;  // Prefisso, Zona CQ, Zona ITU, Continente
};

// The prefix key of a call (see PrefixKey) on its UTF-8 text: the characters
// before the first digit after the first character, and the digits.
bool prefixKeyBytes(const char* call, int n, std::string& key)
{
    auto digit = [&](int i) { return call[i] >= '0' && call[i] <= '9'; };
    int i = 1;
    while (i < n && !digit(i)) ++i;
    if (i >= n) return false;
    while (i < n && digit(i)) ++i;
    if (i >= n) return false;
    key.assign(call, size_t(i));
    return true;
}

// A pragma of the connection set to a value while it lives.
class ScopedPragma {
public:
    ScopedPragma(db::Database& db, const QString& name, const QString& value) : db_(db), name_(name)
    {
        db::Statement now = db_.prepare(QStringLiteral("PRAGMA ") + name_);
        if (now.step()) before_ = now.text(0);
        db_.prepare(QStringLiteral("PRAGMA %1=%2").arg(name_, value)).exec();
    }
    ~ScopedPragma()
    {
        if (before_.isEmpty()) return;
        try {
            db_.prepare(QStringLiteral("PRAGMA %1=%2").arg(name_, before_)).exec();
        } catch (const db::DbError&) {
        }
    }
    ScopedPragma(const ScopedPragma&) = delete;
    ScopedPragma& operator=(const ScopedPragma&) = delete;

private:
    db::Database& db_;
    QString name_, before_;
};

// The indexes of a table that hold any of the given columns, dropped for a
// bulk rewrite of those columns and made again by rebuild() in the same
// transaction: one sort per index instead of a seek per row and index.
class DroppedIndexes {
public:
    DroppedIndexes(db::Database& db, const QString& table, const QStringList& columns) : db_(db)
    {
        {
            db::Statement st = db_.prepare(QStringLiteral(
                "SELECT name, sql FROM sqlite_master WHERE type='index' AND tbl_name=?1 AND sql IS NOT NULL"));
            st.bind(1, table);
            while (st.step()) {
                const QString sql = st.text(1);
                for (const db::dialect::Token& t : db::dialect::tokenize(sql)) {
                    if (t.kind != db::dialect::TokKind::Ident && t.kind != db::dialect::TokKind::Word) continue;
                    if (columns.contains(db::dialect::unquoteIdent(t.text), Qt::CaseInsensitive)) {
                        indexes_.emplace_back(st.text(0), sql);
                        break;
                    }
                }
            }
        }
        if (indexes_.empty()) return;
        // The freed pages are made again at once by rebuild(): zeroing them
        // first would only write them twice. The table keeps every value.
        const ScopedPragma fastDelete(db_, QStringLiteral("secure_delete"), QStringLiteral("FAST"));
        for (const auto& index : indexes_)
            db_.prepare(QStringLiteral("DROP INDEX ") + db::dialect::quoteIdent(index.first)).exec();
    }
    void rebuild()
    {
        if (indexes_.empty()) return;
        // Each index is one sort of the whole table. Sorted by helper threads
        // in runs of a few MiB, then merged, it takes half the time of one
        // sort in memory.
        const ScopedPragma sorterRuns(db_, QStringLiteral("cache_size"), QStringLiteral("-4096"));  // KiB
        const ScopedPragma helpers(db_, QStringLiteral("threads"),
                                   QString::number(std::clamp(QThread::idealThreadCount(), 1, 8)));
        for (const auto& index : indexes_) db_.prepare(index.second).exec();
        indexes_.clear();
    }

private:
    db::Database& db_;
    std::vector<std::pair<QString, QString>> indexes_;  // name, statement
};

// Every QSO whose call has a known prefix gets that prefix row's prefix (cut
// to five characters), zones and continent. The log is read once, then the
// QSOs that change are written by one statement walking the log in storage
// order: on a large log this keeps each page written once. Both run on
// statements read column by column: a million rows through record sets would
// cost seconds in values built and thrown away.
void assignPrefixes(db::Database& db)
{
    enum { QsoNr, Call, Prefisso, ZonaCq, ZonaItu, Continente };

    std::unordered_map<std::string, int> byKey;  // the lookup depends on the call's prefix key only
    std::vector<PrefixFields> prefixes;
    std::vector<std::pair<qint64, int>> changes;  // QsoNr, prefix
    qint64 logRows = 0;
    {
        db::Statement log =
            db.prepare(QStringLiteral(R"(SELECT QsoNr, Call, Prefisso, "Zona CQ", "Zona ITU", Continente FROM "Log")"));
        std::string key;
        while (log.step()) {
            ++logRows;
            const QByteArrayView call = log.utf8(Call);
            if (call.isEmpty()) continue;
            if (!prefixKeyBytes(call.data(), int(call.size()), key)) continue;  // no key, no prefix
            auto it = byKey.find(key);
            if (it == byKey.end()) {
                const PrefixData d = lookUpPrefix(QString::fromUtf8(call));
                PrefixFields f;
                f.found = d.found;
                for (const QVariant& v : {d.prefisso, d.zonaCq, d.zonaItu, d.continente}) f.fields.emplace_back(v);
                prefixes.push_back(std::move(f));
                it = byKey.emplace(key, int(prefixes.size() - 1)).first;
            }
            const PrefixFields& f = prefixes[size_t(it->second)];
            if (!f.found) continue;
            // Writing the same values again would change nothing.
            if (f.fields[0].sameAs(log, Prefisso) && f.fields[1].sameAs(log, ZonaCq) &&
                f.fields[2].sameAs(log, ZonaItu) && f.fields[3].sameAs(log, Continente))
                continue;
            changes.emplace_back(log.integer(QsoNr), it->second);
        }
    }
    if (changes.empty()) return;
    std::sort(changes.begin(), changes.end());

    // One statement writes them all: vesk_new_prefix(QsoNr, i) gives field i
    // of a QSO that changes, and whether it changes for i = -1. The statement
    // walks the log upwards, so the search starts where the last one ended.
    auto at = changes.begin();
    const db::ScopedFunction newPrefix =
        db.defineFunction(QStringLiteral("vesk_new_prefix"), 2, [&changes, &prefixes, &at](db::FunctionCall& c) {
            const qint64 qsoNr = c.integer(0);
            const int field = int(c.integer(1));
            if (at == changes.end() || at->first != qsoNr) {
                const auto from = at != changes.end() && at->first < qsoNr ? at : changes.begin();
                at = std::lower_bound(from, changes.end(), std::make_pair(qsoNr, INT_MIN));
            }
            const bool found = at != changes.end() && at->first == qsoNr;
            if (field < 0 || !found) c.setInteger(found ? 1 : 0);
            else prefixes[size_t(at->second)].fields[size_t(field)].result(c);
        });
    db::Statement update = db.prepare(
        QStringLiteral(R"(UPDATE "Log" SET "Prefisso"=vesk_new_prefix(QsoNr,0), "Zona CQ"=vesk_new_prefix(QsoNr,1),
        "Zona ITU"=vesk_new_prefix(QsoNr,2), "Continente"=vesk_new_prefix(QsoNr,3)
        WHERE QsoNr BETWEEN ?1 AND ?2 AND vesk_new_prefix(QsoNr,-1))"));
    update.bind(1, changes.front().first).bind(2, changes.back().first);
    // Rewriting much of the log: a page cache that holds what changes keeps
    // SQLite from spilling half-written pages to the file before the commit.
    const qint64 wanted = std::min<qint64>(qint64(changes.size()) / 4, 512 * 1024);  // KiB
    qint64 current = 0;  // negative: KiB; positive: pages, left as set
    {
        db::Statement now = db.prepare(QStringLiteral("PRAGMA cache_size"));
        if (now.step()) current = now.integer(0);
    }
    std::optional<ScopedPragma> cache;
    if (current < 0 && -current < wanted)
        cache.emplace(db, QStringLiteral("cache_size"), QStringLiteral("-%1").arg(wanted));
    // Rewriting a large part of the log: the indexes on the rewritten fields
    // cost less made again than kept up row by row.
    std::optional<DroppedIndexes> dropped;
    if (qint64(changes.size()) * 4 >= logRows)
        dropped.emplace(db, QStringLiteral("Log"),
                        QStringList{QStringLiteral("Prefisso"), QStringLiteral("Zona CQ"), QStringLiteral("Zona ITU"),
                                    QStringLiteral("Continente")});
    update.exec();
    if (dropped) dropped->rebuild();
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

// How long the compaction waits for other programs to let go of the log:
// long enough for any single write of theirs.
constexpr int kLockWaitMs = 5000;

// File errors with the numbers the compaction reports.
db::DbError fileNotFound() { return db::DbError(db::err::FileNotFound); }
db::DbError fileExists() { return db::DbError(db::err::PathExists, QStringLiteral("Il file esiste già")); }
db::DbError fileAccess()
{
    return db::DbError(db::err::PathAccess, QStringLiteral("Errore di accesso al percorso o al file"));
}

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

void CompactionFiles::compact(const QString& src, const QString& dst)
{
    db::Database::compactDatabase(src, dst, kLockWaitMs);
}

void CompactionFiles::check(const QString& path)
{
    const auto db = db::Database::open(path);
    // Its pages and records whole: what a copy cut short or torn by the disk
    // would not be. The index contents are the engine's own, not rechecked.
    db::Statement st = db->prepare(QStringLiteral("PRAGMA quick_check"));
    const QString result = st.step() ? st.value(0).toString() : QString();
    if (result != QLatin1String("ok") || !db->hasTable(QStringLiteral("Log")))
        throw db::DbError(db::err::CantReplaceFile, QStringLiteral("%1 is damaged: %2").arg(path, result.left(200)));
}

void CompactionFiles::remove(const QString& path)
{
    if (!QFileInfo::exists(path)) throw fileNotFound().setFile(path);
    if (!db::Database::removeWithJournal(path)) throw fileAccess().setFile(path);
}

void CompactionFiles::rename(const QString& from, const QString& to, bool replace)
{
    if (!QFileInfo::exists(from)) throw fileNotFound().setFile(from);
    if (!replace && QFileInfo::exists(to)) throw fileExists().setFile(to);
    // rename(2) replaces the target in one step: there is no moment without it.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw fileAccess().setFile(from);
}

void CompactionFiles::compactInPlace(const QString& path) { db::Database::compactInPlace(path, kLockWaitMs); }

void CompactionFiles::syncFolder(const QString& folder) { file::syncFolder(folder); }

QString logFileOf(const QString& folder)
{
    return file::resolvedPath(QDir(folder).filePath(QStringLiteral("VESK.MDB")));
}

namespace {

db::DbError fileInUse(const QString& path)
{
    return db::DbError(db::err::FileInUse, QStringLiteral("Could not use '%1'; file already in use.").arg(path))
        .setFile(path);
}

db::DbError folderReadOnly(const QString& folder)
{
    return db::DbError(db::err::ReadOnly, QStringLiteral("Cannot write in '%1'.").arg(folder)).setFile(folder);
}

// Whether new files can be made in the folder, as far as the system tells
// before trying.
bool folderWritable(const QString& folder)
{
    if (::access(QFile::encodeName(folder).constData(), W_OK) == 0) return true;
    return errno != EACCES && errno != EROFS && errno != EPERM;
}

// The files of a compaction: the log and, beside it, the new file and the backup.
struct CompactionNames {
    QString mdb, fresh, bak, folder;
    explicit CompactionNames(const QString& programFolder) : mdb(logFileOf(programFolder))
    {
        const QDir dir = QFileInfo(mdb).absoluteDir();
        folder = dir.path();
        fresh = dir.filePath(QStringLiteral("VESKNEW.MDB"));
        bak = dir.filePath(QStringLiteral("VESK.BAK"));
    }
};

}  // namespace

void compactFiles(const QString& folder, CompactionFiles& files, const std::function<void()>& closeLog)
{
    const CompactionNames names(folder);
    const QString& mdb = names.mdb;
    const QString& fresh = names.fresh;

    // The log is compacted where it is, in one transaction of SQLite's: it
    // is never renamed or replaced, so a program that has it open, or opens
    // it meanwhile, reads and writes the log itself. Its compacted copy,
    // made first, becomes the backup.
    try {
        if (!folderWritable(names.folder)) throw folderReadOnly(names.folder);
        // VESK.MDB is the log: a VESKNEW.MDB beside it is left by a failure.
        if (QFileInfo::exists(mdb)) skipMissing([&] { files.remove(fresh); });
        try {
            files.compact(mdb, fresh);
        } catch (db::DbError& e) {
            // The log is there and readable: it is the new file that cannot be made.
            if (e.writeFailure() == db::WriteFailure::CantOpen && QFileInfo(mdb).isReadable())
                throw folderReadOnly(names.folder);
            if (e.number() == db::err::FileNotFound) return;
            if (e.file().isEmpty()) e.setFile(fresh);
            throw;
        }
        files.check(fresh);
        // The copy is to replace the backup once the log is compacted.
        if (QFileInfo(names.bak).isDir()) throw fileAccess().setFile(names.bak);
        if (closeLog) closeLog();
        files.compactInPlace(mdb);
    } catch (const db::DbError& e) {
        if (QFileInfo::exists(mdb)) db::Database::removeWithJournal(fresh);
        // The log held by another program for longer than the wait.
        throw NotCompacted(e.writeFailure() == db::WriteFailure::Locked ? fileInUse(mdb) : e);
    }
    // The log is compacted and whole: what is left keeps its copy as the
    // backup. The old backup goes in the same step as the new one takes its name.
    bool renamed = false;
    try {
        files.rename(fresh, names.bak, true);
        renamed = true;
        files.syncFolder(names.folder);
    } catch (const db::DbError& e) {
        throw BackupNotKept(e, renamed);
    }
}

Repair recoverInterruptedCompaction(const QString& folder, CompactionFiles& files)
{
    const CompactionNames names(folder);
    const QString& mdb = names.mdb;
    if (QFileInfo::exists(mdb)) return {};
    // The newest whole copy: VESKNEW.MDB is written after the log's last change.
    QString best;
    QDateTime bestTime;
    QStringList damaged;
    for (const QString& path : {names.fresh, names.bak}) {
        const QFileInfo info(path);
        if (!info.isFile()) continue;
        try {
            files.check(info.filePath());
        } catch (const db::DbError&) {
            damaged << info.filePath();
            continue;
        }
        if (best.isEmpty() || info.lastModified() > bestTime) {
            best = info.filePath();
            bestTime = info.lastModified();
        }
    }
    const QString where = QDir::toNativeSeparators(mdb);
    if (best.isEmpty()) {
        if (damaged.isEmpty()) return {};
        QStringList copies;
        for (const QString& path : damaged) copies << QDir::toNativeSeparators(path);
        return {Repair::Failed,
                QStringLiteral("Manca il log VESK.MDB (%1). Una compattazione del database era stata interrotta, ma "
                               "la copia rimasta (%2) è danneggiata e non può sostituirlo. Ripristinare il log da una "
                               "copia di sicurezza e riavviare Vesk.")
                    .arg(where, copies.join(QStringLiteral(", ")))};
    }
    const QString name = QFileInfo(best).fileName();
    try {
        files.rename(best, mdb);
    } catch (const db::DbError& e) {
        return {Repair::Failed,
                QStringLiteral("Manca il log VESK.MDB, ma %1 (%2) ne contiene una copia completa che non si è potuta "
                               "rinominare (%3). Chiudere gli altri programmi e riavviare Vesk.")
                    .arg(name, QDir::toNativeSeparators(best), e.text())};
    }
    files.syncFolder(names.folder);
    return {Repair::Repaired,
            QStringLiteral("Una compattazione del database era stata interrotta: il log è stato ripristinato da %1 "
                           "(copia completa e verificata) come VESK.MDB (%2).")
                .arg(name, where)};
}

Repair recoverInterruptedCompaction(const QString& folder)
{
    CompactionFiles files;
    return recoverInterruptedCompaction(folder, files);
}

namespace {

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// A file of the compaction that a folder of that name stands in the way of.
QString folderInTheWay(const QString& path)
{
    return QStringLiteral("%1 (%2) è una cartella").arg(QFileInfo(path).fileName(), native(path));
}

// Why a compaction did not run; the log is as it was.
QString notCompactedText(const db::DbError& e)
{
    const QString where = native(e.file());
    const QString log = native(logFileOf(ProgramFolder));
    if (e.number() == db::err::PathAccess && QFileInfo(e.file()).isDir())
        return QStringLiteral(
                   "Compattazione non eseguita: %1 e prende il posto di un file della compattazione. Il log (%2) è "
                   "rimasto com'era: spostare o rinominare la cartella e riprovare.")
            .arg(folderInTheWay(e.file()), log);
    if (e.number() == db::err::FileInUse)
        return QStringLiteral(
                   "Compattazione non eseguita: il log (%1) è aperto da un altro programma. Chiudere "
                   "l'altro programma e riprovare.")
            .arg(where);
    if (e.number() == db::err::ReadOnly)
        return QStringLiteral(
                   "Compattazione non eseguita: non si può scrivere nella cartella del log (%1). "
                   "Controllare i permessi della cartella e riprovare.")
            .arg(where);
    QString text = DbErrorText(e).trimmed();
    // The file in the way, when the error's own text does not name it.
    if (!e.file().isEmpty() && !text.contains(where)) text += QStringLiteral(" (%1)").arg(where);
    return QStringLiteral("Compattazione non eseguita: il log (%1) è rimasto com'era.\n%2").arg(log, text);
}

// The log is compacted, its copy not kept as the backup: which file stood in
// the way, and which VESK.BAK the folder holds.
QString backupNotKeptText(const BackupNotKept& e)
{
    const CompactionNames names(ProgramFolder);
    const QString done =
        QStringLiteral("Il database è stato compattato: il log (%1) è integro.").arg(native(names.mdb));
    const QFileInfo bak(names.bak);
    const QString bakTime = bak.lastModified().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    if (e.renamed)
        return QStringLiteral(
                   "%1 La sua copia di prima è ora VESK.BAK (%2), ma la cartella %3 non si è potuta scrivere sul "
                   "disco (%4): dopo un'interruzione di corrente VESK.BAK potrebbe essere ancora la copia "
                   "precedente.")
            .arg(done, native(names.bak), native(names.folder), DbErrorText(e).trimmed());
    QString why;
    if (bak.isDir()) why = folderInTheWay(names.bak) + u'.';
    else if (!QFileInfo::exists(names.fresh))
        why = QStringLiteral("%1 non c'è più: un altro programma l'ha spostata o rimossa.").arg(native(names.fresh));
    else
        why = QStringLiteral("%1 non si è potuta rinominare (%2).")
                  .arg(native(e.file().isEmpty() ? names.fresh : e.file()), DbErrorText(e).trimmed());
    QString held = QStringLiteral("Nella cartella non c'è una copia VESK.BAK.");
    if (bak.isFile())
        held = QStringLiteral("VESK.BAK (%1, del %2) è ancora la copia lasciata dalla compattazione precedente.")
                   .arg(native(names.bak), bakTime);
    if (QFileInfo(names.fresh).isFile())
        held += QStringLiteral(" La copia del log fatta prima di questa compattazione è %1.").arg(native(names.fresh));
    return QStringLiteral("%1 La sua copia di prima non ha potuto prendere il nome VESK.BAK: %2\n%3")
        .arg(done, why, held);
}

// What the operator is told when the windows cannot have the log again at once.
QString reopenLaterText(const db::DbError& e)
{
    const QString log = native(logFileOf(ProgramFolder));
    if (e.writeFailure() == db::WriteFailure::Locked)
        return QStringLiteral(
                   "Il log (%1) è ora in uso da un altro programma. Le finestre restano come sono, con quanto vi è "
                   "scritto, e riprendono il log appena è libero: riprovare fra poco.")
            .arg(log);
    return QStringLiteral(
               "Il log (%1) non si è potuto riaprire: %2\nLe finestre restano come sono, con quanto vi è scritto, "
               "e riprovano ad aprirlo al prossimo comando.")
        .arg(log, DbErrorText(e).trimmed());
}

}  // namespace

void CompattaDatabase(CompactionFiles& files)
{
    const QString title = QStringLiteral("Compact Database");
    QStringList told;
    {
        ui::WaitCursor wait;
        // The log stays open while its copy is made and checked: what stops
        // the compaction leaves every window on it.
        try {
            compactFiles(ProgramFolder, files, [] { data::suspendSharedTables(); });
        } catch (const NotCompacted& e) {
            told << notCompactedText(e);
        } catch (const BackupNotKept& e) {
            told << backupNotKeptText(e);
        }
        // The windows go on with the log, compacted or not. A log another
        // program holds now is theirs again at their next command.
        try {
            if (!MainDatabase || MainDatabase->isSuspended()) data::resumeSharedTables(ProgramFolder);
        } catch (const db::DbError& e) {
            told << reopenLaterText(e);
        }
    }
    if (!told.isEmpty()) ui::msgBox(told.join(QStringLiteral("\n\n")), ui::Buttons::Ok, ui::Icon::Exclamation, title);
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
