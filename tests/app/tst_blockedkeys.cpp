// Keys of windows that a message, a picker or a modal dialog blocks, pressed
// as a screen reader presses them (through the accessibility interface,
// which reaches windows the mouse and keyboard cannot): none of their
// commands runs, the log does not change, no second modal window comes, and
// a key that turns on and off stays as it was. The delete confirmation of
// the log window, its key pressed again and answered Yes, deletes the QSO it
// asked about and no other.
#include "app/Vesk.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "contest/ContestKinds.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Registry.h"
#include "support/RunningProgram.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"
#include "support/WindowKeys.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace vesk;

namespace {

const QList<const char*> kFixture = {
    "INSERT INTO Log (DataQso,Call,Banda,Locator,Country,Modo,Prefisso,[Zona CQ],[Zona ITU],Continente) VALUES "
    "('2024-01-01 10:00:00','IK2AAA','  2 m','JN45LL','I','FM','IK2',15,28,'EU'),"
    "('2024-01-02 10:00:00','IK2BBB','  2 m','JN45MM','I','SSB','IK2',15,28,'EU'),"
    "('2024-01-03 10:00:00','IK2CCC','  2 m','JN45NN','I','CW','IK2',15,28,'EU')",
    "INSERT INTO Contest (DataContest,Banda,Nome,Call,Locator) VALUES "
    "('2024-05-04 00:00:00','  2 m','Marconi','IK2XYZ','JN45LL')",
};

const QString kLogRows = QStringLiteral("SELECT QsoNr, Call, Modo, Note FROM Log ORDER BY QsoNr");

QWidget* logWindow() { return LogWindow.data(); }
QWidget* contestWindow() { return test::loadedOfKind(kinds::Contest).value(0); }

void accessiblePress(QWidget* w, const char* key) { QVERIFY2(test::accessiblePress(test::keyOf(w, key)), key); }

using test::whenModal;

// The accessibility "toggle" of a key that turns on and off, as a screen reader makes it.
void accessibleToggle(QWidget* w, const char* key)
{
    QAbstractButton* b = test::keyOf(w, key);
    QAccessibleInterface* a = b ? QAccessible::queryAccessibleInterface(b) : nullptr;
    QAccessibleActionInterface* actions = a ? a->actionInterface() : nullptr;
    QVERIFY2(actions && actions->actionNames().contains(QAccessibleActionInterface::toggleAction()), key);
    actions->doAction(QAccessibleActionInterface::toggleAction());
}

QAbstractButton* answerKey(QWidget* box, QMessageBox::StandardButton which)
{
    auto* m = qobject_cast<QMessageBox*>(box);
    return m ? m->button(which) : nullptr;
}

}  // namespace

class TestBlockedKeys : public QObject {
    Q_OBJECT

    test::RunningProgram program;

private slots:
    void init()
    {
        program.start(kFixture);
        ui::setMessageService(nullptr);  // the program's own message boxes
        ui::Registry::instance().run("cmContest");
        ui::Registry::instance().run("cmLog");
        QVERIFY(logWindow() && contestWindow());
        test::activate(logWindow());
    }
    void cleanup() { program.stop(); }

    void keysOfBlockedWindows_data()
    {
        QTest::addColumn<QString>("modal");
        QTest::addColumn<QString>("key");
        for (const char* modal : {"delete confirmation", "prefix picker", "log search"})
            for (const char* key :
                 {"log Delete", "log Insert", "log Update", "log Vista", "contest Search", "main Azzera Log"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(modal, key))) << modal << key;
    }
    void keysOfBlockedWindows()
    {
        QFETCH(QString, modal);
        QFETCH(QString, key);
        QWidget* log = logWindow();
        auto* vista = log->findChild<QAction*>(QStringLiteral("cmVista"));
        QVERIFY(vista);
        const QString shown = log->findChild<QLineEdit*>(QStringLiteral("CallQso"))->text();
        QVERIFY(!shown.isEmpty());
        QStringList expected = test::fileRows(program.seams.folder->dbPath(), kLogRows);
        // Answered Yes under its own key pressed again, the confirmation
        // deletes the QSO shown; under the other keys it is answered No, so
        // that what they did would show.
        const bool yes = modal == "delete confirmation" && key == "log Delete";
        if (yes)
            expected.erase(std::remove_if(expected.begin(), expected.end(),
                                          [&](const QString& row) { return row.section(u'|', 1, 1) == shown; }),
                           expected.end());
        QCOMPARE(expected.size(), yes ? 2 : 3);

        // Typed, not saved: an Update or Insert that ran would store it.
        auto* note = log->findChild<QPlainTextEdit*>(QStringLiteral("Note"));
        QVERIFY(note);
        note->setPlainText(QStringLiteral("mai salvata"));

        QObject scope;
        QPointer<QWidget> first;
        int intruders = 0;
        bool pressed = false;
        whenModal(&scope, [&](QWidget* up) {
            first = up;
            // A modal window the press brings over it is counted and closed.
            auto* watch = new QTimer(&scope);
            QObject::connect(watch, &QTimer::timeout, [&] {
                QWidget* m = QApplication::activeModalWidget();
                if (!m || m == first) return;
                ++intruders;
                if (QAbstractButton* no = answerKey(m, QMessageBox::No)) no->click();
                else m->close();
            });
            watch->start(5);
            if (key == "log Delete") accessiblePress(log, "cmDelete");
            else if (key == "log Insert") accessiblePress(log, "cmInsert");
            else if (key == "log Update") accessiblePress(log, "cmUpdate");
            else if (key == "log Vista") accessiblePress(log, "cmVista");
            else if (key == "contest Search") accessiblePress(contestWindow(), "cmSearch");
            else QVERIFY(test::accessibleMenuPress(Vesk::instance(), "cmAzzeraLog"));
            // A push button's press is a click a moment later.
            QTest::qWait(300);
            watch->stop();
            pressed = true;
            QVERIFY(first && first->isVisible());
            QCOMPARE(QApplication::activeModalWidget(), first.data());
            if (QAbstractButton* answer = answerKey(first, yes ? QMessageBox::Yes : QMessageBox::No)) answer->click();
            else first->close();
        });
        if (modal == "delete confirmation") test::runCommand(log, "cmDelete");
        else if (modal == "log search") test::runCommand(log, "cmSearch");
        else QTest::keyClick(log->findChild<QLineEdit*>(QStringLiteral("Prefisso")), Qt::Key_F4);

        QVERIFY2(pressed, "no modal window came");
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QTest::qWait(300);
        QCOMPARE(intruders, 0);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(test::fileRows(program.seams.folder->dbPath(), kLogRows), expected);
        QVERIFY(!vista->isChecked());
        QCOMPARE(test::loadedOfKind(kinds::Contest).size(), 1);
    }

    // A screen reader's Toggle of the log's keys that turn on and off is a
    // click: without a dialog the key's command runs (the lookup on worked
    // and the map are saved as on, the list shows, the search dialog comes)
    // and the key says so; under a message, a picker or a modal dialog
    // nothing runs, no other modal window comes, and once the dialog has
    // closed the key is as it was.
    void toggleOfLogKeys_data()
    {
        QTest::addColumn<QString>("modal");
        QTest::addColumn<QString>("key");
        for (const char* modal : {"", "delete confirmation", "prefix picker", "log search"})
            for (const char* key : {"cmWorked", "cmVista", "cmSearch", "cmMappa"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(*modal ? modal : "no dialog", key)))
                    << modal << key;
    }
    void toggleOfLogKeys()
    {
        QFETCH(QString, modal);
        QFETCH(QString, key);
        QWidget* log = logWindow();
        auto* action = log->findChild<QAction*>(key);
        QAbstractButton* button = test::keyOf(log, key);
        QVERIFY(action && button && !action->isChecked());
        auto* list = log->findChild<QWidget*>(QStringLiteral("PanelGriglia"));
        QVERIFY(list);
        // What the commands of the keys leave behind.
        const auto state = [&] {
            return QStringList{
                settings::get(QStringLiteral("Log"), QStringLiteral("LookupWorked"), QStringLiteral("N")),
                settings::get(QStringLiteral("Log"), QStringLiteral("DisplayMappa"), QStringLiteral("N")),
                list->isVisible() ? QStringLiteral("list") : QStringLiteral("form")};
        };
        QStringList expected = state();
        QCOMPARE(expected, (QStringList{"N", "N", "form"}));
        QStringList modals;  // the modal windows that came, the dialog opened first
        bool down = false;   // the key once its command has run
        if (modal.isEmpty()) {
            if (key == "cmWorked") expected[0] = "Y";
            if (key == "cmMappa") expected[1] = "Y";
            if (key == "cmVista") expected[2] = "list";
            // The search dialog closed without a search leaves its key up.
            down = key != "cmSearch";
            if (key == "cmSearch") modals << QStringLiteral("Log - Ricerca");
        } else {
            modals << (modal == "delete confirmation" ? QStringLiteral("Cancellazione Qso")
                       : modal == "prefix picker"     ? QStringLiteral("Tabella Prefissi")
                                                      : QStringLiteral("Log - Ricerca"));
        }

        QObject scope;
        QStringList came;
        QPointer<QWidget> first;
        bool toggled = false, turnedUnderTheDialog = false;
        // Each modal window that comes is counted and closed (a message answered No).
        const auto closeOthers = [&] {
            auto* watch = new QTimer(&scope);
            QObject::connect(watch, &QTimer::timeout, [&] {
                QWidget* m = QApplication::activeModalWidget();
                if (!m || m == first || !m->isVisible()) return;
                came << m->windowTitle();
                if (QAbstractButton* no = answerKey(m, QMessageBox::No)) no->click();
                else m->close();
            });
            watch->start(5);
        };
        if (modal.isEmpty()) {
            closeOthers();
            accessibleToggle(log, qPrintable(key));
            toggled = true;
        } else {
            whenModal(&scope, [&](QWidget* up) {
                first = up;
                came << up->windowTitle();
                closeOthers();
                const bool was = action->isChecked();
                accessibleToggle(log, qPrintable(key));
                toggled = true;
                turnedUnderTheDialog = action->isChecked() != was || button->isChecked() != was;
                QTest::qWait(300);
                QCOMPARE(QApplication::activeModalWidget(), first.data());
                if (QAbstractButton* no = answerKey(first, QMessageBox::No)) no->click();
                else first->close();
            });
            if (modal == "delete confirmation") test::runCommand(log, "cmDelete");
            else if (modal == "log search") test::runCommand(log, "cmSearch");
            else QTest::keyClick(log->findChild<QLineEdit*>(QStringLiteral("Prefisso")), Qt::Key_F4);
        }
        QVERIFY(toggled);
        QVERIFY(!turnedUnderTheDialog);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QTest::qWait(300);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(came, modals);
        QCOMPARE(state(), expected);
        QCOMPARE(action->isChecked(), down);
        QCOMPARE(button->isChecked(), down);
        QCOMPARE(QAccessible::queryAccessibleInterface(button)->state().checked, down);
    }

    // A menu bar item with no drop-down that opens a dialog (Contest Qso's
    // New Qso, by its key or a click) lets go of its highlight while the
    // dialog runs: only the dialog's Call field says it has the focus. After
    // the run the item's key opens the dialog again.
    void menuBarItemLetsGoUnderItsDialog_data()
    {
        QTest::addColumn<bool>("click");
        QTest::newRow("Alt+N") << false;
        QTest::newRow("a click on the item") << true;
    }
    void menuBarItemLetsGoUnderItsDialog()
    {
        QFETCH(bool, click);
        test::runCommand(contestWindow(), "cmQso");
        QWidget* list = test::loadedOfKind(kinds::ContestQso).value(0);
        QVERIFY(list);
        test::activate(list);
        auto* bar = list->findChild<QMenuBar*>();
        auto* item = list->findChild<QAction*>(QStringLiteral("cmNew"));
        QVERIFY(bar && item);
        QAccessibleInterface* shownItem =
            QAccessible::queryAccessibleInterface(bar)->child(bar->actions().indexOf(item));
        QVERIFY(shownItem);
        QWidget* keys = QApplication::focusWidget();
        QVERIFY(keys && keys->window() == list);

        // What the run shows, taken inside it; the dialog is closed whatever it shows.
        QObject scope;
        int runs = 0;
        QString title, focus;
        QAction* highlighted = nullptr;
        bool itemFocused = true;
        whenModal(&scope, [&](QWidget* dialog) {
            ++runs;
            title = dialog->windowTitle();
            // The keys reach the dialog once it is the active window.
            const bool active = QTest::qWaitFor(
                [dialog] { return QApplication::focusWidget() && QApplication::focusWidget()->window() == dialog; });
            focus = active ? QApplication::focusWidget()->objectName() : QString();
            highlighted = bar->activeAction();
            itemFocused = shownItem->state().focused;
            dialog->close();
        });
        if (click) QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(item).center());
        else test::menuKeys(QStringLiteral("n"), false);
        QCOMPARE(runs, 1);
        QCOMPARE(title, QStringLiteral("Contest - Nuovo Qso"));
        QCOMPARE(focus, QStringLiteral("CallQso"));
        QCOMPARE(highlighted, nullptr);
        QVERIFY(!itemFocused);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        test::activate(list);
        // The keys go back where they were, and the bar is as it was.
        QTRY_COMPARE(QApplication::focusWidget(), keys);
        QCOMPARE(bar->activeAction(), nullptr);
        // The item's key works on.
        whenModal(&scope, [&](QWidget* dialog) {
            ++runs;
            dialog->close();
        });
        test::menuKeys(QStringLiteral("n"), false);
        QCOMPARE(runs, 2);
    }
};

VESK_TEST_MAIN(TestBlockedKeys)
#include "tst_blockedkeys.moc"
