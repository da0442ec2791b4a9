// A window that runs modally, asked for again while it runs (the blocked
// window's key pressed through accessibility, then the command run again as a
// timer or another window runs it, which no key refusal stops), or right
// after the operator's pick, before the run has returned: the window stays up
// as it is, only brought to the front, no second window of its kind loads or
// runs, and the operator's pick goes to the first request. Windows that run
// modally are dialogs from the start.
#include "common/Routines.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "contest/Contest.h"
#include "contest/ContestKinds.h"
#include "contest/ContestNewQso.h"
#include "contest/ContestQso.h"
#include "contest/StatContest.h"
#include "links/ClusterWindow.h"
#include "log/LogForm.h"
#include "log/LogSearchDialog.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ModalScope.h"
#include "platform/ui/Registry.h"
#include "platform/ui/WindowRegistry.h"
#include "stats/Awards.h"
#include "stats/StatSel.h"
#include "support/RunningProgram.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace vesk;

namespace {

const QList<const char*> kFixture = {
    "INSERT INTO Log (DataQso,Call,Banda,Locator,Country,Modo,Prefisso,[Zona CQ],[Zona ITU],Continente) VALUES "
    "('2024-01-01 10:00:00','IK2AAA','  2 m','JN45LL','I','FM','IK2',15,28,'EU'),"
    "('2024-01-02 10:00:00','IK2BBB','  2 m','JN45MM','I','SSB','IK2',15,28,'EU')",
    "INSERT INTO Prefissi (Prefisso,Country,[Zona CQ],[Zona ITU],Continente) VALUES ('Q1Q','I',15,28,'EU')",
    "INSERT INTO Contest (DataContest,Banda,Nome,Call,Locator) VALUES "
    "('2024-05-04 00:00:00','  2 m','Marconi','IK2XYZ','JN45LL'),"
    "('2024-06-01 00:00:00',' 70cm','Field Day','IK2XYZ','JN45LL')",
    "INSERT INTO [Contest Qso] (DataContest,Banda,ProgrDato,Qtr,Call,Giorno,QrkDato,QrkRicevuto,ProgrRicevuto,"
    "Locator,Modo) VALUES ('2024-05-04 00:00:00','  2 m',7,'10:00','I1AAA',4,59,59,1,'JN45LL','CW'),"
    "('2024-06-01 00:00:00',' 70cm',7,'10:00','I1AAA',1,59,59,1,'JN45LL','CW')",
    "INSERT INTO NoteHelp (TipoNota,Nota) VALUES ('IOTA','EU-001')",
};

// A cluster node on the loopback: it keeps what the telnet window sends.
class Node : public QTcpServer {
public:
    Node()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            peer = nextPendingConnection();
            connect(peer, &QTcpSocket::readyRead, this, [this] { got += peer->readAll(); });
        });
    }
    QPointer<QTcpSocket> peer;
    QByteArray got;
};

ui::WindowRegistry& windows() { return ui::WindowRegistry::instance(); }

QWidget* firstOf(const QString& kind) { return test::loadedOfKind(kind).value(0); }
void run(QWidget* w, const char* name) { test::runCommand(w, name); }
void type(QWidget* w, const char* box, const QString& text) { test::typeInBox(w, box, text); }

// The key of a window pressed as a screen reader presses it: the button, or
// the tool button of the action, so named; a menu item's action is triggered.
void pressAgain(QWidget* w, const char* name)
{
    if (!w) QFAIL("no window");
    else if (QAbstractButton* b = test::keyOf(w, name)) QVERIFY(test::accessiblePress(b));
    else run(w, name);
}

// A command of a window called as the program calls it (a timer, another
// window): no key is pressed, so no refusal of a blocked window's keys stands
// before the window's own guard.
template <class Window>
void call(QWidget* w, const std::function<void(Window*)>& command)
{
    if (auto* window = qobject_cast<Window*>(w)) command(window);
    else QFAIL("no window");
}
void searchContests(QWidget* contest)
{
    call<Contest>(contest, [](Contest* w) { w->buttonClick(QStringLiteral("cmSearch")); });
}
// The log window's Search key turns as a click turns it, then its command runs.
void searchLog(QWidget* log)
{
    call<LogForm>(log, [](LogForm* w) {
        auto* key = w->findChild<QAction*>(QStringLiteral("cmSearch"));
        key->setChecked(!key->isChecked());
        w->buttonClick(QStringLiteral("cmSearch"));
    });
}

// Counts the windows shown modally other than first while it lives, and
// closes each, so that its run returns.
class OtherModals : public QObject {
public:
    explicit OtherModals(const QWidget* first) : first_(first) { qApp->installEventFilter(this); }
    ~OtherModals() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        if (w->isWindow() && w->isModal() && w != first_) {
            ++count;
            QTimer::singleShot(0, w, &QWidget::close);
        }
        return false;
    }

private:
    const QWidget* first_;
};

// How many windows of the kind are on the screen.
QString shownOf(const QString& kind)
{
    int shown = 0;
    for (QWidget* w : test::loadedOfKind(kind)) shown += w->isVisible();
    return QString::number(shown);
}

// The windows of a class made while it lives, also those deleted again at
// once: each gets events as it is built (its widgets join it).
class NewWindows : public QObject {
public:
    explicit NewWindows(const QByteArray& className) : className_(className)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits(className_)) known_ << w;
        qApp->installEventFilter(this);
    }
    ~NewWindows() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent*) override
    {
        if (watched->isWidgetType() && !known_.contains(watched) && watched->inherits(className_)) {
            known_ << watched;
            ++count;
        }
        return false;
    }

private:
    QByteArray className_;
    QList<QObject*> known_;
};

// A window run modally: the operator's command (which returns once it has
// ended), the second request (the blocked window's key pressed through
// accessibility, or the command as the program runs it), the command as the
// program runs it (a timer, another window, a direct call), the operator's
// pick in it, and what the first request made of the pick.
struct Case {
    std::function<void()> open;
    std::function<void()> again;
    std::function<void()> request;
    std::function<void(QWidget*)> pick;
    std::function<QString()> result;
    QString expected;
};

QHash<QString, Case> cases()
{
    QHash<QString, Case> c;
    auto& registry = ui::Registry::instance();
    const auto log = [] { return static_cast<QWidget*>(LogWindow.data()); };
    const auto openLog = [&registry] {
        registry.run("cmLog");
        if (LogWindow) test::activate(LogWindow);
    };
    const auto contest = [] { return firstOf(kinds::Contest); };
    const auto list = [] { return firstOf(kinds::ContestQso); };
    const auto openList = [&registry, contest] {
        registry.run("cmContest");
        run(contest(), "cmQso");
    };

    c.insert(
        "contest list, Search pressed again",
        {[&registry, contest] {
             registry.run("cmContest");
             run(contest(), "cmSearch");
         },
         [contest] { pressAgain(contest(), "cmSearch"); }, [contest] { searchContests(contest()); },
         [](QWidget* picker) {
             auto* grid = picker->findChild<QTableWidget*>(QStringLiteral("Spread1"));
             QVERIFY(grid);
             grid->setCurrentCell(2, 0);
             QTest::keyClick(grid, Qt::Key_Return);
         },
         [contest] { return contest()->findChild<QLineEdit*>(QStringLiteral("NomeContest"))->text(); }, "Field Day"});
    c.insert(
        "contest list, Search pressed again, closed without a pick",
        {[&registry, contest] {
             registry.run("cmContest");
             run(contest(), "cmSearch");
         },
         [contest] { pressAgain(contest(), "cmSearch"); }, [contest] { searchContests(contest()); },
         [](QWidget* picker) { picker->close(); },
         [contest] { return contest()->findChild<QLineEdit*>(QStringLiteral("NomeContest"))->text(); }, "Field Day"});
    c.insert("station data, menu item run again",
             {[&registry] { registry.run("cmUtente"); }, [&registry] { registry.run("cmUtente"); },
              [&registry] { registry.run("cmUtente"); }, [](QWidget* station) { run(station, "cmExit"); },
              [] { return shownOf(kinds::User); }, "0"});
    c.insert("QSL labels, menu item run again",
             {[&registry] { registry.run("cmQslStampa"); }, [&registry] { registry.run("cmQslStampa"); },
              [&registry] { registry.run("cmQslStampa"); }, [](QWidget* labels) { run(labels, "cmExit"); },
              [] { return shownOf(kinds::StampaQsl); }, "0"});
    c.insert("log search, Search pressed again",
             {[openLog, log] {
                  openLog();
                  run(log(), "cmSearch");
              },
              [log] { pressAgain(log(), "cmSearch"); }, [log] { searchLog(log()); },
              [](QWidget* dialog) {
                  type(dialog, "CallQso", "IK2BBB");
                  run(dialog, "cmSearch");
              },
              [log] {
                  auto* search = log()->findChild<QAction*>(QStringLiteral("cmSearch"));
                  return log()->findChild<QLineEdit*>(QStringLiteral("QsoTotali"))->text() +
                         (search->isChecked() ? " filtered" : " whole");
              },
              "1 filtered"});
    c.insert("statistics selection, menu item run again",
             {[&registry] { registry.run("cmSCountry"); }, [&registry] { registry.run("cmSCountry"); },
              [&registry] { registry.run("cmSCountry"); }, [](QWidget* dialog) { run(dialog, "cmStat"); },
              [] { return QString::number(test::loadedOfKind(kinds::SCountry).size()); }, "1"});
    c.insert(
        "prefix picker, asked again",
        {[openLog, log] {
             openLog();
             QTest::keyClick(log()->findChild<QLineEdit*>(QStringLiteral("Prefisso")), Qt::Key_F4);
         },
         [&registry] { registry.run(requests::PrefixPicker); }, [&registry] { registry.run(requests::PrefixPicker); },
         [](QWidget* picker) {
             auto* grid = picker->findChild<QTableView*>(QStringLiteral("Spread1"));
             QVERIFY(grid);
             const QModelIndexList found =
                 grid->model()->match(grid->model()->index(0, 0), Qt::DisplayRole, "Q1Q", 1, Qt::MatchExactly);
             QVERIFY(!found.isEmpty());
             grid->setCurrentIndex(found[0]);
             QTest::keyClick(grid, Qt::Key_Return);
         },
         [log] { return log()->findChild<QLineEdit*>(QStringLiteral("Prefisso"))->text().trimmed(); }, "Q1Q"});
    c.insert("note picker, asked again",
             {[openLog, log] {
                  openLog();
                  QTest::keyClick(log()->findChild<QPlainTextEdit*>(QStringLiteral("Note")), Qt::Key_F4);
              },
              // As the note field of another window asks for it.
              [] { PickNote(); }, [] { PickNote(); },
              [](QWidget* picker) {
                  auto* types = picker->findChild<QListWidget*>(QStringLiteral("LBTipoNote"));
                  auto* notes = picker->findChild<QListWidget*>(QStringLiteral("LBNote"));
                  QVERIFY(types && notes);
                  types->setCurrentRow(0);
                  QCOMPARE(notes->count(), 1);
                  notes->setCurrentRow(0);
                  QTest::keyClick(notes, Qt::Key_Return);
              },
              [log] { return log()->findChild<QPlainTextEdit*>(QStringLiteral("Note"))->toPlainText(); }, "[EU-001]"});
    c.insert("contest entry, New Qso run again",
             {[openList, list] {
                  openList();
                  run(list(), "cmNew");
              },
              [list] { pressAgain(list(), "cmNew"); },
              [list] { call<ContestQso>(list(), [](ContestQso* w) { w->NewQso(); }); },
              [](QWidget* entry) {
                  for (const auto& [box, text] : {std::pair{"Giorno", "4"},
                                                  {"Qtr", "12:00"},
                                                  {"CallQso", "IK2ZZZ"},
                                                  {"QrkD", "59"},
                                                  {"ProgrD", "1"},
                                                  {"QrkR", "59"},
                                                  {"ProgrR", "1"},
                                                  {"Locator", "JN45LL"}})
                      type(entry, box, QLatin1String(text));
                  run(entry, "cmInsertE");
              },
              [] {
                  return MainDatabase->openSnapshot("SELECT count(*) FROM [Contest Qso] WHERE Call='IK2ZZZ'")
                      ->value(0)
                      .toString();
              },
              "1"});
    c.insert("contest statistics, Statistiche run again",
             {[openList, list] {
                  openList();
                  run(list(), "cmStatistiche");
              },
              [list] { pressAgain(list(), "cmStatistiche"); },
              [list] { call<ContestQso>(list(), [](ContestQso* w) { w->Statistiche(); }); },
              [](QWidget* statistics) {
                  QCOMPARE(statistics->findChild<QLineEdit*>(QStringLiteral("TotaleQso"))->text(), QString("1"));
                  run(statistics, "cmExit");
              },
              [] { return shownOf(contest::kStatContest); }, "0"});
    const auto node = std::make_shared<Node>();
    const auto telnet = [] { return windows().sharedIfLoaded(kinds::TNCtelnet); };
    c.insert("cluster spot dialog, DX pressed again",
             {[&registry, node, telnet] {
                  QVERIFY(node->listen(QHostAddress::LocalHost));
                  UserTable->moveFirst();
                  UserTable->edit();
                  UserTable->setValue(QStringLiteral("TelnetCluster"),
                                      QStringLiteral("127.0.0.1:%1").arg(node->serverPort()));
                  UserTable->update();
                  registry.run("cmDXClusterTelnet");
                  QTRY_VERIFY(node->peer);
                  run(telnet(), "cmDX");
              },
              [telnet] { pressAgain(telnet(), "cmDX"); },
              [telnet] { call<ClusterWindow>(telnet(), [](ClusterWindow* w) { w->spotDialog(); }); },
              [](QWidget* dialog) {
                  type(dialog, "Frequenza", "144300");
                  type(dialog, "CallQso", "IK2ABC");
                  run(dialog, "cmInvia");
              },
              [node] {
                  (void)QTest::qWaitFor([&node] { return node->got.endsWith("\r\n"); }, 2000);
                  return QString::fromLatin1(node->got);
              },
              "DX 144300 IK2ABC\r\n"});
    return c;
}

// A row for each case, by its name.
void everyCase()
{
    QTest::addColumn<QString>("name");
    QStringList names = cases().keys();
    names.sort();
    for (const QString& n : names) QTest::newRow(qPrintable(n)) << n;
}

}  // namespace

class TestAskedAgain : public QObject {
    Q_OBJECT

    test::RunningProgram program;

private slots:
    void init() { program.start(kFixture); }
    void cleanup() { program.stop(); }

    void secondRequestKeepsTheModalWindow_data() { everyCase(); }
    void secondRequestKeepsTheModalWindow()
    {
        QFETCH(QString, name);
        const Case c = cases().value(name);
        QObject scope;
        QPointer<QWidget> modal;
        bool came = false, upAfter = false, frontAfter = false;
        int modalsAfter = 0, othersCame = 0;
        test::whenModal(&scope, [&] {
            modal = QApplication::activeModalWidget();
            came = true;
            // A modal window the second request opens over it is a fault:
            // it is counted, and closed, so that the request returns.
            QTimer intruders;
            QObject::connect(&intruders, &QTimer::timeout, [&] {
                QWidget* m = QApplication::activeModalWidget();
                if (!m || m == modal) return;
                ++othersCame;
                m->close();
            });
            intruders.start(20);
            c.again();
            QTest::qWait(50);
            c.request();
            QTest::qWait(50);
            intruders.stop();
            upAfter = modal && modal->isVisible();
            frontAfter = QApplication::activeModalWidget() == modal;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->isModal()) ++modalsAfter;
            if (modal) c.pick(modal);
            // A pick that did not end it: it ends here, and the result tells.
            QTest::qWait(50);
            if (modal && modal->isVisible()) modal->close();
        });
        c.open();
        QVERIFY2(came, "no modal window came");
        QVERIFY2(upAfter, "the second request ended it");
        QVERIFY2(frontAfter, "another modal window came over it");
        QCOMPARE(othersCame, 0);
        QCOMPARE(modalsAfter, 1);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(c.result(), c.expected);
        QVERIFY(program.seams.messages->shown.isEmpty());
    }

    // The pick and a request made as the program makes it, one right behind
    // the other in the same batch of events: the request comes once the pick
    // has closed or hidden the window, before its run has returned. It loads
    // no window of the kind and runs none; the first request gets the pick.
    void requestRightAfterThePick_data() { everyCase(); }
    void requestRightAfterThePick()
    {
        QFETCH(QString, name);
        const Case c = cases().value(name);
        QObject scope;
        QPointer<QWidget> modal;
        std::unique_ptr<OtherModals> others;
        bool came = false, between = false, requested = false;
        int loaded = 0;  // windows of the modal window's class the request made
        test::whenModal(&scope, [&] {
            modal = QApplication::activeModalWidget();
            came = true;
            others = std::make_unique<OtherModals>(modal);
            const QWidget* first = modal;
            const QByteArray className = modal->metaObject()->className();
            QMetaObject::invokeMethod(
                qApp, [&] { c.pick(modal); }, Qt::QueuedConnection);
            QMetaObject::invokeMethod(
                qApp,
                [&, first, className] {
                    between = (!modal || !modal->isVisible()) && ui::runsModally(first);
                    const NewWindows made(className);
                    c.request();
                    requested = true;
                    loaded = made.count;
                },
                Qt::QueuedConnection);
            // A pick that did not end the run: it ends here, and the checks tell.
            QTimer::singleShot(3000, &scope, [&] {
                if (modal && modal->isVisible()) modal->close();
            });
        });
        c.open();
        QVERIFY2(came, "no modal window came");
        QVERIFY(requested);
        QVERIFY2(between, "the request did not come between the pick and the end of the run");
        QCOMPARE(others->count, 0);
        QCOMPARE(loaded, 0);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(c.result(), c.expected);
        QVERIFY(program.seams.messages->shown.isEmpty());
    }

    // Two contest windows, each with its QSO list: a New Qso asked from the
    // second list while the entry runs from the first leaves the entry with
    // the first list. One entry runs, and the QSO typed goes to the first
    // list's contest.
    void contestEntryStaysWithItsList()
    {
        auto& registry = ui::Registry::instance();
        for (int i = 0; i < 2; ++i) registry.run("cmContest");
        const QList<QWidget*> contests = test::loadedOfKind(kinds::Contest);
        QCOMPARE(contests.size(), 2);
        const auto name = [](QWidget* w) { return w->findChild<QLineEdit*>(QStringLiteral("NomeContest"))->text(); };
        // The first on Marconi, the second on Field Day.
        for (const auto& [w, wanted] : {std::pair{contests[0], "Marconi"}, {contests[1], "Field Day"}})
            for (const char* move : {"cmPrevious", "cmNext"})
                if (name(w) != QLatin1String(wanted)) run(w, move);
        QCOMPARE(name(contests[0]), QString("Marconi"));
        QCOMPARE(name(contests[1]), QString("Field Day"));
        for (QWidget* w : contests) run(w, "cmQso");
        const QList<QWidget*> lists = test::loadedOfKind(kinds::ContestQso);
        QCOMPARE(lists.size(), 2);
        QObject scope;
        QPointer<ContestNewQso> entry;
        std::unique_ptr<OtherModals> others;
        bool came = false, upAfter = false, withFirst = false;
        int modalsAfter = 0;
        test::whenModal(&scope, [&] {
            entry = qobject_cast<ContestNewQso*>(QApplication::activeModalWidget());
            came = entry;
            if (!entry) return;
            others = std::make_unique<OtherModals>(entry);
            // As a timer of the second list would ask.
            call<ContestQso>(lists[1], [](ContestQso* w) { w->NewQso(); });
            QTest::qWait(50);
            upAfter = entry && entry->isVisible() && QApplication::activeModalWidget() == entry;
            withFirst = entry && static_cast<QWidget*>(entry->Data1.data()) == lists[0];
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->isModal()) ++modalsAfter;
            if (!entry) return;
            for (const auto& [box, text] : {std::pair{"Giorno", "4"},
                                            {"Qtr", "12:00"},
                                            {"CallQso", "IK2ZZZ"},
                                            {"ProgrR", "1"},
                                            {"Locator", "JN45LL"}})
                type(entry, box, QLatin1String(text));
            run(entry, "cmInsertE");
            QTest::qWait(50);
            if (entry && entry->isVisible()) entry->close();
        });
        run(lists[0], "cmNew");
        QVERIFY2(came, "no entry came");
        QVERIFY2(upAfter, "the second list took the entry away");
        QVERIFY2(withFirst, "the entry went to the second list");
        QCOMPARE(others->count, 0);
        QCOMPARE(modalsAfter, 1);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        const auto rs = MainDatabase->openSnapshot("SELECT DataContest, Banda FROM [Contest Qso] WHERE Call='IK2ZZZ'");
        QVERIFY(!rs->eof());
        QCOMPARE(rs->value(0).toDate().toString(Qt::ISODate) + "|" + rs->value(1).toString(),
                 QString("2024-05-04|  2 m"));
        QVERIFY(program.seams.messages->shown.isEmpty());
    }

    // The windows that run modally are dialogs from their creation on.
    void modalWindowsAreDialogsFromTheStart_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("Help (note picker)") << kinds::Help;
        QTest::newRow("Stampa Qsl") << kinds::StampaQsl;
        QTest::newRow("Selezione statistiche") << kinds::StatSel;
        QTest::newRow("Log - Ricerca") << kinds::LogSearch;
        QTest::newRow("station data") << kinds::User;
    }
    void modalWindowsAreDialogsFromTheStart()
    {
        QFETCH(QString, kind);
        QWidget* w = windows().createNew(kind);
        QVERIFY(w);
        QCOMPARE(w->windowType(), Qt::Dialog);
    }
};

VESK_TEST_MAIN(TestAskedAgain)
#include "tst_askedagain.moc"
