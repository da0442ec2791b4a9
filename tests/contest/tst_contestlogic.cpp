// The rules of contest logging without windows: the entry's checks, the note
// tags, the duplicate and serial queries on a small contest, the QSOs that
// follow their header, the drag of the duplicate-check window.
#include "common/SharedState.h"
#include "contest/CheckCallContest.h"
#include "contest/ContestCondition.h"
#include "contest/ContestQsoRecord.h"
#include "contest/ContestRecord.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"

#include <QtTest>

using namespace vesk;
using namespace vesk::contest;

namespace {

// Tests the window-free contest functions against the database the seams install, seeded with the
// six kQsos rows before every test. Covered here: date text, the entry's refusal messages, note
// tags and how they split back, the duplicate and last-QSO queries, scoring, storing and reading
// one row, moving and deleting a contest's QSOs, number text and the drag arithmetic. init
// installs the seams before running the INSERT, because the insert goes through MainDatabase. The
// counts asserted below, such as two rows left out of six, rely on each test starting from exactly
// these rows. Most tests are table-driven: a _data method lists the cases, and its test changes
// one field of a known-good entry and compares one result.
const QString k2m = QStringLiteral("  2 m");
// The bands carry leading blanks, exactly as the seeded rows store them. The queries under test
// receive these strings as they are, so the constants must keep the padding.
const QString k70 = QStringLiteral(" 70cm");

// Serials 1..4 on 2 m (IK2AAA twice), one on 70 cm and one the day after.
const char* const kQsos =
    "INSERT INTO [Contest Qso] (DataContest,Banda,ProgrDato,Call,Giorno,Modo,Locator) VALUES "
    "('2024-05-04 00:00:00','  2 m',3,'IK2AAA',4,'CW','JN45LL'),"
    "('2024-05-04 00:00:00','  2 m',1,'I1BBB',4,'USB','JN45LL'),"
    "('2024-05-04 00:00:00','  2 m',4,'ik2aaa',5,'FM','JN45LL'),"
    "('2024-05-04 00:00:00','  2 m',2,'I''4QT',4,'USB','JN45LL'),"
    "('2024-05-04 00:00:00',' 70cm',9,'I1CCC',4,'SSB','JN45LL'),"
    "('2024-05-05 00:00:00','  2 m',12,'I1CCC',5,'SSB','JN45LL')";

// Returns an entry that passes every check. refusals and dayMustExistInItsMonth each break a
// single field of it, so a refusal can only come from that field.
QsoEntry goodEntry()
{
    QsoEntry e;
    e.giorno = "4";
    e.qtr = "14:05";
    e.call = "IK2AAA";
    e.qrkD = e.qrkR = "59";
    e.progrD = "5";
    e.progrR = "17";
    e.locator = "JN45LL";
    return e;
}

}  // namespace

class TestContestLogic : public QObject {
    Q_OBJECT

    test::Seams seams;

private slots:
    void init()
    {
        // The seams come first, since MainDatabase is only reachable once they are installed.
        seams.install();
        MainDatabase->execute(QLatin1String(kQsos));
    }
    void cleanup() { seams.remove(); }

    void dateTextRoundTrip()
    {
        // Contest dates are written day/month/year with a two-digit day and month. Parsing also
        // accepts unpadded digits, but the year-first order gives an invalid QDate.
        const QDate d(2024, 5, 4);
        QCOMPARE(contestDateText(d), QStringLiteral("04/05/2024"));
        QCOMPARE(contestDateFromText(contestDateText(d)), d);
        QCOMPARE(contestDateFromText("4/5/2024"), d);
        QVERIFY(!contestDateFromText("2024-05-04").isValid());
    }

    // The first failing check names the field; blanks come before ranges.
    void refusals_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // An empty field name leaves the entry untouched, and an untouched entry must produce an
        // empty refusal.
        QTest::newRow("all fine") << ""
                                  << ""
                                  << "";
        QTest::newRow("no day") << "giorno"
                                << " "
                                << "Giorno obbligatorio";
        QTest::newRow("day 0") << "giorno"
                               << "0"
                               << "Giorno errato";
        QTest::newRow("day 32") << "giorno"
                                << "32"
                                << "Giorno errato";
        // Both the time box's mask placeholders and the bare colon count as blank, so the message
        // is the "obbligatorio" one.
        QTest::newRow("empty time mask") << "qtr"
                                         << "__:__"
                                         << "Qtr obbligatorio";
        QTest::newRow("time mask text") << "qtr"
                                        << ":"
                                        << "Qtr obbligatorio";
        // A time that is only partly typed is not blank; it is refused as wrong.
        QTest::newRow("time half typed") << "qtr"
                                         << "14:_"
                                         << "Qtr errato";
        // Hours must be 0 to 23 and minutes 0 to 59, so 24:00 and 23:60 are the first values
        // outside those ranges.
        QTest::newRow("time 24:00") << "qtr"
                                    << "24:00"
                                    << "Qtr errato";
        QTest::newRow("time 23:60") << "qtr"
                                    << "23:60"
                                    << "Qtr errato";
        QTest::newRow("no call") << "call"
                                 << "  "
                                 << "Call obbligatorio";
        // All four reports share one message, and a serial that is not a number counts as missing
        // rather than wrong.
        QTest::newRow("no serial sent") << "progrD"
                                        << ""
                                        << "Rapporti obbligatori";
        QTest::newRow("serial not a number") << "progrD"
                                             << "1a"
                                             << "Rapporti obbligatori";
        QTest::newRow("no serial received") << "progrR"
                                            << " "
                                            << "Rapporti obbligatori";
        QTest::newRow("no report sent") << "qrkD"
                                        << ""
                                        << "Rapporti obbligatori";
        QTest::newRow("no report received") << "qrkR"
                                            << ""
                                            << "Rapporti obbligatori";
        QTest::newRow("short locator") << "locator"
                                       << "JN45L"
                                       << "Locator errato";
        // An empty locator gets "errato", not "obbligatorio". So does a five-character locator or
        // one whose first letters are out of range.
        QTest::newRow("no locator") << "locator"
                                    << ""
                                    << "Locator errato";
        QTest::newRow("bad locator") << "locator"
                                     << "ZZ45LL"
                                     << "Locator errato";
    }
    void refusals()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QsoEntry e = goodEntry();
        // boxes and names are parallel arrays. A data row's field must be one of these eight names
        // so that indexOf picks the matching pointer.
        QString* boxes[] = {&e.giorno, &e.qtr, &e.call, &e.progrD, &e.progrR, &e.qrkD, &e.qrkR, &e.locator};
        const QStringList names = {"giorno", "qtr", "call", "progrD", "progrR", "qrkD", "qrkR", "locator"};
        if (!field.isEmpty()) *boxes[names.indexOf(field)] = value;
        QCOMPARE(entryRefusal(e), message);
    }

    // A contest may cross a month end: a day before the start day falls in
    // the next month.
    void dayMustExistInItsMonth_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QString>("giorno");
        QTest::addColumn<QString>("message");
        // In a 30-day month, day 31 is refused whether the contest starts on the 1st or on the
        // 30th.
        QTest::newRow("31 June") << QDate(2024, 6, 1) << "31"
                                 << "Giorno errato";
        QTest::newRow("31 June, contest from 30 June") << QDate(2024, 6, 30) << "31"
                                                       << "Giorno errato";
        // Day 1 is smaller than start day 30, so it is read as the 1st of the next month, and that
        // day exists.
        QTest::newRow("1 July, contest from 30 June") << QDate(2024, 6, 30) << "1"
                                                      << "";
        QTest::newRow("31 May") << QDate(2024, 5, 31) << "31"
                                << "";
        // Day 29 of February passes only in a leap year. The same start in a common year refuses
        // it.
        QTest::newRow("29 February, leap year") << QDate(2024, 2, 28) << "29"
                                                << "";
        QTest::newRow("29 February") << QDate(2023, 2, 28) << "29"
                                     << "Giorno errato";
        // A day before the start day in December rolls into January of the next year.
        QTest::newRow("31 December into January") << QDate(2024, 12, 31) << "1"
                                                  << "";
    }
    void dayMustExistInItsMonth()
    {
        QFETCH(QDate, start);
        QFETCH(QString, giorno);
        QFETCH(QString, message);
        QsoEntry e = goodEntry();
        e.giorno = giorno;
        // The second argument is the contest's start date; the day number is resolved into a month
        // against it.
        QCOMPARE(entryRefusal(e, start), message);
    }

    // A default QsoEntry is blank in every field. The day is checked first, so only the day is
    // named.
    void emptyEntryNamesTheDayFirst() { QCOMPARE(entryRefusal(QsoEntry{}), QStringLiteral("Giorno obbligatorio")); }

    void noteTags_data()
    {
        QTest::addColumn<QString>("exc");
        QTest::addColumn<int>("duplicateOf");  // 0: none
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("note");
        // With no exchange and no duplicate, the note is just the trimmed text.
        QTest::newRow("plain") << "" << 0 << " tnx "
                               << "tnx";
        // A duplicate adds "Qso doppio (n) " in front of the text, where n is the serial of the
        // QSO already worked.
        QTest::newRow("duplicate") << "" << 2 << "tnx"
                                   << "Qso doppio (2) tnx";
        // The exchange is trimmed into an "[Exc=...]" tag. It goes before the duplicate mark, as
        // the "both" row shows.
        QTest::newRow("exchange") << " VR " << 0 << "tnx"
                                  << "[Exc=VR]tnx";
        QTest::newRow("both") << "VR" << 12 << "tnx"
                              << "[Exc=VR]Qso doppio (12) tnx";
        // A blank exchange writes no tag, so blank text leaves an empty note.
        QTest::newRow("blank exchange") << "  " << 0 << ""
                                        << "";
    }
    void noteTags()
    {
        QFETCH(QString, exc);
        QFETCH(int, duplicateOf);
        QFETCH(QString, text);
        QFETCH(QString, note);
        // A 0 in the table means no duplicate and is passed as an empty optional.
        const auto dup = duplicateOf ? std::optional<qint64>(duplicateOf) : std::nullopt;
        QCOMPARE(taggedNote(exc, dup, text), note);
        // What is stored splits back into the exchange and the bare text.
        const NoteParts parts = splitNote(note);
        // Splitting the stored note gives back the trimmed exchange and text, never the duplicate
        // mark.
        QCOMPARE(parts.exc, exc.trimmed());
        QCOMPARE(parts.text, text.trimmed());
    }

    // Notes whose tags piled up in earlier saves lose them all; the first
    // exchange is the one the scoring would have read.
    void splitPiledTags_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("exc");
        QTest::addColumn<QString>("text");
        // Every leading tag and mark is stripped. The first exchange tag is kept and the second is
        // dropped.
        QTest::newRow("piled") << "[Exc=RM][Exc=VT]Qso doppio (1) Qso doppio (1) ciao"
                               << "RM"
                               << "ciao";
        // A duplicate mark before the tag is stripped just the same.
        QTest::newRow("mark before tag") << "Qso doppio (3) [Exc=MI]x"
                                         << "MI"
                                         << "x";
        // Only the exact "[Exc=" spelling is a tag; any other bracket text stays as note text.
        QTest::newRow("hint spelling is text") << "[Exch=MI]"
                                               << ""
                                               << "[Exch=MI]";
        // A tag after some text is not at the start, so it stays part of the text.
        QTest::newRow("tag inside text stays") << "ciao [Exc=MI]"
                                               << ""
                                               << "ciao [Exc=MI]";
    }
    void splitPiledTags()
    {
        QFETCH(QString, note);
        QFETCH(QString, exc);
        QFETCH(QString, text);
        const NoteParts parts = splitNote(note);
        QCOMPARE(parts.exc, exc);
        QCOMPARE(parts.text, text);
    }

    void duplicates_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("band");
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("except");  // -1: none
        QTest::addColumn<int>("serial");  // 0: no duplicate
        // Two rows on this day and band share the call in different letter case, with serials 3
        // and 4. The query is expected to answer 3.
        QTest::newRow("first row of two") << "04/05/2024" << k2m << "IK2AAA" << -1 << 3;
        QTest::newRow("case and blanks ignored") << "04/05/2024" << k2m << " ik2aaa " << -1 << 3;
        // The except serial leaves out the QSO being edited, so it is never its own duplicate.
        // Excluding 3 leaves 4.
        QTest::newRow("itself left out") << "04/05/2024" << k2m << "IK2AAA" << 3 << 4;
        QTest::newRow("only itself") << "04/05/2024" << k2m << "I1BBB" << 1 << 0;
        // The apostrophe in the call must reach the query intact for serial 2 to be found.
        QTest::newRow("quote in the call") << "04/05/2024" << k2m << "I'4QT" << -1 << 2;
        // The same call on another band, or on the next day's contest, is not a duplicate.
        QTest::newRow("other band") << "04/05/2024" << k70 << "IK2AAA" << -1 << 0;
        QTest::newRow("other day") << "05/05/2024" << k2m << "IK2AAA" << -1 << 0;
        QTest::newRow("new call") << "04/05/2024" << k2m << "I9ZZZ" << -1 << 0;
    }
    void duplicates()
    {
        QFETCH(QString, date);
        QFETCH(QString, band);
        QFETCH(QString, call);
        QFETCH(int, except);
        QFETCH(int, serial);
        // A -1 in the table means no serial to leave out.
        const auto found =
            duplicateSerial(*MainDatabase, date, band, call, except < 0 ? std::nullopt : std::optional<qint64>(except));
        // An empty result is compared as 0, which matches the table's "no duplicate".
        QCOMPARE(found.value_or(0), qint64(serial));
    }

    void lastQsoOfAContest()
    {
        // The last QSO is the one with the highest serial, not the last one inserted: serial 4 was
        // the third insert. Its day and mode come back with it.
        const auto last = lastQso(*MainDatabase, "04/05/2024", k2m);
        QVERIFY(last);
        QCOMPARE(last->serial, qint64(4));
        QCOMPARE(last->giorno, QStringLiteral("5"));
        QCOMPARE(last->modo, QStringLiteral("FM"));
        // A band with no rows gives an empty result.
        QVERIFY(!lastQso(*MainDatabase, "04/05/2024", QStringLiteral("  6 m")));
    }

    // Distance from the contest locator; a duplicate scores nothing.
    void outcome_data()
    {
        QTest::addColumn<QString>("contestLocator");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("exc");
        QTest::addColumn<int>("qrb");
        QTest::addColumn<int>("punti");
        QTest::addColumn<QString>("note");
        // A new call scores points equal to its distance from the contest locator, 484 in this
        // case.
        QTest::newRow("new call") << "JN61FW"
                                  << "I9ZZZ"
                                  << "" << 484 << 484 << "tnx";
        // When the contest locator equals the entry's, the test expects a distance and score of 1,
        // not 0.
        QTest::newRow("other origin") << "JN45LL"
                                      << "I9ZZZ"
                                      << "" << 1 << 1 << "tnx";
        // A duplicate keeps its distance but scores 0, and its note is marked with the earlier
        // serial, 2.
        QTest::newRow("duplicate") << "JN61FW"
                                   << "I'4QT"
                                   << "" << 484 << 0 << "Qso doppio (2) tnx";
        // Here the exchange is tagged in the case it was given; only the entry window upper-cases
        // what is typed.
        QTest::newRow("exchange") << "JN61FW"
                                  << "I9ZZZ"
                                  << "mi" << 484 << 484 << "[Exc=mi]tnx";
    }
    void outcome()
    {
        QFETCH(QString, contestLocator);
        QFETCH(QString, call);
        QFETCH(QString, exc);
        QFETCH(int, qrb);
        QFETCH(int, punti);
        QFETCH(QString, note);
        QsoEntry e = goodEntry();
        e.call = call;
        e.exc = exc;
        // The leading blank shows that the note is trimmed before it is tagged.
        e.note = " tnx";
        // The database is passed so the duplicate lookup can run on this date and band.
        const QsoOutcome o = qsoOutcome(*MainDatabase, "04/05/2024", k2m, contestLocator, e);
        QCOMPARE(o.qrb, qrb);
        QCOMPARE(o.punti, punti);
        QCOMPARE(o.note, note);
    }

    // Every field of a stored QSO reads back into the same boxes.
    void storeAndRead()
    {
        // Opens the QSOs of a contest day that has no rows yet, so addNew appends the only row.
        auto rs = MainDatabase->openDynaset(QStringLiteral("SELECT * FROM [Contest Qso] WHERE ") +
                                            contestCondition(QStringLiteral("06/05/2024"), k2m));
        QsoEntry e = goodEntry();
        e.qtr = "07:05";
        e.exc = "VR";
        e.note = "tnx";
        e.qsl = true;
        // Aggregate order is qrb, punti, note, as the stored row's Qrb 123 and Punti 0 confirm.
        const QsoOutcome o{123, 0, taggedNote(e.exc, 12, e.note)};
        rs->addNew();
        // storeQso fills the new row between addNew and update, and only update writes it.
        storeQso(*rs, "06/05/2024", k2m, e, o);
        rs->update();
        // The row is read straight from the file. The date becomes a full timestamp, the checked
        // Qsl is stored as -1 and the unchecked InLog as 0.
        QCOMPARE(
            test::fileRows(seams.folder->dbPath(),
                           "SELECT DataContest,Banda,ProgrDato,Qtr,Call,Giorno,QrkDato,QrkRicevuto,ProgrRicevuto,"
                           "Locator,Note,Qrb,Punti,Qsl,InLog FROM [Contest Qso] WHERE DataContest LIKE '2024-05-06%'"),
            QStringList{"2024-05-06 00:00:00|  2 m|5|07:05|IK2AAA|4|59|59|17|JN45LL|[Exc=VR]Qso doppio (12) "
                        "tnx|123|0|-1|0"});
        rs->moveFirst();
        // readQso splits the note back, so the exchange and the bare note return separately.
        const QsoEntry back = readQso(*rs);
        QCOMPARE(back.qtr, e.qtr);
        QCOMPARE(back.exc, e.exc);
        QCOMPARE(back.note, e.note);
        QCOMPARE(back.progrR, e.progrR);
        QVERIFY(back.qsl);
        QVERIFY(!back.inLog);
    }

    void qsosFollowTheirHeader()
    {
        const ContestKey from{QDate(2024, 5, 4), k2m}, to{QDate(2024, 6, 1), QStringLiteral("  4 m")};
        // Every QSO of the from date and band is rekeyed to the to date and band. The 70 cm row of
        // the same day and the next day's row are left alone.
        moveContestQsos(*MainDatabase, from, to);
        auto count = [](const QString& where) {
            return MainDatabase->openSnapshot(QStringLiteral("SELECT count(*) FROM [Contest Qso] WHERE ") + where)
                ->value(0)
                .toInt();
        };
        // The four 2 m QSOs of the contest day moved, and none remain under the old key.
        QCOMPARE(count(contestCondition(to.date, to.band)), 4);
        QCOMPARE(count(contestCondition(from.date, from.band)), 0);
        QCOMPARE(count(contestCondition(from.date, k70)), 1);
        deleteContestQsos(*MainDatabase, to);
        // Deleting the target contest removes those four, leaving 2 of the 6 seeded rows.
        QCOMPARE(count("1=1"), 2);
    }

    void numbersAsShown_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");
        // A null value shows as 0, and a whole number drops its decimals.
        QTest::newRow("null") << QVariant() << "0";
        QTest::newRow("decimal") << QVariant(144.3) << "144.3";
        QTest::newRow("whole") << QVariant(10.0) << "10";
        QTest::newRow("big") << QVariant(10368.2) << "10368.2";
    }
    void numbersAsShown()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        QCOMPARE(numberText(stored), shown);
        // Parsing the shown text and showing it again yields the same text.
        QCOMPARE(numberText(storedNumber(shown)), shown);
    }

    void typedNumbersAsStored()
    {
        // storedNumber reads a leading number and ignores the text after it. Leading blanks are
        // skipped, and no number gives 0.
        QCOMPARE(storedNumber("144.3 MHz"), 144.3);
        QCOMPARE(storedNumber("abc"), 0.0);
        QCOMPARE(storedNumber(" 12"), 12.0);
    }

    void dragKeepsThePointerOnItsSpot()
    {
        // The result moves the first point by the third point minus the second: (25,1)-(10,5) =
        // (15,-4), so (100,200) becomes (115,196). With no movement it stays put.
        QCOMPARE(dragTarget(QPoint(100, 200), QPoint(10, 5), QPoint(25, 1)), QPoint(115, 196));
        QCOMPARE(dragTarget(QPoint(100, 200), QPoint(10, 5), QPoint(10, 5)), QPoint(100, 200));
    }
};

VESK_TEST_MAIN(TestContestLogic)
#include "tst_contestlogic.moc"
