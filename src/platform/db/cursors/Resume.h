#pragma once

// Internal to the database layer: reads of a single-table SELECT that stop
// between calls and start again after the last row read.

#include "platform/db/Connection.h"

#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vesk::db {

// Resets a statement when the scope ends, and with it ends its read of the file.
struct ReadScope {
    sqlite3_stmt* s;
    ~ReadScope() { sqlite3_reset(s); }
};

// The ordering values of the row a read stopped at, kept while no statement
// is open, so that the next read starts right after that row.
class RowPlace {
public:
    RowPlace() = default;
    ~RowPlace() { clear(); }
    RowPlace(const RowPlace&) = delete;
    RowPlace& operator=(const RowPlace&) = delete;

    bool empty() const { return values_.empty(); }
    sqlite3_value* operator[](size_t i) const { return values_[i]; }
    bool isNull(size_t i) const { return sqlite3_value_type(values_[i]) == SQLITE_NULL; }
    // Columns first .. end of the statement's current row.
    void take(sqlite3_stmt* s, int first = 0);
    void clear();

private:
    std::vector<sqlite3_value*> values_;
};

// Row ids, as a bitmap in pages: a million ids take some hundred kilobytes.
class IdSet {
public:
    // False when the id was there already.
    bool insert(qint64 id);
    bool contains(qint64 id) const;
    void clear()
    {
        pages_.clear();
        lastPage_ = nullptr;
    }

private:
    static constexpr int kShift = 12;  // ids per page: 4096
    static constexpr qint64 kMask = (qint64(1) << kShift) - 1;
    static constexpr size_t kPageWords = (size_t(1) << kShift) / 64;
    using Page = std::unique_ptr<quint64[]>;
    std::unordered_map<qint64, Page> pages_;
    qint64 lastKey_ = 0;
    quint64* lastPage_ = nullptr;  // keys come mostly in runs
};

// The ordering of a single-table SELECT, the row id ending it, as conditions
// a read can start again from. Built from the statement's tail (a WHERE and
// an ORDER BY).
class ResumableOrder {
public:
    // False when the tail is not a condition and an ordering of terms a
    // condition can compare.
    bool build(sqlite3* db, const QString& table, const QString& tail);

    int size() const { return int(order_.size()); }
    const QString& where() const { return where_; }
    const QString& tableSql() const { return tableSql_; }
    const QString& rowidSql() const { return rowidSql_; }
    // The terms, comma-separated.
    QString terms() const;
    // "ORDER BY" terms, reversed when backward.
    QString orderText(bool backward) const;
    // The rows after the one at `at` in the ordering (reversed when
    // backward), its values bound from ?first on.
    QString after(const RowPlace& at, bool backward, int first) const;
    // The same rows as two conditions read one after the other: those equal
    // to `at` in the first term and after it in the others, then those after
    // it in the first term. An index on the terms reads the second as a
    // range, testing no row.
    std::pair<QString, QString> afterInParts(const RowPlace& at, bool backward, int first) const;
    // The condition of the rows: the statement's own and a row id up to
    // ?bound, as "WHERE ...".
    QString whereUpTo(int bound) const;

private:
    struct Column {
        QString expr;
        bool desc = false;
        QString nulls;  // as written
        bool nullsFirst = true;
        bool notNull = false;
    };
    bool notNullColumn(sqlite3* db, const QString& expr) const;
    // Term i beyond `at`, and equal to it.
    QString beyond(size_t i, const RowPlace& at, bool backward, int first) const;
    QString same(size_t i, const RowPlace& at, int first) const;
    // After `at` in the terms from `from` on.
    QString afterFrom(size_t from, const RowPlace& at, bool backward, int first) const;

    QString table_, tableSql_, rowidSql_;
    QString where_;
    std::vector<Column> order_;
};

// What reads that start again compare with.
struct ReadMarks {
    std::optional<qint64> bound;    // the largest row id at the first read
    std::optional<qint64> version;  // the file's data version at the last read
    bool disturbed = false;         // another program committed between two reads

    // Rows added after the first read are not the statement's.
    void takeBound(Connection& c, const ResumableOrder& order);
    // Another program's commits between two reads may have moved rows.
    void noteVersion(Connection& c);
};

}  // namespace vesk::db
