#pragma once

// Keys typed as a person types them, each to the widget that has the focus.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <QtTest>

namespace vesk::test {

// The focus widget's object name, "" when nothing has the focus.
inline QString focusName()
{
    const QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QString();
}

// Runs a script of steps, each sent to the open menu or list, if any, else
// to the focus:
//   "Tab", "Shift+Tab", "Ctrl+S", "Esc", "Return"  a key (QKeySequence's portable text)
//   "'text"                                      the text, key by key
//   "@Name"                                      fails unless the focus is on the widget so named
// Queued calls (a cell's commit after Return) run after each step; windows
// closed by a step are left to the test.
inline void runKeys(const QStringList& steps)
{
    const auto target = []() -> QWidget* {
        if (QWidget* popup = QApplication::activePopupWidget()) return popup;
        if (QWidget* w = QApplication::focusWidget()) return w;
        return QApplication::activeWindow();
    };
    for (const QString& step : steps) {
        if (step.startsWith(u'@')) {
            QVERIFY2(focusName() == step.mid(1),
                     qPrintable(QStringLiteral("focus on \"%1\", not on %2").arg(focusName(), step.mid(1))));
        } else if (step.startsWith(u'\'')) {
            for (const QChar c : step.mid(1)) {
                QWidget* w = target();
                QVERIFY2(w, "no widget to type into");
                QTest::keyClick(w, c.toLatin1());
                QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            }
        } else {
            const QKeySequence keys = QKeySequence::fromString(step, QKeySequence::PortableText);
            QVERIFY2(keys.count() == 1, qPrintable(step));
            QWidget* w = target();
            QVERIFY2(w, qPrintable(QStringLiteral("no widget for ") + step));
            QTest::keyClick(w, keys[0].key(), keys[0].keyboardModifiers());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        }
    }
}

// What is wrong with the access keys of these menus (menu bars or menus):
// a visible item without one, or two items of one menu sharing one.
inline QStringList accessKeyFaults(const QList<QWidget*>& menus)
{
    QStringList faults;
    for (const QWidget* menu : menus) {
        QHash<QKeySequence, QString> taken;
        for (const QAction* a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible()) continue;
            const QKeySequence key = QKeySequence::mnemonic(a->text());
            if (key.isEmpty()) faults << menu->objectName() + QStringLiteral(": no access key in ") + a->text();
            else if (taken.contains(key))
                faults << menu->objectName() +
                              QStringLiteral(": %1 and %2 share %3").arg(a->text(), taken.value(key), key.toString());
            else taken.insert(key, a->text());
        }
    }
    return faults;
}

// Access keys shared within one menu of the window, or among the window's
// own (its menu bar's titles, its labels' and buttons'): "where: key: text,
// text". Items without an access key are no fault here.
inline QStringList accessKeyClashes(QWidget* window)
{
    QStringList out;
    auto check = [&out](const QString& where, const QStringList& texts) {
        QMap<QKeySequence, QStringList> byKey;
        for (const QString& t : texts) {
            const QKeySequence key = QKeySequence::mnemonic(t);
            if (!key.isEmpty()) byKey[key] << t;
        }
        for (auto k = byKey.cbegin(); k != byKey.cend(); ++k)
            if (k.value().size() > 1)
                out << where + QStringLiteral(": ") + k.key().toString() + QStringLiteral(": ") + k.value().join(u',');
    };
    for (QMenu* m : window->findChildren<QMenu*>()) {
        QStringList texts;
        for (QAction* a : m->actions()) texts << a->text();
        check(m->title(), texts);
    }
    QStringList own;
    if (auto* bar = window->findChild<QMenuBar*>())
        for (QAction* a : bar->actions()) own << a->text();
    for (QLabel* l : window->findChildren<QLabel*>())
        if (l->buddy()) own << l->text();
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) own << b->text();
    check(window->windowTitle(), own);
    return out;
}

}  // namespace vesk::test
