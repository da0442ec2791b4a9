#pragma once

#include "platform/db/DbError.h"
#include "platform/ui/StatusHints.h"

#include <QHash>
#include <QWidget>
#include <functional>

class QAction;
class QStatusBar;
class QToolBar;
class QVBoxLayout;

namespace vesk {

// What the reference-table editors share: the toolbar dispatched on the
// button key, CheckFields before insert and update, the duplicate message on
// error 3022 (fields left as typed, nothing saved), a refused write shown
// in words (fields left as typed, to try again), any other error shown with
// the operation's title and the program's end, status-bar hints.
class TableEditor : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString duplicate;    // "Prefisso gia' caricato"
        QString insertTitle;  // "Inserimento prefisso"
        QString updateTitle;  // "Aggiornamento prefisso"
    };
    TableEditor(const Texts& texts, QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    QToolBar* Toolbar1;
    QStatusBar* StatusBar1;
    ui::StatusHints* hints;
    QAction* button(const QString& key) const { return buttons_.value(key); }

    // Runs the procedure of a toolbar key, as a click on it does. What it
    // lets out is reported here.
    void buttonClick(const QString& key);

protected:
    // The toolbar: keys in order with their tool tips (cmSearch only where the window has it).
    void addButtons(const QStringList& keys);
    // Where the window's own controls go.
    QWidget* body() const { return body_; }

    virtual bool CheckFields() = 0;
    virtual void InsertRecord() = 0;
    virtual void UpdateRecord() = 0;
    virtual void DeleteRecord() = 0;
    virtual void FindRecord() {}
    virtual void ExitWindow() { close(); }
    // Escape runs cmExit.
    void keyPressEvent(QKeyEvent* event) override;

    // Runs an insert (or update) under the editors' error handler; false when
    // it failed. An op that writes holds an EditGuard, so nothing is left
    // pending when the message shows.
    bool guardedInsert(const std::function<void()>& op);
    bool guardedUpdate(const std::function<void()>& op);
    void showDuplicate();

private:
    bool guardedSave(const QString& title, const std::function<void()>& op);

    Texts texts_;
    QWidget* body_;
    QHash<QString, QAction*> buttons_;
};

}  // namespace vesk
