// Record sets: table cursors with Seek, keyset dynasets, snapshots.
#include "platform/db/CommandRead.h"
#include "platform/db/Database.h"
#include "platform/db/RawHandle.h"
#include "platform/db/Recordset.h"
#include "support/Fixture.h"
#include "support/OtherProgram.h"
#include "support/TestUtil.h"

#include <sqlite3.h>
#include <QtTest>
#include <algorithm>
#include <random>

using namespace vesk;
using db::Database;
using db::DbError;
using db::Recordset;
using test::clickItem;
using test::entries;
using test::errorOf;
using test::typeInto;

namespace {

// Collects the text of one field from each row in the record set's current order. It starts with
// moveFirst and stops on eof, so the set is left past its last row and a caller that reads on must
// move again.
QStringList walk(Recordset& rs, const QString& field)
{
    QStringList out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) out << rs.value(field).toString();
    return out;
}

// Returns the first column of the first row of a snapshot as an int. Besides count(*) queries, it
// also fetches single values such as a rowid or the stored number behind a boolean field.
int count(Database& d, const QString& sql)
{
    auto rs = d.openSnapshot(sql);
    return rs->value(0).toInt();
}

// Same loop as walk, but it reads QsoNr as a number. The resulting list is the reference order
// that later checks compare against other record sets or against bookmarks used as list indexes.
QList<qlonglong> numbers(Recordset& rs)
{
    QList<qlonglong> out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) out << rs.value("QsoNr").toLongLong();
    return out;
}

}  // namespace

// Each test function, and each row of its data, runs between init and cleanup, so every case
// starts from a new folder with empty tables and the same few reference rows.
class TestRecordset : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempProgramFolder> folder;
    // Opened from the folder in init. cleanup resets it before the folder, so the database is
    // closed before its folder is released.
    std::unique_ptr<Database> d;

    // Appends one Log row through a table record set with the addNew, setValue and update
    // sequence. Fields that are not set keep their column defaults, and the database assigns
    // QsoNr.
    void addLog(const QString& date, const QString& call, const QString& band, bool confirmed = false)
    {
        auto rs = d->openTable("Log");
        rs->addNew();
        rs->setValue("DataQso", date);
        rs->setValue("Call", call);
        rs->setValue("Banda", band);
        rs->setValue("QslRicevuta", confirmed);
        rs->update();
    }

    // 600 QSOs over 17 days and two bands; Qra, Note and Locator sometimes Null.
    void addManyQsos()
    {
        // Produces either the SQL literal NULL or the text in quotes, so each optional field can
        // be left empty by a simple modulus rule.
        auto maybe = [](bool null, const QString& text) { return null ? QString("NULL") : "'" + text + "'"; };
        // All 600 inserts run inside one transaction and are committed together at the end.
        d->beginTrans();
        // Worked rows: i=0 gives day 01, call C0, band " 70cm" (0%3==0), and Qra, Note and Locator
        // all Null. i=7 gives day 08, C7, "  2 m", 'Q0', 'N7', 'JN7'. Every third row is " 70cm",
        // which makes 200 rows on that band and 400 on "  2 m".
        for (int i = 0; i < 600; ++i)
            d->execute(QString("INSERT INTO Log (DataQso,Call,Banda,Qra,Note,Locator) VALUES "
                               "('2024-01-%1 10:00:00','C%2','%3',%4,%5,%6)")
                           .arg(1 + i % 17, 2, 10, QChar('0'))
                           .arg(i)
                           .arg(i % 3 ? "  2 m" : " 70cm")
                           .arg(maybe(i % 5 == 0, QString("Q%1").arg(i % 7)))
                           .arg(maybe(i % 4 == 0, QString("N%1").arg(i % 9)))
                           .arg(maybe(i % 6 == 0, QString("JN%1").arg(i % 23))));
        d->commitTrans();
    }

private slots:
    // Prefissi holds two rows with Prefisso 'IK2'; they differ in the zone numbers and in Country.
    // The UserRTX bands keep their leading blanks. Passing true makes a failing insert raise at
    // once instead of letting the test go on.
    void init()
    {
        folder = std::make_unique<test::TempProgramFolder>(test::TempProgramFolder::EmptyTables);
        d = folder->openDb();
        d->execute(
            "INSERT INTO Prefissi (Prefisso,Country,[Zona CQ],[Zona ITU],Continente) VALUES "
            "('IK2','I',15,28,'EU'),('IS0','IS',15,28,'EU'),('IK2','XX',14,27,'EU'),('DL1','DL',14,28,'EU'),"
            "('K1','K',5,8,'NA')",
            true);
        d->execute("INSERT INTO Country (Country,Descrizione) VALUES ('I','Italy'),('IS','Sardinia'),('DL','Germany')",
                   true);
        d->execute("INSERT INTO UserRTX (Banda,Frequenza) VALUES ('  2 m',144.3),(' 70cm',432.2),(' 20 m',14.2)", true);
    }
    void cleanup()
    {
        d.reset();
        folder.reset();
    }

    // Columns are the table, the seek operator, the key values in index order, the field to read
    // and its expected text. An empty expected text means the seek must set noMatch.
    void seek_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QVariantList>("keys");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("found");  // "" = no match
        // All five key fields are given, so only the IK2/15/28/EU/I row matches, out of the two
        // IK2 rows.
        QTest::newRow("= full key") << "Prefissi"
                                    << "=" << QVariantList{"IK2", 15, 28, "EU", "I"} << "Country"
                                    << "I";
        // With only the leading field given, the first IK2 row in key order wins. That is
        // IK2/14/27, because 14 < 15, so its Country is XX.
        QTest::newRow("= leading field") << "Prefissi"
                                         << "=" << QVariantList{"IK2"} << "Country"
                                         << "XX";
        // The lowercase key 'is' still finds the row stored as 'IS'.
        QTest::newRow("= ignores case") << "Country"
                                        << "=" << QVariantList{"is"} << "Descrizione"
                                        << "Sardinia";
        // The trailing blanks after 'I' are not part of the comparison.
        QTest::newRow("= ignores trailing blanks") << "Country"
                                                   << "=" << QVariantList{"I    "} << "Descrizione"
                                                   << "Italy";
        // "2 m" without its leading blanks does not match the stored "  2 m".
        QTest::newRow("= leading blanks count") << "UserRTX"
                                                << "=" << QVariantList{"2 m"} << "Banda"
                                                << "";
        // A Double field is read back as the text "144.3".
        QTest::newRow("= band") << "UserRTX"
                                << "=" << QVariantList{"  2 m"} << "Frequenza"
                                << "144.3";
        QTest::newRow("= no match") << "Country"
                                    << "=" << QVariantList{"ZZ"} << "Country"
                                    << "";
        // IK1 is not stored, so >= moves to the next key in order, which is IK2.
        QTest::newRow(">= partial key lands on next") << "Prefissi"
                                                      << ">=" << QVariantList{"IK1"} << "Prefisso"
                                                      << "IK2";
        // Zeros and empty texts sort before IK2/14/27/EU/XX, so that row is the first one that is
        // >= the key.
        QTest::newRow(">= key with empty parts") << "Prefissi"
                                                 << ">=" << QVariantList{"IK2", 0, 0, "", ""} << "Country"
                                                 << "XX";
        QTest::newRow(">= numbers as text") << "Prefissi"
                                            << ">=" << QVariantList{"IK2", "15", "28", "", ""} << "Country"
                                            << "I";
        // ZZ9 sorts after K1, the last key, so nothing is found.
        QTest::newRow(">= past the end") << "Prefissi"
                                         << ">=" << QVariantList{"ZZ9"} << "Prefisso"
                                         << "";
        QTest::newRow("> skips equal") << "Country"
                                       << ">" << QVariantList{"I"} << "Country"
                                       << "IS";
        // H falls between DL and I, so <= goes back to DL.
        QTest::newRow("<= lands on previous") << "Country"
                                              << "<=" << QVariantList{"H"} << "Country"
                                              << "DL";
        // DL is the first key, so nothing lies before it.
        QTest::newRow("< before first") << "Country"
                                        << "<" << QVariantList{"DL"} << "Country"
                                        << "";
    }

    // Seek is used only after setIndex("PrimaryKey"). When the seek finds nothing, the set has no
    // current record, and reading a field must raise NoCurrentRecord rather than return a value.
    void seek()
    {
        QFETCH(QString, table);
        QFETCH(QString, op);
        QFETCH(QVariantList, keys);
        QFETCH(QString, field);
        QFETCH(QString, found);
        auto rs = d->openTable(table);
        rs->setIndex("PrimaryKey");
        rs->seek(op, keys);
        // noMatch has to agree with the expected text being empty, in both directions.
        QCOMPARE(rs->noMatch(), found.isEmpty());
        if (!found.isEmpty()) QCOMPARE(rs->value(field).toString(), found);
        else QCOMPARE(errorOf([&] { rs->value(field); }), db::err::NoCurrentRecord);
    }

    // A table record set follows the index order and sees rows that other writers add without
    // needing requery. This is the opposite of the dynaset behaviour tested below.
    void tableWalkFollowsIndexAndSeesChanges()
    {
        auto rs = d->openTable("Country");
        rs->setIndex("PrimaryKey");
        QCOMPARE(walk(*rs, "Country"), (QStringList{"DL", "I", "IS"}));
        // The row is written through the Database while rs stays open. The next walk already
        // places F between DL and I.
        d->execute("INSERT INTO Country (Country,Descrizione) VALUES ('F','France')");
        QCOMPARE(walk(*rs, "Country"), (QStringList{"DL", "F", "I", "IS"}));
        // The row count includes the row written elsewhere.
        QCOMPARE(rs->recordCount(), 4L);
        rs->moveLast();
        QCOMPARE(rs->value("Country").toString(), QString("IS"));
        rs->movePrevious();
        QCOMPARE(rs->value("Country").toString(), QString("I"));
        // Seek then walk on from there.
        rs->seek("=", {"F"});
        // After seeking to F, moveNext goes on to the following key in the index, which is I,
        // instead of restarting from the first row.
        rs->moveNext();
        QCOMPARE(rs->value("Country").toString(), QString("I"));
        // Without an index: storage order.
        rs->setIndex("");
        // With the index cleared, rows come in storage order: the three from init as inserted (I,
        // IS, DL), then F.
        QCOMPARE(walk(*rs, "Country"), (QStringList{"I", "IS", "DL", "F"}));
        // An unknown index name raises NotAnIndex.
        QCOMPARE(errorOf([&] { rs->setIndex("Nothing"); }), db::err::NotAnIndex);
    }

    // On an empty table, bof and eof are both true, and moving or reading raises NoCurrentRecord.
    // An empty dynaset reports 0 rows, and its moveLast leaves it at eof without raising.
    void bofEofOnEmptyAndEdges()
    {
        auto rs = d->openTable("Log");
        QVERIFY(rs->bof() && rs->eof());
        QCOMPARE(errorOf([&] { rs->moveNext(); }), db::err::NoCurrentRecord);
        QCOMPARE(errorOf([&] { rs->value("Call"); }), db::err::NoCurrentRecord);
        auto dyn = d->openDynaset("SELECT * FROM Log ORDER BY DataQso,QsoNr");
        QVERIFY(dyn->bof() && dyn->eof());
        QCOMPARE(dyn->recordCount(), 0L);
        dyn->moveLast();
        QVERIFY(dyn->eof());

        // The table set opened while Log was empty finds the row added later as soon as it moves.
        addLog("2024-01-01 10:00:00", "I1AA", "  2 m");
        rs->moveFirst();
        QVERIFY(!rs->bof() && !rs->eof());
        // With a single row, moveNext reaches eof and movePrevious comes back from eof to that
        // row. A second movePrevious reaches bof, without eof.
        rs->moveNext();
        QVERIFY(rs->eof() && !rs->bof());
        rs->movePrevious();
        QCOMPARE(rs->value("Call").toString(), QString("I1AA"));
        rs->movePrevious();
        QVERIFY(rs->bof() && !rs->eof());
    }

    // Each type written through setValue must read back as the same type. Null and the empty
    // string must stay distinct.
    void valuesKeepTheirTypes()
    {
        auto rs = d->openTable("Log");
        rs->addNew();
        rs->setValue("DataQso", QDateTime(QDate(2024, 3, 1), QTime(12, 30)));
        rs->setValue("Call", "IK2ABC");
        rs->setValue("Frequenza", 144.3);
        rs->setValue("Qrb", 512);
        rs->setValue("QslRicevuta", true);
        rs->setValue("Note", QVariant());
        rs->setValue("Qth", QString(""));
        rs->update();
        // After update, the test goes to the saved row through lastModified instead of relying on
        // where the set stands.
        rs->setBookmark(rs->lastModified());
        QCOMPARE(rs->value("DataQso").toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(12, 30)));
        QCOMPARE(rs->value("Frequenza").typeId(), int(QMetaType::Double));
        QCOMPARE(rs->value("Qrb").toLongLong(), 512LL);
        QCOMPARE(rs->value("QslRicevuta").typeId(), int(QMetaType::Bool));
        QCOMPARE(rs->value("QslRicevuta").toBool(), true);
        // QslInviata is never set, so it reads false from the column default.
        QCOMPARE(rs->value("QslInviata").toBool(), false);  // default
        QVERIFY(rs->value("Note").isNull());
        QVERIFY(rs->value("Qra").isNull());
        QCOMPARE(rs->value("Qth").toString(), QString(""));
        QVERIFY(!rs->value("Qth").isNull());
        // Adding 0 forces the stored boolean to a number: true is stored as -1. The next check
        // shows the date stored as the text '2024-03-01 12:30:00'.
        QCOMPARE(count(*d, "SELECT QslRicevuta + 0 FROM Log"), -1);  // stored as -1
        QCOMPARE(count(*d, "SELECT count(*) FROM Log WHERE DataQso='2024-03-01 12:30:00'"), 1);
    }

    // A key clash raises Duplicate, and it does so through addNew, edit, SQL and a reference table
    // alike. The failing write leaves no row behind.
    void duplicateKeyIs3022AndWritesNothing()
    {
        addLog("2024-01-01 10:00:00", "I1AA", "  2 m");
        auto rs = d->openDynaset("SELECT * FROM Log ORDER BY DataQso,QsoNr");
        rs->addNew();
        // The date is given in another text form and the call in lowercase, yet this still clashes
        // with the row from addLog. So the date must be read into the same stored value, and the
        // Call comparison must ignore case.
        rs->setValue("DataQso", "01/01/2024 10:00");
        rs->setValue("Call", "i1aa");  // case-blind key
        rs->setValue("Banda", "  2 m");
        QCOMPARE(errorOf([&] { rs->update(); }), db::err::Duplicate);
        // The failed update added nothing; the only row is still the one from addLog.
        QCOMPARE(count(*d, "SELECT count(*) FROM Log"), 1);
        // The pending row can be changed and saved, or dropped.
        rs->setValue("Banda", " 70cm");
        // With Banda changed, the same pending row no longer clashes and is saved, giving 2 rows.
        rs->update();
        QCOMPARE(count(*d, "SELECT count(*) FROM Log"), 2);
        // Through Edit too.
        rs->setBookmark(rs->lastModified());
        // Setting the saved row back to "  2 m" clashes with the first row. cancelUpdate then
        // drops the edit, and the stored " 70cm" is read again.
        rs->edit();
        rs->setValue("Banda", "  2 m");
        QCOMPARE(errorOf([&] { rs->update(); }), db::err::Duplicate);
        rs->cancelUpdate();
        QCOMPARE(rs->value("Banda").toString(), QString(" 70cm"));
        // Through SQL with fail-on-error.
        QCOMPARE(errorOf([&] {
                     // The same key written as SQL with true raises Duplicate, just like update
                     // does.
                     d->execute("INSERT INTO Log (DataQso,Call,Banda) VALUES ('2024-01-01 10:00:00','I1AA','  2 m')",
                                true);
                 }),
                 db::err::Duplicate);
        // Reference tables too.
        auto pk = d->openTable("Prefissi");
        // Lowercase 'ik2' with 15/28/EU/I gives the same full key as an init row of Prefissi.
        pk->addNew();
        pk->setValue("Prefisso", "ik2");
        pk->setValue("Country", "I");
        pk->setValue("Zona CQ", 15);
        pk->setValue("Zona ITU", 28);
        pk->setValue("Continente", "EU");
        QCOMPARE(errorOf([&] { pk->update(); }), db::err::Duplicate);
    }

    void dynasetKeepsItsRows()
    {
        // The rows are added out of date order; the dynaset's ORDER BY reads them back as A, B, C.
        addLog("2024-01-03 10:00:00", "C3CC", "  2 m");
        addLog("2024-01-01 10:00:00", "A1AA", "  2 m");
        addLog("2024-01-02 10:00:00", "B2BB", "  2 m");
        auto rs = d->openDynaset("SELECT * FROM Log ORDER BY DataQso,QsoNr");
        // A dynaset keeps the rows it found when opened. Rows added through it are appended at its
        // end, rows deleted anywhere are skipped, and rows added elsewhere wait for requery.
        QCOMPARE(walk(*rs, "Call"), (QStringList{"A1AA", "B2BB", "C3CC"}));

        // A row added through it comes last, whatever the order, until Requery.
        rs->addNew();
        // This date sorts before every other row, yet the row is shown after C3CC.
        rs->setValue("DataQso", "2023-12-31 10:00:00");
        rs->setValue("Call", "Z0ZZ");
        rs->update();
        QCOMPARE(walk(*rs, "Call"), (QStringList{"A1AA", "B2BB", "C3CC", "Z0ZZ"}));
        rs->setBookmark(rs->lastModified());
        QCOMPARE(rs->value("Call").toString(), QString("Z0ZZ"));
        // The QsoNr assigned on insert is readable from the saved row.
        QVERIFY(rs->value("QsoNr").toLongLong() > 0);
        rs->moveNext();
        QVERIFY(rs->eof());

        // A deleted row is skipped; MoveNext goes on from it.
        rs->moveFirst();
        // The set is now on B2BB. After deleteRecord it stays on that position, so reading raises
        // RecordDeleted, and moveNext goes on to C3CC.
        rs->moveNext();
        rs->deleteRecord();
        QCOMPARE(errorOf([&] { rs->value("Call"); }), db::err::RecordDeleted);
        rs->moveNext();
        QCOMPARE(rs->value("Call").toString(), QString("C3CC"));
        QCOMPARE(walk(*rs, "Call"), (QStringList{"A1AA", "C3CC", "Z0ZZ"}));
        // Deleted by someone else: skipped as well.
        d->execute("DELETE FROM Log WHERE Call='C3CC'");
        // C3CC was deleted through SQL, and the walk skips it just like a row deleted through the
        // set.
        QCOMPARE(walk(*rs, "Call"), (QStringList{"A1AA", "Z0ZZ"}));
        // Rows added elsewhere appear only after Requery.
        addLog("2024-01-05 10:00:00", "D4DD", "  2 m");
        // D4DD was added through another record set and is not part of this dynaset's rows yet.
        QCOMPARE(walk(*rs, "Call"), (QStringList{"A1AA", "Z0ZZ"}));
        rs->requery();
        // After requery the rows are read again in date order: Z0ZZ (2023-12-31), A1AA, D4DD. B2BB
        // and C3CC are gone.
        QCOMPARE(walk(*rs, "Call"), (QStringList{"Z0ZZ", "A1AA", "D4DD"}));
        // recordCount counts the rows reached so far, so moveLast comes first to make it count all
        // 3.
        rs->moveLast();
        QCOMPARE(rs->recordCount(), 3L);

        // Edit keeps the current row.
        rs->moveFirst();
        // After edit and update, the set stays on the edited row and shows the new value.
        rs->edit();
        rs->setValue("Qra", "MARIO");
        rs->update();
        QCOMPARE(rs->value("Call").toString(), QString("Z0ZZ"));
        QCOMPARE(rs->value("Qra").toString(), QString("MARIO"));
    }

    // The current row deleted by another writer: Update and Delete say so.
    void rowGoneUnderneath()
    {
        // The loop runs twice: once on a dynaset and once on a table set. The text "Log" selects
        // openTable.
        addLog("2024-01-01 10:00:00", "A1AA", "  2 m");
        addLog("2024-01-02 10:00:00", "B2BB", "  2 m");
        addLog("2024-01-03 10:00:00", "C3CC", "  2 m");
        for (const char* sql : {"SELECT * FROM Log ORDER BY DataQso", "Log"}) {
            auto rs = QString(sql) == "Log" ? d->openTable("Log") : d->openDynaset(sql);
            rs->moveFirst();
            const QString call = rs->value("Call").toString();
            // The current row is deleted through SQL behind the set's back.
            d->execute(QString("DELETE FROM Log WHERE Call='%1'").arg(call));
            rs->edit();
            rs->setValue("Qra", "X");
            // The edit can be started, but update raises RecordDeleted. cancelUpdate clears the
            // pending edit so that deleteRecord can be tried next, and it raises RecordDeleted as
            // well.
            QCOMPARE(errorOf([&] { rs->update(); }), db::err::RecordDeleted);
            rs->cancelUpdate();
            QCOMPARE(errorOf([&] { rs->deleteRecord(); }), db::err::RecordDeleted);
            // moveNext from the vanished row still reaches a row that differs from the deleted
            // call.
            rs->moveNext();
            QVERIFY(!rs->eof());
            QVERIFY(rs->value("Call").toString() != call);
        }
    }

    // MoveLast reads the keys from the back; every move must still land on the
    // row a front-to-back reading gives, ties in the order included.
    void readingFromTheBackMatchesTheFront()
    {
        // The days repeat every 17 rows, so many rows share a date, and rows also share a band.
        // The back-to-front reading must then give the same order for tied rows as a front-to-back
        // reading.
        d->beginTrans();
        for (int i = 0; i < 600; ++i)
            d->execute(QString("INSERT INTO Log (DataQso,Call,Banda) VALUES ('2024-01-%1 10:00:00','C%2','%3')")
                           .arg(1 + i % 17, 2, 10, QChar('0'))
                           .arg(i)
                           .arg(i % 3 ? "  2 m" : " 70cm"));
        d->commitTrans();
        // The first query orders only by Banda DESC, DataQso, so it leaves ties between rows with
        // the same band and day. The second keeps the 400 "  2 m" rows and breaks ties on QsoNr.
        for (const char* sql : {"SELECT * FROM Log ORDER BY Banda DESC, DataQso",
                                "SELECT * FROM Log WHERE Banda='  2 m' ORDER BY DataQso DESC,QsoNr"}) {
            QList<qlonglong> ref;
            {
                // A newly opened dynaset already stands on its first row, so the loop reads it
                // from the front without moveFirst. The block closes this set before the tested
                // one opens.
                auto front = d->openDynaset(sql);
                for (; !front->eof(); front->moveNext()) ref << front->value("QsoNr").toLongLong();
            }
            const int n = ref.size();
            auto rs = d->openDynaset(sql);
            // moveLast comes first, so the tested set reads the keys from the back before anything
            // is read from the front.
            rs->moveLast();
            QCOMPARE(rs->value("QsoNr").toLongLong(), ref.back());
            QCOMPARE(rs->recordCount(), long(n));
            // The fixed seed 7 makes the 3000 moves the same on every run. at follows the expected
            // position, and a bookmark must equal that 0-based position.
            std::mt19937 rnd(7);
            long at = n - 1;
            for (int step = 0; step < 3000; ++step) {
                // Cases 2 and 3 both call moveNext, so forward moves are twice as likely as any
                // other move.
                switch (rnd() % 6) {
                case 0:
                    rs->moveFirst();
                    at = 0;
                    break;
                case 1:
                    rs->moveLast();
                    at = n - 1;
                    break;
                case 2:
                case 3:
                    // The next and previous moves are only taken away from the ends, which keeps
                    // at within 0..n-1 and never reaches eof or bof.
                    if (at < n - 1) {
                        rs->moveNext();
                        ++at;
                    }
                    break;
                case 4:
                    if (at > 0) {
                        rs->movePrevious();
                        --at;
                    }
                    break;
                case 5:
                    at = long(rnd() % n);
                    rs->setBookmark(at);
                    break;
                }
                QCOMPARE(rs->value("QsoNr").toLongLong(), ref[at]);
                QCOMPARE(rs->bookmark(), db::Bookmark(at));
            }
            // From the last row, moveNext reaches eof. positionCount equals the n positions the
            // set holds.
            rs->moveLast();
            rs->moveNext();
            QVERIFY(rs->eof());
            QCOMPARE(rs->positionCount(), long(n));
        }
        // A row added while only the last keys are known still comes last.
        auto rs = d->openDynaset("SELECT * FROM Log ORDER BY DataQso,QsoNr");
        // Only the keys at the back have been read when the row is added. Its 2020 date would sort
        // first, yet moveLast finds it at the end and the count is 601.
        rs->moveLast();
        rs->movePrevious();
        rs->addNew();
        rs->setValue("DataQso", "2020-01-01 10:00:00");
        rs->setValue("Call", "NEW");
        rs->update();
        rs->moveLast();
        QCOMPARE(rs->value("Call").toString(), QString("NEW"));
        QCOMPARE(rs->recordCount(), 601L);
        rs->moveFirst();
        // C0 is still first: it is dated day 01 and has the lowest QsoNr.
        QCOMPARE(rs->value("Call").toString(), QString("C0"));
    }

    void findAndBookmarks()
    {
        // Rows I1AA..I6AA are added on days 1..6; the even ones (I2AA, I4AA, I6AA) are on " 70cm".
        // The order is newest first: I6AA, I5AA, ..., I1AA.
        for (int i = 1; i <= 6; ++i)
            addLog(QString("2024-01-0%1 10:00:00").arg(i), QString("I%1AA").arg(i), i % 2 ? "  2 m" : " 70cm");
        auto rs = d->openDynaset("SELECT * FROM Log ORDER BY DataQso DESC,QsoNr");
        // findFirst gives I6AA. findNext from there gives I4AA, findLast gives I2AA, and
        // findPrevious from I2AA goes back to I4AA.
        rs->findFirst("Banda=' 70cm'");
        QVERIFY(!rs->noMatch());
        QCOMPARE(rs->value("Call").toString(), QString("I6AA"));
        const db::Bookmark mark = rs->bookmark();
        rs->findNext("Banda=' 70cm'");
        QCOMPARE(rs->value("Call").toString(), QString("I4AA"));
        rs->findLast("Banda=' 70cm'");
        QCOMPARE(rs->value("Call").toString(), QString("I2AA"));
        rs->findPrevious("Banda=' 70cm'");
        QCOMPARE(rs->value("Call").toString(), QString("I4AA"));
        // I3AA was the third row added, so it carries QsoNr 3.
        rs->findFirst("QsoNr=3");
        QCOMPARE(rs->value("Call").toString(), QString("I3AA"));
        rs->findFirst("Call='nobody'");
        // A failed find sets noMatch and leaves the set on the row it was on.
        QVERIFY(rs->noMatch());
        QCOMPARE(rs->value("Call").toString(), QString("I3AA"));  // stays where it was
        rs->setBookmark(mark);
        QCOMPARE(rs->value("Call").toString(), QString("I6AA"));
    }

    void keylessScratchTableIsUpdatable()
    {
        // SNote has no key; the test shows that a dynaset over it can still edit and delete rows.
        d->execute("INSERT INTO SNote (Note,QslRicevuta) VALUES ('[IOTA/EU-001/Elba] x',-1),('[IOTA EU-002]',0)");
        auto rs = d->openDynaset("SELECT * FROM SNote");
        QVERIFY(rs->updatable());
        while (!rs->eof()) {
            rs->edit();
            // mid(6, 6) keeps six characters from position 6: '[IOTA/EU-001/Elba] x' becomes
            // 'EU-001', and '[IOTA EU-002]' becomes 'EU-002'.
            rs->setValue("Note", rs->value("Note").toString().mid(6, 6));
            rs->update();
            rs->moveNext();
        }
        rs->moveFirst();
        // The first row in storage order is deleted, so only 'EU-002' remains.
        rs->deleteRecord();
        QCOMPARE(walk(*d->openSnapshot("SELECT Note FROM SNote"), "Note"), QStringList{"EU-002"});
    }

    void snapshotsAndGroupsAreReadOnly()
    {
        addLog("2024-01-01 10:00:00", "I1AA", "  2 m", true);
        addLog("2024-01-02 10:00:00", "I1AA", " 70cm");
        // Both rows share the call I1AA; only the first is confirmed.
        auto snap = d->openSnapshot("SELECT * FROM Log");
        QVERIFY(!snap->updatable());
        QCOMPARE(errorOf([&] { snap->edit(); }), db::err::ReadOnly);
        auto grouped =
            d->openDynaset("SELECT Call,QslRicevuta FROM Log GROUP BY Call,QslRicevuta ORDER BY Call,QslRicevuta");
        QVERIFY(!grouped->updatable());
        // The group key values come out as (I1AA, true) and (I1AA, false). True is stored as -1,
        // so it sorts before 0 in ascending order.
        QCOMPARE(grouped->value("QslRicevuta").toBool(), true);  // True first
        grouped->moveLast();
        QCOMPARE(grouped->recordCount(), 2L);
        grouped->movePrevious();
        QCOMPARE(grouped->value("Call").toString(), QString("I1AA"));
        // Forward-only reads once.
        auto fwd = d->openForwardOnly("SELECT Call FROM Log ORDER BY QsoNr");
        // A forward-only set moves in one direction only; this loop reads it once from start to
        // end.
        QStringList calls;
        for (; !fwd->eof(); fwd->moveNext()) calls << fwd->value(0).toString();
        QCOMPARE(calls.size(), 2);
    }

    // A record set still reading must not keep a write from reaching the disk.
    void pendingReadsDoNotHoldWrites()
    {
        // 300 rows are dated 00:00 to 04:59 on one day, one per minute.
        for (int i = 0; i < 300; ++i)
            addLog(QString("2024-01-01 %1:%2:00").arg(i / 60, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0')), "I1AA",
                   "  2 m");
        // Three readers are left open at once: a dynaset, a forward-only set already moved once,
        // and a grouped snapshot.
        auto dyn = d->openDynaset("SELECT * FROM Log ORDER BY DataQso,QsoNr");
        auto fwd = d->openForwardOnly("SELECT Call FROM Log ORDER BY QsoNr");
        fwd->moveNext();
        auto grouped = d->openSnapshot("SELECT Call, count(*) FROM Log GROUP BY Call");
        dyn->addNew();
        dyn->setValue("DataQso", "2025-01-01 10:00:00");
        dyn->setValue("Call", "NEW1");
        // The update has to reach the file even though these readers are still open.
        dyn->update();
        // Another connection, as after a crash, sees the row.
        sqlite3* other = nullptr;
        // A separate read-only connection opened on the file finds NEW1, so the write is on disk
        // and not held back by the open readers.
        QCOMPARE(sqlite3_open_v2(folder->dbPath().toUtf8().constData(), &other, SQLITE_OPEN_READONLY, nullptr),
                 SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(other, "SELECT count(*) FROM Log WHERE Call='NEW1'", -1, &st, nullptr);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        QCOMPARE(sqlite3_column_int(st, 0), 1);
        sqlite3_finalize(st);
        sqlite3_close(other);
        // The readers go on where they were.
        dyn->moveLast();
        // The row added through the dynaset comes last, and the count is 300 + 1.
        QCOMPARE(dyn->value("Call").toString(), QString("NEW1"));
        QCOMPARE(dyn->recordCount(), 301L);
        int n = 2;  // rows 1 and 2 were read before the write
        // The forward-only set ordered by QsoNr goes on after its second row and also meets NEW1,
        // since that row has the highest QsoNr, for 301 rows in all.
        for (fwd->moveNext(); !fwd->eof(); fwd->moveNext()) ++n;
        QCOMPARE(n, 301);
    }

    void noReadHeldBetweenCalls_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sql");
        // The rows cover ascending and descending orders, an OR filter, ordering fields that hold
        // Nulls, no order at all, two snapshots and a table set.
        QTest::newRow("log, oldest first") << "dynaset"
                                           << "SELECT * FROM Log ORDER By DataQso,QsoNr";
        QTest::newRow("list, newest first") << "dynaset"
                                            << "SELECT * FROM Log ORDER By DataQso DESC ,QsoNr";
        QTest::newRow("one band by call") << "dynaset"
                                          << "SELECT * FROM Log WHERE Banda='  2 m' ORDER BY Call DESC";
        QTest::newRow("either of two, by date")
            << "dynaset"
            << "SELECT * FROM Log WHERE Banda='  2 m' OR Qra='Q1' ORDER BY DataQso, QsoNr";
        QTest::newRow("fields with Nulls") << "dynaset"
                                           << "SELECT * FROM Log ORDER BY Note DESC, Qra, QsoNr";
        QTest::newRow("index with Nulls") << "dynaset"
                                          << "SELECT * FROM Log ORDER BY Locator";
        QTest::newRow("no order") << "dynaset"
                                  << "SELECT * FROM Log";
        QTest::newRow("snapshot") << "snapshot"
                                  << "SELECT * FROM Log ORDER BY QsoNr";
        // min(QsoNr) is renamed QsoNr so that numbers() can read the grouped rows.
        QTest::newRow("grouped snapshot") << "snapshot"
                                          << "SELECT Call, min(QsoNr) AS QsoNr FROM Log GROUP BY Call";
        QTest::newRow("table") << "table"
                               << "Log";
    }
    // While the program waits between two calls, another program can write
    // the file at once, whatever the record set has moved over or read.
    void noReadHeldBetweenCalls()
    {
        QFETCH(QString, kind);
        QFETCH(QString, sql);
        addManyQsos();
        // Builds the kind of record set named by the data row, so the same steps run for every
        // kind.
        auto open = [&] {
            return kind == "table"      ? d->openTable(sql)
                   : kind == "snapshot" ? d->openSnapshot(sql)
                                        : d->openDynaset(sql);
        };
        // all is a full reading used as the reference. The smallest set is the 400 rows on "  2
        // m", so at least 400 holds for every row.
        const QList<qlonglong> all = numbers(*open());
        QVERIFY(all.size() >= 400);
        // The dynaset must hold exactly the statement's rows. Without ORDER BY the order is free,
        // so both lists are sorted before comparing.
        if (kind == "dynaset") {
            // The rows of the statement, in its order (any order without one).
            QList<qlonglong> rows = numbers(*d->openSnapshot(sql)), keys = all;
            if (!sql.contains("ORDER")) {
                std::sort(rows.begin(), rows.end());
                std::sort(keys.begin(), keys.end());
            }
            QCOMPARE(keys, rows);
        }

        test::OtherProgram other(folder->dbPath());
        int written = 0;
        // Before each write by the other program, this connection must have no transaction open.
        // An empty error text means the insert succeeded, and after names the step that just ran.
        // written counts the rows, which the last line checks.
        auto otherWrites = [&](const char* after) {
            QCOMPARE(sqlite3_txn_state(db::rawHandle(*d), nullptr), SQLITE_TXN_NONE);
            const QString error = other.error(QString("INSERT INTO SNote (Note) VALUES ('%1')").arg(++written));
            QVERIFY2(error.isEmpty(), qPrintable(QString("%1: %2").arg(after, error)));
        };
        auto rs = open();
        otherWrites("open");
        // 100 moves from the first row reach position 100.
        for (int i = 0; i < 100; ++i) rs->moveNext();
        QCOMPARE(rs->value("QsoNr").toLongLong(), all[100]);
        // The rows seen so far: those read ahead do not count.
        QCOMPARE(rs->recordCount(), kind == "table" ? long(all.size()) : 101L);
        otherWrites("moveNext");
        rs->moveLast();
        QCOMPARE(rs->recordCount(), long(all.size()));
        otherWrites("moveLast");
        // From the last position, size-1, 100 moves back reach size-101.
        for (int i = 0; i < 100; ++i) rs->movePrevious();
        QCOMPARE(rs->value("QsoNr").toLongLong(), all[all.size() - 101]);
        otherWrites("movePrevious");
        // Bookmarks by position and positionCount are checked only for the kinds other than the
        // table set.
        if (kind != "table") {
            rs->setBookmark(300);
            QCOMPARE(rs->value("QsoNr").toLongLong(), all[300]);
            otherWrites("setBookmark");
            QCOMPARE(rs->positionCount(), long(all.size()));
            otherWrites("positionCount");
        }
        // After every write by the other program, a full walk still gives the reference list.
        QCOMPARE(numbers(*rs), all);
        otherWrites("walk");
        QCOMPARE(count(*d, "SELECT count(*) FROM SNote"), written);
    }

    void otherProgramsRowsWhileHalfRead_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("log, oldest first") << "SELECT * FROM Log ORDER By DataQso,QsoNr";
        QTest::newRow("list, newest first") << "SELECT * FROM Log ORDER By DataQso DESC ,QsoNr";
        QTest::newRow("fields with Nulls") << "SELECT * FROM Log ORDER BY Note DESC, Qra";
        QTest::newRow("index with Nulls") << "SELECT * FROM Log ORDER BY Locator";
    }
    // Rows another program adds or deletes while only both ends of a dynaset
    // are read: the added ones wait for Requery, as rows added through another
    // record set do; the deleted ones are skipped; the rows read keep their
    // bookmarks, and none comes twice.
    void otherProgramsRowsWhileHalfRead()
    {
        // Only the first and last rows are read, and the middle stays unread when the other
        // program changes the table.
        QFETCH(QString, sql);
        addManyQsos();
        const QList<qlonglong> all = numbers(*d->openDynaset(sql));
        const int n = all.size();
        auto rs = d->openDynaset(sql);
        // moveNext reads at the front, moveLast and movePrevious read at the back.
        rs->moveNext();
        rs->moveLast();
        rs->movePrevious();

        test::OtherProgram other(folder->dbPath());
        // Rows at index 2 and n-3 lie next to the rows visited at each end; rows n/2 and n/2+1 are
        // in the unread middle.
        const QList<qlonglong> gone = {all[2], all[n / 2], all[n / 2 + 1], all[n - 3]};
        for (qlonglong nr : gone) QCOMPARE(other.error(QString("DELETE FROM Log WHERE QsoNr=%1").arg(nr)), QString());
        // The three rows added fall before, among and after the existing ones in date order. None
        // of them may appear until requery.
        QCOMPARE(other.error("INSERT INTO Log (DataQso,Call,Banda,Qra,Note,Locator) VALUES "
                             "('2023-12-31 10:00:00','FIRST','  2 m','Q0','N0',NULL),"
                             "('2024-01-09 10:30:00','MIDDLE','  2 m',NULL,'N4','JN10'),"
                             "('2024-02-01 10:00:00','LAST','  2 m','Q9',NULL,'JN9')"),
                 QString());

        // The walk must give the reference list minus the four deleted rows, each remaining row
        // once. The count drops by 4, but positionCount stays n because the deleted positions are
        // kept.
        QList<qlonglong> left = all;
        for (qlonglong nr : gone) left.removeOne(nr);
        QCOMPARE(numbers(*rs), left);
        QCOMPARE(rs->recordCount(), long(n - gone.size()));
        QCOMPARE(rs->positionCount(), long(n));
        // The rows kept still sit at their original positions; for example, bookmark 3 still gives
        // all[3].
        for (int at : {0, 1, 3, n - 2, n - 1}) {
            rs->setBookmark(at);
            QCOMPARE(rs->value("QsoNr").toLongLong(), all[at]);
        }
        // Going to a deleted position raises InvalidBookmark.
        for (int at : {2, n - 3}) QCOMPARE(errorOf([&] { rs->setBookmark(at); }), db::err::InvalidBookmark);

        // After requery the set matches a new dynaset: n - 4 + 3 rows.
        rs->requery();
        QCOMPARE(numbers(*rs), numbers(*d->openDynaset(sql)));
        QCOMPARE(rs->recordCount(), long(n - gone.size() + 3));
    }

    // Two tables times three ways of deleting give six data rows.
    void addedAfterTheLastIsDeleted_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("deletedBy");
        // In the UserRTX row the key field is Banda but the order is by Frequenza. Neither ZZ1 nor
        // ZZ2 is given a Frequenza.
        const struct {
            const char *table, *sql, *key;
        } sets[] = {{"Prefissi", "SELECT * FROM Prefissi ORDER BY Prefisso", "Prefisso"},
                    {"UserRTX", "select * from UserRTX order by Frequenza", "Banda"}};
        for (const auto& set : sets)
            for (const char* by : {"the set", "a table record set", "another program"})
                QTest::newRow(qPrintable(QString("%1, deleted by %2").arg(set.table, by)))
                    << set.table << set.sql << set.key << by;
    }
    // On a table without AUTOINCREMENT the row added after the one with the
    // largest row id was deleted gets that row id again: the set shows the
    // new row once, and the old position stays deleted.
    void addedAfterTheLastIsDeleted()
    {
        // ZZ1 is added through the set and deleted in one of three ways. ZZ2 is then added and
        // receives the same rowid, and the set must not mistake it for ZZ1's position.
        QFETCH(QString, table);
        QFETCH(QString, sql);
        QFETCH(QString, key);
        QFETCH(QString, deletedBy);
        // Looks up the rowid of the row whose key field holds the given text, using count().
        auto rowidOf = [&](const QString& value) {
            return count(*d, QString("SELECT rowid FROM %1 WHERE %2='%3'").arg(table, key, value));
        };
        auto rs = d->openDynaset(sql);
        const QStringList before = walk(*rs, key);
        const long n = long(before.size());
        rs->addNew();
        rs->setValue(key, "ZZ1");
        rs->update();
        // id is the rowid ZZ1 received; ZZ2 must get the same one once ZZ1 is gone.
        const int id = rowidOf("ZZ1");
        rs->setBookmark(rs->lastModified());
        if (deletedBy == "the set") {
            rs->deleteRecord();
        } else if (deletedBy == "a table record set") {
            auto other = d->openTable(table);
            other->setIndex("PrimaryKey");
            other->seek("=", {"ZZ1"});
            other->deleteRecord();
        } else {
            test::OtherProgram other(folder->dbPath());
            QCOMPARE(other.error(QString("DELETE FROM %1 WHERE %2='ZZ1'").arg(table, key)), QString());
        }
        rs->addNew();
        rs->setValue(key, "ZZ2");
        rs->update();
        QCOMPARE(rowidOf("ZZ2"), id);

        // ZZ1 does not appear, and ZZ2 appears once, after the rows that were there before.
        QCOMPARE(walk(*rs, key), before + QStringList{"ZZ2"});
        rs->moveLast();
        QCOMPARE(rs->value(key).toString(), QString("ZZ2"));
        QCOMPARE(rs->recordCount(), n + 1);
        rs->movePrevious();
        QCOMPARE(rs->value(key).toString(), before.last());
        rs->setBookmark(rs->lastModified());
        QCOMPARE(rs->value(key).toString(), QString("ZZ2"));
        // The positions are 0..n-1 for the earlier rows, n for ZZ1 and n+1 for ZZ2. Bookmark n is
        // ZZ1's deleted position, so it raises InvalidBookmark, while lastModified reaches ZZ2.
        QCOMPARE(errorOf([&] { rs->setBookmark(n); }), db::err::InvalidBookmark);
        // After requery the set counts the n earlier rows plus ZZ2.
        rs->requery();
        rs->moveLast();
        QCOMPARE(rs->recordCount(), n + 1);
    }

    // For newest first, a 2025 date sorts before every row, just as a 2023 date does for oldest
    // first.
    void orderChangedBetweenReads_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("early");  // a date that sorts before every row
        QTest::addColumn<bool>("fromBack");  // both ends read before the change
        const QString oldest = "SELECT * FROM Log ORDER BY DataQso,QsoNr";
        const QString newest = "SELECT * FROM Log ORDER BY DataQso DESC,QsoNr DESC";
        QTest::newRow("log, oldest first") << oldest << "2023-01-01 10:00:00" << false;
        QTest::newRow("log, oldest first, both ends") << oldest << "2023-01-01 10:00:00" << true;
        QTest::newRow("newest first") << newest << "2025-01-01 10:00:00" << false;
        QTest::newRow("newest first, both ends") << newest << "2025-01-01 10:00:00" << true;
    }
    // Another program changes ordering values while a dynaset's keys are half
    // read: a row read before that moves ahead of the next read is not read
    // twice, an unread one that moves behind it is not lost. The rows read
    // keep their bookmarks.
    void orderChangedBetweenReads()
    {
        // The other program changes DataQso while the dynaset has read only the front, or both
        // ends.
        QFETCH(QString, sql);
        QFETCH(QString, early);
        QFETCH(bool, fromBack);
        addManyQsos();
        const QList<qlonglong> all = numbers(*d->openDynaset(sql));
        const int n = all.size();
        auto rs = d->openDynaset(sql);
        // Reads the front; with fromBack set, moveLast also reads the back.
        rs->moveNext();
        if (fromBack) rs->moveLast();

        test::OtherProgram other(folder->dbPath());
        // Moves row nr to a new date through the other program; an empty error text means success.
        auto move = [&](qlonglong nr, const QString& date) {
            QCOMPARE(other.error(QString("UPDATE Log SET DataQso='%1' WHERE QsoNr=%2").arg(date).arg(nr)), QString());
        };
        const QString middle = "2024-01-09 10:30:00";
        // Rows already read (all[1], and all[n-2] when the back was read) move to a middle date
        // that is still unread. Unread rows all[n/2] and all[n/3] move to a date that sorts before
        // the rows already read.
        move(all[1], middle);
        if (fromBack) move(all[n - 2], middle);
        move(all[n / 2], early);
        move(all[n / 3], early);

        // Sorting both lists checks only that each row comes exactly once, since the walked order
        // may differ from the reference.
        const QList<qlonglong> walked = numbers(*rs);
        QList<qlonglong> sorted = walked, expected = all;
        std::sort(sorted.begin(), sorted.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(sorted, expected);
        rs->moveLast();
        // After the changes, the set still counts n rows.
        QCOMPARE(rs->recordCount(), long(n));
        // Positions 0, 1 and 2 still give their original rows, including all[1] even though its
        // date moved.
        for (int at : {0, 1, 2}) {
            rs->setBookmark(at);
            QCOMPARE(rs->value("QsoNr").toLongLong(), all[at]);
        }
        if (fromBack) {
            rs->setBookmark(n - 2);
            QCOMPARE(rs->value("QsoNr").toLongLong(), all[n - 2]);
        }
    }

    // The rows mix orders kept by the database with ones that are sorted or grouped; readWhole
    // marks the last kind.
    void snapshotResumedAfterOtherPrograms_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("readWhole");  // all rows read at the opening
        QTest::newRow("by number") << "SELECT * FROM Log ORDER BY QsoNr" << false;
        QTest::newRow("newest first") << "SELECT * FROM Log ORDER BY DataQso DESC, QsoNr DESC" << false;
        QTest::newRow("sorted") << "SELECT * FROM Log ORDER BY Call DESC, Banda" << true;
        QTest::newRow("one band, no order") << "SELECT * FROM Log WHERE Banda='  2 m'" << false;
        // Grouping by QsoNr gives one row per QSO, so the QsoNr column can still be read by
        // numbers().
        QTest::newRow("grouped") << "SELECT QsoNr, count(*) AS n FROM Log GROUP BY QsoNr" << true;
    }
    // A snapshot read in part, then another program deletes rows read and
    // unread and adds rows among them: every row comes once, those read stay,
    // those added wait for Requery.
    void snapshotResumedAfterOtherPrograms()
    {
        // The snapshot stands on position 100 when the other program deletes two rows already read
        // and one not yet read, and adds two rows.
        QFETCH(QString, sql);
        QFETCH(bool, readWhole);
        addManyQsos();
        const QList<qlonglong> all = numbers(*d->openSnapshot(sql));
        const int n = all.size();
        auto rs = d->openSnapshot(sql);
        for (int i = 0; i < 100; ++i) rs->moveNext();

        test::OtherProgram other(folder->dbPath());
        // all[3] and all[50] were read and must stay. all[n-10] was not read, so it disappears
        // unless the whole result was read at opening.
        for (qlonglong nr : {all[3], all[50], all[n - 10]})
            QCOMPARE(other.error(QString("DELETE FROM Log WHERE QsoNr=%1").arg(nr)), QString());
        // The two rows added are dated within the existing range, so they would fall among the
        // rows of the dated orders.
        QCOMPARE(other.error("INSERT INTO Log (DataQso,Call,Banda) VALUES ('2024-01-16 11:00:00','ADDED1','  2 m'),"
                             "('2024-01-02 11:00:00','ADDED2','  2 m')"),
                 QString());

        QList<qlonglong> expected = all;
        // Only when the snapshot had read everything does the deleted unread row still come back.
        if (!readWhole) expected.removeOne(all[n - 10]);
        QCOMPARE(numbers(*rs), expected);
        rs->moveLast();
        QCOMPARE(rs->value("QsoNr").toLongLong(), expected.last());
        QCOMPARE(rs->recordCount(), long(expected.size()));
        // After requery the count is n - 3 deleted + 2 added.
        rs->requery();
        rs->moveLast();
        QCOMPARE(rs->recordCount(), long(n - 3 + 2));
    }

    // One command of the operator reads the file once: its reads join one
    // read, which ends with the command, before anything is written and while
    // the command waits for the operator; other programs write in between.
    void commandHoldsOneRead()
    {
        // A CommandRead keeps one read transaction open across every read on the connection until
        // its scope ends. A write, a ReadPause or an event loop that waits ends that read early.
        addManyQsos();
        sqlite3* h = db::rawHandle(*d);
        // True while this connection has any transaction open.
        auto held = [&] { return sqlite3_txn_state(h, nullptr) != SQLITE_TXN_NONE; };
        test::OtherProgram other(folder->dbPath());
        auto otherWrites = [&](const char* note) {
            return other.error(QString("INSERT INTO SNote (Note) VALUES ('%1')").arg(note));
        };
        auto rs = d->openDynaset("SELECT * FROM Log ORDER BY DataQso,QsoNr");
        auto table = d->openTable("Log");
        table->setIndex("Call");
        // Opening record sets and setting an index leave no transaction behind.
        QVERIFY(!held());
        {
            db::CommandRead command;
            // The first move inside the command opens the read. The table seek, the prepared
            // statement and the nested CommandRead reuse it, and the nested scope ending does not
            // close it.
            rs->moveNext();
            QVERIFY(held());
            table->seek("=", {"C7"});
            QVERIFY(d->prepare("SELECT count(*) FROM SNote").step());
            {
                db::CommandRead nested;
                rs->moveNext();
            }
            QVERIFY(held());
            // While the read is held, the other program's insert is refused.
            QVERIFY(!otherWrites("refused").isEmpty());

            // A write lets the read go first: it is on the disk at once.
            d->execute("INSERT INTO SNote (Note) VALUES ('mine')");
            // The own write ends the read before writing. fileRows reads the file directly and
            // finds 'mine' at once, and the next move opens a new read.
            QVERIFY(!held());
            QCOMPARE(test::fileRows(folder->dbPath(), "SELECT Note FROM SNote"), QStringList{"mine"});
            rs->moveNext();
            QVERIFY(held());

            // A message up: other programs write; what the loop runs meanwhile reads on its own.
            {
                // The pause drops the read, so the other program can write. A CommandRead inside
                // it holds its own read and drops it at its end, which leaves none open during the
                // pause.
                db::ReadPause waiting;
                QVERIFY(!held());
                QCOMPARE(otherWrites("while waiting"), QString());
                {
                    db::CommandRead fromTheLoop;
                    rs->movePrevious();
                    QVERIFY(held());
                }
                QVERIFY(!held());
            }
            // Two rows: 'mine' and 'while waiting'. The count itself reads inside the outer
            // command, so the read is held again afterwards.
            QCOMPARE(count(*d, "SELECT count(*) FROM SNote"), 2);
            QVERIFY(held());

            // Any event loop about to wait (a menu, a drag, a dialog of Qt's own) lets it go too.
            QEventLoop loop;
            // The timer fires after 20 ms while loop.exec() waits. The other program's insert must
            // succeed there, which leaves said empty.
            QString said = "not run";
            QTimer::singleShot(20, &loop, [&] {
                said = otherWrites("in a loop");
                loop.quit();
            });
            loop.exec();
            QCOMPARE(said, QString());
        }
        // Leaving the command ends its read, so the other program can write again.
        QVERIFY(!held());
        QCOMPARE(otherWrites("after"), QString());
    }

    // Ending a command's read never fails, wherever it ends: a COMMIT that
    // cannot run leaves the read rolled back and the program going on.
    void readEndsWhenItsCommitFails_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("command") << "command";
        QTest::newRow("pause") << "pause";
        QTest::newRow("loop") << "loop";
    }
    // An authorizer that refuses COMMIT must still leave no transaction open, whether the read
    // ends with the command scope, a ReadPause or a waiting event loop.
    void readEndsWhenItsCommitFails()
    {
        QFETCH(QString, end);
        addManyQsos();
        // A new connection is used so that its COMMIT is first prepared while the authorizer is in
        // place.
        auto fresh = folder->openDb();  // no COMMIT prepared on it yet
        sqlite3* h = db::rawHandle(*fresh);
        // Only a transaction step named COMMIT is refused; every other action is allowed.
        const auto denyCommit = [](void*, int action, const char* what, const char*, const char*, const char*) {
            return action == SQLITE_TRANSACTION && what && QByteArray(what) == "COMMIT" ? SQLITE_DENY : SQLITE_OK;
        };
        sqlite3_set_authorizer(h, denyCommit, nullptr);
        auto rs = fresh->openDynaset("SELECT * FROM Log ORDER BY DataQso,QsoNr");
        test::OtherProgram other(folder->dbPath());
        {
            // The read is opened by the first move and then ended in the way the data row names.
            db::CommandRead command;
            rs->moveNext();
            QVERIFY(sqlite3_txn_state(h, nullptr) != SQLITE_TXN_NONE);
            if (end == "pause") {
                db::ReadPause waiting;
                QCOMPARE(sqlite3_txn_state(h, nullptr), SQLITE_TXN_NONE);
                QCOMPARE(other.error("INSERT INTO SNote (Note) VALUES ('paused')"), QString());
            } else if (end == "loop") {
                QEventLoop loop;
                QTimer::singleShot(20, &loop, &QEventLoop::quit);
                loop.exec();
                QCOMPARE(sqlite3_txn_state(h, nullptr), SQLITE_TXN_NONE);
            }
        }
        QCOMPARE(sqlite3_txn_state(h, nullptr), SQLITE_TXN_NONE);
        QCOMPARE(other.error("INSERT INTO SNote (Note) VALUES ('after')"), QString());
        // The next command reads again.
        {
            // A new command opens a new read even though the last COMMIT was refused, and the set
            // still has rows.
            db::CommandRead next;
            rs->moveNext();
            QVERIFY(!rs->eof());
        }
        // Removing the authorizer puts the connection back to normal before cleanup.
        sqlite3_set_authorizer(h, nullptr, nullptr);
    }

    // A statement kept for reuse is never shared by two record sets reading at once.
    void sameStatementOpenTwice()
    {
        // The five rows alternate DL1XYZ, I1AA, DL1XYZ, I1AA, DL1XYZ, all on "  2 m".
        for (int i = 0; i < 5; ++i)
            addLog(QString("2024-01-0%1 10:00:00").arg(i + 1), i % 2 ? "I1AA" : "DL1XYZ", "  2 m");
        // All four sets run the same text, so a kept statement would be wanted by more than one of
        // them at the same time.
        const QString sql = "SELECT Call FROM Log WHERE Banda='  2 m' ORDER BY QsoNr";
        auto a = d->openForwardOnly(sql);
        auto b = d->openForwardOnly(sql);
        auto c = d->openDynaset(sql);
        auto e = d->openDynaset(sql);
        QStringList fromA, fromB;
        // a and b advance in turn, and c is moved once per row of a. Each must still read its own
        // full sequence, and c ends at eof after 5 moves.
        for (; !a->eof(); a->moveNext()) {
            fromA << a->value(0).toString();
            if (!b->eof()) {
                fromB << b->value(0).toString();
                b->moveNext();
            }
            c->moveNext();
        }
        const QStringList all{"DL1XYZ", "I1AA", "DL1XYZ", "I1AA", "DL1XYZ"};
        QCOMPARE(fromA, all);
        QCOMPARE(fromB, all);
        QVERIFY(c->eof());
        QCOMPARE(walk(*e, "Call"), all);
        // Given back and taken again: the values of the new text, nothing of the old.
        a.reset();
        // After a and b are released, new texts must return their own results: no rows for
        // 'nothing' and exactly the two I1AA rows, with nothing left over from the earlier
        // statement.
        b.reset();
        QVERIFY(d->openForwardOnly("SELECT Call FROM Log WHERE Banda='nothing' ORDER BY QsoNr")->eof());
        QCOMPARE(walk(*d->openDynaset("SELECT Call FROM Log WHERE Call='I1AA' ORDER BY QsoNr"), "Call"),
                 QStringList({"I1AA", "I1AA"}));
    }

    // Statements kept from before a change of the tables see the new columns.
    void schemaChangesReachKeptStatements()
    {
        // A statement kept from before ALTER TABLE or DROP/CREATE must show the table's current
        // columns.
        addLog("2024-01-01 10:00:00", "I1AA", "  2 m");
        const QString sql = "SELECT * FROM Provincie WHERE Country='I'";
        const int before = d->openSnapshot(sql)->fieldCount();
        // The column added last shows up at index before, right after the existing ones.
        d->execute("ALTER TABLE Provincie ADD COLUMN Extra TEXT DEFAULT 'x'");
        auto after = d->openSnapshot(sql);
        QCOMPARE(after->fieldCount(), before + 1);
        QCOMPARE(after->fieldName(before), QString("Extra"));
        d->execute("CREATE TABLE Scratch (A TEXT, B TEXT)");
        d->execute("INSERT INTO Scratch VALUES ('1','2')");
        QCOMPARE(d->openSnapshot("SELECT * FROM Scratch WHERE A='1'")->fieldCount(), 2);
        d->execute("DROP TABLE Scratch");
        // Scratch is rebuilt with three columns under the same name, and reading C gives the value
        // of the new table.
        d->execute("CREATE TABLE Scratch (A TEXT, B TEXT, C TEXT)");
        d->execute("INSERT INTO Scratch VALUES ('1','2','3')");
        auto again = d->openSnapshot("SELECT * FROM Scratch WHERE A='1'");
        QCOMPARE(again->fieldCount(), 3);
        QCOMPARE(again->value("C").toString(), QString("3"));
    }

    // However many texts are run, the connection keeps a bounded number of statements.
    void keptStatementsAreBounded()
    {
        // sqlite3_next_stmt visits every statement prepared on the connection, so the count
        // includes those kept for reuse.
        addLog("2024-01-01 10:00:00", "I1AA", "  2 m");
        auto statements = [&] {
            int n = 0;
            for (sqlite3_stmt* s = sqlite3_next_stmt(vesk::db::rawHandle(*d), nullptr); s;
                 s = sqlite3_next_stmt(vesk::db::rawHandle(*d), s))
                ++n;
            return n;
        };
        // 400 different texts, each run once, must leave at most 140 statements.
        for (int i = 0; i < 400; ++i)
            QCOMPARE(d->openSnapshot(QString("SELECT Call, %1 AS n FROM Log").arg(i))->value("n").toInt(), i);
        QVERIFY2(statements() <= 140, qPrintable(QString::number(statements())));
        const QString sql = "SELECT Call FROM Log WHERE Call='I1AA'";
        QCOMPARE(d->openSnapshot(sql)->value(0).toString(), QString("I1AA"));
        const int kept = statements();
        // Running one text 50 more times reuses its statement and does not raise the count.
        for (int i = 0; i < 50; ++i) QCOMPARE(d->openSnapshot(sql)->value(0).toString(), QString("I1AA"));
        QCOMPARE(statements(), kept);
    }

    // A forward-only reader released for a writer runs its statement again with its values.
    void releasedReaderKeepsItsValues()
    {
        // QsoNr 1, 3 and 5 are K1AB; 2, 4 and 6 are I1AA. With QsoNr>1 the reader returns 3 and
        // then 5.
        for (int i = 0; i < 6; ++i)
            addLog(QString("2024-01-0%1 10:00:00").arg(i + 1), i % 2 ? "I1AA" : "K1AB", "  2 m");
        auto fwd = d->openForwardOnly("SELECT QsoNr FROM Log WHERE Call='K1AB' AND QsoNr>1 ORDER BY QsoNr");
        QCOMPARE(fwd->value(0).toInt(), 3);
        d->execute("UPDATE Log SET Note='w' WHERE Call='I1AA'");
        // After the UPDATE by this connection, the reader goes on to 5 and then eof. It does not
        // start again at 3 or skip 5.
        fwd->moveNext();
        QCOMPARE(fwd->value(0).toInt(), 5);
        fwd->moveNext();
        QVERIFY(fwd->eof());
    }

    // After close, every use raises InvalidObject. Opening a table that does not exist raises
    // NoSuchTable.
    void closedRecordsetIsInvalid()
    {
        auto rs = d->openTable("Country");
        rs->close();
        QVERIFY(!rs->isOpen());
        QCOMPARE(errorOf([&] { rs->moveFirst(); }), db::err::InvalidObject);
        QCOMPARE(errorOf([&] { d->openTable("Nothing"); }), db::err::NoSuchTable);
    }
};

// Runs every private slot without a GUI; Qt Test calls init and cleanup around each test function
// and each data row.
QTEST_GUILESS_MAIN(TestRecordset)
#include "tst_recordset.moc"
