#pragma once

// Where a window opens: the first place of a window with no kept placement,
// and the rule that every window stands wholly on one screen.

#include <QList>
#include <QPoint>
#include <QRect>
#include <optional>

namespace vesk::placement {

// How far each window opened after another moves down and right.
constexpr int kCascadeStep = 28;

// The top-left corner of a window of `frame` size that has no kept
// placement: `origin` for the first, a step down and right of `previous`
// (the window opened before it, where it stands now) for the next. A step
// that would leave `available` goes back to `origin`, or, when `previous`
// stands there, only as far as `available` allows. The window stays inside
// `available` wherever it fits.
QPoint cascade(const QRect& available, const QPoint& origin, const std::optional<QPoint>& previous, const QSize& frame);

// `frame` made to fit `area`: no larger than it and moved inside it.
QRect fitInside(const QRect& frame, const QRect& area);

// The area that holds most of `frame`, or the one nearest to it; `areas`
// must not be empty.
QRect nearestArea(const QRect& frame, const QList<QRect>& areas);

// Where a window of `frame` stands: wholly on the area that holds most of
// it (or the nearest), moved there and made smaller only where it is larger
// than the area. `frame` as it is when there are no areas.
QRect onScreen(const QRect& frame, const QList<QRect>& areas);

}  // namespace vesk::placement
