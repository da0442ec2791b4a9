#pragma once

#include <QDateTime>

namespace vesk::clock {

// The computer's local time, or the time a test fixed.
QDateTime now();
QDate today();
void setFixed(const QDateTime& t);
void advance(int seconds);  // moves a fixed clock on
void clearFixed();

}  // namespace vesk::clock
