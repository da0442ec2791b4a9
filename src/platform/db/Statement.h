#pragma once

#include "platform/db/DbError.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace vesk::db {

struct Connection;

// How a statement's text is read: as SQLite's own SQL, or in the dialect of
// the SQL texts (see Dialect.h) and translated first.
enum class Sql { Plain, Dialect };

// What a value holds.
enum class ValueType { Null, Integer, Real, Text, Blob };

// One prepared statement of a Database (Database::prepare): bound
// parameters, rows read column by column. Errors are DbErrors numbered as
// everywhere in the layer (3022 for a duplicate key). The statement goes back
// to the connection's cache when it is destroyed; it must not outlive its
// Database's file (after close or suspend it fails with 3420). Stepped and not
// yet at its end, it holds a read of the file, which keeps other programs from
// writing: reset it before the handler returns.
class Statement {
public:
    ~Statement();
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1 (?1, ?2 ...); a named one (:name, @name, $name)
    // is given with its prefix. Values are stored as the record sets store
    // them: Yes/No as -1/0, dates as ISO text; an invalid QVariant is Null.
    Statement& bind(int index, const QVariant& value);
    Statement& bind(const QString& name, const QVariant& value);
    int parameterCount() const;

    // Runs to the next row: false when there is none left.
    bool step();
    // Runs to the end; the number of rows changed.
    int exec();
    // Ready to run again from the start; the bindings stay.
    void reset();

    int columnCount() const;
    QString columnName(int i) const;
    // The column of that name, ignoring case; -1 when there is none.
    int columnIndex(const QString& name) const;

    // Columns of the current row.
    ValueType type(int i) const;
    bool isNull(int i) const { return type(i) == ValueType::Null; }
    QString text(int i) const;
    qint64 integer(int i) const;
    double real(int i) const;
    // The value as UTF-8 text, valid until the next step or reset; a null
    // view for Null.
    QByteArrayView utf8(int i) const;
    // The value as a record set reads it, by the column's declared type:
    // Yes/No as bool, dates as QDateTime, Null as an invalid QVariant.
    QVariant value(int i) const;

private:
    friend class Database;
    struct Impl;
    explicit Statement(std::unique_ptr<Impl> impl);
    void check(int rc) const;

    std::unique_ptr<Impl> d_;
};

// One call of a function defined with Database::defineFunction: its
// arguments and its result (Null unless set).
class FunctionCall {
public:
    ValueType type(int i) const;
    qint64 integer(int i) const;
    double real(int i) const;
    QString text(int i) const;

    void setNull();
    void setInteger(qint64 v);
    void setReal(double v);
    void setText(QByteArrayView utf8);
    // Integers, reals and text as they are, anything else as its text.
    void setValue(const QVariant& v);

private:
    friend struct FunctionTrampoline;
    FunctionCall(sqlite3_context* c, sqlite3_value** argv) : c_(c), argv_(argv) {}
    sqlite3_context* c_;
    sqlite3_value** argv_;
};

using FunctionBody = std::function<void(FunctionCall&)>;

// A function the connection's statements can call (the schema's views and
// triggers cannot) for as long as this object lives.
class ScopedFunction {
public:
    ~ScopedFunction();
    ScopedFunction(const ScopedFunction&) = delete;
    ScopedFunction& operator=(const ScopedFunction&) = delete;

private:
    friend class Database;
    ScopedFunction(std::shared_ptr<Connection> c, QByteArray name, int args);

    std::shared_ptr<Connection> conn_;
    sqlite3* db_;  // the handle it was defined on
    QByteArray name_;
    int args_;
};

}  // namespace vesk::db
