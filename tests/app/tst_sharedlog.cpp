// The log shared with other programs: a lock held by another connection, a
// second Vesk on the same folder, a compaction while the file is open
// elsewhere. Runs under the program's own application object, so that an
// error a handler lets out meets the same guard as in the program.
#include "app/DbUtilities.h"
#include "app/Registrations.h"
#include "app/Vesk.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "log/LogForm.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowRegistry.h"
#include "support/Seams.h"
#include "ui_LogForm.h"

#include <sqlite3.h>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <cstdio>
#include <thread>

using namespace vesk;

namespace {

// Another program on the log: a second SQLite connection.
class OtherProgram {
public:
    explicit OtherProgram(const QString& path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &h_, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~OtherProgram() { sqlite3_close(h_); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;
    bool exec(const char* sql) { return sqlite3_exec(h_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    sqlite3* h_ = nullptr;
};

// This test program run again as a helper process that holds something on a
// file until it is killed: the folder lock of another Vesk, or the log open.
int runHelper(const char* what, const char* path)
{
    QLockFile lock(QString::fromLocal8Bit(path));
    sqlite3* h = nullptr;
    if (std::strcmp(what, "--hold-lock") == 0) {
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0)) return 2;
    } else {
        if (sqlite3_open_v2(path, &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 2;
        if (sqlite3_exec(h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) return 2;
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

}  // namespace

class TestSharedLog : public QObject {
    Q_OBJECT

    test::Seams seams;
    std::unique_ptr<test::TempProgramFolder>& folder = seams.folder;
    std::unique_ptr<ui::ScriptedMessages>& messages = seams.messages;
    std::unique_ptr<Vesk> main;

    QString lockedText() const
    {
        return QStringLiteral("Il log è in uso da un altro programma (%1). Riprovare fra poco.")
            .arg(QDir::toNativeSeparators(folder->dbPath()));
    }

private slots:
    void init()
    {
        seams.install({test::TempProgramFolder::Starter, {}, {}, false});
        registerAll();
        main = std::make_unique<Vesk>();
        QVERIFY(main->load(folder->path()));
        QVERIFY(messages->shown.isEmpty());
    }
    void cleanup()
    {
        main.reset();
        seams.remove();
    }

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
        OtherProgram other(folder->dbPath());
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
        OtherProgram other(folder->dbPath());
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

    // ---- file swaps ----

    void compactionWaitsForOtherPrograms()
    {
        const QStringList before = folderFiles(folder->path());
        const QByteArray log = [&] {
            QFile f(folder->dbPath());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        Helper other("--hold-open", folder->dbPath());
        QVERIFY(other.ready());

        main->runMenu("cmCompatta");

        QCOMPARE(messages->shown.size(), 1);
        QCOMPARE(messages->shown.front().title, QString("Compact Database"));
        QCOMPARE(messages->shown.front().text,
                 QStringLiteral("Compattazione non eseguita: il log (%1) è aperto da un altro programma. Chiudere "
                                "l'altro programma e riprovare.")
                     .arg(QDir::toNativeSeparators(folder->dbPath())));
        QCOMPARE(seams.ended, 0);
        QCOMPARE(folderFiles(folder->path()), before);
        QFile f(folder->dbPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), log);
        // The log goes on.
        QVERIFY(MainDatabase && !MainDatabase->isSuspended());
        LogTable->moveFirst();

        other.kill();
        messages->shown.clear();
        main->runMenu("cmCompatta");
        QVERIFY2(messages->shown.isEmpty(), qPrintable(messages->texts().join('\n')));
        QVERIFY(QFile::exists(folder->file("VESK.BAK")));
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && (std::strcmp(argv[1], "--hold-lock") == 0 || std::strcmp(argv[1], "--hold-open") == 0))
        return runHelper(argv[1], argv[2]);
    ui::GuardedApplication app(argc, argv);
    TestSharedLog test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sharedlog.moc"
