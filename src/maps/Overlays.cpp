#include "maps/Overlays.h"

#include "common/SharedState.h"
#include "maps/MapGeometry.h"
#include "platform/db/DbError.h"
#include "platform/diag/Diagnostics.h"
#include "platform/imageview/MapView.h"

#include <QDir>
#include <QFileInfo>
#include <functional>

namespace vesk::maps {

using imageview::Fill;
using imageview::Kind;
using imageview::MapView;

QString fieldSql(const QString& filter)
{
    return QStringLiteral("SELECT Left(Locator,2) as Field,QslRicevuta FROM Log ") + filter +
           QStringLiteral(" GROUP BY Left(Locator,2),QslRicevuta ORDER BY Left(Locator,2),QslRicevuta");
}

QString squareSql(const QString& filter)
{
    // A QSO without a locator has no square: left out before the grouping sorts.
    const QString where =
        filter.isEmpty() ? QStringLiteral("WHERE Locator<>''") : filter + QStringLiteral(" AND Locator<>''");
    return QStringLiteral("SELECT Left(Locator,4) as Square,QslRicevuta FROM Log ") + where +
           QStringLiteral(" GROUP BY Left(Locator,4),QslRicevuta ORDER BY Left(Locator,4),QslRicevuta");
}

QString zoneSql(const QString& filter)
{
    return QStringLiteral("SELECT [Zona CQ],QslRicevuta FROM Log ") + filter +
           QStringLiteral(" GROUP BY [Zona CQ],QslRicevuta ORDER BY [Zona CQ],QslRicevuta");
}

QString italiaSql(const QString& filter)
{
    const QString cond =
        filter.isEmpty() ? QStringLiteral("WHERE Provincia<>''") : QStringLiteral(" AND Provincia<>''");
    return QStringLiteral("SELECT Provincia,QslRicevuta FROM Log ") + filter + cond +
           QStringLiteral(" GROUP BY Provincia,QslRicevuta ORDER BY Provincia,QslRicevuta");
}

QString programFile(const QString& name)
{
    const QDir dir(ProgramFolder);
    const QString exact = dir.filePath(name);
    if (QFileInfo::exists(exact) || name.contains(u'/')) return exact;
    for (const QString& entry : dir.entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    return exact;
}

namespace {

const QColor kGreen(0, 255, 0), kRed(255, 0, 0);
const QColor kDarkGreen(0, 128, 0), kDarkRed(128, 0, 0);

bool isTrue(const QVariant& v) { return !v.isNull() && v.toInt() != 0; }

bool isGridLetter(QChar c) { return c >= u'A' && c <= u'R'; }

// The grouping walk: each key once, with the flag of its first row (True
// sorts first, so that is the confirmed flag). Keys group without regard to
// letter case, as the database groups and orders them and as the award
// windows merge them. A key the drawing cannot place is logged and skipped.
void walk(const QString& sql, const std::function<bool(const QVariant& key, bool confirmed)>& draw)
{
    auto rs = MainDatabase->openForwardOnly(sql);
    bool first = true;
    QVariant current;
    while (!rs->eof()) {
        const QVariant key = rs->value(0);
        if (first || key.toString().compare(current.toString(), Qt::CaseInsensitive) != 0) {
            first = false;
            current = key;
            if (!draw(key, isTrue(rs->value(1)))) qCInfo(lcMaps) << "not placed:" << key.toString();
        }
        rs->moveNext();
    }
}

void closing(MapView& view, bool refresh = true)
{
    view.setKind(Kind::Line);
    view.draw(0, 0, 0, 0);
    view.setKind(Kind::None);
    if (refresh) view.refresh();
}

// Runs an overlay; a refused statement ends it as drawn so far.
void runOverlay(const char* name, const std::function<void()>& body)
{
    if (!MainDatabase) return;
    try {
        body();
    } catch (const db::DbError& e) {
        qCWarning(lcMaps) << name << e.number() << e.text();
    }
}

}  // namespace

void displayField(MapView& view)
{
    runOverlay("field", [&view] {
        view.setFillStyle(Fill::Opaque);
        walk(fieldSql(SelectionFilter), [&view](const QVariant& key, bool confirmed) {
            const auto box = fieldBox(key.toString(), view.zoom(), view.scrollX(), view.scrollY());
            if (!box) return false;
            view.setKind(Kind::FilledBox);
            view.setFillColor(confirmed ? kGreen : kRed);
            view.draw(box->left(), box->top(), box->width(), box->height());
            return true;
        });
        closing(view);
    });
}

void displaySquare(MapView& view)
{
    runOverlay("square", [&view] {
        view.setScrollX(0);
        view.setScrollY(0);
        FieldGrid grid;
        {
            auto rs = MainDatabase->openSnapshot(QStringLiteral("Select * from Field order by Field"));
            for (; !rs->eof(); rs->moveNext()) {
                const QString field = rs->value(QStringLiteral("Field")).toString();
                const double x = rs->value(QStringLiteral("X")).toDouble();
                const double y = rs->value(QStringLiteral("Y")).toDouble();
                if (field.size() < 2 || !grid.add(field, x, y)) continue;
                // The closing rows ("S?", "?@") only bound the last column and row.
                if (!isGridLetter(field.at(field.at(1) == u'?' ? 0 : 1))) continue;
                const double z = view.zoom();
                const int sx = view.scrollX(), sy = view.scrollY();
                view.setKind(Kind::Line);
                view.setLineWidth(1);
                view.setLineColor(Qt::black);
                view.setFillStyle(Fill::Opaque);
                int left, top;
                QString letter;
                if (field.at(1) == u'?') {
                    left = roundEven(x / 100 * z - sx);
                    top = roundEven(z * 70 / 100 - sy);
                    view.draw(left, top, 1, roundEven(z * 2486 / 100));
                    letter = field.left(1);
                } else {
                    left = roundEven(z * 70 / 100 - sx);
                    top = roundEven(y / 100 * z - sy);
                    view.draw(left, top, roundEven(z * 3883 / 100), 1);
                    letter = field.mid(1, 1);
                }
                view.setKind(Kind::Stamp);
                view.setFont(true, 18);
                view.setStampText(letter);
                view.draw(left, top);
            }
        }
        view.setFillStyle(Fill::Transparent);
        walk(squareSql(SelectionFilter), [&view, &grid](const QVariant& key, bool confirmed) {
            const auto box = squareBoxPicture(key.toString(), grid);
            if (!box) return false;
            const QRect r = squareBoxWindow(*box, view.zoom(), view.scrollX(), view.scrollY());
            view.setKind(Kind::FilledBox);
            view.setFillColor(confirmed ? kGreen : kRed);
            view.draw(r.left(), r.top(), r.width(), r.height());
            return true;
        });
        closing(view);
    });
}

void displayZone(MapView& view)
{
    runOverlay("zone", [&view] {
        walk(zoneSql(SelectionFilter), [&view](const QVariant& key, bool confirmed) {
            if (key.isNull()) return false;
            const int n = key.toInt();
            const QString bmp = QStringLiteral("Zona%1%2.bmp").arg(n).arg(confirmed ? "c" : "nc");
            if (!view.setAnnotationPicture(programFile(bmp))) return false;
            view.setKind(Kind::Picture);
            view.setFillStyle(Fill::Transparent);
            auto rs = MainDatabase->openSnapshot(QStringLiteral("select X,Y from ZoneCQ where ZonaCQ=") +
                                                 (n < 0 ? QString() : QStringLiteral(" ")) + QString::number(n));
            if (rs->eof()) return false;
            MapPointerX = rs->value(0).toInt();
            MapPointerY = rs->value(1).toInt();
            const QPoint at = markerTopLeft(MapPointerX, MapPointerY, view.zoom(), view.scrollX(), view.scrollY());
            view.draw(at.x(), at.y());
            return true;
        });
        closing(view);
    });
}

void displayItalia(MapView& view)
{
    runOverlay("italia", [&view] {
        walk(italiaSql(SelectionFilter), [&view](const QVariant& key, bool confirmed) {
            const QString p = key.toString();
            view.setKind(Kind::FilledBox);
            view.setFillStyle(Fill::Opaque);
            view.setFillColor(confirmed ? kDarkGreen : kDarkRed);
            auto rs = MainDatabase->openSnapshot(QStringLiteral("select X,Y from ProvincieItaliane where Provincia='") +
                                                 QString(p).replace(u'\'', QStringLiteral("''")) + u'\'');
            if (rs->eof()) return false;
            MapPointerX = rs->value(0).toInt();
            MapPointerY = rs->value(1).toInt();
            const QRect box = provinceBox(MapPointerX, MapPointerY, view.zoom(), view.scrollX(), view.scrollY());
            view.draw(box.left(), box.top(), box.width(), box.height());
            return true;
        });
        closing(view, false);
    });
}

}  // namespace vesk::maps
