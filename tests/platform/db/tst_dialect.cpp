// The SQL dialect: statements written for the original engine give its answers.
#include "platform/db/Database.h"
#include "platform/db/Dialect.h"
#include "platform/db/JetText.h"
#include "platform/db/RawHandle.h"
#include "platform/db/Recordset.h"
#include "support/Fixture.h"

#include <sqlite3.h>
#include <QtTest>
#include <ctime>

using namespace vesk;
using db::Database;

namespace {

// Runs the statement through the database's own snapshot and collects the first column of every
// row as text, in the order the rows come back. No rows gives an empty list. Tests compare whole
// lists, so any statement with more than one row carries its own ORDER BY.
QStringList column(Database& d, const QString& sql)
{
    QStringList out;
    auto rs = d.openSnapshot(sql);
    for (; !rs->eof(); rs->moveNext()) out << rs->value(0).toString();
    return out;
}

// Returns the first column of the first row, or a null QVariant when the statement yields no rows.
QVariant scalar(Database& d, const QString& sql)
{
    auto rs = d.openSnapshot(sql);
    return rs->eof() ? QVariant() : rs->value(0);
}

// SQLite's plan of a statement, one step per line.
QString queryPlan(Database& d, const QString& sql)
{
    // Prepares on the raw SQLite handle, which skips the database's dialect layer, so callers must
    // pass text that translate() has already turned into SQLite's form.
    sqlite3_stmt* st = nullptr;
    QString plan;
    // On a failed prepare SQLite leaves the statement null, so the loop below does not run and the
    // plan holds only the "not prepared" line with the statement, which the index checks then
    // print.
    if (sqlite3_prepare_v2(vesk::db::rawHandle(d), ("EXPLAIN QUERY PLAN " + sql).toUtf8().constData(), -1, &st,
                           nullptr) != SQLITE_OK)
        plan = QStringLiteral("not prepared: ") + sql;
    // Column 3 of an EXPLAIN QUERY PLAN row is its detail text, for example a SCAN or SEARCH step
    // that names the index used.
    while (st && sqlite3_step(st) == SQLITE_ROW)
        plan += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) + '\n';
    // Finalizing a null statement is a no-op in SQLite, so the failed-prepare path needs no
    // separate branch.
    sqlite3_finalize(st);
    return plan;
}

}  // namespace

// QtTest calls init before and cleanup after every test function and every data row, so each case
// starts from the same five-row log. Cases that rewrite the log, such as writes and
// likeKeepsAnswers, leave nothing behind for the next case.
class TestDialect : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempProgramFolder> folder;
    // Opened from the temporary folder in init and released before the folder in cleanup.
    std::unique_ptr<Database> d;

private slots:
    void init()
    {
        folder = std::make_unique<test::TempProgramFolder>(test::TempProgramFolder::EmptyTables);
        // Rows 1 and 2 share one call in different case, and only rows 1 and 4 carry -1 in
        // QslRicevuta. Bands keep their leading blanks, and row 5 has NULL locator and note. Later
        // cases refer to QsoNr 1 to 5 and rely on that numbering following the insert order.
        d = folder->openDb();
        // A small log: mixed case, confirmed and not, VHF locators, notes with tags.
        d->execute(
            "INSERT INTO Log (DataQso,Call,Banda,Locator,Country,[Zona CQ],QslRicevuta,Note,Modo) VALUES "
            "('2003-06-01 10:00:00','IK2ABC','  2 m','JN45AB','I',15,-1,'[IOTA/EU-001/Elba] tnx','SSB'),"
            "('2003-06-01 11:00:00','ik2abc',' 70cm','jn45cd','I',15,0,'',  'CW'),"
            "('2003-06-02 09:30:00','DL1XYZ','  2 m','JO40AA','DL',14,0,'abx1','FM'),"
            "('2004-01-15 20:00:00','F5ABC','  2 m','JN18AA','F',14,-1,'xaby7z','SSB'),"
            "('2004-02-01 08:00:00','G4ABC',' 20 m',NULL,'G',14,0,NULL,'SSB')",
            true);
    }
    void cleanup()
    {
        // Releases the database before the folder it was opened from.
        d.reset();
        folder.reset();
    }

    // Each row pairs a statement with the texts column() should return. Some worked numbers
    // follow. '  2 m' matches rows 1, 3 and 4, while '2 m' without the leading blank matches none.
    // Left(Locator,4) gives the squares JN45, jn45, JO40 and JN18, which fold into 3 groups, and
    // the NULL locator of row 5 fails Locator<>''.
    void selects_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("=True matches -1")
            << "SELECT Call FROM Log WHERE QslRicevuta=True ORDER BY QsoNr" << QStringList{"IK2ABC", "F5ABC"};
        QTest::newRow("=false") << "SELECT count(*) FROM Log WHERE QslRicevuta=false" << QStringList{"3"};
        QTest::newRow("bare Yes/No predicate")
            << "SELECT Call FROM Log WHERE Country='I' AND QslRicevuta" << QStringList{"IK2ABC"};
        QTest::newRow("not Yes/No") << "SELECT count(*) FROM Log WHERE not QslRicevuta" << QStringList{"3"};
        // Both IK2ABC rows: -1 is below 0, so the confirmed row comes first, and the value reads
        // back as a boolean, not as a number.
        QTest::newRow("True sorts before False")
            << "SELECT QslRicevuta FROM Log WHERE Call='IK2ABC' ORDER BY QslRicevuta" << QStringList{"true", "false"};
        QTest::newRow("= ignores case") << "SELECT count(*) FROM Log WHERE Call='ik2ABC'" << QStringList{"2"};
        QTest::newRow("= ignores trailing blanks")
            << "SELECT count(*) FROM Log WHERE Country='I    '" << QStringList{"2"};
        QTest::newRow("leading blanks count") << "SELECT count(*) FROM Log WHERE Banda='2 m'" << QStringList{"0"};
        QTest::newRow("band with leading blanks") << "SELECT count(*) FROM Log WHERE Banda='  2 m'" << QStringList{"3"};
        QTest::newRow("GROUP BY column ignores case")
            << "SELECT Call FROM Log WHERE Country='I' GROUP BY Call" << QStringList{"IK2ABC"};
        QTest::newRow("GROUP BY Left() ignores case") << "SELECT count(*) FROM (SELECT Left(Locator,4) as Square FROM "
                                                         "Log WHERE Locator<>'' GROUP BY Left(Locator,4))"
                                                      << QStringList{"3"};
        // JN45 appears twice because its two rows differ in status. True sorts first, so the first
        // row of each square is the confirmed one, and it shows that row's own case.
        QTest::newRow("statistics shape: first row per key is the status")
            << "SELECT Left(Locator,4) as Square,QslRicevuta FROM Log WHERE Locator<>'' "
               "GROUP BY Left(Locator,4),QslRicevuta ORDER BY Left(Locator,4),QslRicevuta"
            << QStringList{"JN18", "JN45", "jn45", "JO40"};
        QTest::newRow("left(...)= compares without case")
            << "SELECT count(*) FROM Log WHERE left(Locator,4)='JN45'" << QStringList{"2"};
        QTest::newRow("bracketed names") << "SELECT count(*) FROM Log WHERE [Zona CQ]= 14" << QStringList{"3"};
        QTest::newRow("IN list") << "SELECT count(*) FROM Log WHERE Modo in ('ssb','CW')" << QStringList{"4"};
        QTest::newRow("LIKE *text*") << "SELECT Call FROM Log WHERE Note LIKE '*iota*'" << QStringList{"IK2ABC"};
        // 'abx1' matches as a, b, any character x, digit 1. 'xaby7z' matches through b, y, 7. Each
        // other note either lacks "ab" or lacks a digit after the character that follows it.
        QTest::newRow("LIKE ? and #") << "SELECT Call FROM Log WHERE Note LIKE '*ab?#*' ORDER BY QsoNr"
                                      << QStringList{"DL1XYZ", "F5ABC"};
        QTest::newRow("LIKE [list]") << "SELECT Call FROM Log WHERE Call LIKE '[DF]*' ORDER BY QsoNr"
                                     << QStringList{"DL1XYZ", "F5ABC"};
        QTest::newRow("LIKE [!list]") << "SELECT count(*) FROM Log WHERE Call LIKE '[!DF]*'" << QStringList{"3"};
        // The range is expected to ignore case, so the lower-case [e-g] still matches F5ABC and
        // G4ABC.
        QTest::newRow("LIKE [a-z] range")
            << "SELECT Call FROM Log WHERE Call LIKE '[e-g]#*' ORDER BY QsoNr" << QStringList{"F5ABC", "G4ABC"};
        QTest::newRow("LIKE prefix ignores case")
            << "SELECT count(*) FROM Log WHERE Locator like 'JN45*'" << QStringList{"2"};
        QTest::newRow("LIKE prefix with band")
            << "SELECT Call FROM Log WHERE Locator like 'jn45*' and Banda='  2 m'" << QStringList{"IK2ABC"};
        QTest::newRow("NOT LIKE") << "SELECT count(*) FROM Log WHERE Locator NOT LIKE 'JN*'" << QStringList{"1"};
        // % and _ are ordinary characters in this dialect, so no call matches them.
        QTest::newRow("LIKE with % and _ literal")
            << "SELECT count(*) FROM Log WHERE Call LIKE 'IK2_%'" << QStringList{"0"};
        QTest::newRow("DateValue on stored dates")
            << "SELECT count(*) FROM Log WHERE DateValue(DataQso)=DateValue('01/06/2003')" << QStringList{"2"};
        // Dates are read day first. The inclusive range covers rows 3 and 4, and rows 1 and 2 fall
        // one day before it.
        QTest::newRow("DateValue range d/m/y")
            << "SELECT count(*) FROM Log WHERE DateValue(DataQso)>=DateValue('2/6/2003') AND "
               "DateValue(DataQso)<=DateValue('15/01/2004')"
            << QStringList{"2"};
        QTest::newRow("DateValue vs cvdate")
            << "SELECT count(*) FROM Log WHERE DateValue(DataQso)>= cvdate('01/06/2003')" << QStringList{"5"};
        QTest::newRow("DateValue = one day")
            << "SELECT count(*) FROM Log WHERE DateValue(DataQso)=DateValue('1/6/2003')" << QStringList{"2"};
        QTest::newRow("DateValue > and <")
            << "SELECT count(*) FROM Log WHERE DateValue(DataQso)>DateValue('01/06/2003') AND "
               "DateValue(DataQso)<DateValue('01/02/2004')"
            << QStringList{"2"};
        QTest::newRow("DateValue of a column")
            << "SELECT DateValue(DataQso) FROM Log WHERE QsoNr=3" << QStringList{"2003-06-02"};
        QTest::newRow("DateValue between columns")
            << "SELECT count(*) FROM Log WHERE DateValue(DataQso)=DateValue(DataQso)" << QStringList{"5"};
        // The stored text of both first-day rows is earlier than midnight of the second day, so
        // exactly rows 1 and 2 qualify.
        QTest::newRow("stored date vs cvdate")
            << "SELECT count(*) FROM Log WHERE DataQso < cvdate('02/06/2003')" << QStringList{"2"};
        // The pieces, in order, are ab, ef, bcd, ef, 3, two blanks, ÀB, cd, x, y and z. UCase is
        // expected to raise the accented letter as well.
        QTest::newRow("text functions")
            << "SELECT Left('abcdef',2) || Right('abcdef',2) || Mid('abcdef',2,3) || Mid('abcdef',5) || Len('abc') || "
               "'[' || Space(2) || ']' || UCase('àb') || LCase('CD') || Trim('  x  ') || LTrim(' y') || RTrim('z ')"
            << QStringList{"abefbcdef3[  ]ÀBcdxyz"};
        // Val reads the leading number and skips blanks, so the three parts give 12.5, 0 and 10,
        // which add up to 22.5.
        QTest::newRow("Val") << "SELECT Val(' 12.5abc') + Val('x') + Val('1 0')" << QStringList{"22.5"};
        // Str is expected to put a blank in front of a non-negative number and to drop the zero
        // before the decimal point.
        QTest::newRow("Str") << "SELECT Str(5) || '|' || Str(-3) || '|' || Str(0.5)" << QStringList{" 5|-3| .5"};
        QTest::newRow("IIf") << "SELECT IIf(QslRicevuta,'C','W') FROM Log WHERE Call='F5ABC'" << QStringList{"C"};
        QTest::newRow("left concatenation in C++ form")
            << "SELECT substr(Country||'     ',1,5)||'Italia' FROM Log WHERE QsoNr=1" << QStringList{"I    Italia"};
        // The subquery finds row 2 as the highest ik2abc row up to 5, and the outer Call='IK2ABC'
        // still matches it without regard to case, so the count is 1.
        QTest::newRow("qmgr subquery") << "SELECT count(*) FROM Log WHERE Call='IK2ABC' and QsoNr=(select max(QsoNr) "
                                          "from Log where Call='ik2abc' and QsoNr<=5)"
                                       << QStringList{"1"};
        QTest::newRow("quotes doubled") << "SELECT 'it''s'" << QStringList{"it's"};
    }

    void selects()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, expected);
        QCOMPARE(column(*d, sql), expected);
    }

    // Compared values leave the text as numbered parameters; other literals stay.
    void parameters_data()
    {
        // Each row gives a statement, the text translate() should produce, and the values it
        // should collect in place of the literals.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("translated");
        QTest::addColumn<QVariantList>("params");
        // Compared literals become ?1, ?2 and so on from left to right, and text comparisons gain
        // COLLATE NOCASE. Trailing blanks of an equality value are dropped ('IK2ABC  ' becomes
        // "IK2ABC"), and integers are collected as qlonglong.
        QTest::newRow("text and number")
            << "select Call from Log where Call='IK2ABC  ' and Banda=' 20 m' and QsoNr<>12"
            << "select Call from Log where Call=?1 COLLATE NOCASE and Banda=?2 COLLATE NOCASE and QsoNr<>?3"
            << QVariantList{"IK2ABC", " 20 m", 12LL};
        // In a range comparison the value keeps its trailing blank, and a literal on the left of
        // the operator is collected the same way.
        QTest::newRow("range keeps blanks")
            << "SELECT * FROM Log WHERE Call>='I ' AND 2003<[Zona CQ]"
            << "SELECT * FROM Log WHERE Call>=?1 COLLATE NOCASE AND ?2<[Zona CQ]" << QVariantList{"I ", 2003LL};
        QTest::newRow("subquery") << "select mgr from qmgr where call='K1' and active=(select max(active) from qmgr "
                                     "where call='K1' and active<=2024)"
                                  << "select mgr from qmgr where call=?1 COLLATE NOCASE and active=(select max(active) "
                                     "from qmgr where call=?2 COLLATE NOCASE and active<=?3)"
                                  << QVariantList{"K1", "K1", 2024LL};
        // The SET value, the decimal 14.5 and True, which becomes the literal (-1), stay in the
        // text. Only the text compared with Call becomes a parameter.
        QTest::newRow("assignment, True, fraction, order and limit stay")
            << "UPDATE Log SET Note='x' WHERE QslRicevuta=True AND Frequenza>14.5 AND Call='A'"
            << "UPDATE Log SET Note='x' WHERE QslRicevuta=(-1) AND Frequenza>14.5 AND Call=?1 COLLATE NOCASE"
            << QVariantList{"A"};
        QTest::newRow("select list and limit") << "SELECT 'a', Call FROM Log ORDER BY 2 LIMIT 1"
                                               << "SELECT 'a', Call FROM Log ORDER BY 2 LIMIT 1" << QVariantList{};
        QTest::newRow("pattern keeps its literal") << "SELECT * FROM Log WHERE Note LIKE '*ab*'"
                                                   << "SELECT * FROM Log WHERE Note LIKE '*ab*'" << QVariantList{};
        // With no WHERE values to collect, the comparison inside CHECK still gains the collation.
        QTest::newRow("table definition")
            << "CREATE TABLE t (a TEXT CHECK (a <> 'x'))"
            << "CREATE TABLE t (a TEXT CHECK (a <> 'x' COLLATE NOCASE))" << QVariantList{};
        // A statement with its own ? placeholders has no literals collected, though its text
        // comparison still gets the collation.
        QTest::newRow("parameters of its own")
            << "SELECT * FROM Log WHERE Call=? AND Banda='2'"
            << "SELECT * FROM Log WHERE Call=? AND Banda='2' COLLATE NOCASE" << QVariantList{};
    }
    void parameters()
    {
        QFETCH(QString, sql);
        QFETCH(QString, translated);
        QFETCH(QVariantList, params);
        QVariantList got;
        // The collected values come back through the third argument. The second is passed empty
        // here.
        QCOMPARE(db::dialect::translate(sql, {}, &got), translated);
        QCOMPARE(got, params);
    }

    // Statements that differ in their values alone share one prepared statement
    // and still give each their own rows.
    void sameShapeOtherValues()
    {
        // The four queries differ only in their values. Each result belongs to its own values,
        // which shows that the values bound for one run do not carry over into the next. The first
        // excludes QsoNr 2 and finds row 1, and the second excludes 1 and finds row 2.
        QCOMPARE(column(*d, "SELECT Banda FROM Log WHERE Call='ik2abc' AND QsoNr<>2 ORDER BY QsoNr"),
                 QStringList{"  2 m"});
        QCOMPARE(column(*d, "SELECT Banda FROM Log WHERE Call='IK2ABC' AND QsoNr<>1 ORDER BY QsoNr"),
                 QStringList{" 70cm"});
        QCOMPARE(column(*d, "SELECT Banda FROM Log WHERE Call='F5ABC  ' AND QsoNr<>0 ORDER BY QsoNr"),
                 QStringList{"  2 m"});
        // A value that matches nothing gives an empty list, not the rows of the previous run.
        QCOMPARE(column(*d, "SELECT Banda FROM Log WHERE Call='nobody' AND QsoNr<>0 ORDER BY QsoNr"), QStringList{});
        d->execute("UPDATE Log SET Note='seen' WHERE Call='DL1XYZ' AND [Zona CQ]=14");
        // G4ABC lies in zone 14, so this update touches no row. recordsAffected must report 0 for
        // this statement, not the 1 row of the update before it.
        d->execute("UPDATE Log SET Note='seen' WHERE Call='G4ABC' AND [Zona CQ]=15");
        QCOMPARE(d->recordsAffected(), 0);
        QCOMPARE(column(*d, "SELECT Call FROM Log WHERE Note='seen'"), QStringList{"DL1XYZ"});
    }

    void writes()
    {
        // Trailing blanks in a written value are stored. The '|' appended below shows both of
        // them.
        d->execute("UPDATE Log SET Note='abc  ' WHERE Call='G4ABC'");
        QCOMPARE(scalar(*d, "SELECT Note || '|' FROM Log WHERE Call='G4ABC'").toString(), QString("abc  |"));
        d->execute("UPDATE Log SET QslRicevuta=True, QslInviata=True WHERE Call='G4ABC'");
        // True is stored as -1, so two set flags add up to -2.
        QCOMPARE(scalar(*d, "SELECT QslRicevuta + QslInviata FROM Log WHERE Call='G4ABC'").toInt(), -2);
        // The form with "*" is accepted and removes the one DL row, which leaves 4.
        d->execute("DELETE * FROM Log WHERE Country='DL'");
        QCOMPARE(scalar(*d, "SELECT count(*) FROM Log").toInt(), 4);
        d->execute("delete from Log");
        QCOMPARE(scalar(*d, "SELECT count(*) FROM Log").toInt(), 0);
    }

    void errors_data()
    {
        // Each statement must raise db::DbError when column() reads it, not return an empty or
        // partial answer.
        QTest::addColumn<QString>("sql");
        QTest::newRow("date typed in part")
            << "SELECT count(*) FROM Log WHERE DateValue(DataQso)>=DateValue('1_/__/____')";
        QTest::newRow("unclosed [ in pattern") << "SELECT count(*) FROM Log WHERE Call LIKE '[ab'";
        QTest::newRow("unknown column") << "SELECT Nothing FROM Log";
    }

    void errors()
    {
        QFETCH(QString, sql);
        QVERIFY_THROWS_EXCEPTION(db::DbError, column(*d, sql));
    }

    // The prefix pattern is served by the Locator index, not by a scan.
    void likePrefixUsesIndex()
    {
        // The statement is translated here because queryPlan skips the dialect layer. The plan
        // must use an index and must not scan Log.
        const QString plan =
            queryPlan(*d, db::dialect::translate("select Call from Log where Locator like 'JN45*' and Banda='  2 m'"));
        QVERIFY2(plan.contains("USING INDEX"), qPrintable(plan));
        QVERIFY2(!plan.contains("SCAN Log"), qPrintable(plan));
    }

    // A locator head of four characters or more is sought in the square index
    // together with the band and the QSL state, as the status lookups ask.
    void squareLookupUsesSquareIndex()
    {
        // The plan must name the SquareBanda index with Banda and QslRicevuta as equality terms,
        // so that the square head, band and status are all sought through the index.
        const QString plan = queryPlan(
            *d,
            db::dialect::translate(
                "select Call from Log where Locator like 'jn45*' and QslRicevuta=true and Banda='  2 m' and QsoNr<>7"));
        QVERIFY2(plan.contains("Log.SquareBanda") && plan.contains("Banda=? AND QslRicevuta=?"), qPrintable(plan));
    }

    // Whatever index serves a LIKE, it selects the rows the pattern alone selects.
    void likeKeepsAnswers_data()
    {
        // Patterns cover heads shorter and longer than four characters, wildcards inside and after
        // the head, mixed case, the empty pattern and a square absent from most rows.
        QTest::addColumn<QString>("pattern");
        QTest::newRow("square") << "JN45*";
        QTest::newRow("square, lower case") << "jn45*";
        QTest::newRow("square, mixed case") << "Jn45*";
        QTest::newRow("field") << "JN*";
        QTest::newRow("one letter") << "j*";
        QTest::newRow("five characters") << "JN45A*";
        QTest::newRow("whole locator") << "jn45cd";
        QTest::newRow("whole locator and more") << "JN45CD*";
        QTest::newRow("wildcard after the square") << "JN45?D";
        QTest::newRow("digit class after the square") << "JN45#*";
        QTest::newRow("wildcard inside the square") << "JN4?*";
        QTest::newRow("square with a blank") << "JN4 *";
        QTest::newRow("everything") << "*";
        QTest::newRow("empty pattern") << "";
        QTest::newRow("unknown square") << "KP20*";
    }

    void likeKeepsAnswers()
    {
        QFETCH(QString, pattern);
        // Replaces the five fixture rows with a grid made to probe the edges of the LIKE index.
        d->execute("DELETE FROM Log", true);
        // Locators shorter than, equal to and longer than a square, with blanks, mixed case and
        // the empty text. Each is stored on both bands with both QSL states, which gives 16 × 2 ×
        // 2 = 64 rows.
        const QStringList locators = {"JN45AB", "jn45cd", "Jn45Ef", "JN45",   "JN4",  "JN",    "jn",     "",
                                      "JN45 A", "JN4 AA", "JN46AA", "JO45AB", "jn45", "JN451", "JN45CD", "KP20"};
        const QStringList bands = {"  2 m", " 70cm"};
        int n = 0;
        for (const QString& loc : locators)
            for (const QString& band : bands)
                for (int qsl : {0, -1}) {
                    ++n;
                    // The zero-padded counter fills both %1 places, then band and locator fill %2
                    // and %3, and qsl fills %4.
                    d->execute(QString("INSERT INTO Log (DataQso,Call,Banda,Locator,QslRicevuta) VALUES "
                                       "('2005-01-01 10:%1:00','C%1','%2','%3',%4)")
                                   .arg(n, 2, 10, QChar('0'))
                                   .arg(band, loc)
                                   .arg(qsl),
                               true);
                }
        // One more row with a NULL locator, which no pattern may match, not even "*".
        d->execute("INSERT INTO Log (DataQso,Call,Banda,Locator) VALUES ('2005-01-02 10:00:00','NUL','  2 m',NULL)",
                   true);

        // The rows the pattern itself selects, read without any condition the
        // layer could serve from an index.
        const db::LikePattern like(pattern);
        // The expected answers are read with no WHERE at all and filtered in C++ by LikePattern,
        // so no index can have a hand in them. The filters mirror the three SQL statements below.
        QStringList all, confirmedOn2m, anyOn2mButOne;
        auto rs = d->openSnapshot("SELECT QsoNr, Locator, Banda, QslRicevuta FROM Log ORDER BY QsoNr");
        for (; !rs->eof(); rs->moveNext()) {
            if (rs->value(1).isNull() || !like.matches(rs->value(1).toString())) continue;
            const QString nr = rs->value(0).toString();
            const bool on2m = rs->value(2).toString() == "  2 m";
            all << nr;
            if (on2m && rs->value(3).toInt() != 0) confirmedOn2m << nr;
            // Excludes whichever row has QsoNr 3, as the third query's QsoNr<>3 does.
            if (on2m && nr != "3") anyOn2mButOne << nr;
        }
        const QString q = "SELECT QsoNr FROM Log WHERE Locator like '" + pattern + "'";
        // The same pattern alone, then together with the status and band terms that bring in the
        // square index. Each must return exactly the rows filtered above.
        QCOMPARE(column(*d, q + " ORDER BY QsoNr"), all);
        QCOMPARE(column(*d, q + " and QslRicevuta=true and Banda='  2 m' ORDER BY QsoNr"), confirmedOn2m);
        QCOMPARE(column(*d, q + " and Banda='  2 m' and QsoNr<>3 ORDER BY QsoNr"), anyOn2mButOne);
    }

    // A date condition on the stored column is served by its index.
    void dateRangeUsesIndex()
    {
        // DateValue on the stored column must be rewritten into a condition the DataQso index can
        // serve. The plan must name an index and the column.
        const QString plan = queryPlan(
            *d, db::dialect::translate("SELECT * FROM Log WHERE DateValue(DataQso)>=DateValue('01/06/2003') AND "
                                       "DateValue(DataQso)<=DateValue('02/06/2003')"));
        QVERIFY2(plan.contains("USING INDEX") && plan.contains("DataQso"), qPrintable(plan));
    }

    void likePattern_data()
    {
        // Checks LikePattern directly, with no database involved.
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("match");
        // The brackets hold a list of E, dot and S, so a value must contain one of those three
        // characters to match.
        QTest::newRow("bracket is a list") << "*[E.S.]*"
                                           << "abc" << false;
        QTest::newRow("list member") << "*[E.S.]*"
                                     << "xSy" << true;
        // "[[]" is a list holding only "[", so the rest of the pattern must follow a literal
        // bracket.
        QTest::newRow("literal bracket") << "*[[]E.S.]*"
                                         << "x[E.S.]y" << true;
        QTest::newRow("star in list") << "a[*]b"
                                      << "a*b" << true;
        // The first "ab" is followed by "y", so the matcher must go back and try the later "abcd"
        // that ends the value.
        QTest::newRow("backtracking") << "*ab*cd"
                                      << "xabyabcd" << true;
        QTest::newRow("empty pattern") << ""
                                       << "" << true;
        QTest::newRow("only star") << "*"
                                   << "" << true;
        QTest::newRow("question needs a char") << "a?"
                                               << "a" << false;
        QTest::newRow("digit") << "IK#"
                               << "IKX" << false;
        // Case folding is expected to cover accented letters as well.
        QTest::newRow("accented case") << "è*"
                                       << "ÈRA" << true;
    }

    void likePattern()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, value);
        QFETCH(bool, match);
        QCOMPARE(db::LikePattern(pattern).matches(value), match);
    }

    // Blanks only for the engine's comparisons; any white space for typed
    // search fields.
    void trailingTrims_data()
    {
        // withoutTrailingBlanks removes only spaces and stops at the first other character.
        // withoutTrailingWhiteSpace removes tabs and line ends as well.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("blanks");
        QTest::addColumn<QString>("whiteSpace");
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        QTest::newRow("only blanks") << "   "
                                     << ""
                                     << "";
        QTest::newRow("trailing blanks") << "I  "
                                         << "I"
                                         << "I";
        QTest::newRow("leading and inner kept") << " 2 m "
                                                << " 2 m"
                                                << " 2 m";
        QTest::newRow("tab and line end") << "20M\t\r\n"
                                          << "20M\t\r\n"
                                          << "20M";
        // The text ends in a tab, so the blank trim removes nothing.
        QTest::newRow("blank before tab") << "I \t"
                                          << "I \t"
                                          << "I";
        QTest::newRow("tab before blank") << "I\t "
                                          << "I\t"
                                          << "I";
    }

    void trailingTrims()
    {
        QFETCH(QString, text);
        QFETCH(QString, blanks);
        QFETCH(QString, whiteSpace);
        QCOMPARE(db::withoutTrailingBlanks(text), blanks);
        QCOMPARE(db::withoutTrailingWhiteSpace(text), whiteSpace);
    }

    void dateText_data()
    {
        // The ISO text parseDateText should yield, or empty where it should find no date.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("iso");
        QTest::newRow("stored") << "2024-05-01 10:20:30"
                                << "2024-05-01 10:20:30";
        QTest::newRow("date only") << "2024-05-01"
                                   << "2024-05-01 00:00:00";
        QTest::newRow("d/m/y") << "1/5/2024"
                               << "2024-05-01 00:00:00";
        // The two-digit year is expected to read as 2024, and a time after the date is kept.
        QTest::newRow("dd/mm/yy") << "01/05/24 7:05"
                                  << "2024-05-01 07:05:00";
        // The same rule must read 95 as 1995.
        QTest::newRow("two-digit year 1900s") << "31/12/95"
                                              << "1995-12-31 00:00:00";
        // April has no 31st day, so no date is expected, not a rolled-over one.
        QTest::newRow("no 31 April") << "31/04/2024"
                                     << "";
        QTest::newRow("masked empty") << "__/__/____"
                                      << "";
        QTest::newRow("text") << "ieri"
                              << "";
    }

    void dateText()
    {
        QFETCH(QString, text);
        QFETCH(QString, iso);
        const auto dt = db::parseDateText(text);
        // An empty QString stands for "no date", so rows expecting no parse compare against "".
        QCOMPARE(dt ? db::toIsoText(*dt) : QString(), iso);
    }

    // A time that the local clock skipped in spring keeps its text.
    void dateInDaylightSavingGap()
    {
        // Saves TZ so that it can be restored or unset at the end, then sets a zone with a spring
        // gap. tzset makes the C library read the new value.
        const QByteArray oldTz = qgetenv("TZ");
        qputenv("TZ", "Europe/Rome");
        tzset();
        const auto dt = db::parseDateText("2024-03-31 02:30:00");
        QVERIFY(dt && dt->isValid());
        // The time falls in the skipped hour, and its text must come back unchanged, not moved an
        // hour forward.
        QCOMPARE(db::toIsoText(*dt), QString("2024-03-31 02:30:00"));
        if (oldTz.isEmpty()) qunsetenv("TZ");
        else qputenv("TZ", oldTz);
        tzset();
    }
};

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDialect)
#include "tst_dialect.moc"
