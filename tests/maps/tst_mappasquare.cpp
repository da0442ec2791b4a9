// The square map window: its statement, the confirmed flag of a square over
// its rows, the circles on the picture, "Only square", the double click and
// the print.
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "maps/MappaSquare.h"
#include "maps/Registration.h"
#include "platform/print/RecordingPrinter.h"
#include "platform/ui/Registry.h"
#include "support/OtherProgram.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"
#include "tst_mapsupport.h"

#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>

using namespace vesk;

namespace {

// Confirmed squares are drawn in this green and unconfirmed ones in this red; the tests compare
// sampled pixels against these exact values.
const QColor kGreen(0, 128, 0), kRed(128, 0, 0);

// Adds one 20 m QSO to the log at a fixed date; a received QSL is stored as -1 and none as 0, the
// Yes/No values the log keeps.
void insertQso(const QString& call, const QString& locator, bool qsl)
{
    MainDatabase->execute(QStringLiteral("INSERT INTO Log (DataQso,Call,Banda,Locator,QslRicevuta) VALUES "
                                         "('2024-01-01 10:00:00','%1',' 20 m','%2',%3)")
                              .arg(call, locator)
                              .arg(qsl ? -1 : 0));
}

// Seeds the test folder with a plain white 300 by 900 map, so any non-white pixel found later was
// drawn by the window.
void seedSquares(const test::TempProgramFolder& f)
{
    QImage map(300, 900, QImage::Format_RGB32);
    map.fill(Qt::white);
    QVERIFY(map.save(f.file("Square.jpg"), "JPG"));
}

// The colour of the circle's right edge and of its centre.
QColor edge(const QImage& image, QPoint centre) { return image.pixelColor(centre + QPoint(7, 0)); }

}  // namespace

// Each test opens the window through the registry over a fresh program folder and database, set up
// in init and removed in cleanup.
class TestMappaSquare : public QObject {
    Q_OBJECT

    test::Seams seams;

    // The window reads SelectionFilter while it loads, so the filter must be set before showNew;
    // the empty default selects the whole log. The cast gives null if the new window is not a
    // MappaSquare.
    MappaSquare* open(const QString& filter = {})
    {
        SelectionFilter = filter;
        return qobject_cast<MappaSquare*>(ui::WindowRegistry::instance().showNew(kinds::MappaSquare));
    }

    // Replaces the Square table with three squares at known picture points and requeries the
    // shared table so the window sees them; JN48 never gets a QSO here, and its y of 850 lies near
    // the bottom of the 900-pixel map.
    void squareRows()
    {
        MainDatabase->execute("DELETE FROM Square");
        MainDatabase->execute(
            "INSERT INTO Square (Square,X,Y) VALUES ('JN45',100,50),('JN46',200,80),('JN48',150,850)");
        SquareTable->requery();
    }

private slots:
    void init()
    {
        // The temporary folder is made with the Starter option, and seedSquares adds the white map
        // before any window reads it.
        seams.install(test::Seams::Options(test::TempProgramFolder::Starter, seedSquares));
        // The window looks for Square.jpg, and writes its PDF, under ProgramFolder, so it must
        // point at the temporary folder.
        ProgramFolder = seams.folder->path();
        // Registers the map windows before any test opens one.
        registerMaps(ui::Registry::instance());
    }
    void cleanup() { seams.remove(); }

    // A filter's own WHERE is merged into the statement, with Locator<>'' ANDed after it, rather
    // than added as a second WHERE; with no filter the statement gets its own WHERE.
    void statement_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("sql");
        QTest::newRow("empty") << ""
                               << "SELECT Left(Locator,4) as Square,QslRicevuta FROM Log WHERE Locator<>'' GROUP BY "
                                  "Left(Locator,4),QslRicevuta ORDER BY Left(Locator,4),QslRicevuta";
        QTest::newRow("filter")
            << "WHERE Banda='20 m'"
            << "SELECT Left(Locator,4) as Square,QslRicevuta FROM Log WHERE Banda='20 m' AND "
               "Locator<>'' GROUP BY Left(Locator,4),QslRicevuta ORDER BY Left(Locator,4),QslRicevuta";
    }
    void statement()
    {
        QFETCH(QString, filter);
        QFETCH(QString, sql);
        QCOMPARE(maps::squareMapSql(filter), sql);
    }

    // ASC puts JN45's -1 (confirmed) row before its 0 row and DESC after it; the grouping must
    // reach the same marks either way.
    void confirmedWhateverTheRowOrder_data()
    {
        QTest::addColumn<QString>("order");
        QTest::newRow("True first") << "ASC";
        QTest::newRow("False first") << "DESC";
    }
    void confirmedWhateverTheRowOrder()
    {
        QFETCH(QString, order);
        // JN45 gets one unconfirmed and one confirmed QSO, JN46 only an unconfirmed one, so JN45
        // must come out confirmed and JN46 not.
        insertQso("IK2A", "JN45AA", false);
        insertQso("IK2B", "JN45BB", true);
        insertQso("IK2C", "JN46AA", false);
        auto rs = MainDatabase->openSnapshot(
            "SELECT Left(Locator,4) as Square,QslRicevuta FROM Log GROUP BY "
            "Left(Locator,4),QslRicevuta ORDER BY Left(Locator,4),QslRicevuta " +
            order);
        const QList<maps::SquareMark> expected{{"JN45", true}, {"JN46", false}};
        QCOMPARE(maps::groupSquares(*rs), expected);
    }

    void circlesAtTheirPoints()
    {
        squareRows();
        insertQso("IK2A", "JN45AA", false);
        insertQso("IK2B", "JN45BB", true);
        insertQso("IK2C", "JN47AA", false);  // no Square row: skipped
        insertQso("IK2D", "JN46AA", false);
        MappaSquare* w = open();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), "Mappa Square");
        QCOMPARE(w->picture().size(), QSize(300, 900));
        // Marks come from the log, one per four-character square: JN45 (its two QSOs merged), JN46
        // and JN47; JN47 counts here although, lacking a Square row, it gets no circle.
        QCOMPARE(w->marks().size(), 3);
        // JN45 has a confirmed QSO, so its ring at (100,50) is green; JN46 has none, so its ring
        // is red.
        QCOMPARE(edge(w->picture(), {100, 50}), kGreen);
        QCOMPARE(edge(w->picture(), {200, 80}), kRed);
        // The centre keeps the map's white: the mark is a ring, not a filled disc.
        QCOMPARE(w->picture().pixelColor(100, 50), QColor(Qt::white));
        // The picture scrolls up by the scroll bar.
        w->resize(400, 300);
        // At 300 pixels high the window shows less than the 900-pixel map, so the vertical bar
        // gets a range; its value is how far the picture moves up.
        QVERIFY(w->VScroll->maximum() > 0);
        w->VScroll->setValue(100);
        QCOMPARE(w->PicBuf1->y(), -100);
    }

    // A locator stored in lower case is the same square: one circle, at the
    // square's point, confirmed when any of its QSOs is.
    void lowerCaseLocators()
    {
        squareRows();
        insertQso("IK2A", "jn45aa", false);
        insertQso("IK2B", "JN45BB", true);
        insertQso("IK2C", "jn46aa", false);
        MappaSquare* w = open();
        QVERIFY(w);
        QCOMPARE(w->marks().size(), 2);
        // marks[0] is JN45: jn45aa and JN45BB are grouped together, and IK2B's QSL confirms the
        // whole square.
        QVERIFY(w->marks()[0].confirmed);
        QVERIFY(!w->marks()[1].confirmed);
        QCOMPARE(edge(w->picture(), {100, 50}), kGreen);
        QCOMPARE(edge(w->picture(), {200, 80}), kRed);
    }

    // The full-size map: both scroll bars reach every edge of the picture,
    // and the window opens no larger than the screen's free area.
    void bothScrollBarsOverTheWholeMap_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("small window") << QSize(600, 400);
        QTest::newRow("wide, short window") << QSize(1500, 300);
    }
    void bothScrollBarsOverTheWholeMap()
    {
        QFETCH(QSize, window);
        // A 1320 by 1300 map replaces the seeded one before the window opens, larger than either
        // window row so scrolling can be needed in both directions.
        QImage map(1320, 1300, QImage::Format_RGB32);
        map.fill(Qt::white);
        QVERIFY(map.save(seams.folder->file("Square.jpg"), "JPG"));
        MappaSquare* w = open();
        QVERIFY(w);
        const QRect area = w->screen()->availableGeometry();
        // Whatever the map's size, the window opens within the screen's available area.
        QVERIFY(w->width() <= area.width() && w->height() <= area.height());
        w->resize(window);
        const QWidget* inner = w->centralWidget();
        // Each maximum is the picture size minus the viewport, the viewport being the central
        // widget less the other bar. Example: an inner width of 600 with a 16-pixel vertical bar
        // leaves 584 visible, so the maximum is 1320 - 584 = 736; a viewport at least as wide as
        // the picture gives max(0, ...) = 0.
        QCOMPARE(w->HScroll->maximum(), std::max(0, 1320 - (inner->width() - w->VScroll->width())));
        QCOMPARE(w->VScroll->maximum(), std::max(0, 1300 - (inner->height() - w->HScroll->height())));
        // Each bar moves the picture along its own direction only.
        w->VScroll->setValue(w->VScroll->maximum());
        w->HScroll->setValue(w->HScroll->maximum());
        // The picture's position is the negated pair of bar values, so at both maxima its
        // bottom-right corner meets the viewport's corner.
        QCOMPARE(w->PicBuf1->pos(), QPoint(-w->HScroll->maximum(), -w->VScroll->maximum()));
        // Moving the horizontal bar back leaves the vertical offset untouched.
        w->HScroll->setValue(0);
        QCOMPARE(w->PicBuf1->pos(), QPoint(0, -w->VScroll->maximum()));
        // The bars stand along the right and bottom edges without covering each other.
        QVERIFY(!w->HScroll->geometry().intersects(w->VScroll->geometry()));
        // The bars' outer edges lie on the central widget's bottom and right edges.
        QCOMPARE(w->HScroll->geometry().bottom(), inner->height() - 1);
        QCOMPARE(w->VScroll->geometry().right(), inner->width() - 1);
    }

    void onlySquareAndDoubleClick()
    {
        squareRows();
        insertQso("IK2A", "JN45AA", true);
        // The filter keeps only IK2A's QSO, so JN45 is the only square marked.
        MappaSquare* w = open("WHERE Call='IK2A'");
        QVERIFY(w);
        // Taken before the menu command, since "Only square" paints the picture in this colour.
        const QColor background = w->palette().color(QPalette::Window);
        // The map is replaced by a same-sized plain area in the window's background colour, with
        // only the circles drawn on it.
        w->cmOnlySquare->trigger();
        QCOMPARE(w->picture().size(), QSize(300, 900));
        // (10,10) lies far from every circle, so it shows the plain background rather than the
        // white map.
        QCOMPARE(w->picture().pixelColor(10, 10), background);
        QCOMPARE(edge(w->picture(), {100, 50}), kGreen);
        // A double click draws the circles again over what is shown.
        QTest::mouseDClick(w->PicBuf1, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(edge(w->picture(), {100, 50}), kGreen);
    }

    // The window by keys alone: F5 draws the circles again (here of a square
    // the table gained since the window opened), the menu's access keys, the
    // keys that scroll the map, and Escape and Ctrl+W that close it.
    void keysOfTheWindow_data()
    {
        // Each row is a sequence of keys pressed in turn and a coded effect checked after them.
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("effect");
        QTest::newRow("F5") << QStringList{"F5"} << "circle";
        QTest::newRow("Alt+O") << QStringList{"Alt+O"} << "only squares";
        QTest::newRow("Alt+P") << QStringList{"Alt+P"} << "printed";
        // "scrolled:h,v" gives each bar's expected value: a number counts single steps, "p" one
        // page step, "max" the bar's maximum; two page downs and one page up net one page.
        QTest::newRow("Down") << QStringList{"Down"} << "scrolled:0,1";
        QTest::newRow("Page down, up") << QStringList{"PgDown", "PgDown", "PgUp"} << "scrolled:0,p";
        QTest::newRow("Right") << QStringList{"Right"} << "scrolled:1,0";
        QTest::newRow("End") << QStringList{"End"} << "scrolled:max,max";
        QTest::newRow("End, Home") << QStringList{"End", "Home"} << "scrolled:0,0";
        // Escape follows a scroll key, so it must close the window even after the map has moved.
        QTest::newRow("Escape") << QStringList{"Down", "Esc"} << "closed";
        QTest::newRow("Ctrl+W") << QStringList{"Ctrl+W"} << "closed";
    }
    void keysOfTheWindow()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, effect);
        // The factory hands the window a KeptPrinter, whose destructor copies its calls into
        // printed, so the recording outlives the window's printer.
        print::RecordingPrinter printed;
        print::setPrinterFactory([&printed](const QString&, const QString&) {
            return std::unique_ptr<print::Printer>(new test::KeptPrinter(printed, 250.0, 180.0));
        });
        squareRows();
        insertQso("IK2A", "JN45AA", true);
        insertQso("IK2B", "JN47AA", false);
        MappaSquare* w = open();
        QVERIFY(w);
        // A 200 by 300 window is smaller than the map in both directions, so every scroll key has
        // room to move.
        w->resize(200, 300);
        test::activate(w);
        // JN47 has a QSO but no Square row when the window opens, so its point starts white; the
        // row added next is seen only after a redraw.
        const QPoint added(50, 400);
        QCOMPARE(edge(w->picture(), added), Qt::white);
        MainDatabase->execute("INSERT INTO Square (Square,X,Y) VALUES ('JN47',50,400)");
        SquareTable->requery();
        // The QPointer turns null if closing deletes the window, so the check below covers both
        // deleting and hiding.
        const QPointer<MappaSquare> alive(w);
        for (const QString& k : keys) {
            // Each key string parses to one combination; it goes to the focused widget, as a real
            // key press would.
            const QKeyCombination key = QKeySequence::fromString(k)[0];
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, key.key(),
                            key.keyboardModifiers());
        }
        QCOMPARE(alive && alive->isVisible(), effect != "closed");
        if (effect == "closed") {
            // The factory's lambda holds a reference to the local printed, so it is cleared before
            // returning on this path as on the normal one.
            print::setPrinterFactory(nullptr);
            return;
        }
        // F5 and Alt+O both redraw from the now-current Square table, so JN47's new point gets a
        // red ring, its QSO being unconfirmed; every other key leaves it white.
        QCOMPARE(edge(w->picture(), added), effect == "circle" || effect == "only squares" ? kRed : Qt::white);
        // Only "Only square" replaces the map with the background colour at (10,10).
        QCOMPARE(w->picture().pixelColor(10, 10) == w->palette().color(QPalette::Window), effect == "only squares");
        QCOMPARE(printed.of(print::RecordingPrinter::Kind::EndDoc).size(), effect == "printed" ? 1 : 0);
        // Rows that are not scrolls expect both bars at 0.
        const QStringList at = effect.startsWith("scrolled:") ? effect.mid(9).split(',') : QStringList{"0", "0"};
        auto expected = [](const QScrollBar* bar, const QString& where) {
            return where == "max" ? bar->maximum() : where == "p" ? bar->pageStep() : where.toInt() * bar->singleStep();
        };
        QCOMPARE(w->HScroll->value(), expected(w->HScroll, at[0]));
        QCOMPARE(w->VScroll->value(), expected(w->VScroll, at[1]));
        QCOMPARE(w->PicBuf1->pos(), QPoint(-w->HScroll->value(), -w->VScroll->value()));
        print::setPrinterFactory(nullptr);
    }

    // A double click while another program locks the log: one message, and
    // the window goes on.
    void doubleClickUnderALock()
    {
        squareRows();
        insertQso("IK2A", "JN45AA", true);
        MappaSquare* w = open();
        QVERIFY(w);
        // A second connection to the same file takes an exclusive lock, so the window's reads
        // during the redraw fail.
        test::OtherProgram other(MainDatabase->path());
        QVERIFY(other.exec("BEGIN EXCLUSIVE"));
        QTest::mouseDClick(w->PicBuf1, Qt::LeftButton, {}, QPoint(5, 5));
        // The failed redraw shows exactly one critical message and leaves the window open.
        QCOMPARE(seams.messages->shown.size(), 1);
        QCOMPARE(seams.messages->shown[0].icon, ui::Icon::Critical);
        QVERIFY(other.exec("ROLLBACK"));
        QVERIFY(w->isVisible());
        QTest::mouseDClick(w->PicBuf1, Qt::LeftButton, {}, QPoint(5, 5));
        // Once the lock is rolled back the same redraw succeeds without another message and draws
        // JN45 again.
        QCOMPARE(seams.messages->shown.size(), 1);
        QCOMPARE(edge(w->picture(), {100, 50}), kGreen);
    }

    void missingPictureOpensEmpty()
    {
        QFile::remove(seams.folder->file("Square.jpg"));
        insertQso("IK2A", "JN45AA", true);
        MappaSquare* w = open();
        QVERIFY(w);
        // Without Square.jpg the window still opens, with a null picture and no message.
        QVERIFY(w->picture().isNull());
        w->cmOnlySquare->trigger();  // nothing to clear, no crash
        QVERIFY(seams.messages->shown.isEmpty());
    }

    void refusedStatementOpensQuietly()
    {
        // The filter names a field the Log lacks, so the statement is refused: the window opens
        // with no marks and shows nothing to the operator.
        MappaSquare* w = open("WHERE NoSuchField=1");
        QVERIFY(w);
        QVERIFY(w->marks().isEmpty());
        QVERIFY(w->picture().isNull());  // loading ended at the statement
        QVERIFY(seams.messages->shown.isEmpty());
    }

    void printsTheWindowOnOnePage()
    {
        print::RecordingPrinter printed;
        // 250 and 180 are the page's height and width in millimetres, in the order KeptPrinter's
        // constructor takes them.
        print::setPrinterFactory([&printed](const QString&, const QString&) {
            return std::unique_ptr<print::Printer>(new test::KeptPrinter(printed, 250.0, 180.0));
        });
        MappaSquare* w = open();
        w->resize(400, 300);
        w->cmStampa->trigger();
        const auto pictures = printed.of(print::RecordingPrinter::Kind::Picture);
        QCOMPARE(pictures.size(), 1);
        // The whole window goes on a single page: one picture, no page break, one finished
        // document, and the picture's corner b inside the 180 mm width and 250 mm height.
        QCOMPARE(printed.of(print::RecordingPrinter::Kind::NewPage).size(), 0);
        QCOMPARE(printed.of(print::RecordingPrinter::Kind::EndDoc).size(), 1);
        QVERIFY(pictures[0].b.x() <= 180.0 && pictures[0].b.y() <= 250.0);
    }

    // "&Print" writes "Mappa Square.pdf" in the program folder and says so.
    void printSaysWhereThePdfWent()
    {
        // With no factory and VESK_PRINTER unset, printing falls back to writing a PDF.
        print::setPrinterFactory(nullptr);
        qunsetenv("VESK_PRINTER");
        MappaSquare* w = open();
        w->resize(400, 300);
        w->cmStampa->trigger();
        const QString pdf = QDir(ProgramFolder).filePath(QStringLiteral("Mappa Square.pdf"));
        // The message gives the path with native separators, in Italian, under the information
        // icon and the window's title.
        QCOMPARE(seams.messages->texts(), QStringList{"Stampa salvata nel file " + QDir::toNativeSeparators(pdf)});
        QCOMPARE(seams.messages->shown[0].icon, ui::Icon::Information);
        QCOMPARE(seams.messages->shown[0].title, w->windowTitle());
        QFile printed(pdf);
        QVERIFY(printed.open(QIODevice::ReadOnly));
        // A finished PDF ends with the %%EOF marker, so a cut-off file fails here.
        QVERIFY(printed.readAll().trimmed().endsWith("%%EOF"));
    }
};

VESK_TEST_MAIN(TestMappaSquare)
#include "tst_mappasquare.moc"
