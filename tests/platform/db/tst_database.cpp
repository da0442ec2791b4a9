// Opening, statements, transactions and compaction.
#include "platform/db/Database.h"
#include "platform/db/EditGuard.h"
#include "platform/db/Recordset.h"
#include "platform/db/StatementCache.h"
#include "support/FaultyDisk.h"
#include "support/Fixture.h"
#include "support/TestUtil.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <QtTest>
#include <optional>

using namespace vesk;
using db::Database;
using db::DbError;
using test::clickItem;
using test::entries;
using test::errorOf;
using test::typeInto;

namespace {

// Reads the row count from the first column of a fresh snapshot.
int logCount(Database& d) { return d.openSnapshot("SELECT count(*) FROM Log")->value(0).toInt(); }

// Two Log rows differing in date and call; executing kInsert a second time makes a duplicate,
// which several tests rely on.
const char* kInsert = "INSERT INTO Log (DataQso,Call,Banda) VALUES ('2024-01-01 10:00:00','I1AA','  2 m')";
const char* kInsert2 = "INSERT INTO Log (DataQso,Call,Banda) VALUES ('2024-01-02 10:00:00','I2AA','  2 m')";

// Runs f and returns a copy of the DbError it throws, or nullopt when it returns normally; any
// other exception passes through.
std::optional<DbError> caught(const std::function<void()>& f)
{
    try {
        f();
    } catch (const DbError& e) {
        return e;
    }
    return std::nullopt;
}

}  // namespace

class TestDatabase : public QObject {
    Q_OBJECT

private slots:
    // Installed once for the whole run, before any test opens a database.
    void initTestCase() { test::FaultyDisk::install(); }

    void openMissingFileIs53AndCreatesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("VESK.MDB");
        // Opening a path that does not exist raises FileNotFound and must not create the file, as
        // a plain sqlite3_open would.
        QCOMPARE(errorOf([&] { Database::open(path); }), db::err::FileNotFound);
        QVERIFY(!QFile::exists(path));
        // No side files appear either: the folder stays empty.
        QVERIFY(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }

    // What the operator reads of a refused statement is Italian, and the
    // error keeps its number: the layer's own (3022, 3021, 3078, ...) and
    // SQLite's code for the engine's errors.
    void errorsSpeakItalian_data()
    {
        // sql is either a statement or one of two key phrases standing for errors that no
        // statement raises.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("date that is no date")
            << "SELECT DateValue(Call) FROM Log" << 1 << "Tipo di dati non corrispondente nell'espressione criterio.";
        QTest::newRow("bad LIKE pattern")
            << "SELECT * FROM Log WHERE Call LIKE '*[A*'" << 1 << "Criterio LIKE non valido.";
        QTest::newRow("unknown field") << "SELECT * FROM Log WHERE Altro=1" << 1 << "Campo sconosciuto: Altro";
        QTest::newRow("unknown table") << "SELECT * FROM Nowhere" << 1 << "Tabella sconosciuta: Nowhere";
        QTest::newRow("syntax") << "SELECT * FROM Log WHERE AND" << 1 << "Errore di sintassi vicino a \"AND\"";
        QTest::newRow("unknown function") << "SELECT Nada(Call) FROM Log" << 1 << "Funzione sconosciuta: Nada";
        QTest::newRow("duplicate") << QString(kInsert) << 3022 << db::errorText(db::err::Duplicate);
        QTest::newRow("required field") << "INSERT INTO Log (Call) VALUES ('I1AA')" << 19
                                        << "Valore obbligatorio mancante: Log.DataQso";
        QTest::newRow("no current record") << "no current record" << 3021 << "Nessun record corrente.";
        QTest::newRow("missing table") << "missing table" << 3078
                                       << "Il motore di database non trova la tabella o la query di input 'Nowhere'.";
    }
    void errorsSpeakItalian()
    {
        QFETCH(QString, sql);
        QFETCH(int, number);
        QFETCH(QString, text);
        test::TempProgramFolder folder(test::TempProgramFolder::EmptyTables);
        auto d = folder.openDb();
        d->execute(kInsert);
        const auto e = caught([&] {
            // The key phrases reach the layer's own errors: reading a value from an empty
            // snapshot, and opening a table that does not exist. Other SELECTs are read through a
            // snapshot; anything else runs with fail-on-error so that the duplicate raises.
            if (sql == QLatin1String("no current record"))
                d->openSnapshot("SELECT * FROM Log WHERE Call='X'")->value(0);
            else if (sql == QLatin1String("missing table")) d->openTable("Nowhere");
            else if (sql.startsWith(QLatin1String("SELECT"))) d->openSnapshot(sql)->value(0);
            else d->execute(sql, true);
        });
        QVERIFY(e);
        // Only the low byte is compared: SQLite's extended codes keep the primary code there, so a
        // NOT NULL failure, 1299, still matches 19.
        QCOMPARE(e->number() & 0xff, number & 0xff);
        QCOMPARE(e->text(), text);
        // what() is the number, " - ", then the text.
        QVERIFY(QString::fromUtf8(e->what()).startsWith(QString::number(e->number()) + " - "));
    }

    // Every number the layer raises itself has an Italian text.
    void everyNumberHasItsText()
    {
        for (int n : {db::err::FileNotFound,      db::err::PathExists,         db::err::PathAccess,
                      db::err::InvalidArgument,   db::err::TransactionNesting, db::err::NotAnIndex,
                      db::err::NoCurrentIndex,    db::err::UpdateWithoutEdit,  db::err::NoCurrentRecord,
                      db::err::Duplicate,         db::err::ReadOnly,           db::err::NoTransaction,
                      db::err::CantReplaceFile,   db::err::NoSuchTable,        db::err::InvalidBookmark,
                      db::err::FieldNotUpdatable, db::err::RecordDeleted,      db::err::FileExists,
                      db::err::InvalidOperation,  db::err::FieldNotFound,      db::err::InvalidObject,
                      db::err::TypeConversion}) {
            QVERIFY2(!db::errorText(n).isEmpty(), qPrintable(QString::number(n)));
            QCOMPARE(DbError(n).text(), db::errorText(n));
            QCOMPARE(DbError(n).number(), n);
        }
        // A SQLite text the layer has no translation for comes back unchanged.
        QCOMPARE(db::italianSqliteText("something new"), QString("something new"));
    }

    // The cache hands a statement to one user, gives it back clean, keeps the
    // most recent ones and drops those of a closed connection.
    void statementCache()
    {
        // An in-memory database is enough: the cache only holds statements, and live() counts
        // those not yet finalized on the connection.
        sqlite3* h = nullptr;
        QCOMPARE(sqlite3_open(":memory:", &h), SQLITE_OK);
        auto prepare = [&](const QByteArray& sql) {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(h, sql.constData(), -1, &s, nullptr);
            return s;
        };
        auto live = [&] {
            int n = 0;
            for (sqlite3_stmt* s = sqlite3_next_stmt(h, nullptr); s; s = sqlite3_next_stmt(h, s)) ++n;
            return n;
        };
        {
            // Capacity 2: a third statement given back evicts one.
            db::StatementCache cache(2);
            QVERIFY(!cache.take("SELECT ?1"));
            sqlite3_stmt* one = prepare("SELECT ?1");
            sqlite3_bind_int(one, 1, 7);
            QCOMPARE(sqlite3_step(one), SQLITE_ROW);
            // put gives a statement back under its text, with the generation in which it was
            // taken; here the current one.
            cache.put("SELECT ?1", one, cache.generation());
            QCOMPARE(cache.take("SELECT ?1"), one);
            // take removes the statement from the cache, so a second take of the same text finds
            // nothing until it is put back.
            QVERIFY(!cache.take("SELECT ?1"));  // in use: not handed out again
            // It was mid-row when put back and came out reset, no longer busy.
            QCOMPARE(sqlite3_stmt_busy(one), 0);
            QCOMPARE(sqlite3_step(one), SQLITE_ROW);
            // Its bindings were cleared too: stepping again yields NULL where 7 was bound.
            QCOMPARE(sqlite3_column_type(one, 0), SQLITE_NULL);  // bindings cleared
            // A second statement of a text already kept is finalized.
            sqlite3_stmt* two = prepare("SELECT ?1");
            cache.put("SELECT ?1", one, cache.generation());
            cache.put("SELECT ?1", two, cache.generation());
            // Only one statement per text is kept; two, arriving second, is finalized, leaving one
            // live statement.
            QCOMPARE(cache.size(), 1);
            QCOMPARE(live(), 1);
            // Least recently given back goes first.
            cache.put("SELECT 2", prepare("SELECT 2"), cache.generation());
            cache.put("SELECT 3", prepare("SELECT 3"), cache.generation());
            QCOMPARE(cache.size(), 2);
            QVERIFY(!cache.take("SELECT ?1"));
            QVERIFY(cache.take("SELECT 2"));  // now in use
            // Taken before a clear, given back after: finalized.
            const quint64 before = cache.generation();
            sqlite3_stmt* three = cache.take("SELECT 3");
            cache.clear();
            QCOMPARE(cache.size(), 0);
            // Given back with the stale generation, three is finalized instead of kept.
            cache.put("SELECT 3", three, before);
            QCOMPARE(cache.size(), 0);
            QCOMPARE(live(), 1);  // "SELECT 2", still out
            // "SELECT 2" was never given back, so it is finalized by hand before the handle
            // closes.
            sqlite3_finalize(sqlite3_next_stmt(h, nullptr));
        }
        QCOMPARE(live(), 0);
        sqlite3_close(h);
    }

    void openNotADatabaseFails()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("VESK.MDB");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is not a database file, just some text that is long enough");
        f.close();
        // A text file is no database: opening fails, and with an error other than FileNotFound
        // since the file exists.
        const int e = errorOf([&] { Database::open(path); });
        QVERIFY(e != 0 && e != db::err::FileNotFound);
    }

    // Values go in bound, as the record sets store them, and come back by
    // type; quotes in a value are only data.
    void statementBindsAndReads()
    {
        test::TempProgramFolder folder(test::TempProgramFolder::EmptyTables);
        auto d = folder.openDb();
        const QDateTime when(QDate(2024, 3, 5), QTime(18, 30));
        // Positional and named parameters mix in one statement: six ? and :note make 7; a quoted
        // name such as "Zona CQ" may hold spaces.
        db::Statement ins = d->prepare(
            "INSERT INTO Log (DataQso,Call,Banda,Frequenza,\"Zona CQ\",QslInviata,Note) VALUES (?,?,?,?,?,?,:note)");
        QCOMPARE(ins.parameterCount(), 7);
        // bind returns the statement, so calls chain; a QDateTime, texts, a double, an int, a bool
        // and a null each go in as the record sets store them.
        ins.bind(1, when)
            .bind(2, "I1'AA")
            .bind(3, "  2 m")
            .bind(4, 144.3)
            .bind(5, 15)
            .bind(6, true)
            .bind(":note", QVariant());
        // exec returns the number of rows changed.
        QCOMPARE(ins.exec(), 1);
        // Bound again for a second row, the statement runs again.
        ins.bind(2, "I2BB").bind(6, false);
        QCOMPARE(ins.exec(), 1);

        // COLLATE NOCASE lets the lower-case binding match the stored I1'AA; the quote in it is
        // only data.
        db::Statement st = d->prepare(
            "SELECT Call, DataQso, Frequenza, \"Zona CQ\", QslInviata, Note FROM Log "
            "WHERE Call=?1 COLLATE NOCASE");
        st.bind(1, "i1'aa");
        QVERIFY(st.step());
        QCOMPARE(st.columnCount(), 6);
        QCOMPARE(st.columnName(3), QString("Zona CQ"));
        // columnIndex ignores case and gives -1 for a name the result lacks.
        QCOMPARE(st.columnIndex("qslinviata"), 4);
        QCOMPARE(st.columnIndex("Nothing"), -1);
        QCOMPARE(st.text(0), QString("I1'AA"));
        QCOMPARE(st.utf8(0), QByteArrayView("I1'AA"));
        // The date is stored as text in this form, and value() turns it back into the bound
        // QDateTime.
        QCOMPARE(st.text(1), QString("2024-03-05 18:30:00"));
        QCOMPARE(st.value(1), QVariant(when));
        QCOMPARE(st.real(2), 144.3);
        QCOMPARE(st.type(3), db::ValueType::Integer);
        QCOMPARE(st.integer(3), 15);
        // true was stored as -1, and value() reads it back as a bool.
        QCOMPARE(st.integer(4), -1);
        QCOMPARE(st.value(4), QVariant(true));
        QVERIFY(st.isNull(5));
        // A null column gives a null byte view and an invalid QVariant.
        QVERIFY(st.utf8(5).isNull());
        QVERIFY(!st.value(5).isValid());
        // Only I1'AA matches, so the second step reports the end.
        QVERIFY(!st.step());
        // After the last row it starts over.
        QVERIFY(st.step());
        st.reset();
        st.bind(1, "I2BB");
        QVERIFY(st.step());
        QCOMPARE(st.value(4), QVariant(false));
    }

    // The dialect form reads the texts' SQL; the plain form is SQLite's own.
    void statementDialectForm()
    {
        test::TempProgramFolder folder(test::TempProgramFolder::EmptyTables);
        auto d = folder.openDb();
        d->execute(kInsert);
        d->execute(kInsert2);
        // In the dialect LIKE takes * as its wildcard and matches 'i1*' to I1AA regardless of
        // case, and False is a constant; I2AA fails the pattern, so the count is 1.
        db::Statement st =
            d->prepare("SELECT count(*) FROM Log WHERE Call LIKE 'i1*' AND QslInviata=False", db::Sql::Dialect);
        QVERIFY(st.step());
        QCOMPARE(st.integer(0), 1);
        // Yes/No constants: -1 in the dialect, SQLite's 1 in plain SQL.
        db::Statement yes = d->prepare("SELECT True", db::Sql::Dialect);
        QVERIFY(yes.step());
        QCOMPARE(yes.integer(0), -1);
        db::Statement plain = d->prepare("SELECT True");
        QVERIFY(plain.step());
        QCOMPARE(plain.integer(0), 1);
    }

    // Errors carry the layer's numbers; a failed run leaves the statement
    // ready for the next one.
    void statementErrors()
    {
        test::TempProgramFolder folder(test::TempProgramFolder::EmptyTables);
        auto d = folder.openDb();
        d->execute(kInsert);
        // The statement has two parameters; the band is literal.
        db::Statement ins = d->prepare("INSERT INTO Log (DataQso,Call,Banda) VALUES (?1,?2,'  2 m')");
        ins.bind(1, "2024-01-01 10:00:00").bind(2, "i1aa");
        // i1aa at kInsert's date clashes with the stored I1AA, so the clash ignores case; the
        // error is the layer's Duplicate.
        QCOMPARE(errorOf([&] { ins.exec(); }), db::err::Duplicate);
        // After the failure the same statement is rebound and runs; its date binding is kept.
        ins.bind(2, "I3CC");
        QCOMPARE(ins.exec(), 1);
        QCOMPARE(logCount(*d), 2);
        // Index 3 lies beyond the two parameters and ":none" names none; both raise
        // InvalidArgument at bind time.
        QCOMPARE(errorOf([&] { ins.bind(3, 1); }), db::err::InvalidArgument);
        QCOMPARE(errorOf([&] { ins.bind(":none", 1); }), db::err::InvalidArgument);
        // A syntax error fails at prepare, with some error other than Duplicate.
        const int bad = errorOf([&] { d->prepare("SELEC nothing"); });
        QVERIFY(bad != 0 && bad != db::err::Duplicate);
        // After close, both an existing statement and a new prepare raise InvalidObject.
        d->close();
        QCOMPARE(errorOf([&] { ins.exec(); }), db::err::InvalidObject);
        QCOMPARE(errorOf([&] { d->prepare("SELECT 1"); }), db::err::InvalidObject);
    }

    // A statement that writes first makes the record sets finish their reads:
    // the write reaches the file, also with a record set half read.
    void statementWritesPastOpenReads()
    {
        test::TempProgramFolder folder(test::TempProgramFolder::EmptyTables);
        {
            auto d = folder.openDb();
            d->execute(kInsert);
            d->execute(kInsert2);
            // The forward-only record set has read its first row but not reached its end when the
            // DELETE runs.
            auto rs = d->openForwardOnly("SELECT * FROM Log");
            QVERIFY(!rs->eof());
            d->prepare("DELETE FROM Log WHERE Call='I2AA'").exec();
        }
        // The scope's end closed d; a new connection sees one row, so the delete reached the file.
        auto again = folder.openDb();
        QCOMPARE(logCount(*again), 1);
    }

    // A defined function serves the connection's statements while it lives.
    void scopedFunction()
    {
        test::TempProgramFolder folder(test::TempProgramFolder::EmptyTables);
        auto d = folder.openDb();
        {
            // The function doubles a number or repeats a text twice, chosen by its argument's
            // type: 21 gives 42 and 'ab' gives 'abab'.
            const db::ScopedFunction twice = d->defineFunction("vesk_twice", 1, [](db::FunctionCall& c) {
                if (c.type(0) == db::ValueType::Text) c.setText(c.text(0).repeated(2).toUtf8());
                else c.setValue(c.integer(0) * 2);
            });
            db::Statement st = d->prepare("SELECT vesk_twice(21), vesk_twice('ab')");
            QVERIFY(st.step());
            QCOMPARE(st.integer(0), 42);
            QCOMPARE(st.text(1), QString("abab"));
        }
        // Once twice leaves scope the function is gone, and a statement calling it fails.
        QVERIFY(errorOf([&] { d->prepare("SELECT vesk_twice(1)").step(); }) != 0);
    }

    // The guard drops a pending AddNew or Edit when the write fails half-way,
    // leaves a finished one alone and, released, leaves it pending.
    void editGuard()
    {
        test::TempProgramFolder folder(test::TempProgramFolder::EmptyTables);
        auto d = folder.openDb();
        auto rs = d->openDynaset("SELECT * FROM Log");
        auto fill = [&](const char* call) {
            rs->setValue("DataQso", QDateTime(QDate(2024, 1, 1), QTime(10, 0)));
            rs->setValue("Call", call);
            rs->setValue("Banda", "  2 m");
        };
        // A throw between addNew and update: the guard's destructor cancels the pending AddNew, so
        // the record set leaves edit mode.
        QCOMPARE(errorOf([&] {
                     db::EditGuard pending(*rs);
                     rs->addNew();
                     fill("I1AA");
                     throw DbError(db::err::InvalidArgument, "failed");
                 }),
                 db::err::InvalidArgument);
        QCOMPARE(rs->editMode(), db::EditMode::None);
        {
            // Updated before the guard's end, the row is written and the guard does nothing.
            db::EditGuard pending(*rs);
            rs->addNew();
            fill("I1AA");
            rs->update();
        }
        QCOMPARE(logCount(*d), 1);
        rs->moveFirst();
        // The same holds for an Edit: the change to Call is dropped and the stored value stays
        // I1AA.
        QCOMPARE(errorOf([&] {
                     db::EditGuard pending(*rs);
                     rs->edit();
                     rs->setValue("Call", "I9ZZ");
                     throw DbError(db::err::InvalidArgument, "failed");
                 }),
                 db::err::InvalidArgument);
        QCOMPARE(rs->editMode(), db::EditMode::None);
        QCOMPARE(rs->value("Call").toString(), QString("I1AA"));
        {
            // release() disarms the guard, so the AddNew stays pending after the scope and must be
            // cancelled by hand.
            db::EditGuard pending(*rs);
            rs->addNew();
            pending.release();
        }
        QCOMPARE(rs->editMode(), db::EditMode::AddNew);
        rs->cancelUpdate();
        QCOMPARE(logCount(*d), 1);
    }

    void executeWithAndWithoutFailOnError()
    {
        test::TempProgramFolder folder(test::TempProgramFolder::EmptyTables);
        auto d = folder.openDb();
        d->execute(kInsert);
        // Without fail-on-error a duplicate adds nothing and raises nothing.
        d->execute(kInsert);
        QCOMPARE(d->recordsAffected(), 0);
        d->execute("INSERT INTO ContestWWL VALUES ('JN45')");
        // ContestWWL takes 'jn45' as the same key as 'JN45', so the second insert adds nothing.
        d->execute("Insert into ContestWWL values ('jn45')");
        QCOMPARE(d->openSnapshot("SELECT count(*) FROM ContestWWL")->value(0).toInt(), 1);
        // With it the whole statement fails and nothing of it is written.
        QCOMPARE(errorOf([&] {
                     d->execute(
                         "INSERT INTO Log (DataQso,Call,Banda) VALUES ('2024-01-02 10:00:00','I2AA','  2 m'),"
                         "('2024-01-01 10:00:00','I1AA','  2 m')",
                         true);
                 }),
                 db::err::Duplicate);
        QCOMPARE(logCount(*d), 1);
        // A syntax error raises even without fail-on-error.
        QVERIFY(errorOf([&] { d->execute("SELEC nothing"); }) != 0);
    }

    // The stamp moves with every change to the file (this connection's,
    // another's, a rolled-back one) and with every opening; reads leave it.
    void dataStamp()
    {
        test::TempProgramFolder folder(test::TempProgramFolder::EmptyTables);
        auto d = folder.openDb();
        const Database::DataStamp start = d->dataStamp();
        logCount(*d);
        // A read leaves the stamp unchanged.
        QVERIFY(d->dataStamp() == start);

        d->execute(kInsert);
        const Database::DataStamp own = d->dataStamp();
        QVERIFY(!(own == start));

        // A write through a second connection, closed at once, also moves the stamp of d.
        folder.openDb()->execute(kInsert2);
        const Database::DataStamp other = d->dataStamp();
        QVERIFY(!(other == own));

        d->beginTrans();
        d->execute("DELETE FROM Log");
        // The rolled-back delete leaves both rows, yet the stamp still moves.
        d->rollback();
        QCOMPARE(logCount(*d), 2);
        const Database::DataStamp rolledBack = d->dataStamp();
        QVERIFY(!(rolledBack == other));

        // Suspending and resuming counts as a new opening and moves the stamp.
        d->suspend();
        d->resume();
        QVERIFY(!(d->dataStamp() == rolledBack));
    }

    void transactions()
    {
        test::TempProgramFolder folder(test::TempProgramFolder::EmptyTables);
        auto d = folder.openDb();
        d->beginTrans();
        d->execute(kInsert);
        d->rollback();
        QCOMPARE(logCount(*d), 0);

        d->beginTrans();
        d->execute(kInsert);
        // Transactions nest: the inner rollback undoes only I2AA, and the outer commit keeps I1AA.
        d->beginTrans();  // nested
        d->execute("INSERT INTO Log (DataQso,Call,Banda) VALUES ('2024-01-02 10:00:00','I2AA','  2 m')");
        d->rollback();
        d->commitTrans();
        QCOMPARE(logCount(*d), 1);
        QCOMPARE(d->transactionDepth(), 0);
        // With the depth back at 0 there is no transaction left to commit, and the call raises
        // 3034.
        QCOMPARE(errorOf([&] { d->commitTrans(); }), 3034);

        {
            // A Transaction left without commit() rolls back when it goes out of scope.
            db::Transaction t(*d);
            d->execute("DELETE FROM Log");
        }  // not committed: rolled back
        QCOMPARE(logCount(*d), 1);
        {
            // commit() before the scope ends makes the delete stick.
            db::Transaction t(*d);
            d->execute("DELETE FROM Log");
            t.commit();
        }
        QCOMPARE(logCount(*d), 0);
    }

    void refusedWrites_data()
    {
        // The fault kind is carried as an int and cast back to test::WriteFault::Kind in the test.
        QTest::addColumn<int>("fault");
        QTest::addColumn<db::WriteFailure>("failure");
        QTest::addColumn<bool>("atCommit");
        using F = test::WriteFault;
        // Each row pairs a disk fault with the WriteFailure it must be reported as; the "at
        // commit" rows let the statement run and meet the fault only at commit.
        QTest::newRow("read-only file") << int(F::ReadOnlyFile) << db::WriteFailure::ReadOnly << false;
        QTest::newRow("disk full") << int(F::DiskFull) << db::WriteFailure::DiskFull << false;
        QTest::newRow("disk full at commit") << int(F::DiskFull) << db::WriteFailure::DiskFull << true;
        QTest::newRow("I/O error") << int(F::IoError) << db::WriteFailure::IoError << false;
        QTest::newRow("I/O error at commit") << int(F::IoError) << db::WriteFailure::IoError << true;
        QTest::newRow("no journal") << int(F::CantCreate) << db::WriteFailure::CantOpen << false;
        QTest::newRow("locked") << int(F::Locked) << db::WriteFailure::Locked << false;
    }
    // The error names the cause and the file; nothing is written, and the
    // same write goes through once the cause is gone.
    void refusedWrites()
    {
        QFETCH(int, fault);
        QFETCH(db::WriteFailure, failure);
        QFETCH(bool, atCommit);
        test::TempProgramFolder folder(test::TempProgramFolder::EmptyTables);
        auto d = folder.openDb();
        auto log = d->openDynaset("SELECT * FROM Log");
        const QString file = QFileInfo(folder.dbPath()).absoluteFilePath();
        // Each refused write must carry the expected cause and the database file's absolute path.
        auto check = [&](const std::optional<DbError>& e) {
            QVERIFY(e);
            QCOMPARE(e->writeFailure(), failure);
            QVERIFY(e->isWriteFailure());
            QCOMPARE(e->file(), file);
        };
        std::optional<test::WriteFault> cause;
        if (atCommit) {
            db::Transaction t(*d);
            d->execute(kInsert);
            // The fault is set after the insert, so only the commit meets it.
            cause.emplace(test::WriteFault::Kind(fault), *d);
            check(caught([&] { t.commit(); }));
        } else {
            // Otherwise the fault is set first and refuses both a record set update and a plain
            // execute inside a transaction.
            cause.emplace(test::WriteFault::Kind(fault), *d);
            log->addNew();
            log->setValue("DataQso", QDateTime(QDate(2024, 1, 1), QTime(10, 0)));
            log->setValue("Call", "I1AA");
            check(caught([&] { log->update(); }));
            // The refused update leaves the AddNew pending, so the same row can be tried again.
            QCOMPARE(log->editMode(), db::EditMode::AddNew);
            {
                // This Transaction ends without commit and rolls back.
                db::Transaction t(*d);
                check(caught([&] { d->execute(kInsert2); }));
            }
        }
        // Every case leaves no transaction open.
        QCOMPARE(d->transactionDepth(), 0);
        // Destroying the WriteFault removes the fault; none of the refused writes reached the log.
        cause.reset();
        QCOMPARE(logCount(*d), 0);
        if (!atCommit) {
            log->update();  // the pending row, tried again
            QCOMPARE(logCount(*d), 1);
        }
        {
            db::Transaction t(*d);
            d->execute(kInsert2);
            t.commit();
        }
        // At commit, kInsert was lost with its transaction, leaving only kInsert2; otherwise the
        // retried I1AA row and kInsert2 make 2.
        QCOMPARE(logCount(*d), atCommit ? 1 : 2);
        QCOMPARE(d->transactionDepth(), 0);
    }

    void otherErrorsAreNoRefusedWrites()
    {
        test::TempProgramFolder folder(test::TempProgramFolder::EmptyTables);
        auto d = folder.openDb();
        d->execute(kInsert);
        // A duplicate, a syntax error and an unknown table all fail, but none is a refused write,
        // so writeFailure stays None.
        for (const char* sql : {kInsert, "SELEC nothing", "INSERT INTO Nothing VALUES (1)"}) {
            const auto e = caught([&] { d->execute(sql, true); });
            QVERIFY2(e && !e->isWriteFailure(), sql);
            QCOMPARE(e->writeFailure(), db::WriteFailure::None);
        }
    }

    // Another program moved the file away (and maybe put a copy in its
    // place): the write says so, not that the file is read-only.
    void writeToAFileReplacedUnderIt_data()
    {
        QTest::addColumn<bool>("copyBack");
        QTest::newRow("renamed") << false;
        QTest::newRow("renamed, a copy in its place") << true;
    }
    void writeToAFileReplacedUnderIt()
    {
        QFETCH(bool, copyBack);
        test::TempProgramFolder folder(test::TempProgramFolder::EmptyTables);
        auto d = folder.openDb();
        d->execute(kInsert);
        const QString moved = folder.file("VESK.BAK");
        // The database file is renamed under the open connection; with copyBack a copy takes its
        // old name.
        QVERIFY(QFile::rename(folder.dbPath(), moved));
        if (copyBack) QVERIFY(QFile::copy(moved, folder.dbPath()));
        const auto e = caught([&] { d->execute(kInsert2); });
        QVERIFY(e);
        // Either way the write reports Moved and names the file at its original path.
        QCOMPARE(e->writeFailure(), db::WriteFailure::Moved);
        QCOMPARE(e->file(), QFileInfo(folder.dbPath()).absoluteFilePath());
    }

    void indexCatalog()
    {
        test::TempProgramFolder folder(test::TempProgramFolder::EmptyTables);
        auto d = folder.openDb();
        // Index fields come back in index order, and table and index names match regardless of
        // case.
        QCOMPARE(d->indexFields("Prefissi", "PrimaryKey"),
                 (QStringList{"Prefisso", "Zona CQ", "Zona ITU", "Continente", "Country"}));
        QCOMPARE(d->indexFields("log", "call"), (QStringList{"Call", "DataQso"}));
        QVERIFY(!d->hasIndex("Log", "PrimaryKey"));
        QVERIFY(d->hasTable("Contest Qso"));
        QVERIFY(!d->hasTable("Nothing"));
    }

    // The compacted copy: refused onto a file that exists, whole otherwise.
    // The compaction in place: the same file, smaller, with the same rows,
    // and a connection that had it open goes on reading and writing it.
    void compaction()
    {
        test::TempProgramFolder folder(test::TempProgramFolder::EmptyTables);
        auto d = folder.openDb();
        d->execute(kInsert);
        // 2000 rows with 300-character notes, deleted next, leave many free pages to reclaim; the
        // I1AA row from kInsert stays.
        d->execute(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
            "INSERT INTO Log (DataQso, Call, Banda, Note) SELECT '2024-01-01 10:00:00', 'IK' || i, '  2 m', "
            "printf('%0300d', i) FROM n");
        d->execute("DELETE FROM Log WHERE Call LIKE 'IK*'");
        const QString tmp = folder.file("VESKNEW.MDB");
        // An empty file at the target name is enough for compactDatabase to refuse with
        // FileExists.
        QFile taken(tmp);
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.close();
        QCOMPARE(errorOf([&] { Database::compactDatabase(folder.dbPath(), tmp); }), db::err::FileExists);
        QFile::remove(tmp);
        // With the target gone, the compacted copy holds the one remaining row.
        Database::compactDatabase(folder.dbPath(), tmp);
        QCOMPARE(logCount(*Database::open(tmp)), 1);

        // This second connection stays open across the compaction in place.
        auto other = folder.openDb();
        QCOMPARE(logCount(*other), 1);
        const qint64 sizeBefore = QFileInfo(folder.dbPath()).size();
        // The inode tells whether the file was rewritten in place rather than replaced; it is 0 if
        // stat fails.
        const auto inode = [&] {
            struct stat st {};
            return ::stat(QFile::encodeName(folder.dbPath()).constData(), &st) == 0 ? st.st_ino : ino_t(0);
        };
        const auto inodeBefore = inode();
        // d is closed first; only other keeps the file open.
        d->close();
        Database::compactInPlace(folder.dbPath(), 1000);
        // More than half the size is gone, yet the inode is unchanged.
        QVERIFY(QFileInfo(folder.dbPath()).size() < sizeBefore / 2);
        QCOMPARE(inode(), inodeBefore);
        // other still reads the single row and can write, and a fresh opening sees both rows.
        QCOMPARE(logCount(*other), 1);
        other->execute("INSERT INTO Log (DataQso,Call,Banda) VALUES ('2024-01-02 10:00:00','I1BB','  2 m')");
        QCOMPARE(logCount(*Database::open(folder.dbPath())), 2);
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
