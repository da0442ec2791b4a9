#pragma once

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace vesk::ui {

enum class Icon { None, Critical, Question, Exclamation, Information };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class Answer { Ok, Cancel, Yes, No, Retry };

// Every message box goes through here. An empty title shows "Vesk".
Answer msgBox(const QString& text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
              const QString& title = QString());

// One command of the operator (a click, a key, a menu item): while it runs,
// a message box with only OK shows a given text once, however many of the
// command's steps meet the same failure. Scopes nest; the outermost counts.
class CommandScope {
public:
    CommandScope();
    ~CommandScope();
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;
};

class MessageService {
public:
    virtual ~MessageService() = default;
    virtual Answer show(const QString& text, Buttons buttons, Icon icon, const QString& title) = 0;
};

// nullptr restores the real message boxes.
void setMessageService(MessageService* service);

// Test stand-in: answers from a script (then the first button of each box),
// and keeps every box shown.
class ScriptedMessages : public MessageService {
public:
    struct Shown {
        QString text;
        Buttons buttons;
        Icon icon;
        QString title;
    };
    ScriptedMessages() { setMessageService(this); }
    ~ScriptedMessages() override { setMessageService(nullptr); }
    void answer(Answer a) { script.append(a); }
    Answer show(const QString& text, Buttons buttons, Icon icon, const QString& title) override;
    QStringList texts() const;

    QList<Answer> script;
    QList<Shown> shown;
};

// Runs a window modally, kept above the window it belongs to, and returns
// true once it has closed. A window on the screen already is shown again,
// modal, where it was. The window keeps its type, flags and native window:
// one that runs modally is a dialog (Qt::Dialog) from the start, which the
// window manager keeps above the window it is transient for.
// Asked again while it runs (a timer, an accessibility action, another
// window), it only comes to the front and the call returns false at once:
// the call that runs it keeps it and gets its result.
// While it runs it is known by its kind: the one the window registry made it
// for, else the one given. One window of a kind runs at a time: another of
// the kind is not run while it does (that one comes to the front instead).
// Tests install a handler that works the window instead of an event loop.
bool showModal(QWidget* window, const QString& kind = QString());
// Whether window runs modally now, brought to the front if so.
bool frontIfRunning(QWidget* window);
// Whether a window of the kind runs modally now, from the start of its run
// until the run returns (also once it is closed, or deleted, on the way);
// the window is brought to the front if it is still there. A caller that
// loads or prepares a window of the kind before it runs it asks this first,
// and does nothing more when it does.
bool frontIfRunning(const QString& kind);
// The shared window of a kind, loaded if need be, for the caller to prepare
// and run modally; nullptr when a window of the kind runs already (it comes
// to the front, and the run under way keeps its pick) or none can be made.
QWidget* sharedToRun(const QString& kind);
void setModalHandler(std::function<void(QWidget*)> handler);

// Ends the program at once (after a fatal error). Under a test handler it
// only records: callers return right after calling it.
void endProgram();
void setEndProgramHandler(std::function<void()> handler);

// Hourglass while a long operation runs.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace vesk::ui
