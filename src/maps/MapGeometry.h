#pragma once

// Where the map markers go: picture points to window positions and the boxes
// of fields, squares, zone pictures and provinces. Pure functions.

#include <QPoint>
#include <QRect>
#include <QString>
#include <array>
#include <optional>

namespace vesk::maps {

// Nearest whole number, halves to the even neighbour.
int roundEven(double v);

// A picture point (pixels at zoom 100) seen at zoom z (percent) scrolled by (sx, sy).
QPoint toWindow(double x, double y, double z, int sx, int sy);

// The 60 x 28 box of a locator field on fieldmap.jpg, in window pixels;
// nothing for a key shorter than two characters.
std::optional<QRect> fieldBox(const QString& field, double z, int sx, int sy);

// The field grid of wm.jpg read from table Field: column lines by letter
// (A = 1) and row lines by 91 - code(letter) (A = 26), 0 where absent.
struct FieldGrid {
    std::array<double, 66> col{};
    std::array<double, 66> row{};
    // Takes one row of table Field; false for a key that is not a line.
    bool add(const QString& field, double x, double y);
};

// A square's box on wm.jpg in picture pixels (left, top, width, height);
// nothing when a line it needs is missing or its letters are off the grid.
// Letters in either case.
// Squares of column H, which straddles the picture's border, take their
// western half from the left border and their eastern half from H's line.
struct BoxF {
    double left, top, width, height;
};
std::optional<BoxF> squareBoxPicture(const QString& square, const FieldGrid& grid);
QRect squareBoxWindow(const BoxF& box, double z, int sx, int sy);

// Top-left corner of a picture whose pixel (27, 29) marks a point (the
// pointer and the zone pictures), in window pixels.
QPoint markerTopLeft(int x, int y, double z, int sx, int sy);

// The 10 x 10 province box around a point, in window pixels.
QRect provinceBox(int x, int y, double z, int sx, int sy);

// The pointer is in view when its point lies strictly inside the window.
bool pointInView(int x, int y, double z, int sx, int sy, int width, int height);
// The scroll that brings a point into view (centred at zoom 100).
QPoint scrollToShow(int x, int y, double z, int width, int height);

// " 110/ 70": the read-out of a selection's corner.
QString coordinateText(int sx, int sy, int left, int top);

}  // namespace vesk::maps
