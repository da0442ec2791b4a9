// The printed contest sheets on the recording printer (positions, page
// breaks, formats, boxes, the signature) and once as a PDF read back.
#include "ContestFixture.h"
#include "common/SharedState.h"
#include "contest/ContestSheets.h"
#include "platform/print/PdfPrinter.h"
#include "platform/print/RecordingPrinter.h"
#include "platform/ui/Messages.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"

#include <QProcess>
#include <QtTest>

using namespace vesk;
using namespace vesk::contest;
using fixture::Qso;
using print::RecordingPrinter;
using Kind = RecordingPrinter::Kind;

namespace {

// Drives the contest-sheet printer into a recording printer that keeps every drawing call, then
// finds texts, rectangles and pictures by page and position in millimetres to check the layout.
// Init sets the Italian locale as default before anything prints, so month names and grouped
// thousands come out as "maggio" and "1.234"; cleanup restores the C locale. The helpers below
// filter the recorded calls by kind. printOn calls printSheets directly, while PrintContest goes
// through the program's own printer, which leaves a PDF and operator messages. The last test reads
// that PDF back with pdftotext, so the tool must be on the path.
const QLocale kItalian(QLocale::Italian, QLocale::Italy);

// Text drawn at (x, y) on a page; "<none>" when nothing is there.
QString textAt(const RecordingPrinter& p, int page, double x, double y)
{
    // Positions are compared within 1e-9, so x and y must match the printed anchor exactly. The
    // first match on that page wins.
    for (const auto& c : p.of(Kind::Text))
        if (c.page == page && qAbs(c.a.x() - x) < 1e-9 && qAbs(c.a.y() - y) < 1e-9) return c.text;
    // A marker distinct from any printed text lets tests tell an empty string drawn at a spot (a
    // duplicate's blank points cell) from nothing drawn there.
    return QStringLiteral("<none>");
}

// The right edge of the text at height y whose right edge is near x.
QStringList rightAligned(const RecordingPrinter& p, double x)
{
    QStringList out;
    for (const auto& c : p.of(Kind::Text)) {
        // The right edge is the anchor x plus the text's measured width in its recorded font. The
        // y window 54 to 210 keeps the search to the QSO rows, and a.x() < x drops texts that
        // merely start at x. For example, "12" ending at 94 must start left of 94.
        const double right = c.a.x() + print::metrics::textWidthMm(c.font, c.text);
        if (c.a.y() >= 54 && c.a.y() <= 210 && qAbs(right - x) < 1e-6 && c.a.x() < x) out << c.text;
    }
    return out;
}

// Filled boxes by their top-left corner.
QStringList filledBoxes(const RecordingPrinter& p)
{
    QStringList out;
    // Each entry is "x,y" as QString::arg formats the doubles, so a box at 24,13 reads "24,13".
    // The order is the order of drawing.
    for (const auto& c : p.of(Kind::FilledRect)) out << QStringLiteral("%1,%2").arg(c.a.x()).arg(c.a.y());
    return out;
}

// QSO i has call S51A<i> and serial i, and QSOs add up to 10 points each. The page-break test
// relies on this to predict the last call on a sheet and the sums.
std::vector<Qso> manyQsos(int n)
{
    std::vector<Qso> out;
    for (int i = 1; i <= n; ++i)
        out.push_back({i, 4, "10:00", QStringLiteral("S51A%1").arg(i), 59, 59, i, "JN76AA", "", i, 10});
    return out;
}

}  // namespace

class TestContestSheets : public QObject {
    Q_OBJECT
    test::Seams seams;

    // Prints from the main database into the given recorder, using the seams' folder, which init
    // also makes ProgramFolder. The signature test saves SIGN.BMP in that folder.
    SheetsOutcome printOn(RecordingPrinter& p, const HeaderValues& h = fixture::exampleHeader())
    {
        return printSheets(*MainDatabase, p, h, seams.folder->path());
    }

private slots:
    void init()
    {
        // The locale must be the default before any print, since month names and thousands
        // separators follow it.
        QLocale::setDefault(kItalian);
        seams.install();
        ProgramFolder = seams.folder->path();
        fixture::seedReference();
    }
    void cleanup()
    {
        seams.remove();
        QLocale::setDefault(QLocale::c());
    }

    // With no QSO, neither path draws or writes: the recorder stays empty, no PDF appears and no
    // message is shown.
    void noQsoPrintsNothing()
    {
        RecordingPrinter p;
        QCOMPARE(printOn(p).status, SheetsOutcome::NoQso);
        QVERIFY(p.calls.isEmpty());
        // Through the program's printer: no page, no file, no message.
        QCOMPARE(PrintContest(fixture::exampleHeader()).status, SheetsOutcome::NoQso);
        QVERIFY(!QFile::exists(seams.folder->file("Contest.pdf")));
        QVERIFY(seams.messages->shown.isEmpty());
    }

    void printsTheWorkedContest()
    {
        // The fixture's worked example has five QSOs, which fit on one sheet, so no NewPage is
        // recorded and the document ends once.
        fixture::addQsos(fixture::workedExample());
        RecordingPrinter p;
        const SheetsOutcome out = printOn(p);
        QCOMPARE(out.status, SheetsOutcome::Printed);
        QCOMPARE(out.sheets, 1);
        QVERIFY(p.of(Kind::NewPage).isEmpty());
        QCOMPARE(p.of(Kind::EndDoc).size(), 1);
        // Header form.
        QCOMPARE(textAt(p, 1, 46, 1), QStringLiteral("Test VHF"));
        QCOMPARE(textAt(p, 1, 110, 1), QStringLiteral(" 2008"));
        QCOMPARE(textAt(p, 1, 153, 1), QStringLiteral("maggio"));
        QCOMPARE(textAt(p, 1, 128, 32), QStringLiteral(" 50"));
        QCOMPARE(textAt(p, 1, 177, 260), QStringLiteral("sheet  1"));
        // Rows: QSO 1 at y 54, QSO 5 at y 70.
        QCOMPARE(textAt(p, 1, 2, 54), QStringLiteral(" 4"));
        QCOMPARE(textAt(p, 1, 11, 54), QStringLiteral("10:05"));
        QCOMPARE(textAt(p, 1, 23, 54), QStringLiteral("IK0AAA"));
        QCOMPARE(textAt(p, 1, 55, 54), QStringLiteral(" 59"));
        QCOMPARE(textAt(p, 1, 131, 54), QStringLiteral("[Exc=RM]"));
        QCOMPARE(textAt(p, 1, 131, 70), QStringLiteral("[Exc=RM]Qso doppio (1) "));
        QCOMPARE(textAt(p, 1, 168, 70), QStringLiteral("36"));
        QCOMPARE(textAt(p, 1, 182, 70), QString());  // a duplicate's 0 points
        // Two columns are right-aligned, ending at x 72 and x 94. Each list follows the print
        // order, one entry per row.
        QCOMPARE(rightAligned(p, 72), QStringList({"1", "2", "3", "4", "5"}));
        QCOMPARE(rightAligned(p, 94), QStringList({"5", "12", "3", "40", "9"}));
        // Footer and summary: the plain sum of points, not the multiplied score.
        QCOMPARE(textAt(p, 1, 148, 218), QStringLiteral("sheet score"));
        // 921 - 885 = 36, the duplicate's points. The column at x 168 sums every row's points, and
        // the one at x 182 leaves the duplicate out.
        QCOMPARE(textAt(p, 1, 168, 218), QStringLiteral("921"));
        QCOMPARE(textAt(p, 1, 182, 218), QStringLiteral("885"));
        QCOMPARE(textAt(p, 1, 17, 248), QStringLiteral("JN61FW"));
        QCOMPARE(textAt(p, 1, 40, 248), QStringLiteral("5"));
        QCOMPARE(textAt(p, 1, 60, 248), QStringLiteral("885"));
        QCOMPARE(textAt(p, 1, 99, 248), QStringLiteral("471"));
    }

    void breaksPagesEveryFortyQsos_data()
    {
        QTest::addColumn<int>("qsos");
        QTest::addColumn<int>("sheets");
        // Forty rows fill a sheet: 40 QSOs stay on one sheet, while 41 and 80 need two.
        QTest::newRow("40") << 40 << 1;
        QTest::newRow("41") << 41 << 2;
        QTest::newRow("80") << 80 << 2;
    }
    void breaksPagesEveryFortyQsos()
    {
        QFETCH(int, qsos);
        QFETCH(int, sheets);
        fixture::addQsos(manyQsos(qsos));
        RecordingPrinter p;
        QCOMPARE(printOn(p).sheets, sheets);
        QCOMPARE(p.of(Kind::NewPage).size(), sheets - 1);
        QCOMPARE(textAt(p, sheets, 177, 260), QStringLiteral("sheet  %1").arg(sheets));
        // Rows on the last sheet. For 41 QSOs this is 1, so S51A41 is at y 50 + 4*1 = 54 and y 58
        // is empty.
        const int lastRows = qsos - 40 * (sheets - 1);
        QCOMPARE(textAt(p, sheets, 23, 50 + 4 * lastRows), QStringLiteral("S51A%1").arg(qsos));
        QCOMPARE(textAt(p, sheets, 23, 54 + 4 * lastRows), QStringLiteral("<none>"));
        // The fortieth QSO lands at 54 + 39*4 = 210, the last row of a sheet.
        QCOMPARE(textAt(p, 1, 23, 210), QStringLiteral("S51A40"));
        // Each sheet has its footer; the summary only the last.
        for (int s = 1; s <= sheets; ++s) QCOMPARE(textAt(p, s, 148, 218), QStringLiteral("sheet score"));
        // Sheets before the last have no summary count at x 40.
        for (int s = 1; s < sheets; ++s) QCOMPARE(textAt(p, s, 40, 242), QStringLiteral("<none>"));
        QCOMPARE(textAt(p, sheets, 40, 248), QString::number(qsos));
        QCOMPARE(textAt(p, sheets, 60, 248), QString::number(10 * qsos));
        // The footer at x 182 sums only the rows of its own sheet, while the summary at y 248
        // counts every QSO.
        QCOMPARE(textAt(p, sheets, 182, 218), QString::number(10 * lastRows));
    }

    void formatsNumbers()
    {
        // The first QSO has an unpadded time, a null in the note column and 1234 points. The
        // second has zero points.
        fixture::addQsos({{1, 4, "9:05", "S51AA", 59, 59, 1, "JN76AA", QVariant(), 1234, 1234},
                          {2, 4, "10:00", "S51AB", 59, 59, 2, "JN76AA", "", 0, 0}});
        RecordingPrinter p;
        printOn(p);
        // Hours are zero-padded to two digits. Row points and the x 182 footer use the Italian
        // group separator; the x 168 sheet sum does not.
        QCOMPARE(textAt(p, 1, 11, 54), QStringLiteral("09:05"));
        QCOMPARE(textAt(p, 1, 168, 54), QStringLiteral("1.234"));
        QCOMPARE(textAt(p, 1, 131, 54), QString());
        QCOMPARE(textAt(p, 1, 168, 218), QStringLiteral("1234"));  // the sheet sum, ungrouped
        QCOMPARE(textAt(p, 1, 182, 218), QStringLiteral("1.234"));

        // With every Qrb at 0 and the header's power cleared, the summary cell at 99,248 is empty
        // and the header cell at 128,32 reads " 0".
        MainDatabase->execute("UPDATE [Contest Qso] SET Qrb=0");
        HeaderValues h = fixture::exampleHeader();
        h.power.clear();
        RecordingPrinter zero;
        printOn(zero, h);
        QCOMPARE(textAt(zero, 1, 99, 248), QString());
        QCOMPARE(textAt(zero, 1, 128, 32), QStringLiteral(" 0"));
    }

    void fillsTheBoxes_data()
    {
        // Bands match on their exact text, so " 70CM" and "70cm" fill no band box while " 70cm"
        // fills the box at 38,13. Fixed fills 108,8 instead of 108,14, and single fills 147,8
        // instead of 147,14.
        QTest::addColumn<QString>("band");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<bool>("single");
        QTest::addColumn<QStringList>("filled");
        QTest::newRow("2 m, fixed, single") << "  2 m" << true << true << QStringList{"24,13", "108,8", "147,8"};
        QTest::newRow("70 cm, fixed, multi") << " 70cm" << true << false << QStringList{"38,13", "108,8", "147,14"};
        QTest::newRow("other case") << " 70CM" << false << true << QStringList{"108,14", "147,8"};
        QTest::newRow("other blanks") << "70cm" << false << false << QStringList{"108,14", "147,14"};
        QTest::newRow("13 cm") << " 13cm" << true << true << QStringList{"65,13", "108,8", "147,8"};
    }
    void fillsTheBoxes()
    {
        QFETCH(bool, fixed);
        QFETCH(bool, single);
        QFETCH(QStringList, filled);
        QFETCH(QString, band);
        fixture::addQsos(manyQsos(1), fixture::kDate, band);
        HeaderValues h = fixture::exampleHeader();
        h.band = band;
        h.fixed = fixed;
        h.single = single;
        RecordingPrinter p;
        printOn(p, h);
        QCOMPARE(filledBoxes(p), filled);
        // Nine boxes are drawn in every case; the ones not chosen are plain rectangles.
        QCOMPARE(p.of(Kind::Rect).size() + p.of(Kind::FilledRect).size(), 9);
    }

    void drawsTheSignatureOnEverySheet()
    {
        // 41 QSOs give two sheets, so the pictures must repeat on page 2. Before SIGN.BMP exists,
        // the outcome's sign is null and no picture is drawn.
        fixture::addQsos(manyQsos(41));
        RecordingPrinter without;
        QVERIFY(printOn(without).sign.isNull());
        QVERIFY(without.of(Kind::Picture).isEmpty());

        QImage sign(96, 48, QImage::Format_RGB32);
        sign.fill(Qt::white);
        QVERIFY(sign.save(seams.folder->file("SIGN.BMP")));
        HeaderValues h = fixture::exampleHeader();
        h.logo = QImage(42, 100, QImage::Format_RGB32);
        h.logo.fill(Qt::blue);
        RecordingPrinter p;
        const SheetsOutcome out = printOn(p, h);
        QCOMPARE(out.sign.size(), sign.size());
        QStringList pictures;
        for (const auto& c : p.of(Kind::Picture))
            pictures << QStringLiteral("%1 %2,%3 %4x%5")
                            .arg(c.page)
                            .arg(c.a.x())
                            .arg(c.a.y())
                            .arg(c.b.x(), 0, 'f', 1)
                            .arg(c.b.y(), 0, 'f', 1);
        // The 96x48-pixel signature prints at 25.4x12.7 mm, that is 96 pixels per inch. The logo
        // goes at 3,10 and the signature at 135,227 on both pages.
        QCOMPARE(pictures,
                 QStringList({"1 3,10 11.1x26.5", "1 135,227 25.4x12.7", "2 3,10 11.1x26.5", "2 135,227 25.4x12.7"}));
    }

    void qsoWithoutPointsStopsThePrint()
    {
        // The third QSO's points are set to NULL, so printing must fail with a message that names
        // S51A3.
        fixture::addQsos(manyQsos(3));
        MainDatabase->execute("UPDATE [Contest Qso] SET Punti=NULL WHERE ProgrDato=3");
        RecordingPrinter seen;
        // The program owns the printer the factory returns. Keep copies its calls into seen when
        // it is destroyed, and the test reads seen only after PrintContest returns.
        print::setPrinterFactory([&seen](const QString&, const QString&) {
            struct Keep : RecordingPrinter {
                RecordingPrinter* to;
                explicit Keep(RecordingPrinter* t) : to(t) {}
                ~Keep() override { to->calls = calls; }
            };
            return std::make_unique<Keep>(&seen);
        });
        QCOMPARE(PrintContest(fixture::exampleHeader()).status, SheetsOutcome::Failed);
        QCOMPARE(seams.messages->shown.size(), 1);
        QVERIFY(seams.messages->shown[0].text.contains("S51A3"));
        // Every recorded call, if there are any, must be EndDoc, so nothing was drawn before the
        // failure stopped the print.
        for (const auto& c : seen.calls) QVERIFY(c.kind == Kind::EndDoc);
    }

    void printsAPdf()
    {
        fixture::addQsos(fixture::workedExample());
        const SheetsOutcome out = PrintContest(fixture::exampleHeader());
        QCOMPARE(out.status, SheetsOutcome::Printed);
        const QString pdf = seams.folder->file("Contest.pdf");
        QVERIFY(QFile::exists(pdf));
        QProcess text;
        // -layout keeps columns on their lines, and "-" sends the text to standard output. A
        // failed check at the next step prints the whole extracted text.
        text.start("pdftotext", {"-layout", pdf, "-"});
        QVERIFY(text.waitForFinished(30000));
        const QString read = QString::fromUtf8(text.readAllStandardOutput());
        for (const char* expected : {"ITALY CONTEST", "maggio", "IK0AAA", "S51AB", "JN76AA", "Qso doppio (1)",
                                     "sheet score", "TOTAL SCORE", "sheet 1", "MONTE CAVO", "IZ0XYZ", "921", "885"})
            QVERIFY2(read.contains(QLatin1String(expected)), qPrintable(read));
        // The operator is told where the file is.
        QCOMPARE(seams.messages->texts(), QStringList{"Stampa salvata nel file " + QDir::toNativeSeparators(pdf)});
        // The message giving the PDF's path uses the Information icon.
        QCOMPARE(seams.messages->shown[0].icon, ui::Icon::Information);
    }
};

VESK_TEST_MAIN(TestContestSheets)
#include "tst_contestsheets.moc"
