#include "platform/clock/Clock.h"

namespace vesk::clock {

namespace {
QDateTime fixedTime;
}

QDateTime now() { return fixedTime.isValid() ? fixedTime : QDateTime::currentDateTime(); }
QDate today() { return now().date(); }
void setFixed(const QDateTime& t) { fixedTime = t; }
void advance(int seconds)
{
    if (fixedTime.isValid()) fixedTime = fixedTime.addSecs(seconds);
}
void clearFixed() { fixedTime = QDateTime(); }

}  // namespace vesk::clock
