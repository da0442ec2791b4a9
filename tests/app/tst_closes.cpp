// Closes under modal windows, as on every desktop. Pickers, message boxes and
// modal dialogs are opened many times, from menus, from timers and from
// accessibility actions, asked for again while they run, and ended by their
// close box, Escape, a button or a pick. While each is up the close boxes of
// the windows it blocks are pressed: those windows stay, then and after. A
// close the program asks for meanwhile is made once the modal window has
// ended; a second request leaves the modal window running, and the pick goes
// to the first. At the end, with a message up, every close box does nothing;
// once it is answered, the main window's closes them all and the program
// ends. The program's own message boxes and modal windows run here as they do
// for the operator; under a window manager (test_under_wm) its close boxes
// are pressed through it.
#include "app/Registrations.h"
#include "app/Vesk.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "contest/ContestKinds.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Registry.h"
#include "platform/ui/WindowRegistry.h"
#include "support/RunningProgram.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"
#include "support/WindowKeys.h"
#include "support/WindowSystem.h"

#include <QAccessible>
#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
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
// event of its own. The next step waits for the act to return, but after an
// act that opens a modal window (added with opens()) the steps go on at once.
class Script : public QObject {
public:
    struct Step {
        QString what;
        std::function<bool()> ready;
        std::function<void()> act;
        bool opens = false;
    };

    void add(
        const QString& what, std::function<bool()> ready, std::function<void()> act = [] {})
    {
        steps_.append({what, std::move(ready), std::move(act)});
    }
    void opens(const QString& what, std::function<bool()> ready, std::function<void()> act)
    {
        steps_.append({what, std::move(ready), std::move(act), true});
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
            [this, act = step.act, opens = step.opens] {
                if (opens) pending_ = false;
                act();
                pending_ = false;
                waiting_.restart();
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

    void closesUnderModalWindows()
    {
        auto* main = new Vesk;
        main->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<Vesk> mainGuard(main);
        QVERIFY(main->load(seams.folder->path()));
        MainDatabase->execute(
            "INSERT INTO Contest (DataContest,Banda,Nome,Call,Locator) VALUES "
            "('2024-05-04 00:00:00','  2 m','Marconi','IK2XYZ','JN45LL'),"
            "('2024-06-01 00:00:00',' 70cm','Field Day','IK2XYZ','JN45LL')",
            true);
        main->show();
        auto& registry = ui::Registry::instance();
        Script script;
        QRandomGenerator random(20261216);

        // The windows whose close box was pressed under a modal window: each
        // must stay. The windows the program asked to close: each must close.
        QList<QPair<QString, QPointer<QWidget>>> pressed, asked;
        const auto allUp = [](const QList<QPair<QString, QPointer<QWidget>>>& list) {
            QStringList gone;
            for (const auto& p : list)
                if (!p.second || !p.second->isVisible()) gone << p.first;
            return gone;
        };
        const auto allClosed = [&asked] {
            for (const auto& a : asked)
                if (a.second && a.second->isVisible()) return false;
            return true;
        };
        const auto closeBox = [&pressed](QWidget* w, const QString& why) {
            if (!w) return;
            pressed.append({w->objectName() + " (" + why + ")", w});
            test::windowManagerClose(w);
        };
        // What went wrong: a window closed by a close box under a modal one,
        // a close asked by the program made under it, a modal window of no
        // window, or ended by a second request, a pick gone astray.
        QStringList faults;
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
            const QString picks = round % 2 ? QStringLiteral("Field Day") : QStringLiteral("Marconi");

            // The windows the modal one will block: a log window, the old QSOs
            // and a contest window, opened where the last round left none.
            script.add(
                name + ", windows opened", [] { return !QApplication::activeModalWidget(); },
                [&, name] {
                    if (!mainGuard || !MainDatabase) {
                        faults << name + ": the program has ended";
                        return;
                    }
                    if (!LogWindow) registry.run("cmLog");
                    windows().showShared(kinds::OldQso);
                    if (!contest()) registry.run("cmContest");
                });
            script.add(name + ", windows on the screen", [&] {
                return onScreen(LogWindow.data()) && onScreen(windows().sharedIfLoaded(kinds::OldQso)) &&
                       onScreen(contest());
            });

            // The modal window, opened; asked for again while it runs.
            const auto request = [&, modal](const QString& from) {
                std::function<void()> open;
                if (modal == "picker") {
                    QWidget* c = contest();
                    auto* search = c->findChild<QAction*>(QStringLiteral("cmSearch"));
                    if (from == "menu") {
                        open = [c] {
                            test::activate(c);
                            test::windowKey(Qt::Key_F, QStringLiteral("\x06"), Qt::ControlModifier);
                        };
                    } else if (from == "timer") {
                        open = [search] { search->trigger(); };
                    } else {
                        open = [c, search] {
                            QVERIFY(test::accessiblePress(c->findChild<QToolBar*>()->widgetForAction(search)));
                        };
                    }
                } else if (modal == "message") {
                    if (from == "menu") open = [main] { pressMenuItem(main, "cmAzzeraLog"); };
                    else if (from == "timer") open = [] { ui::msgBox("Prova", ui::Buttons::YesNo); };
                    else open = [main] { QVERIFY(test::accessibleMenuPress(main, "cmAzzeraLog")); };
                } else {
                    if (from == "menu") open = [main] { pressMenuItem(main, "cmUtente"); };
                    else if (from == "timer") open = [&registry] { registry.run("cmUtente"); };
                    else open = [main] { QVERIFY(test::accessibleMenuPress(main, "cmUtente")); };
                }
                return open;
            };
            script.opens(
                name + ", opened", [] { return true; },
                [&, origin, delay, request] {
                    const auto open = request(origin);
                    if (origin == "timer") QTimer::singleShot(delay, qApp, open);
                    else open();
                });
            const char* modalClass = modal == "picker"    ? "vesk::ContestSearch"
                                     : modal == "message" ? "QMessageBox"
                                                          : "vesk::User";
            auto since = std::make_shared<QElapsedTimer>();
            auto up = std::make_shared<QPointer<QWidget>>();
            script.add(name + ", modal window up", modalIs(modalClass), [&, round, name, since, up] {
                since->start();
                QWidget* m = QApplication::activeModalWidget();
                *up = m;
                // Above the window it belongs to, for the window manager too.
                const WId owner = test::transientFor(m);
                const QWidgetList shown = QApplication::topLevelWidgets();
                if (!owner || std::none_of(shown.begin(), shown.end(), [&](const QWidget* t) {
                        return t != m && t->isVisible() && t->internalWinId() == owner;
                    }))
                    faults << name + ": the modal window belongs to no window";
                // The close boxes of windows it blocks: the log window, the
                // contest window or the old QSOs, now and then the main window.
                const QString why = QStringLiteral("round %1").arg(round);
                closeBox(LogWindow.data(), why);
                closeBox(round % 2 ? contest() : windows().sharedIfLoaded(kinds::OldQso), why);
                if (round % 5 == 0) closeBox(main, why);
                // A close the program asks for waits for the modal window.
                if (QWidget* old = windows().sharedIfLoaded(kinds::OldQso)) {
                    pressed.removeIf([old](const auto& p) { return p.second == old; });
                    asked.append({QStringLiteral("OldQso (%1)").arg(why), old});
                    QMetaObject::invokeMethod(old, &QWidget::close, Qt::QueuedConnection);
                }
            });
            if (modal != "message")
                script.add(
                    name + ", asked for again", [] { return true; },
                    [&, origin, request, up, name, modal, picks] {
                        // The blocked window's key or command, as a timer or a
                        // screen reader reaches it.
                        request(origin == "timer" ? QStringLiteral("timer") : QStringLiteral("accessibility"))();
                        if (QApplication::activeModalWidget() != up->data() || !onScreen(up->data()))
                            faults << name + ": a second request ended it";
                        // The picker's keys: the contest this round picks.
                        if (modal == "picker" && up->data() && picks == QLatin1String("Field Day")) {
                            test::activate(up->data());
                            test::windowKey(Qt::Key_Down, QString());
                        }
                    });
            script.add(
                name + ", ended", [since, delay] { return since->elapsed() >= delay; },
                [&, end, modalClass, name, up] {
                    QWidget* m = QApplication::activeModalWidget();
                    if (!m || m != up->data() || !m->inherits(modalClass)) {
                        faults << name + ": the modal window went";
                        return;
                    }
                    for (const QString& gone : allUp(pressed)) faults << name + ": closed by its close box: " + gone;
                    for (const QString& gone : allUp(asked.mid(asked.size() - 1)))
                        faults << name + ": closed under the modal window: " + gone;
                    if (end == "close box") {
                        test::windowManagerClose(m);
                    } else if (end == "button") {
                        clickThroughWindow(static_cast<QMessageBox*>(m)->button(QMessageBox::No));
                    } else {
                        test::activate(m);
                        test::windowKey(end == "Enter" ? Qt::Key_Return : Qt::Key_Escape, QString());
                    }
                });
            script.add(
                name + ", the program's closes made", [&] { return !QApplication::activeModalWidget() && allClosed(); },
                [&, name, modal, end, picks] {
                    for (const QString& gone : allUp(pressed)) faults << name + ": closed by its close box: " + gone;
                    if (modal == "picker" && end == "Enter") {
                        auto* nome =
                            contest() ? contest()->findChild<QLineEdit*>(QStringLiteral("NomeContest")) : nullptr;
                        if (!nome || nome->text() != picks)
                            faults << name + ": the contest shown is " + (nome ? nome->text() : QString("none"));
                    }
                });
        }

        // The end: a message up, the close boxes of every window pressed,
        // the main window's among them; none closes, then or once it is
        // answered. The main window's close box then closes them all, and
        // the program ends.
        script.opens(
            "the end, message up", [] { return !QApplication::activeModalWidget(); },
            [] { ui::msgBox("Ultimo", ui::Buttons::YesNo); });
        script.add("the end, close boxes", modalIs("QMessageBox"), [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w != QApplication::activeModalWidget()) closeBox(w, "the end");
            QWidget* box = QApplication::activeModalWidget();
            if (!box) return;
            test::activate(box);
            test::windowKey(Qt::Key_Escape, QString());
        });
        auto answered = std::make_shared<QElapsedTimer>();
        script.add(
            "the end, answered", [] { return !QApplication::activeModalWidget(); }, [answered] { answered->start(); });
        script.add(
            "the end, still up", [answered] { return answered->elapsed() > 200; },
            [&] {
                for (const QString& gone : allUp(pressed)) faults << "the end: closed by its close box: " + gone;
                if (mainGuard) test::windowManagerClose(mainGuard);
            });
        script.add("the end, every window closed", [&] { return !mainGuard; });

        script.start(10000);
        QTRY_VERIFY_WITH_TIMEOUT(script.finished(), 600000);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        QVERIFY2(script.failure().isEmpty(), qPrintable(script.failure()));
        QVERIFY(!MainDatabase);
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName() + " still open"));
    }
};

VESK_TEST_MAIN(TestCloses)
#include "tst_closes.moc"
