// The main window's map: map requests written into the trigger, the four
// overlays on a small log (against a recording view), the "Mappa" menu, and
// the real image view inside the main window.
#include "app/Vesk.h"
#include "common/SharedState.h"
#include "maps/MainMap.h"
#include "maps/Overlays.h"
#include "maps/Registration.h"
#include "platform/file/WholeFile.h"
#include "platform/imageview/ImageView.h"
#include "platform/imageview/MapView.h"
#include "platform/print/RecordingPrinter.h"
#include "platform/ui/Registry.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "tst_mapsupport.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace vesk;
using imageview::Annotation;
using imageview::Kind;

namespace {

// Saves a solid-colour picture of the given size, as BMP when the path ends in ".bmp" (in any
// case) and as JPG otherwise; a failed save fails the running test.
void writePicture(const QString& path, QSize size, const QColor& colour = Qt::white)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(path, path.endsWith(".bmp", Qt::CaseInsensitive) ? "BMP" : "JPG"));
}

// The program folder's map files, small where their size does not matter.
void writeMapFiles(const QString& folder)
{
    // Only the sizes matter to the tests: the field-map boxes and fits are checked against 1276 x
    // 640, the fit and print tests against wm.jpg's 1000 x 800, and map_eu.jpg's 1000 x 900 sets
    // how far a pointer can scroll.
    writePicture(folder + "/fieldmap.jpg", {1276, 640});
    writePicture(folder + "/wm.jpg", {1000, 800});
    writePicture(folder + "/wazmap.jpg", {600, 400});
    writePicture(folder + "/italia.jpg", {400, 500});
    writePicture(folder + "/map_eu.jpg", {1000, 900});
    // A 55 x 59 magenta pointer with one red pixel at (27, 29); the pointer and zone pictures are
    // expected with their top-left 27 px left of and 29 px above the point they mark.
    QImage pointer(55, 59, QImage::Format_RGB32);
    pointer.fill(Qt::magenta);
    pointer.setPixel(27, 29, qRgb(255, 0, 0));
    QVERIFY(pointer.save(folder + "/Pointer.bmp", "BMP"));
    // Zone pictures are copies of the pointer. Zone 15 has only its "c" file and no "nc" one, so
    // an unconfirmed zone 15 has no picture to draw.
    for (const char* name : {"Zona14c.bmp", "Zona14nc.bmp", "Zona15c.bmp", "Zona33nc.bmp"})
        QVERIFY(pointer.save(folder + "/" + name, "BMP"));
}

// Adds one 20 m QSO to the log. QslRicevuta is written as -1 for true and 0 for false, and a quote
// in the province is doubled for the SQL literal.
void insertQso(const QString& call, const QString& locator, bool qsl, int zone = 0, const QString& provincia = {})
{
    // Counts calls for the whole test run, so each call sign gets a unique suffix and the QSO
    // minute moves on (n % 60, zero-padded).
    static int n = 0;
    ++n;
    MainDatabase->execute(QStringLiteral("INSERT INTO Log (DataQso,Call,Banda,Locator,QslRicevuta,[Zona CQ],Provincia) "
                                         "VALUES ('2024-01-01 10:%1:00','%2',' 20 m','%3',%4,%5,'%6')")
                              .arg(n % 60, 2, 10, QChar('0'))
                              .arg(call + QString::number(n), locator)
                              .arg(qsl ? -1 : 0)
                              .arg(zone)
                              .arg(QString(provincia).replace("'", "''")));
}

// Filters the recording view's drawn list down to one kind of annotation, keeping the drawing
// order the tests index into.
QList<Annotation> ofKind(const imageview::RecordingView& v, Kind k)
{
    QList<Annotation> out;
    for (const Annotation& a : v.drawn)
        if (a.kind == k) out << a;
    return out;
}

}  // namespace

// Each test gets a fresh program folder, a recording view and a MainMap built on that view; status
// messages passed to the map's callback are collected in status.
class TestMainMap : public QObject {
    Q_OBJECT

    test::Seams seams;
    std::unique_ptr<imageview::RecordingView> view;
    std::unique_ptr<maps::MainMap> map;
    QStringList status;

    // Sets the shared map state (picture name and pointer point) and then hands the text to the
    // map. Each test changes the time inside the text for every new request, because a repeated
    // text is ignored (see sameTextIsHandledOnce).
    void request(const QString& image, const QString& text, int x = 0, int y = 0)
    {
        MapImage = image;
        MapPointerX = x;
        MapPointerY = y;
        map->request(text);
    }

private slots:
    void init()
    {
        // The temporary program folder is filled with the map and pointer pictures before the map
        // exists, so every request can find its files.
        seams.install(test::Seams::Options(test::TempProgramFolder::Starter,
                                           [](const test::TempProgramFolder& f) { writeMapFiles(f.path()); }));
        ProgramFolder = seams.folder->path();
        view = std::make_unique<imageview::RecordingView>();
        status.clear();
        // The status callback only records the text; missingPictureLeavesTheMapAndSaysSo reads it
        // back.
        map = std::make_unique<maps::MainMap>(*view, [this](const QString& s) { status << s; });
    }
    void cleanup()
    {
        // The map is dropped before the view it was built on, then the seams are removed.
        map.reset();
        view.reset();
        seams.remove();
    }

    void wordsPickTheirOverlay_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("boxes");
        QTest::addColumn<int>("pictures");
        // The text's leading word picks the overlay. FIELD gives 2 boxes because JN45 and JN18
        // share field JN and FN42 is a second field. ITALIA gives 1 because only the MI QSO has a
        // province. WAZ gives 2 pictures: zones 14 and 33, since zone 15's unconfirmed picture is
        // absent.
        QTest::newRow("FIELD") << "fieldmap.jpg"
                               << "FIELD14:02:10" << 2 << 0;
        QTest::newRow("ITALIA") << "italia.jpg"
                                << "ITALIA14:02:10" << 1 << 0;
        QTest::newRow("WAZ") << "wazmap.jpg"
                             << "WAZ14:02:10" << 0 << 2;
        QTest::newRow("time alone: no overlay") << "fieldmap.jpg"
                                                << "14:02:10" << 0 << 0;
    }
    void wordsPickTheirOverlay()
    {
        QFETCH(QString, image);
        QFETCH(QString, text);
        QFETCH(int, boxes);
        QFETCH(int, pictures);
        insertQso("IK2A", "JN45AA", true, 14, "MI");
        insertQso("W1A", "FN42AA", false, 33, "");
        insertQso("F1A", "JN18AA", false, 15, "");
        SelectionFilter = "WHERE Call<>''";
        request(image, text);
        QVERIFY(view->picture.endsWith("/" + image));
        QCOMPARE(view->zoom(), 100.0);
        QCOMPARE(ofKind(*view, Kind::FilledBox).size(), boxes);
        QCOMPARE(ofKind(*view, Kind::Picture).size(), pictures);
        // The shown map's path is kept as the full path in upper case.
        QCOMPARE(CurrentMapPath, (QDir(ProgramFolder).filePath(image)).toUpper());
    }

    void fieldBoxesAtZoom_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QRect>("box");
        // The 150% row is the 100% row scaled by 1.5: 638 becomes 957, 60 becomes 90 and 28
        // becomes 42; 155 x 1.5 = 232.5 appears as 232.
        QTest::newRow("100") << 100.0 << QRect(638, 155, 60, 28);
        QTest::newRow("150") << 150.0 << QRect(957, 232, 90, 42);
    }
    void fieldBoxesAtZoom()
    {
        QFETCH(double, zoom);
        QFETCH(QRect, box);
        insertQso("IK2A", "JN45AA", false);
        insertQso("IK2B", "JN61AA", true);
        insertQso("W1A", "FN42AA", false);
        // A time-only text loads the picture with no overlay; the zoom is set afterwards, so the
        // FIELD request must draw at that zoom without a second load.
        request("fieldmap.jpg", "14:00:00");
        view->setZoom(zoom);
        view->drawn.clear();
        request("fieldmap.jpg", "FIELD14:00:01");
        QCOMPARE(view->loads, 1);
        const auto boxes = ofKind(*view, Kind::FilledBox);
        QCOMPARE(boxes.size(), 2);
        // JN gets one box even though JN45 is unconfirmed, because JN61 is confirmed; this makes
        // it green, while FN42 alone stays red.
        QCOMPARE(boxes[1].box, box);  // JN after FN
        QCOMPARE(boxes[1].fillColor, QColor(0, 255, 0));
        QCOMPARE(boxes[1].fillStyle, imageview::Fill::Opaque);
        QCOMPARE(boxes[0].fillColor, QColor(255, 0, 0));
        // The closing steps: a line of no length, then a refresh.
        QCOMPARE(view->drawn.last().kind, Kind::Line);
        QCOMPARE(view->drawn.last().box, QRect(0, 0, 0, 0));
    }

    void pointerOfACountryMap_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<bool>("drawn");
        // The pointer is drawn only when both coordinates are non-zero. At 300/200 its top-left is
        // (300 - 27, 200 - 29) = (273, 171), the hot spot subtracted at 100%.
        QTest::newRow("300/200") << 300 << 200 << true;
        QTest::newRow("x 0") << 0 << 200 << false;
        QTest::newRow("y 0") << 300 << 0 << false;
    }
    void pointerOfACountryMap()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(bool, drawn);
        request("map_eu.jpg", "10:00:00", x, y);
        const auto pictures = ofKind(*view, Kind::Picture);
        QCOMPARE(pictures.size(), drawn ? 1 : 0);
        if (drawn) {
            QCOMPARE(pictures[0].box.topLeft(), QPoint(273, 171));
            QVERIFY(pictures[0].picturePath.endsWith("/Pointer.bmp"));
            QCOMPARE(pictures[0].fillStyle, imageview::Fill::Transparent);
        }
    }

    void samePictureInOtherCaseIsNotReloaded()
    {
        // The second name differs only in case, so the picture is not reloaded, and the zoom and
        // scroll set by hand survive.
        request("map_eu.jpg", "10:00:00", 300, 200);
        view->setZoom(150);
        view->setScrollX(40);
        request("MAP_EU.JPG", "10:00:01", 400, 300);
        QCOMPARE(view->loads, 1);
        QCOMPARE(view->zoom(), 150.0);
        QCOMPARE(view->scrollX(), 40);
        QCOMPARE(ofKind(*view, Kind::Picture).size(), 2);
        // The second pointer, at 400/300, is offset by the hot spot to 373/271, scaled by the 150%
        // zoom, and shifted left by the 40 px scroll.
        QCOMPARE(ofKind(*view, Kind::Picture)[1].box.topLeft(),
                 QPoint(R(150 * 373 / 100.0) - 40, R(150 * 271 / 100.0)));
    }

    void pointerOutOfViewScrolls_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPoint>("scroll");
        // At 200% the point 500/400 lies at 1000/800 in a 640 x 480 client. The expected scroll is
        // 1000 - 640 = 360 and 800 - 480 = 320. At 100% the point fits in the client, and the
        // scroll stays at 0/0.
        QTest::newRow("200") << 200.0 << QPoint(360, 320);
        QTest::newRow("100") << 100.0 << QPoint(0, 0);
    }
    void pointerOutOfViewScrolls()
    {
        QFETCH(double, zoom);
        QFETCH(QPoint, scroll);
        request("map_eu.jpg", "10:00:00");
        view->setZoom(zoom);
        view->client = QSize(640, 480);
        request("map_eu.jpg", "10:00:01", 500, 400);
        QCOMPARE(QPoint(view->scrollX(), view->scrollY()), scroll);
    }

    void sameTextIsHandledOnce()
    {
        // The repeated identical text draws no second pointer; only the changed time at :01 adds
        // one.
        request("map_eu.jpg", "10:00:00", 300, 200);
        request("map_eu.jpg", "10:00:00", 300, 200);
        QCOMPARE(ofKind(*view, Kind::Picture).size(), 1);
        request("map_eu.jpg", "10:00:01", 300, 200);
        QCOMPARE(ofKind(*view, Kind::Picture).size(), 2);
    }

    void missingPictureLeavesTheMapAndSaysSo()
    {
        insertQso("IK2A", "JN45AA", true);
        request("fieldmap.jpg", "10:00:00");
        const QString shown = CurrentMapPath;
        // A missing picture leaves the shown map, its path and the view untouched, and reports the
        // name through the status callback.
        request("nonce.jpg", "FIELD10:00:01", 300, 200);
        QCOMPARE(CurrentMapPath, shown);
        QVERIFY(view->picture.endsWith("/fieldmap.jpg"));
        QVERIFY(view->drawn.isEmpty());  // neither pointer nor overlay on the wrong map
        QCOMPARE(status, QStringList{"Mappa non trovata: nonce.jpg"});
        // The next request for it looks again.
        writePicture(seams.folder->file("nonce.jpg"), {300, 300});
        // The failure is not remembered: once the file exists, the same name loads.
        request("nonce.jpg", "FIELD10:00:02");
        QVERIFY(view->picture.endsWith("/nonce.jpg"));
    }

    void fileNamesIgnoreCase()
    {
        // The name in mixed case still finds map_eu.jpg on disk, and the pointer is drawn on it.
        request("MAP_EU.jpg", "10:00:00", 300, 200);
        QVERIFY(view->picture.endsWith("/map_eu.jpg"));
        QCOMPARE(ofKind(*view, Kind::Picture).size(), 1);
    }

    void squareOverlay()
    {
        MainDatabase->execute("DELETE FROM Field");
        // A small grid: columns J and K start at x 1000 and 1224, and rows N and M at y 500 and
        // 612. This gives one field 224 px wide and 112 px tall.
        MainDatabase->execute(
            "INSERT INTO Field (Field,X,Y) VALUES ('J?',1000,0),('K?',1224,0),('?N',0,500),('?M',0,612)");
        insertQso("IK2A", "JN45AA", false);
        insertQso("IK2B", "JN45BB", true);
        insertQso("IK2C", "SN46AA", true);  // off the grid's letters: skipped
        insertQso("IK2D", "JN47AA", false);
        insertQso("IK2E", "JO45AA", false);  // no line north of O: skipped
        request("wm.jpg", "10:00:00");
        view->setScrollX(30);
        request("wm.jpg", "SQUARE10:00:01");
        QCOMPARE(QPoint(view->scrollX(), view->scrollY()), QPoint(0, 0));
        // Four field lines, one per Field row, plus the closing zero-length line.
        QCOMPARE(ofKind(*view, Kind::Line).size(), 4 + 1);
        const auto stamps = ofKind(*view, Kind::Stamp);
        QCOMPARE(stamps.size(), 4);
        // Stamps follow the Field rows in sorted order. Column letters sit at y 70 on their line,
        // and row letters at x 70.
        QCOMPARE(stamps[2].text, "J");  // "?M", "?N", "J?", "K?"
        QCOMPARE(stamps[2].box.topLeft(), QPoint(1000, 70));
        QCOMPARE(stamps[0].text, "M");
        QCOMPARE(stamps[0].box.topLeft(), QPoint(70, 612));
        QVERIFY(stamps[0].fontBold);
        QCOMPARE(stamps[0].fontSize, 18);
        const auto boxes = ofKind(*view, Kind::FilledBox);
        QCOMPARE(boxes.size(), 2);
        // The expected box matches tenths of the JN field: width 224/10 = 22.4 gives 22, and 1000
        // + 4 x 22.4 = 1089.6 gives 1090. Height 112/10 = 11.2 gives 11, and 612 - 6 x 11.2 =
        // 544.8 gives 545. JN45BB is confirmed, so the square is green and see-through.
        QCOMPARE(boxes[0].box, QRect(1090, 545, 22, 11));
        QCOMPARE(boxes[0].fillColor, QColor(0, 255, 0));
        QCOMPARE(boxes[0].fillStyle, imageview::Fill::Transparent);
        // The second box is JN47, which has only an unconfirmed QSO.
        QCOMPARE(boxes[1].fillColor, QColor(255, 0, 0));
    }

    // The operator's selection narrows the squares; a QSO without a locator draws nothing.
    void squareOverlayUnderSelection()
    {
        // The same four-row grid as squareOverlay, so JN45 lands at the same box.
        MainDatabase->execute("DELETE FROM Field");
        MainDatabase->execute(
            "INSERT INTO Field (Field,X,Y) VALUES ('J?',1000,0),('K?',1224,0),('?N',0,500),('?M',0,612)");
        insertQso("IK2A", "JN45AA", false);
        insertQso("IK2D", "JN47AA", true);
        insertQso("IK2F", "", false);
        // The filter leaves only unconfirmed QSOs. JN47's confirmed QSO is excluded, so only JN45
        // is drawn, in red, and the empty locator adds nothing.
        SelectionFilter = "WHERE QslRicevuta=False";
        request("wm.jpg", "SQUARE10:00:01");
        const auto boxes = ofKind(*view, Kind::FilledBox);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].box, QRect(1090, 545, 22, 11));
        QCOMPARE(boxes[0].fillColor, QColor(255, 0, 0));
    }

    // Every field line A..R is drawn and labelled once; the closing rows
    // "S?" (column R's eastern edge, on A's line) and "?@" (the South Pole)
    // only bound the grid and draw nothing.
    void squareGridOfTheShippedTable()
    {
        // The shipped Field table must hold both closing rows, or the letter and line counts below
        // would not hold.
        QVERIFY(MainDatabase->openSnapshot("SELECT count(*) FROM Field WHERE Field IN ('S?','?@')")->value(0).toInt() ==
                2);
        request("wm.jpg", "SQUARE10:00:00");
        QStringList letters;
        for (const Annotation& a : ofKind(*view, Kind::Stamp)) letters << a.text;
        QStringList expected;
        for (char c = 'A'; c <= 'R'; ++c) expected << QString(QChar(c)) << QString(QChar(c));
        letters.sort();
        QCOMPARE(letters, expected);
        // Eighteen letters A..R, each drawn once as a column and once as a row, give 36 lines; no
        // QSO has a locator, so there are no boxes.
        QCOMPARE(ofKind(*view, Kind::Line).size(), 36 + 1);  // and the closing steps' empty line
        QCOMPARE(ofKind(*view, Kind::FilledBox).size(), 0);
    }

    // Locators stored in lower case are the same field and square as in
    // upper case: one box per key, confirmed when any of its QSOs is.
    void lowerCaseLocators_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QStringList>("locators");
        QTest::addColumn<QList<bool>>("qsl");
        QTest::addColumn<QList<QRect>>("boxes");
        QTest::addColumn<QList<bool>>("green");
        // jn is the field box from fieldBoxesAtZoom at 100%, and jn45 is the square box from
        // squareOverlay.
        const QRect jn(638, 155, 60, 28), jn45(1090, 545, 22, 11);
        QTest::newRow("field, lower unconfirmed") << "FIELD"
                                                  << "fieldmap.jpg" << QStringList{"JN45AB", "jn45ab"}
                                                  << QList<bool>{true, false} << QList<QRect>{jn} << QList<bool>{true};
        QTest::newRow("field, lower confirmed") << "FIELD"
                                                << "fieldmap.jpg" << QStringList{"JN45AB", "jn45ab"}
                                                << QList<bool>{false, true} << QList<QRect>{jn} << QList<bool>{true};
        QTest::newRow("field, lower only")
            << "FIELD"
            << "fieldmap.jpg" << QStringList{"jn45ab"} << QList<bool>{false} << QList<QRect>{jn} << QList<bool>{false};
        QTest::newRow("square, lower unconfirmed")
            << "SQUARE"
            << "wm.jpg" << QStringList{"JN45AB", "jn45ab"} << QList<bool>{true, false} << QList<QRect>{jn45}
            << QList<bool>{true};
        // This row mixes case inside one locator ("Jn45AB") to show the key is compared case-blind
        // as a whole, not only when it is all upper or all lower case.
        QTest::newRow("square, lower confirmed") << "SQUARE"
                                                 << "wm.jpg" << QStringList{"Jn45AB", "jn45ab"}
                                                 << QList<bool>{false, true} << QList<QRect>{jn45} << QList<bool>{true};
        QTest::newRow("square, lower only")
            << "SQUARE"
            << "wm.jpg" << QStringList{"jn45ab"} << QList<bool>{false} << QList<QRect>{jn45} << QList<bool>{false};
    }
    void lowerCaseLocators()
    {
        QFETCH(QString, word);
        QFETCH(QString, image);
        QFETCH(QStringList, locators);
        QFETCH(QList<bool>, qsl);
        QFETCH(QList<QRect>, boxes);
        QFETCH(QList<bool>, green);
        MainDatabase->execute("DELETE FROM Field");
        MainDatabase->execute(
            "INSERT INTO Field (Field,X,Y) VALUES ('J?',1000,0),('K?',1224,0),('?N',0,500),('?M',0,612)");
        // Every QSO here uses the same base call; insertQso's counter keeps the calls distinct.
        for (int i = 0; i < locators.size(); ++i) insertQso("IK2A", locators[i], qsl[i]);
        SelectionFilter = "WHERE Locator<>''";
        request(image, word + "10:00:00");
        const auto drawn = ofKind(*view, Kind::FilledBox);
        QCOMPARE(drawn.size(), boxes.size());
        for (int i = 0; i < boxes.size(); ++i) {
            QCOMPARE(drawn[i].box, boxes[i]);
            QCOMPARE(drawn[i].fillColor, green[i] ? QColor(0, 255, 0) : QColor(255, 0, 0));
        }
    }

    void zoneOverlay()
    {
        // Zones 14 and 33 are drawn. Zone 14 has a confirmed QSO, so it uses its "c" picture; zone
        // 33 has only an unconfirmed one, so it uses "nc".
        insertQso("IK2A", "", true, 14);
        insertQso("IK2B", "", false, 14);
        insertQso("F1A", "", false, 15);   // only Zona15c.bmp exists: skipped
        insertQso("XX1A", "", false, 99);  // no ZoneCQ row: skipped
        insertQso("EA8A", "", false, 33);
        const auto point = [](int zone) {
            auto rs = MainDatabase->openSnapshot(QString("SELECT X,Y FROM ZoneCQ WHERE ZonaCQ=%1").arg(zone));
            return QPoint(rs->value(0).toInt(), rs->value(1).toInt());
        };
        SelectionFilter = "WHERE [Zona CQ]<>0";
        request("wazmap.jpg", "WAZ10:00:00");
        const auto pictures = ofKind(*view, Kind::Picture);
        QCOMPARE(pictures.size(), 2);
        // Each zone picture is placed with its hot spot (27, 29) on the zone's ZoneCQ point.
        QCOMPARE(pictures[0].box.topLeft(), point(14) - QPoint(27, 29));
        QVERIFY(pictures[0].picturePath.endsWith("/Zona14c.bmp"));
        QCOMPARE(pictures[1].box.topLeft(), point(33) - QPoint(27, 29));
        QVERIFY(pictures[1].picturePath.endsWith("/Zona33nc.bmp"));
        // After the overlay, the shared pointer point is left on the last zone drawn, zone 33.
        QCOMPARE(QPoint(MapPointerX, MapPointerY), point(33));
    }

    void italiaOverlay()
    {
        // An empty filter becomes a WHERE on the province alone; an existing WHERE is extended
        // with AND. Rows come grouped and ordered by province, so boxes are drawn in province
        // order.
        QCOMPARE(maps::italiaSql(""),
                 "SELECT Provincia,QslRicevuta FROM Log WHERE Provincia<>'' GROUP BY "
                 "Provincia,QslRicevuta ORDER BY Provincia,QslRicevuta");
        QCOMPARE(maps::italiaSql("WHERE Country='I'"),
                 "SELECT Provincia,QslRicevuta FROM Log WHERE Country='I' AND "
                 "Provincia<>'' GROUP BY Provincia,QslRicevuta ORDER BY "
                 "Provincia,QslRicevuta");
        // A province with a quote checks that the name is quoted correctly in the lookup; at 200%
        // its point 40/50 gives the box (2 x 35, 2 x 45) = (70, 90), and the box size stays 10 x
        // 10.
        MainDatabase->execute("INSERT INTO ProvincieItaliane (Provincia,X,Y) VALUES ('Q''X',40,50)");
        insertQso("IK2A", "", true, 0, "MI");
        insertQso("IK0A", "", false, 0, "RM");
        insertQso("IK0B", "", false, 0, "ZZ");  // no point: skipped
        insertQso("IK0C", "", false, 0, "Q'X");
        request("italia.jpg", "10:00:00");
        view->setZoom(200);
        view->drawn.clear();
        const int refreshes = view->refreshes;
        request("italia.jpg", "ITALIA10:00:01");
        const auto boxes = ofKind(*view, Kind::FilledBox);
        // Three boxes in province order: MI, Q'X, RM. ZZ has no point, so it is skipped; confirmed
        // provinces are dark green and unconfirmed ones dark red.
        QCOMPARE(boxes.size(), 3);
        auto rs = MainDatabase->openSnapshot("SELECT X,Y FROM ProvincieItaliane WHERE Provincia='MI'");
        const int x = rs->value(0).toInt(), y = rs->value(1).toInt();
        QCOMPARE(boxes[0].box, QRect(R(2.0 * (x - 5)), R(2.0 * (y - 5)), 10, 10));
        QCOMPARE(boxes[0].fillColor, QColor(0, 128, 0));
        QCOMPARE(boxes[1].box, QRect(70, 90, 10, 10));
        QCOMPARE(boxes[2].fillColor, QColor(128, 0, 0));
        QCOMPARE(view->refreshes, refreshes + 1);  // the picture step's, not the overlay's
    }

    void emptySelectionDrawsNothing()
    {
        SelectionFilter = "WHERE Call='NOBODY'";
        // The filter matches nothing, so none of the three overlays draws a box or picture.
        for (const char* text : {"FIELD10:00:00", "WAZ10:00:01", "ITALIA10:00:02"}) {
            request("fieldmap.jpg", text);
            QCOMPARE(ofKind(*view, Kind::FilledBox).size() + ofKind(*view, Kind::Picture).size(), 0);
        }
    }

    void refusedStatementEndsTheOverlayQuietly()
    {
        // A filter naming an unknown column makes the statement fail; the picture is still shown,
        // no box is drawn and no message box appears.
        SelectionFilter = "WHERE NoSuchField=1";
        request("fieldmap.jpg", "FIELD10:00:00");
        QVERIFY(view->picture.endsWith("/fieldmap.jpg"));
        QCOMPARE(ofKind(*view, Kind::FilledBox).size(), 0);
        QVERIFY(seams.messages->shown.isEmpty());
    }

    void zoomCommands_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<QString>("command");
        QTest::addColumn<double>("to");
        // Zoom out steps down by 25 but not below 25 when starting at 25 or above, so 30 goes to
        // 5. Zoom in adds 25 with no cap. cmZoom1 returns to 100. Fit gives 64, which is 640 of
        // wm.jpg's 1000 px width.
        QTest::newRow("- from 50") << 50.0 << "cmZoom50" << 25.0;
        QTest::newRow("- stops at 25") << 25.0 << "cmZoom50" << 25.0;
        QTest::newRow("- from 30") << 30.0 << "cmZoom50" << 5.0;
        QTest::newRow("+ has no limit") << 1000.0 << "cmZoom150" << 1025.0;
        QTest::newRow("1:1") << 64.0 << "cmZoom1" << 100.0;
        QTest::newRow("fit 1000 px into 640") << 100.0 << "cmFitWindow" << 64.0;
    }
    void zoomCommands()
    {
        QFETCH(double, from);
        QFETCH(QString, command);
        QFETCH(double, to);
        // The menu commands are reached by name through the registry, which must be filled before
        // run can find them.
        registerMaps(ui::Registry::instance());
        request("wm.jpg", "10:00:00");
        view->setZoom(from);
        QVERIFY(ui::Registry::instance().run(command));
        QCOMPARE(view->zoom(), to);
    }

    void fitWithoutPictureDoesNothing()
    {
        // Before any picture is loaded, fitWindow leaves the zoom as it was.
        view->setZoom(80);
        map->fitWindow();
        QCOMPARE(view->zoom(), 80.0);
    }

    void selectionReadoutAndZoom()
    {
        request("wm.jpg", "10:00:00");
        view->setScrollX(100);
        view->setScrollY(50);
        view->hasSelection = true;
        // With the readout off, a drawn selection zooms to it. With it on, the selection's start
        // plus the scroll (10 + 100, 20 + 50) is shown in an OK box without an icon, and no zoom
        // happens.
        map->selectionDrawn(10, 20, 30, 40);
        QCOMPARE(view->selectionZooms, 1);
        QVERIFY(seams.messages->shown.isEmpty());
        map->toggleReadout();
        map->selectionDrawn(10, 20, 30, 40);
        QCOMPARE(view->selectionZooms, 1);
        QCOMPARE(seams.messages->texts(), QStringList{" 110/ 70"});
        QCOMPARE(seams.messages->shown[0].icon, ui::Icon::None);
        QCOMPARE(seams.messages->shown[0].buttons, ui::Buttons::Ok);
        // A click zooms to the selection only while the view has one.
        map->clicked();
        QCOMPARE(view->selectionZooms, 2);
        view->hasSelection = false;
        map->clicked();
        QCOMPARE(view->selectionZooms, 2);
    }

    void printFitsThePictureToThePage()
    {
        print::RecordingPrinter printed;
        int opened = 0;
        // The factory counts how often a printer is opened and always returns a printer whose page
        // is 200 by 100.
        print::setPrinterFactory([&](const QString&, const QString&) {
            ++opened;
            return std::unique_ptr<print::Printer>(new test::KeptPrinter(printed, 200.0, 100.0));
        });
        // With no picture loaded, print opens no printer at all.
        map->print();  // no picture: nothing
        QCOMPARE(opened, 0);
        request("wm.jpg", "10:00:00");
        map->print();
        QCOMPARE(opened, 1);
        const auto pictures = printed.of(print::RecordingPrinter::Kind::Picture);
        QCOMPARE(pictures.size(), 1);
        // The width is the limit: 1000 px scaled to 100 gives a factor of 0.1, so 800 px becomes
        // 80.
        QCOMPARE(pictures[0].b, QPointF(100, 80));  // 1000 x 800 into 100 x 200 mm
        QCOMPARE(printed.of(print::RecordingPrinter::Kind::EndDoc).size(), 1);
    }

    // "Print" writes Mappa.pdf in the program folder and says so; a disk
    // that refuses the file keeps the older one and says what to do.
    void printSaysWhereThePdfWent()
    {
        // With no factory and no VESK_PRINTER, print writes the PDF in the program folder and
        // reports the native path in an information box.
        print::setPrinterFactory(nullptr);
        qunsetenv("VESK_PRINTER");
        const QString pdf = QDir(ProgramFolder).filePath(QStringLiteral("Mappa.pdf"));
        request("wm.jpg", "10:00:00");
        map->print();
        QCOMPARE(seams.messages->texts(), QStringList{"Stampa salvata nel file " + QDir::toNativeSeparators(pdf)});
        QCOMPARE(seams.messages->shown[0].icon, ui::Icon::Information);
        QFile printed(pdf);
        QVERIFY(printed.open(QIODevice::ReadOnly));
        const QByteArray first = printed.readAll();
        QVERIFY(first.trimmed().endsWith("%%EOF"));
        printed.close();

        seams.messages->shown.clear();
        // A full disk at the sync step must leave the earlier Mappa.pdf byte for byte, report a
        // critical error naming the path, and leave no other Mappa* file behind.
        file::setFaultForTest(file::Step::Sync, ENOSPC);
        map->print();
        file::setFaultForTest(file::Step::Create, 0);
        QCOMPARE(seams.messages->texts(),
                 QStringList{"Impossibile salvare: il disco è pieno (" + QDir::toNativeSeparators(pdf) +
                             "). Liberare spazio e riprovare."});
        QCOMPARE(seams.messages->shown[0].icon, ui::Icon::Critical);
        QVERIFY(printed.open(QIODevice::ReadOnly));
        QCOMPARE(printed.readAll(), first);
        QCOMPARE(QDir(ProgramFolder).entryList({QStringLiteral("Mappa*")}, QDir::Files), QStringList{"Mappa.pdf"});
    }

    // The real view inside the main window, fed through HDisplayMappa.
    void mainWindowShowsTheRequest()
    {
        // The fixture's map is dropped first; the window's map is then reached through
        // MainMap::instance().
        map.reset();
        insertQso("IK2A", "JN45AA", true);
        registerMaps(ui::Registry::instance());
        Vesk w;
        w.resize(800, 600);
        auto* imageView = qobject_cast<imageview::ImageView*>(w.PicBuf1);
        QVERIFY(imageView);
        MapImage = "fieldmap.jpg";
        MapPointerX = 0;
        // Setting the text of HDisplayMappa is what starts the request inside the window; one QSO
        // gives one field box.
        w.HDisplayMappa->setText("FIELD10:00:00");
        QCOMPARE(imageView->pictureWidth(), 1276);
        QCOMPARE(imageView->annotationCount(), 1);
        w.runMenu("cmZoom150");
        QCOMPARE(imageView->zoom(), 125.0);
        QCOMPARE(imageView->annotationCount(), 1);  // zooming keeps the drawing
        const QImage shown = imageView->rendered();
        QCOMPARE(shown.size(), QSize(1276, 640));
        // The image is rendered at picture size whatever the zoom. The point 668/169 is the centre
        // of the JN box (638 + 30, 155 + 14), so it shows the green fill.
        QCOMPARE(QColor(shown.pixel(668, 169)), QColor(0, 255, 0));
        // cmCoordinate turns on the readout that selectionReadoutAndZoom tests on the fixture map.
        w.runMenu("cmCoordinate");
        QVERIFY(maps::MainMap::instance()->readout());
        // A missing picture leaves the shown one.
        MapImage = "nothing.jpg";
        w.HDisplayMappa->setText("FIELD10:00:01");
        QCOMPARE(imageView->pictureWidth(), 1276);
    }

    void imageViewScrollsAndClips()
    {
        imageview::ImageView v;
        v.resize(300, 200);
        v.show();
        // A missing file is refused and leaves the picture width at 0.
        QVERIFY(!v.showPicture(seams.folder->file("none.jpg")));
        QCOMPARE(v.pictureWidth(), 0);
        QVERIFY(v.showPicture(seams.folder->file("wm.jpg")));
        v.setZoom(200);
        v.setScrollX(500);
        QCOMPARE(v.scrollX(), 500);
        // Scrolling is clamped to the zoomed picture: wm.jpg at 200% is 2000 px wide, so 100000
        // cannot be reached.
        v.setScrollX(100000);
        QVERIFY(v.scrollX() < 2000);  // clamped to the zoomed picture
        // A box drawn past the picture's edge widens nothing.
        v.setKind(Kind::FilledBox);
        v.draw(5000, 5000, 400, 400);
        v.setScrollX(100000);
        QVERIFY(v.scrollX() < 2000);
        QCOMPARE(v.annotationCount(), 1);
        // Without a selection there is nothing to zoom to. Loading the picture again clears the
        // drawing and resets the zoom to 100.
        QVERIFY(!v.zoomToSelection());
        QVERIFY(v.showPicture(seams.folder->file("wm.jpg")));
        QCOMPARE(v.annotationCount(), 0);
        QCOMPARE(v.zoom(), 100.0);
    }

private:
    // Rounds to the nearest integer in the current rounding mode, as the expected coordinates in
    // these tests require.
    static int R(double v) { return int(std::nearbyint(v)); }
};

VESK_TEST_MAIN(TestMainMap)
#include "tst_mainmap.moc"
