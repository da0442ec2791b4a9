#pragma once

// Small helpers the tests share.

#include "common/SharedState.h"
#include "platform/db/DbError.h"
#include "platform/ui/Triggers.h"
#include "platform/ui/WindowRegistry.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>
#include <functional>

namespace vesk::test {

// A file's bytes, "(missing)" when it cannot be read.
inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The error number f raises (0 when none).
inline int errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const db::DbError& e) {
        return e.number();
    }
    return 0;
}

inline QStringList entries(const QListWidget* l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
}

// A mouse click on the entry with this text.
inline void clickItem(QListWidget* list, const QString& text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    list->scrollToItem(found.front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
}

// Makes w the active window; the test fails when it does not become active.
inline void activate(QWidget* w)
{
    w->activateWindow();
    QApplication::setActiveWindow(w);
    if (!QTest::qWaitForWindowActive(w))
        QTest::qFail(qPrintable(QStringLiteral("window not active: ") + w->objectName()), __FILE__, __LINE__);
}

// A new window of the kind, shown and made active.
template <class W>
W* showNewActive(const QString& kind)
{
    auto* w = qobject_cast<W*>(ui::WindowRegistry::instance().showNew(kind));
    if (w) activate(w);
    return w;
}

// Rows of a database file read with a connection of its own, fields joined by "|".
QStringList fileRows(const QString& path, const QString& sql);

// Focus goes to from, then leaves it for to, as a click from box to box does.
inline void leaveFocus(QWidget* from, QWidget* to)
{
    from->setFocus();
    QVERIFY(from->hasFocus());
    to->setFocus();
    QVERIFY(to->hasFocus());
}

// Empties the box and types the text key by key.
inline void typeInto(QLineEdit* box, const QString& text)
{
    box->clear();
    QTest::keyClicks(box, text);
}

// The log window as other windows reach it: its show-QSOs trigger.
inline QWidget* makeLogStandIn()
{
    auto* w = new QWidget;
    ShowQsosRequest = new ui::TriggerLabel(w);
    LogWindow = w;
    return w;
}

}  // namespace vesk::test
