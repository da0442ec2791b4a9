#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace vesk::ui {

// Paints a widget whose contents change in bursts (lines arriving from a
// link, a grid rewritten per line) at most once per interval: the first
// change of a quiet widget shows at once, later ones together at the end of
// the interval. The contents themselves change at once. For a widget inside
// a window (a pane, a grid), not a window itself.
class RepaintPacer : public QObject {
    Q_OBJECT
public:
    RepaintPacer(QWidget* widget, int intervalMs);
    // The widget's contents changed.
    void changed();
    // Whether a repaint waits for the end of the interval.
    bool held() const { return held_; }
    // No change within the last interval: the next one paints at once.
    bool quiet() const { return !timer_.isActive(); }

private:
    void tick();

    QPointer<QWidget> widget_;
    QTimer timer_;
    bool held_ = false;
};

}  // namespace vesk::ui
