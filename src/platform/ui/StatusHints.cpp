#include "platform/ui/StatusHints.h"

#include <QEvent>
#include <QWidget>

namespace vesk::ui {

void StatusHints::add(QWidget* control, const QString& hint)
{
    if (!hints_.contains(control)) control->installEventFilter(this);
    hints_.insert(control, hint);
    connect(control, &QObject::destroyed, this, [this, control] { hints_.remove(control); });
}

bool StatusHints::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter) show_(hints_.value(watched));
    else if (event->type() == QEvent::Leave) show_(QString());
    return false;
}

}  // namespace vesk::ui
