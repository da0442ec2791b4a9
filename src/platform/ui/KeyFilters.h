#pragma once

#include <QObject>
#include <functional>

class QAbstractItemView;
class QModelIndex;
class QWidget;

namespace vesk::ui {

// Runs each typed character through a key routine: the routine gets the
// character code and returns the code to type (0 drops the key). Keys without
// a character (arrows, function keys) pass untouched.
class KeyFilter : public QObject {
    Q_OBJECT
public:
    using KeyRoutine = std::function<int(int)>;
    KeyFilter(QObject* parent, KeyRoutine routine) : QObject(parent), routine_(std::move(routine)) {}
    static void install(QWidget* w, KeyRoutine routine);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyRoutine routine_;
};

// Enter (or Return) on a grid with a current cell runs `open` on that cell,
// as a double click on it does.
void onEnter(QAbstractItemView* view, std::function<void(const QModelIndex&)> open);

}  // namespace vesk::ui
