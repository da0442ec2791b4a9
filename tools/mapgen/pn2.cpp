#include "pn2.h"

#include <QDataStream>
#include <QFile>

namespace mapgen {

namespace {

bool readNodes(QDataStream& in, quint32 count, QVector<QPointF>& out)
{
    for (quint32 i = 0; i < count; ++i) {
        qint16 lat, lon, rel;
        in >> lat >> lon >> rel;
        if (in.status() != QDataStream::Ok || rel < 0) return false;
        out.append(QPointF(lon / 120.0, lat / 120.0));
        for (int k = 0; k < rel; ++k) {
            qint8 dLat, dLon;
            in >> dLat >> dLon;
            out.append(QPointF((lon + dLon) / 120.0, (lat + dLat) / 120.0));
        }
    }
    return in.status() == QDataStream::Ok;
}

}  // namespace

QVector<Shape> readPn2(const QString& path, QString* error)
{
    QVector<Shape> shapes;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = f.errorString();
        return shapes;
    }
    QDataStream in(&f);
    in.setByteOrder(QDataStream::BigEndian);
    quint8 version, hasColour;
    quint32 count;
    in >> version >> count >> hasColour;
    if (version != 2) {
        if (error) *error = QStringLiteral("not a PN2 v2 file");
        return {};
    }
    qint64 lastId = -1;
    auto fail = [&](const char* what) {
        if (error) *error = QString::fromLatin1(what);
        return QVector<Shape>{};
    };
    while (!in.atEnd()) {
        quint8 flag;
        quint32 id;
        in >> flag >> id;
        if (hasColour && qint64(id) != lastId) {
            quint8 colour;
            in >> colour;
        }
        lastId = id;
        if (flag != 4) {
            quint32 n;
            in >> n;
            Shape s;
            s.closed = flag != 0;
            s.inner = flag == 3;
            if (!readNodes(in, n, s.points)) return fail("truncated");
            shapes.append(s);
        } else {
            quint8 parts;
            in >> parts;
            for (int p = 0; p < parts; ++p) {
                quint8 pflag;
                quint32 pid, n;
                in >> pflag >> pid >> n;
                Shape s;
                s.closed = pflag != 0;
                s.inner = pflag == 3;
                if (!readNodes(in, n, s.points)) return fail("truncated");
                shapes.append(s);
            }
        }
        if (in.status() != QDataStream::Ok) return fail("truncated");
    }
    return shapes;
}

}  // namespace mapgen
