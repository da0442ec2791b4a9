#include "common/Placement.h"

#include <algorithm>
#include <climits>

namespace vesk::placement {

QRect fitInside(const QRect& frame, const QRect& area)
{
    QRect r(frame.topLeft(), frame.size().boundedTo(area.size()));
    r.moveLeft(std::clamp(r.left(), area.left(), area.right() - r.width() + 1));
    r.moveTop(std::clamp(r.top(), area.top(), area.bottom() - r.height() + 1));
    return r;
}

QPoint cascade(const QRect& available, const QPoint& origin, const std::optional<QPoint>& previous, const QSize& frame)
{
    const QPoint first = fitInside(QRect(origin, frame), available).topLeft();
    if (!previous) return first;
    const QRect next(*previous + QPoint(kCascadeStep, kCascadeStep), frame.boundedTo(available.size()));
    if (available.contains(next)) return next.topLeft();
    // Past the free area: again from the first place, unless the window
    // before stands there; then as far down and right as the area allows.
    // (a few pixels apart is the same place: frame against client area)
    if ((first - *previous).manhattanLength() >= kCascadeStep / 2) return first;
    return fitInside(next, available).topLeft();
}

QRect nearestArea(const QRect& frame, const QList<QRect>& areas)
{
    QRect best = areas.value(0);
    qint64 bestCover = -1, bestDistance = LLONG_MAX;
    for (const QRect& area : areas) {
        const QRect on = area.intersected(frame);
        const qint64 cover = on.isEmpty() ? 0 : qint64(on.width()) * on.height();
        const QPoint d = area.center() - frame.center();
        const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        if (cover > bestCover || (cover == bestCover && distance < bestDistance)) {
            best = area;
            bestCover = cover;
            bestDistance = distance;
        }
    }
    return best;
}

QRect onScreen(const QRect& frame, const QList<QRect>& areas)
{
    return areas.isEmpty() ? frame : fitInside(frame, nearestArea(frame, areas));
}

}  // namespace vesk::placement
