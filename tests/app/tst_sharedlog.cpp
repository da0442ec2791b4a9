// The log shared with other programs: a lock held by another connection,
// another program writing while windows are open, a second Vesk on the same
// folder, a compaction while the file is open elsewhere. Runs under the program's own application object, so that an
// error a handler lets out meets the same guard as in the program.
#include "app/DbUtilities.h"
#include "app/Vesk.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "common/WorkedGrid.h"
#include "contest/Contest.h"
#include "contest/ContestKinds.h"
#include "contest/ContestQso.h"
#include "contest/ContestQsoModel.h"
#include "log/LogForm.h"
#include "log/OldQsoForm.h"
#include "maps/MappaSquare.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowRegistry.h"
#include "stats/AwardWindow.h"
#include "stats/Awards.h"
#include "support/LoadedProgram.h"
#include "support/OtherProgram.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"
#include "tables/TabellaPrefissi.h"
#include "ui_LogForm.h"
#include "ui_TabellaPrefissi.h"

#include <sqlite3.h>
#include <QHeaderView>
#include <QListWidget>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <cstdio>
#include <thread>

using namespace vesk;

namespace {

// This test program run again as a helper process that holds something on a
// file until it is killed: the folder lock of another Vesk, the log open, or
// a read of the log under way.
int runHelper(const char* what, const char* path)
{
    QLockFile lock(QString::fromLocal8Bit(path));
    sqlite3* h = nullptr;
    if (std::strcmp(what, "--hold-lock") == 0) {
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0)) return 2;
    } else {
        if (sqlite3_open_v2(path, &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 2;
        const char* read = std::strcmp(what, "--hold-read") == 0 ? "BEGIN; SELECT count(*) FROM Log;"
                                                                 : "SELECT count(*) FROM sqlite_master";
        if (sqlite3_exec(h, read, nullptr, nullptr, nullptr) != SQLITE_OK) return 2;
    }
    std::puts("ready");
    std::fflush(stdout);
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

class Helper {
public:
    Helper(const QString& what, const QString& path)
    {
        process_.start(QCoreApplication::applicationFilePath(), {what, path});
        ready_ = process_.waitForReadyRead(10000) && process_.readAll().startsWith("ready");
    }
    ~Helper() { kill(); }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;
    bool ready() const { return ready_; }
    // Ends it as a crash would: nothing of its own cleans up.
    void kill()
    {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(10000);
    }

private:
    QProcess process_;
    bool ready_ = false;
};

QStringList folderFiles(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The sqlite3 program running one statement on the log, with the busy
// timeout of three seconds another program would give itself. What it says
// on failure ("database is locked"), or "" when the statement ran.
QString sqlite3Runs(const QString& log, const QString& sql)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (program.isEmpty()) return QStringLiteral("no sqlite3 program (tools/deps.sh installs it)");
    QProcess p;
    p.start(program, {QStringLiteral("-bail"), QStringLiteral("-cmd"), QStringLiteral(".timeout 3000"), log, sql});
    if (!p.waitForFinished(20000)) return QStringLiteral("sqlite3 did not end");
    const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return err.isEmpty() ? "sqlite3 failed" : err;
    return err;
}

// 300 QSOs: one in three with IK2AAA in JN45, the others each with a call of its own.
const int kQsos = 300;
void addQsos()
{
    db::Transaction tx(*MainDatabase);
    for (int i = 1; i <= kQsos; ++i) {
        const bool aaa = i % 3 == 0;
        MainDatabase->execute(
            QStringLiteral("INSERT INTO Log (QsoNr,DataQso,Call,Banda,Locator,Country,Prefisso,[Zona CQ],[Zona ITU],"
                           "Continente,Modo,Frequenza,QrkDato) VALUES (%1,'2024-%2-%3 10:%4:00','%5','  2 m','%6',"
                           "'I','IK2',15,28,'EU','SSB',144.3,'59')")
                .arg(i)
                .arg(1 + i % 5, 2, 10, QChar('0'))
                .arg(1 + i % 28, 2, 10, QChar('0'))
                .arg(i % 60, 2, 10, QChar('0'))
                .arg(aaa ? QStringLiteral("IK2AAA") : QStringLiteral("I%1XX").arg(i))
                .arg(aaa ? QStringLiteral("JN45LL") : QStringLiteral("JN61FW")),
            true);
    }
    MainDatabase->execute(
        "INSERT INTO Contest (DataContest,Banda,Nome,Call,Locator) VALUES "
        "('2024-05-04 00:00:00','  2 m','Marconi','IK2XYZ','JN61FW'),"
        "('2024-06-01 00:00:00','  2 m','Field Day','IK2XYZ','JN61FW')",
        true);
    MainDatabase->execute("INSERT INTO NoteHelp (TipoNota,Nota) VALUES ('IOTA','EU-001'),('SOTA','I/LO-001')", true);
    for (int i = 1; i <= 150; ++i)
        MainDatabase->execute(QStringLiteral("INSERT INTO [Contest Qso] (DataContest,Banda,ProgrDato,Qtr,Call,Giorno,"
                                             "QrkDato,QrkRicevuto,ProgrRicevuto,Locator,Modo,Qrb,Punti) VALUES "
                                             "('2024-05-04 00:00:00','  2 m',%1,'10:00','I%1C',4,59,59,%1,'JN45LL',"
                                             "'SSB',484,484)")
                                  .arg(i),
                              true);
    tx.commit();
}

// A QSO another program adds on the last evening of the year, at that time:
// IK2AAA in JN45, the newest of the log.
QString otherQso(const char* time)
{
    return QStringLiteral(
               "INSERT INTO Log (DataQso,Call,Banda,Locator,Country,Prefisso,\"Zona CQ\",\"Zona ITU\",Continente,"
               "Modo,QslDaInviare,QslRicevuta,QslInviata) VALUES ('2024-12-31 %1','IK2AAA','  2 m','JN45LL','I',"
               "'IK2',15,28,'EU','SSB',0,0,0)")
        .arg(QLatin1String(time));
}

}  // namespace

class TestSharedLog : public QObject {
    Q_OBJECT

    test::LoadedProgram program;
    test::Seams& seams = program.seams;
    std::unique_ptr<test::TempProgramFolder>& folder = seams.folder;
    std::unique_ptr<ui::ScriptedMessages>& messages = seams.messages;
    std::unique_ptr<Vesk>& main = program.mainWindow;

    QString lockedText() const
    {
        return QStringLiteral("Il log è in uso da un altro programma (%1). Riprovare fra poco.")
            .arg(QDir::toNativeSeparators(folder->dbPath()));
    }

private slots:
    void init() { program.start(); }
    void cleanup() { program.stop(); }

    // ---- a lock held by another program ----

    void menuCommandsUnderALock_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("kind");  // the window the command opens
        QTest::newRow("Log") << "cmLog" << kinds::Log;
        QTest::newRow("Contest") << "cmContest" << kinds::Contest;
        QTest::newRow("Worked by band") << "cmHrd" << kinds::Hrd;
        QTest::newRow("Old Qso") << "cmOldQso" << kinds::OldQso;
        QTest::newRow("Country table") << "cmCountry" << kinds::TabellaCountry;
        QTest::newRow("Provinces table") << "cmProvincie" << kinds::TabellaProvincie;
        QTest::newRow("Notes table") << "cmNoteHelp" << kinds::TabellaNote;
    }
    // The command says the log is busy and changes nothing; the program goes
    // on and the same command works once the other program lets go.
    void menuCommandsUnderALock()
    {
        QFETCH(QString, action);
        QFETCH(QString, kind);
        auto& windows = ui::WindowRegistry::instance();
        test::OtherProgram other(folder->dbPath());
        QVERIFY(other.exec("BEGIN EXCLUSIVE"));

        main->action(action)->trigger();

        QCOMPARE(messages->texts(), QStringList{lockedText()});
        QCOMPARE(messages->shown.front().icon, ui::Icon::Critical);
        QCOMPARE(seams.ended, 0);
        QVERIFY(MainDatabase && MainDatabase->isOpen());

        QVERIFY(other.exec("ROLLBACK"));
        messages->shown.clear();
        messages->answer(ui::Answer::Cancel);
        main->action(action)->trigger();
        QVERIFY2(messages->shown.isEmpty(), qPrintable(messages->texts().join('\n')));
        QVERIFY(windows.isOpen(kind));
    }

    // A log window's own command under the lock, clicked: the message, the
    // window stays, and so does what was typed in another window.
    void logWindowCommandUnderALock()
    {
        MainDatabase->execute(
            "INSERT INTO Log (QsoNr, DataQso, Call, Banda) VALUES "
            "(1, '2024-01-01 10:00:00', 'I1AAA', ' 2 m'), (2, '2024-01-02 10:00:00', 'I1BBB', ' 2 m')");
        main->action("cmLog")->trigger();
        auto* typing = qobject_cast<LogForm*>(LogWindow.data());
        main->action("cmLog")->trigger();
        auto* log = qobject_cast<LogForm*>(LogWindow.data());
        QVERIFY(typing && log && typing != log);
        typing->ui->Note->setPlainText("scritto a mano");
        log->show();
        QVERIFY(QTest::qWaitForWindowExposed(log));
        auto* first = qobject_cast<QToolButton*>(log->ui->Toolbar1->widgetForAction(log->ui->cmFirst));
        QVERIFY(first);
        QCOMPARE(log->ui->QsoNr->text(), QString("2"));
        test::OtherProgram other(folder->dbPath());
        QVERIFY(other.exec("BEGIN EXCLUSIVE"));

        QTest::mouseClick(first, Qt::LeftButton);

        QCOMPARE(messages->texts(), QStringList{lockedText()});
        QVERIFY(!first->isDown());
        QCOMPARE(seams.ended, 0);
        QVERIFY(log->isVisible());
        QCOMPARE(typing->ui->Note->toPlainText(), QString("scritto a mano"));

        QVERIFY(other.exec("ROLLBACK"));
        messages->shown.clear();
        QTest::mouseClick(first, Qt::LeftButton);
        QVERIFY(messages->shown.isEmpty());
        QCOMPARE(log->ui->QsoNr->text(), QString("1"));
        QCOMPARE(log->ui->CallQso->text(), QString("I1AAA"));
    }

    // ---- another program writing while windows are open ----

    void otherProgramWritesWhileWindowsAreOpen_data()
    {
        QTest::addColumn<QString>("window");
        for (const char* w : {"Log",
                              "Log, list view",
                              "Previous QSOs",
                              "Previous QSOs by square",
                              "SField",
                              "SSQuare",
                              "SPrefissi",
                              "SContinenti",
                              "SZone",
                              "SCountry",
                              "SProvincie",
                              "SNote",
                              "Square map",
                              "Worked by band",
                              "Worked by mode",
                              "Contest",
                              "Contest QSO list",
                              "Prefix table",
                              "Country table",
                              "Provinces table",
                              "Notes table",
                              "Station settings"})
            QTest::newRow(w) << w;
    }
    // While Vesk waits for the operator, whatever windows are open, another
    // program writes the log within its busy timeout; the windows go on, and
    // treat its QSO as one another window of Vesk added.
    void otherProgramWritesWhileWindowsAreOpen()
    {
        QFETCH(QString, window);
        addQsos();
        auto& windows = ui::WindowRegistry::instance();
        const QString log = folder->dbPath();
        // Before the window's own work, and again after it.
        auto otherProgramWrites = [&](const char* time) {
            const QString said = sqlite3Runs(log, otherQso(time));
            QVERIFY2(said.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(time), said)));
        };
        auto stored = [&] { return test::fileRows(log, "SELECT count(*) FROM Log").value(0).toInt(); };
        auto openLog = [&] {
            main->action("cmLog")->trigger();
            return qobject_cast<LogForm*>(LogWindow.data());
        };
        auto settle = [] { QTest::qWait(20); };

        if (window == "Log" || window == "Log, list view") {
            LogForm* w = openLog();
            QVERIFY(w);
            w->buttonClick("cmPrevious");
            if (window == "Log, list view") w->ui->cmVista->trigger();
            settle();
            otherProgramWrites("23:00:00");
            if (window == "Log, list view") {
                QCOMPARE(w->DataLog->rowCount(), kQsos);
                w->ui->cmVista->trigger();
            }
            // Moves: the other program's QSO waits for the next opening, as
            // one saved by another log window does.
            w->buttonClick("cmFirst");
            w->buttonClick("cmNext");
            const QStringList newest =
                test::fileRows(log, "SELECT QsoNr FROM Log WHERE QsoNr<=300 ORDER BY DataQso DESC,QsoNr DESC LIMIT 2");
            w->buttonClick("cmLast");
            QCOMPARE(w->ui->QsoNr->text(), newest.value(0));
            w->buttonClick("cmPrevious");
            QCOMPARE(w->ui->QsoNr->text(), newest.value(1));
            // The list reads the log again: the newest QSO first.
            w->ui->cmVista->trigger();
            QCOMPARE(w->DataLog->rowCount(), kQsos + 1);
            QCOMPARE(w->DataLog->fieldValue(0, "QsoNr").toInt(), kQsos + 1);
            w->ui->cmVista->trigger();
            // Its own Insert.
            w->buttonClick("cmClear");
            w->ui->DataQso->setDate(QDate(2025, 1, 2));
            w->ui->Qtr->setText("10:00");
            w->ui->CallQso->setText("K1ABC");
            w->buttonClick("cmInsert");
            QCOMPARE(stored(), kQsos + 2);
            w->buttonClick("cmLast");
            QCOMPARE(w->ui->CallQso->text(), QString("K1ABC"));
        } else if (window.startsWith("Previous QSOs")) {
            const bool square = window.endsWith("square");
            LogForm* typing = openLog();
            QVERIFY(typing);
            auto* w =
                qobject_cast<PreviousQsoWindow*>(windows.showShared(square ? kinds::OldQsoLocator : kinds::OldQso));
            QVERIFY(w);
            auto type = [&] {
                QLineEdit* box = square ? typing->ui->Locator : typing->ui->CallQso;
                box->clear();
                box->setText(square ? "JN45LL" : "IK2AAA");
                settle();
                return w->DataLog->rowCount();
            };
            typing->buttonClick("cmClear");
            typing->ui->Banda->setCurrentIndex(typing->ui->Banda->findText("  2 m"));
            QCOMPARE(type(), kQsos / 3);
            otherProgramWrites("23:00:00");
            // Typed again: the other program's QSO is listed.
            QCOMPARE(type(), kQsos / 3 + 1);
        } else if (window.startsWith('S') && window != "Square map" && window != "Station settings") {
            SelectionFilter.clear();
            auto* w = qobject_cast<AwardWindow*>(windows.showNew(window));
            QVERIFY(w);
            settle();
            otherProgramWrites("23:00:00");
            w->load();
        } else if (window == "Square map") {
            auto* w = qobject_cast<MappaSquare*>(windows.showNew(kinds::MappaSquare));
            QVERIFY(w);
            settle();
            otherProgramWrites("23:00:00");
            w->cmOnlySquare->trigger();
        } else if (window.startsWith("Worked")) {
            QWidget* w = windows.showShared(window.endsWith("band") ? kinds::Hrd : kinds::HrdMode);
            auto* grid = dynamic_cast<WorkedGrid*>(w);
            QVERIFY(grid);
            grid->setCall("IK2AAA");
            grid->setLocator("JN45LL");
            grid->cmSearch_Click();
            settle();
            otherProgramWrites("23:00:00");
            grid->setCall("I3XX");
            grid->cmSearch_Click();
        } else if (window == "Contest") {
            auto* w = qobject_cast<Contest*>(windows.showNew(kinds::Contest));
            QVERIFY(w);
            w->buttonClick("cmFirst");
            settle();
            otherProgramWrites("23:00:00");
            w->buttonClick("cmNext");
            w->buttonClick("cmPrevious");
            QVERIFY(w->isShowing());
        } else if (window == "Contest QSO list") {
            ContestDate = "04/05/2024";
            ContestBanda = "  2 m";
            ContestNome = "Marconi";
            ContestLocator = "JN61FW";
            auto* w = qobject_cast<ContestQso*>(windows.showNew(kinds::ContestQso));
            QVERIFY(w);
            settle();
            otherProgramWrites("23:00:00");
            QCOMPARE(w->Data1->rowCount(), 150);
            w->Data1->reload();
            QCOMPARE(w->Data1->fieldValue(149, "Call").toString(), QString("I150C"));
        } else if (window == "Prefix table") {
            main->action("cmPrefissi")->trigger();
            auto* w = qobject_cast<TabellaPrefissi*>(windows.shared(kinds::TabellaPrefissi));
            QVERIFY(w);
            const int rows = w->Data1->rowCount();
            settle();
            otherProgramWrites("23:00:00");
            emit w->Spread1->horizontalHeader()->sectionClicked(1);
            QCOMPARE(w->Data1->rowCount(), rows);
        } else if (window.endsWith("table")) {
            const QString kind = window.startsWith("Country")     ? kinds::TabellaCountry
                                 : window.startsWith("Provinces") ? kinds::TabellaProvincie
                                                                  : kinds::TabellaNote;
            QWidget* w = windows.showShared(kind);
            QVERIFY(w);
            settle();
            otherProgramWrites("23:00:00");
            auto* list = w->findChild<QListWidget*>();
            QVERIFY(list && list->count() > 0);
            list->setCurrentRow(list->count() - 1);
        } else if (window == "Station settings") {
            // A modal window: the other program writes while it waits.
            bool shown = false;
            ui::setModalHandler([&](QWidget* w) {
                shown = true;
                w->show();
                settle();
                otherProgramWrites("23:00:00");
                w->close();
            });
            main->action("cmUtente")->trigger();
            ui::setModalHandler({});
            QVERIFY(shown);
        }
        QVERIFY2(messages->shown.isEmpty(), qPrintable(messages->texts().join('\n')));
        QCOMPARE(seams.ended, 0);
        // The window's own work held the log no longer either.
        settle();
        otherProgramWrites("23:30:00");
    }

    void otherProgramWritesUnderAMessage_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Log window, Delete") << "delete qso";
        QTest::newRow("Prefix table, prefix present") << "prefix present";
    }
    // A command that has read the log asks the operator: while its message is
    // up, another program writes the log within its busy timeout; once it is
    // answered, the command goes on and what it writes is on the disk at once.
    void otherProgramWritesUnderAMessage()
    {
        QFETCH(QString, command);
        addQsos();
        const QString log = folder->dbPath();
        struct Asking : ui::MessageService {
            std::function<void()> whileUp;
            QStringList texts;
            ui::Answer show(const QString& text, ui::Buttons, ui::Icon, const QString&) override
            {
                texts << text;
                whileUp();
                return ui::Answer::Yes;
            }
        } asking;
        int written = 0;
        asking.whileUp = [&] {
            const QString said = sqlite3Runs(log, otherQso("23:00:00"));
            QVERIFY2(said.isEmpty(), qPrintable(said));
            ++written;
        };
        auto stored = [&] { return test::fileRows(log, "SELECT count(*) FROM Log").value(0).toInt(); };

        if (command == "delete qso") {
            main->action("cmLog")->trigger();
            auto* w = qobject_cast<LogForm*>(LogWindow.data());
            QVERIFY(w);
            w->ui->cmPrevious->trigger();
            const QString shown = w->ui->QsoNr->text();
            ui::setMessageService(&asking);
            w->ui->cmDelete->trigger();
            ui::setMessageService(messages.get());
            QCOMPARE(asking.texts, QStringList{"Confermi l'operazione ?"});
            QCOMPARE(test::fileRows(log, "SELECT count(*) FROM Log WHERE QsoNr=" + shown), QStringList{"0"});
            QCOMPARE(stored(), kQsos);
        } else {
            main->action("cmPrefissi")->trigger();
            auto* w = qobject_cast<TabellaPrefissi*>(ui::WindowRegistry::instance().shared(kinds::TabellaPrefissi));
            QVERIFY(w);
            QVERIFY(w->Data1->rowCount() > 0);
            w->ui->Codice->setText(w->Data1->index(0, 0).data().toString());
            w->ui->ZonaCQ->setText("15");
            w->ui->ZonaITU->setText("28");
            w->ui->Continente->setText("EU");
            ui::setMessageService(&asking);
            w->button("cmInsert")->trigger();
            ui::setMessageService(messages.get());
            QCOMPARE(asking.texts, QStringList{"Prefisso gia' caricato"});
            QCOMPARE(stored(), kQsos + 1);
        }
        QCOMPARE(written, 1);
        QVERIFY2(messages->shown.isEmpty(), qPrintable(messages->texts().join('\n')));
        QCOMPARE(seams.ended, 0);
    }

    // Any error a handler lets out, not only the database's, stops at the
    // guard of its connection: a real click, its message once, the button up.
    void handlerErrorsStopAtTheGuard()
    {
        QPushButton button(QStringLiteral("Prova"));
        int clicks = 0;
        ui::connectGuarded(&button, &QPushButton::clicked, &button, [&] {
            ++clicks;
            throw std::runtime_error("guasto");
        });
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 2);
        QVERIFY(!button.isDown());
        QCOMPARE(messages->texts(), QStringList({"Errore imprevisto: guasto", "Errore imprevisto: guasto"}));
    }

    // ---- one Vesk per folder ----

    void secondVeskOnTheFolderIsRefused()
    {
        {
            Vesk second;
            QVERIFY(!second.load(folder->path()));
        }
        QCOMPARE(
            messages->texts(),
            QStringList{QStringLiteral("Vesk è già aperto su questa cartella (%1). Si può usare una sola copia del "
                                       "programma per cartella: usare la finestra già aperta.")
                            .arg(QDir::toNativeSeparators(folder->path()))});
        // The first goes on with its log.
        QVERIFY(MainDatabase && MainDatabase->isOpen() && LogTable);
        LogTable->moveFirst();

        // Once the first has closed, the folder is free.
        QVERIFY(main->close());
        main.reset();
        messages->shown.clear();
        Vesk again;
        QVERIFY(again.load(folder->path()));
        QVERIFY(messages->shown.isEmpty());
    }

    void anotherProcessHoldsTheFolder()
    {
        QVERIFY(main->close());
        main.reset();
        Helper other("--hold-lock", folder->file("VESK.MDB-lock"));
        QVERIFY(other.ready());
        {
            Vesk second;
            QVERIFY(!second.load(folder->path()));
            QCOMPARE(messages->shown.size(), 1);
            QVERIFY(!MainDatabase);
        }
        // A Vesk that ended without letting go (killed, crashed) holds nothing.
        other.kill();
        QVERIFY(QFile::exists(folder->file("VESK.MDB-lock")));
        messages->shown.clear();
        Vesk after;
        QVERIFY(after.load(folder->path()));
        QVERIFY(messages->shown.isEmpty());
    }

    // ---- compaction ----

    // A program that has the log open does not stop the compaction: the log
    // stays the file it has open. One that holds a read of it for longer
    // than the compaction waits does: the compaction says so and leaves the
    // log as it was; once the read is over it goes through.
    void compactionBesideOtherPrograms_data()
    {
        QTest::addColumn<QString>("hold");
        QTest::addColumn<bool>("compacts");
        QTest::newRow("log open") << "--hold-open" << true;
        QTest::newRow("read under way") << "--hold-read" << false;
    }
    void compactionBesideOtherPrograms()
    {
        QFETCH(QString, hold);
        QFETCH(bool, compacts);
        const QStringList before = folderFiles(folder->path());
        const QByteArray log = test::readAll(folder->dbPath());
        const QStringList rows = test::fileRows(folder->dbPath(), "SELECT QsoNr, Call FROM Log ORDER BY QsoNr");
        Helper other(hold, folder->dbPath());
        QVERIFY(other.ready());

        main->runMenu("cmCompatta");

        QCOMPARE(seams.ended, 0);
        QVERIFY(MainDatabase && !MainDatabase->isSuspended());
        LogTable->moveFirst();
        if (compacts) {
            QVERIFY2(messages->shown.isEmpty(), qPrintable(messages->texts().join('\n')));
            QCOMPARE(test::fileRows(folder->file("VESK.BAK"), "SELECT QsoNr, Call FROM Log ORDER BY QsoNr"), rows);
        } else {
            QCOMPARE(messages->shown.size(), 1);
            QCOMPARE(messages->shown.front().title, QString("Compact Database"));
            QCOMPARE(messages->shown.front().text,
                     QStringLiteral("Compattazione non eseguita: il log (%1) è aperto da un altro programma. Chiudere "
                                    "l'altro programma e riprovare.")
                         .arg(QDir::toNativeSeparators(folder->dbPath())));
            QCOMPARE(folderFiles(folder->path()), before);
            QCOMPARE(test::readAll(folder->dbPath()), log);
            other.kill();
            messages->shown.clear();
            main->runMenu("cmCompatta");
            QVERIFY2(messages->shown.isEmpty(), qPrintable(messages->texts().join('\n')));
            QVERIFY(QFile::exists(folder->file("VESK.BAK")));
        }
        QCOMPARE(test::fileRows(folder->dbPath(), "SELECT QsoNr, Call FROM Log ORDER BY QsoNr"), rows);
        QVERIFY(!QFile::exists(folder->file("VESKNEW.MDB")));
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && (std::strcmp(argv[1], "--hold-lock") == 0 || std::strcmp(argv[1], "--hold-open") == 0 ||
                      std::strcmp(argv[1], "--hold-read") == 0))
        return runHelper(argv[1], argv[2]);
    ui::GuardedApplication app(argc, argv);
    test::failOnEscapedErrors();
    TestSharedLog test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sharedlog.moc"
