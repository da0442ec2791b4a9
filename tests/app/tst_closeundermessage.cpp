// A window asked to close while a message or modal dialog of its own is up,
// as the accessibility "press" of its close key, a queued close or another
// window asks it: the close waits for the answer, the answer still counts,
// then the window closes, and the log is whole. Its close box does nothing
// while the message or dialog blocks it, nor after.
#include "app/Registrations.h"
#include "app/Vesk.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "contest/ContestKinds.h"
#include "log/LogSearchDialog.h"
#include "platform/ui/ModalScope.h"
#include "platform/ui/Registry.h"
#include "platform/ui/WindowRegistry.h"
#include "stats/Awards.h"
#include "stats/StatSel.h"
#include "support/RunningMessages.h"
#include "support/RunningProgram.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"
#include "support/WindowSystem.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <memory>
#include <optional>

using namespace vesk;

namespace {

// The rows each test starts from. Two log QSOs make a Log count of "2", or "1" after one delete
// goes through. Note kind X makes a second insert of it a duplicate. Prefix Q1Q is what the prefix
// table finds and deletes. The one contest gives "0" once deleted, or "1" if kept.
const QList<const char*> kFixture = {
    "INSERT INTO Log (DataQso,Call,Banda,Locator,Country,Modo,Prefisso,[Zona CQ],[Zona ITU],Continente) VALUES "
    "('2024-01-01 10:00:00','IK2AAA','  2 m','JN45LL','I','FM','IK2',15,28,'EU'),"
    "('2024-01-02 10:00:00','IK2BBB','  2 m','JN45MM','I','SSB','IK2',15,28,'EU')",
    "INSERT INTO NoteHelp (TipoNota,Nota) VALUES ('X','Nota di prova')",
    "INSERT INTO Prefissi (Prefisso,Country,[Zona CQ],[Zona ITU],Continente) VALUES ('Q1Q','I',15,28,'EU')",
    "INSERT INTO Contest (DataContest,Banda,Nome,Call,Locator) VALUES "
    "('2024-05-04 00:00:00','  2 m','Marconi','IK2XYZ','JN45LL')",
};

ui::WindowRegistry& windows() { return ui::WindowRegistry::instance(); }

// Gives the first loaded window of the kind, or null when none is loaded, since QList::value(0)
// returns a null pointer for an empty list.
QWidget* loadedOf(const QString& kind) { return test::loadedOfKind(kind).value(0); }

void run(QWidget* w, const char* name) { test::runCommand(w, name); }
void type(QWidget* w, const char* box, const QString& text) { test::typeInBox(w, box, text); }

// Asks w to close as the operator's tools do: the accessibility "press" of
// its close key (the click comes later, from the event loop), its close box
// (the window system's request, which Qt drops for a window the modal one
// blocks) or a queued close(); or makes another window's request that
// unloads it. asked is set once the request has been handled.
void askToClose(QWidget* w, const QString& way, const QString& key, const std::function<void()>& unload,
                const std::shared_ptr<bool>& asked)
{
    // With no window yet, nothing is requested and asked stays false, which the test reports as a
    // close never asked.
    if (!w) return;
    if (way == "press") {
        // The close key: a button, or the tool button of an action, so named.
        QAbstractButton* b = test::keyOf(w, key);
        // Without a close key found under that name nothing is pressed, so asked stays false.
        if (!b) return;
        // asked turns true only when the click really arrives through the event loop, not when the
        // press was merely posted. The connection's context is the button, so it goes with the
        // button.
        QObject::connect(b, &QAbstractButton::clicked, b, [asked] { *asked = true; });
        test::accessiblePress(b);
        return;
    }
    // asked is set straight after the request, with no queued step. Whether the window stayed up
    // is judged later by the caller's 150 ms check.
    if (way == "close box") {
        test::windowManagerClose(w);
        *asked = true;
        return;
    }
    // A queued close and an unload both run only when some event loop processes events, such as
    // the message's own loop while it is up.
    if (way == "close") QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
    else QMetaObject::invokeMethod(qApp, unload, Qt::QueuedConnection);
    // Posted after the close or unload request, so asked reports a request that has reached the
    // event loop rather than one just queued.
    QMetaObject::invokeMethod(
        qApp, [asked] { *asked = true; }, Qt::QueuedConnection);
}

// Calls done once ready holds, checked as events come; after five seconds
// done is called all the same, so that a modal window ends. Nothing is
// called once context has gone.
void whenReady(QObject* context, std::function<bool()> ready, std::function<void()> done)
{
    // The timer is a child of context, so deleting context deletes it and any check still pending;
    // that is how nothing runs after context has gone.
    auto* check = new QTimer(context);
    // The five-second bound, counted from this call.
    const QDeadlineTimer limit(5000);
    QObject::connect(check, &QTimer::timeout, check, [check, ready, done, limit] {
        // ready is checked every 5 ms. The first tick where it holds, or any tick past the
        // deadline, schedules the timer's deletion and calls done.
        if (!ready() && !limit.hasExpired()) return;
        check->deleteLater();
        done();
    });
    check->start(5);
}

// Gives the rows of sql on the file db, joined by commas. A count gives e.g. "2", and a query with
// no rows gives "", which is what the station case expects.
QString fileValue(const QString& db, const QString& sql) { return test::fileRows(db, sql).join(u','); }

// A window kind with a message or modal dialog of its own: how the operator
// gets it (run returns when the command has ended), the window and its close
// key while it is up, the message and its answer (no message: a modal dialog,
// closed as the answer), and what the answer left in the log.
struct Case {
    // The message or dialog comes up inside this call, which returns only after the command has
    // ended.
    std::function<void()> run;
    // Evaluated when the close is asked, not when the case is built, since the window often exists
    // only once run has opened it.
    std::function<QWidget*()> window;
    QString closeKey;  // "" when the window has none
    QString message;   // how the message begins
    // Given to the scripted messages before run. A dialog case keeps Ok, and its dialog is closed
    // instead.
    ui::Answer answer;
    // Its rows, comma-joined, are compared with expected after the window has closed.
    QString effectSql;
    QString expected;
    // Left empty by most cases; only a case that sets it gets an "unloaded by another window" row.
    std::function<void()> unload = {};  // another window's request that unloads it, if any
};

// Fixture log rows: "2" means nothing was deleted, "1" that one delete went through.
const QString kLogRows = QStringLiteral("SELECT count(*) FROM Log");

QHash<QString, Case> cases()
{
    QHash<QString, Case> c;
    auto& registry = ui::Registry::instance();
    const auto main = [] { return static_cast<QWidget*>(Vesk::instance()); };
    // Runs the log command and activates the log window if it came, returning it or null.
    const auto openLog = [&registry] {
        registry.run("cmLog");
        QWidget* w = LogWindow.data();
        if (w) test::activate(w);
        return w;
    };
    const auto log = [] { return static_cast<QWidget*>(LogWindow.data()); };
    // Both return getters, not windows, so the lookup happens at call time, after run has opened
    // the window.
    const auto shared = [](const QString& kind) { return [kind] { return windows().sharedIfLoaded(kind); }; };
    const auto loaded = [](const QString& kind) { return [kind] { return loadedOf(kind); }; };

    // Messages.
    c.insert("log window, delete, yes", {[openLog] { run(openLog(), "cmDelete"); }, log, "cmExit",
                                         "Confermi l'operazione ?", ui::Answer::Yes, kLogRows, "1"});
    c.insert("log window, delete, no", {[openLog] { run(openLog(), "cmDelete"); }, log, "cmExit",
                                        "Confermi l'operazione ?", ui::Answer::No, kLogRows, "2"});
    c.insert(
        "station (modal), save without its fields",
        {[&registry, user = shared(kinds::User)] {
             // Registered before registry.run, because opening the station window runs it modally
             // and blocks. Typing only the call leaves the other fields empty, so cmUpdate shows
             // the message and stores no User row ("").
             test::whenModal(Vesk::instance(), [user] {
                 type(user(), "CallQso", "IK2XYZ");
                 run(user(), "cmUpdate");
             });
             registry.run("cmUtente");
         },
         shared(kinds::User), "cmExit", "I campi sono tutti obbligatori", ui::Answer::Ok, "SELECT Call FROM User", ""});
    // Finds the fixture prefix Q1Q and deletes it; Yes leaves a count of 0.
    c.insert("prefix table, delete, yes", {[&registry, w = shared(kinds::TabellaPrefissi)] {
                                               registry.run("cmPrefissi");
                                               type(w(), "Codice", "Q1Q");
                                               run(w(), "cmSearch");
                                               run(w(), "cmDelete");
                                           },
                                           shared(kinds::TabellaPrefissi), "cmExit", "Confermi l'operazione ?",
                                           ui::Answer::Yes, "SELECT count(*) FROM Prefissi WHERE Prefisso='Q1Q'", "0",
                                           // The log window's prefix picker takes the editor's place.
                                           [&registry] { registry.run(requests::PrefixPicker); }});
    // Note kind X is already in the fixture, so inserting it again brings the message and the
    // count stays 1.
    c.insert("note table, a note already there",
             {[&registry, w = shared(kinds::TabellaNote)] {
                  registry.run("cmNoteHelp");
                  type(w(), "Codice", "X");
                  type(w(), "Nota", "Nota di prova");
                  run(w(), "cmInsert");
              },
              shared(kinds::TabellaNote), "cmExit", "Nota gia' caricata", ui::Answer::Ok,
              "SELECT count(*) FROM NoteHelp WHERE TipoNota='X'", "1"});
    // A locator of "XX" is refused, so no ZZ country row is stored: 0.
    c.insert("country table, locator not valid",
             {[&registry, w = shared(kinds::TabellaCountry)] {
                  registry.run("cmCountry");
                  type(w(), "Codice", "ZZ");
                  type(w(), "Descrizione", "Prova");
                  type(w(), "Locator", "XX");
                  run(w(), "cmInsert");
              },
              shared(kinds::TabellaCountry), "cmExit", "Locator non valido", ui::Answer::Ok,
              "SELECT count(*) FROM Country WHERE Country='ZZ'", "0"});
    // Yes deletes the only fixture contest, leaving 0.
    c.insert("contest window, delete, yes", {[&registry, w = loaded(kinds::Contest)] {
                                                 registry.run("cmContest");
                                                 run(w(), "cmDelete");
                                             },
                                             loaded(kinds::Contest), "cmExit", "Confermi l'operazione ?",
                                             ui::Answer::Yes, "SELECT count(*) FROM Contest", "0"});
    // The entry opens modally from the contest QSO list. Inserting with an empty call brings the
    // message and adds no row. With no close key, no press row is made.
    c.insert("contest entry (modal), no call",
             {[&registry, list = loaded(kinds::ContestQso), entry = shared(kinds::ContestNewQso)] {
                  registry.run("cmContest");
                  run(loadedOf(kinds::Contest), "cmQso");
                  test::whenModal(Vesk::instance(), [entry] {
                      type(entry(), "CallQso", "");
                      run(entry(), "cmInsertE");
                  });
                  // Comes after whenModal is set up, since cmNew blocks while the entry is up.
                  run(list(), "cmNew");
              },
              shared(kinds::ContestNewQso), "", "Call obbligatorio", ui::Answer::Ok,
              "SELECT count(*) FROM [Contest Qso]", "0"});
    c.insert("statistics selection (modal), no note",
             {[&registry, w = shared(kinds::StatSel)] {
                  test::whenModal(Vesk::instance(), [w] { run(w(), "cmStat"); });
                  registry.run("cmSNote");
              },
              shared(kinds::StatSel), "cmExit", "Note obbligatorio", ui::Answer::Ok, "SELECT count(*) FROM Log", "2"});
    // The message text continues past this beginning, so the test compares with startsWith.
    c.insert("log search (modal), bad pattern",
             {[openLog, w = shared(kinds::LogSearch)] {
                  QWidget* logWindow = openLog();
                  test::whenModal(Vesk::instance(), [w] {
                      type(w(), "CallQso", "IK[2");
                      run(w(), "cmSearch");
                  });
                  run(logWindow, "cmSearch");
              },
              shared(kinds::LogSearch), "cmExit", "Ricerca non applicabile: ", ui::Answer::Ok, kLogRows, "2"});
    c.insert("QSL labels (modal), no kind of label",
             {[&registry, w = shared(kinds::StampaQsl)] {
                  test::whenModal(Vesk::instance(), [w] {
                      for (const char* kind : {"DatiStazione", "DatiQso"})
                          if (auto* b = w()->findChild<QAbstractButton*>(kind)) b->setChecked(false);
                      run(w(), "cmPrint");
                  });
                  registry.run("cmQslStampa");
              },
              shared(kinds::StampaQsl), "cmExit", "Selezionare il tipo di stampa", ui::Answer::Ok, kLogRows, "2"});
    c.insert("award window, page without its template",
             {[w = loaded(kinds::SZone)] {
                  // Cleared before a new award window is shown.
                  SelectionFilter = QString();
                  windows().showNew(kinds::SZone);
                  run(w(), "cmGeneraHTML");
              },
              loaded(kinds::SZone), "", "Modello non trovato", ui::Answer::Ok, kLogRows, "2"});
    // The main window is the target under a message of its own; No leaves both QSOs.
    c.insert("main window, its own message, no", {[&registry] { registry.run("cmAzzeraLog"); }, main, "",
                                                  "Confermi l'operazione ?", ui::Answer::No, kLogRows, "2"});
    // The main window is the target while the log window's delete message is up; Yes still deletes
    // one QSO.
    c.insert("main window, the log window's message, yes", {[openLog] { run(openLog(), "cmDelete"); }, main, "",
                                                            "Confermi l'operazione ?", ui::Answer::Yes, kLogRows, "1"});

    // Modal dialogs a window opens.
    c.insert("log window under its search dialog",
             {[openLog] { run(openLog(), "cmSearch"); }, log, "cmExit", {}, ui::Answer::Ok, kLogRows, "2"});
    // Closing the contest list as the answer leaves the fixture contest in place: 1.
    c.insert("contest window under its contest list", {[&registry] {
                                                           registry.run("cmContest");
                                                           run(loadedOf(kinds::Contest), "cmSearch");
                                                       },
                                                       loaded(kinds::Contest),
                                                       "cmExit",
                                                       {},
                                                       ui::Answer::Ok,
                                                       "SELECT count(*) FROM Contest",
                                                       "1"});
    // Closing the entry without inserting leaves no contest QSO: 0.
    c.insert("contest QSO window under its entry", {[&registry, list = loaded(kinds::ContestQso)] {
                                                        registry.run("cmContest");
                                                        run(loadedOf(kinds::Contest), "cmQso");
                                                        run(list(), "cmNew");
                                                    },
                                                    loaded(kinds::ContestQso),
                                                    "",
                                                    {},
                                                    ui::Answer::Ok,
                                                    "SELECT count(*) FROM [Contest Qso]",
                                                    "0"});
    c.insert("cluster window under its spot dialog", {[&registry, w = shared(kinds::TNCtelnet)] {
                                                          registry.run("cmDXClusterTelnet");
                                                          run(w(), "cmDX");
                                                      },
                                                      shared(kinds::TNCtelnet),
                                                      "",
                                                      {},
                                                      ui::Answer::Ok,
                                                      kLogRows,
                                                      "2"});
    c.insert("main window under the station window",
             {[&registry] { registry.run("cmUtente"); }, main, "", {}, ui::Answer::Ok, kLogRows, "2"});
    return c;
}

}  // namespace

class TestCloseUnderMessage : public QObject {
    Q_OBJECT

    test::RunningProgram program;
    test::Seams& seams = program.seams;

private slots:
    // Each row starts a fresh program with the fixture, so counts such as "2" hold for every row.
    void init() { program.start(kFixture); }
    void cleanup() { program.stop(); }

    // One row per case and way of closing.
    void closeWaitsForTheAnswer_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("way");
        const QHash<QString, Case> all = cases();
        QStringList names = all.keys();
        // QHash order is unspecified, so the names are sorted for a stable row order.
        names.sort();
        for (const QString& name : names) {
            // Only windows with a close key get a press row.
            if (!all[name].closeKey.isEmpty())
                QTest::newRow(qPrintable(name + ", close key pressed")) << name << QStringLiteral("press");
            QTest::newRow(qPrintable(name + ", queued close")) << name << QStringLiteral("close");
            QTest::newRow(qPrintable(name + ", close box")) << name << QStringLiteral("close box");
            // Only cases that set unload get an unload row.
            if (all[name].unload)
                QTest::newRow(qPrintable(name + ", unloaded by another window")) << name << QStringLiteral("unload");
        }
    }
    void closeWaitsForTheAnswer()
    {
        QFETCH(QString, window);
        QFETCH(QString, way);
        const Case c = cases().value(window);
        const QString db = seams.folder->dbPath();
        // ask is handed over as whileUp and answered as answerWhen below; lateAnswers is read
        // after the run.
        test::RunningMessages running(*seams.messages);
        // Set before the message can appear.
        seams.messages->answer(c.answer);
        // Timers and modal hooks are parented here, so anything still waiting dies with the test
        // function.
        QObject scope;  // what is left waiting goes with the test
        QPointer<QWidget> target, modal;
        bool modalCame = false;
        // Shared, because the button connection and the queued calls hold it by value and may
        // outlive this frame.
        auto asked = std::make_shared<bool>(false);
        bool found = false, upWhenAnswered = false;
        // Stays empty until the 150 ms check has run, so QTRY_VERIFY waits for that check.
        std::optional<bool> upAfter;  // a moment after the answer, for a close box
        const auto ask = [&] {
            target = c.window();
            found = target;
            askToClose(target, way, c.closeKey, c.unload, asked);
            if (way != "close box") return;
            // 150 ms after the close-box request, this records whether the window is still up. If
            // the window is itself modal, its close box now ends its modal loop so the test can
            // finish.
            QTimer::singleShot(150, &scope, [&] {
                upAfter = target && target->isVisible();
                // A modal window the message blocked ends by its close box now.
                if (target && ui::runsModally(target)) test::windowManagerClose(target);
            });
        };
        // False until the request has been handled. At that moment the window must still be
        // visible, or it closed under its message.
        const auto answered = [&] {
            if (!*asked) return false;
            upWhenAnswered = target && target->isVisible();
            return true;
        };
        // No message means a modal dialog. When it comes up, the close is asked, and the dialog
        // closes as the answer once asked holds, or after five seconds.
        if (c.message.isEmpty()) {
            test::whenModal(&scope, [&](QWidget* up) {
                modal = up;
                modalCame = modal;
                ask();
                whenReady(&scope, answered, [&] {
                    if (modal) modal->close();
                });
            });
        } else {
            running.whileUp = ask;
            running.answerWhen = answered;
        }
        // Returns only after the message or dialog has gone and the command has ended.
        c.run();
        if (c.message.isEmpty()) {
            QVERIFY2(modalCame, "no modal dialog came");
            QVERIFY(seams.messages->shown.isEmpty());
        } else {
            // Exactly one message, the case's own; a second would mean the close brought another.
            QCOMPARE(seams.messages->shown.size(), 1);
            QVERIFY2(seams.messages->shown[0].text.startsWith(c.message), qPrintable(seams.messages->shown[0].text));
            QCOMPARE(running.lateAnswers, 0);
        }
        QVERIFY2(found, "no window to close");
        QVERIFY2(*asked, "the close was not asked while the message was up");
        QVERIFY2(upWhenAnswered, "closed under its message");
        if (way == "close box") {
            // Waits for the 150 ms check: the close box must have done nothing, so the window
            // stays up.
            QTRY_VERIFY(upAfter.has_value());
            QVERIFY2(*upAfter, "closed by a close box pressed while it was blocked");
        } else {
            // For the other ways, the close asked during the message must take effect after the
            // answer.
            QTRY_VERIFY2(!target || !target->isVisible(), "not closed after the answer");
        }
        // The answer still counts: the log shows its effect, and the file is intact.
        QCOMPARE(fileValue(db, c.effectSql), c.expected);
        QCOMPARE(fileValue(db, "PRAGMA integrity_check"), QString("ok"));
    }
};

VESK_TEST_MAIN(TestCloseUnderMessage)
#include "tst_closeundermessage.moc"
