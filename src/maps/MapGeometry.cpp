#include "maps/MapGeometry.h"

#include "common/Geography.h"

#include <cmath>

namespace vesk::maps {

int roundEven(double v) { return int(std::nearbyint(v)); }

QPoint toWindow(double x, double y, double z, int sx, int sy)
{
    return QPoint(roundEven(x / 100 * z - sx), roundEven(y / 100 * z - sy));
}

std::optional<QRect> fieldBox(const QString& field, double z, int sx, int sy)
{
    if (field.size() < 2) return std::nullopt;
    double lon = 0, lat = 0;
    LocatorToCoord(field.left(2) + QStringLiteral("00AA"), lon, lat);
    const double pi = 3.14159265358979;
    lon = std::round(lon * 180 / pi);
    lat = std::round(lat * 180 / pi);
    const double x = 62 + 64 * (lon + 180) / 20;
    const double y = 283 - 32 * lat / 10;
    const QPoint at = toWindow(x, y, z, sx, sy);
    return QRect(at.x(), at.y(), roundEven(z * 60 / 100), roundEven(z * 28 / 100));
}

bool FieldGrid::add(const QString& field, double x, double y)
{
    if (field.size() < 2) return false;
    if (field.at(1) == u'?') {
        const int i = field.at(0).unicode() - 64;
        if (i < 0 || i >= int(col.size())) return false;
        col[size_t(i)] = x;
    } else {
        const int i = 91 - field.at(1).unicode();
        if (i < 0 || i >= int(row.size())) return false;
        row[size_t(i)] = y;
    }
    return true;
}

namespace {

int digit(QChar c) { return c.isDigit() ? c.digitValue() : 0; }

}  // namespace

std::optional<BoxF> squareBoxPicture(const QString& key, const FieldGrid& grid)
{
    if (key.size() < 2) return std::nullopt;
    const QString square = key.toUpper();
    const int c = square.at(0).unicode() - 64;
    const int r = 91 - square.at(1).unicode();
    if (c < 0 || c + 1 >= int(grid.col.size()) || r < 0 || r + 1 >= int(grid.row.size())) return std::nullopt;
    const int d1 = square.size() > 2 ? digit(square.at(2)) : 0;
    const int d2 = square.size() > 3 ? digit(square.at(3)) : 0;
    double left, right;
    if (square.at(0) == u'H') {
        if (d1 >= 5) {
            left = -55;
            right = 149;
        } else {
            left = grid.col[size_t(c)];
            right = left + 224;
        }
    } else {
        left = grid.col[size_t(c)];
        right = grid.col[size_t(c + 1)];
    }
    const double top = grid.row[size_t(r)];
    const double bottom = grid.row[size_t(r + 1)];
    if (left == 0 || right == 0 || top == 0 || bottom == 0) return std::nullopt;
    const double dx = (right - left) / 10;
    const double dy = (bottom - top) / 10;
    return BoxF{left + d1 * dx, bottom - (d2 + 1) * dy, dx, dy};
}

QRect squareBoxWindow(const BoxF& b, double z, int sx, int sy)
{
    const QPoint at = toWindow(b.left, b.top, z, sx, sy);
    return QRect(at.x(), at.y(), roundEven(b.width / 100 * z), roundEven(b.height / 100 * z));
}

QPoint markerTopLeft(int x, int y, double z, int sx, int sy)
{
    return QPoint(roundEven(z * (x - 27) / 100 - sx), roundEven(z * (y - 29) / 100 - sy));
}

QRect provinceBox(int x, int y, double z, int sx, int sy)
{
    return QRect(roundEven(z * (x - 5) / 100 - sx), roundEven(z * (y - 5) / 100 - sy), 10, 10);
}

bool pointInView(int x, int y, double z, int sx, int sy, int width, int height)
{
    const double px = z * x / 100, py = z * y / 100;
    return px > sx && sx + width > px && py > sy && sy + height > py;
}

QPoint scrollToShow(int x, int y, double z, int width, int height)
{
    return QPoint(roundEven(z * (x - width / 2.0) / 100), roundEven(z * (y - height / 2.0) / 100));
}

QString coordinateText(int sx, int sy, int left, int top)
{
    auto str = [](qint64 v) { return (v < 0 ? QString() : QStringLiteral(" ")) + QString::number(v); };
    return str(qint32(sx) + qint64(left)) + u'/' + str(qint32(sy) + qint64(top));
}

}  // namespace vesk::maps
