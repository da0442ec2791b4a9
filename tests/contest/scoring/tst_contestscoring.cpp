// The contest tally, the statistics window and the EDI file, on contests
// written into the tables: the worked five-QSO contest under each set of
// multiplier flags, duplicates, exchanges, a call without a country, a
// contest that crosses a month end, and the file read back with a reader of
// the REG1TEST format.
#include "ContestFixture.h"
#include "common/SharedState.h"
#include "contest/ContestCondition.h"
#include "contest/Edi.h"
#include "contest/Scoring.h"
#include "contest/StatContest.h"
#include "platform/file/WholeFile.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowRegistry.h"
#include "support/FaultyDisk.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"
#include "ui_StatContest.h"

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QtTest>

using namespace vesk;
using namespace vesk::contest;
using fixture::Qso;

// A table column of the multiplier flags.
Q_DECLARE_METATYPE(vesk::contest::Multipliers)

namespace {

// A contest file as an organiser's reader sees it (REG1TEST: a header of
// key=value lines, [Remarks], then [QSORecords;n] and n records of 15 fields).
struct Reg1Test {
    QString error;
    QMap<QString, QString> header;
    QStringList remarks;
    int declared = -1;
    QList<QStringList> records;
};

Reg1Test readReg1Test(const QByteArray& bytes)
{
    Reg1Test f;
    if (!bytes.endsWith("\r\n")) f.error = "last line not ended by CR LF";
    const QString text = QString::fromLatin1(bytes);
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeLast();
    for (const QString& l : lines)
        if (l.contains(u'\n') || l.contains(u'\r')) f.error = "bare line break in: " + l;
    if (lines.value(0) != "[REG1TEST;1]") f.error = "not a REG1TEST file";
    int i = 1;
    for (; i < lines.size() && lines[i] != "[Remarks]"; ++i) {
        const int eq = lines[i].indexOf(u'=');
        if (eq != 5) f.error = "bad header line: " + lines[i];
        f.header.insert(lines[i].left(eq), lines[i].mid(eq + 1));
    }
    for (++i; i < lines.size() && !lines[i].startsWith("[QSORecords;"); ++i) f.remarks << lines[i];
    if (i >= lines.size()) {
        f.error = "no QSO section";
        return f;
    }
    f.declared = lines[i].mid(12).chopped(1).toInt();
    for (++i; i < lines.size(); ++i) {
        const QStringList r = lines[i].split(u';');
        if (r.size() != 15) f.error = "record without 15 fields: " + lines[i];
        if (!QDate::fromString("20" + r[0], "yyyyMMdd").isValid()) f.error = "bad record date: " + lines[i];
        if (!QRegularExpression("^\\d{4}$").match(r.value(1)).hasMatch()) f.error = "bad time: " + lines[i];
        f.records << r;
    }
    if (f.declared != f.records.size()) f.error = "record count differs from the section head";
    return f;
}

const QStringList kGolden = {
    "[REG1TEST;1]",
    "TName=Test VHF",
    "TDate=20080504;20080505",
    "PCall=I0ABC",
    "PWWLo=JN61FW",
    "PExch=",
    "PAdr1=MONTE CAVO (RM)",
    "PAdr2=",
    "PSect=SINGLE",
    "PBand=144 MHz",
    "PClub=",
    "RName=I0ABC",
    "RAdr1=VIA ROMA 1",
    "RAdr2=",
    "RPoCo=",
    "RCity=ROMA",
    "RCoun=Italy",
    "RPhon=",
    "RHBBS=",
    "MOpe1=",
    "MOpe2=",
    "STXEq=FT-736R",
    "SPowe=50",
    "SRXEq=FT-736R",
    "SAnte=2X9 EL",
    "SAntH=950",
    "CQSOs=4;1",
    "CQSOP=885",
    "CWWLs=4;0;4",
    "CWWLB=0",
    "CExcs=2;0;1",
    "CExcB=0",
    "CDXCs=3;0;3",
    "CDXCB=0",
    "CToSc=6195",
    "CODXC=S51AB;JN76AA;471",
    "[Remarks]",
    "tnx",
    "[QSORecords;5]",
    "080504;1005;IK0AAA;1;59;0001;59;0005;RM;JN62AA;36;N;N;N;",
    "080504;1020;9A2AA;1;59;0002;59;0012;;JN75AB;370;;N;N;",
    "080504;1100;S51AB;1;59;0003;57;0003;VT;JN76AA;471;N;N;N;",
    "080504;2350;IZ0XYZ;1;59;0004;59;0040;;JN61GX;8;;N;;",
    "080505;0015;IK0AAA;1;59;0005;59;0009;RM;JN62AA;0;;;;D",
};

QStringList column(const QString& sql)
{
    QStringList out;
    db::Statement s = MainDatabase->prepare(sql);
    while (s.step()) out << s.text(0);
    out.sort(Qt::CaseInsensitive);
    return out;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestContestScoring : public QObject {
    Q_OBJECT
    test::Seams seams;

    QString folderPath() const { return seams.folder->path(); }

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

    void readsTheNote_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<bool>("duplicate");
        QTest::newRow("tag") << "[Exc=RM]"
                             << "RM" << false;
        QTest::newRow("tag then duplicate") << "[Exc=RM]Qso doppio (1) "
                                            << "RM" << true;
        QTest::newRow("duplicate alone") << "Qso doppio (12) "
                                         << "" << true;
        QTest::newRow("bracket before the tag only") << "]x[Exc=AB"
                                                     << "" << false;
        QTest::newRow("bracket before and after") << "a]b[Exc=AB]c"
                                                  << "AB" << false;
        QTest::newRow("first tag wins") << "[Exc=MI] [Exc=TO]"
                                        << "MI" << false;
        QTest::newRow("other case is no mark") << "qso DOPPIO [exc=RM]"
                                               << "" << false;
        QTest::newRow("empty") << ""
                               << "" << false;
    }
    void readsTheNote()
    {
        QFETCH(QString, exchange);
        QFETCH(bool, duplicate);
        QFETCH(QString, note);
        QCOMPARE(exchangeOf(note), exchange);
        QCOMPARE(isDuplicate(note), duplicate);
    }

    void datesAcrossAMonthEnd_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<int>("day");
        QTest::addColumn<QDate>("date");
        QTest::newRow("same day") << QDate(2008, 5, 4) << 4 << QDate(2008, 5, 4);
        QTest::newRow("next day") << QDate(2008, 5, 4) << 5 << QDate(2008, 5, 5);
        QTest::newRow("into the next month") << QDate(2008, 5, 31) << 1 << QDate(2008, 6, 1);
        QTest::newRow("into the next year") << QDate(2008, 12, 31) << 2 << QDate(2009, 1, 2);
        QTest::newRow("no 31st in April") << QDate(2008, 4, 30) << 31 << QDate();
        QTest::newRow("no day 0") << QDate(2008, 5, 4) << 0 << QDate();
        QTest::newRow("a week into the next month") << QDate(2008, 5, 29) << 5 << QDate(2008, 6, 5);
        QTest::newRow("eight days on") << QDate(2008, 5, 29) << 6 << QDate();
        QTest::newRow("the day before the start") << QDate(2024, 6, 29) << 28 << QDate();
    }
    void datesAcrossAMonthEnd()
    {
        QFETCH(QDate, date);
        QFETCH(QDate, start);
        QFETCH(int, day);
        QCOMPARE(qsoDate(start, day), date);
    }

    void talliesTheWorkedContest_data()
    {
        QTest::addColumn<Multipliers>("kinds");
        QTest::addColumn<qint64>("multiplier");
        QTest::addColumn<double>("score");
        QTest::addColumn<qint64>("average");
        QTest::newRow("squares and countries") << Multipliers{true, true, false} << qint64(7) << 6195.0 << qint64(1239);
        QTest::newRow("none") << Multipliers{} << qint64(1) << 885.0 << qint64(177);
        QTest::newRow("exchanges") << Multipliers{false, false, true} << qint64(2) << 1770.0 << qint64(354);
        QTest::newRow("squares") << Multipliers{true, false, false} << qint64(4) << 3540.0 << qint64(708);
        QTest::newRow("all three") << Multipliers{true, true, true} << qint64(9) << 7965.0 << qint64(1593);
    }
    void talliesTheWorkedContest()
    {
        QFETCH(qint64, multiplier);
        QFETCH(double, score);
        QFETCH(qint64, average);
        QFETCH(Multipliers, kinds);
        fixture::addQsos(fixture::workedExample());
        // Another band and another day stay out of it.
        fixture::addQso({1, 4, "10:00", "S51ZZ", 59, 59, 1, "JN86AA", "[Exc=XX]", 900, 900}, fixture::kDate, " 70cm");
        fixture::addQso({1, 5, "10:00", "S51ZZ", 59, 59, 1, "JN86AA", "[Exc=XX]", 900, 900}, QDate(2008, 5, 5));

        const ContestScore s = ScoreContest(*MainDatabase, fixture::kDateText, fixture::kBand, kinds);
        QCOMPARE(s.TotaleQso, 5);
        QCOMPARE(s.QsoValidi, 4);
        QCOMPARE(s.QrbTotale, 921.0);
        QCOMPARE(s.PuntiTotali, 885.0);
        QCOMPARE(s.QrbMax, 471.0);
        QCOMPARE(s.QsoMaxQrb, qint64(3));
        QCOMPARE(s.CallMaxQrb, QStringLiteral("S51AB"));
        QCOMPARE(s.LocatorMaxQrb, QStringLiteral("JN76AA"));
        QCOMPARE(s.NrSquare, qint64(4));
        QCOMPARE(s.NrCountry, qint64(3));
        QCOMPARE(s.NrExch, qint64(2));
        QCOMPARE(s.Moltiplicatore, multiplier);
        QCOMPARE(s.PunteggioTotale, score);
        QCOMPARE(averagePoints(s), average);
        QCOMPARE(column("SELECT WWL FROM ContestWWL"), QStringList({"JN61", "JN62", "JN75", "JN76"}));
        QCOMPARE(column("SELECT Country FROM ContestDXC"), QStringList({"9A", "I", "S5"}));
        QCOMPARE(column("SELECT Exc FROM ContestExc"), QStringList({"RM", "VT"}));
    }

    void talliesEdgeCases()
    {
        // All duplicates: no valid QSO and no points, the distances still add up.
        fixture::addQsos({{1, 4, "10:00", "IK0AAA", 59, 59, 1, "JN62AA", "Qso doppio (1) ", 36, 0},
                          {2, 4, "10:01", "IK0BBB", 59, 59, 2, "JN62AB", "Qso doppio (2) ", 40, 0}});
        ContestScore s = ScoreContest(*MainDatabase, fixture::kDateText, fixture::kBand, {true, true, true});
        QCOMPARE(s.QsoValidi, 0);
        QCOMPARE(s.PunteggioTotale, 0.0);
        QCOMPARE(s.QrbTotale, 76.0);
        // Duplicates count toward the multipliers all the same.
        QCOMPARE(s.NrSquare, qint64(1));
        QCOMPARE(s.NrCountry, qint64(1));

        MainDatabase->execute("DELETE FROM [Contest Qso]");
        // A tie on the longest distance: the first keeps it. Exchanges differing in
        // case are one; a Null note is a valid QSO; no tag means no exchange.
        fixture::addQsos({{1, 4, "10:00", "IZ0AAA", 59, 59, 1, "JN62AA", "[Exc=rm]", 300, 300},
                          {2, 4, "10:01", "IZ0BBB", 59, 59, 2, "JN62BB", "[Exc=RM]", 300, 300},
                          {3, 4, "10:02", "IZ0CCC", 59, 59, 3, "JN63AA", QVariant(), 100, 400}});
        s = ScoreContest(*MainDatabase, fixture::kDateText, fixture::kBand, {false, true, true});
        QCOMPARE(s.QsoMaxQrb, qint64(1));
        QCOMPARE(s.CallMaxQrb, QStringLiteral("IZ0AAA"));
        QCOMPARE(s.QsoValidi, 3);
        QCOMPARE(s.NrExch, qint64(1));
        QCOMPARE(s.NrCountry, qint64(0));  // IZ0 has no country
        QCOMPARE(s.NrSquare, qint64(2));
        QCOMPARE(s.Moltiplicatore, qint64(1));  // countries count, none found; exchanges count: 1
        QCOMPARE(s.PunteggioTotale, 1000.0);
        QCOMPARE(averagePoints(s), qint64(333));

        // Only exchanges count and no note carries a tag: multiplier 1.
        MainDatabase->execute("UPDATE [Contest Qso] SET Note=''");
        s = ScoreContest(*MainDatabase, fixture::kDateText, fixture::kBand, {false, false, true});
        QCOMPARE(s.NrExch, qint64(0));
        QCOMPARE(s.Moltiplicatore, qint64(1));
    }

    void statisticsWindowShowsTheTally_data()
    {
        QTest::addColumn<bool>("squares");
        QTest::addColumn<bool>("countries");
        QTest::addColumn<bool>("exchanges");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("squares and countries")
            << true << true << false << QStringList{"5", "921", "6195", "1239", "471", "3", "4", "3", ""};
        QTest::newRow("none") << false << false << false
                              << QStringList{"5", "921", "885", "177", "471", "3", "", "", ""};
        QTest::newRow("exchanges") << false << false << true
                                   << QStringList{"5", "921", "1770", "354", "471", "3", "", "", "2"};
    }
    void statisticsWindowShowsTheTally()
    {
        QFETCH(bool, squares);
        QFETCH(bool, countries);
        QFETCH(bool, exchanges);
        QFETCH(QStringList, fields);
        fixture::addQsos(fixture::workedExample());
        registerContestScoring();
        ContestDate = fixture::kDateText;
        ContestBanda = fixture::kBand;
        ContestMoltSquare = squares;
        ContestMoltCountry = countries;
        ContestMoltExch = exchanges;
        QStringList shown;
        QString title;
        ui::setModalHandler([&](QWidget* w) {
            auto* s = qobject_cast<StatContest*>(w);
            QVERIFY(s);
            title = s->windowTitle();
            for (QLineEdit* f : {s->ui->TotaleQso, s->ui->QrbTotale, s->ui->PunteggioTotale, s->ui->MediaPunti,
                                 s->ui->QrbMax, s->ui->QsoMaxQrb, s->ui->NrSquare, s->ui->NrCountry, s->ui->NrExch}) {
                QVERIFY(f->isReadOnly());
                shown << f->text();
            }
            for (QLabel* l : s->findChildren<QLabel*>()) QVERIFY2(l->buddy(), qPrintable(l->objectName()));
            QVERIFY(!s->ui->cmExit->toolTip().isEmpty());
            s->ui->cmExit->click();
        });
        showStatContest();
        QCOMPARE(title, QStringLiteral("Statistiche Contest"));
        QCOMPARE(shown, fields);
        QVERIFY(seams.messages->shown.isEmpty());
    }

    void statisticsOfAnEmptyContestShowNothing()
    {
        MainDatabase->execute("INSERT INTO ContestWWL VALUES ('JN45')");
        registerContestScoring();
        ContestDate = fixture::kDateText;
        ContestBanda = fixture::kBand;
        int shownWindows = 0;
        ui::setModalHandler([&](QWidget*) { ++shownWindows; });
        showStatContest();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(shownWindows, 0);
        QVERIFY(seams.messages->shown.isEmpty());
        QVERIFY(!ui::WindowRegistry::instance().sharedIfLoaded(kStatContest));
        QCOMPARE(column("SELECT WWL FROM ContestWWL"), QStringList{"JN45"});
    }

    // The statistics by keyboard: Escape, or Tab to the exit key and Space,
    // closes the window, and the next opening counts afresh.
    void statisticsByKeyboard_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("Escape") << QKeySequence(Qt::Key_Escape);
        QTest::newRow("Shift+Tab to Exit, Space")
            << QKeySequence(QKeyCombination(Qt::SHIFT | Qt::Key_Backtab), QKeyCombination(Qt::Key_Space));
    }
    void statisticsByKeyboard()
    {
        QFETCH(QKeySequence, keys);
        fixture::addQsos(fixture::workedExample());
        registerContestScoring();
        ContestDate = fixture::kDateText;
        ContestBanda = fixture::kBand;
        QStringList totals;
        ui::setModalHandler([&](QWidget* w) {
            auto* s = qobject_cast<StatContest*>(w);
            QPointer<StatContest> up = s;
            totals << s->ui->TotaleQso->text();
            s->show();
            test::activate(s);
            for (int i = 0; i < keys.count(); ++i)
                QTest::keySequence(QApplication::focusWidget(), QKeySequence(keys[i]));
            QVERIFY(!up || !up->isVisible());
        });
        showStatContest();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!ui::WindowRegistry::instance().sharedIfLoaded(kStatContest));
        MainDatabase->execute(QStringLiteral("DELETE FROM [Contest Qso] WHERE ProgrDato=5"));
        showStatContest();
        ui::setModalHandler({});
        QCOMPARE(totals, (QStringList{"5", "4"}));
    }

    void writesTheGoldenFile_data()
    {
        QTest::addColumn<int>("flags");  // 1 squares, 2 countries, 4 exchanges
        QTest::addColumn<bool>("bandKnown");
        QTest::addColumn<bool>("distances");
        QTest::addColumn<QStringList>("changed");  // "n:text", lines counted from 1
        QTest::newRow("worked example") << 3 << true << true << QStringList{};
        QTest::newRow("no box ticked") << 0 << true << true
                                       << QStringList{"29:CWWLs=4;0;1", "31:CExcs=2;0;1", "33:CDXCs=3;0;1",
                                                      "35:CToSc=885"};
        QTest::newRow("only squares") << 1 << true << true
                                      << QStringList{"29:CWWLs=4;0;4", "31:CExcs=2;0;1", "33:CDXCs=3;0;1",
                                                     "35:CToSc=3540"};
        QTest::newRow("only exchanges") << 4 << true << true
                                        << QStringList{"29:CWWLs=4;0;1", "31:CExcs=2;0;2", "33:CDXCs=3;0;1",
                                                       "35:CToSc=1770"};
        QTest::newRow("band not in UserRTX") << 3 << false << true << QStringList{"10:PBand="};
        QTest::newRow("every distance 0") << 3 << true << false << QStringList{"36:CODXC=;;0"};
    }
    void writesTheGoldenFile()
    {
        QFETCH(bool, bandKnown);
        QFETCH(bool, distances);
        QFETCH(QStringList, changed);
        QFETCH(int, flags);
        fixture::addQsos(fixture::workedExample());
        if (!bandKnown) MainDatabase->execute("DELETE FROM UserRTX");
        if (!distances) MainDatabase->execute("UPDATE [Contest Qso] SET Qrb=0");
        HeaderValues h = fixture::exampleHeader();
        h.moltSquare = flags & 1;
        h.moltCountry = flags & 2;
        h.moltExch = flags & 4;

        QStringList expected = kGolden;
        for (const QString& c : changed) expected[c.section(u':', 0, 0).toInt() - 1] = c.section(u':', 1);
        const EdiOutcome out = ExportContest(h);
        QCOMPARE(out.status, EdiOutcome::Written);
        QCOMPARE(out.path, seams.folder->file("I0ABC.txt"));
        QCOMPARE(fileBytes(out.path), (expected.join("\r\n") + "\r\n").toLatin1());
        // The operator is told where the file is.
        QCOMPARE(seams.messages->texts(),
                 QStringList{"File del contest scritto:\n" + QDir::toNativeSeparators(out.path)});
        QCOMPARE(seams.messages->shown[0].icon, ui::Icon::Information);
        // The work tables hold what a tally leaves.
        QCOMPARE(column("SELECT WWL FROM ContestWWL"), QStringList({"JN61", "JN62", "JN75", "JN76"}));
        QCOMPARE(column("SELECT Exc FROM ContestExc"), QStringList({"RM", "VT"}));
    }

    void fileReadsBackAsReg1Test()
    {
        // A contest of 31 May into 1 June: 10 QSOs, 2 duplicates, a portable call,
        // an exchange holding ";", serials of one and of five digits.
        const QDate start(2008, 5, 31);
        fixture::addHeader(start);
        std::vector<Qso> qsos;
        for (int i = 1; i <= 7; ++i)
            qsos.push_back({i, 31, QStringLiteral("2%1:00").arg(i % 4), QStringLiteral("S51A%1").arg(i), 59, 59, i,
                            QStringLiteral("JN7%1AA").arg(i % 3), "", 100 + i, 100 + i});
        qsos.push_back({12345, 1, "00:15", "IK0AAA/P", 59, 59, 7, "JN62AA", "[Exc=A;B]", 36, 36});
        qsos.push_back({12346, 1, "00:30", "S51A1", 59, 59, 9, "JN71AA", "Qso doppio (1) ", 101, 0});
        qsos.push_back({12347, 1, "00:45", "S51A2", 59, 59, 10, "JN72AA", "Qso doppio (2) ", 102, 0});
        fixture::addQsos(qsos, start);

        HeaderValues h = fixture::exampleHeader();
        h.date = start;
        h.call = QStringLiteral("IK5ABC/P");
        h.note = QStringLiteral("  prima riga\r\nseconda riga  ");
        h.name = QStringLiteral("Contest di primavera è €");
        const EdiOutcome out = ExportContest(h);
        QCOMPARE(out.path, seams.folder->file("IK5ABC_P.txt"));
        const QByteArray bytes = fileBytes(out.path);
        QVERIFY(bytes.contains("TName=Contest di primavera \xE8 \x80\r\n"));
        const Reg1Test f = readReg1Test(bytes);
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        QCOMPARE(f.header.value("TDate"), QStringLiteral("20080531;20080601"));
        QCOMPARE(f.header.value("CQSOs"), QStringLiteral("8;1"));
        QCOMPARE(f.declared, 10);
        QCOMPARE(f.remarks, QStringList({"prima riga", "seconda riga"}));
        int duplicates = 0;
        for (const QStringList& r : f.records) duplicates += r[14] == "D";
        QCOMPARE(duplicates, 2);
        QCOMPARE(f.records[0][0], QStringLiteral("080531"));
        const QStringList portable = f.records[7];
        QCOMPARE(portable[0], QStringLiteral("080601"));
        QCOMPARE(portable[2], QStringLiteral("IK0AAA/P"));
        QCOMPARE(portable[5], QStringLiteral("12345"));
        QCOMPARE(portable[7], QStringLiteral("0007"));
        QCOMPARE(portable[8], QStringLiteral("A,B"));
        QCOMPARE(portable[11], QStringLiteral("N"));
        // The duplicates bring nothing new.
        QCOMPARE(f.records[9].mid(11), QStringList({"", "", "", "D"}));
    }

    // Contest robots read PBand by its REG1TEST name.
    void bandNames_data()
    {
        QTest::addColumn<QString>("band");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<QString>("pband");
        QTest::newRow("6 m") << "  6 m" << 50.15 << "50 MHz";
        QTest::newRow("4 m") << "  4 m" << 70.2 << "70 MHz";
        QTest::newRow("2 m") << "  2 m" << 144.3 << "144 MHz";
        QTest::newRow("70 cm") << " 70cm" << 432.2 << "432 MHz";
        QTest::newRow("23 cm") << " 23cm" << 1296.2 << "1,3 GHz";
        QTest::newRow("13 cm") << " 13cm" << 2320.2 << "2,3 GHz";
        QTest::newRow("9 cm") << "  9cm" << 3400.1 << "3,4 GHz";
        QTest::newRow("6 cm") << "  6cm" << 5760.1 << "5,7 GHz";
        QTest::newRow("3 cm") << "  3cm" << 10368.1 << "10 GHz";
        QTest::newRow("1.2 cm") << "1.2cm" << 24048.1 << "24 GHz";
        QTest::newRow("outside the contest bands") << " 10 m" << 28.5 << "28 MHz";
    }
    void bandNames()
    {
        QFETCH(QString, band);
        QFETCH(double, frequency);
        QFETCH(QString, pband);
        MainDatabase->execute("DELETE FROM UserRTX");
        db::Statement rtx = MainDatabase->prepare("INSERT INTO UserRTX (Banda,Frequenza) VALUES (?1,?2)");
        rtx.bind(1, band).bind(2, frequency);
        rtx.exec();
        fixture::addQsos(fixture::workedExample(), fixture::kDate, band);
        HeaderValues h = fixture::exampleHeader();
        h.band = band;
        const Reg1Test f = readReg1Test(fileBytes(ExportContest(h).path));
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        QCOMPARE(f.header.value("PBand"), pband);
        QCOMPARE(f.records.size(), 5);
    }

    // Each record's mode code comes from its QSO's mode.
    void modeCodes()
    {
        const QList<QPair<QString, QString>> modes = {
            {"SSB", "1"},  {"USB", "1"},  {"lsb", "1"}, {"CW", "2"},  {"AM", "5"}, {"FM", "6"},
            {"RTTY", "7"}, {"SSTV", "8"}, {"ATV", "9"}, {"FT8", "0"}, {"", "0"},
        };
        std::vector<Qso> qsos;
        for (int i = 0; i < modes.size(); ++i) {
            Qso q{i + 1,
                  4,
                  QStringLiteral("10:%1").arg(i, 2, 10, QChar(u'0')),
                  QStringLiteral("IK0AA%1").arg(i),
                  59,
                  59,
                  i + 1,
                  "JN62AA",
                  "",
                  36,
                  36};
            q.modo = modes[i].first;
            qsos.push_back(q);
        }
        fixture::addQsos(qsos);
        const Reg1Test f = readReg1Test(fileBytes(ExportContest(fixture::exampleHeader()).path));
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        QStringList written, expected;
        for (const QStringList& r : f.records) written << r[2] + ':' + r[3];
        for (int i = 0; i < modes.size(); ++i) expected << QStringLiteral("IK0AA%1:").arg(i) + modes[i].second;
        QCOMPARE(written, expected);
    }

    // Pasted line breaks and remarks that look like section heads: the file
    // keeps its three sections, whatever the header holds.
    void headerTextCannotStartASection()
    {
        fixture::addQsos(fixture::workedExample());
        HeaderValues h = fixture::exampleHeader();
        h.name = QStringLiteral("Marconi 2024\r\n[QSORecords;1]\r\n");
        h.qth = QStringLiteral("ROMA\n[Remarks]");
        h.stationQth = QStringLiteral("MONTE\rCAVO");
        h.category = QStringLiteral("SINGLE\n");
        h.note = QStringLiteral("[QSORecords;7]\n  [Remarks]\nriga [tre]");
        const QByteArray bytes = fileBytes(ExportContest(h).path);
        const Reg1Test f = readReg1Test(bytes);
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        QCOMPARE(f.header.value("TName"), QStringLiteral("Marconi 2024  [QSORecords;1]  "));
        QCOMPARE(f.header.value("RCity"), QStringLiteral("ROMA [Remarks]"));
        QCOMPARE(f.header.value("PAdr1"), QStringLiteral("MONTE CAVO (RM)"));
        QCOMPARE(f.header.value("PSect"), QStringLiteral("SINGLE "));
        QCOMPARE(f.remarks, QStringList({"(QSORecords;7]", "  (Remarks]", "riga [tre]"}));
        QCOMPARE(f.declared, 5);
        QStringList sections;
        for (const QString& line : QString::fromLatin1(bytes).split("\r\n"))
            if (line.trimmed().startsWith(u'[')) sections << line;
        QCOMPARE(sections, QStringList({"[REG1TEST;1]", "[Remarks]", "[QSORecords;5]"}));
    }

    void fileNameKeepsInsideTheFolder_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("name");
        QTest::newRow("portable") << "IK5ABC/P"
                                  << "IK5ABC_P.txt";
        QTest::newRow("climbing out") << "../../etc/x"
                                      << "______etc_x.txt";
        QTest::newRow("backslash and dots") << "..\\I0A.B"
                                            << "___I0A_B.txt";
        QTest::newRow("dash kept") << "I0-ABC"
                                   << "I0-ABC.txt";
        QTest::newRow("accented letter") << "IÀ0"
                                         << "I_0.txt";
    }
    void fileNameKeepsInsideTheFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, call);
        QCOMPARE(ediFileName(call), name);
    }

    void noQsoWritesNoFile()
    {
        const QString path = seams.folder->file("I0ABC.txt");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old\r\n");
        old.close();
        const EdiOutcome out = ExportContest(fixture::exampleHeader());
        QCOMPARE(out.status, EdiOutcome::NoQso);
        QCOMPARE(fileBytes(path), QByteArray("old\r\n"));
        QVERIFY(seams.messages->shown.isEmpty());
    }

    void exportingTwiceGivesTheSameFile()
    {
        fixture::addQsos(fixture::workedExample());
        settings::save("Contest", "RPoCo", "00040");
        const QString path = ExportContest(fixture::exampleHeader()).path;
        const QByteArray first = fileBytes(path);
        QVERIFY(first.contains("\r\nRPoCo=00040\r\n"));
        QCOMPARE(fileBytes(ExportContest(fixture::exampleHeader()).path), first);
    }

    void unwritableFileShowsAMessage()
    {
        fixture::addQsos(fixture::workedExample());
        // A folder where the file should be: the write fails.
        QVERIFY(QDir(folderPath()).mkdir("I0ABC.txt"));
        const EdiOutcome out = ExportContest(fixture::exampleHeader());
        QCOMPARE(out.status, EdiOutcome::Failed);
        QCOMPARE(seams.messages->shown.size(), 1);
        QVERIFY(seams.messages->shown[0].text.startsWith("File del contest non scritto"));
        QCOMPARE(seams.messages->shown[0].icon, ui::Icon::Critical);
    }

    // The disk refuses the file or the log's work table: the older file
    // stays byte for byte, nothing is left beside it, and the message says
    // what happened and what to do.
    void refusedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("step");  // -1: the database cannot create its journal
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("message");
        const QString full = "Impossibile salvare: il disco è pieno (%1). Liberare spazio e riprovare.";
        QTest::newRow("full while writing") << int(file::Step::Write) << ENOSPC << full;
        QTest::newRow("full when synced") << int(file::Step::Sync) << ENOSPC << full;
        QTest::newRow("folder takes no new file")
            << int(file::Step::Create) << EACCES
            << "Impossibile salvare: non si può scrivere nella cartella del file (%1). Controllare i permessi della "
               "cartella e riprovare.";
        QTest::newRow("log folder takes no journal")
            << -1 << 0
            << "Impossibile salvare: non si può scrivere nella cartella del database (%2). Controllare i permessi "
               "della cartella e riprovare.";
    }
    void refusedWriteKeepsTheOldFile()
    {
        QFETCH(int, step);
        QFETCH(int, error);
        QFETCH(QString, message);
        fixture::addQsos(fixture::workedExample());
        const QString path = seams.folder->file("I0ABC.txt");
        const QByteArray old(4873, 'e');
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        std::unique_ptr<test::WriteFault> fault;
        if (step < 0) fault = std::make_unique<test::WriteFault>(test::WriteFault::CantCreate, *MainDatabase);
        else file::setFaultForTest(file::Step(step), error);
        const EdiOutcome out = ExportContest(fixture::exampleHeader());
        fault.reset();
        file::setFaultForTest(file::Step::Create, 0);
        QCOMPARE(out.status, EdiOutcome::Failed);
        QCOMPARE(seams.messages->shown.size(), 1);
        const QString expected = QString(message)
                                     .replace("%1", QDir::toNativeSeparators(path))
                                     .replace("%2", QDir::toNativeSeparators(MainDatabase->path()));
        QVERIFY2(seams.messages->shown[0].text.endsWith(expected), qPrintable(seams.messages->shown[0].text));
        QCOMPARE(fileBytes(path), old);
        QCOMPARE(QDir(folderPath()).entryList({"I0ABC*"}, QDir::Files), QStringList{"I0ABC.txt"});
    }
};

VESK_TEST_MAIN(TestContestScoring)
#include "tst_contestscoring.moc"
