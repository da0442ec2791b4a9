// Where the map markers land: field boxes, square boxes over a field grid,
// pointer and zone-picture corners, province boxes, the pointer's scroll
// into view and the coordinate read-out.
#include "maps/MapGeometry.h"

#include <QtTest>

using namespace vesk::maps;

namespace {

// The grid of the square examples: columns J, K and rows N, M.
FieldGrid smallGrid()
{
    FieldGrid g;
    g.add("J?", 1000, 0);
    g.add("K?", 1224, 0);
    g.add("?N", 0, 500);
    g.add("?M", 0, 612);
    return g;
}

// The grid of wm.jpg as the starter database ships it.
FieldGrid shippedGrid()
{
    FieldGrid g;
    const int cols[] = {2189, 2393, 2597, 2801, 3005, 3209, 3413, 3617, 149, 353,
                        557,  761,  965,  1169, 1373, 1577, 1781, 1985, 2189};
    for (int c = 0; c < 19; ++c) g.add(QString(QChar('A' + c)) + "?", cols[c], 0);
    for (int k = -1; k < 18; ++k) g.add(QString("?") + QChar('A' + k), 0, 70 + 13.4 * (90 - (-80 + 10 * k)));
    return g;
}

}  // namespace

class TestMapGeometry : public QObject {
    Q_OBJECT
private slots:
    void roundsHalvesToEven_data()
    {
        QTest::addColumn<double>("v");
        QTest::addColumn<int>("expected");
        QTest::newRow("232.5") << 232.5 << 232;
        QTest::newRow("233.5") << 233.5 << 234;
        QTest::newRow("1089.6") << 1089.6 << 1090;
        QTest::newRow("544.8") << 544.8 << 545;
        QTest::newRow("-0.5") << -0.5 << 0;
        QTest::newRow("-1.5") << -1.5 << -2;
    }
    void roundsHalvesToEven()
    {
        QFETCH(double, v);
        QFETCH(int, expected);
        QCOMPARE(roundEven(v), expected);
    }

    void fieldBoxes_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPoint>("scroll");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("JN") << "JN" << 100.0 << QPoint() << QRect(638, 155, 60, 28);
        QTest::newRow("JN at 150") << "JN" << 150.0 << QPoint() << QRect(957, 232, 90, 42);
        QTest::newRow("JN scrolled") << "JN" << 100.0 << QPoint(100, 50) << QRect(538, 105, 60, 28);
        QTest::newRow("jn small letters") << "jn" << 100.0 << QPoint() << QRect(638, 155, 60, 28);
        QTest::newRow("AA corner") << "AA" << 100.0 << QPoint() << QRect(62, 571, 60, 28);
        QTest::newRow("RR corner") << "RR" << 100.0 << QPoint() << QRect(1150, 27, 60, 28);
        QTest::newRow("FN") << "FN" << 100.0 << QPoint() << QRect(382, 155, 60, 28);
        QTest::newRow("QF") << "QF" << 100.0 << QPoint() << QRect(1086, 411, 60, 28);
        QTest::newRow("longer key") << "JN45" << 100.0 << QPoint() << QRect(638, 155, 60, 28);
    }
    void fieldBoxes()
    {
        QFETCH(QString, field);
        QFETCH(double, zoom);
        QFETCH(QPoint, scroll);
        QFETCH(QRect, expected);
        const auto box = fieldBox(field, zoom, scroll.x(), scroll.y());
        QVERIFY(box);
        QCOMPARE(*box, expected);
    }

    void shortFieldKeyHasNoBox()
    {
        QVERIFY(!fieldBox("J", 100, 0, 0));
        QVERIFY(!fieldBox("", 100, 0, 0));
    }

    void squareBoxes_data()
    {
        QTest::addColumn<bool>("shipped");
        QTest::addColumn<QString>("square");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QRect>("expected");  // empty: not drawn
        QTest::newRow("JN45 on the small grid") << false << "JN45" << 100.0 << QRect(1090, 545, 22, 11);
        QTest::newRow("JN45 at 150") << false << "JN45" << 150.0 << QRect(1634, 817, 34, 17);
        QTest::newRow("no line for L") << false << "JL45" << 100.0 << QRect();
        QTest::newRow("no line east of K") << false << "KN45" << 100.0 << QRect();
        QTest::newRow("small letters") << false << "jn45" << 100.0 << QRect(1090, 545, 22, 11);
        QTest::newRow("off the table") << false << "ZZ00" << 100.0 << QRect();
        QTest::newRow("JN45 shipped") << true << "JN45" << 100.0 << QRect(435, 660, 20, 13);
        QTest::newRow("JN61") << true << "JN61" << 100.0 << QRect(475, 713, 20, 13);
        QTest::newRow("IO91") << true << "IO91" << 100.0 << QRect(333, 579, 20, 13);
        QTest::newRow("FN20") << true << "FN20" << 100.0 << QRect(3250, 727, 20, 13);
        QTest::newRow("RF80 needs S") << true << "RF80" << 100.0 << QRect(2148, 1799, 20, 13);
        QTest::newRow("AH08") << true << "AH08" << 100.0 << QRect(2189, 1423, 20, 13);
        QTest::newRow("RA00 needs @") << true << "RA00" << 100.0 << QRect(1985, 2469, 20, 13);
        QTest::newRow("HM68 from the left border") << true << "HM68" << 100.0 << QRect(67, 753, 20, 13);
        QTest::newRow("HM38 from H's line") << true << "HM38" << 100.0 << QRect(3684, 753, 22, 13);
        QTest::newRow("HM49") << true << "HM49" << 100.0 << QRect(3707, 740, 22, 13);
        // Iceland: the western half of column H too.
        QTest::newRow("HP94") << true << "HP94" << 100.0 << QRect(129, 405, 20, 13);
        QTest::newRow("HK34") << true << "HK34" << 100.0 << QRect(3684, 1075, 22, 13);
    }
    void squareBoxes()
    {
        QFETCH(bool, shipped);
        QFETCH(QString, square);
        QFETCH(double, zoom);
        QFETCH(QRect, expected);
        const FieldGrid grid = shipped ? shippedGrid() : smallGrid();
        const auto box = squareBoxPicture(square, grid);
        if (expected.isNull()) {
            QVERIFY(!box);
            return;
        }
        QVERIFY(box);
        QVERIFY2(box->width > 0 && box->height > 0, "a box of positive size");
        QCOMPARE(squareBoxWindow(*box, zoom, 0, 0), expected);
    }

    void hm68StartsAtTheBorderConstant()
    {
        const auto box = squareBoxPicture("HM68", shippedGrid());
        QVERIFY(box);
        QCOMPARE(box->left, -55 + 6 * 20.4);
        const auto hm38 = squareBoxPicture("HM38", shippedGrid());
        QVERIFY(hm38);
        QVERIFY(qAbs(hm38->left - (3617 + 67.2)) < 1e-9);
    }

    void markers_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPoint>("scroll");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("pointer") << QPoint(300, 200) << 100.0 << QPoint() << QPoint(273, 171);
        QTest::newRow("zone 14") << QPoint(1092, 222) << 100.0 << QPoint() << QPoint(1065, 193);
        QTest::newRow("at 200 scrolled") << QPoint(300, 200) << 200.0 << QPoint(100, 40) << QPoint(446, 302);
    }
    void markers()
    {
        QFETCH(QPoint, point);
        QFETCH(double, zoom);
        QFETCH(QPoint, scroll);
        QFETCH(QPoint, expected);
        QCOMPARE(markerTopLeft(point.x(), point.y(), zoom, scroll.x(), scroll.y()), expected);
    }

    void provinceBoxKeepsItsSize_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("100, centred") << 100.0 << QRect(503, 546, 10, 10);
        QTest::newRow("200, off centre") << 200.0 << QRect(1006, 1092, 10, 10);
        QTest::newRow("75") << 75.0 << QRect(377, 410, 10, 10);  // 377.25, 409.5
    }
    void provinceBoxKeepsItsSize()
    {
        QFETCH(double, zoom);
        QFETCH(QRect, expected);
        QCOMPARE(provinceBox(508, 551, zoom, 0, 0), expected);
    }

    void pointerScrollsIntoView_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPoint>("scroll");
        QTest::addColumn<bool>("inView");
        QTest::addColumn<QPoint>("target");
        QTest::newRow("200 out of view") << 200.0 << QPoint() << false << QPoint(360, 320);
        QTest::newRow("100 in view") << 100.0 << QPoint() << true << QPoint(180, 160);
        QTest::newRow("100 scrolled past") << 100.0 << QPoint(500, 0) << false << QPoint(180, 160);
    }
    void pointerScrollsIntoView()
    {
        QFETCH(double, zoom);
        QFETCH(QPoint, scroll);
        QFETCH(bool, inView);
        QFETCH(QPoint, target);
        QCOMPARE(pointInView(500, 400, zoom, scroll.x(), scroll.y(), 640, 480), inView);
        QCOMPARE(scrollToShow(500, 400, zoom, 640, 480), target);
    }

    void readout_data()
    {
        QTest::addColumn<QPoint>("scroll");
        QTest::addColumn<QPoint>("corner");
        QTest::addColumn<QString>("expected");
        QTest::newRow("positive") << QPoint(100, 50) << QPoint(10, 20) << " 110/ 70";
        QTest::newRow("zero") << QPoint() << QPoint() << " 0/ 0";
        QTest::newRow("negative") << QPoint(0, 0) << QPoint(-5, 3) << "-5/ 3";
    }
    void readout()
    {
        QFETCH(QPoint, scroll);
        QFETCH(QPoint, corner);
        QFETCH(QString, expected);
        QCOMPARE(coordinateText(scroll.x(), scroll.y(), corner.x(), corner.y()), expected);
    }
};

QTEST_APPLESS_MAIN(TestMapGeometry)
#include "tst_mapgeometry.moc"
