// The HTML award pages: the template split and filled (markers, first
// occurrence, placeholders inside values, empty values, escaping), the
// character sets, the QSO each command chooses, the by-date order through
// SLog, never-worked entities, missing templates and unwritable pages (the
// old page kept), the message naming each written page, and the shipped
// templates.
#include "common/SharedState.h"
#include "platform/db/Database.h"
#include "platform/file/WholeFile.h"
#include "platform/ui/Messages.h"
#include "stats/AwardWindow.h"
#include "stats/reports/HtmlPages.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace vesk;
using namespace vesk::stats;

namespace {

using Grid = QList<QStringList>;

// One value per page command; each Grid/Date pair shares a template and an output page and differs
// only in the PageOrder it passes to its writer, while Zone has a single order.
enum Command { ProvinceGrid, ProvinceDate, SquareGrid, SquareDate, CountryGrid, CountryDate, Zone };

// Maps a command to its template name in the program folder; the output page is the same name with
// OUT_ in front, as page() and savedIn() build it. The empty string after the switch is reached
// only for a value outside the enum.
const char* templateOf(Command c)
{
    switch (c) {
    case ProvinceGrid:
    case ProvinceDate: return "Provincie.html";
    case SquareGrid:
    case SquareDate: return "Square.html";
    case CountryGrid:
    case CountryDate: return "Country.html";
    case Zone: return "Zone.html";
    }
    return "";
}

// Calls the writer the command names and returns its success flag; page() turns false into
// "(failed)" instead of reading a page.
bool runCommand(Command c, const AwardModel& grid, const QString& filtro)
{
    switch (c) {
    case ProvinceGrid: return writeProvincePage(grid, filtro, PageOrder::Grid);
    case ProvinceDate: return writeProvincePage(grid, filtro, PageOrder::ByDate);
    case SquareGrid: return writeSquarePage(grid, filtro, PageOrder::Grid);
    case SquareDate: return writeSquarePage(grid, filtro, PageOrder::ByDate);
    case CountryGrid: return writeCountryPage(grid, filtro, PageOrder::Grid);
    case CountryDate: return writeCountryPage(grid, filtro, PageOrder::ByDate);
    // The zone writer takes no PageOrder; the zone rows in commands_data expect the latest QSO of
    // each zone.
    case Zone: return writeZonePage(grid, filtro);
    }
    return false;
}

// On failure QVERIFY only returns from this helper, so the calling test goes on. The file is
// closed, and its bytes flushed, when f goes out of scope.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Gives "(missing)" rather than empty bytes for a file that can't be opened, so a page never
// written is told from an empty one, which slogByDate expects when the split fails.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// The log the QSO choices are made on: Italy (MI confirmed twice and once
// not, TO once), Germany twice unconfirmed, and one QSO on another band
// that the window's filter leaves out.
void insertLog()
{
    // Fields follow the ten INSERT parameters in order; qsl is bound as a bool.
    struct Q {
        const char *call, *date, *prov, *loc;
        int zona;
        const char *country, *modo, *prop;
        bool qsl;
        const char* banda;
    };
    // Eight QSOs. On 20 m, MI has three: 2002 unconfirmed, 2003 confirmed and 2004 confirmed, so
    // the earliest and the latest confirmed one differ from the earliest overall. The two 2 m rows
    // are older than all the others and count only when the filter is dropped.
    const Q qsos[] = {
        {"IK2OLD", "2003-02-01 08:00:00", "MI", "JN45AA", 15, "I", "SSB", "Tropo", true, " 20 m"},
        {"IK2NEW", "2004-01-05 09:00:00", "MI", "JN45BB", 15, "I", "CW", "F2", true, " 20 m"},
        {"IK2UNC", "2002-01-01 10:00:00", "MI", "JN45CC", 15, "I", "FM", "F2", false, " 20 m"},
        {"IK1TOR", "2006-01-01 11:00:00", "TO", "JN35AA", 15, "I", "RTTY", "Es", false, " 20 m"},
        {"DL1OLD", "2001-01-01 12:00:00", "", "JO31AA", 14, "DL", "CW", "F2", false, " 20 m"},
        {"DL1NEW", "2005-01-01 13:00:00", "", "JO31BB", 14, "DL", "SSB", "F2", false, " 20 m"},
        {"IK2EARLY", "2000-01-01 14:00:00", "MI", "JN45DD", 15, "I", "SSB", "Tropo", true, "  2 m"},
        {"DL1EARLY", "1999-01-01 14:00:00", "", "JO31DD", 14, "DL", "SSB", "Tropo", false, "  2 m"},
    };
    // One prepared statement serves every row; reset() after each exec lets it run again with the
    // next bindings.
    db::Statement st = MainDatabase->prepare(QStringLiteral(
        "INSERT INTO Log (Call, DataQso, Provincia, Locator, \"Zona CQ\", Country, Modo, Propagazione, QslRicevuta, "
        "Banda) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"));
    for (const Q& q : qsos) {
        // Parameter numbers match ?1..?10 in the SQL above; a wrong index would put a value in the
        // wrong column.
        st.bind(1, q.call).bind(2, q.date).bind(3, q.prov).bind(4, q.loc).bind(5, q.zona).bind(6, q.country);
        st.bind(7, q.modo).bind(8, q.prop).bind(9, q.qsl).bind(10, q.banda);
        st.exec();
        st.reset();
    }
}

// The leading space matches the stored Banda strings exactly. This filter leaves out the two 2 m
// QSOs, and page() passes it unless a test gives its own.
const QString kFiltro = QStringLiteral("WHERE Banda=' 20 m'");

}  // namespace

// init() installs the seams and inserts the log, and cleanup() removes them, so every test starts
// from the same log and a scripted message box; page() drives one command end to end.
class TestHtmlPages : public QObject {
    Q_OBJECT

    test::Seams seams;
    // References to the members of seams themselves, so they see whatever install() and remove()
    // leave there for the current test.
    std::unique_ptr<test::TempProgramFolder>& folder = seams.folder;
    std::unique_ptr<ui::ScriptedMessages>& messages = seams.messages;

    // Builds a five-column AwardModel. Each grid row becomes an AwardRow holding the cells as
    // given, so the three-cell province rows and the two-cell square and zone rows are passed
    // unchanged. The two bool fields are false and true for every row.
    static std::unique_ptr<AwardModel> model(const Grid& rows)
    {
        auto m = std::make_unique<AwardModel>(QStringList{"Key", "Col1", "Col2", "Col3", "Col4"});
        QVector<AwardRow> r;
        for (const QStringList& cells : rows) r.append(AwardRow{cells, false, true, {}});
        m->setRows(r);
        return m;
    }

    // Writes the template, runs the command and gives the page (or "(missing)").
    QByteArray page(Command c, const QByteArray& tpl, const Grid& rows, const QString& filtro = kFiltro)
    {
        // The template is written again before each run, so several page() calls in one test each
        // use their own template.
        writeBytes(folder->file(QLatin1String(templateOf(c))), tpl);
        const auto m = model(rows);
        // On failure the page is not read, so an OUT_ file left from before can't pass for the
        // result; diskRefuses checks the old page on its own.
        const bool ok = runCommand(c, *m, filtro);
        if (!ok) return QByteArray("(failed)");
        return readBytes(folder->file(QStringLiteral("OUT_") + QLatin1String(templateOf(c))));
    }

    // The message that says where a command's page went.
    QString savedIn(Command c) const
    {
        // The path is given with native separators, as the page writer's message shows it.
        return QStringLiteral("Pagina salvata nel file ") +
               QDir::toNativeSeparators(folder->file(QStringLiteral("OUT_") + QLatin1String(templateOf(c))));
    }

    // Dumps SLog in rowid order, one line per row, with the fields joined by '|' and SQL NULL
    // written as "null" so it is told from an empty string. In the ZS row "...|0||null|..." Qra is
    // empty but DataQso is NULL.
    QStringList slog(const QString& columns)
    {
        QStringList out;
        // The column list is pasted into the SQL as written, so callers may quote names such as
        // "Zona CQ".
        db::Statement st = MainDatabase->prepare(QStringLiteral("SELECT %1 FROM SLog ORDER BY rowid").arg(columns));
        while (st.step()) {
            QStringList f;
            for (int i = 0; i < st.columnCount(); ++i) f << (st.isNull(i) ? QStringLiteral("null") : st.text(i));
            out << f.join(u'|');
        }
        return out;
    }

private slots:
    // ProgramFolder points at the scratch folder, where the failures test expects the template to
    // be looked up. The log is inserted after install().
    void init()
    {
        seams.install();
        ProgramFolder = folder->path();
        insertLog();
    }
    void cleanup()
    {
        // Clears any injected fault before the seams go, so a test stopped midway, such as
        // diskRefuses before its own reset, can't make the next test's writes fail.
        file::setFaultForTest(file::Step::Create, 0);
        seams.remove();
    }

    // The rows fix how the header row and the repeated row are found. A marker must be exactly
    // <TR> or <tr>, with no attributes. An upper-case data row wins wherever it follows the
    // header: in "<TR>h</TR><tr>a</tr><TR>b</TR>" the lower-case row falls into the head. Text
    // after the first data row goes to the tail.
    void split_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("parts");  // head, row, tail; none when the markers are missing
        QTest::newRow("upper case") << "<table><TR><TH>C</TH></TR><TR><TD>[X]</TD></TR></table>"
                                    << QStringList{"<table><TR><TH>C</TH></TR>", "<TR><TD>[X]</TD></TR>", "</table>"};
        QTest::newRow("lower case") << "a<tr>h</tr>\n<tr>[X]</tr>\nz"
                                    << QStringList{"a<tr>h</tr>\n", "<tr>[X]</tr>", "\nz"};
        QTest::newRow("further rows stay in the tail")
            << "<TR>h</TR><TR>1</TR><TR>2</TR>" << QStringList{"<TR>h</TR>", "<TR>1</TR>", "<TR>2</TR>"};
        QTest::newRow("lower data row when no upper one follows")
            << "<TR>h</TR><tr>d</tr>" << QStringList{"<TR>h</TR>", "<tr>d</tr>", ""};
        QTest::newRow("upper marker wins wherever it follows")
            << "<TR>h</TR><tr>a</tr><TR>b</TR>" << QStringList{"<TR>h</TR><tr>a</tr>", "<TR>b</TR>", ""};
        QTest::newRow("upper end marker wins")
            << "<TR>h</TR><TR>x</tr>y</TR>t" << QStringList{"<TR>h</TR>", "<TR>x</tr>y</TR>", "t"};
        // With a single row there is nothing to tell the header from the repeated row, so the
        // split fails.
        QTest::newRow("one row") << "<table><TR><TD>[X]</TD></TR></table>" << QStringList{};
        QTest::newRow("no end marker") << "<TR>h</TR><TR>[X]" << QStringList{};
        QTest::newRow("attributes not recognised") << "<TR>h</TR><TR class=\"a\">[X]</TR>" << QStringList{};
        QTest::newRow("mixed case not recognised") << "<Tr>h</Tr><Tr>[X]</Tr>" << QStringList{};
        QTest::newRow("no markers") << "plain text" << QStringList{};
    }
    // The parts are compared only when a split is expected; after a failed split p is not checked.
    void split()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, parts);
        TemplateParts p;
        QCOMPARE(splitTemplate(text, &p), !parts.isEmpty());
        if (!parts.isEmpty()) QCOMPARE((QStringList{p.head, p.row, p.tail}), parts);
    }

    // The country page in grid order from small templates: the head, one
    // filled row per grid row and the tail, each with CR LF.
    void fill_data()
    {
        // Each template is a whole page: the expected output is the entire file the country
        // command writes in grid order.
        QTest::addColumn<QString>("tpl");
        QTest::addColumn<Grid>("grid");
        QTest::addColumn<QString>("out");
        // Cell 0 fills [COUNTRY], cell 1 [DESCRIZIONE], cell 2 [QSL] and cell 4 [FLAG], as the
        // expected rows show.
        const Grid fi{{"F", "France", "", "", ""}, {"I", "Italy", "Confermato", "", ""}};
        QTest::newRow("basic") << "<table><TR><TH>C</TH></TR><TR><TD>[COUNTRY]</TD><TD>[QSL]</TD></TR></table>" << fi
                               << "<table><TR><TH>C</TH></TR>\r\n<TR><TD>F</TD><TD></TD></TR>\r\n"
                                  "<TR><TD>I</TD><TD>Confermato</TD></TR>\r\n</table>\r\n";
        QTest::newRow("lower case") << "<table><tr><th>C</th></tr><tr><td>[COUNTRY]</td><td>[QSL]</td></tr></table>"
                                    << fi
                                    << "<table><tr><th>C</th></tr>\r\n<tr><td>F</td><td></td></tr>\r\n"
                                       "<tr><td>I</td><td>Confermato</td></tr>\r\n</table>\r\n";
        // The failed split still writes a page, an empty one; fill() expects the "saved" message
        // for this row too.
        QTest::newRow("one row gives an empty page") << "<table><TR><TD>[COUNTRY]</TD></TR></table>" << fi << "";
        // No grid rows: only the head and the tail, each followed by CR LF.
        QTest::newRow("empty grid") << "H<TR>h</TR><TR>[COUNTRY]</TR>T" << Grid{} << "H<TR>h</TR>\r\nT\r\n";
        // Only the first [CALL] is replaced; Italy's QSO is the 2003 confirmed one. An empty tail
        // still gets its CR LF, hence the doubled line end.
        QTest::newRow("first occurrence only")
            << "<TR></TR><TR>[CALL] [CALL]</TR>" << Grid{{"I", "Italy", "Confermato", "", ""}}
            << "<TR></TR>\r\n<TR>IK2OLD [CALL]</TR>\r\n\r\n";
        // [DESCRIZIONE] is filled first with "Isola [CALL]"; the first [CALL] is then the one
        // inside the value, so it takes the call and the template's own [CALL] stays.
        QTest::newRow("placeholder inside a value")
            << "<TR></TR><TR>[DESCRIZIONE]|[CALL]</TR>" << Grid{{"I", "Isola [CALL]", "Confermato", "", ""}}
            << "<TR></TR>\r\n<TR>Isola IK2OLD|[CALL]</TR>\r\n\r\n";
        // [MODO] takes SSB from the 2003 Italy QSO; [ZONA] and [SQUARE] are left as text on the
        // country page.
        QTest::newRow("missing placeholders skipped")
            << "<TR></TR><TR>[MODO]-[ZONA]-[SQUARE]</TR>" << Grid{{"I", "Italy", "Confermato", "", ""}}
            << "<TR></TR>\r\n<TR>SSB-[ZONA]-[SQUARE]</TR>\r\n\r\n";
        // [FLAG] becomes an img tag built from cell 4; an empty cell gives src="".
        QTest::newRow("flag") << "<TR></TR><TR>[FLAG]</TR>" << Grid{{"I", "Italy", "", "", "it.gif"}}
                              << "<TR></TR>\r\n<TR><img alt src=\"it.gif\"></TR>\r\n\r\n";
        QTest::newRow("no flag file") << "<TR></TR><TR>[FLAG]</TR>" << Grid{{"XX", "Nowhere", "", "", ""}}
                                      << "<TR></TR>\r\n<TR><img alt src=\"\"></TR>\r\n\r\n";
        // &, <, > and " are escaped both in the description and in the flag's src attribute.
        QTest::newRow("escaped values") << "<TR></TR><TR>[DESCRIZIONE] [FLAG]</TR>"
                                        << Grid{{"9Y", "Trinidad & Tobago <\"x\">", "", "", "a\"b.gif"}}
                                        << "<TR></TR>\r\n<TR>Trinidad &amp; Tobago &lt;&quot;x&quot;&gt; <img alt "
                                           "src=\"a&quot;b.gif\"></TR>\r\n\r\n";
    }
    // Besides the page, one information message titled "Genera HTML" must name the written file.
    void fill()
    {
        QFETCH(QString, tpl);
        QFETCH(Grid, grid);
        QFETCH(QString, out);
        QCOMPARE(QString::fromUtf8(page(CountryGrid, tpl.toUtf8(), grid)), out);
        QCOMPARE(messages->texts(), QStringList{savedIn(CountryGrid)});
        QCOMPARE(messages->shown[0].icon, ui::Icon::Information);
        QCOMPARE(messages->shown[0].title, QStringLiteral("Genera HTML"));
    }

    // The QSO of each entity and the order of the rows, command by command;
    // an entity never worked gets empty values and comes last by date.
    void commands_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<Grid>("grid");
        QTest::addColumn<QStringList>("rows");
        // AO is never worked on 20 m, so its row gets empty QSO values.
        const Grid provinces{{"MI", "Milano", "Confermata"}, {"TO", "Torino", ""}, {"AO", "Aosta", ""}};
        // MI is confirmed, so it takes the 2003 confirmed QSO rather than the earlier unconfirmed
        // one from 2002. TO takes its only QSO; AO stays last, as in the grid. The date 2003-02-01
        // reads 01/02/2003.
        QTest::newRow("provinces by province, earliest")
            << int(ProvinceGrid) << provinces
            << QStringList{"MI|Milano|Confermata|[FLAG]|01/02/2003|IK2OLD|SSB|Tropo",
                           "TO|Torino||[FLAG]|01/01/2006|IK1TOR|RTTY|Es", "AO|Aosta||[FLAG]||||"};
        // By date the rows are listed latest first, TO (2006) before MI (2003), and the
        // never-worked AO comes last. The QSL text reads Confermato, not the grid's Confermata.
        QTest::newRow("provinces by date, earliest")
            << int(ProvinceDate) << provinces
            << QStringList{"TO|Torino|||01/01/2006|IK1TOR|RTTY|Es", "MI|Milano|Confermato||01/02/2003|IK2OLD|SSB|Tropo",
                           "AO|Aosta||||||"};
        const Grid squares{{"JN45", "Confermato"}, {"JO31", ""}};
        // Squares are the first four characters of the locator. JN45 takes the 2004 confirmed QSO,
        // which is the latest; JO31 takes the 2005 QSO.
        QTest::newRow("squares by square, latest")
            << int(SquareGrid) << squares
            << QStringList{"JN45|Confermato|05/01/2004|IK2NEW|CW|F2", "JO31||01/01/2005|DL1NEW|SSB|F2"};
        // By date each square takes its earliest QSO, and the rows run latest first: JN45 (2003)
        // before JO31 (2001).
        QTest::newRow("squares by date, earliest")
            << int(SquareDate) << squares
            << QStringList{"JN45|Confermato|01/02/2003|IK2OLD|SSB|Tropo", "JO31||01/01/2001|DL1OLD|CW|F2"};
        // ZS is never worked: it stays second in grid order but moves last by date.
        const Grid countries{{"DL", "Germany", "", "", "dl.gif"},
                             {"ZS", "South Africa", "", "", "zs.gif"},
                             {"I", "Italy", "Confermato", "", "it.gif"}};
        QTest::newRow("countries by country, earliest")
            << int(CountryGrid) << countries
            << QStringList{"DL|Germany||<img alt src=\"dl.gif\">|01/01/2001|DL1OLD|CW|F2",
                           "ZS|South Africa||<img alt src=\"zs.gif\">||||",
                           "I|Italy|Confermato|<img alt src=\"it.gif\">|01/02/2003|IK2OLD|SSB|Tropo"};
        QTest::newRow("countries by date, earliest")
            << int(CountryDate) << countries
            << QStringList{"I|Italy|Confermato|<img alt src=\"it.gif\">|01/02/2003|IK2OLD|SSB|Tropo",
                           "DL|Germany||<img alt src=\"dl.gif\">|01/01/2001|DL1OLD|CW|F2",
                           "ZS|South Africa||<img alt src=\"zs.gif\">||||"};
        // Zone 15 is confirmed, so it takes the 2004 confirmed QSO over the later 2006 unconfirmed
        // one; zone 40 has no QSO.
        QTest::newRow("zones, latest") << int(Zone) << Grid{{"14", ""}, {"15", "Confermata"}, {"40", ""}}
                                       << QStringList{"14||01/01/2005|DL1NEW|SSB|F2",
                                                      "15|Confermata|05/01/2004|IK2NEW|CW|F2", "40|||||"};
    }
    // The row template lists the command's own placeholders and then the QSO ones, all separated
    // by '|', so each filled row compares as one string.
    void commands()
    {
        QFETCH(int, command);
        QFETCH(Grid, grid);
        QFETCH(QStringList, rows);
        const Command c = Command(command);
        QString row;
        switch (c) {
        case ProvinceGrid:
        case ProvinceDate: row = "[PROVINCIA]|[DESCRIZIONE]|[QSL]|[FLAG]|"; break;
        case SquareGrid:
        case SquareDate: row = "[SQUARE]|[QSL]|"; break;
        case CountryGrid:
        case CountryDate: row = "[COUNTRY]|[DESCRIZIONE]|[QSL]|[FLAG]|"; break;
        case Zone: row = "[ZONA]|[QSL]|"; break;
        }
        row += "[DATA]|[CALL]|[MODO]|[PROP]";
        const QString out = QString::fromUtf8(page(c, ("head<TR></TR><TR>" + row + "</TR>tail").toUtf8(), grid));
        // The page ends in CR LF, so the split leaves an empty last piece; before it comes the
        // tail and at the start the head.
        QStringList lines = out.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.takeFirst(), QStringLiteral("head<TR></TR>"));
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.takeLast(), QStringLiteral("tail"));
        // Strips the <TR> (4 characters) and </TR> (5 characters) around each row: mid(4, size -
        // 9).
        for (QString& l : lines) l = l.mid(4, l.size() - 9);
        QCOMPARE(lines, rows);
        QCOMPARE(messages->texts(), QStringList{savedIn(c)});
    }

    // By date, SLog keeps one row per grid row with only the page's fields
    // set; an empty grid leaves it empty.
    void slogByDate()
    {
        // This row is gone from every dump below, so SLog is emptied before it is written again.
        MainDatabase->execute(QStringLiteral("INSERT INTO SLog (Call) VALUES ('LEFTOVER')"));
        const Grid countries{{"DL", "Germany", "", "", "dl.gif"},
                             {"I", "Italy", "Confermato", "", "it.gif"},
                             {"ZS", "South Africa", "", "", ""}};
        page(CountryDate, "<TR></TR><TR>[COUNTRY]</TR>", countries);
        // A confirmed row has QslRicevuta -1, any other 0; Note holds the description and Qra the
        // flag file. ZS has no QSO, so its QSO fields are NULL.
        QCOMPARE(slog("Country, Note, QslRicevuta, Qra, DataQso, Call, Modo, Propagazione, QsoNr, Locator, "
                      "Provincia, Banda, \"Zona CQ\""),
                 (QStringList{"DL|Germany|0|dl.gif|2001-01-01 12:00:00|DL1OLD|CW|F2|null|null|null|null|null",
                              "I|Italy|-1|it.gif|2003-02-01 08:00:00|IK2OLD|SSB|Tropo|null|null|null|null|null",
                              "ZS|South Africa|0||null|null|null|null|null|null|null|null|null"}));
        // The square page replaces the country rows; the description and the flag are left NULL.
        page(SquareDate, "<TR></TR><TR>[SQUARE]</TR>", {{"JN45", "Confermato"}});
        QCOMPARE(slog("Locator, Note, QslRicevuta, Qra, DataQso, Call, Country"),
                 QStringList{"JN45|null|-1|null|2003-02-01 08:00:00|IK2OLD|null"});
        // On the province page Note holds the province name.
        page(ProvinceDate, "<TR></TR><TR>[PROVINCIA]</TR>", {{"MI", "Milano", "Confermata"}});
        QCOMPARE(slog("Provincia, Note, QslRicevuta, Qra, Call"), QStringList{"MI|Milano|-1|null|IK2OLD"});
        // The split fails: an empty page, SLog still rewritten.
        QCOMPARE(page(ProvinceDate, "<TR>[PROVINCIA]</TR>", {{"TO", "Torino", ""}}), QByteArray());
        // The empty page comes from the failed split, yet SLog holds the new TO row.
        QCOMPARE(slog("Provincia, Call"), QStringList{"TO|IK1TOR"});
        // An empty grid writes only the head and the tail and leaves SLog with no rows.
        QCOMPARE(page(CountryDate, "H<TR></TR><TR>[COUNTRY]</TR>T", {}), QByteArray("H<TR></TR>\r\nT\r\n"));
        QVERIFY(slog("Country").isEmpty());
    }

    // The window's filter decides which QSOs count; without one every QSO does.
    void filter()
    {
        const Grid grid{{"MI", "Milano", "Confermata"}};
        const QByteArray tpl = "<TR></TR><TR>[CALL]</TR>";
        // With the 20 m filter MI takes the 2003 confirmed QSO.
        QCOMPARE(page(ProvinceGrid, tpl, grid), QByteArray("<TR></TR>\r\n<TR>IK2OLD</TR>\r\n\r\n"));
        // Without a filter the 2 m QSO from 2000, confirmed and the oldest of all, is chosen.
        QCOMPARE(page(ProvinceGrid, tpl, grid, QString()), QByteArray("<TR></TR>\r\n<TR>IK2EARLY</TR>\r\n\r\n"));
        // A filter of the caller's own: the 2004 CW QSO is the only one it leaves for MI.
        QCOMPARE(page(ProvinceGrid, tpl, grid, "WHERE Provincia<>'' AND Modo='CW'"),
                 QByteArray("<TR></TR>\r\n<TR>IK2NEW</TR>\r\n\r\n"));
    }

    // A UTF-8 template gives a UTF-8 page; any other is Windows-1252 both
    // ways, a character it lacks written as a reference.
    void charsets()
    {
        // The description holds à and €, which Windows-1252 has, and Ł, which it lacks.
        const Grid grid{{"I", "Città Ł €", "", "", ""}};
        // A template that is valid UTF-8 gives a UTF-8 page, with the values encoded in UTF-8 as
        // well.
        QCOMPARE(page(CountryGrid, "perché<TR></TR><TR>[DESCRIZIONE]</TR>", grid),
                 QByteArray("perch\xC3\xA9<TR></TR>\r\n<TR>Citt\xC3\xA0 \xC5\x81 \xE2\x82\xAC</TR>\r\n\r\n"));
        // A lone 0xE9 byte is not valid UTF-8, so the template is read as Windows-1252: à and €
        // are written as single bytes and Ł as the numeric reference &#321;.
        QCOMPARE(page(CountryGrid, "perch\xE9 \x80<TR></TR><TR>[DESCRIZIONE]</TR>", grid),
                 QByteArray("perch\xE9 \x80<TR></TR>\r\n<TR>Citt\xE0 &#321; \x80</TR>\r\n\r\n"));
        // A byte-order mark marks UTF-8 and is kept at the start of the page.
        QCOMPARE(page(CountryGrid, "\xEF\xBB\xBF<TR></TR><TR>[DESCRIZIONE]</TR>", grid),
                 QByteArray("\xEF\xBB\xBF<TR></TR>\r\n<TR>Citt\xC3\xA0 \xC5\x81 \xE2\x82\xAC</TR>\r\n\r\n"));
        // Every byte comes back as it was.
        QByteArray all;
        // All 256 byte values together are not valid UTF-8, so they must be read as Windows-1252.
        for (int b = 0; b < 256; ++b) all += char(b);
        const TemplateText t = decodeTemplate(all);
        QVERIFY(!t.utf8);
        // Byte 0x80 decodes to the euro sign and 0x9F to U+0178; encodePage must turn each
        // character back into its own byte.
        QCOMPARE(t.text.at(0x80), QChar(0x20AC));
        QCOMPARE(t.text.at(0x9F), QChar(0x0178));
        QCOMPARE(encodePage(t.text, t), all);
    }

    // A large template is no problem.
    void largeTemplate()
    {
        // 100000 bytes before and after the rows, both copied to the page unchanged.
        const QByteArray filler(100000, 'x');
        const QByteArray out = page(Zone, filler + "<TR></TR><TR>[ZONA]</TR>" + filler, {{"14", ""}});
        QCOMPARE(out, filler + "<TR></TR>\r\n<TR>14</TR>\r\n" + filler + "\r\n");
    }

    // A missing template or a page that cannot be written: one message
    // naming the file, no page left behind, SLog untouched.
    void failures()
    {
        // This row must survive both failed commands, so neither clears SLog.
        MainDatabase->execute(QStringLiteral("INSERT INTO SLog (Call) VALUES ('BEFORE')"));
        const auto m = model({{"I", "Italy", "Confermato", "", "it.gif"}});
        // There is no Country.html yet, so the command fails before any page or SLog work.
        QVERIFY(!writeCountryPage(*m, kFiltro, PageOrder::ByDate));
        const QString tpl = folder->file(QStringLiteral("Country.html"));
        QCOMPARE(messages->texts(), QStringList{"Modello non trovato: " + QDir::toNativeSeparators(tpl)});
        QCOMPARE(messages->shown[0].icon, ui::Icon::Critical);
        QVERIFY(!QFile::exists(folder->file(QStringLiteral("OUT_Country.html"))));
        QCOMPARE(slog("Call"), QStringList{"BEFORE"});

        messages->shown.clear();
        // A folder named like the page means the page can't be written there, and the message is
        // the folder-permissions text.
        writeBytes(tpl, "<TR></TR><TR>[COUNTRY]</TR>");
        QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("OUT_Country.html")));
        QVERIFY(!writeCountryPage(*m, kFiltro, PageOrder::Grid));
        QCOMPARE(messages->texts(),
                 QStringList{"Impossibile salvare: non si può scrivere nella cartella del file (" +
                             QDir::toNativeSeparators(folder->file(QStringLiteral("OUT_Country.html"))) +
                             "). Controllare i permessi della cartella e riprovare."});
        // The failed write leaves no file at all whose name holds OUT_, so no temporary file
        // either.
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files).filter(QStringLiteral("OUT_")), QStringList{});
    }

    // The disk refuses the page (full while writing, or only when the last
    // bytes are synced; a folder that takes no new file): the old page stays
    // byte for byte, nothing is left beside it, and the message says what to do.
    void diskRefuses_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("message");
        const QString full = "Impossibile salvare: il disco è pieno (%1). Liberare spazio e riprovare.";
        QTest::newRow("full while writing") << int(file::Step::Write) << ENOSPC << full;
        QTest::newRow("full on the sync") << int(file::Step::Sync) << ENOSPC << full;
        QTest::newRow("read-only folder") << int(file::Step::Create) << EROFS
                                          << "Impossibile salvare: non si può scrivere nella cartella del file (%1). "
                                             "Controllare i permessi della cartella e riprovare.";
    }

    void diskRefuses()
    {
        QFETCH(int, step);
        QFETCH(int, error);
        QFETCH(QString, message);
        const QString out = folder->file(QStringLiteral("OUT_Zone.html"));
        // The old page of 4873 bytes must come back byte for byte after the failed write.
        const QByteArray old(4873, 'p');
        writeBytes(out, old);
        file::setFaultForTest(file::Step(step), error);
        QCOMPARE(page(Zone, "<TR></TR><TR>[ZONA]</TR>", {{"14", ""}}), QByteArray("(failed)"));
        // Cleared as soon as the command has run, so only that one write meets the fault.
        file::setFaultForTest(file::Step::Create, 0);
        QCOMPARE(messages->texts(), QStringList{message.arg(QDir::toNativeSeparators(out))});
        QCOMPARE(messages->shown[0].icon, ui::Icon::Critical);
        QCOMPARE(readBytes(out), old);
        // The only OUT_ file left is the old page, so the failed write left nothing beside it.
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files).filter(QStringLiteral("OUT_")),
                 QStringList{"OUT_Zone.html"});
    }

    // Names in the program folder are found whatever their letter case.
    void anyLetterCase()
    {
        // The template exists only under a lower-case name with an upper-case extension.
        writeBytes(folder->file(QStringLiteral("zone.HTML")), "<TR></TR><TR>[ZONA]</TR>");
        writeBytes(folder->file(QStringLiteral("out_zone.html")), "old");
        const auto m = model({{"14", ""}});
        QVERIFY(writeZonePage(*m, kFiltro));
        // The page is written to the existing lower-case name rather than to a new OUT_Zone.html.
        QCOMPARE(readBytes(folder->file(QStringLiteral("out_zone.html"))),
                 QByteArray("<TR></TR>\r\n<TR>14</TR>\r\n\r\n"));
        QVERIFY(!QFile::exists(folder->file(QStringLiteral("OUT_Zone.html"))));
    }

    // The shipped templates: UTF-8 pages whose repeated row holds every
    // placeholder of their commands, and whose pages come out complete.
    void shippedTemplates_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QStringList>("placeholders");
        // The five QSO placeholders every command's row must hold.
        const QStringList qso{"[QSL]", "[DATA]", "[CALL]", "[MODO]", "[PROP]"};
        QTest::newRow("Provincie.html") << int(ProvinceDate)
                                        << QStringList{"[PROVINCIA]", "[DESCRIZIONE]", "[FLAG]"} + qso;
        QTest::newRow("Square.html") << int(SquareDate) << QStringList{"[SQUARE]"} + qso;
        QTest::newRow("Country.html") << int(CountryDate) << QStringList{"[COUNTRY]", "[DESCRIZIONE]", "[FLAG]"} + qso;
        QTest::newRow("Zone.html") << int(Zone) << QStringList{"[ZONA]"} + qso;
    }
    void shippedTemplates()
    {
        QFETCH(int, command);
        QFETCH(QStringList, placeholders);
        const Command c = Command(command);
        // The templates are read from the resource folder, not from the test's program folder.
        const QByteArray bytes = readBytes(QStringLiteral(VESK_RESOURCES_DIR "/") + QLatin1String(templateOf(c)));
        const TemplateText t = decodeTemplate(bytes);
        QVERIFY(t.utf8);
        QVERIFY(t.text.startsWith(QStringLiteral("<!DOCTYPE html>")));
        QVERIFY(t.text.contains(QStringLiteral("<meta charset=\"utf-8\">")));
        TemplateParts parts;
        QVERIFY(splitTemplate(t.text, &parts));
        // Each placeholder appears exactly once in the repeated row, so the first-occurrence rule
        // fills them all.
        for (const QString& p : placeholders) QVERIFY2(parts.row.count(p) == 1, qPrintable(p));
        // The head may contain '[' only inside an HTML comment; the tail must hold none.
        QVERIFY(!parts.head.contains(u'[') || parts.head.contains(QStringLiteral("<!--")));
        QVERIFY(!parts.tail.contains(u'['));

        // One grid per command; the province grid adds the never-worked AO so that empty values
        // are filled too.
        Grid grid;
        if (c == ProvinceDate) grid = {{"MI", "Milano", "Confermata"}, {"AO", "Aosta", ""}};
        if (c == SquareDate) grid = {{"JN45", "Confermato"}};
        if (c == CountryDate) grid = {{"I", "Italy", "Confermato", "", "it.gif"}};
        if (c == Zone) grid = {{"15", "Confermata"}};
        const QString out = QString::fromUtf8(page(c, bytes, grid));
        // The template's own final newline stays before the CR LF added after the tail.
        QVERIFY(out.endsWith(QStringLiteral("</html>\n\r\n")));
        // A filled QSO cell must appear; every chosen QSO here has a call beginning with IK2.
        QVERIFY(out.contains(QStringLiteral("<td>IK2")));
        // The filled rows hold no placeholder outside a comment.
        QString rowsOnly = out.mid(out.indexOf(QStringLiteral("<tbody>")));
        // The non-greedy pattern removes each comment on its own, so text between two comments is
        // kept and still checked.
        rowsOnly.remove(QRegularExpression(QStringLiteral("<!--.*?-->")));
        QVERIFY2(!rowsOnly.contains(u'['), qPrintable(rowsOnly));
        // The country page shows the flag as an img tag inside its own cell.
        if (c == CountryDate) QVERIFY(out.contains(QStringLiteral("<td><img alt src=\"it.gif\"></td>")));
    }
};

VESK_TEST_MAIN(TestHtmlPages)
#include "tst_htmlpages.moc"
