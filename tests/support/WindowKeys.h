#pragma once

// Keys as the window system delivers them: to a window (the open menu's while
// one is up, as the keyboard grab of a menu makes it), which hands each key
// on to its widget after the shortcuts have had their turn. Tests that send a
// key straight to a widget skip that path.

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>
#include <QWindow>
#include <QtTest>

namespace vesk::test {

// The window a key typed now arrives at.
inline QWindow* keyWindow()
{
    if (QWidget* popup = QApplication::activePopupWidget()) return popup->windowHandle();
    if (QWindow* w = QGuiApplication::focusWindow()) return w;
    QWidget* active = QApplication::activeWindow();
    return active ? active->windowHandle() : nullptr;
}

// One key pressed and let go, with the text the keyboard gives it; the
// modifiers are taken as held already (no presses of their own).
inline void windowKey(Qt::Key key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWindow* w = keyWindow();
    QVERIFY2(w, "no window takes keys");
    QTest::simulateEvent(w, true, key, mods, text, false);
    if (QWindow* now = keyWindow()) QTest::simulateEvent(now, false, key, mods, text, false);
}

// A modifier key (Alt, Control, Shift) pressed or let go; `held` are the
// modifiers down before it. Let go while no window of the program has the
// keys (a window that the keys before closed), it reaches none.
inline void modifierKey(Qt::Key key, bool press, Qt::KeyboardModifiers held = Qt::NoModifier)
{
    QWindow* w = keyWindow();
    if (!press && !w) return;
    QVERIFY2(w, "no window takes keys");
    QTest::simulateEvent(w, press, key, held, QString(), false);
}

// The letter of an item's or a menu's access key, lower case; none without one.
inline QChar accessLetter(const QAction* a)
{
    const QKeySequence key = QKeySequence::mnemonic(a->text());
    return key.isEmpty() ? QChar() : QChar(key[0].key()).toLower();
}

// The access keys of a menu and its items (letters, as the keyboard types
// them): Alt pressed, the first letter typed with it; then, Alt held, the
// others typed with Alt and Alt let go, or Alt let go and the others typed.
inline void menuKeys(const QString& letters, bool held)
{
    modifierKey(Qt::Key_Alt, true);
    for (qsizetype i = 0; i < letters.size(); ++i) {
        if (i == 1 && !held) modifierKey(Qt::Key_Alt, false, Qt::AltModifier);
        const bool alt = held || i == 0;
        windowKey(Qt::Key(letters[i].toUpper().unicode()), QString(letters[i]), alt ? Qt::AltModifier : Qt::NoModifier);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    if (held || letters.size() == 1) modifierKey(Qt::Key_Alt, false, Qt::AltModifier);
}

// Alt held down through the keys: Alt pressed, each key pressed and let go
// with Alt, then Alt let go.
inline void withAltHeld(const QString& letters) { menuKeys(letters, true); }

}  // namespace vesk::test
