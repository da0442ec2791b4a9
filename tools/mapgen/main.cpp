// mapgen: draws the map pictures of the program folder and writes the point
// tables of the starter database, both from mapgeometry.h.
//   mapgen --out resources/maps --seed seed [--marble /usr/share/marble/data/naturalearth]
//          [--fonts /usr/share/fonts/truetype/dejavu]
#include "mapgeometry.h"
#include "pn2.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>

using namespace mapgen;

namespace {

const QColor kSea(205, 226, 242), kLand(241, 236, 218), kCoast(95, 105, 115), kBorder(165, 130, 130);

struct World {
    QVector<Shape> land, lakes, coast, borders;
};

using Projection = std::function<QPointF(double lon, double lat)>;

QString gFont = QStringLiteral("DejaVu Sans");

QFont font(int px, bool bold)
{
    QFont f(gFont);
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

void fail(const QString& what)
{
    std::fprintf(stderr, "mapgen: %s\n", qPrintable(what));
    std::exit(1);
}

QVector<Shape> load(const QString& dir, const char* name)
{
    QString error;
    const auto shapes = readPn2(QDir(dir).filePath(QString::fromLatin1(name)), &error);
    if (shapes.isEmpty()) fail(QStringLiteral("%1: %2").arg(QString::fromLatin1(name), error));
    return shapes;
}

QPolygonF project(const Shape& s, const Projection& p, double shift)
{
    QPolygonF poly;
    poly.reserve(s.points.size());
    for (const QPointF& pt : s.points) poly << p(pt.x() + shift, pt.y());
    return poly;
}

// Land, lakes, coast and borders; once per shift (for maps that wrap).
void drawWorld(QPainter& g, const World& w, const Projection& p, const QList<double>& shifts = {0})
{
    g.setRenderHint(QPainter::Antialiasing);
    for (double shift : shifts) {
        QPainterPath land;
        land.setFillRule(Qt::OddEvenFill);
        for (const Shape& s : w.land) land.addPolygon(project(s, p, shift));
        g.fillPath(land, kLand);
        QPainterPath lakes;
        for (const Shape& s : w.lakes) lakes.addPolygon(project(s, p, shift));
        g.fillPath(lakes, kSea);
        g.setBrush(Qt::NoBrush);
        g.setPen(QPen(kBorder, 0.8));
        for (const Shape& s : w.borders) g.drawPolyline(project(s, p, shift));
        g.setPen(QPen(kCoast, 0.9));
        for (const Shape& s : w.coast) g.drawPolyline(project(s, p, shift));
    }
}

QImage canvas(Size size)
{
    QImage img(size.w, size.h, QImage::Format_RGB32);
    img.fill(kSea);
    return img;
}

void saveJpeg(const QImage& img, const QString& path)
{
    QImageWriter w(path, "jpg");
    w.setQuality(85);
    if (!w.write(img)) fail(path + QStringLiteral(": ") + w.errorString());
}

void saveBmp(const QImage& img, const QString& path)
{
    if (!img.convertToFormat(QImage::Format_RGB888).save(path, "BMP")) fail(path);
}

void centredText(QPainter& g, const QPointF& at, const QString& text)
{
    const QFontMetricsF m(g.font());
    g.drawText(QPointF(at.x() - m.horizontalAdvance(text) / 2, at.y() + (m.ascent() - m.descent()) / 2), text);
}

// ---- the pictures ----

void fieldMap(const World& w, const QString& out)
{
    QImage img = canvas(kFieldMap);
    QPainter g(&img);
    drawWorld(g, w, [](double lon, double lat) { return QPointF(fmX(lon), fmY(lat)); }, {-360, 0, 360});
    g.fillRect(0, 0, kFieldMap.w, 27, Qt::white);
    g.fillRect(0, 603, kFieldMap.w, kFieldMap.h - 603, Qt::white);
    g.fillRect(0, 0, 62, kFieldMap.h, Qt::white);
    g.fillRect(1214, 0, kFieldMap.w - 1214, kFieldMap.h, Qt::white);
    g.setPen(QPen(QColor(150, 150, 150), 1));
    for (int k = 0; k <= 18; ++k) {
        g.drawLine(QPointF(62 + 64 * k, 27), QPointF(62 + 64 * k, 603));
        g.drawLine(QPointF(62, 27 + 32 * k), QPointF(1214, 27 + 32 * k));
    }
    g.setPen(Qt::black);
    g.setFont(font(14, true));
    for (int k = 0; k < 18; ++k) {
        const QString letter(QChar('A' + k));
        const double cx = 62 + 64 * k + 32, cy = 603 - 32 * k - 16;
        centredText(g, {cx, 14}, letter);
        centredText(g, {cx, 620}, letter);
        centredText(g, {31, cy}, letter);
        centredText(g, {1245, cy}, letter);
    }
    g.setFont(font(9, false));
    g.setPen(QColor(120, 120, 120));
    for (int c = 0; c < 18; ++c)
        for (int r = 0; r < 18; ++r) {
            const QString name = QString(QChar('A' + c)) + QChar('A' + r);
            g.drawText(QPointF(62 + 64 * c + 49, 603 - 32 * r - 3), name);
        }
    g.end();
    saveJpeg(img, out + QStringLiteral("/fieldmap.jpg"));
}

void worldMap(const World& w, const QString& out)
{
    QImage img = canvas(kWorldMap);
    QPainter g(&img);
    // Each shape drawn with the unwrapped longitude of its first point, so a
    // shape never spans the wrap.
    auto proj = [](double lon, double lat) { return QPointF(wmXu(lon), wmY(lat)); };
    drawWorld(g, w, proj, {-360, 0, 360});
    g.fillRect(0, 0, kWorldMap.w, 70, Qt::white);
    g.setPen(QPen(QColor(225, 225, 225), 1));
    for (double lon = -180; lon < 180; lon += 2) {
        const double x = wmX(lon);
        g.drawLine(QPointF(x, 70), QPointF(x, kWorldMap.h));
    }
    for (double lat = -90; lat <= 90; lat += 1) g.drawLine(QPointF(0, wmY(lat)), QPointF(kWorldMap.w, wmY(lat)));
    g.setPen(QPen(QColor(130, 130, 130), 1));
    for (int c = 0; c <= 18; ++c) {
        const double x = wmX(-180 + 20 * c);
        g.drawLine(QPointF(x, 70), QPointF(x, kWorldMap.h));
    }
    for (int r = 0; r <= 18; ++r) g.drawLine(QPointF(0, wmY(-90 + 10 * r)), QPointF(kWorldMap.w, wmY(-90 + 10 * r)));
    g.setPen(Qt::black);
    g.setFont(font(22, true));
    g.drawText(QPointF(120, 46), QStringLiteral("Square - i quadrati locator del mondo"));
    g.end();
    saveJpeg(img, out + QStringLiteral("/wm.jpg"));
}

struct Point {
    QString key;
    int x, y;
};

// The zone boundaries: lines of lon/lat points between the zones.
using Boundaries = QList<QPolygonF>;

void zoneMap(const World& w, const QList<Point>& zones, const Boundaries& boundaries, const QString& out)
{
    QImage img = canvas(kWazMap);
    QPainter g(&img);
    drawWorld(g, w, [](double lon, double lat) { return QPointF(wazX(lon), wazY(lat)); }, {-360, 0, 360});
    g.setBrush(Qt::NoBrush);
    g.setPen(QPen(QColor(30, 60, 150), 2, Qt::DashLine));
    for (const QPolygonF& b : boundaries) {
        QPolygonF line;
        for (const QPointF& p : b) line << QPointF(wazX(p.x()), wazY(p.y()));
        g.drawPolyline(line);
    }
    g.setFont(font(18, true));
    for (const Point& z : zones) {
        g.setPen(QPen(QColor(110, 110, 110), 2));
        g.setBrush(QColor(255, 255, 255, 170));
        g.drawEllipse(QPointF(z.x, z.y), 22, 22);
        g.setPen(Qt::black);
        centredText(g, {double(z.x), double(z.y)}, z.key);
    }
    g.end();
    saveJpeg(img, out + QStringLiteral("/wazmap.jpg"));
}

QImage badgeCanvas()
{
    QImage img(kBadge.w, kBadge.h, QImage::Format_RGB32);
    img.fill(QColor(255, 0, 255));
    return img;
}

void zoneBadges(const QList<Point>& zones, const QString& out)
{
    for (const Point& z : zones)
        for (bool confirmed : {true, false}) {
            QImage img = badgeCanvas();
            QPainter g(&img);
            // No antialiasing: the colour key must stay exact at the edge.
            g.setPen(Qt::NoPen);
            g.setBrush(confirmed ? QColor(0, 255, 0) : QColor(255, 0, 0));
            g.drawEllipse(QPointF(kAnchorX + 0.5, kAnchorY + 0.5), 22, 22);
            g.setPen(confirmed ? Qt::black : Qt::white);
            g.setFont(font(18, true));
            g.setRenderHint(QPainter::TextAntialiasing, false);
            centredText(g, {kAnchorX + 0.5, kAnchorY + 0.5}, z.key);
            g.end();
            saveBmp(img, out + QStringLiteral("/Zona%1%2.bmp").arg(z.key, confirmed ? "c" : "nc"));
        }
}

void pointer(const QString& out)
{
    QImage img = badgeCanvas();
    QPainter g(&img);
    g.setPen(QPen(QColor(220, 0, 0), 3));
    g.setBrush(Qt::NoBrush);
    g.drawEllipse(QPointF(kAnchorX + 0.5, kAnchorY + 0.5), 12, 12);
    g.setPen(QPen(QColor(220, 0, 0), 1));
    g.drawLine(kAnchorX, kAnchorY - 20, kAnchorX, kAnchorY + 20);
    g.drawLine(kAnchorX - 20, kAnchorY, kAnchorX + 20, kAnchorY);
    g.end();
    saveBmp(img, out + QStringLiteral("/Pointer.bmp"));
}

void italyMap(const World& w, const QList<Point>& provinces, const QString& out)
{
    QImage img = canvas(kItalia);
    QPainter g(&img);
    drawWorld(g, w, [](double lon, double lat) { return QPointF(itX(lon), itY(lat)); });
    for (const Point& p : provinces) {
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(60, 60, 60));
        g.drawEllipse(QPointF(p.x, p.y), 2, 2);
        g.setPen(QColor(40, 40, 40));
        g.setFont(font(10, true));
        g.drawText(QPointF(p.x + 7, p.y + 4), p.key);
    }
    g.end();
    saveJpeg(img, out + QStringLiteral("/italia.jpg"));
}

void squareMap(const World& w, const QString& out)
{
    QImage img = canvas(kSquareMap);
    QPainter g(&img);
    drawWorld(g, w, [](double lon, double lat) { return QPointF(sqX(lon), sqY(lat)); });
    g.setRenderHint(QPainter::Antialiasing, false);
    g.setPen(QPen(QColor(190, 190, 190), 1));
    for (int lon = -32; lon <= 48; lon += 2) g.drawLine(QPointF(sqX(lon), 0), QPointF(sqX(lon), kSquareMap.h));
    for (int lat = 27; lat <= 72; ++lat) g.drawLine(QPointF(0, sqY(lat)), QPointF(kSquareMap.w, sqY(lat)));
    g.setPen(QPen(QColor(70, 70, 70), 2));
    for (int lon = -40; lon <= 60; lon += 20) g.drawLine(QPointF(sqX(lon), 0), QPointF(sqX(lon), kSquareMap.h));
    for (int lat = 20; lat <= 80; lat += 10) g.drawLine(QPointF(0, sqY(lat)), QPointF(kSquareMap.w, sqY(lat)));
    g.setPen(QColor(110, 110, 110));
    g.setFont(font(8, false));
    for (int lon = -32; lon < 48; lon += 2)
        for (int lat = 27; lat < 72; ++lat) {
            const int d1 = ((lon + 180) % 20) / 2, d2 = (lat + 90) % 10;
            g.drawText(QPointF(sqX(lon) + 1, sqY(lat + 1) + 9), QStringLiteral("%1%2").arg(d1).arg(d2));
        }
    g.setPen(QColor(30, 30, 120));
    g.setFont(font(16, true));
    for (int lon = -40; lon < 60; lon += 20)
        for (int lat = 20; lat < 80; lat += 10) {
            const QString name = QString(QChar('A' + (lon + 180) / 20)) + QChar('A' + (lat + 90) / 10);
            const double x = std::max(sqX(lon), 30.0) + 4, y = std::min(sqY(lat), kSquareMap.h - 10.0) - 4;
            if (x < kSquareMap.w - 30 && y > 40) g.drawText(QPointF(x, y), name);
        }
    g.end();
    saveJpeg(img, out + QStringLiteral("/Square.jpg"));
}

// Each point marked with a dot and labelled with its key where the label
// covers no other label and no other dot: beside the point if it can,
// else further out with a line to its dot. Points that share a place share
// one label ("HV 1A").
void placeLabels(QPainter& g, const QList<Point>& entities, const QRectF& inside)
{
    QList<Point> points;
    for (const Point& e : entities) {
        auto same =
            std::find_if(points.begin(), points.end(), [&](const Point& p) { return p.x == e.x && p.y == e.y; });
        if (same != points.end()) same->key += u' ' + e.key;
        else points << e;
    }
    const QFontMetricsF m(g.font());
    QList<QRectF> taken;
    for (const Point& p : points) taken << QRectF(p.x - 2.5, p.y - 2.5, 5, 5);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(60, 60, 60));
    for (const Point& p : points) g.drawEllipse(QPointF(p.x, p.y), 2, 2);
    for (const Point& p : points) {
        const QSizeF box(m.horizontalAdvance(p.key) + 2, m.height());
        const QPointF at(p.x, p.y);
        std::optional<QRectF> chosen;
        bool far = false;
        // Beside the dot (right, left, above, below), then on rings further out.
        for (int ring = 0; ring < 12 && !chosen; ++ring) {
            const double d = 4 + ring * 6;
            const QList<QPointF> corners = {
                {at.x() + d, at.y() - box.height() / 2},
                {at.x() - d - box.width(), at.y() - box.height() / 2},
                {at.x() - box.width() / 2, at.y() - d - box.height()},
                {at.x() - box.width() / 2, at.y() + d},
                {at.x() + d, at.y() - d - box.height()},
                {at.x() - d - box.width(), at.y() - d - box.height()},
                {at.x() + d, at.y() + d},
                {at.x() - d - box.width(), at.y() + d},
            };
            for (const QPointF& c : corners) {
                const QRectF rect(c, box);
                if (!inside.contains(rect)) continue;
                if (std::any_of(taken.begin(), taken.end(), [&](const QRectF& t) { return t.intersects(rect); }))
                    continue;
                chosen = rect;
                far = ring > 0;
                break;
            }
        }
        if (!chosen) {
            std::printf("label %s: no free place\n", qPrintable(p.key));
            chosen = QRectF(QPointF(at.x() + 4, at.y() - box.height() / 2), box);
        }
        taken << *chosen;
        if (far) {
            const QPointF to(std::clamp(at.x(), chosen->left(), chosen->right()),
                             std::clamp(at.y(), chosen->top(), chosen->bottom()));
            g.setPen(QPen(QColor(120, 120, 120), 0.8));
            g.drawLine(at, to);
        }
        g.setPen(QColor(40, 40, 40));
        g.drawText(QPointF(chosen->left() + 1, chosen->top() + m.ascent()), p.key);
    }
}

void regionMap(const World& w, const Region& r, const QList<Point>& entities, const QString& out)
{
    const Size size = regionSize(r);
    QImage img = canvas(size);
    QPainter g(&img);
    auto proj = [&r](double lon, double lat) {
        double x, y;
        regionPoint(r, lon, lat, x, y);
        return QPointF(x, y);
    };
    drawWorld(g, w, proj, r.polar ? QList<double>{0} : QList<double>{-360, 0, 360});
    g.setPen(QPen(QColor(170, 185, 200), 1));
    if (!r.polar) {
        for (int lon = -180; lon <= 540; lon += 10) {
            const QPointF a = proj(lon, r.lat1 + 5), b = proj(lon, r.lat0 - 5);
            g.drawLine(a, b);
        }
        for (int lat = -90; lat <= 90; lat += 10)
            g.drawLine(QPointF(0, proj(0, lat).y()), QPointF(size.w, proj(0, lat).y()));
    }
    g.setFont(font(10, false));
    placeLabels(g, entities, QRectF(0, 0, size.w, size.h));
    g.end();
    saveJpeg(img, out + QStringLiteral("/") + QString::fromLatin1(r.file));
}

// ---- the tables ----

QList<QStringList> readCsv(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) fail(path + QStringLiteral(": cannot read"));
    const QString text = QString::fromUtf8(f.readAll());
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false, any = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
            any = true;
        } else if (c == u',') {
            row << field;
            field.clear();
            any = true;
        } else if (c == u'\n') {
            if (any || !field.isEmpty()) row << field;
            if (!row.isEmpty()) rows << row;
            row.clear();
            field.clear();
            any = false;
        } else if (c != u'\r') {
            field += c;
            any = true;
        }
    }
    if (any || !field.isEmpty()) rows << (row << field);
    return rows;
}

QString csvField(const QString& s)
{
    if (s.contains(u',') || s.contains(u'"') || s.contains(u'\n'))
        return u'"' + QString(s).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    return s;
}

void writeCsv(const QString& path, const QList<QStringList>& rows)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail(path + QStringLiteral(": cannot write"));
    QTextStream out(&f);
    for (const QStringList& r : rows) {
        QStringList cells;
        for (const QString& c : r) cells << csvField(c);
        out << cells.join(u',') << '\n';
    }
}

int r(double v) { return int(std::nearbyint(v)); }

QList<QStringList> fieldRows()
{
    QList<QStringList> rows{{"Field", "X", "Y"}};
    // Column lines A..R and S (= A, for column R's eastern edge).
    for (int c = 0; c <= 18; ++c)
        rows << QStringList{QString(QChar('A' + c)) + u'?', QString::number(r(wmX(-180 + 20 * c))), "0"};
    // Row lines: the northern edge of rows A..R, and "@" (the south pole) below row A.
    for (int k = -1; k < 18; ++k)
        rows << QStringList{QStringLiteral("?") + QChar('A' + k), "0", QString::number(r(wmY(-80 + 10 * k)))};
    return rows;
}

QList<QStringList> squareRows()
{
    QList<QStringList> rows{{"Square", "X", "Y"}};
    for (int lonc = -31; lonc <= 47; lonc += 2)
        for (int twice = 55; twice <= 143; twice += 2) {
            const double latc = twice / 2.0;
            const int lonW = lonc - 1 + 180, latS = int(std::floor(latc)) + 90;
            const QString sq = QString(QChar('A' + lonW / 20)) + QChar('A' + latS / 10) + QChar('0' + (lonW % 20) / 2) +
                               QChar('0' + latS % 10);
            rows << QStringList{sq, QString::number(r(sqX(lonc))), QString::number(r(sqY(latc)))};
        }
    std::sort(rows.begin() + 1, rows.end(), [](const QStringList& a, const QStringList& b) { return a[0] < b[0]; });
    return rows;
}

// Provinces 11 px apart at least, so their 10 x 10 boxes never touch.
void separate(QList<Point>& pts)
{
    for (int i = 0; i < pts.size(); ++i)
        for (int j = i + 1; j < pts.size(); ++j) {
            Point &a = pts[i], &b = pts[j];
            const int dx = b.x - a.x, dy = b.y - a.y;
            if (std::max(std::abs(dx), std::abs(dy)) >= 11) continue;
            const bool alongX = std::abs(dx) >= std::abs(dy);
            const int need = 11 - std::abs(alongX ? dx : dy);
            const int sign = (alongX ? dx : dy) >= 0 ? 1 : -1;
            int& pa = alongX ? a.x : a.y;
            int& pb = alongX ? b.x : b.y;
            pa -= sign * (need / 2);
            pb += sign * (need - need / 2);
            std::printf("nudged %s-%s by %d px\n", qPrintable(a.key), qPrintable(b.key), need);
        }
}

// Centre of a locator's six-character square, degrees.
bool locatorPoint(const QString& loc, double& lon, double& lat)
{
    const QString l = loc.toUpper();
    if (l.size() < 6) return false;
    lon = -180 + 20 * (l[0].unicode() - 'A') + 2 * (l[2].unicode() - '0') + (l[4].unicode() - 'A' + 0.5) / 12;
    lat = -90 + 10 * (l[1].unicode() - 'A') + (l[3].unicode() - '0') + (l[5].unicode() - 'A' + 0.5) / 24;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser cl;
    cl.addOption({"out", "picture folder", "dir"});
    cl.addOption({"seed", "seed folder", "dir"});
    cl.addOption({"data", "authored inputs", "dir"});
    cl.addOption({"marble", "Natural Earth PN2 folder", "dir", "/usr/share/marble/data/naturalearth"});
    cl.addOption({"fonts", "DejaVu folder", "dir", "/usr/share/fonts/truetype/dejavu"});
    cl.process(app);
    if (!cl.isSet("out") || !cl.isSet("seed") || !cl.isSet("data"))
        fail("usage: mapgen --out DIR --seed DIR --data DIR");
    const QString out = cl.value("out"), seed = cl.value("seed"), data = cl.value("data");
    QDir().mkpath(out);
    for (const char* f : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
        const int id = QFontDatabase::addApplicationFont(QDir(cl.value("fonts")).filePath(QString::fromLatin1(f)));
        if (id < 0) fail(QStringLiteral("font %1 not found").arg(QString::fromLatin1(f)));
        gFont = QFontDatabase::applicationFontFamilies(id).value(0, gFont);
    }

    const QString ne = cl.value("marble");
    World w{load(ne, "ne_50m_land.pn2"), load(ne, "ne_50m_lakes.pn2"), load(ne, "ne_50m_coastline.pn2"),
            load(ne, "ne_50m_admin_0_boundary_lines_land.pn2")};

    // Zone points.
    QList<Point> zones;
    QList<QStringList> zoneRows{{"ZonaCQ", "X", "Y"}};
    const auto zoneCsv = readCsv(QDir(data).filePath("cq_zone_labels.csv"));
    for (int i = 1; i < zoneCsv.size(); ++i) {
        const double lat = zoneCsv[i][1].toDouble(), lon = zoneCsv[i][2].toDouble();
        zones << Point{zoneCsv[i][0], r(wazX(lon)), r(wazY(lat))};
        zoneRows << QStringList{zoneCsv[i][0], QString::number(zones.back().x), QString::number(zones.back().y)};
    }

    // Every zone's badge whole on the picture, away from its edges.
    for (const Point& z : zones) {
        const QRect badge(z.x - kAnchorX, z.y - kAnchorY, kBadge.w, kBadge.h);
        if (!QRect(4, 4, kWazMap.w - 8, kWazMap.h - 8).contains(badge))
            fail("zone " + z.key + ": badge off the picture");
    }
    // Zone boundaries.
    Boundaries boundaries;
    const auto boundaryCsv = readCsv(QDir(data).filePath("cq_zone_boundaries.csv"));
    for (int i = 1; i < boundaryCsv.size(); ++i) {
        QPolygonF line;
        for (const QString& pt : boundaryCsv[i].value(1).split(u';', Qt::SkipEmptyParts)) {
            const QStringList ll = pt.simplified().split(u' ');
            bool okLon = false, okLat = false;
            const double lon = ll.value(0).toDouble(&okLon), lat = ll.value(1).toDouble(&okLat);
            if (ll.size() != 2 || !okLon || !okLat) fail("cq_zone_boundaries.csv line " + QString::number(i + 1));
            line << QPointF(lon, lat);
        }
        if (line.size() < 2) fail("cq_zone_boundaries.csv line " + QString::number(i + 1));
        boundaries << line;
    }

    // Province points.
    QList<Point> provinces;
    const auto provCsv = readCsv(QDir(data).filePath("it_province_capitals.csv"));
    for (int i = 1; i < provCsv.size(); ++i)
        provinces << Point{provCsv[i][0], r(itX(provCsv[i][3].toDouble())), r(itY(provCsv[i][2].toDouble()))};
    separate(provinces);
    QList<QStringList> provRows{{"Provincia", "X", "Y"}};
    for (const Point& p : provinces) provRows << QStringList{p.key, QString::number(p.x), QString::number(p.y)};

    // Country maps and pointers, from each country's locator.
    QList<QStringList> countries = readCsv(QDir(seed).filePath("Country.csv"));
    const QStringList head = countries.value(0);
    const int cCode = head.indexOf("Country"), cMap = head.indexOf("Mappa"), cX = head.indexOf("Pointer_X"),
              cY = head.indexOf("Pointer_Y"), cLoc = head.indexOf("Locator");
    if (cCode < 0 || cMap < 0 || cX < 0 || cY < 0 || cLoc < 0) fail("Country.csv: unexpected columns");
    std::map<std::string, QList<Point>> onRegion;
    for (int i = 1; i < countries.size(); ++i) {
        QStringList& row = countries[i];
        double lon, lat;
        row[cMap] = QString();
        row[cX] = row[cY] = QStringLiteral("0");
        if (!locatorPoint(row[cLoc], lon, lat)) continue;
        for (const Region& reg : kRegions) {
            if (!regionContains(reg, lon, lat)) continue;
            double l = lon;
            while (!reg.polar && l < reg.lon0) l += 360;
            while (!reg.polar && l > reg.lon1) l -= 360;
            double x, y;
            regionPoint(reg, l, lat, x, y);
            row[cMap] = QString::fromLatin1(reg.file);
            row[cX] = QString::number(r(x));
            row[cY] = QString::number(r(y));
            onRegion[reg.file] << Point{row[cCode], r(x), r(y)};
            break;
        }
        if (row[cMap].isEmpty()) std::printf("no map for %s\n", qPrintable(row[cCode]));
    }

    fieldMap(w, out);
    worldMap(w, out);
    zoneMap(w, zones, boundaries, out);
    zoneBadges(zones, out);
    pointer(out);
    italyMap(w, provinces, out);
    squareMap(w, out);
    for (const Region& reg : kRegions) regionMap(w, reg, onRegion[reg.file], out);

    writeCsv(QDir(seed).filePath("Field.csv"), fieldRows());
    writeCsv(QDir(seed).filePath("Square.csv"), squareRows());
    writeCsv(QDir(seed).filePath("ZoneCQ.csv"), zoneRows);
    writeCsv(QDir(seed).filePath("ProvincieItaliane.csv"), provRows);
    writeCsv(QDir(seed).filePath("Country.csv"), countries);
    // For the seed script, which writes Country.csv from its own sources.
    QList<QStringList> countryMaps{{"Country", "Mappa", "Pointer_X", "Pointer_Y"}};
    for (int i = 1; i < countries.size(); ++i)
        countryMaps << QStringList{countries[i][cCode], countries[i][cMap], countries[i][cX], countries[i][cY]};
    writeCsv(QDir(seed).filePath("../tools/seed/country_maps.csv"), countryMaps);
    std::printf("mapgen: pictures in %s, tables in %s\n", qPrintable(out), qPrintable(seed));
    return 0;
}
