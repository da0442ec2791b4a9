#include "platform/db/Statement.h"

#include "platform/db/CommandRead.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/Dialect.h"
#include "platform/db/RawHandle.h"

#include <vector>

namespace vesk::db {

namespace {

DbError invalidObject() { return DbError(err::InvalidObject); }

// SQLITE_NULL and any code not listed map to Null.
ValueType valueType(int storage)
{
    switch (storage) {
    case SQLITE_INTEGER: return ValueType::Integer;
    case SQLITE_FLOAT: return ValueType::Real;
    case SQLITE_TEXT: return ValueType::Text;
    case SQLITE_BLOB: return ValueType::Blob;
    default: return ValueType::Null;
    }
}

bool changesSchema(sqlite3_stmt* s)
{
    // Only the first six characters after trimming are compared, uppercased, so "  create table t"
    // counts, but a text that starts with a comment or with WITH does not.
    const QByteArray head = QByteArray(sqlite3_sql(s)).trimmed().left(6).toUpper();
    return head.startsWith("CREATE") || head.startsWith("DROP") || head.startsWith("ALTER");
}

}  // namespace

// ---- Statement -------------------------------------------------------------

struct Statement::Impl {
    std::shared_ptr<Connection> conn;
    // live() compares this with conn->db, so a handle that was closed, or replaced by a reopen,
    // makes the statement invalid.
    sqlite3* db = nullptr;  // the handle it was prepared on
    Stmt stmt;
    bool stepped = false;  // stepped since the last reset
    bool setting = false;  // PRAGMA name=value
    // Filled in by value() on its first call from the declared column types; typesRead keeps that
    // to one read per statement.
    std::vector<ColType> types;
    bool typesRead = false;

    sqlite3_stmt* s() const { return stmt.get(); }
    // The statement, while its file is open.
    sqlite3_stmt* live() const
    {
        // conn->db is null after a close and differs after a reopen; either case throws
        // InvalidObject.
        if (!conn || !conn->db || conn->db != db || !stmt) throw invalidObject();
        return stmt.get();
    }
    void rewind()
    {
        // Only a statement that has run is reset, which ends its hold on the file.
        if (stepped) sqlite3_reset(stmt.get());
        stepped = false;
    }
};

Statement::Statement(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}
// The defaulted members are defined here, where Impl is complete, as std::unique_ptr of an
// incomplete type requires.
Statement::~Statement() = default;
Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&&) noexcept = default;

void Statement::check(int rc) const
{
    if (rc != SQLITE_OK) throw d_->conn->error(rc);
}

Statement& Statement::bind(int index, const QVariant& value)
{
    sqlite3_stmt* s = d_->live();
    // The bounds are 1 to the parameter count; with two parameters, index 3 or 0 throws before
    // anything is changed.
    if (index < 1 || index > sqlite3_bind_parameter_count(s)) throw DbError(err::InvalidArgument);
    // SQLite refuses to bind a statement that is in the middle of a run, so it is rewound first.
    d_->rewind();
    bindValue(s, index, value, ColType::Other);
    return *this;
}

Statement& Statement::bind(const QString& name, const QVariant& value)
{
    const int index = sqlite3_bind_parameter_index(d_->live(), name.toUtf8().constData());
    // sqlite3_bind_parameter_index returns 0 for an unknown name, including one given without its
    // prefix.
    if (index == 0) throw DbError(err::InvalidArgument);
    return bind(index, value);
}

int Statement::parameterCount() const { return sqlite3_bind_parameter_count(d_->live()); }

bool Statement::step()
{
    sqlite3_stmt* s = d_->live();
    // The lock decision is taken only on the first step of a run; later steps of the same run skip
    // it.
    if (!d_->stepped) {
        // A writer first makes the record sets finish their pending reads; a
        // setting may not change inside a transaction; a reader joins the
        // command's read.
        if (!sqlite3_stmt_readonly(s)) d_->conn->releaseReads();
        else if (d_->setting) releaseHeldReads();
        else d_->conn->holdRead();
    }
    // Set before sqlite3_step so that rewind() also resets after a failed first step.
    d_->stepped = true;
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) {
        d_->rewind();
        return false;
    }
    // The error is built from the connection before the reset, then thrown once the statement no
    // longer sits mid-run.
    const DbError e = d_->conn->error(rc);
    d_->rewind();
    throw e;
}

int Statement::exec()
{
    // Rows are stepped past and discarded.
    while (step()) {
    }
    // Cached statements keep the columns they were prepared with.
    if (!sqlite3_stmt_readonly(d_->s()) && changesSchema(d_->s())) d_->conn->statements->clear();
    // sqlite3_changes reports the last completed INSERT, UPDATE or DELETE on the handle, so after
    // a SELECT it still gives the earlier statement's count.
    return sqlite3_changes(d_->db);
}

void Statement::reset()
{
    // Called only for its check, so resetting a statement whose file is gone throws.
    d_->live();
    d_->rewind();
}

int Statement::columnCount() const { return sqlite3_column_count(d_->live()); }

QString Statement::columnName(int i) const { return QString::fromUtf8(sqlite3_column_name(d_->live(), i)); }

int Statement::columnIndex(const QString& name) const
{
    sqlite3_stmt* s = d_->live();
    for (int i = 0, n = sqlite3_column_count(s); i < n; ++i)
        if (QString::fromUtf8(sqlite3_column_name(s, i)).compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// The row accessors read straight from the statement through s(), without the open-file check that
// live() makes.
ValueType Statement::type(int i) const { return valueType(sqlite3_column_type(d_->s(), i)); }

QString Statement::text(int i) const
{
    // sqlite3_column_text is called before sqlite3_column_bytes so that the byte count is that of
    // the UTF-8 form.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(d_->s(), i));
    return QString::fromUtf8(p, sqlite3_column_bytes(d_->s(), i));
}

qint64 Statement::integer(int i) const { return sqlite3_column_int64(d_->s(), i); }
double Statement::real(int i) const { return sqlite3_column_double(d_->s(), i); }

QByteArrayView Statement::utf8(int i) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(d_->s(), i));
    // A Null column gives a null pointer and so a null view; empty text gives an empty view that
    // is not null.
    if (!p) return {};
    return QByteArrayView(p, sqlite3_column_bytes(d_->s(), i));
}

QVariant Statement::value(int i) const
{
    sqlite3_stmt* s = d_->s();
    if (!d_->typesRead) {
        for (int c = 0, n = sqlite3_column_count(s); c < n; ++c)
            d_->types.push_back(colTypeOf(sqlite3_column_decltype(s, c)));
        d_->typesRead = true;
    }
    // An index outside the columns reads with ColType::Other instead of indexing past types.
    const ColType t = i >= 0 && i < int(d_->types.size()) ? d_->types[size_t(i)] : ColType::Other;
    return readColumn(s, i, t);
}

// ---- functions -------------------------------------------------------------

struct FunctionTrampoline {
    static void call(sqlite3_context* c, int, sqlite3_value** argv)
    {
        // FunctionCall only wraps the context and the arguments of this one call; it must not be
        // kept.
        FunctionCall call(c, argv);
        // Exceptions must not pass into SQLite's C code, so any std::exception becomes an SQL
        // error carrying its message; -1 lets SQLite read the message up to its terminating NUL.
        try {
            (*static_cast<FunctionBody*>(sqlite3_user_data(c)))(call);
        } catch (const std::exception& e) {
            sqlite3_result_error(c, e.what(), -1);
        }
    }
    // SQLite calls this when the definition is replaced or removed, or when the handle closes.
    static void destroy(void* body) { delete static_cast<FunctionBody*>(body); }
};

ValueType FunctionCall::type(int i) const { return valueType(sqlite3_value_type(argv_[i])); }
qint64 FunctionCall::integer(int i) const { return sqlite3_value_int64(argv_[i]); }
double FunctionCall::real(int i) const { return sqlite3_value_double(argv_[i]); }

QString FunctionCall::text(int i) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv_[i]));
    return QString::fromUtf8(p, sqlite3_value_bytes(argv_[i]));
}

void FunctionCall::setNull() { sqlite3_result_null(c_); }
void FunctionCall::setInteger(qint64 v) { sqlite3_result_int64(c_, v); }
void FunctionCall::setReal(double v) { sqlite3_result_double(c_, v); }
void FunctionCall::setText(QByteArrayView utf8)
{
    // A null view is replaced by "" so that an empty view still gives empty text; SQLITE_TRANSIENT
    // makes SQLite copy the bytes, which need not outlive this call.
    sqlite3_result_text(c_, utf8.data() ? utf8.data() : "", int(utf8.size()), SQLITE_TRANSIENT);
}

void FunctionCall::setValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return setNull();
    switch (v.typeId()) {
    case QMetaType::LongLong:
    // Int and LongLong become integers and Double a real; any other type takes its string form,
    // e.g. a bool true becomes the text "true".
    case QMetaType::Int: return setInteger(v.toLongLong());
    case QMetaType::Double: return setReal(v.toDouble());
    default: return setText(v.toString().toUtf8());
    }
}

namespace {
// SQLITE_DIRECTONLY lets only top-level SQL call the function, not views, triggers or the schema.
constexpr int kFunctionFlags = SQLITE_UTF8 | SQLITE_DIRECTONLY;
}

ScopedFunction::ScopedFunction(std::shared_ptr<Connection> c, QByteArray name, int args)
    : conn_(std::move(c)), db_(conn_->db), name_(std::move(name)), args_(args)
{
}

ScopedFunction::~ScopedFunction()
{
    // Defining the same name and argument count with no callbacks removes the function; this is
    // skipped when the connection has been closed or reopened.
    if (conn_ && conn_->db == db_)
        sqlite3_create_function_v2(db_, name_.constData(), args_, kFunctionFlags, nullptr, nullptr, nullptr, nullptr,
                                   nullptr);
}

// ---- Database --------------------------------------------------------------

Statement Database::prepare(const QString& sql, Sql form)
{
    if (!conn_ || !conn_->ready()) throw invalidObject();
    auto d = std::make_unique<Statement::Impl>();
    d->stmt = Stmt(*conn_, form == Sql::Dialect ? dialect::translate(sql) : sql);
    d->conn = conn_;
    d->db = conn_->db;
    // Tested on the text SQLite prepared, that is, after any dialect translation.
    const QByteArray head = QByteArray(sqlite3_sql(d->stmt.get())).trimmed().left(6).toUpper();
    d->setting = head == "PRAGMA" && QByteArray(sqlite3_sql(d->stmt.get())).contains('=');
    return Statement(std::move(d));
}

ScopedFunction Database::defineFunction(const QString& name, int args, FunctionBody body)
{
    if (!conn_ || !conn_->ready()) throw invalidObject();
    QByteArray utf8 = name.toUtf8();
    // SQLite destroys the body, also when the definition fails.
    const int rc =
        sqlite3_create_function_v2(conn_->db, utf8.constData(), args, kFunctionFlags, new FunctionBody(std::move(body)),
                                   FunctionTrampoline::call, nullptr, nullptr, FunctionTrampoline::destroy);
    if (rc != SQLITE_OK) throw conn_->error(rc);
    // A caller that drops the returned ScopedFunction removes the function at once.
    return ScopedFunction(conn_, std::move(utf8), args);
}

void Database::executeScript(const QString& sql)
{
    if (!conn_ || !conn_->ready()) throw invalidObject();
    // Record sets finish their pending reads before the script can write.
    conn_->releaseReads();
    conn_->exec(sql);
    // The script may change the schema in any statement, so the cache is always cleared; the new
    // generation also finalizes statements in use when they are given back.
    conn_->statements->clear();
}

// Null when the Database has no connection, and also while the connection's file is closed.
sqlite3* rawHandle(const Database& db) { return db.conn_ ? db.conn_->db : nullptr; }

}  // namespace vesk::db
