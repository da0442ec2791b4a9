// Record sets across a compaction: the database closes its file, the file is
// compacted or replaced, and every record set goes on where it was.
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "support/Fixture.h"
#include "support/TestUtil.h"

#include <sqlite3.h>
#include <QtTest>

using namespace vesk;
using db::Database;
using db::Recordset;
using test::errorOf;

namespace {

void execOn(const QString& path, const QString& sql)
{
    sqlite3* h = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
    char* err = nullptr;
    if (sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) qFatal("%s", err);
    sqlite3_close(h);
}

// Rows of the tables without an INTEGER PRIMARY KEY stored again in reverse
// order, as a rebuild of the file is free to number them.
void renumberRows(const QString& path)
{
    for (const char* t : {"Prefissi", "Modi"})
        execOn(path, QStringLiteral("BEGIN; CREATE TEMP TABLE x AS SELECT * FROM \"%1\" ORDER BY rowid DESC; "
                                    "DELETE FROM \"%1\"; INSERT INTO \"%1\" SELECT * FROM x; COMMIT")
                         .arg(QLatin1String(t)));
}

QString row(Recordset& rs, const QStringList& fields)
{
    QStringList out;
    for (const QString& f : fields) out << rs.value(f).toString();
    return out.join(u'|');
}

// A dynaset of the log with a new QSO, K1NEW of that date, pending.
std::unique_ptr<Recordset> logWithNewQso(Database& d, const char* date)
{
    auto log = d.openDynaset("SELECT * FROM Log ORDER BY DataQso");
    log->addNew();
    log->setValue("DataQso", date);
    log->setValue("Call", "K1NEW");
    log->setValue("Banda", "  2 m");
    return log;
}

QStringList walk(Recordset& rs, const QString& field)
{
    QStringList out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) out << rs.value(field).toString();
    return out;
}

}  // namespace

class TestReopen : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempProgramFolder> folder;
    std::unique_ptr<Database> d;

    QString newPath() const { return folder->file("VESKNEW.MDB"); }
    QString backupPath() const { return folder->file("VESK.BAK"); }

private slots:
    void init()
    {
        folder = std::make_unique<test::TempProgramFolder>(test::TempProgramFolder::EmptyTables);
        d = folder->openDb();
        d->execute(
            "INSERT INTO Prefissi (Prefisso,Country,[Zona CQ],[Zona ITU],Continente) VALUES "
            "('DL1','DL',14,28,'EU'),('IK2','I',15,28,'EU'),('IS0','IS',15,28,'EU'),('K1','K',5,8,'NA'),"
            "('OH1','OH',15,18,'EU')",
            true);
        d->execute("INSERT INTO Modi VALUES (1,'CW'),(2,'SSB'),(1,'CW'),(3,'FM')", true);
        d->execute(
            "INSERT INTO Log (DataQso,Call,Banda) VALUES ('2024-01-01 10:00:00','I1AA','  2 m'),"
            "('2024-01-02 10:00:00','I1BB','  2 m'),('2024-01-03 10:00:00','I1CC',' 70cm')",
            true);
    }
    void cleanup()
    {
        d.reset();
        folder.reset();
    }

    void recordsetsGoOn_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("compacted where it is") << "compact";
        QTest::newRow("file replaced while suspended") << "swap";
        QTest::newRow("rows renumbered by the rebuild") << "renumber";
    }
    void recordsetsGoOn()
    {
        QFETCH(QString, how);
        const QStringList prefix = {"Prefisso", "Country"};

        // A dynaset with a row added through it, one deleted, a bookmark kept.
        auto dyn = d->openDynaset("SELECT * FROM Prefissi ORDER BY Prefisso");
        dyn->addNew();
        dyn->setValue("Prefisso", "ZZ9");
        dyn->update();
        dyn->moveFirst();
        dyn->moveNext();
        dyn->moveNext();
        QCOMPARE(dyn->value("Prefisso").toString(), QString("IS0"));
        dyn->deleteRecord();
        dyn->movePrevious();
        const db::Bookmark ik2 = dyn->bookmark();
        dyn->moveNext();
        QCOMPARE(dyn->value("Prefisso").toString(), QString("K1"));
        // A keyless table with two identical rows, on the second of them.
        auto modi = d->openDynaset("SELECT * FROM Modi");
        modi->moveFirst();
        modi->moveNext();
        modi->moveNext();
        // A table on its index after a Seek, an Edit pending.
        auto table = d->openTable("Prefissi");
        table->setIndex("PrimaryKey");
        table->seek("=", {"OH1"});
        table->edit();
        table->setValue("Continente", "AS");
        // A snapshot half read.
        auto snap = d->openSnapshot("SELECT Call FROM Log ORDER BY QsoNr");
        snap->moveNext();
        // A dynaset of the log with an AddNew pending.
        auto log = d->openDynaset("SELECT * FROM Log ORDER BY DataQso");
        log->moveLast();
        log->addNew();
        log->setValue("DataQso", "2023-12-31 10:00:00");
        log->setValue("Call", "K1NEW");
        log->setValue("Banda", "  2 m");

        const QString path = folder->dbPath();
        const QStringList prefixRowids = test::fileRows(path, "SELECT rowid,Prefisso FROM Prefissi ORDER BY rowid");
        if (how == "compact") {
            Database::compactDatabase(path, backupPath());
            d->suspend();
            Database::compactInPlace(path, 1000);
            d->resume();
        } else {
            d->suspend();
            QVERIFY(d->isSuspended());
            QVERIFY(!d->isOpen() && !dyn->isOpen());
            QCOMPARE(errorOf([&] { dyn->moveNext(); }), db::err::InvalidObject);
            QCOMPARE(errorOf([&] { d->openTable("Log"); }), db::err::InvalidObject);
            Database::compactDatabase(path, newPath());
            if (how == "renumber") {
                renumberRows(newPath());
                QVERIFY(test::fileRows(newPath(), "SELECT rowid,Prefisso FROM Prefissi ORDER BY rowid") !=
                        prefixRowids);
            }
            QVERIFY(QFile::rename(path, backupPath()));
            QVERIFY(QFile::rename(newPath(), path));
            d->resume();
        }
        QVERIFY(d->isOpen() && !d->isSuspended());
        QCOMPARE(d->path(), path);
        QVERIFY(!QFile::exists(newPath()));

        // The dynaset: same row, same order, the added row last, the deleted one skipped.
        QVERIFY(dyn->isOpen());
        QCOMPARE(dyn->value("Prefisso").toString(), QString("K1"));
        dyn->moveNext();
        QCOMPARE(row(*dyn, prefix), QString("OH1|OH"));
        dyn->moveNext();
        QCOMPARE(row(*dyn, prefix), QString("ZZ9|"));
        dyn->moveNext();
        QVERIFY(dyn->eof());
        dyn->setBookmark(ik2);
        QCOMPARE(row(*dyn, prefix), QString("IK2|I"));
        dyn->edit();
        dyn->setValue("Country", "I2");
        dyn->update();
        QCOMPARE(test::fileRows(path, "SELECT Prefisso FROM Prefissi WHERE Country='I2'"), QStringList{"IK2"});
        QCOMPARE(walk(*dyn, "Prefisso"), (QStringList{"DL1", "IK2", "K1", "OH1", "ZZ9"}));

        // The keyless table: the edit reaches the second identical row.
        QCOMPARE(row(*modi, {"Codice", "Modo"}), QString("1|CW"));
        modi->edit();
        modi->setValue("Modo", "CW2");
        modi->update();
        modi->moveNext();
        QCOMPARE(row(*modi, {"Codice", "Modo"}), QString("3|FM"));
        QCOMPARE(walk(*modi, "Modo"), (QStringList{"CW", "SSB", "CW2", "FM"}));
        QCOMPARE(test::fileRows(path, "SELECT Modo FROM Modi ORDER BY Modo"), (QStringList{"CW", "CW2", "FM", "SSB"}));

        // The table: the pending Edit writes its row, moves go on in index order.
        QCOMPARE(table->editMode(), db::EditMode::Edit);
        table->update();
        QCOMPARE(test::fileRows(path, "SELECT Prefisso FROM Prefissi WHERE Continente='AS'"), QStringList{"OH1"});
        QCOMPARE(table->value("Continente").toString(), QString("AS"));
        table->movePrevious();
        QCOMPARE(table->value("Prefisso").toString(), QString("K1"));
        table->movePrevious();
        QCOMPARE(table->value("Prefisso").toString(), QString("IK2"));
        table->seek(">=", {"Z"});
        QCOMPARE(table->value("Prefisso").toString(), QString("ZZ9"));

        // The snapshot.
        QCOMPARE(snap->value("Call").toString(), QString("I1BB"));
        snap->moveNext();
        QCOMPARE(snap->value("Call").toString(), QString("I1CC"));
        snap->requery();
        QCOMPARE(walk(*snap, "Call"), (QStringList{"I1AA", "I1BB", "I1CC"}));

        // The pending AddNew lands in the new file, last in the dynaset.
        QCOMPARE(log->editMode(), db::EditMode::AddNew);
        QCOMPARE(log->value("Call").toString(), QString("K1NEW"));
        log->update();
        QCOMPARE(test::fileRows(path, "SELECT QsoNr,Call FROM Log WHERE Call='K1NEW'"), QStringList{"4|K1NEW"});
        QCOMPARE(test::fileRows(backupPath(), "SELECT count(*) FROM Log"), QStringList{"3"});
        QCOMPARE(walk(*log, "Call"), (QStringList{"I1AA", "I1BB", "I1CC", "K1NEW"}));
        log->requery();
        QCOMPARE(walk(*log, "Call"), (QStringList{"K1NEW", "I1AA", "I1BB", "I1CC"}));
    }

    // Another program holding a read of the file: the compaction waits, then
    // gives up with the file as it was, and the record sets go on.
    void compactionRefusedKeepsEverything()
    {
        auto dyn = d->openDynaset("SELECT * FROM Prefissi ORDER BY Prefisso");
        dyn->moveNext();
        auto table = d->openTable("Prefissi");
        table->setIndex("PrimaryKey");
        table->seek("=", {"IS0"});
        auto log = logWithNewQso(*d, "2024-02-01 10:00:00");
        const QByteArray bytes = test::readAll(folder->dbPath());
        sqlite3* other = nullptr;
        sqlite3_open_v2(QFile::encodeName(folder->dbPath()).constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
        QCOMPARE(sqlite3_exec(other, "BEGIN; SELECT count(*) FROM Log;", nullptr, nullptr, nullptr), SQLITE_OK);

        d->suspend();
        try {
            Database::compactInPlace(folder->dbPath(), 200);
            QFAIL("compacted under another program's read");
        } catch (const db::DbError& e) {
            QCOMPARE(e.writeFailure(), db::WriteFailure::Locked);
            QCOMPARE(e.file(), folder->dbPath());
        }
        d->resume();
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);

        QCOMPARE(test::readAll(folder->dbPath()), bytes);
        QCOMPARE(dyn->value("Prefisso").toString(), QString("IK2"));
        dyn->moveNext();
        QCOMPARE(dyn->value("Prefisso").toString(), QString("IS0"));
        table->moveNext();
        QCOMPARE(table->value("Prefisso").toString(), QString("K1"));
        log->update();
        QCOMPARE(test::fileRows(folder->dbPath(), "SELECT count(*) FROM Log"), QStringList{"4"});
        QCOMPARE(walk(*log, "Call"), (QStringList{"I1AA", "I1BB", "I1CC", "K1NEW"}));
    }

    // Another program holds the file past the wait as it is opened again:
    // the resume says so and the file stays closed, the record sets keep
    // their rows (renumbered ones too), a pending AddNew and an Edit, each
    // use says the file is locked while it is held, and the first use once
    // it is free opens it again. A suspend meanwhile keeps it closed.
    void resumeUnderAnotherProgramsLock()
    {
        auto modi = d->openDynaset("SELECT * FROM Modi");
        modi->moveFirst();
        modi->moveNext();
        modi->moveNext();
        auto table = d->openTable("Prefissi");
        table->setIndex("PrimaryKey");
        table->seek("=", {"IS0"});
        table->edit();
        table->setValue("Continente", "AF");
        auto log = logWithNewQso(*d, "2024-02-01 10:00:00");
        const QString path = folder->dbPath();
        d->suspend();
        Database::compactDatabase(path, newPath());
        renumberRows(newPath());
        QVERIFY(QFile::rename(path, backupPath()));
        QVERIFY(QFile::rename(newPath(), path));
        sqlite3* other = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        const auto locked = [](const std::function<void()>& use) {
            try {
                use();
            } catch (const db::DbError& e) {
                return e.writeFailure() == db::WriteFailure::Locked;
            }
            return false;
        };

        QVERIFY(locked([&] { d->resume(); }));

        QVERIFY(d->isSuspended() && !d->isOpen());
        QVERIFY(modi->isOpen() && table->isOpen() && log->isOpen());
        QVERIFY(locked([&] { modi->moveNext(); }));
        QVERIFY(locked([&] { log->update(); }));
        QVERIFY(locked([&] { d->execute("DELETE FROM Log WHERE QsoNr = 1"); }));
        // A second compaction meanwhile finds the file closed and leaves it so.
        d->suspend();
        QVERIFY(locked([&] { d->resume(); }));
        QCOMPARE(sqlite3_exec(other,
                              "INSERT INTO Log (DataQso,Call,Banda) VALUES ('2024-03-01 10:00:00','I1OTHER','  2 m');"
                              "COMMIT",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(other);

        QCOMPARE(row(*modi, {"Codice", "Modo"}), QString("1|CW"));
        modi->edit();
        QVERIFY(d->isOpen() && !d->isSuspended());
        modi->setValue("Modo", "CW2");
        modi->update();
        QCOMPARE(walk(*modi, "Modo"), (QStringList{"CW", "SSB", "CW2", "FM"}));
        QCOMPARE(table->editMode(), db::EditMode::Edit);
        table->update();
        QCOMPARE(test::fileRows(path, "SELECT Prefisso FROM Prefissi WHERE Continente='AF'"), QStringList{"IS0"});
        QCOMPARE(log->editMode(), db::EditMode::AddNew);
        log->update();
        QCOMPARE(test::fileRows(path, "SELECT Call FROM Log WHERE QsoNr > 3 ORDER BY QsoNr"),
                 (QStringList{"I1OTHER", "K1NEW"}));
    }

    // A suspended database takes no transaction and resumes only once.
    void suspendRules()
    {
        d->beginTrans();
        QCOMPARE(errorOf([&] { d->suspend(); }), 3003);
        d->rollback();
        auto rs = d->openTable("Log");
        d->suspend();
        QCOMPARE(errorOf([&] { d->beginTrans(); }), db::err::InvalidObject);
        // The file gone: resuming fails and can be tried again.
        QVERIFY(QFile::rename(folder->dbPath(), backupPath()));
        QCOMPARE(errorOf([&] { d->resume(); }), db::err::FileNotFound);
        QVERIFY(d->isSuspended());
        QVERIFY(QFile::rename(backupPath(), folder->dbPath()));
        d->resume();
        QCOMPARE(rs->value("Call").toString(), QString("I1AA"));
        rs->moveNext();
        QCOMPARE(rs->value("Call").toString(), QString("I1BB"));
        QCOMPARE(errorOf([&] { d->resume(); }), db::err::InvalidObject);
        // Closed while suspended: the record sets are invalid, nothing reopens.
        d->suspend();
        d->close();
        QCOMPARE(errorOf([&] { d->resume(); }), db::err::InvalidObject);
        QCOMPARE(errorOf([&] { rs->moveFirst(); }), db::err::InvalidObject);
    }
};

QTEST_GUILESS_MAIN(TestReopen)
#include "tst_reopen.moc"
