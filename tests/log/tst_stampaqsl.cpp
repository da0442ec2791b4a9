// QSL labels: placement on the sheet and page breaks, the two label kinds
// with every text at its position, the due QSOs, the window's layout
// settings and its print button.
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "data/SharedTables.h"
#include "log/QslLabels.h"
#include "log/StampaQsl.h"
#include "platform/print/PdfPrinter.h"
#include "platform/print/RecordingPrinter.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowRegistry.h"
#include "support/FaultyDisk.h"
#include "support/FieldNames.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "ui_StampaQsl.h"

#include <QtTest>
#include <algorithm>

using namespace vesk;
using print::RecordingPrinter;
using Kind = RecordingPrinter::Kind;

namespace {

// Passed to the label functions as their locale and made the default in initTestCase, so the
// window's own texts also use the comma.
const QLocale kItalian(QLocale::Italian, QLocale::Italy);

// Writes up to ten significant digits in the shortest form, so 33.9 reads "33.9" and 80 reads "80"
// in the expected strings.
QString num(double v) { return QString::number(v, 'g', 10); }

// Labels as "page S|Q x y", from where their first text stands.
QStringList labels(const RecordingPrinter& p)
{
    // Each label's first text is "From Radio" on a station label and "To Radio" on a QSO label. It
    // is drawn 1 mm right of and 2 mm below the label's corner, so subtracting those gives the
    // corner: "To Radio" at 1,35.9 becomes "1 Q 0 33.9".
    QStringList out;
    for (const auto& c : p.of(Kind::Text)) {
        const bool station = c.text == QLatin1String("From Radio");
        if (station || c.text == QLatin1String("To Radio"))
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(c.page)
                       .arg(station ? QStringLiteral("S") : QStringLiteral("Q"))
                       .arg(num(c.a.x() - 1), num(c.a.y() - 2));
    }
    return out;
}

// Texts as "page x y size B|R text".
QStringList texts(const RecordingPrinter& p)
{
    // Keeps every text in drawing order with its anchor, point size and weight, so one list
    // comparison fixes content, position and font at once.
    QStringList out;
    for (const auto& c : p.of(Kind::Text))
        out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                   .arg(c.page)
                   .arg(num(c.a.x()), num(c.a.y()), num(c.font.sizePt))
                   .arg(c.font.bold ? QStringLiteral("B") : QStringLiteral("R"))
                   .arg(c.text);
    return out;
}

QString textAt(const RecordingPrinter& p, double x, double y)
{
    for (const auto& c : p.of(Kind::Text))
        if (qAbs(c.a.x() - x) < 1e-9 && qAbs(c.a.y() - y) < 1e-9) return c.text;
    return QStringLiteral("<none>");
}

// Leaves what it recorded behind when the window drops it.
class KeptRecorder : public RecordingPrinter {
public:
    // Copies what it recorded into keep_ when it is destroyed. A test can then read a printer that
    // the window gets from the factory and drops after printing. keep_ must outlive this object.
    KeptRecorder(double printable, RecordingPrinter* keep) : RecordingPrinter(printable), keep_(keep) {}
    ~KeptRecorder() override { keep_->calls = calls; }

private:
    RecordingPrinter* keep_;
};

// Builds a layout from seven values in this order: height, width, horizontal gap, vertical gap,
// top margin, left margin, labels per row. All but the last are in tenths of a millimetre. The
// list needs at least seven entries.
qsl::LabelLayout layoutOf(const QList<int>& values)
{
    qsl::LabelLayout l;
    for (int i = 0; i < 7; ++i) l.values[std::size_t(i)] = values[i];
    return l;
}

}  // namespace

// Tests label printing directly against a RecordingPrinter and then through the StampaQsl window.
// init installs the seams and rewrites the station row, so every station label shows the same
// data. cleanup removes the seams.
class TestStampaQsl : public QObject {
    Q_OBJECT

    test::Seams seams;
    // A reference into the seams, so it names whatever folder install creates for the current
    // test.
    std::unique_ptr<test::TempProgramFolder>& folder = seams.folder;

    // A QSO whose card is due unless the flags say otherwise.
    void addQso(const QString& call, const QString& extra = QString(), const QString& values = QString())
    {
        // Every QSO shares its date, band, mode, report and frequency. With no extra columns
        // QslDaInviare is True and the card is due. With extra columns it is False and the named
        // flags decide, as in dueQsos.
        MainDatabase->execute(
            QStringLiteral("INSERT INTO Log (DataQso, Call, Banda, Modo, QrkDato, Frequenza, QslDaInviare%1) "
                           "VALUES ('2024-03-03 14:05:00', '%2', '  2 m', 'SSB', '59', 144.3, %3%4)")
                .arg(extra.isEmpty() ? QString() : u',' + extra, call,
                     extra.isEmpty() ? QStringLiteral("True") : QStringLiteral("False"),
                     values.isEmpty() ? QString() : u',' + values));
    }

    void addQsos(int n)
    {
        // Adds calls DL1ABC, DL2ABC and so on, all due, in insertion order.
        for (int i = 0; i < n; ++i) addQso(QStringLiteral("DL%1ABC").arg(i + 1));
    }

    // Read from UserTable's current row, which init filled.
    qsl::Station station() const { return qsl::Station::fromRow(UserTable.get()); }

private slots:
    void initTestCase() { QLocale::setDefault(kItalian); }

    void init()
    {
        // Installed first, because the folder and UserTable used below come from the seams.
        seams.install();
        ProgramFolder = folder->path();
        // The first row's fields feed every station label: call, name, locator, address, town and
        // province.
        UserTable->moveFirst();
        UserTable->edit();
        UserTable->setValue(QStringLiteral("Call"), QStringLiteral("IK2XYZ"));
        UserTable->setValue(QStringLiteral("Qra"), QStringLiteral("MARIO"));
        UserTable->setValue(QStringLiteral("Locator"), QStringLiteral("JN45AB"));
        UserTable->setValue(QStringLiteral("Indirizzo"), QStringLiteral("VIA ROMA 1"));
        UserTable->setValue(QStringLiteral("Qth"), QStringLiteral("MILANO"));
        UserTable->setValue(QStringLiteral("Provincia"), QStringLiteral("MI"));
        UserTable->update();
    }

    void cleanup() { seams.remove(); }

    // ---- placement ----

    void placement_data()
    {
        // Each row gives the kinds to print, the layout, the printable height in mm, the number of
        // due QSOs and the expected label corners. Labels fill a row left to right, then the next
        // row. With both kinds, each QSO gives a station label and then a QSO label.
        QTest::addColumn<int>("kinds");  // 1 station, 2 QSO, 3 both
        QTest::addColumn<QList<int>>("layout");
        QTest::addColumn<double>("printable");
        QTest::addColumn<int>("qsos");
        QTest::addColumn<QStringList>("expected");

        const QList<int> defaults{339, 800, 0, 0, 0, 0, 1};
        // The default height of 339 tenths puts the second row at 33.9 mm.
        QTest::newRow("defaults, QSO labels") << 2 << defaults << 100.0 << 2 << QStringList{"1 Q 0 0", "1 Q 0 33.9"};
        QTest::newRow("defaults, station labels")
            << 1 << defaults << 100.0 << 2 << QStringList{"1 S 0 0", "1 S 0 33.9"};
        // Three QSOs with both kinds give six labels, 80 mm apart, three per row: S Q S, then Q S
        // Q.
        QTest::newRow("both kinds, 3 per row")
            << 3 << QList<int>{339, 800, 0, 0, 0, 0, 3} << 100.0 << 3
            << QStringList{"1 S 0 0", "1 Q 80 0", "1 S 160 0", "1 Q 0 33.9", "1 S 80 33.9", "1 Q 160 33.9"};
        const QList<int> tall{400, 800, 0, 0, 0, 0, 1};
        // With 40 mm labels, the third row's top (80) equals the printable height and stays on
        // page 1, while the fourth (at 120) opens page 2. A row moves to a new page only when its
        // top is past the printable height, not its bottom.
        QTest::newRow("row top at the printable height stays")
            << 2 << tall << 80.0 << 4 << QStringList{"1 Q 0 0", "1 Q 0 40", "1 Q 0 80", "2 Q 0 0"};
        // At 79.9 the third row's top (80) is past the printable height, so that row starts page 2
        // at 0.
        QTest::newRow("row top below it starts a page")
            << 2 << tall << 79.9 << 4 << QStringList{"1 Q 0 0", "1 Q 0 40", "2 Q 0 0", "2 Q 0 40"};
        // Two labels fill page 1 exactly, and no page is opened after the last one.
        QTest::newRow("last label ends the page: no blank page")
            << 2 << tall << 79.9 << 2 << QStringList{"1 Q 0 0", "1 Q 0 40"};
        QTest::newRow("both kinds across a page break")
            << 3 << tall << 79.9 << 2 << QStringList{"1 S 0 0", "1 Q 0 40", "2 S 0 0", "2 Q 0 40"};
        // The left margin is 10 mm and the top margin 5 mm. x steps by 90 + 2 = 92 and y by 40 + 3
        // = 43. The fourth row's top would be 134, past 100, so the seventh label starts page 2 at
        // the top margin.
        QTest::newRow("margins and gaps")
            << 1 << QList<int>{400, 900, 20, 30, 50, 100, 2} << 100.0 << 7
            << QStringList{"1 S 10 5", "1 S 102 5", "1 S 10 48", "1 S 102 48", "1 S 10 91", "1 S 102 91", "2 S 10 5"};
        // Three 120 mm labels reach 360 mm across without wrapping: only the labels-per-row value
        // ends a row.
        QTest::newRow("the page width is not checked") << 1 << QList<int>{339, 1200, 0, 0, 0, 0, 3} << 100.0 << 3
                                                       << QStringList{"1 S 0 0", "1 S 120 0", "1 S 240 0"};
    }

    void placement()
    {
        QFETCH(int, kinds);
        QFETCH(QList<int>, layout);
        QFETCH(double, printable);
        QFETCH(int, qsos);
        QFETCH(QStringList, expected);
        addQsos(qsos);
        RecordingPrinter p(printable);
        qsl::printLabels(*MainDatabase, p, layoutOf(layout), qsl::Kinds{bool(kinds & 1), bool(kinds & 2)}, station());
        QCOMPARE(labels(p), expected);
        // The page count comes from the last label's page, and an empty list counts as one page.
        // Each extra page needs exactly one NewPage. Scale must come first, and EndDoc only once,
        // at the end.
        const int pages = expected.isEmpty() ? 1 : expected.last().section(u' ', 0, 0).toInt();
        QCOMPARE(p.of(Kind::NewPage).size(), pages - 1);
        QCOMPARE(p.calls.first().kind, Kind::Scale);
        QCOMPARE(p.calls.last().kind, Kind::EndDoc);
        QCOMPARE(p.of(Kind::EndDoc).size(), 1);
    }

    // ---- the labels ----

    void stationAndQsoLabel()
    {
        // With the default layout and both kinds for one QSO, the station label sits at 0,0 and
        // the QSO label one row below, at 33.9. Every text, size and weight is fixed here: calls
        // at 12 pt bold and the other texts at 8 or 9 pt. The date uses Italian day/month order,
        // the frequency a decimal comma, and the band keeps its leading blanks.
        addQso(QStringLiteral("DL1ABC"));
        RecordingPrinter p;
        qsl::printLabels(*MainDatabase, p, qsl::LabelLayout(), qsl::Kinds{true, true}, station(), kItalian);
        const QStringList expected{"1 1 2 9 B From Radio",  "1 18 1 12 B IK2XYZ",      "1 42 1 9 R MARIO",
                                   "1 18 6 9 R JN45AB",     "1 42 4.5 9 R VIA ROMA 1", "1 42 8 9 R MILANO MI",
                                   "1 1 35.9 9 B To Radio", "1 1 41.9 12 B DL1ABC",    "1 38 36.4 8 B Date",
                                   "1 52.5 36.4 8 B Qtr",   "1 65 36.4 8 B RST",       "1 38 46.4 8 B Mc/s",
                                   "1 52.5 46.4 8 B Band",  "1 65 46.4 8 B 2x",        "1 38 41.9 8 R 03/03/2024",
                                   "1 52.5 41.9 8 R 14:05", "1 65 41.9 8 R 59",        "1 38 51.9 8 R 144,300",
                                   "1 52.5 51.9 8 R   2 m", "1 65 51.9 8 R SSB",       "1 1 51.9 8 B QSL PSE"};
        QCOMPARE(texts(p), expected);
        for (const auto& c : p.of(Kind::Text)) QCOMPARE(c.font.face, QStringLiteral("Times New Roman"));

        // The QSO grid is one rectangle from 37,35.9 to 78.5,55.9. A line at 45.9 and column lines
        // at 51.5 and 64 split it into two rows of three cells, and nothing is filled.
        const auto rects = p.of(Kind::Rect);
        QCOMPARE(rects.size(), 1);
        QCOMPARE(rects[0].a, QPointF(37, 35.9));
        QCOMPARE(rects[0].b, QPointF(78.5, 55.9));
        QStringList lines;
        for (const auto& c : p.of(Kind::Line))
            lines << QStringLiteral("%1,%2-%3,%4").arg(num(c.a.x()), num(c.a.y()), num(c.b.x()), num(c.b.y()));
        QCOMPARE(lines, (QStringList{"37,45.9-78.5,45.9", "51.5,35.9-51.5,55.9", "64,35.9-64,55.9"}));
        QVERIFY(p.of(Kind::FilledRect).isEmpty());
    }

    // The cells that depend on the QSO: band and mode (or the satellite),
    // frequency, the QSL line.
    void qsoCells_data()
    {
        // Only QSO labels print, so the label sits at 0,0. The value row of its grid is at y 18,
        // which is 33.9 less than in stationAndQsoLabel, and the QSL line shares that y at x 1.
        QTest::addColumn<QString>("values");  // Modo, Note, QslRicevuta, Frequenza as SQL values
        QTest::addColumn<QString>("band");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<QString>("qsl");

        // A received card reads "QSL Tnx"; any other reads "QSL PSE".
        QTest::newRow("received") << "'SSB', NULL, True, 144.3"
                                  << "  2 m"
                                  << "SSB"
                                  << "144,300"
                                  << "QSL Tnx";
        // With the mode exactly "Satellite", the note "[FO-29/JA/CW]" sets the band cell to
        // FO-29/JA and the mode cell to CW.
        QTest::newRow("satellite") << "'Satellite', '[FO-29/JA/CW]', False, 435.8"
                                   << "FO-29/JA"
                                   << "CW"
                                   << "435,800"
                                   << "QSL PSE";
        // A note with fewer than two slashes leaves the band and mode as stored.
        QTest::newRow("satellite, no tag") << "'Satellite', 'no tag', False, 435.8"
                                           << "  2 m"
                                           << "Satellite"
                                           << "435,800"
                                           << "QSL PSE";
        QTest::newRow("satellite, one slash") << "'Satellite', '[AO-10/B]', False, 435.8"
                                              << "  2 m"
                                              << "Satellite"
                                              << "435,800"
                                              << "QSL PSE";
        QTest::newRow("satellite, text after the tag") << "'Satellite', '[AO-10/B/SSB] tnx', False, 435.8"
                                                       << "AO-10/B"
                                                       << "SSB] tn"
                                                       << "435,800"
                                                       << "QSL PSE";
        QTest::newRow("satellite, second slash last") << "'Satellite', '[AO-10/B/', False, 435.8"
                                                      << "AO-10/B"
                                                      << ""
                                                      << "435,800"
                                                      << "QSL PSE";
        // The mode check is case-sensitive, so "satellite" keeps the stored band and mode.
        QTest::newRow("mode not exactly Satellite") << "'satellite', '[FO-29/JA/CW]', False, 435.8"
                                                    << "  2 m"
                                                    << "satellite"
                                                    << "435,800"
                                                    << "QSL PSE";
        // Frequencies group thousands with the locale's separator, drop the zero before the
        // decimal comma, and leave the cell empty when NULL.
        QTest::newRow("thousands grouped") << "'CW', NULL, False, 1296.2"
                                           << "  2 m"
                                           << "CW"
                                           << "1.296,200"
                                           << "QSL PSE";
        QTest::newRow("below 1 MHz") << "'CW', NULL, False, 0.136"
                                     << "  2 m"
                                     << "CW"
                                     << ",136"
                                     << "QSL PSE";
        QTest::newRow("no frequency") << "'CW', NULL, False, NULL"
                                      << "  2 m"
                                      << "CW"
                                      << ""
                                      << "QSL PSE";
    }

    void qsoCells()
    {
        QFETCH(QString, values);
        QFETCH(QString, band);
        QFETCH(QString, mode);
        QFETCH(QString, frequency);
        QFETCH(QString, qsl);
        MainDatabase->execute(
            QStringLiteral("INSERT INTO Log (DataQso, Call, Banda, QslDaInviare, Modo, Note, QslRicevuta, Frequenza) "
                           "VALUES ('2024-03-03 14:05:00', 'DL1ABC', '  2 m', True, %1)")
                .arg(values));
        RecordingPrinter p;
        qsl::printLabels(*MainDatabase, p, qsl::LabelLayout(), qsl::Kinds{false, true}, station(), kItalian);
        // Each cell is found by its exact anchor: band, mode, frequency, then the QSL line.
        QCOMPARE(textAt(p, 52.5, 18), band);
        QCOMPARE(textAt(p, 65, 18), mode);
        QCOMPARE(textAt(p, 38, 18), frequency);
        QCOMPARE(textAt(p, 1, 18), qsl);
    }

    void formats()
    {
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        // tenthsText writes tenths with one decimal and no leading zero, so 0 gives ",0".
        // frequencyText groups thousands and rounds to three decimals, so 144.0625 gives
        // "144,063". dateText follows the locale's short date, and timeText writes 24-hour HH:mm
        // without seconds.
        QCOMPARE(qsl::tenthsText(339, kItalian), QStringLiteral("33,9"));
        QCOMPARE(qsl::tenthsText(0, kItalian), QStringLiteral(",0"));
        QCOMPARE(qsl::tenthsText(1000, kItalian), QStringLiteral("100,0"));
        QCOMPARE(qsl::tenthsText(339, english), QStringLiteral("33.9"));
        QCOMPARE(qsl::countText(3), QStringLiteral("3"));
        QCOMPARE(qsl::frequencyText(12345678.9, kItalian), QStringLiteral("12.345.678,900"));
        QCOMPARE(qsl::frequencyText(1296.2, english), QStringLiteral("1,296.200"));
        QCOMPARE(qsl::frequencyText(144.0625, kItalian), QStringLiteral("144,063"));
        const QDateTime when(QDate(2024, 3, 5), QTime(9, 7, 30));
        QCOMPARE(qsl::dateText(when, kItalian), QStringLiteral("05/03/2024"));
        QCOMPARE(qsl::dateText(when, english), QStringLiteral("3/5/2024"));
        QCOMPARE(qsl::timeText(when), QStringLiteral("09:07"));
    }

    // Due: to be sent, or received and not answered; in the log's order.
    void dueQsos()
    {
        // Five QSOs cover the due rule. I1SEND is to be sent and I2RCVD is received but not sent.
        // I3DONE (received and sent) and I4NONE (neither flag) are skipped. I5AGAIN was sent but
        // is marked to send again.
        addQso(QStringLiteral("I1SEND"));
        addQso(QStringLiteral("I2RCVD"), QStringLiteral("QslRicevuta, QslInviata"), QStringLiteral("True, False"));
        addQso(QStringLiteral("I3DONE"), QStringLiteral("QslRicevuta, QslInviata"), QStringLiteral("True, True"));
        addQso(QStringLiteral("I4NONE"), QStringLiteral("QslRicevuta"), QStringLiteral("False"));
        addQso(QStringLiteral("I5AGAIN"), QStringLiteral("QslInviata"), QStringLiteral("True"));
        // Done after the insert, because addQso sets QslDaInviare to False whenever extra columns
        // are given.
        MainDatabase->execute(QStringLiteral("UPDATE Log SET QslDaInviare=True WHERE Call='I5AGAIN'"));
        RecordingPrinter p;
        qsl::printLabels(*MainDatabase, p, qsl::LabelLayout(), qsl::Kinds{false, true}, station());
        QStringList calls;
        // With only QSO labels the call is the only 12 pt text, so picking that size lists one
        // call per label in printing order.
        for (const auto& c : p.of(Kind::Text))
            if (c.font.sizePt == 12) calls << c.text;
        QCOMPARE(calls, (QStringList{"I1SEND", "I2RCVD", "I5AGAIN"}));
    }

    // A long text is drawn smaller, then cut, and never reaches the next box:
    // the cell lines of the QSO label, the station label's right column and edge.
    void longTextsStayInTheirBoxes_data()
    {
        // Each row gives the QSO's call, report and mode, the station's name, and how the QSO
        // label's call must come out.
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("rst");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("qra");
        QTest::addColumn<double>("callSize");  // of the QSO's call; 0: smaller than 12, above the floor
        QTest::addColumn<bool>("cut");

        QTest::newRow("short texts keep their size") << "DL1ABC"
                                                     << "59"
                                                     << "SSB"
                                                     << "MARIO" << 12.0 << false;
        QTest::newRow("long call shrunk") << "IK2ABC/P/QRP/MM"
                                          << "59"
                                          << "SSB"
                                          << "MARIO" << 0.0 << false;
        // These texts are long enough to overflow even at the smallest font size, so they must be
        // cut.
        QTest::newRow("very long call cut at the floor")
            << "VERYLONGCALLSIGN/PORTABLE/MARITIME/MOBILE/QRP"
            << "599 599 599 599"
            << "OLIVIA 32/1000 CONTESTIA"
            << "MARIA GIUSEPPINA ANTONIETTA ROSSI BIANCHI VERDI" << double(qsl::LabelSheet::kMinFontPt) << true;
    }
    void longTextsStayInTheirBoxes()
    {
        QFETCH(QString, call);
        QFETCH(QString, rst);
        QFETCH(QString, mode);
        QFETCH(QString, qra);
        QFETCH(double, callSize);
        QFETCH(bool, cut);
        MainDatabase->execute(
            QStringLiteral("INSERT INTO Log (DataQso, Call, Banda, Modo, QrkDato, Frequenza, QslDaInviare) "
                           "VALUES ('2024-12-31 23:59:00', '%1', ' 70cm', '%2', '%3', 1296.2, True)")
                .arg(call, mode, rst));
        // The station's call and name are replaced by the row's values, so the station label gets
        // long texts too.
        qsl::Station st = station();
        st.call = call;
        st.qra = qra;
        RecordingPrinter p;
        qsl::printLabels(*MainDatabase, p, qsl::LabelLayout(), qsl::Kinds{true, true}, st, kItalian);

        // Station label from y 0, QSO label from y 33.9 (one label a row, 80 mm wide).
        auto rightLimit = [](const RecordingPrinter::Call& c) {
            const bool qsoLabel = c.a.y() > 33.9;
            // On the station label, texts left of x 42 must end at 42, where the right column
            // starts, and the rest at the 80 mm edge. On the QSO label, each text must end at the
            // next grid line to its right, or at 80 past the last line.
            if (!qsoLabel) return c.a.x() < 42 ? 42.0 : 80.0;
            for (double line : {37.0, 51.5, 64.0, 78.5})
                if (c.a.x() < line) return line;
            return 80.0;
        };
        const auto drawn = p.of(Kind::Text);
        // All 21 texts are still drawn: long ones are shrunk or cut, never dropped.
        QCOMPARE(drawn.size(), 21);
        for (const auto& c : drawn) {
            // The width is measured with the font that was actually recorded, so a shrunk size
            // counts.
            const double right = c.a.x() + print::metrics::textWidthMm(c.font, c.text);
            QVERIFY2(right <= rightLimit(c), qPrintable(QStringLiteral("%1 ends at %2").arg(c.text).arg(right)));
            QVERIFY2(c.font.sizePt >= qsl::LabelSheet::kMinFontPt, qPrintable(c.text));
        }
        // The QSO's call is the text anchored at 1,41.9.
        const auto qsoCall =
            std::find_if(drawn.begin(), drawn.end(), [](const auto& c) { return c.a == QPointF(1, 41.9); });
        QVERIFY(qsoCall != drawn.end());
        // A shrunk call lies strictly between the floor and 12 pt, and it stays bold through the
        // shrinking.
        if (callSize > 0) QCOMPARE(qsoCall->font.sizePt, callSize);
        else QVERIFY(qsoCall->font.sizePt < 12 && qsoCall->font.sizePt > qsl::LabelSheet::kMinFontPt);
        QCOMPARE(qsoCall->font.bold, true);
        // Cut texts keep their start and end in an ellipsis.
        const QString ellipsis(QChar(0x2026));
        // Only the cut row ends in U+2026, and the drawn text without it must be the start of the
        // call.
        QCOMPARE(qsoCall->text.endsWith(ellipsis), cut);
        QVERIFY(call.startsWith(cut ? qsoCall->text.chopped(1) : qsoCall->text));
        // The texts after a shrunk one have their own sizes back.
        QCOMPARE(textAt(p, 38, 41.9), QString("31/12/2024"));
        for (const auto& c : drawn)
            if (c.text == "31/12/2024" || c.text == "1.296,200" || c.text == " 70cm") QCOMPARE(c.font.sizePt, 8.0);
    }

    void nothingDue()
    {
        // Only a QSO that is both sent and received is logged, so nothing is due. The printer then
        // gets EndDoc alone, with no Scale and no page.
        addQso(QStringLiteral("I3DONE"), QStringLiteral("QslRicevuta, QslInviata"), QStringLiteral("True, True"));
        RecordingPrinter p;
        qsl::printLabels(*MainDatabase, p, qsl::LabelLayout(), qsl::Kinds{true, true}, station());
        QCOMPARE(p.calls.size(), 1);
        QCOMPARE(p.calls[0].kind, Kind::EndDoc);
    }

    // ---- the window ----

    void openingReadsLayout_data()
    {
        // Settings are stored as text with a leading blank. A missing value or 0 gives the default
        // 339. Values out of range are brought to the slider's ends: 338 goes up to 339 and 9999
        // down to 700.
        QTest::addColumn<QVariant>("stored");  // AltezzaEtichette; invalid = missing
        QTest::addColumn<int>("slider");
        QTest::addColumn<QString>("label");
        QTest::newRow("missing") << QVariant() << 339 << "33,9";
        QTest::newRow("0") << QVariant("0") << 339 << "33,9";
        QTest::newRow("below the minimum") << QVariant(" 338") << 339 << "33,9";
        QTest::newRow(" 350") << QVariant(" 350") << 350 << "35,0";
        QTest::newRow("above the maximum") << QVariant(" 9999") << 700 << "70,0";
    }

    void openingReadsLayout()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, slider);
        QFETCH(QString, label);
        // Written before the window is made, because the window reads the settings when it is
        // constructed.
        if (stored.isValid()) settings::save(qsl::kSection, QStringLiteral("AltezzaEtichette"), stored.toString());
        settings::save(qsl::kSection, QStringLiteral("MargineSinistro"), QStringLiteral(" 125"));
        StampaQsl w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Stampa Qsl"));
        QCOMPARE(w.ui->AltezzaEtichetta->value(), slider);
        QCOMPARE(w.ui->VAltezzaEtichetta->text(), label);
        // Values not stored take their defaults. Each value label shows its slider in mm with the
        // Italian comma, while the labels-per-row label shows a plain count.
        QCOMPARE(w.ui->LarghezzaEtichetta->value(), 800);
        QCOMPARE(w.ui->VLarghezzaEtichetta->text(), QStringLiteral("80,0"));
        QCOMPARE(w.ui->VSpazOrizzontale->text(), QStringLiteral(",0"));
        QCOMPARE(w.ui->MargineSinistro->value(), 125);
        QCOMPARE(w.ui->VMargineSinistro->text(), QStringLiteral("12,5"));
        QCOMPARE(w.ui->EtichXFila->value(), 1);
        QCOMPARE(w.ui->VEtichXFila->text(), QStringLiteral("1"));
        // Neither kind is checked when the window opens, which printWithoutKind relies on.
        QVERIFY(!w.ui->DatiStazione->isChecked());
        QVERIFY(!w.ui->DatiQso->isChecked());
    }

    // Each slider named by its label; the labels per row by their frame's title.
    void slidersNamedByTheirLabels()
    {
        StampaQsl w;
        test::verifyFieldNames(&w, {{"AltezzaEtichetta", "Altezza"},
                                    {"LarghezzaEtichetta", "Larghezza"},
                                    {"SpazOrizzontale", "Orizzontale"},
                                    {"SpazVerticale", "Verticale"},
                                    {"MargineSuperiore", "Superiore"},
                                    {"MargineSinistro", "Sinistro"},
                                    {"EtichXFila", "Etichette per fila"}});
    }

    void updateWritesLayout()
    {
        StampaQsl w;
        w.ui->cmUpdate->click();
        QStringList stored;
        for (const auto& s : qsl::layoutSettings()) stored << settings::get(qsl::kSection, s.key);
        // The defaults are written in layoutSettings order as text with a leading blank, the same
        // stored form that openingReadsLayout reads.
        QCOMPARE(stored, (QStringList{" 339", " 800", " 0", " 0", " 0", " 0", " 1"}));

        // Moving a slider updates its value label at once but writes nothing: the setting still
        // holds " 0" until cmUpdate is clicked.
        w.ui->SpazVerticale->setValue(25);
        QCOMPARE(w.ui->VSpazVerticale->text(), QStringLiteral("2,5"));
        w.ui->EtichXFila->setValue(3);
        QCOMPARE(w.ui->VEtichXFila->text(), QStringLiteral("3"));
        QCOMPARE(settings::get(qsl::kSection, QStringLiteral("SpaziaturaVerticale")), QStringLiteral(" 0"));
        w.ui->cmUpdate->click();
        QCOMPARE(settings::get(qsl::kSection, QStringLiteral("SpaziaturaVerticale")), QStringLiteral(" 25"));
        QCOMPARE(settings::get(qsl::kSection, QStringLiteral("EtichettePerFila")), QStringLiteral(" 3"));
    }

    void printWithoutKind()
    {
        addQsos(1);
        bool opened = false;
        // With no kind checked the window must warn and return before asking the factory for a
        // printer, so opened stays false.
        print::setPrinterFactory([&opened](const QString&, const QString&) {
            opened = true;
            return std::make_unique<RecordingPrinter>();
        });
        ui::ScriptedMessages messages;
        StampaQsl w;
        w.ui->cmPrint->click();
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown[0].text, QStringLiteral("Selezionare il tipo di stampa"));
        QCOMPARE(messages.shown[0].buttons, ui::Buttons::Ok);
        QCOMPARE(messages.shown[0].icon, ui::Icon::None);
        QCOMPARE(messages.shown[0].title, QStringLiteral("Vesk"));
        QVERIFY(!opened);
    }

    // The window prints with its sliders' layout, on the program's printer.
    void printFromWindow()
    {
        addQsos(3);
        RecordingPrinter seen;
        int opened = 0;
        QString document, where;
        // The factory receives the program folder and the document name. Its printer has 79.9 mm
        // printable, so with 40 mm labels the third row goes to page 2, as in placement.
        print::setPrinterFactory([&](const QString& folderPath, const QString& doc) {
            ++opened;
            where = folderPath;
            document = doc;
            return std::make_unique<KeptRecorder>(79.9, &seen);
        });
        ui::ScriptedMessages messages;
        StampaQsl w;
        w.ui->AltezzaEtichetta->setValue(400);
        w.ui->DatiQso->setChecked(true);
        w.ui->cmPrint->click();
        QCOMPARE(messages.texts(), QStringList{"Stampa inviata a recording"});
        // The factory is asked exactly once for the whole print.
        QCOMPARE(opened, 1);
        QCOMPARE(where, folder->path());
        QCOMPARE(document, QStringLiteral("StampaQsl"));
        QCOMPARE(labels(seen), (QStringList{"1 Q 0 0", "1 Q 0 40", "2 Q 0 0"}));
        QCOMPARE(seen.calls.last().kind, Kind::EndDoc);
    }

    // On the program's own printer (a PDF in the program folder) the window
    // says where the labels went; with no QSO due nothing is printed and
    // nothing said.
    void saysWhereLabelsWent_data()
    {
        QTest::addColumn<int>("due");
        QTest::addColumn<bool>("written");
        QTest::newRow("labels printed") << 2 << true;
        QTest::newRow("no QSO due") << 0 << false;
    }

    // No factory is set here, so the window prints to StampaQsl.pdf in the program folder. With
    // nothing due, no file is written and no message is shown.
    void saysWhereLabelsWent()
    {
        QFETCH(int, due);
        QFETCH(bool, written);
        addQsos(due);
        ui::ScriptedMessages messages;
        StampaQsl w;
        w.ui->DatiQso->setChecked(true);
        w.ui->cmPrint->click();
        const QString pdf = folder->file(QStringLiteral("StampaQsl.pdf"));
        QCOMPARE(QFile::exists(pdf), written);
        if (!written) {
            QVERIFY(messages.shown.isEmpty());
            return;
        }
        // The path in the message uses the platform's separators.
        QCOMPARE(messages.texts(), QStringList{"Stampa salvata nel file " + QDir::toNativeSeparators(pdf)});
        QCOMPARE(messages.shown[0].icon, ui::Icon::Information);
        QCOMPARE(messages.shown[0].title, QStringLiteral("Stampa Qsl"));
    }

    void printerFails()
    {
        addQsos(1);
        // A plain file named blocker makes blocker/StampaQsl.pdf a path under a file, so the PDF
        // cannot be created. The window must then show one critical message that names the file.
        QFile blocker(folder->file(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        print::setPrinterFactory([this](const QString&, const QString&) {
            return std::make_unique<print::PdfPrinter>(folder->file(QStringLiteral("blocker/StampaQsl.pdf")),
                                                       QStringLiteral("StampaQsl"));
        });
        ui::ScriptedMessages messages;
        StampaQsl w;
        w.ui->DatiStazione->setChecked(true);
        w.ui->cmPrint->click();
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY(messages.shown[0].text.contains(QStringLiteral("StampaQsl.pdf")));
        QCOMPARE(messages.shown[0].icon, ui::Icon::Critical);
        QCOMPARE(messages.shown[0].title, QStringLiteral("Stampa Qsl"));
    }

    // A real disk that fills up: the message says so and names the file, the
    // older labels stay as they were, and the print goes through once there
    // is room again.
    void fullDisk()
    {
        test::SmallDisk disk(1);
        // Skipped where a small disk cannot be mounted. An older PDF is written first so the test
        // can check what a failed print leaves behind.
        if (!disk.mounted()) QSKIP("no right to mount a small disk");
        const QString pdf = QDir(disk.path()).filePath(QStringLiteral("StampaQsl.pdf"));
        {
            QFile old(pdf);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("%PDF-1.4 older labels\n%%EOF\n");
        }
        addQsos(40);
        print::setPrinterFactory([&pdf](const QString&, const QString& document) {
            return std::make_unique<print::PdfPrinter>(pdf, document);
        });
        ui::ScriptedMessages messages;
        StampaQsl w;
        w.ui->DatiStazione->setChecked(true);
        w.ui->DatiQso->setChecked(true);
        // The disk is filled after the window opens, so only the print meets the full disk.
        disk.fill();
        w.ui->cmPrint->click();
        QCOMPARE(messages.texts(),
                 QStringList{QStringLiteral("Impossibile salvare: il disco è pieno (%1). Liberare spazio e riprovare.")
                                 .arg(QDir::toNativeSeparators(pdf))});
        QCOMPARE(messages.shown[0].icon, ui::Icon::Critical);
        // After the failed print only the filler and the old PDF are on the disk, and the PDF is
        // still under 100 bytes.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files), (QStringList{"filler", "StampaQsl.pdf"}));
        QVERIFY(QFile(pdf).size() < 100);

        // With room again, the same window prints, and the new PDF for 40 QSOs is over 1000 bytes.
        disk.free();
        messages.shown.clear();
        w.ui->cmPrint->click();
        QCOMPARE(messages.texts(), QStringList{"Stampa salvata nel file " + QDir::toNativeSeparators(pdf)});
        QCOMPARE(messages.shown[0].icon, ui::Icon::Information);
        QVERIFY(QFile(pdf).size() > 1000);
    }

    // From the main menu: the registered kind, shown modally; cmExit closes it.
    void registeredAndClosed()
    {
        // The window kind must be registered before the registry can make it. The modal handler
        // gets the widget in place of a modal loop, records it and clicks cmExit.
        registerQslLabelWindow();
        QWidget* shown = nullptr;
        ui::setModalHandler([&shown](QWidget* w) {
            shown = w;
            auto* q = qobject_cast<StampaQsl*>(w);
            QVERIFY(q);
            q->ui->cmExit->click();
        });
        QPointer<QWidget> w = ui::WindowRegistry::instance().shared(kinds::StampaQsl);
        QVERIFY(qobject_cast<StampaQsl*>(w.data()));
        ui::showModal(w);
        QCOMPARE(shown, w.data());
        // Closing may delete the window, so the QPointer is checked for null before its
        // visibility.
        QVERIFY(!w || !w->isVisible());
    }
};

VESK_TEST_MAIN(TestStampaQsl)
#include "tst_stampaqsl.moc"
