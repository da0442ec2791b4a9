/*
 * Wraps SQLite for the database layer. It turns SQLite codes and messages into DbError with
 * Italian texts, prepares statements through Stmt (optionally from the connection's cache), and
 * converts values between QVariant and stored columns. Database opens handles through openHandle,
 * runs translated SQL and nested transactions (BEGIN, then numbered savepoints), and opens record
 * sets whose cursors share the Connection. Every writer calls regainWrite and then releaseReads,
 * so no pending or held read keeps SQLite's implicit transaction open; readers call holdRead to
 * join the running command's read. suspend closes the file while record sets keep their state,
 * RowRenumbering finds their rows again by value, and ready() retries a resume that failed.
 */
#include "platform/db/Database.h"

#include "platform/db/CommandRead.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/JetText.h"
#include "platform/db/Recordset.h"
#include "platform/db/cursors/Cursor.h"

#include <fcntl.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <vector>

namespace vesk::db {

// ---- DbError ---------------------------------------------------------------

QString errorText(int number)
{
    // Maps the layer's own err:: numbers to the text shown to the operator; a number not listed
    // gives an empty string, so DbError(number) then carries no text.
    switch (number) {
    case err::FileNotFound: return QStringLiteral("File non trovato");
    case err::PathExists: return QStringLiteral("Il file esiste già.");
    case err::PathAccess: return QStringLiteral("Errore di accesso al percorso o al file.");
    case err::InvalidArgument: return QStringLiteral("Argomento non valido.");
    case err::TransactionNesting:
        return QStringLiteral("Impossibile avviare la transazione: troppe transazioni già annidate.");
    case err::NotAnIndex: return QStringLiteral("Indice non presente nella tabella.");
    case err::NoCurrentIndex: return QStringLiteral("Operazione non valida senza un indice corrente.");
    case err::UpdateWithoutEdit: return QStringLiteral("Update o CancelUpdate senza AddNew o Edit.");
    case err::NoCurrentRecord: return QStringLiteral("Nessun record corrente.");
    case err::Duplicate:
        return QStringLiteral(
            "Le modifiche richieste alla tabella non sono state eseguite perché creerebbero valori "
            "duplicati nell'indice o nella chiave primaria. Modificare i dati nei campi che "
            "contengono valori duplicati e riprovare.");
    case err::ReadOnly: return QStringLiteral("Impossibile aggiornare. Il database o l'oggetto è di sola lettura.");
    case err::NoTransaction:
        return QStringLiteral("Tentativo di confermare o annullare una transazione senza averla prima avviata.");
    case err::CantReplaceFile: return QStringLiteral("Impossibile sostituire il file del database.");
    case err::NoSuchTable: return QStringLiteral("Il motore di database non trova la tabella o la query di input.");
    case err::InvalidBookmark: return QStringLiteral("Segnalibro non valido.");
    case err::FieldNotUpdatable: return QStringLiteral("Il campo non può essere aggiornato.");
    case err::RecordDeleted: return QStringLiteral("Il record è stato eliminato.");
    case err::FileExists: return QStringLiteral("Il database esiste già.");
    case err::InvalidOperation: return QStringLiteral("Operazione non supportata per questo tipo di oggetto.");
    case err::FieldNotFound: return QStringLiteral("Elemento non trovato nell'insieme.");
    case err::InvalidObject: return QStringLiteral("Oggetto non valido o non più impostato.");
    case err::TypeConversion: return QStringLiteral("Errore di conversione del tipo di dati.");
    default: return QString();
    }
}

// Tries the forms in order and uses the first whose pattern covers the whole message; a message no
// form matches comes back unchanged. For example, "no such column: foo" becomes "Campo
// sconosciuto: foo".
QString italianSqliteText(const QString& message)
{
    struct Form {
        const char* english;  // a regular expression over the whole message
        const char* italian;  // %1, %2: its captures
    };
    static const Form forms[] = {
        {"no such column: (.*)", "Campo sconosciuto: %1"},
        {"no such table: (.*)", "Tabella sconosciuta: %1"},
        {"no such function: (.*)", "Funzione sconosciuta: %1"},
        {"ambiguous column name: (.*)", "Nome di campo ambiguo: %1"},
        {"near \"(.*)\": syntax error", "Errore di sintassi vicino a \"%1\""},
        {"unrecognized token: (.*)", "Simbolo non riconosciuto: %1"},
        {"incomplete input", "Istruzione SQL incompleta"},
        {"wrong number of arguments to function (.*)", "Numero di argomenti errato per la funzione %1"},
        {"misuse of aggregate: (.*)", "Uso non valido della funzione di aggregazione %1"},
        {"misuse of aggregate function (.*)", "Uso non valido della funzione di aggregazione %1"},
        {"(?:a )?GROUP BY clause is required before HAVING", "HAVING richiede una clausola GROUP BY"},
        {"(\\d+)(?:st|nd|rd|th) ORDER BY term out of range.*", "Termine %1 di ORDER BY fuori intervallo"},
        {"(\\d+)(?:st|nd|rd|th) GROUP BY term out of range.*", "Termine %1 di GROUP BY fuori intervallo"},
        {"SELECTs to the left and right of (.*) do not have the same number of result columns",
         "Le SELECT unite da %1 non hanno lo stesso numero di campi"},
        {"table (.*) has (\\d+) columns but (\\d+) values were supplied",
         "La tabella %1 ha %2 campi, ma sono stati dati %3 valori"},
        {"(\\d+) values for (\\d+) columns", "%1 valori per %2 campi"},
        {"NOT NULL constraint failed: (.*)", "Valore obbligatorio mancante: %1"},
        {"CHECK constraint failed: (.*)", "Valore non ammesso: %1"},
        {"datatype mismatch", "Tipo di dati non corrispondente"},
        {"too many SQL variables", "Troppe variabili nell'istruzione SQL"},
        {"string or blob too big", "Testo troppo lungo"},
        {"interrupted", "Operazione interrotta"},
        {"out of memory", "Memoria insufficiente"},
        {"database is locked", "Il database è bloccato da un altro programma"},
        {"database table is locked: (.*)", "Tabella bloccata da un'altra operazione: %1"},
        {"database table is locked", "Tabella bloccata da un'altra operazione"},
        {"disk I/O error", "Errore di lettura o scrittura sul disco"},
        {"database or disk is full", "Il disco o il database è pieno"},
        {"attempt to write a readonly database", "Il database è di sola lettura"},
        {"file is not a database", "Il file non è un database"},
        {"database disk image is malformed", "Il file del database è danneggiato"},
        {"unable to open database file", "Impossibile aprire il file del database"},
        {"cannot (?:start|commit|rollback) (?:a )?transaction.*", "Operazione sulla transazione non possibile"},
        {"not an error", "Nessun errore"},
    };
    // Built once, on the first call, under C++'s guarded static initialization; each pattern is
    // wrapped in ^(?:...)$, so a form matches only the entire message and never a part of it.
    static const std::vector<std::pair<QRegularExpression, QString>> compiled = [] {
        std::vector<std::pair<QRegularExpression, QString>> out;
        for (const Form& f : forms)
            out.emplace_back(QRegularExpression(QStringLiteral("^(?:%1)$").arg(QLatin1String(f.english))),
                             QString::fromUtf8(f.italian));
        return out;
    }();
    for (const auto& [re, italian] : compiled) {
        const QRegularExpressionMatch m = re.match(message);
        if (!m.hasMatch()) continue;
        QString out = italian;
        // Fills %1, %2 ... with the captures: "table t has 3 columns but 2 values were supplied"
        // gives t, 3 and 2, and so "La tabella t ha 3 campi, ma sono stati dati 2 valori".
        for (int i = 1; i <= m.lastCapturedIndex(); ++i) out.replace(QStringLiteral("%%1").arg(i), m.captured(i));
        return out;
    }
    return message;
}

DbError::DbError(int number) : DbError(number, errorText(number)) {}

// what_ is built once as "number - text"; SQLite code 1 with the text "Tabella sconosciuta: t"
// gives "1 - Tabella sconosciuta: t".
DbError::DbError(int number, QString text)
    : number_(number), text_(std::move(text)), what_(QStringLiteral("%1 - %2").arg(number).arg(text_).toStdString())
{
}

// Unique, primary-key and rowid constraint failures all become err::Duplicate with its fixed text,
// and they return before any write failure is recorded. Any code whose primary part is
// SQLITE_CANTOPEN becomes FileNotFound. Every other code keeps its SQLite number and gets the
// translated message.
DbError DbError::fromSqlite(int rc, const QString& message)
{
    if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_ROWID)
        return DbError(err::Duplicate);
    DbError e = (rc & 0xff) == SQLITE_CANTOPEN ? DbError(err::FileNotFound) : DbError(rc, italianSqliteText(message));
    e.writeFailure_ = writeFailureOf(rc);
    return e;
}

// SQLITE_IOERR_NOMEM and SQLITE_READONLY_DBMOVED are tested before the mask, because masking would
// file them under IoError and ReadOnly. Masking keeps the primary code in the low byte, so, for
// example, SQLITE_IOERR_FSYNC gives IoError and SQLITE_BUSY_SNAPSHOT gives Locked.
WriteFailure DbError::writeFailureOf(int rc)
{
    if (rc == SQLITE_IOERR_NOMEM) return WriteFailure::None;
    if (rc == SQLITE_READONLY_DBMOVED) return WriteFailure::Moved;
    switch (rc & 0xff) {  // the primary code of an extended one
    case SQLITE_READONLY: return WriteFailure::ReadOnly;
    case SQLITE_FULL: return WriteFailure::DiskFull;
    case SQLITE_IOERR: return WriteFailure::IoError;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return WriteFailure::Locked;
    case SQLITE_CANTOPEN: return WriteFailure::CantOpen;
    default: return WriteFailure::None;
    }
}

namespace {

// The error the connection reports last, naming its file.
DbError lastError(sqlite3* db, const QString& message)
{
    // Uses the extended code, so constraint kinds and the I/O failure kinds stay distinct; the
    // file is named only when SQLite returns a name for "main".
    DbError e = DbError::fromSqlite(sqlite3_extended_errcode(db), message);
    if (const char* file = sqlite3_db_filename(db, "main")) e.setFile(QString::fromUtf8(file));
    return e;
}

}  // namespace

// ---- Stmt and values -------------------------------------------------------

Stmt::Stmt(sqlite3* db, const QString& sql)
{
    const QByteArray u = sql.toUtf8();
    // Uncached: the statement is finalized when the Stmt dies, since cache_ stays empty.
    const int rc = sqlite3_prepare_v2(db, u.constData(), u.size(), &s_, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(s_);
        // Cleared, so the destructor has nothing to finalize after the throw.
        s_ = nullptr;
        throw lastError(db, msg);
    }
}

// Takes a statement with the same UTF-8 text from the connection's cache and prepares one only on
// a miss. The cache's generation at this moment is handed back with the statement to put(), so the
// cache can compare it with its generation at the time of return.
Stmt::Stmt(Connection& c, const QString& sql)
    : cache_(c.statements), key_(sql.toUtf8()), generation_(c.statements->generation())
{
    s_ = c.statements->take(key_);
    if (s_) return;
    const int rc = sqlite3_prepare_v2(c.db, key_.constData(), int(key_.size()), &s_, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(c.db));
        sqlite3_finalize(s_);
        s_ = nullptr;
        throw DbError::fromSqlite(sqlite3_extended_errcode(c.db), msg);
    }
}

Stmt& Stmt::operator=(Stmt&& o) noexcept
{
    if (this != &o) {
        // Gives back or finalizes the statement this one held before taking over the other's.
        reset();
        s_ = o.s_;
        cache_ = std::move(o.cache_);
        key_ = std::move(o.key_);
        generation_ = o.generation_;
        o.s_ = nullptr;
    }
    return *this;
}

// A statement whose cache is still alive goes back to it under its key and generation; an uncached
// one, or one whose cache has been destroyed, is finalized. Clearing s_ makes a second reset do
// nothing.
void Stmt::reset()
{
    if (s_) {
        if (const auto cache = cache_.lock()) cache->put(key_, s_, generation_);
        else sqlite3_finalize(s_);
    }
    s_ = nullptr;
    cache_.reset();
    key_.clear();
}

quint64 nextOpening()
{
    // Atomic, so openings on different threads get different numbers; the first is 1, so 0 never
    // names an opening.
    static std::atomic<quint64> last{0};
    return ++last;
}

// The exact names YESNO and DATETEXT are tested before the substring checks, since DATETEXT
// contains TEXT. Then "BIGINT" gives Integer, "VARCHAR(50)" gives Text and "DOUBLE PRECISION"
// gives Real. A null declared type, as for an expression column, gives Other.
ColType colTypeOf(const char* decl)
{
    if (!decl) return ColType::Other;
    const QByteArray d = QByteArray(decl).toUpper();
    if (d == "YESNO") return ColType::YesNo;
    if (d == "DATETEXT") return ColType::DateTime;
    if (d.contains("INT")) return ColType::Integer;
    if (d.contains("CHAR") || d.contains("CLOB") || d.contains("TEXT")) return ColType::Text;
    if (d.contains("REAL") || d.contains("FLOA") || d.contains("DOUB")) return ColType::Real;
    return ColType::Other;
}

QVariant readColumn(sqlite3_stmt* s, int i, ColType type)
{
    const int storage = sqlite3_column_type(s, i);
    // A stored NULL reads as an invalid QVariant, whatever the column's kind.
    if (storage == SQLITE_NULL) return {};
    auto text = [&] {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i));
    };
    switch (type) {
    case ColType::YesNo:
        // Any non-zero number is Yes, so the -1 that bindValue stores reads as true. Text stored
        // in a Yes/No column falls through and reads as text.
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) return sqlite3_column_double(s, i) != 0;
        break;
    case ColType::DateTime:
        if (storage == SQLITE_TEXT) {
            const QString t = text();
            // Date text that parses becomes a date-time; text that does not parse is returned as
            // it is, never dropped.
            if (const auto dt = parseDateText(t)) return *dt;
            return t;
        }
        break;
    case ColType::Real:
        // An integer stored in a REAL column reads as a double: 5 becomes 5.0.
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) return sqlite3_column_double(s, i);
        break;
    default: break;
    }
    // Otherwise the storage class alone decides; the default case covers TEXT.
    switch (storage) {
    case SQLITE_INTEGER: return static_cast<qlonglong>(sqlite3_column_int64(s, i));
    case SQLITE_FLOAT: return sqlite3_column_double(s, i);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(s, i)), sqlite3_column_bytes(s, i));
    default: return text();
    }
}

void bindValue(sqlite3_stmt* s, int idx, const QVariant& v, ColType type)
{
    auto bindText = [&](const QString& t) {
        const QByteArray u = t.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because u dies when the lambda returns.
        sqlite3_bind_text(s, idx, u.constData(), u.size(), SQLITE_TRANSIENT);
    };
    // Both an invalid QVariant and a null one of any type bind as NULL.
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(s, idx);
        return;
    }
    // The value's own type decides first; the column's kind matters only for values that reach the
    // string path below.
    switch (v.typeId()) {
    case QMetaType::Bool: sqlite3_bind_int(s, idx, v.toBool() ? -1 : 0); return;
    case QMetaType::QDateTime: bindText(toIsoText(v.toDateTime())); return;
    // A date with no time binds as that day at midnight.
    case QMetaType::QDate: bindText(toIsoText(QDateTime(v.toDate(), QTime(0, 0)))); return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong: sqlite3_bind_int64(s, idx, v.toLongLong()); return;
    case QMetaType::Double:
    case QMetaType::Float: sqlite3_bind_double(s, idx, v.toDouble()); return;
    default: break;
    }
    const QString t = v.toString();
    // Text into a date column: blank text binds NULL, text that does not parse throws
    // TypeConversion, and parsed text binds in ISO form.
    if (type == ColType::DateTime) {
        if (t.trimmed().isEmpty()) {
            sqlite3_bind_null(s, idx);
            return;
        }
        const auto dt = parseDateText(t);
        if (!dt) throw DbError(err::TypeConversion);
        bindText(toIsoText(*dt));
        return;
    }
    // Numeric text into a numeric column binds as a number: " 3.7" binds 3.7 into a Real column
    // and 3 (truncated by the cast) into an Integer or Yes/No column. Text that does not parse,
    // such as "abc", binds as text.
    if (type == ColType::Integer || type == ColType::Real || type == ColType::YesNo) {
        bool ok = false;
        const double d = t.trimmed().toDouble(&ok);
        if (ok) {
            if (type == ColType::Real) sqlite3_bind_double(s, idx, d);
            else sqlite3_bind_int64(s, idx, static_cast<sqlite3_int64>(d));
            return;
        }
    }
    bindText(t);
}

void bindParams(sqlite3_stmt* s, const QVariantList& params)
{
    // Binds no more values than the statement has parameters; extra values are ignored, and
    // parameters with no value stay unbound, which SQLite reads as NULL.
    const int n = std::min(int(params.size()), sqlite3_bind_parameter_count(s));
    // ColType::Other lets only the QVariant's type decide, so strings bind as text.
    for (int i = 0; i < n; ++i) bindValue(s, i + 1, params[i], ColType::Other);
}

// ---- Connection ------------------------------------------------------------

DbError Connection::error(int rc) const
{
    // The code and message come from the handle itself, through lastError.
    Q_UNUSED(rc);
    return lastError(db, QString::fromUtf8(sqlite3_errmsg(db)));
}

void Connection::exec(const QString& sql)
{
    char* msg = nullptr;
    // sqlite3_exec runs every statement in the text, so several can be passed at once, separated
    // by semicolons.
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        // Uses SQLite's generic text for rc when no message came back.
        const QString text = QString::fromUtf8(msg ? msg : sqlite3_errstr(rc));
        sqlite3_free(msg);
        throw lastError(db, text);
    }
}

void Connection::releaseReads()
{
    // Iterates over a copy, so the link set may change during the calls without breaking the loop.
    const auto copy = links;
    for (RecordsetLink* l : copy) l->releaseReads();
    // Of every connection: another one may write the same file.
    releaseHeldReads();
}

void Connection::close()
{
    // The held read ends while the handle is still open, so that endRead can commit it.
    endHeldRead();
    const auto copy = links;
    for (RecordsetLink* l : copy) l->connectionClosing();
    links.clear();
    // Cached statements belong to this handle and are dropped before it closes.
    statements->clear();
    if (db) sqlite3_close_v2(db);
    db = nullptr;
    // Dropping the renumbering leaves the connection no longer suspended, so ready() will not try
    // to reopen it.
    suspended.reset();
}

// A file opened while write-protected (or on a read-only disk) stays read-only
// for the connection: a save refused for that reason works when tried again
// once the file can be written.
void Connection::regainWrite()
{
    // Acts only on an open, unsuspended connection outside any transaction whose main file is
    // read-only (1; -1 would mean there is no such database). A second handle is opened, and if it
    // fails or is still read-only, nothing changes.
    if (!db || suspended || transDepth > 0 || sqlite3_db_readonly(db, "main") != 1) return;
    sqlite3* h = nullptr;
    try {
        h = Database::openHandle(path);
    } catch (const DbError&) {
        return;
    }
    if (sqlite3_db_readonly(h, "main") != 0) {
        sqlite3_close_v2(h);
        return;
    }
    suspend();
    // Set before resume: if resume throws, the handle is closed, the connection stays suspended,
    // and its next use retries through ready().
    reopenOnUse = true;
    resume(h);
}

void Connection::suspend()
{
    // Pending and held reads end first, so no statement is left stepping on the file about to
    // close.
    releaseReads();
    auto rows = std::make_unique<RowRenumbering>(db);
    // Each link names the row ids it holds and drops its statements; readOld then reads those
    // rows' values while the old handle is still open.
    for (RecordsetLink* l : links) l->suspend(*rows);
    rows->readOld();
    statements->clear();  // prepared on the file being closed
    sqlite3_close_v2(db);
    db = nullptr;
    suspended = std::move(rows);
}

void Connection::resume(sqlite3* handle)
{
    // The rows are found again under one read of the file: a program that
    // takes the file meanwhile cannot make them look gone. Without that read
    // the file stays closed.
    char* message = nullptr;
    // The BEGIN stays open through readNew and every link's resume, and the endRead at the end
    // closes it. On failure the handle is closed and suspended is kept, so the resume can be tried
    // again.
    const int rc = sqlite3_exec(handle, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const DbError e = DbError::fromSqlite(sqlite3_extended_errcode(handle),
                                              QString::fromUtf8(message ? message : sqlite3_errstr(rc)))
                              .setFile(path);
        sqlite3_free(message);
        sqlite3_close_v2(handle);
        throw e;
    }
    db = handle;
    // A new opening number, so a DataStamp taken before the suspend compares as different.
    opened = nextOpening();
    reopenOnUse = false;
    // Taking the renumbering out of suspended marks the connection as resumed, even while the
    // links are still being resumed.
    std::unique_ptr<RowRenumbering> rows = std::move(suspended);
    rows->readNew(db);
    const auto copy = links;
    for (RecordsetLink* l : copy) {
        try {
            // A link that fails is closed and dropped; the rest still resume.
            l->resume(*rows);
        } catch (const DbError&) {
            // Its statement no longer prepares: the record set is invalid.
            l->connectionClosing();
            links.erase(l);
        }
    }
    endRead();
}

bool Connection::ready()
{
    // Reopens only when the connection is closed, suspended and marked to reopen; openHandle and
    // resume may throw, and either way the connection stays suspended.
    if (!db && suspended && reopenOnUse) resume(Database::openHandle(path));
    return db != nullptr;
}

// ---- RowRenumbering --------------------------------------------------------

namespace {

// A row's values as bytes, columns from `first` on.
QByteArray rowBytes(sqlite3_stmt* s, int first)
{
    // Each value is prefixed with its storage type, so integer 1 and text "1" differ. Text and
    // blobs also carry their length, so adjacent values cannot run together. A NULL contributes
    // only its type byte.
    QByteArray out;
    const int n = sqlite3_column_count(s);
    for (int i = first; i < n; ++i) {
        const int type = sqlite3_column_type(s, i);
        out.append(char(type));
        switch (type) {
        case SQLITE_INTEGER: {
            const sqlite3_int64 v = sqlite3_column_int64(s, i);
            out.append(reinterpret_cast<const char*>(&v), sizeof v);
            break;
        }
        case SQLITE_FLOAT: {
            const double v = sqlite3_column_double(s, i);
            out.append(reinterpret_cast<const char*>(&v), sizeof v);
            break;
        }
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const void* p =
                type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(s, i)) : sqlite3_column_blob(s, i);
            const int len = sqlite3_column_bytes(s, i);
            out.append(reinterpret_cast<const char*>(&len), sizeof len);
            out.append(static_cast<const char*>(p), len);
            break;
        }
        default: break;
        }
    }
    return out;
}

// Every row of a table in row id order: its id and its values with the rank
// among identical rows before it.
template <typename F>
void eachRow(sqlite3* db, const QString& table, F&& f)
{
    // SELECT rowid,* puts the id in column 0 and the values from column 1 on. A view has no rowid,
    // so preparing this fails with a DbError.
    Stmt st(db, QStringLiteral("SELECT rowid,* FROM %1 ORDER BY rowid").arg(dialect::quoteIdent(table)));
    QHash<QByteArray, int> seen;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        QByteArray key = rowBytes(st.get(), 1);
        // Counts earlier rows with the same values: three identical rows get ranks 0, 1 and 2, so
        // the nth copy in the old file matches the nth copy in the new one.
        const int rank = seen[key]++;
        key.append(reinterpret_cast<const char*>(&rank), sizeof rank);
        f(sqlite3_column_int64(st.get(), 0), key);
    }
    // A read that stops on an error, rather than at the end, throws instead of giving back part of
    // the table.
    if (rc != SQLITE_DONE)
        throw DbError::fromSqlite(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

}  // namespace

bool RowRenumbering::stable(const QString& table)
{
    const QString k = table.toLower();
    auto it = tables_.find(k);
    if (it != tables_.end()) return it->second.stable;
    Table t;
    t.name = table;
    // A single INTEGER PRIMARY KEY column is the row id itself.
    try {
        Stmt st(oldDb_, QStringLiteral("PRAGMA table_info(%1)").arg(dialect::quoteIdent(table)));
        int keys = 0;
        bool integer = false;
        while (sqlite3_step(st.get()) == SQLITE_ROW) {
            if (sqlite3_column_int(st.get(), 5) == 0) continue;
            ++keys;
            integer =
                QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 2))).toUpper() == "INTEGER";
        }
        t.stable = keys == 1 && integer;
    } catch (const DbError&) {
        t.stable = true;  // nothing to match by: the ids are kept
    }
    return tables_.emplace(k, std::move(t)).first->second.stable;
}

void RowRenumbering::need(const QString& table, qint64 rowid)
{
    // Ids of stable tables are not recorded: map() returns them unchanged.
    if (stable(table)) return;
    tables_[table.toLower()].needed.insert(rowid);
}

void RowRenumbering::readOld()
{
    for (auto& [k, t] : tables_) {
        if (t.stable || t.needed.empty()) continue;
        try {
            eachRow(oldDb_, t.name, [&](qint64 id, const QByteArray& key) {
                // Only the rows that are needed are kept, by values and rank, each with its old
                // id.
                if (t.needed.count(id)) t.byValues.insert(key, id);
            });
        } catch (const DbError&) {
            t.stable = true;  // not a table of rows (a view): the ids are kept
            t.byValues.clear();
        }
    }
}

void RowRenumbering::readNew(sqlite3* db)
{
    for (auto& [k, t] : tables_) {
        // Tables with no kept rows are skipped, so an unneeded table is never read on the new
        // file.
        if (t.stable || t.byValues.isEmpty()) continue;
        try {
            eachRow(db, t.name, [&](qint64 id, const QByteArray& key) {
                const auto it = t.byValues.constFind(key);
                // A row whose values changed or vanished while the file was closed gets no entry,
                // so map() gives nullopt for it.
                if (it != t.byValues.constEnd()) t.renumbered.insert(it.value(), id);
            });
        } catch (const DbError&) {
            t.renumbered.clear();  // the table is gone: so are its rows
        }
    }
}

std::optional<qint64> RowRenumbering::map(const QString& table, qint64 rowid) const
{
    const auto it = tables_.find(table.toLower());
    // A table never asked about, or a stable one, keeps its ids. For an unstable one, old id 7
    // maps to the id its matching row has in the new file, for example 3.
    if (it == tables_.end() || it->second.stable) return rowid;
    const auto r = it->second.renumbered.constFind(rowid);
    if (r == it->second.renumbered.constEnd()) return std::nullopt;
    return r.value();
}

bool RowRenumbering::isStable(const QString& table) const
{
    const auto it = tables_.find(table.toLower());
    return it == tables_.end() || it->second.stable;
}

// ---- Database --------------------------------------------------------------

namespace {

bool changesSchema(const QString& sql)
{
    // Looks only at the first six characters, upper-cased, so "create table", "DROP" and "Alter"
    // count. A statement that starts with anything else, such as a comment, does not count.
    const QString head = sql.trimmed().left(6).toUpper();
    return head.startsWith(QLatin1String("CREATE")) || head.startsWith(QLatin1String("DROP")) ||
           head.startsWith(QLatin1String("ALTER"));
}

void requireOpen(const std::shared_ptr<Connection>& c)
{
    // ready() may reopen a suspended file first; a missing connection, or one still closed, gives
    // InvalidObject.
    if (!c || !c->ready()) throw DbError(err::InvalidObject);
}

// A log of a million QSOs is a file of some hundred megabytes: read through a
// memory map, its pages need no copy into the page cache, which makes the
// first grouped query over it about twice as fast.
void setLargeLogPragmas(Connection& c) { c.exec(QStringLiteral("PRAGMA mmap_size=4294967296")); }

}  // namespace

std::unique_ptr<Database> Database::open(const QString& path)
{
    std::unique_ptr<Database> db(new Database);
    db->openConnection(path);
    return db;
}

std::unique_ptr<Database> Database::create(const QString& path)
{
    // An existing path is refused with FileExists, so create never opens someone else's file.
    if (QFileInfo::exists(path)) throw DbError(err::FileExists);
    std::unique_ptr<Database> db(new Database);
    db->openConnection(path, true);
    return db;
}

sqlite3* Database::openHandle(const QString& path, bool create)
{
    // With TZ unset, glibc looks at /etc/localtime again for every date the
    // layer turns into local time; naming the file once avoids that.
    if (qEnvironmentVariableIsEmpty("TZ") && QFileInfo::exists(QStringLiteral("/etc/localtime"))) {
        qputenv("TZ", ":/etc/localtime");
        tzset();
    }
    // Without create, the path must already be a regular file, so a missing path or a directory
    // gives FileNotFound rather than a SQLite error.
    if (!create && !QFileInfo(path).isFile()) throw DbError(err::FileNotFound);
    sqlite3* h = nullptr;
    // The file is opened read-write; SQLite falls back to read-only when it cannot be written, and
    // regainWrite later tries to get write access.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &h, flags, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even on failure; its message is read and then the
        // handle is closed.
        const DbError e = DbError::fromSqlite(rc, QString::fromUtf8(h ? sqlite3_errmsg(h) : sqlite3_errstr(rc)));
        sqlite3_close_v2(h);
        throw e;
    }
    // The probe borrows the handle so that exec can be used, and so that close() releases it if
    // the setup fails.
    Connection probe;
    probe.db = h;
    try {
        sqlite3_extended_result_codes(h, 1);
        // Waits up to 2000 ms for another program's lock before reporting the file busy.
        sqlite3_busy_timeout(h, 2000);
        // A negative cache_size is in KiB, so -65536 gives 64 MiB. Counting sqlite_master reads
        // the file's header, so a file that is not a database fails here, during the open.
        probe.exec(QStringLiteral("PRAGMA cache_size=-65536; SELECT count(*) FROM sqlite_master;"));
        setLargeLogPragmas(probe);
    } catch (...) {
        probe.close();
        throw;
    }
    // The handle leaves the probe and goes to the caller.
    probe.db = nullptr;
    registerDialectFunctions(h);
    return h;
}

void Database::openConnection(const QString& path, bool create)
{
    auto c = std::make_shared<Connection>();
    c->path = path;
    // openHandle throws before conn_ is replaced, so a failed open leaves the Database without a
    // connection.
    c->db = openHandle(path, create);
    c->opened = nextOpening();
    conn_ = std::move(c);
}

Database::~Database()
{
    // Closing tells every record set still linked that its connection is going.
    if (conn_) conn_->close();
}

QString Database::path() const { return conn_ ? conn_->path : QString(); }
bool Database::isOpen() const { return conn_ && conn_->db; }

void Database::execute(const QString& sql, bool failOnError)
{
    requireOpen(conn_);
    dialect::Options opt;
    // With failOnError false, the dialect is asked to ignore key violations when it translates the
    // SQL.
    opt.ignoreKeyViolations = !failOnError;
    QVariantList params;
    const QString translated = dialect::translate(sql, opt, &params);
    // Write access is regained, and reads are released, before preparing, so the statement writes
    // on its own.
    conn_->regainWrite();
    conn_->releaseReads();
    Stmt st(*conn_, translated);
    bindParams(st.get(), params);
    int rc;
    // Any rows the statement returns are stepped through and discarded.
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        // The error is taken from the handle before the statement is reset.
        const DbError e = conn_->error(rc);
        sqlite3_reset(st.get());
        throw e;
    }
    // sqlite3_changes counts the rows changed by the last INSERT, UPDATE or DELETE on the
    // connection.
    recordsAffected_ = sqlite3_changes(conn_->db);
    // Cached statements keep the columns they were prepared with.
    if (!sqlite3_stmt_readonly(st.get()) && changesSchema(translated)) conn_->statements->clear();
}

void Database::beginTrans()
{
    requireOpen(conn_);
    conn_->regainWrite();
    conn_->releaseReads();
    // The outer level is a real transaction, and the inner ones are savepoints named by the depth
    // before the increment: the second level is vesk_1 and the third is vesk_2.
    if (conn_->transDepth == 0) conn_->exec(QStringLiteral("BEGIN"));
    else conn_->exec(QStringLiteral("SAVEPOINT vesk_%1").arg(conn_->transDepth));
    ++conn_->transDepth;
}

void Database::commitTrans()
{
    requireOpen(conn_);
    if (conn_->transDepth == 0) throw DbError(err::NoTransaction);
    conn_->releaseReads();
    if (conn_->transDepth == 1) conn_->exec(QStringLiteral("COMMIT"));
    else conn_->exec(QStringLiteral("RELEASE vesk_%1").arg(conn_->transDepth - 1));
    --conn_->transDepth;
}

void Database::rollback()
{
    requireOpen(conn_);
    if (conn_->transDepth == 0) throw DbError(err::NoTransaction);
    conn_->releaseReads();
    // A full disk, an I/O error or a lock can make SQLite roll the whole
    // transaction back itself: then there is nothing left to undo.
    if (sqlite3_get_autocommit(conn_->db)) {
        conn_->transDepth = 0;
        return;
    }
    if (conn_->transDepth == 1) {
        conn_->exec(QStringLiteral("ROLLBACK"));
    } else {
        const int sp = conn_->transDepth - 1;
        // At depth 3, this undoes back to vesk_2 and then ends it, leaving the outer levels open.
        conn_->exec(QStringLiteral("ROLLBACK TO vesk_%1; RELEASE vesk_%1").arg(sp));
    }
    --conn_->transDepth;
}

int Database::transactionDepth() const { return conn_ ? conn_->transDepth : 0; }

Database::DataStamp Database::dataStamp() const
{
    requireOpen(conn_);
    DataStamp stamp;
    stamp.open = conn_->opened;
    conn_->holdRead();
    // Other connections' commits (the statement takes the read lock that
    // brings them in), then this connection's own changes.
    Stmt st(*conn_, QStringLiteral("PRAGMA data_version"));
    if (sqlite3_step(st.get()) == SQLITE_ROW) stamp.version = sqlite3_column_int64(st.get(), 0);
    stamp.changes = sqlite3_total_changes64(conn_->db);
    return stamp;
}

bool Database::hasTable(const QString& table) const
{
    requireOpen(conn_);
    conn_->holdRead();
    // Matched without regard to case; this Stmt is uncached, so it is finalized on return.
    Stmt st(conn_->db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"));
    const QByteArray u = table.toUtf8();
    sqlite3_bind_text(st.get(), 1, u.constData(), u.size(), SQLITE_TRANSIENT);
    return sqlite3_step(st.get()) == SQLITE_ROW;
}

QStringList Database::indexFields(const QString& table, const QString& index) const
{
    requireOpen(conn_);
    conn_->holdRead();
    Stmt st(conn_->db, QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND name=? COLLATE NOCASE"));
    // Index names are looked up as "table.index": table Log with index Call is "Log.Call".
    const QByteArray u = (table + u'.' + index).toUtf8();
    sqlite3_bind_text(st.get(), 1, u.constData(), u.size(), SQLITE_TRANSIENT);
    if (sqlite3_step(st.get()) != SQLITE_ROW) return {};
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
    Stmt info(conn_->db, QStringLiteral("PRAGMA index_info(%1)").arg(dialect::quoteIdent(name)));
    QStringList fields;
    while (sqlite3_step(info.get()) == SQLITE_ROW)
        fields << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 2)));
    return fields;
}

bool Database::hasIndex(const QString& table, const QString& index) const
{
    // An index that does not exist gives an empty field list, and so counts as absent.
    return !indexFields(table, index).isEmpty();
}

namespace {

// Puts a file written by another connection on the disk: SQLITE_OK, or the
// code of the failure.
int syncFile(const QString& path)
{
    // An open failure is reported as a sync failure too.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return SQLITE_IOERR_FSYNC;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (error == 0) return SQLITE_OK;
    // ENOSPC and EDQUOT become SQLITE_FULL, which writeFailureOf reports as DiskFull; other errors
    // are reported as IoError.
    return error == ENOSPC || error == EDQUOT ? SQLITE_FULL : SQLITE_IOERR_FSYNC;
}

}  // namespace

void Database::compactDatabase(const QString& src, const QString& dst, int busyMs)
{
    if (QFileInfo::exists(dst)) throw DbError(err::FileExists);
    if (!QFileInfo(src).isFile()) throw DbError(err::FileNotFound);
    sqlite3* db = nullptr;
    // The source is opened read-only, and VACUUM INTO writes a new, compacted file at dst.
    int rc = sqlite3_open_v2(QFile::encodeName(src).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QString msg;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, busyMs);
        const QString sql = QStringLiteral("VACUUM INTO %1").arg(dialect::quoteString(dst));
        char* err = nullptr;
        rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
        if (rc != SQLITE_OK) msg = QString::fromUtf8(err ? err : sqlite3_errstr(rc));
        sqlite3_free(err);
        // A disk may tell only at the sync that it could not keep the copy.
        if (rc == SQLITE_OK && (rc = syncFile(dst)) != SQLITE_OK) msg = QString::fromUtf8(sqlite3_errstr(rc));
    } else {
        msg = QString::fromUtf8(sqlite3_errstr(rc));
    }
    // Closes the handle on both paths; SQLite may return one even when the open failed.
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK) {
        // A failed or unsynced copy is removed, together with its journal files, so no partial
        // file is left at dst.
        removeWithJournal(dst);
        throw DbError::fromSqlite(rc, msg);
    }
}

void Database::compactInPlace(const QString& path, int busyMs)
{
    // A separate handle, set up like any opening, that never touches this Database's connection.
    sqlite3* h = openHandle(path);
    sqlite3_busy_timeout(h, busyMs);
    char* err = nullptr;
    const int rc = sqlite3_exec(h, "VACUUM", nullptr, nullptr, &err);
    const QString msg = QString::fromUtf8(err ? err : sqlite3_errstr(rc));
    sqlite3_free(err);
    sqlite3_close_v2(h);
    if (rc != SQLITE_OK) throw DbError::fromSqlite(rc, msg).setFile(path);
}

bool Database::removeWithJournal(const QString& path)
{
    // Gives false only when the file is still there; a path that was already missing counts as
    // removed. The journal, WAL and shared-memory files are then removed regardless of whether
    // each one exists.
    if (!QFile::remove(path) && QFileInfo::exists(path)) return false;
    for (const char* suffix : {"-journal", "-wal", "-shm"}) QFile::remove(path + QLatin1String(suffix));
    return true;
}

void Database::suspend()
{
    // Closed already, its reopening waiting: it stays closed.
    if (conn_ && conn_->suspended) {
        // Cancels only the pending reopen; the record sets stay as they were suspended.
        conn_->reopenOnUse = false;
        return;
    }
    requireOpen(conn_);
    // A file cannot be closed in the middle of a transaction.
    if (conn_->transDepth > 0) throw DbError(err::TransactionNesting);
    conn_->suspend();
}

void Database::resume()
{
    if (!conn_ || !conn_->suspended) throw DbError(err::InvalidObject);
    // If the reopen throws, the mark stays set, so the next use of the connection tries again.
    conn_->reopenOnUse = true;
    conn_->ready();
}

bool Database::isSuspended() const { return conn_ && conn_->suspended; }

void Database::close()
{
    if (conn_) conn_->close();
}

// ---- Transaction -----------------------------------------------------------

Transaction::~Transaction()
{
    if (!done_) {
        try {
            // Errors are swallowed, because a destructor must not throw.
            db_.rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    db_.commitTrans();
    // Set only after a successful commit, so a commit that throws is still rolled back by the
    // destructor.
    done_ = true;
}

// ---- record sets -----------------------------------------------------------

std::unique_ptr<Recordset> Database::openTable(const QString& table)
{
    if (!conn_ || !conn_->ready()) throw Cursor::invalidObject();
    // Checked first, so a missing table gives NoSuchTable with its name rather than a cursor
    // error.
    if (!hasTable(table))
        throw DbError(
            err::NoSuchTable,
            QStringLiteral("Il motore di database non trova la tabella o la query di input '%1'.").arg(table));
    return std::unique_ptr<Recordset>(new Recordset(openTableCursor(conn_, table)));
}

namespace {

std::unique_ptr<Cursor> openQuery(const std::shared_ptr<Connection>& conn, const QString& sql, RecordsetType type)
{
    if (!conn || !conn->ready()) throw Cursor::invalidObject();
    QVariantList params;
    const QString translated = dialect::translate(sql, {}, &params);
    // Forward-only cursors get both the original text and the translated one.
    if (type == RecordsetType::ForwardOnly) return openForwardCursor(conn, sql, translated, std::move(params));
    // Dynasets over one table keep row ids; snapshots and everything else keep rows.
    if (type == RecordsetType::Dynaset)
        if (auto keyset = openKeysetCursor(conn, sql, translated, params)) return keyset;
    // When openKeysetCursor gives nothing, the dynaset is served by a snapshot cursor, which is
    // passed the requested type and the analysis of the translated SELECT.
    return openSnapshotCursor(conn, type, sql, translated, dialect::analyzeSelect(translated), std::move(params));
}

}  // namespace

std::unique_ptr<Recordset> Database::openDynaset(const QString& sql)
{
    return std::unique_ptr<Recordset>(new Recordset(openQuery(conn_, sql, RecordsetType::Dynaset)));
}

std::unique_ptr<Recordset> Database::openSnapshot(const QString& sql)
{
    return std::unique_ptr<Recordset>(new Recordset(openQuery(conn_, sql, RecordsetType::Snapshot)));
}

std::unique_ptr<Recordset> Database::openForwardOnly(const QString& sql)
{
    return std::unique_ptr<Recordset>(new Recordset(openQuery(conn_, sql, RecordsetType::ForwardOnly)));
}

}  // namespace vesk::db
