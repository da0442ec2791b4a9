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

// The window's own shortcuts win over the editing keys of its fields: on X11
// a line edit would take Ctrl+E, Ctrl+D, Ctrl+K or Ctrl+U for itself, and the
// key's command would not run while a field has the focus.
void shortcutsOverFields(QWidget* window);

// Enter (or Return) on a grid with a current cell runs `open` on that cell,
// as a double click on it does.
void onEnter(QAbstractItemView* view, std::function<void(const QModelIndex&)> open);

}  // namespace vesk::ui
