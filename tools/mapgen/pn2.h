#pragma once

// Marble's PN2 vector files (Natural Earth in Debian's marble-qt-data).

#include <QPointF>
#include <QString>
#include <QVector>

namespace mapgen {

struct Shape {
    bool closed = false;      // a ring (land, lake) rather than a line (coast, border)
    bool inner = false;       // a hole of the ring before it
    QVector<QPointF> points;  // x = lon, y = lat, degrees
};

// Every shape of the file; empty when it cannot be read.
QVector<Shape> readPn2(const QString& path, QString* error = nullptr);

}  // namespace mapgen
