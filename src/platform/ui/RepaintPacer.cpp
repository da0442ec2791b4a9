#include "platform/ui/RepaintPacer.h"

#include <QWidget>

namespace vesk::ui {

RepaintPacer::RepaintPacer(QWidget* widget, int intervalMs) : QObject(widget), widget_(widget)
{
    timer_.setSingleShot(true);
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &RepaintPacer::tick);
}

void RepaintPacer::changed()
{
    if (!widget_) return;
    if (!timer_.isActive()) {
        // Quiet until now: this change paints as usual.
        timer_.start();
        return;
    }
    if (!held_) {
        held_ = true;
        widget_->setUpdatesEnabled(false);
    }
}

void RepaintPacer::tick()
{
    if (!held_ || !widget_) return;
    held_ = false;
    widget_->setUpdatesEnabled(true);  // repaints the whole widget
    timer_.start();
}

}  // namespace vesk::ui
