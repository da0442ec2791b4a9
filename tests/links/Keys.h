#pragma once

// Keys pressed as an operator presses them, on whatever takes them: the open
// menu, else the widget with the focus, else the active window.

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <QtTest>

namespace vesk::test {

// keys: key sequences as QKeySequence writes them ("Alt+T", "Shift+Tab",
// "F2", "Space"), blanks between; a token in single quotes is typed as text
// ('ja1xyz'), and "wait" lets the event loop run a turn.
inline void press(const QString& keys)
{
    for (const QString& k : keys.split(u' ', Qt::SkipEmptyParts)) {
        QCoreApplication::processEvents();
        if (k == QLatin1String("wait")) {
            QTest::qWait(50);
            continue;
        }
        QWidget* target = QApplication::activePopupWidget();
        if (!target) target = QApplication::focusWidget();
        if (!target) target = QApplication::activeWindow();
        QVERIFY2(target, qPrintable(QStringLiteral("nothing takes the key ") + k));
        if (k.size() > 2 && k.startsWith(u'\'') && k.endsWith(u'\'')) {
            QTest::keyClicks(target, k.mid(1, k.size() - 2));
            continue;
        }
        const QKeySequence sequence(k);
        QVERIFY2(!sequence.isEmpty(), qPrintable(QStringLiteral("not a key: ") + k));
        QTest::keyClick(target, sequence[0].key(), sequence[0].keyboardModifiers());
    }
    QCoreApplication::processEvents();
}

// Access keys shared within one menu, or among the window's own (its menu
// bar's titles, its labels' and buttons'): "where: key: text, text".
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
                out << where + u':' + u' ' + k.key().toString() + u':' + u' ' + k.value().join(u',');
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
