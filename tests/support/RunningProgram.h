#pragma once

// The program as it runs, for tests of its windows together: the seams, the
// main window (which holds the shared tables) loaded and shown on a starter
// database with the rows given, and a telnet cluster with no node behind it
// (its window opens and stays). And the operator's commands on a window, and
// steps run inside the loop of a modal window.

#include "common/SharedState.h"
#include "platform/ui/WindowRegistry.h"
#include "support/LoadedProgram.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

namespace vesk::test {

class RunningProgram : public LoadedProgram {
public:
    void start(const QList<const char*>& rows)
    {
        LoadedProgram::start();
        if (QTest::currentTestFailed()) return;
        mainWindow->show();
        for (const char* sql : rows) MainDatabase->execute(QLatin1String(sql), true);
        UserTable->moveFirst();
        UserTable->edit();
        UserTable->setValue(QStringLiteral("TelnetCluster"), QStringLiteral("127.0.0.1:"));
        UserTable->update();
    }
};

// The loaded windows of a kind, in load order.
inline QList<QWidget*> loadedOfKind(const QString& kind)
{
    auto& windows = ui::WindowRegistry::instance();
    QList<QWidget*> out;
    for (QWidget* w : windows.loaded())
        if (windows.kindOf(w) == kind) out << w;
    return out;
}

// A command of a window: its button or action so named, as a click runs it.
inline void runCommand(QWidget* w, const char* name)
{
    if (!w) QFAIL("no window");
    else if (auto* b = w->findChild<QAbstractButton*>(QLatin1String(name))) b->click();
    else if (auto* a = w->findChild<QAction*>(QLatin1String(name))) a->trigger();
    else QFAIL(name);
}

// The key of a window so named: a button, or the tool button of the action
// so named; nullptr when it has none.
inline QAbstractButton* keyOf(QWidget* w, const QString& name)
{
    for (auto* b : w->findChildren<QAbstractButton*>()) {
        const auto* t = qobject_cast<QToolButton*>(b);
        if (b->objectName() == name || (t && t->defaultAction() && t->defaultAction()->objectName() == name)) return b;
    }
    return nullptr;
}

// The accessibility "press" of a widget or of a main window's menu item, as a
// screen reader makes it; false when it has none.
inline bool accessiblePress(QAccessibleInterface* a)
{
    if (!a || !a->actionInterface()) return false;
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    return true;
}
inline bool accessiblePress(QWidget* w) { return w && accessiblePress(QAccessible::queryAccessibleInterface(w)); }
inline bool accessibleMenuPress(QMainWindow* main, const QString& item)
{
    QAction* action = main->findChild<QAction*>(item);
    for (QAction* title : main->menuBar()->actions()) {
        QMenu* menu = title->menu();
        const int i = menu && action ? int(menu->actions().indexOf(action)) : -1;
        if (i >= 0) return accessiblePress(QAccessible::queryAccessibleInterface(menu)->child(i));
    }
    return false;
}

// Runs step inside the loop of the modal window that comes next, once it is
// up, with that window; nothing once context has gone.
inline void whenModal(QObject* context, std::function<void(QWidget* modal)> step)
{
    auto* check = new QTimer(context);
    QObject::connect(check, &QTimer::timeout, check, [check, step = std::move(step)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        check->stop();
        check->deleteLater();
        step(modal);
    });
    check->start(5);
}
inline void whenModal(QObject* context, std::function<void()> step)
{
    whenModal(context, [step = std::move(step)](QWidget*) { step(); });
}

// Text put into a window's box so named.
inline void typeInBox(QWidget* w, const char* box, const QString& text)
{
    if (auto* e = w ? w->findChild<QLineEdit*>(QLatin1String(box)) : nullptr) e->setText(text);
    else QFAIL(box);
}

}  // namespace vesk::test
