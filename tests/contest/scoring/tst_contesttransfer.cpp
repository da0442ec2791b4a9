// Contest QSOs marked for the log copied into Log as the QSO list closes:
// the question, the field mapping, QSOs already in the log, dates across a
// month end, and failures that must leave the log and the marks untouched.
#include "ContestFixture.h"
#include "common/SharedState.h"
#include "contest/Transfer.h"
#include "platform/ui/Messages.h"
#include "support/FaultyDisk.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"

#include <QtTest>

using namespace vesk;
using namespace vesk::contest;
using fixture::Qso;

namespace {

// Checks TransferContestQso, which asks kQuestion and copies contest QSOs marked InLog into the
// Log table. Init seeds reference data and a contest header. Each test adds QSOs through the
// fixture and reads the results with test::fileRows on the database path, one '|'-joined string
// per row. The transfer helper sets the answer to the question before calling. FaultyDisk is
// installed once for the class, so single tests can switch on a write fault.
const QString kQuestion = QStringLiteral("Vuoi inserire i qso nel Log ?");

QStringList rows(const QString& sql) { return test::fileRows(MainDatabase->path(), sql); }

QStringList logRows()
{
    // ifnull turns NULLs into '-' so a missing value can be told from an empty string, as in
    // IZ0XYZ's empty Country. Rows come in QsoNr order.
    return rows(
        "SELECT DataQso,Call,ifnull(Qra,'-'),ifnull(Qth,'-'),ifnull(Provincia,'-'),Country,"
        "ifnull(Prefisso,'-'),ifnull(\"Zona CQ\",'-'),ifnull(\"Zona ITU\",'-'),ifnull(Continente,'-'),"
        "Locator,Qrb,Banda,Frequenza,Potenza,Modo,QrkDato,QrkRicevuto,QslDaInviare,Note "
        "FROM Log ORDER BY QsoNr");
}

// A marked flag reads -1 and a cleared one 0. Rows come in rowid order, the order in which the
// fixture added them.
QStringList marks() { return rows("SELECT Call,InLog,Qsl FROM \"Contest Qso\" ORDER BY rowid"); }

Qso marked(Qso q)
{
    q.inLog = true;
    return q;
}

}  // namespace

class TestContestTransfer : public QObject {
    Q_OBJECT
    test::Seams seams;

    // The contest name passed here is what each copied row carries in Note.
    TransferOutcome transfer(ui::Answer answer = ui::Answer::Yes)
    {
        seams.messages->answer(answer);
        return TransferContestQso(fixture::kDateText, fixture::kBand, QStringLiteral("Test VHF"));
    }

private slots:
    void initTestCase() { test::FaultyDisk::install(); }
    void init()
    {
        seams.install();
        ProgramFolder = seams.folder->path();
        fixture::seedReference();
        fixture::addHeader();
    }
    void cleanup() { seams.remove(); }

    void nothingMarkedAsksNothing()
    {
        // With no QSO marked, no question is asked and Log stays empty.
        fixture::addQsos(fixture::workedExample());
        QCOMPARE(transfer().status, TransferOutcome::NothingMarked);
        QVERIFY(seams.messages->shown.isEmpty());
        QVERIFY(logRows().isEmpty());
    }

    void answerNoKeepsTheMarks()
    {
        fixture::addQso(marked({1, 4, "10:05", "IK0AAA", 59, 59, 5, "JN62AA", "", 36, 36}));
        // Answering No leaves Log empty and keeps InLog at -1.
        QCOMPARE(transfer(ui::Answer::No).status, TransferOutcome::Declined);
        QCOMPARE(seams.messages->texts(), QStringList{kQuestion});
        QCOMPARE(seams.messages->shown[0].buttons, ui::Buttons::YesNo);
        QCOMPARE(seams.messages->shown[0].icon, ui::Icon::Question);
        QVERIFY(logRows().isEmpty());
        QCOMPARE(marks(), QStringList{"IK0AAA|-1|0"});
    }

    void copiesTheMarkedQsos()
    {
        // Two older Log rows for S51AB come first. The copied rows are read from index 2 via
        // mid(2), and the older row gives JANEZ rather than JOZE.
        MainDatabase->execute(
            "INSERT INTO Log (DataQso,Call,Qra,Qth,Provincia,Banda) VALUES "
            "('2007-01-02 10:00:00','S51AB','JANEZ','LJUBLJANA','LJ',' 20 m'),"
            "('2007-03-02 10:00:00','S51AB','JOZE','MARIBOR','MB',' 20 m')");
        Qso first = marked({1, 4, "10:05", "IK0AAA", 59, 59, 5, "JN62AA", "[Exc=RM]", 36, 36});
        first.qsl = true;
        Qso cw = marked({1234, 5, "00:15", "S51AB", 599, 579, 12, "JN76AA", "[Exc=VT]Qso doppio (3) ", 471, 0});
        cw.modo = "CW";
        Qso noMode = marked({3, 4, "23:50", "IZ0XYZ", 59, 59, 40, "JN61GX", "", 8, 8});
        noMode.modo = "";
        // 9A2AA is not marked, so three of the four QSOs are copied.
        fixture::addQsos({first, {2, 4, "10:20", "9A2AA", 59, 59, 12, "JN75AB", "", 370, 370}, cw, noMode});

        const TransferOutcome out = transfer();
        QCOMPARE(out.status, TransferOutcome::Done);
        QCOMPARE(out.copied, 3);
        QCOMPARE(seams.messages->texts(), QStringList{kQuestion});
        // The date is the header's month plus the QSO's day and time. QrkDato joins the report
        // with the three-digit serial ("59 001"). Qsl becomes QslDaInviare -1, country, prefix and
        // zones come from the reference data, and an empty mode turns into SSB.
        QCOMPARE(logRows().mid(2),
                 QStringList({"2008-05-04 10:05:00|IK0AAA|-|-|-|I|IK0|15|28|EU|JN62AA|36|  2 m|144.3|50.0|SSB|"
                              "59 001|59 005|-1|Test VHF",
                              // The oldest log QSO of the call gives the operator's data.
                              "2008-05-05 00:15:00|S51AB|JANEZ|LJUBLJANA|LJ|S5|S51|15|28|EU|JN76AA|471|  2 m|"
                              "144.3|50.0|CW|5991234|579012|0|Test VHF",
                              "2008-05-04 23:50:00|IZ0XYZ|-|-|-||-|-|-|-|JN61GX|8|  2 m|144.3|50.0|SSB|59 003|"
                              "59 040|0|Test VHF"}));
        // After Done, every mark is cleared, and Qsl as well: IK0AAA's was set and now reads 0.
        QCOMPARE(marks(), QStringList({"IK0AAA|0|0", "9A2AA|0|0", "S51AB|0|0", "IZ0XYZ|0|0"}));
        // Nothing left to offer.
        QCOMPARE(transfer().status, TransferOutcome::NothingMarked);
    }

    // The log window's Modo list is table Modi: a mode it lacks would be
    // lost on the QSO's first edit in the log.
    void modesComeFromModi_data()
    {
        QTest::addColumn<QString>("contestMode");
        QTest::addColumn<QString>("logMode");
        QTest::newRow("USB") << "USB"
                             << "SSB";
        QTest::newRow("LSB") << "LSB"
                             << "SSB";
        QTest::newRow("CW") << "CW"
                            << "CW";
        QTest::newRow("FM") << "FM"
                            << "FM";
        QTest::newRow("lower case") << "rtty"
                                    << "RTTY";
        QTest::newRow("blanks around") << " FT8 "
                                       << "FT8";
        QTest::newRow("not in Modi") << "Q65"
                                     << "SSB";
        QTest::newRow("empty") << ""
                               << "SSB";
    }
    // The mode written must exist in Modi. Sidebands become SSB, case is raised, blanks are
    // trimmed, and an unknown or empty mode falls back to SSB.
    void modesComeFromModi()
    {
        QFETCH(QString, contestMode);
        QFETCH(QString, logMode);
        Qso q = marked({1, 4, "10:05", "IK0AAA", 59, 59, 5, "JN62AA", "", 36, 36});
        q.modo = contestMode;
        fixture::addQso(q);
        QCOMPARE(transfer().status, TransferOutcome::Done);
        QCOMPARE(rows("SELECT Modo FROM Log"), QStringList{logMode});
        QCOMPARE(rows("SELECT count(*) FROM Modi WHERE Modo='" + logMode + "'"), QStringList{"1"});
    }

    // Sideband modes become SSB only when Modi lacks them.
    void sidebandKeptWhereModiListsIt()
    {
        // logMode takes the Modi list as an argument. With USB listed, "usb" stays USB, while LSB,
        // not listed, becomes SSB.
        QCOMPARE(logMode("usb", {"SSB", "USB", "CW"}), QStringLiteral("USB"));
        QCOMPARE(logMode("LSB", {"SSB", "USB", "CW"}), QStringLiteral("SSB"));
    }

    void crossesTheMonthEnd()
    {
        // With the header on 31 May, the QSO on day 1 is dated 2008-06-01, not 2008-05-01.
        const QDate start(2008, 5, 31);
        fixture::addHeader(start);
        fixture::addQsos({marked({1, 31, "23:55", "IK0AAA", 59, 59, 1, "JN62AA", "", 36, 36}),
                          marked({2, 1, "00:05", "IK0BBB", 59, 59, 2, "JN62AB", "", 36, 36})},
                         start);
        seams.messages->answer(ui::Answer::Yes);
        QCOMPARE(TransferContestQso("31/05/2008", fixture::kBand, "Test").copied, 2);
        QCOMPARE(rows("SELECT DataQso FROM Log ORDER BY QsoNr"),
                 QStringList({"2008-05-31 23:55:00", "2008-06-01 00:05:00"}));
    }

    void skipsQsosAlreadyInTheLog()
    {
        // A Log row at the same time and band whose call is only in lower case still counts as
        // present.
        MainDatabase->execute(
            "INSERT INTO Log (DataQso,Call,Banda,Note) VALUES "
            "('2008-05-04 10:20:00','9a2aa','  2 m','copied before')");
        fixture::addQsos({marked({1, 4, "10:05", "IK0AAA", 59, 59, 5, "JN62AA", "", 36, 36}),
                          marked({2, 4, "10:20", "9A2AA", 59, 59, 12, "JN75AB", "", 370, 370}),
                          // The same QSO marked twice in the list goes in once.
                          marked({3, 4, "10:05", "IK0AAA", 59, 59, 6, "JN62AA", "", 36, 0})});
        const TransferOutcome out = transfer();
        // The skipped QSOs are 9A2AA and the second IK0AAA. They lose their marks like the copied
        // one, and a second message reports both counts.
        QCOMPARE(out.copied, 1);
        QCOMPARE(out.skipped, 2);
        QCOMPARE(rows("SELECT Call,Note FROM Log ORDER BY QsoNr"),
                 QStringList({"9a2aa|copied before", "IK0AAA|Test VHF"}));
        QCOMPARE(seams.messages->shown.size(), 2);
        QCOMPARE(seams.messages->shown[1].text,
                 QStringLiteral("Qso inseriti nel Log: 1.\nQso già presenti nel Log, non inseriti: 2."));
        QCOMPARE(marks(), QStringList({"IK0AAA|0|0", "9A2AA|0|0", "IK0AAA|0|0"}));
    }

    void failureWritesNothing_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("message");
        QTest::newRow("insert refused") << "trigger"
                                        << "errore";
        QTest::newRow("header gone") << "header"
                                     << "non è più in archivio";
        QTest::newRow("day outside the month") << "day"
                                               << "giorno o un'ora non validi";
        QTest::newRow("time that is no time") << "time"
                                              << "giorno o un'ora non validi";
        QTest::newRow("disk full") << "disk"
                                   << "Impossibile salvare: il disco è pieno (";
        QTest::newRow("log folder takes no journal")
            << "journal"
            << "Impossibile salvare: non si può scrivere nella cartella del database (";
    }
    void failureWritesNothing()
    {
        QFETCH(QString, message);
        QFETCH(QString, cause);
        Qso third = marked({3, 5, "00:15", "IZ0XYZ", 59, 59, 40, "JN61GX", "", 8, 8});
        // Day 32 or time "25:99" makes only the third QSO invalid, after two valid ones, so any
        // row already written must be undone.
        if (cause == "day") third.day = 32;
        if (cause == "time") third.qtr = "25:99";
        fixture::addQsos({marked({1, 4, "10:05", "IK0AAA", 59, 59, 5, "JN62AA", "", 36, 36}),
                          marked({2, 4, "10:20", "9A2AA", 59, 59, 12, "JN75AB", "", 370, 370}), third});
        if (cause == "trigger")
            MainDatabase->executeScript(
                "CREATE TRIGGER refuse BEFORE INSERT ON Log WHEN NEW.Call='9A2AA' "
                "BEGIN SELECT RAISE(ABORT,'refused'); END;");
        if (cause == "header") MainDatabase->execute("DELETE FROM Contest");
        std::unique_ptr<test::WriteFault> fault;
        // The fault lives in a unique_ptr and is reset right after the transfer, so the checks
        // that follow read a working database.
        if (cause == "disk") fault = std::make_unique<test::WriteFault>(test::WriteFault::DiskFull, *MainDatabase);
        if (cause == "journal") fault = std::make_unique<test::WriteFault>(test::WriteFault::CantCreate, *MainDatabase);

        const TransferOutcome out = transfer();
        fault.reset();
        QCOMPARE(out.status, TransferOutcome::Failed);
        // Two messages: the question, then the error, which says the marks remain.
        QCOMPARE(seams.messages->shown.size(), 2);
        const auto& shown = seams.messages->shown[1];
        QVERIFY2(shown.text.contains(message), qPrintable(shown.text));
        QVERIFY(shown.text.contains("i qso restano segnati per il Log"));
        QCOMPARE(shown.icon, ui::Icon::Critical);
        QVERIFY(logRows().isEmpty());
        // The marks stay at -1 and no transaction is left open, so the failed transfer left
        // nothing behind.
        QCOMPARE(marks(), QStringList({"IK0AAA|-1|0", "9A2AA|-1|0", "IZ0XYZ|-1|0"}));
        QCOMPARE(MainDatabase->transactionDepth(), 0);
    }

    void reportFields_data()
    {
        QTest::addColumn<QVariant>("report");
        QTest::addColumn<QVariant>("serial");
        QTest::addColumn<QString>("field");
        QTest::newRow("two-digit report") << QVariant(59) << QVariant(7) << "59 007";
        QTest::newRow("three-digit report") << QVariant(599) << QVariant(12) << "599012";
        QTest::newRow("four-digit serial kept whole") << QVariant(59) << QVariant(1234) << "59 1234";
        QTest::newRow("no report") << QVariant() << QVariant(3) << "   003";
    }
    void reportFields()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, report);
        QFETCH(QVariant, serial);
        // The report is padded to three characters and the serial is zero-padded to three digits.
        // A four-digit serial is kept whole, and a missing report gives three blanks.
        QCOMPARE(logReport(report, serial), field);
    }
};

VESK_TEST_MAIN(TestContestTransfer)
#include "tst_contesttransfer.moc"
