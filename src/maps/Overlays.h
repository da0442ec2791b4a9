#pragma once

// The worked and confirmed entities of SelectionFilter drawn over the picture
// the map request has just shown: locator fields, squares, CQ zones, Italian
// provinces. A row that cannot be placed is skipped; the rest is drawn.

#include <QString>

namespace vesk::imageview {
class MapView;
}

namespace vesk::maps {

// The grouped statements, the filter placed between the two pieces.
QString fieldSql(const QString& filter);
QString squareSql(const QString& filter);
QString zoneSql(const QString& filter);
QString italiaSql(const QString& filter);

void displayField(imageview::MapView& view);
void displaySquare(imageview::MapView& view);
void displayZone(imageview::MapView& view);
void displayItalia(imageview::MapView& view);

// A program-folder file by name: the exact name, else the name in any case.
QString programFile(const QString& name);

}  // namespace vesk::maps
