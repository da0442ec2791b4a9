#pragma once

// Keys as the window system delivers them: to a window (the open menu's while
// one is up, as the keyboard grab of a menu makes it), which hands each key
// on to its widget after the shortcuts have had their turn. Tests that send a
// key straight to a widget skip that path.

#include <QApplication>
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

// Alt held down through the keys (letters, as the keyboard types them): Alt
// pressed, each key pressed and let go with Alt, then Alt let go.
inline void withAltHeld(const QString& letters)
{
    modifierKey(Qt::Key_Alt, true);
    for (const QChar c : letters) {
        const auto key = Qt::Key(c.toUpper().unicode());
        windowKey(key, QString(c), Qt::AltModifier);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    modifierKey(Qt::Key_Alt, false, Qt::AltModifier);
}

}  // namespace vesk::test
