// Every close happens. Pickers, message boxes and modal dialogs are opened
// many times, from menus, from timers and from accessibility actions, and
// closed by their close box, Escape, a button or a pick; while each is up the
// close boxes of the windows it blocks are pressed, and those windows close
// once it has. Then every window is closed, and the program ends: its main
// window closed with a message up closes everything once it is answered. The
// program's own message boxes and modal windows run here as they do for the
// operator; under a window manager (test_under_wm) its close boxes are
// pressed through it.
#include "app/Registrations.h"
#include "app/Vesk.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "contest/ContestKinds.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Registry.h"
#include "platform/ui/WindowRegistry.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"
#include "support/WindowKeys.h"
#include "support/WindowSystem.h"

#include <QAccessible>
#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <algorithm>

using namespace vesk;

namespace {

ui::WindowRegistry& windows() { return ui::WindowRegistry::instance(); }

// Steps run one after another from a timer, in whatever event loop runs
// (a modal window's too): each waits until it is ready, then acts from an
// event of its own, so that an act that opens a modal window leaves the
// steps going.
class Script : public QObject {
public:
    struct Step {
        QString what;
        std::function<bool()> ready;
        std::function<void()> act;
    };

    void add(
        const QString& what, std::function<bool()> ready, std::function<void()> act = [] {})
    {
        steps_.append({what, std::move(ready), std::move(act)});
    }
    // Each step must be ready within this.
    void start(int stepLimitMs)
    {
        limitMs_ = stepLimitMs;
        waiting_.start();
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start(5);
    }
    bool finished() const { return finished_; }
    QString failure() const { return failure_; }

private:
    void tick()
    {
        if (finished_ || pending_) return;
        if (next_ == steps_.size()) {
            finished_ = true;
            return;
        }
        const Step& step = steps_[next_];
        if (!step.ready()) {
            if (waiting_.elapsed() > limitMs_) {
                failure_ = QStringLiteral("step %1 never ready: %2").arg(next_).arg(step.what);
                finished_ = true;
            }
            return;
        }
        ++next_;
        waiting_.restart();
        pending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this, act = step.act] {
                pending_ = false;
                act();
            },
            Qt::QueuedConnection);
    }

    QList<Step> steps_;
    QTimer timer_;
    QElapsedTimer waiting_;
    qsizetype next_ = 0;
    int limitMs_ = 10000;
    bool pending_ = false, finished_ = false;
    QString failure_;
};

bool onScreen(const QWidget* w) { return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); }

QWidget* loadedOf(const QString& kind)
{
    for (QWidget* w : windows().loaded())
        if (windows().kindOf(w) == kind && w->isVisible()) return w;
    return nullptr;
}

// An item of the main window's menus pressed by its keys, Alt held through.
void pressMenuItem(QMainWindow* main, const QString& action)
{
    for (QAction* title : main->menuBar()->actions()) {
        if (!title->menu()) continue;
        for (QAction* item : title->menu()->actions())
            if (item->objectName() == action) {
                test::activate(main);
                test::withAltHeld(QString(test::accessLetter(title)) + test::accessLetter(item));
                return;
            }
    }
    QFAIL(qPrintable("no menu item " + action));
}

// The accessibility "press" of a main window's menu item, as a screen
// reader's user makes it.
void accessibleMenuPress(QMainWindow* main, const QString& action)
{
    for (QAction* title : main->menuBar()->actions()) {
        QMenu* menu = title->menu();
        if (!menu) continue;
        const int i = int(menu->actions().indexOf(main->findChild<QAction*>(action)));
        if (i < 0) continue;
        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(menu)->child(i);
        QVERIFY(item && item->actionInterface());
        item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        return;
    }
    QFAIL(qPrintable("no menu item " + action));
}

void accessiblePress(QWidget* w)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    QVERIFY(a && a->actionInterface());
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// A click on a button of the window on the screen, through its window.
void clickThroughWindow(QWidget* button)
{
    QWidget* top = button->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, button->mapTo(top, button->rect().center()));
}

}  // namespace

class TestCloses : public QObject {
    Q_OBJECT

    test::Seams seams;

private slots:
    void init()
    {
        seams.install({test::TempProgramFolder::Starter, {}, {}, false});
        registerAll();
        ui::setMessageService(nullptr);  // the program's own message boxes
    }
    void cleanup() { seams.remove(); }

    void everyCloseHappens()
    {
        auto* main = new Vesk;
        main->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<Vesk> mainGuard(main);
        QVERIFY(main->load(seams.folder->path()));
        MainDatabase->execute(
            "INSERT INTO Contest (DataContest,Banda,Nome,Call,Locator) VALUES "
            "('2024-05-04 00:00:00','  2 m','Marconi','IK2XYZ','JN45LL')",
            true);
        main->show();
        auto& registry = ui::Registry::instance();
        Script script;
        QRandomGenerator random(20261216);

        // What was asked to close, by whom: each must close.
        QList<QPair<QString, QPointer<QWidget>>> asked;
        const auto allClosed = [&asked] {
            for (const auto& a : asked)
                if (a.second && a.second->isVisible()) return false;
            return true;
        };
        qsizetype roundBegins = 0;  // the first asked in this round
        const auto closeBox = [&asked](QWidget* w, const QString& why) {
            if (!w) return;
            asked.append({w->objectName() + " (" + why + ")", w});
            test::windowManagerClose(w);
        };
        // What went wrong: a window closed under the modal one, a modal window
        // of no window.
        QStringList faults;
        const auto checkStillUp = [&](const QString& when) {
            for (qsizetype i = roundBegins; i < asked.size(); ++i)
                if (!asked[i].second || !asked[i].second->isVisible()) faults << when + ": " + asked[i].first;
        };
        const auto contest = [] { return loadedOf(kinds::Contest); };
        const auto modalIs = [](const char* className) {
            return [className] {
                QWidget* m = QApplication::activeModalWidget();
                return m && m->inherits(className) && onScreen(m);
            };
        };

        const QStringList origins{"menu", "timer", "accessibility"};
        const QStringList modals{"picker", "message", "dialog"};
        const QMap<QString, QStringList> ends{{"picker", {"close box", "Escape", "Enter"}},
                                              {"message", {"button", "Escape"}},
                                              {"dialog", {"close box", "Escape"}}};
        constexpr int kRounds = 54;
        for (int round = 0; round < kRounds; ++round) {
            const QString origin = origins[round % 3], modal = modals[(round / 3) % 3];
            const QStringList& endWays = ends[modal];
            const QString end = endWays[(round / 9) % endWays.size()];
            const QString name = QStringLiteral("round %1: %2 from %3, ended by %4").arg(round).arg(modal, origin, end);
            const int delay = int(random.bounded(150));

            // The windows the modal one will block: a log window, the old QSOs
            // and a contest window.
            script.add(
                name + ", windows opened", [] { return !QApplication::activeModalWidget(); },
                [&] {
                    roundBegins = asked.size();
                    registry.run("cmLog");
                    windows().showShared(kinds::OldQso);
                    if (!contest()) registry.run("cmContest");
                });
            script.add(name + ", windows on the screen", [&] {
                return onScreen(LogWindow.data()) && onScreen(windows().sharedIfLoaded(kinds::OldQso)) &&
                       onScreen(contest());
            });

            // The modal window, opened.
            script.add(
                name + ", opened", [] { return true; },
                [&, origin, modal, delay] {
                    std::function<void()> open;
                    if (modal == "picker") {
                        QWidget* c = contest();
                        auto* search = c->findChild<QAction*>(QStringLiteral("cmSearch"));
                        if (origin == "menu") {
                            open = [c] {
                                test::activate(c);
                                test::windowKey(Qt::Key_F, QStringLiteral("\x06"), Qt::ControlModifier);
                            };
                        } else if (origin == "timer") {
                            open = [search] { search->trigger(); };
                        } else {
                            open = [c, search] { accessiblePress(c->findChild<QToolBar*>()->widgetForAction(search)); };
                        }
                    } else if (modal == "message") {
                        if (origin == "menu") open = [main] { pressMenuItem(main, "cmAzzeraLog"); };
                        else if (origin == "timer") open = [] { ui::msgBox("Prova", ui::Buttons::YesNo); };
                        else open = [main] { accessibleMenuPress(main, "cmAzzeraLog"); };
                    } else {
                        if (origin == "menu") open = [main] { pressMenuItem(main, "cmUtente"); };
                        else if (origin == "timer") open = [&registry] { registry.run("cmUtente"); };
                        else open = [main] { accessibleMenuPress(main, "cmUtente"); };
                    }
                    if (origin == "timer") QTimer::singleShot(delay, qApp, open);
                    else open();
                });
            const char* modalClass = modal == "picker"    ? "vesk::ContestSearch"
                                     : modal == "message" ? "QMessageBox"
                                                          : "vesk::User";
            auto since = std::make_shared<QElapsedTimer>();
            script.add(name + ", modal window up", modalIs(modalClass), [&, round, name, since] {
                since->start();
                // Above the window it belongs to, for the window manager too.
                QWidget* m = QApplication::activeModalWidget();
                const WId owner = test::transientFor(m);
                const QWidgetList shown = QApplication::topLevelWidgets();
                if (!owner || std::none_of(shown.begin(), shown.end(), [&](const QWidget* t) {
                        return t != m && t->isVisible() && t->internalWinId() == owner;
                    }))
                    faults << name + ": the modal window belongs to no window";
                // The close boxes of windows it blocks: the log window, and
                // the contest window or the old QSOs.
                closeBox(LogWindow.data(), QStringLiteral("round %1").arg(round));
                closeBox(round % 2 ? contest() : windows().sharedIfLoaded(kinds::OldQso),
                         QStringLiteral("round %1").arg(round));
            });
            script.add(
                name + ", ended", [since, delay] { return since->elapsed() >= delay; },
                [&, end, modalClass, name] {
                    QWidget* m = QApplication::activeModalWidget();
                    if (!m || !m->inherits(modalClass)) {
                        faults << name + ": the modal window went";
                        return;
                    }
                    checkStillUp(name);
                    if (end == "close box") {
                        test::windowManagerClose(m);
                    } else if (end == "button") {
                        clickThroughWindow(static_cast<QMessageBox*>(m)->button(QMessageBox::No));
                    } else {
                        test::activate(m);
                        test::windowKey(end == "Enter" ? Qt::Key_Return : Qt::Key_Escape, QString());
                    }
                });
            script.add(name + ", every close made", [&] { return !QApplication::activeModalWidget() && allClosed(); });
        }

        // The end: a message up, the close boxes of the main window and of
        // every other window pressed; the answer closes them all.
        script.add(
            "the end, message up", [] { return !QApplication::activeModalWidget(); },
            [] { ui::msgBox("Ultimo", ui::Buttons::YesNo); });
        script.add("the end, close boxes", modalIs("QMessageBox"), [&] {
            roundBegins = asked.size();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w != QApplication::activeModalWidget()) closeBox(w, "the end");
        });
        script.add(
            "the end, under the message", [] { return true; },
            [&] {
                checkStillUp("the end");
                QWidget* box = QApplication::activeModalWidget();
                if (!box) return;
                test::activate(box);
                test::windowKey(Qt::Key_Escape, QString());
            });
        script.add("the end, every window closed", [&] { return allClosed() && !mainGuard; });

        script.start(10000);
        QTRY_VERIFY_WITH_TIMEOUT(script.finished(), 600000);
        QVERIFY2(script.failure().isEmpty(), qPrintable(script.failure()));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        for (const auto& a : asked) QVERIFY2(!a.second || !a.second->isVisible(), qPrintable(a.first));
        QVERIFY(!MainDatabase);
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName() + " still open"));
    }
};

VESK_TEST_MAIN(TestCloses)
#include "tst_closes.moc"
