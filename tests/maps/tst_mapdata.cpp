// The shipped map pictures and point tables agree with the geometry the
// generator drew them with: squares placed by the overlay's arithmetic from
// table Field land on the projected square, points land on land of the
// right place, badges and provinces fit and do not touch.
#include "mapgeometry.h"
#include "maps/MapGeometry.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QtTest>

using namespace vesk;

namespace {

QString programFile(const QString& name) { return QDir(QStringLiteral(VESK_PROGRAM_DIR)).filePath(name); }

// Land as the generator paints it, not sea.
bool isLand(const QImage& image, double x, double y)
{
    const QColor c = image.pixelColor(int(x), int(y));
    return c.red() > 225 && c.blue() < 232;
}

// Land around a point that carries a mark of its own (a country's dot, a zone
// boundary): most of the 11x11 square about it.
bool landAround(const QImage& image, int x, int y)
{
    int land = 0;
    for (int dy = -5; dy <= 5; ++dy)
        for (int dx = -5; dx <= 5; ++dx) land += isLand(image, x + dx, y + dy);
    return land > 121 / 2;
}

}  // namespace

class TestMapData : public QObject {
    Q_OBJECT

    std::unique_ptr<db::Database> db;

    QList<QPoint> points(const QString& sql)
    {
        QList<QPoint> out;
        for (auto rs = db->openSnapshot(sql); !rs->eof(); rs->moveNext())
            out << QPoint(rs->value(QStringLiteral("X")).toInt(), rs->value(QStringLiteral("Y")).toInt());
        return out;
    }

private slots:
    void initTestCase() { db = db::Database::open(QStringLiteral(VESK_STARTER_DB)); }
    void cleanupTestCase() { db.reset(); }

    void pictureSizes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        QTest::newRow("fieldmap") << "fieldmap.jpg" << QSize(1276, 640);
        QTest::newRow("wm") << "wm.jpg" << QSize(3883, 2486);
        QTest::newRow("wazmap") << "wazmap.jpg" << QSize(mapgen::kWazMap.w, mapgen::kWazMap.h);
        QTest::newRow("italia") << "italia.jpg" << QSize(mapgen::kItalia.w, mapgen::kItalia.h);
        QTest::newRow("Square within 2184") << "Square.jpg" << QSize(1320, 1300);
        QTest::newRow("Pointer") << "Pointer.bmp" << QSize(55, 59);
    }
    void pictureSizes()
    {
        QFETCH(QString, file);
        QFETCH(QSize, size);
        QVERIFY2(QFileInfo::exists(programFile(file)), qPrintable(file));
        QCOMPARE(QImageReader(programFile(file)).size(), size);
    }

    void squaresFromTableFieldLandOnTheirProjection_data()
    {
        QTest::addColumn<QString>("square");
        for (const char* s :
             {"JN45", "JN61", "IO91", "FN20", "RF80", "AH08", "RA00", "HM68", "HM38", "HM49", "HP94", "GG66"})
            QTest::newRow(s) << QString::fromLatin1(s);
    }
    void squaresFromTableFieldLandOnTheirProjection()
    {
        QFETCH(QString, square);
        maps::FieldGrid grid;
        for (auto rs = db->openSnapshot(QStringLiteral("SELECT * FROM Field")); !rs->eof(); rs->moveNext())
            grid.add(rs->value(QStringLiteral("Field")).toString(), rs->value(QStringLiteral("X")).toDouble(),
                     rs->value(QStringLiteral("Y")).toDouble());
        const auto box = maps::squareBoxPicture(square, grid);
        QVERIFY(box);
        const QByteArray s = square.toLatin1();
        const double lonW = mapgen::fieldLon(s[0]) + 2 * (s[2] - '0');
        const double latS = mapgen::fieldLat(s[1]) + (s[3] - '0');
        // Column H west of 30 W is the strip at the right border.
        const double u = lonW >= -40 && lonW < -30 ? lonW + 360 : mapgen::wmUnwrap(lonW);
        QVERIFY(qAbs(box->left - mapgen::wmXu(u)) < 0.5);
        QVERIFY(qAbs(box->left + box->width - mapgen::wmXu(u + 2)) < 0.5);
        QVERIFY(qAbs(box->top - mapgen::wmY(latS + 1)) < 0.5);
        QVERIFY(qAbs(box->top + box->height - mapgen::wmY(latS)) < 0.5);
    }

    void squareCentresOnLandOfTheWorldMap_data()
    {
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("lat");
        QTest::newRow("Milan JN45") << 9.2 << 45.45;
        QTest::newRow("Philadelphia FN20") << -75.4 << 40.3;
        QTest::newRow("Reykjavik area HP94") << -19.0 << 64.5;
        QTest::newRow("Sydney QF56") << 150.9 << -33.8;
    }
    void squareCentresOnLandOfTheWorldMap()
    {
        QFETCH(double, lon);
        QFETCH(double, lat);
        const QImage wm(programFile(QStringLiteral("wm.jpg")));
        QVERIFY(isLand(wm, mapgen::wmX(lon), mapgen::wmY(lat)));
        QVERIFY(!isLand(wm, mapgen::wmX(-30), mapgen::wmY(40.3)));  // the Atlantic
    }

    void zonesFitWithoutOverlap()
    {
        QList<QPair<int, QPoint>> zones;
        for (auto rs = db->openSnapshot(QStringLiteral("SELECT * FROM ZoneCQ ORDER BY ZonaCQ")); !rs->eof();
             rs->moveNext())
            zones << qMakePair(rs->value(QStringLiteral("ZonaCQ")).toInt(),
                               QPoint(rs->value(QStringLiteral("X")).toInt(), rs->value(QStringLiteral("Y")).toInt()));
        QCOMPARE(zones.size(), 40);
        const QRect picture(0, 0, mapgen::kWazMap.w, mapgen::kWazMap.h);
        for (int i = 0; i < zones.size(); ++i) {
            QCOMPARE(zones[i].first, i + 1);
            const QRect badge(zones[i].second - QPoint(27, 29), QSize(55, 59));
            QVERIFY(picture.contains(badge));
            for (int j = i + 1; j < zones.size(); ++j)
                QVERIFY2(!badge.intersects(QRect(zones[j].second - QPoint(27, 29), QSize(55, 59))),
                         qPrintable(QString("zones %1 and %2").arg(i + 1).arg(j + 1)));
            for (const char* kind : {"c", "nc"}) {
                const QString name = QString("Zona%1%2.bmp").arg(i + 1).arg(kind);
                const QImage bmp(programFile(name));
                QVERIFY2(!bmp.isNull(), qPrintable(name));
                QCOMPARE(bmp.size(), QSize(55, 59));
                QVERIFY(bmp.pixel(27, 29) != bmp.pixel(0, 0));
            }
        }
        // Zone 14 (western Europe) and zone 15 (central Europe) on land.
        const QImage waz(programFile(QStringLiteral("wazmap.jpg")));
        QVERIFY(landAround(waz, zones[13].second.x() + 30, zones[13].second.y()));
        QVERIFY(landAround(waz, zones[14].second.x() + 30, zones[14].second.y()));
    }

    void provincesCoverTheTableAndDoNotTouch()
    {
        QHash<QString, QPoint> at;
        for (auto rs = db->openSnapshot(QStringLiteral("SELECT * FROM ProvincieItaliane")); !rs->eof(); rs->moveNext())
            at.insert(rs->value(QStringLiteral("Provincia")).toString(),
                      QPoint(rs->value(QStringLiteral("X")).toInt(), rs->value(QStringLiteral("Y")).toInt()));
        for (auto rs = db->openSnapshot(QStringLiteral("SELECT Provincia FROM Provincie WHERE Country IN ('I','IS')"));
             !rs->eof(); rs->moveNext())
            QVERIFY2(at.contains(rs->value(0).toString()), qPrintable(rs->value(0).toString()));
        const QRect inner(5, 5, mapgen::kItalia.w - 10, mapgen::kItalia.h - 10);
        const QList<QString> keys = at.keys();
        for (int i = 0; i < keys.size(); ++i) {
            QVERIFY(inner.contains(at[keys[i]]));
            for (int j = i + 1; j < keys.size(); ++j) {
                const QPoint d = at[keys[i]] - at[keys[j]];
                QVERIFY2(std::max(std::abs(d.x()), std::abs(d.y())) >= 11, qPrintable(keys[i] + "-" + keys[j]));
            }
        }
        // Rome, Milan, Nuoro and Palermo stand on land just beside their dot.
        const QImage italia(programFile(QStringLiteral("italia.jpg")));
        for (const char* p : {"RM", "MI", "NU", "PA"}) QVERIFY2(isLand(italia, at[p].x() - 4, at[p].y() + 5), p);
        QCOMPARE(at["RM"], QPoint(int(std::nearbyint(mapgen::itX(12.49))), int(std::nearbyint(mapgen::itY(41.89)))));
    }

    void squarePointsFitAndMeanTheirSquare()
    {
        const QList<QPoint> all = points(QStringLiteral("SELECT X,Y FROM Square"));
        QVERIFY(all.size() > 1000);
        for (const QPoint& p : all) QVERIFY(p.x() <= 2184 && p.y() <= 2184 && p.x() > 0 && p.y() > 0);
        const QPoint jn61 = points(QStringLiteral("SELECT X,Y FROM Square WHERE Square='JN61'")).value(0);
        // Rome lies in JN61's cell, 32 x 28 px around its point.
        QVERIFY(qAbs(mapgen::sqX(12.49) - jn61.x()) <= 16);
        QVERIFY(qAbs(mapgen::sqY(41.89) - jn61.y()) <= 14);
        const QImage sq(programFile(QStringLiteral("Square.jpg")));
        QVERIFY(isLand(sq, mapgen::sqX(12.6), mapgen::sqY(41.95)));
    }

    void countryMapsExistAndHoldTheirPointer()
    {
        int maps = 0;
        QHash<QString, QSize> sizes;
        for (auto rs = db->openSnapshot(QStringLiteral("SELECT Country,Mappa,Pointer_X,Pointer_Y FROM Country"));
             !rs->eof(); rs->moveNext()) {
            const QString file = rs->value(1).toString();
            if (file.isEmpty()) continue;
            ++maps;
            if (!sizes.contains(file)) sizes.insert(file, QImageReader(programFile(file)).size());
            const QSize size = sizes[file];
            QVERIFY2(size.isValid(), qPrintable(file));
            const int x = rs->value(2).toInt(), y = rs->value(3).toInt();
            QVERIFY2(x >= 27 && y >= 29 && x <= size.width() - 28 && y <= size.height() - 30,
                     qPrintable(rs->value(0).toString()));
        }
        QVERIFY(maps > 300);
        // Italy's pointer on land of the map of Europe.
        auto rs = db->openSnapshot(QStringLiteral("SELECT Mappa,Pointer_X,Pointer_Y FROM Country WHERE Country='I'"));
        const QImage eu(programFile(rs->value(0).toString()));
        QVERIFY(landAround(eu, rs->value(1).toInt(), rs->value(2).toInt()));
    }
};

VESK_TEST_MAIN(TestMapData)
#include "tst_mapdata.moc"
