// A window that runs modally, asked for again while it runs (the blocked
// window's key pressed through accessibility, or the command run again as a
// timer or another window runs it): the window stays up as it is, only
// brought to the front, and the operator's pick goes to the first request.
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "contest/ContestKinds.h"
#include "platform/ui/Registry.h"
#include "platform/ui/WindowRegistry.h"
#include "stats/Awards.h"
#include "support/RunningProgram.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>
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
    for (auto* b : w->findChildren<QAbstractButton*>()) {
        const auto* t = qobject_cast<QToolButton*>(b);
        if (b->objectName() != QLatin1String(name) &&
            !(t && t->defaultAction() && t->defaultAction()->objectName() == QLatin1String(name)))
            continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
        QVERIFY(a && a->actionInterface());
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        return;
    }
    run(w, name);
}

// Runs step inside the loop of the modal window that comes next, once it is up.
void whenModal(QObject* context, std::function<void()> step)
{
    auto* check = new QTimer(context);
    QObject::connect(check, &QTimer::timeout, check, [check, step] {
        if (!QApplication::activeModalWidget()) return;
        check->deleteLater();
        step();
    });
    check->start(5);
}

// A window run modally: the operator's command (which returns once it has
// ended), the second request, the operator's pick in it, and what the first
// request made of the pick.
struct Case {
    std::function<void()> open;
    std::function<void()> again;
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

    c.insert(
        "contest list, Search pressed again",
        {[&registry, contest] {
             registry.run("cmContest");
             run(contest(), "cmSearch");
         },
         [contest] { pressAgain(contest(), "cmSearch"); },
         [](QWidget* picker) {
             auto* grid = picker->findChild<QTableWidget*>(QStringLiteral("Spread1"));
             QVERIFY(grid);
             grid->setCurrentCell(2, 0);
             QTest::keyClick(grid, Qt::Key_Return);
         },
         [contest] { return contest()->findChild<QLineEdit*>(QStringLiteral("NomeContest"))->text(); }, "Field Day"});
    c.insert("log search, Search pressed again",
             {[openLog, log] {
                  openLog();
                  run(log(), "cmSearch");
              },
              [log] { pressAgain(log(), "cmSearch"); },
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
              [](QWidget* dialog) { run(dialog, "cmStat"); },
              [] { return QString::number(test::loadedOfKind(kinds::SCountry).size()); }, "1"});
    c.insert("prefix picker, asked again",
             {[openLog, log] {
                  openLog();
                  QTest::keyClick(log()->findChild<QLineEdit*>(QStringLiteral("Prefisso")), Qt::Key_F4);
              },
              [&registry] { registry.run(requests::PrefixPicker); },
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
    c.insert("contest entry, New Qso run again",
             {[&registry, contest] {
                  registry.run("cmContest");
                  run(contest(), "cmQso");
                  run(firstOf(kinds::ContestQso), "cmNew");
              },
              [] { pressAgain(firstOf(kinds::ContestQso), "cmNew"); },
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
    c.insert("cluster spot dialog, DX pressed again",
             {[&registry] {
                  registry.run("cmDXClusterTelnet");
                  run(windows().sharedIfLoaded(kinds::TNCtelnet), "cmDX");
              },
              [] { pressAgain(windows().sharedIfLoaded(kinds::TNCtelnet), "cmDX"); },
              [](QWidget* dialog) { dialog->close(); }, [] { return QString(); }, ""});
    return c;
}

}  // namespace

class TestAskedAgain : public QObject {
    Q_OBJECT

    test::RunningProgram program;

private slots:
    void init() { program.start(kFixture); }
    void cleanup() { program.stop(); }

    void secondRequestKeepsTheModalWindow_data()
    {
        QTest::addColumn<QString>("name");
        QStringList names = cases().keys();
        names.sort();
        for (const QString& n : names) QTest::newRow(qPrintable(n)) << n;
    }
    void secondRequestKeepsTheModalWindow()
    {
        QFETCH(QString, name);
        const Case c = cases().value(name);
        QObject scope;
        QPointer<QWidget> modal;
        bool came = false, upAfter = false, frontAfter = false;
        int modalsAfter = 0, othersCame = 0;
        whenModal(&scope, [&] {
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
};

VESK_TEST_MAIN(TestAskedAgain)
#include "tst_askedagain.moc"
