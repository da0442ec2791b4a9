#pragma once

// The accessibility events the program sends, as a screen reader's bridge
// receives them.

#include <QAccessible>
#include <QStringList>

namespace vesk::test {

// While it lives, Qt's accessibility is on (as when a screen reader runs)
// and the focus events are recorded here in place of going to a bridge.
class AccessibleEvents {
public:
    AccessibleEvents();
    ~AccessibleEvents();
    AccessibleEvents(const AccessibleEvents&) = delete;
    AccessibleEvents& operator=(const AccessibleEvents&) = delete;

    // What each focus event announces, in order: the object name of the
    // widget, then for a cell of a grid " cell " and the cell's text
    // ("Spread1 cell VK").
    QStringList focus;

private:
    static void record(QAccessibleEvent* event);
    static AccessibleEvents* current_;
};

}  // namespace vesk::test
