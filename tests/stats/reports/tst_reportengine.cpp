// The report engine: report files read and refused, the page model (column
// positions, cut texts, page breaks, headings and footer on every page, the
// sheet turned), the printer back end, SLog printed in the order written,
// and the shipped report files on A4: every column holds its field at its
// widest, and the PDF read back keeps every word in its place.
#include "common/SharedState.h"
#include "platform/db/Database.h"
#include "platform/print/PdfPrinter.h"
#include "platform/print/RecordingPrinter.h"
#include "platform/report/ReportEngine.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace vesk;
using namespace vesk::report;

namespace {

// The print date handed to every ReportWriter in these tests; the {date} placeholder prints it
// day/month/year, so the expected header strings below depend on it.
const QDate kPrinted(2024, 5, 10);

// Parses layout text held in a string. Any parse error stops the whole test run through qFatal,
// not just one test, so a fixture that no longer parses is noticed at once.
Layout layoutOf(const QString& text)
{
    Layout l;
    QString error;
    if (!parseLayout(text, &l, &error)) qFatal("%s", qPrintable(error));
    return l;
}

// Two columns, a title and a footer; rows of 8-point text.
const QString kSmall = QStringLiteral(R"(
[page]
orientation = portrait
margins = 10, 15, 10, 12
title = Prova
header = del {date}
footer = Pagina {page}
[fonts]
body = Arial, 8
[column]
field = Call
heading = Nominativo
width = 30
[column]
field = Qrb
heading = Km
width = 20
align = right
format = number
)");

// Builds one row in kSmall's column order, Call then Qrb; the values are matched to columns by
// position.
QVector<QVariant> row(const QString& call, int qrb) { return {call, qrb}; }

// The texts of a page in the body font (the rows), top to bottom.
QList<TextRun> bodyRuns(const Page& p, const Layout& l)
{
    QList<TextRun> out;
    // Rows are picked out by font alone, so any text drawn in a font equal to the body font is
    // counted as a row text.
    for (const TextRun& t : p.texts)
        if (t.font == l.bodyFont) out << t;
    return out;
}

// Runs poppler's pdftotext with "-" as the output, so the text arrives on standard output. With
// layout set, "-layout" keeps each printed line's words on one text line, which pdfReadBack's
// one-row pattern relies on. If the tool fails or takes more than 60 s, whatever was read is
// returned, possibly nothing.
QString pdfText(const QString& pdf, bool layout = false)
{
    QProcess p;
    QStringList args;
    if (layout) args << QStringLiteral("-layout");
    args << pdf << QStringLiteral("-");
    p.start(QStringLiteral("pdftotext"), args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Runs pdfinfo and reduces its "Page size: W x H" line to rounded points, for example 595.28 x
// 841.89 becomes "595x842" for A4 portrait. When the line is not found, the whole output is
// returned so a failing comparison shows what pdfinfo printed.
QString pdfPageSize(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(60000);
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression size(QStringLiteral(R"(Page size:\s+([\d.]+) x ([\d.]+))"));
    const auto m = size.match(info);
    return m.hasMatch()
               ? QStringLiteral("%1x%2").arg(qRound(m.captured(1).toDouble())).arg(qRound(m.captured(2).toDouble()))
               : info;
}

// Loads a report file from the resources folder named at build time. Like layoutOf it calls qFatal
// on failure, and it is also called from _data functions, where a broken shipped file stops the
// run.
Layout shippedLayout(const QString& file)
{
    Layout l;
    QString error;
    if (!loadLayout(QStringLiteral(VESK_RESOURCES_DIR "/") + file, &l, &error)) qFatal("%s", qPrintable(error));
    return l;
}

// A field at its widest, as a column of that format prints it: codes of a
// reference table, every value of the starter database's table; the other
// fields, the widest the log holds (a call of 15 characters, the box's
// limit, W the widest letter of a call; a six-character locator, M the
// widest field letter and W the widest subsquare letter; the report sent in
// a contest, three digits and a three-digit serial). Free text (name, town,
// note) has no widest form: *free is set and nothing is returned.
QStringList widestValues(const QString& field, Format format, bool* free)
{
    *free = false;
    // Fields coded by a reference table map to a query listing every value the table holds. Each
    // value is formatted, and the caller keeps the one that measures widest.
    static const QHash<QString, QString> tables = {
        {QStringLiteral("Banda"), QStringLiteral("SELECT DISTINCT Banda FROM UserRTX")},
        {QStringLiteral("Modo"), QStringLiteral("SELECT DISTINCT Modo FROM Modi")},
        {QStringLiteral("Propagazione"), QStringLiteral("SELECT DISTINCT Propagazione FROM Propagazione")},
        {QStringLiteral("Prefisso"), QStringLiteral("SELECT DISTINCT Prefisso FROM Prefissi")},
        {QStringLiteral("Continente"), QStringLiteral("SELECT DISTINCT Continente FROM Prefissi")},
        {QStringLiteral("Country"), QStringLiteral("SELECT Country FROM Country")},
        {QStringLiteral("Provincia"), QStringLiteral("SELECT DISTINCT Provincia FROM Provincie")},
    };
    // One widest sample per remaining field. Each is typed as a database cell would be (qlonglong,
    // double, bool or text), so formatValue treats it as a real value. For example QsoNr 1000000
    // has seven digits, and Qrb 20037 has five, about half the Earth's circumference in km.
    static const QHash<QString, QVariant> forms = {
        {QStringLiteral("QsoNr"), qlonglong(1000000)},
        {QStringLiteral("DataQso"), QStringLiteral("2024-12-28 23:59:59")},
        {QStringLiteral("Call"), QString(15, u'W')},
        {QStringLiteral("Manager"), QString(15, u'W')},
        {QStringLiteral("Locator"), QStringLiteral("MM99WW")},
        {QStringLiteral("Zona CQ"), qlonglong(40)},
        {QStringLiteral("Zona ITU"), qlonglong(90)},
        {QStringLiteral("Qrb"), qlonglong(20037)},
        {QStringLiteral("Frequenza"), 10368.125},
        {QStringLiteral("Potenza"), 1500.0},
        {QStringLiteral("QrkDato"), QStringLiteral("599001")},
        {QStringLiteral("QrkRicevuto"), QStringLiteral("599001")},
        {QStringLiteral("QslDaInviare"), true},
        {QStringLiteral("QslRicevuta"), true},
        {QStringLiteral("QslInviata"), true},
    };
    QStringList out;
    if (tables.contains(field)) {
        // Queries MainDatabase on every call. Each value goes through the column's own format, so
        // widths are measured on the text as it is printed.
        db::Statement st = MainDatabase->prepare(tables.value(field));
        while (st.step()) out << formatValue(st.value(0), format);
    } else if (forms.contains(field)) {
        out << formatValue(forms.value(field), format);
    } else if (field == QLatin1String("Qra") || field == QLatin1String("Qth") || field == QLatin1String("Note")) {
        *free = true;
    }
    // A field found in neither table and not free text gives an empty list with *free false, which
    // the caller reports as having no widest form.
    return out;
}

// The words of a PDF with their boxes, in points, and the page size.
struct PdfWord {
    // One-based page number, counted as page tags are met while scanning.
    int page = 0;
    // Word box in points, as pdftotext -bbox writes it.
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    QString text;
};
// pdftotext -bbox writes XHTML in which each page tag is followed by that page's word tags. Both
// patterns are searched from the same position and the earlier match wins, so each word is
// credited to the page tag before it. *pagePt is left holding the size of the last page met.
QList<PdfWord> pdfWords(const QString& pdf, QSizeF* pagePt)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression pageRe(QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)">)re"));
    static const QRegularExpression wordRe(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<PdfWord> words;
    int page = 0;
    qsizetype at = 0;
    while (true) {
        const auto pm = pageRe.match(html, at);
        const auto wm = wordRe.match(html, at);
        // The scan ends when neither a page tag nor a word remains after the current position.
        if (!pm.hasMatch() && !wm.hasMatch()) break;
        // A page tag comes before the next word, so a new page begins here: count it, note its
        // size, and resume after the tag.
        if (pm.hasMatch() && (!wm.hasMatch() || pm.capturedStart() < wm.capturedStart())) {
            ++page;
            *pagePt = QSizeF(pm.captured(1).toDouble(), pm.captured(2).toDouble());
            at = pm.capturedEnd();
            continue;
        }
        QString text = wm.captured(5);
        // Undoes the XML entity escapes in the word text, so words compare equal to the printed
        // strings, such as the note's brackets.
        text.replace(QLatin1String("&amp;"), QLatin1String("&"))
            .replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&apos;"), QLatin1String("'"));
        words.append({page, wm.captured(1).toDouble(), wm.captured(2).toDouble(), wm.captured(3).toDouble(),
                      wm.captured(4).toDouble(), text});
        // Resumes after this word so the next pass finds the following tag.
        at = wm.capturedEnd();
    }
    return words;
}

}  // namespace

// Qt Test runs the private slots in declaration order. init and cleanup wrap every test function
// and every data row.
class TestReportEngine : public QObject {
    Q_OBJECT

    test::Seams seams;
    // Alias of the seams' folder pointer, read at each use; the PDF tests write report.pdf into
    // it.
    std::unique_ptr<test::TempProgramFolder>& folder = seams.folder;

private slots:
    // Installs the test seams before each test function and each data row.
    void init() { seams.install(); }
    // Removes the seams after each test function and each data row.
    void cleanup() { seams.remove(); }

    void refusedFiles_data()
    {
        // Each row holds a report file's text and the exact message parseLayout must give for it.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        const QString col = QStringLiteral("[column]\nfield = Call\n");
        QTest::newRow("no column") << "[page]\ntitle = x\n"
                                   << "nessuna colonna";
        QTest::newRow("unknown section") << col + "[colonne]\n"
                                         << "riga 3: sezione sconosciuta [colonne]";
        // A misspelt key is refused as unknown, not ignored.
        QTest::newRow("unknown key") << col + "widht = 10\n"
                                     << "riga 3: chiave sconosciuta widht";
        QTest::newRow("bad width") << col + "width = -4\n"
                                   << "riga 3: valore non valido per width";
        QTest::newRow("bad align") << col + "align = center\n"
                                   << "riga 3: valore non valido per align";
        QTest::newRow("bad format") << col + "format = money\n"
                                    << "riga 3: valore non valido per format";
        QTest::newRow("bad orientation") << "[page]\norientation = upside\n" + col
                                         << "riga 2: valore non valido per orientation";
        // Margins need four values, so three are refused.
        QTest::newRow("three margins") << "[page]\nmargins = 1,2,3\n" + col << "riga 2: valore non valido per margins";
        // A font needs at least a name and a size, as in "Arial, 8"; a name alone is refused.
        QTest::newRow("bad font") << "[fonts]\nbody = Arial\n" + col << "riga 2: valore non valido per body";
        QTest::newRow("key before a section") << "title = x\n" + col << "riga 1: chiave fuori sezione";
        QTest::newRow("line without =") << col + "width 10\n"
                                        << "riga 3: manca \"=\"";
        // Columns are counted from 1 in this message, and it carries no line number.
        QTest::newRow("column without field") << "[column]\nwidth = 10\n"
                                              << "colonna 1 senza campo";
    }
    // Besides the return value and the exact message, checks that a refused file leaves the Layout
    // untouched. The title is preset so that a partial write would show.
    void refusedFiles()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        Layout l;
        l.title = QStringLiteral("unchanged");
        QString why;
        QVERIFY(!parseLayout(text, &l, &why));
        QCOMPARE(why, error);
        QCOMPARE(l.title, QStringLiteral("unchanged"));
    }

    // Shows the reader's rules. "#" lines are skipped and the orientation value is matched
    // regardless of case. Margins are read left, top, right, bottom, and a value runs from the
    // first "=" to the end of the line, so the title keeps its brackets and a second "=". A font
    // is name, size, bold; widths may be fractional; a column without format or align gets Text
    // and Left.
    void readFile()
    {
        const Layout l =
            layoutOf(QStringLiteral("# comment\n[page]\norientation = Landscape\nmargins = 5, 6, 7, 8\n"
                                    "title = Log di [CALL] = ok\n[fonts]\ntitle = Courier New, 14, bold\n"
                                    "[column]\nfield = Zona CQ\nheading = CQ\nwidth = 7.5\nalign = right\n"
                                    "format = yesno\n[column]\nfield = Call\n"));
        QCOMPARE(l.orientation, print::Orientation::Landscape);
        QCOMPARE(QList<double>({l.marginLeft, l.marginTop, l.marginRight, l.marginBottom}),
                 QList<double>({5, 6, 7, 8}));
        QCOMPARE(l.title, QStringLiteral("Log di [CALL] = ok"));
        QCOMPARE(l.titleFont, (print::FontSpec{QStringLiteral("Courier New"), 14, true}));
        QCOMPARE(l.columns.size(), 2);
        QCOMPARE(l.columns[0].field, QStringLiteral("Zona CQ"));
        QCOMPARE(l.columns[0].widthMm, 7.5);
        QCOMPARE(l.columns[0].align, print::TextAlign::Right);
        QCOMPARE(l.columns[0].format, Format::YesNo);
        QCOMPARE(l.columns[1].format, Format::Text);
        QCOMPARE(l.columns[1].align, print::TextAlign::Left);
    }

    void formats_data()
    {
        // Values travel as QVariant and the format as an int, cast back to Format in formats().
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("text");
        // Dates print day/month/year and times hours:minutes, dropping the seconds.
        const QDateTime dt(QDate(2003, 2, 1), QTime(9, 5, 30));
        QTest::newRow("date") << QVariant(dt) << int(Format::Date) << "01/02/2003";
        QTest::newRow("time") << QVariant(dt) << int(Format::Time) << "09:05";
        QTest::newRow("date and time") << QVariant(dt) << int(Format::DateTime) << "01/02/2003 09:05";
        // An ISO date-and-time string is accepted as a date and printed like a QDateTime.
        QTest::newRow("date as ISO text") << QVariant("2003-02-01 09:05:30") << int(Format::Date) << "01/02/2003";
        QTest::newRow("yes") << QVariant(true) << int(Format::YesNo) << "Sì";
        // False prints as empty, not as a "no" word; only true values show "Sì".
        QTest::newRow("no") << QVariant(false) << int(Format::YesNo) << "";
        // -1 counts as yes, like true.
        QTest::newRow("yes as -1") << QVariant(-1) << int(Format::YesNo) << "Sì";
        QTest::newRow("null date") << QVariant() << int(Format::Date) << "";
        QTest::newRow("null yes/no") << QVariant() << int(Format::YesNo) << "";
        QTest::newRow("whole number") << QVariant(qlonglong(14)) << int(Format::Number) << "14";
        QTest::newRow("real") << QVariant(144.3) << int(Format::Number) << "144.3";
        QTest::newRow("text") << QVariant("IK2ABC") << int(Format::Text) << "IK2ABC";
        QTest::newRow("text on several lines")
            << QVariant("qsl via\r\nbureau\n\tok\r") << int(Format::Text) << "qsl via bureau  ok ";
    }
    void formats()
    {
        QFETCH(QVariant, value);
        QFETCH(int, format);
        QFETCH(QString, text);
        QCOMPARE(formatValue(value, Format(format)), text);
    }

    // A text fits its width whole, or as the longest start that fits with
    // "…" after it, no blank before the "…"; nothing when "…" does not fit.
    void fitText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("whole");
        QTest::newRow("fits") << "IK2ABC" << 20.0 << true;
        QTest::newRow("empty") << "" << 0.0 << true;
        QTest::newRow("long note") << "[IOTA EU-001] qsl via bureau, grazie per il collegamento" << 22.0 << false;
        QTest::newRow("cut among blanks")
            << QStringLiteral("IOTA") + QString(40, u' ') + QStringLiteral("EU-001") << 12.0 << false;
        QTest::newRow("one character too many") << "WWWWWWWWWWWWWWWW" << 37.0 << false;
        QTest::newRow("no room for the ellipsis") << "JN45AB" << 1.0 << false;
    }
    // Checks fitText's rules rather than exact texts, since the cut point depends on font metrics.
    // The result is never wider than the width: the whole text when it fits, nothing when "…"
    // alone does not fit, otherwise a start of the text with "…".
    void fitText()
    {
        QFETCH(QString, text);
        QFETCH(double, width);
        QFETCH(bool, whole);
        // Arial 7 pt, not bold, for every row.
        const print::FontSpec font{QStringLiteral("Arial"), 7, false};
        const QString fitted = report::fitText(text, font, width);
        QVERIFY(print::metrics::textWidthMm(font, fitted) <= width);
        if (whole) {
            QCOMPARE(fitted, text);
            return;
        }
        const QString ellipsis = QStringLiteral("…");
        // With 1 mm of room even "…" is too wide, so the result must be empty.
        if (print::metrics::textWidthMm(font, ellipsis) > width) {
            QCOMPARE(fitted, QString());
            return;
        }
        QVERIFY2(fitted.endsWith(ellipsis), qPrintable(fitted));
        // chopped(1) removes the single "…" character, leaving the kept start of the text.
        const QString start = fitted.chopped(1);
        QVERIFY(text.startsWith(start));
        // The kept start never ends in a blank. The "cut among blanks" row places 40 blanks after
        // IOTA to check that they are dropped.
        QVERIFY(start.isEmpty() || !start.back().isSpace());
        // The start is the longest: one more character (and the blanks
        // before it) would not fit.
        qsizetype next = start.size();
        while (next < text.size() && text[next].isSpace()) ++next;
        // The next non-blank character must exist, or the text would have fitted whole.
        QVERIFY(next < text.size());
        // Adding that character and "…" to the kept start overflows the width, so no longer start
        // could have been kept.
        QVERIFY(print::metrics::textWidthMm(font, text.left(next + 1) + ellipsis) > width);
    }

    // Left texts start at the column's left edge, right ones end at its
    // right edge; rows go down one line each; too long a text is cut.
    void columnPositions()
    {
        // kSmall has a left margin of 10 mm, Call 30 mm wide from 10 to 40, and Km 20 mm wide from
        // 40 to 60. A left text starts just inside 10 and a right text ends just inside 60, within
        // the padding bounds checked below.
        const Layout l = layoutOf(kSmall);
        PageModel model;
        ReportWriter w(l, model, kPrinted);
        w.addRow(row(QStringLiteral("IK2ABC"), 120));
        w.addRow(row(QStringLiteral("A VERY LONG CALL THAT DOES NOT FIT/P"), 7));
        // An all-null row still counts as a row but draws no text.
        w.addRow({QVariant(), QVariant()});
        // finish returns the number of pages written.
        QCOMPARE(w.finish(), 1);
        QCOMPARE(model.pages.size(), 1);
        const QList<TextRun> runs = bodyRuns(model.pages[0], l);
        // Two texts for each of the two filled rows.
        QCOMPARE(runs.size(), 4);  // the empty row prints nothing
        QCOMPARE(runs[0].text, QStringLiteral("IK2ABC"));
        QCOMPARE(runs[0].align, print::TextAlign::Left);
        QVERIFY(runs[0].x > 10 && runs[0].x < 11.5);
        QCOMPARE(runs[1].text, QStringLiteral("120"));
        QCOMPARE(runs[1].align, print::TextAlign::Right);
        QVERIFY(runs[1].x < 60 && runs[1].x > 58.5);
        QCOMPARE(runs[1].y, runs[0].y);
        // The step between rows is taken from the first and second filled rows, so the null row is
        // not counted.
        const double step = runs[2].y - runs[0].y;
        QVERIFY(step >= print::metrics::lineHeightMm(l.bodyFont));
        QVERIFY(runs[2].text.startsWith(QStringLiteral("A VERY")));
        QVERIFY(runs[2].text.endsWith(u'…'));
        // The 36-character call is cut short with "…" and measures no more than its 30 mm column.
        QVERIFY(runs[2].text.size() < 36);
        QVERIFY(print::metrics::textWidthMm(l.bodyFont, runs[2].text) <= 30);
        // The headings sit above the rows in the same columns.
        QCOMPARE(model.pages[0].lines().mid(0, 2),
                 (QStringList{QStringLiteral("Prova | del 10/05/2024"), QStringLiteral("Nominativo | Km")}));
        // The footer's {page} is replaced by the page number.
        QVERIFY(model.pages[0].lines().contains(QStringLiteral("Pagina 1")));
    }

    // A heading wider than its column is printed whole in a smaller font on
    // the headings' baseline; only one too wide even at the smallest size is
    // cut, and ends with "…". Headings that fit keep the layout's font.
    void headingsFitTheirColumns_data()
    {
        QTest::addColumn<QString>("heading");
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("smaller");
        QTest::addColumn<bool>("whole");
        QTest::newRow("fits") << "CQ" << 12.0 << false << true;
        QTest::newRow("Zona CQ in 12 mm") << "Zona CQ" << 12.0 << true << true;
        QTest::newRow("RST ricevuto in 14 mm") << "RST ricevuto" << 14.0 << true << true;
        QTest::newRow("too long even small") << "Zona CQ del corrispondente" << 8.0 << true << false;
    }
    // The second column's heading and width are replaced, and the heading font is set to 8.5 pt
    // bold. The report has no rows, so only the title, headings and footer are printed.
    void headingsFitTheirColumns()
    {
        QFETCH(QString, heading);
        QFETCH(double, width);
        QFETCH(bool, smaller);
        QFETCH(bool, whole);
        Layout l = layoutOf(kSmall);
        l.headingFont = {QStringLiteral("Arial"), 8.5, true};
        l.columns[1].heading = heading;
        l.columns[1].widthMm = width;
        PageModel model;
        ReportWriter w(l, model, kPrinted);
        w.finish();
        const Page& page = model.pages[0];
        const TextRun* first = nullptr;
        const TextRun* run = nullptr;
        for (const TextRun& t : page.texts) {
            if (t.text == QStringLiteral("Nominativo")) first = &t;
            // The test heading is the text right of 30 mm, the second column starting at 40, that
            // equals the heading or is a start of it followed by "…".
            if (t.x > 30 && (t.text == heading || (t.text.endsWith(u'…') && heading.startsWith(t.text.chopped(1)))))
                run = &t;
        }
        QVERIFY(first && run);
        // The first heading fits, so it keeps the layout's heading font.
        QCOMPARE(first->font, l.headingFont);
        QCOMPARE(run->text == heading, whole);
        // A shrunk heading is drawn in a smaller point size but never below kSmallestHeadingPt.
        QCOMPARE(run->font.sizePt < l.headingFont.sizePt, smaller);
        QVERIFY(run->font.sizePt >= kSmallestHeadingPt);
        // The heading must leave 1.6 mm of its column free, the padding this check assumes on both
        // sides together.
        QVERIFY(print::metrics::textWidthMm(run->font, run->text) <= width - 1.6);
        // One line of headings: the same baseline.
        QCOMPARE(page.lines()[1], QStringLiteral("Nominativo | ") + run->text);
    }

    // {report} in the title, header and footer is the printed report's name.
    void reportNameInTheTexts()
    {
        // {report} takes l.report wherever it appears; the title and header share the first line,
        // with the header at the right.
        Layout l = layoutOf(kSmall);
        l.title = QStringLiteral("Vesk - {report}");
        l.header = QStringLiteral("{report} del {date}");
        l.footer = QStringLiteral("{report}, pagina {page}");
        l.report = QStringLiteral("Country (DXCC)");
        PageModel model;
        ReportWriter w(l, model, kPrinted);
        w.finish();
        const QStringList lines = model.pages[0].lines();
        QCOMPARE(lines[0], QStringLiteral("Vesk - Country (DXCC) | Country (DXCC) del 10/05/2024"));
        QCOMPARE(lines.last(), QStringLiteral("Country (DXCC), pagina 1"));
    }

    // Rows run on to new pages; every page has the title, the headings and
    // its own page number; no row is lost or crosses the footer.
    void pageBreaks_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::newRow("portrait") << int(print::Orientation::Portrait);
        QTest::newRow("landscape") << int(print::Orientation::Landscape);
    }
    // 150 rows always overflow one page in either orientation. sheetHeight is the A4 side that
    // runs down the page.
    void pageBreaks()
    {
        QFETCH(int, orientation);
        Layout l = layoutOf(kSmall);
        l.orientation = print::Orientation(orientation);
        // Landscape turns the sheet, so 210 mm runs down the page instead of 297.
        const double sheetHeight = orientation == int(print::Orientation::Landscape) ? 210 : 297;
        PageModel model;
        ReportWriter w(l, model, kPrinted);
        const int rows = 150;
        for (int i = 0; i < rows; ++i) w.addRow(row(QStringLiteral("CALL%1").arg(i), i));
        const int pages = w.finish();
        // finish's count equals the pages actually in the model.
        QCOMPARE(pages, model.pages.size());
        QVERIFY(pages >= 2);
        QStringList calls;
        QList<int> perPage;
        for (int p = 0; p < pages; ++p) {
            const Page& page = model.pages[p];
            // Page numbers run from 1 in order.
            QCOMPARE(page.number, p + 1);
            const QStringList lines = page.lines();
            QCOMPARE(lines.value(0), QStringLiteral("Prova | del 10/05/2024"));
            QCOMPARE(lines.value(1), QStringLiteral("Nominativo | Km"));
            QCOMPARE(lines.last(), QStringLiteral("Pagina %1").arg(p + 1));
            double footerTop = 0;
            for (const TextRun& t : page.texts)
                if (t.font == l.footerFont) footerTop = t.y;
            // The footer sits above the bottom margin and within 10 mm of it; with kSmall's 12 mm
            // margin in portrait that is between 275 and 285 mm.
            QVERIFY(footerTop < sheetHeight - l.marginBottom);
            QVERIFY(footerTop > sheetHeight - l.marginBottom - 10);
            int n = 0;
            for (const TextRun& t : bodyRuns(page, l)) {
                // Only the left-aligned Call texts are collected, one per row; the right-aligned
                // Km texts would double the count.
                if (t.align != print::TextAlign::Left) continue;
                calls << t.text;
                ++n;
                // Every row ends above the footer's top.
                QVERIFY(t.y + print::metrics::lineHeightMm(l.bodyFont) < footerTop);
            }
            perPage << n;
        }
        QStringList expected;
        for (int i = 0; i < rows; ++i) expected << QStringLiteral("CALL%1").arg(i);
        // All 150 calls appear once each, in the order written, across the pages.
        QCOMPARE(calls, expected);
        // Every page but the last holds the same number of rows, and the last holds no more.
        for (int p = 1; p + 1 < pages; ++p) QCOMPARE(perPage[p], perPage[0]);
        QVERIFY(perPage.last() <= perPage[0]);
        // The short side down holds fewer rows.
        if (orientation == int(print::Orientation::Landscape)) QVERIFY(perPage[0] < 50);
        else QVERIFY(perPage[0] > 55);
    }

    // With no rows, finish still makes one page with the title line, the headings and the footer.
    void emptyReportIsOnePage()
    {
        const Layout l = layoutOf(kSmall);
        PageModel model;
        ReportWriter w(l, model, kPrinted);
        QCOMPARE(w.finish(), 1);
        QCOMPARE(model.pages[0].lines(), (QStringList{"Prova | del 10/05/2024", "Nominativo | Km", "Pagina 1"}));
    }

    // The printer draws what the page model holds, page after page, the
    // sheet turned for a landscape report.
    void printerBackEnd()
    {
        // The same 100-row landscape report is written twice: into a PageModel, and through a
        // PrinterSink onto a RecordingPrinter 297 mm wide. Both outputs must match.
        Layout l = layoutOf(kSmall);
        l.orientation = print::Orientation::Landscape;
        PageModel model;
        {
            // Each writer lives in its own scope, so it is finished and gone before the next step.
            ReportWriter w(l, model, kPrinted);
            for (int i = 0; i < 100; ++i) w.addRow(row(QStringLiteral("C%1").arg(i), i));
            w.finish();
        }
        print::RecordingPrinter printer(297, 210);
        PrinterSink sink(printer);
        {
            ReportWriter w(l, sink, kPrinted);
            for (int i = 0; i < 100; ++i) w.addRow(row(QStringLiteral("C%1").arg(i), i));
            w.finish();
        }
        printer.endDoc();
        QCOMPARE(printer.orientation(), print::Orientation::Landscape);
        QCOMPARE(printer.printableWidthMm(), 297.0);
        QCOMPARE(sink.pageCount(), model.pages.size());
        // A page break is recorded only between pages, so there is one fewer than the page count.
        QCOMPARE(printer.of(print::RecordingPrinter::Kind::NewPage).size(), model.pages.size() - 1);
        QStringList expected;
        for (const Page& p : model.pages)
            for (const TextRun& t : p.texts) {
                // The recorder logs each text from its left edge, so a right-aligned run's
                // expected x is its right edge minus its measured width.
                const double x =
                    t.align == print::TextAlign::Right ? t.x - print::metrics::textWidthMm(t.font, t.text) : t.x;
                expected
                    << QStringLiteral("%1 %2 %3 %4").arg(p.number).arg(x, 0, 'g', 10).arg(t.y, 0, 'g', 10).arg(t.text);
            }
        QCOMPARE(printer.textLines(), expected);
    }

    // SLog prints in the order its rows were written, not in any key order;
    // a field SLog lacks is refused before anything is drawn.
    void tableInWrittenOrder()
    {
        // Rows go in out of alphabetical order, so a key or alphabetical order would give a
        // different sequence.
        for (const char* call : {"ZZ9Z", "AA1A", "MM5M"})
            MainDatabase->execute(QStringLiteral("INSERT INTO SLog (Call, Qrb) VALUES ('%1', 5)").arg(call));
        const Layout l = layoutOf(kSmall);
        PageModel model;
        // printTable returns the page count, like finish.
        QCOMPARE(printTable(*MainDatabase, QStringLiteral("SLog"), l, model, kPrinted), 1);
        QStringList calls;
        for (const TextRun& t : bodyRuns(model.pages[0], l))
            if (t.align == print::TextAlign::Left) calls << t.text;
        QCOMPARE(calls, (QStringList{"ZZ9Z", "AA1A", "MM5M"}));

        Layout bad = l;
        bad.columns[1].field = QStringLiteral("Nowhere");
        PageModel none;
        // A column naming a field SLog lacks fails with error 3265, and not one page is written.
        QCOMPARE(test::errorOf([&] { printTable(*MainDatabase, QStringLiteral("SLog"), bad, none, kPrinted); }), 3265);
        QVERIFY(none.pages.isEmpty());
    }

    // A report file whose columns pass the right margin (an operator's
    // own) still prints: the column across the margin ends there, its texts
    // cut with "…"; a column wholly past it prints nothing.
    void columnsEndAtTheMargin()
    {
        // Call is widened to 150 mm and a 60 mm Note is inserted after it, so Note runs from 160
        // to 220 across the 200 mm right edge. Km starts at 220, wholly past the edge, so neither
        // its heading nor its values print.
        Layout l = layoutOf(kSmall);
        l.columns[0].widthMm = 150;
        Column note;
        note.field = QStringLiteral("Note");
        note.heading = QStringLiteral("Note del collegamento");
        note.widthMm = 60;
        l.columns.insert(1, note);  // 10 + 150 + 60 > 200; Km from 220
        PageModel model;
        ReportWriter w(l, model, kPrinted);
        // Row values follow the new column order: call, note, km.
        w.addRow(
            {QStringLiteral("IK2ABC"), QStringLiteral("[IOTA EU-001] qsl via bureau, grazie e 73 de IK2ABC"), 120});
        w.finish();
        const Page& page = model.pages[0];
        // On portrait A4 the right edge is 210 - 10 = 200 mm.
        const double right = 210 - l.marginRight;
        bool cutNote = false;
        for (const TextRun& t : page.texts) {
            const double width = print::metrics::textWidthMm(t.font, t.text);
            const double start = t.align == print::TextAlign::Right ? t.x - width : t.x;
            // Every text, taken from its left edge, lies between the left margin and the right
            // edge.
            QVERIFY2(start >= l.marginLeft && start + width <= right, qPrintable(t.text));
            QVERIFY(t.text != QLatin1String("120") && t.text != QLatin1String("Km"));
            // Records whether the note's text, the column crossing the edge, ends with "…".
            if (t.text.startsWith(QLatin1String("[IOTA"))) cutNote = t.text.endsWith(u'…');
        }
        QVERIFY(cutNote);
        // Ruled lines stop at the right edge as well.
        for (const Rule& r : page.rules) QVERIFY(r.x2 <= right);
    }

    // A title too long for the line ends with "…" short of the header; a
    // footer too long for the page ends with "…" inside it.
    void titleGivesWayToTheHeader()
    {
        // The long report name makes the title run into the header on the right; the footer
        // repeats the name twice to overflow the page.
        Layout l = layoutOf(kSmall);
        l.title = QStringLiteral("Vesk - {report}");
        l.footer = QStringLiteral("{report} - {report}, pagina {page}");
        l.report = QStringLiteral(
            "Personalizzata con Note (Diploma dei Castelli, delle Torri e dei Fari d'Italia, "
            "sezione Lombardia e Piemonte)");
        PageModel model;
        ReportWriter w(l, model, kPrinted);
        w.finish();
        const Page& page = model.pages[0];
        const TextRun* title = nullptr;
        const TextRun* header = nullptr;
        const TextRun* footer = nullptr;
        for (const TextRun& t : page.texts) {
            if (t.text.startsWith(QLatin1String("Vesk - "))) title = &t;
            // The header has no placeholder text here, only the date after "del".
            if (t.text == QLatin1String("del 10/05/2024")) header = &t;
            if (t.font == l.footerFont) footer = &t;
        }
        QVERIFY(title && header && footer);
        QVERIFY2(title->text.endsWith(u'…'), qPrintable(title->text));
        QVERIFY(title->text.startsWith(QLatin1String("Vesk - Personalizzata con Note (Diploma")));
        // The header is right-aligned, so its left edge is x minus its width.
        const double headerLeft = header->x - print::metrics::textWidthMm(header->font, header->text);
        QVERIFY(title->x + print::metrics::textWidthMm(title->font, title->text) < headerLeft);
        // The header ends exactly at the right edge, 210 - 10 mm.
        QCOMPARE(header->x, 200.0);
        QVERIFY2(footer->text.endsWith(u'…'), qPrintable(footer->text));
        QVERIFY(footer->x + print::metrics::textWidthMm(footer->font, footer->text) <= 200);
    }

    // Every column of every shipped report file holds its field at its
    // widest, in the body font, inside the page's margins.
    void shippedColumnsHoldTheirFields_data()
    {
        // One row per column of each shipped file, named by file, 1-based column number and
        // heading.
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("column");
        for (const char* file : {"logv.rpt", "logo.rpt"}) {
            const Layout l = shippedLayout(QLatin1String(file));
            for (int i = 0; i < l.columns.size(); ++i)
                QTest::addRow("%s %d %s", file, i + 1, qPrintable(l.columns[i].heading)) << file << i;
        }
    }
    // The column's left edge is the left margin plus the widths of the columns before it, and the
    // column must end inside the right margin. Its field's widest value in the body font must then
    // fit the column less a cell pad on each side.
    void shippedColumnsHoldTheirFields()
    {
        QFETCH(QString, file);
        QFETCH(int, column);
        const Layout l = shippedLayout(file);
        const Column& c = l.columns[column];
        const double sheet = l.orientation == print::Orientation::Landscape ? 297 : 210;
        double left = l.marginLeft;
        for (int i = 0; i < column; ++i) left += l.columns[i].widthMm;
        QVERIFY2(left + c.widthMm <= sheet - l.marginRight,
                 qPrintable(QStringLiteral("ends at %1 mm").arg(left + c.widthMm)));
        bool free = false;
        const QStringList widest = widestValues(c.field, c.format, &free);
        // Free text has no widest value; its cutting with "…" is covered by fitText.
        if (free) return;  // cut with "…", as fitText shows
        QVERIFY2(!widest.isEmpty(), qPrintable(QStringLiteral("no widest form for %1").arg(c.field)));
        const double room = c.widthMm - 2 * kCellPadMm;
        QString wide;
        double most = -1;
        // Among several values, such as a table's codes, the one measuring widest is kept for the
        // check and the message.
        for (const QString& v : widest) {
            const double w = print::metrics::textWidthMm(l.bodyFont, v);
            if (w > most) {
                most = w;
                wide = v;
            }
        }
        QVERIFY2(most <= room,
                 qPrintable(QStringLiteral("%1: \"%2\" %3 mm in %4 mm").arg(c.field, wide).arg(most).arg(room)));
    }

    // The shipped files: read without error, their columns inside the A4
    // sheet, the fields an award manager checks present.
    void shippedFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("orientation");
        QTest::newRow("logv.rpt") << "logv.rpt" << int(print::Orientation::Portrait);
        QTest::newRow("logo.rpt") << "logo.rpt" << int(print::Orientation::Landscape);
    }
    // Each shipped file has a fixed orientation, its table plus margins fit the sheet width, and
    // it holds every listed field.
    void shippedFiles()
    {
        QFETCH(QString, file);
        QFETCH(int, orientation);
        Layout l;
        QString error;
        QVERIFY2(loadLayout(QStringLiteral(VESK_RESOURCES_DIR "/") + file, &l, &error), qPrintable(error));
        QCOMPARE(int(l.orientation), orientation);
        const double width = orientation == int(print::Orientation::Landscape) ? 297 : 210;
        QVERIFY(l.marginLeft + l.tableWidthMm() + l.marginRight <= width);
        QStringList fields;
        for (const Column& c : l.columns) fields << c.field;
        for (const char* f : {"DataQso", "Call", "Banda", "Modo", "QrkDato", "QrkRicevuto", "Locator", "Country",
                              "Prefisso", "Provincia", "Zona CQ", "Continente", "QslRicevuta", "Note"})
            QVERIFY2(fields.contains(QLatin1String(f)), f);
        // Every shipped field exists in SLog.
        PageModel model;
        // printTable refuses a field SLog lacks, as tableInWrittenOrder shows, so this call fails
        // the test if any column names a missing field.
        printTable(*MainDatabase, QStringLiteral("SLog"), l, model, kPrinted);
        // The title names what is printed.
        QCOMPARE(l.title, QStringLiteral("Vesk - {report}"));
        // Every heading fits its column at the file's own size, and no two
        // columns share one (the RST sent and received say which is which).
        QStringList headings;
        for (const Column& c : l.columns) {
            // Headings must fit at the file's own heading size, with 1.6 mm left free, without
            // relying on the shrinking in headingsFitTheirColumns.
            QVERIFY2(print::metrics::textWidthMm(l.headingFont, c.heading) <= c.widthMm - 1.6,
                     qPrintable(QStringLiteral("%1: %2 mm in %3 mm")
                                    .arg(c.heading)
                                    .arg(print::metrics::textWidthMm(l.headingFont, c.heading))
                                    .arg(c.widthMm - 1.6)));
            QVERIFY2(!headings.contains(c.heading), qPrintable(c.heading));
            headings << c.heading;
        }
    }

    // The whole path to a PDF, read back: the sheet's size, the headings,
    // the rows, the page numbers.
    void pdfReadBack_data() { shippedFiles_data(); }
    // Prints 120 rows to a real PDF through each shipped file and reads the text back. It is
    // skipped when pdftotext is missing, and the page-size check is skipped when pdfinfo is
    // missing.
    void pdfReadBack()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        QFETCH(QString, file);
        QFETCH(int, orientation);
        // The inserts run in one transaction.
        MainDatabase->beginTrans();
        // Row i gets minute i % 60, zero-padded to two digits, and call IK2A followed by i.
        // QslRicevuta is -1 on even rows and 0 on odd ones, so "Sì" appears.
        for (int i = 0; i < 120; ++i)
            MainDatabase->execute(QStringLiteral("INSERT INTO SLog (DataQso, Call, Banda, Modo, Locator, QslRicevuta, "
                                                 "Note) VALUES ('2004-01-05 14:%1:00', 'IK2A%2', ' 20 m', 'SSB', "
                                                 "'JN45AB', %3, '[IOTA EU-001]')")
                                      .arg(i % 60, 2, 10, QLatin1Char('0'))
                                      .arg(i)
                                      .arg(i % 2 ? 0 : -1));
        MainDatabase->commitTrans();
        Layout l;
        QString error;
        QVERIFY2(loadLayout(QStringLiteral(VESK_RESOURCES_DIR "/") + file, &l, &error), qPrintable(error));
        // {report} in the title becomes "Elenco QSO", counted once per page below.
        l.report = QStringLiteral("Elenco QSO");
        const QString pdf = folder->file(QStringLiteral("report.pdf"));
        int pages = 0;
        {
            print::PdfPrinter printer(pdf, QStringLiteral("report"));
            PrinterSink sink(printer);
            pages = printTable(*MainDatabase, QStringLiteral("SLog"), l, sink, kPrinted);
            printer.endDoc();
            // The printer's state is checked after endDoc, inside the scope where it still exists.
            QVERIFY(printer.ok());
        }
        QVERIFY(pages >= 2);
        if (!QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
            QCOMPARE(pdfPageSize(pdf), orientation == int(print::Orientation::Landscape) ? "842x595" : "595x842");
        const QString text = pdfText(pdf, true);
        // The title, "RST dato", "RST ric." and "Nominativo" each appear exactly once per page, so
        // the title and headings repeat on every page.
        QCOMPARE(text.count(QStringLiteral("Vesk - Elenco QSO")), pages);
        QCOMPARE(text.count(QStringLiteral("RST dato")), pages);
        QCOMPARE(text.count(QStringLiteral("RST ric.")), pages);
        QCOMPARE(text.count(QStringLiteral("Nominativo")), pages);
        for (int p = 1; p <= pages; ++p) QVERIFY(text.contains(QStringLiteral("Pagina %1").arg(p)));
        QVERIFY(text.contains(QStringLiteral("Stampato il 10/05/2024")));
        QVERIFY(text.contains(QStringLiteral("IK2A0")));
        QVERIFY(text.contains(QStringLiteral("IK2A119")));
        QVERIFY(text.contains(QStringLiteral("05/01/2004")));
        QVERIFY(text.contains(QStringLiteral("[IOTA EU-001]")));
        QVERIFY(text.contains(QStringLiteral("Sì")));
        // One row: date, time, call, band, mode, locator, QSL in one line.
        static const QRegularExpression line(
            QStringLiteral(R"(05/01/2004\s+14:07\s+IK2A7\s+20 m\s+SSB\s+JN45AB.*\s+\[IOTA EU-001\])"));
        // Row 7 (14:07, IK2A7) read back with "-layout" must keep its fields in column order on
        // one line, the band with its leading blank trimmed. On failure the message shows the
        // first 2000 characters of the text.
        QVERIFY2(line.match(text).hasMatch(), qPrintable(text.left(2000)));
    }

    // Rows at their widest printed to a PDF with each shipped file: read
    // back, every word lies inside the page's margins and clear of the
    // words beside it; calls, locators and dates are whole, and a note too
    // long for its column ends with "…".
    void pdfWorstCase_data() { shippedFiles_data(); }
    // Writes three rows at their widest with a shipped file, then checks the words' boxes from
    // pdftotext -bbox: inside the margins, clear of their neighbours, key fields whole, and the
    // long note cut.
    void pdfWorstCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        QFETCH(QString, file);
        const QStringList calls = {QString(15, u'W'), QStringLiteral("VP2MWW/IK2WWW"), QStringLiteral("MM0WWW/P")};
        const QStringList locators = {QStringLiteral("MM99WW"), QStringLiteral("JO62QM"), QStringLiteral("IO91WV")};
        const QString note = QStringLiteral("[IOTA EU-001] qsl via bureau, grazie per il collegamento e 73 a tutti");
        // One prepared insert serves all three rows; ?1 to ?6 vary and the rest are fixed widest
        // values.
        db::Statement st = MainDatabase->prepare(QStringLiteral(
            "INSERT INTO SLog (QsoNr, DataQso, Call, Qth, Prefisso, \"Zona CQ\", Continente, Country, Provincia, "
            "Locator, Banda, Modo, QrkDato, QrkRicevuto, QslRicevuta, Note) VALUES (?1, ?2, ?3, "
            "'SAN GIOVANNI IN PERSICETO', 'NLD99', 40, 'OC', ?4, 'MO', ?5, ' 70cm', 'MSK144', '599001', "
            "'599999', -1, ?6)"));
        for (int i = 0; i < calls.size(); ++i) {
            // QsoNr runs 999998, 999999, 1000000, the last reaching seven digits. Only row 0 gets
            // the long Country name.
            st.bind(1, 999998 + i)
                .bind(2, QStringLiteral("2024-12-28 23:59:00"))
                .bind(3, calls[i])
                .bind(4, i == 0 ? QStringLiteral("Sovereign Military Order of Malta") : QStringLiteral("HK0/M"))
                .bind(5, locators[i])
                .bind(6, note);
            st.exec();
            // reset lets the same statement be bound and run again for the next row.
            st.reset();
        }
        Layout l = shippedLayout(file);
        l.report = QStringLiteral("Country (DXCC)");
        const QString pdf = folder->file(QStringLiteral("report.pdf"));
        {
            print::PdfPrinter printer(pdf, QStringLiteral("report"));
            PrinterSink sink(printer);
            printTable(*MainDatabase, QStringLiteral("SLog"), l, sink, kPrinted);
            printer.endDoc();
            QVERIFY(printer.ok());
        }
        QSizeF page;
        QList<PdfWord> words = pdfWords(pdf, &page);
        // More than 40 words guards against an empty or unreadable PDF passing the checks below.
        QVERIFY(words.size() > 40);
        // 72 points per inch over 25.4 mm per inch is about 2.835 pt/mm, so a 10 mm margin is
        // about 28.35 pt.
        const double ptPerMm = 72 / 25.4;
        // The tolerance absorbs rounding between millimetres, points and pdftotext's boxes.
        const double tolerance = 0.3;  // points
        QStringList texts;
        for (const PdfWord& w : words) {
            texts << w.text;
            QVERIFY2(w.xMin >= l.marginLeft * ptPerMm - tolerance &&
                         w.xMax <= page.width() - l.marginRight * ptPerMm + tolerance,
                     qPrintable(QStringLiteral("%1 from %2 to %3 pt").arg(w.text).arg(w.xMin).arg(w.xMax)));
        }
        // Words side by side (their heights overlapping) do not overlap.
        for (int i = 0; i < words.size(); ++i)
            for (int j = i + 1; j < words.size(); ++j) {
                const PdfWord& a = words[i];
                const PdfWord& b = words[j];
                // Two words count as side by side only on the same page with heights overlapping
                // by at least 1 pt; words on different lines are skipped.
                if (a.page != b.page || std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin) < 1) continue;
                QVERIFY2(a.xMax <= b.xMin + tolerance || b.xMax <= a.xMin + tolerance,
                         qPrintable(QStringLiteral("%1 over %2").arg(a.text, b.text)));
            }
        for (const QString& call : calls) QVERIFY2(texts.contains(call), qPrintable(call));
        for (const QString& locator : locators) QVERIFY2(texts.contains(locator), qPrintable(locator));
        // Each of the three rows shows the date, the RST received and the mode exactly once as a
        // whole word.
        QCOMPARE(texts.count(QStringLiteral("28/12/2024")), calls.size());
        QCOMPARE(texts.count(QStringLiteral("599999")), calls.size());
        QCOMPARE(texts.count(QStringLiteral("MSK144")), calls.size());
        const QStringList cut = texts.filter(QStringLiteral("…"));
        // At least one cut word per row, since each row's note is too long for its column.
        QVERIFY2(cut.size() >= calls.size(), qPrintable(texts.join(u' ')));
        // The note's first word survives the cut.
        QVERIFY(texts.contains(QStringLiteral("[IOTA")));
        // The note's last word is never printed, so the note was cut before its end.
        QVERIFY(!texts.contains(QStringLiteral("tutti")));
    }
};

VESK_TEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
