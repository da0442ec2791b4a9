#pragma once

#include <QKeyEvent>
#include <QObject>
#include <functional>
#include <memory>

class QAbstractItemView;
class QComboBox;
class QKeySequence;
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

// A tool tip that names the key of its command: "Insert qso (Ctrl+I)".
QString tipWithKeys(const QString& tip, const QKeySequence& keys);

// A key that types a printable character (no Ctrl, Alt or Meta).
bool typesCharacter(const QKeyEvent* key);

// Alt with a letter never types, nor does Ctrl+Alt. A key press with Alt
// that carries text goes on without its text: no field, list or grid takes it
// as typed, while whatever answers the key itself (access keys, Alt+PgDn)
// sees it as before. AltGr types as usual: on X11 it is a level shift of its
// own (GroupSwitchModifier), never Ctrl+Alt. Alt+Space, which a list, a box or
// a button would take as Space, reaches no one. Menus get the key as it is:
// there Alt with an item's letter picks the item, Alt held or not. The key is
// judged at the widget it reaches: a window (QWindow) only hands it on.
enum class AltKey { AsItIs, WithoutText, Dropped };
AltKey altKeyDelivery(const QObject* receiver, const QEvent* event);
// The key press as it is, but for its text.
std::unique_ptr<QKeyEvent> withoutText(const QKeyEvent* key);

// Typing selects the entry that begins with the typed text, the entries'
// leading blanks ignored ("2" finds "  2 m", "70" finds " 70cm"); a typed
// number finds a whole number first ("2" before " 20 m"). A first key finds
// the first such entry of the list, whatever the box shows; the same key
// again at once, a letter or a digit, walks on to the next entry in the list
// that begins with it, a whole number or not. The entries keep their blanks.
// In an editable box the entry completes the typed text.
void typeAheadIgnoringBlanks(QComboBox* combo);
void typeAheadIgnoringBlanks(QAbstractItemView* view);

// The first row from `from` on (wrapping round) whose text, leading blanks
// ignored, begins with typed; -1 when none does. With wholeNumberFirst, a
// typed number takes a whole number over one it only begins.
int typeAheadRow(const QStringList& entries, const QString& typed, int from = 0, bool wholeNumberFirst = true);

// Enter (or Return) on a grid with a current cell runs `open` on that cell,
// as a double click on it does, guarded.
void onEnter(QAbstractItemView* view, std::function<void(const QModelIndex&)> open);

}  // namespace vesk::ui
