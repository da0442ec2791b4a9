// The main window: start-up (its failures, the leftovers of killed writes,
// a lock file of another folder), menus, shut-down, saved desktop.
#include "app/Registrations.h"
#include "app/Vesk.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "log/LogForm.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Registry.h"
#include "platform/ui/WindowRegistry.h"
#include "stats/worked/WorkedGrids.h"
#include "support/KeyScript.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"
#include "support/WindowKeys.h"
#include "ui_Vesk.h"

#include <sqlite3.h>
#include <QLineEdit>
#include <QLockFile>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace vesk;

namespace {

// Names of TestWindows in the order their close was accepted. It lives at file scope, so init must
// clear it before each test.
QStringList closedOrder;
// Names of TestWindows each time Qt makes one visible. A show of a window that is already visible
// adds no entry.
QStringList shownKinds;

// A window that records its closing and may refuse it.
class TestWindow : public QWidget {
public:
    // The object name is the kind, so findChild and the failure texts can name the window.
    explicit TestWindow(const QString& name) : name_(name) { setObjectName(name); }
    // While true, closeEvent ignores the event, so the close fails and nothing is recorded in
    // closedOrder.
    bool refuse = false;

protected:
    // The name is recorded only on the accepting path, so closedOrder lists just the windows that
    // really closed, in the order they closed.
    void closeEvent(QCloseEvent* e) override
    {
        if (refuse) {
            e->ignore();
            return;
        }
        closedOrder << name_;
        e->accept();
    }
    void showEvent(QShowEvent*) override { shownKinds << name_; }

private:
    QString name_;
};

// Registers, for every desktop code the registry lists, a factory that builds a TestWindow named
// after that kind. Shows and closes then land in shownKinds and closedOrder instead of opening
// real windows. The kind is copied into the lambda because the loop's reference does not outlive
// the loop.
void registerTestKinds()
{
    for (const ui::DesktopCode& c : ui::Registry::instance().desktopCodes()) {
        const QString kind = c.kind;
        ui::WindowRegistry::instance().registerKind(kind, [kind] { return new TestWindow(kind); });
    }
}

// Opens the database file with sqlite directly, runs one statement and closes it. The return codes
// are not checked, so only the test's later comparisons show whether the statement took effect.
void execSql(const QString& path, const char* sql)
{
    sqlite3* h = nullptr;
    sqlite3_open(path.toUtf8().constData(), &h);
    sqlite3_exec(h, sql, nullptr, nullptr, nullptr);
    sqlite3_close(h);
}

// Captions as shown, access-key marks left out.
QStringList menuTexts(const QList<QAction*>& actions)
{
    QStringList out;
    // A separator becomes "-" so the expected lists can place it, and every '&' is dropped so
    // captions compare without their access-key marks.
    for (QAction* a : actions) out << (a->isSeparator() ? QStringLiteral("-") : QString(a->text()).remove(u'&'));
    return out;
}

}  // namespace

// Each slot runs against a new temporary program folder and scripted message boxes; init installs
// them and cleanup removes them.
class TestVesk : public QObject {
    Q_OBJECT

    test::Seams seams;
    // These are references to the members of seams, so they follow whatever install puts there and
    // are usable only between init and cleanup.
    std::unique_ptr<test::TempProgramFolder>& folder = seams.folder;
    std::unique_ptr<ui::ScriptedMessages>& messages = seams.messages;

private slots:
    void init()
    {
        seams.install({test::TempProgramFolder::Starter, {}, {}, false});
        // Both lists are file-scope, so without this one test's shows and closes would carry into
        // the next test.
        closedOrder.clear();
        shownKinds.clear();
        // The subsystems' commands and desktop codes, without their windows:
        // test windows stand in for them.
        registerAll();
        ui::WindowRegistry::instance().reset();
    }
    // Removing the seams after each slot gives the next slot its own folder and an empty message
    // list.
    void cleanup() { seams.remove(); }

    void startUpOpensTheSharedTables()
    {
        // Seeds the User row and a Log setting so the test can see load copy them into the shared
        // globals.
        execSql(folder->dbPath(), "UPDATE User SET Locator='JN45LL'");
        settings::save("Log", "ManagerZorvik", "C:\\qsl\\mgr.txt");
        Vesk w;
        QVERIFY(w.load(folder->path()));
        QCOMPARE(ProgramFolder, folder->path());
        QVERIFY(MainDatabase && MainDatabase->isOpen());
        QCOMPARE(StationLocator, QString("JN45LL"));
        QCOMPARE(ManagerListPath, QString("C:\\qsl\\mgr.txt"));
        // Prefissi is opened on PrimaryKey while Log and User are opened with no index; the loop
        // below expects PrimaryKey on the remaining six tables.
        QCOMPARE(PrefissiTable->index(), QString("PrimaryKey"));
        QCOMPARE(LogTable->index(), QString());
        QCOMPARE(UserTable->index(), QString());
        // Each pointer must be non-null and must have its index set to PrimaryKey.
        for (auto* t : {&ContestTable, &CountryTable, &ProvincieTable, &NoteHelpTable, &UserRTXTable, &SquareTable})
            QVERIFY(*t && (*t)->index() == "PrimaryKey");
        QVERIFY(HelpDialog);
        QCOMPARE(HelpDialog->helpFile(), folder->file("VESK.HLP"));
        // The report's data file is the same database file that load opened.
        QCOMPARE(w.holder()->report1DataFile, folder->dbPath());
        // A clean start shows no message at all.
        QVERIFY(messages->shown.isEmpty());
    }

    // Each row names one way to break the database and the single text load must show. "<folder>"
    // is replaced at run time because the temporary path differs on every run.
    void startUpFailures_data()
    {
        QTest::addColumn<QString>("breakage");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing database") << "rm"
                                          << " 53 - File non trovato: VESK.MDB non trovato nella cartella <folder>";
        QTest::newRow("not a database") << "garble"
                                        << " 26 - Il file non è un database: VESK.MDB nella cartella <folder>";
        QTest::newRow("missing table")
            << "DROP TABLE Square"
            << " 3078 - Il motore di database non trova la tabella o la query di input 'Square'.";
        QTest::newRow("missing index") << "DROP INDEX \"Provincie.PrimaryKey\""
                                       << " 3015 - 'PrimaryKey' non è un indice di questa tabella.";
        QTest::newRow("empty User") << "DELETE FROM User"
                                    << " 3021 - Nessun record corrente.";
        QTest::newRow("empty file") << "empty"
                                    << "Il log VESK.MDB (<folder>/VESK.MDB) è un file vuoto: non contiene né i QSO "
                                       "né le tabelle del programma. Rimetterlo al suo posto da una copia (per "
                                       "esempio VESK.BAK, se c'è) e riavviare Vesk.";
    }

    void startUpFailures()
    {
        QFETCH(QString, breakage);
        QFETCH(QString, message);
        // For example, "<folder>" becomes something like "/tmp/x-AbCd", so the expected text
        // carries the real path of this run.
        message.replace("<folder>", folder->path());
        // Three breakage words are handled with file operations; any other value is run as SQL on
        // the database.
        if (breakage == "rm") {
            QFile::remove(folder->dbPath());
        } else if (breakage == "empty") {
            QFile f(folder->dbPath());
            // Opening with Truncate and then closing leaves a zero-byte file.
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        } else if (breakage == "garble") {
            QFile f(folder->dbPath());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // 4096 bytes of 'x' make a non-empty file without a database header, which is what the
            // "not a database" row needs.
            f.write(QByteArray(4096, 'x'));
        } else {
            execSql(folder->dbPath(), breakage.toUtf8().constData());
        }
        // A listing of the folder, hidden files included, taken to show that a failed start
        // creates or deletes nothing there.
        const QStringList before =
            QDir(folder->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        {
            // The window is destroyed at the end of this scope, before the checks, so they see
            // what a failed start leaves once its window is gone.
            Vesk w;
            QVERIFY(!w.load(folder->path()));
            // A failed load never shows the main window.
            QVERIFY(!w.isVisible());
        }
        // There must be exactly one message, and it is critical and titled with the program name.
        QCOMPARE(messages->texts(), QStringList{message});
        QCOMPARE(messages->shown.front().icon, ui::Icon::Critical);
        QCOMPARE(messages->shown.front().title, QString("Vesk"));
        QVERIFY(!MainDatabase);
        QVERIFY(!LogTable && !SquareTable);
        QCOMPARE(QDir(folder->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
        // The empty file is not rewritten. It stays at zero bytes, so the operator can still put a
        // copy in its place as the message tells.
        if (breakage == "empty") QCOMPARE(QFileInfo(folder->dbPath()).size(), 0);
    }

    // The temporary files of writes that a kill cut short are removed at
    // start, in the folder and beside the log and the outputs its links name
    // (a 49 MB export there among them); files of any other form stay.
    void leftoversRemovedAtStart()
    {
        QTemporaryDir elsewhere;
        // The database and Log.ADI are moved into two other folders and reached through symbolic
        // links, so the sweep must go to the folders the links point into.
        const QDir stazione(elsewhere.filePath("stazione")), kavo(elsewhere.filePath("kavo"));
        QVERIFY(stazione.mkpath(".") && kavo.mkpath("."));
        QVERIFY(QFile::rename(folder->dbPath(), stazione.filePath("VESK.MDB")));
        QVERIFY(QFile::link(stazione.filePath("VESK.MDB"), folder->dbPath()));
        test::writeFile(kavo.filePath("Log.ADI"), "<eor>");
        QVERIFY(QFile::link(kavo.filePath("Log.ADI"), folder->file("Log.ADI")));
        // This link points to a file that is never created, yet a leftover beside its target in
        // kavo is still expected to go.
        QVERIFY(QFile::link(kavo.filePath("OUT_Zone.html"), folder->file("OUT_Zone.html")));
        // Expected to go: each name here is a linked or program file followed by ".vesk-", six hex
        // digits and ".tmp", whether it sits in the program folder or beside a link's target.
        const QStringList left{folder->file("Log.ADI.vesk-3fa09c.tmp"),
                               folder->file("OUT_Provincie.html.vesk-00ff17.tmp"),
                               kavo.filePath("Log.ADI.vesk-3fa09c.tmp"), kavo.filePath("OUT_Zone.html.vesk-1b2c3d.tmp"),
                               stazione.filePath("VESK.MDB.vesk-3fa09c.tmp")};
        // Expected to stay: no ".vesk-" marker, a marker without "vesk", an extra ".bak" after
        // ".tmp", a base name that no link names, and an ordinary .tmp beside the database.
        const QStringList kept{folder->file("appunti.tmp"),         folder->file("contest.2024ab.tmp"),
                               folder->file("Log.ADI.3fa09c.tmp"),  folder->file("VESK.MDB.vesk-3fa09c.tmp.bak"),
                               kavo.filePath("contest.2024ab.tmp"), kavo.filePath("Altro.ADI.vesk-3fa09c.tmp"),
                               stazione.filePath("appunti.tmp")};
        for (const QString& name : left + kept) {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 49 << 20 bytes is 49 MiB, for the one large export leftover; every other file gets
            // 4096 bytes.
            QVERIFY(f.resize(name == kavo.filePath("Log.ADI.vesk-3fa09c.tmp") ? 49 << 20 : 4096));
        }
        Vesk w;
        QVERIFY(w.load(folder->path()));
        for (const QString& name : left) QVERIFY2(!QFile::exists(name), qPrintable(name));
        for (const QString& name : kept) QVERIFY2(QFile::exists(name), qPrintable(name));
        // The real Log.ADI behind its link keeps its content, so the sweep removes only the
        // temporary files and not the outputs.
        QCOMPARE(test::readAll(folder->file("Log.ADI")), QByteArray("<eor>"));
        QVERIFY(messages->shown.isEmpty());
        QVERIFY(w.close());
    }

    // A lock file that came with a copy of a folder while its Vesk ran: the
    // Vesk it names lives, but on the other folder. The start says which file
    // to delete, and starts once it is gone.
    void lockFileOfACopiedFolder()
    {
        QTemporaryDir original;
        // The lock is held by this process in a separate folder; tryLock(0) does not wait.
        QLockFile running(QDir(original.path()).filePath(QStringLiteral("VESK.MDB-lock")));
        QVERIFY(running.tryLock(0));
        const QString lock = folder->file(QStringLiteral("VESK.MDB-lock"));
        // The copy carries this live process's id into the program folder, though no Vesk is using
        // this folder's log.
        QVERIFY(QFile::copy(QDir(original.path()).filePath(QStringLiteral("VESK.MDB-lock")), lock));
        {
            Vesk w;
            // Load refuses while that copied lock is present.
            QVERIFY(!w.load(folder->path()));
        }
        // The message is built from the lock path, this process's id and the database path, in
        // that order of the %1, %2 and %3 arguments.
        QCOMPARE(messages->texts(),
                 QStringList{QStringLiteral("Il file di blocco %1 indica un Vesk in funzione (processo %2), ma nessun "
                                            "Vesk sta usando il log %3: il file è rimasto da una copia della "
                                            "cartella. Se Vesk non è aperto su questo log, eliminare il file %1 e "
                                            "riavviare Vesk.")
                                 .arg(lock)
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(folder->dbPath())});
        QVERIFY(!MainDatabase);
        // The program leaves the lock file where it is; removing it is left to the operator.
        QVERIFY(QFile::exists(lock));

        // Once the file is gone and the old message is cleared, a second start succeeds and shows
        // nothing.
        QVERIFY(QFile::remove(lock));
        messages->shown.clear();
        Vesk w;
        QVERIFY(w.load(folder->path()));
        QVERIFY(messages->shown.isEmpty());
        QVERIFY(w.close());
    }

    void menuBarAsDesigned()
    {
        Vesk w;
        // actions() also returns hidden actions, so "FT-736R" appears in the bar's list even
        // though the checks below find it hidden.
        QCOMPARE(menuTexts(w.menuBar()->actions()), (QStringList{"Log", "Contest", "Statistiche", "Qsl", "Stampe",
                                                                 "FT-736R", "Comunication", "Utility", "Mappa"}));
        // Each submenu is looked up by its object name. The hash's order of iteration does not
        // matter because every menu is checked on its own.
        const QHash<QString, QStringList> subs = {
            {"MS",
             {"Field", "Square", "Prefissi (WPX)", "Continenti (WAC)", "Zone CQ (WAZ)", "Country (DXCC)", "Provincie",
              "Personalizzata con Note", "-", "Worked by Band", "Worked by Mode", "Old Qso", "Old Qso con Locator"}},
            {"MQ", {"Stampa", "Aggiorna Log"}},
            {"MP",
             {"Log", "-", "Square", "Prefissi (WPX)", "Continenti (WAC)", "Zone (WAZ)", "Country (DXCC)", "Provincie",
              "Personalizzata con Note"}},
            {"cmComunication", {"DX cluster radio", "DX cluster telnet", "WWConv telnet"}},
            {"MU",
             {"propagazione", "Load Desktop", "Save Desktop", "-", "Tabella Prefissi", "Tabella Country",
              "Tabella Provincie", "Tabella Note", "-", "Tabella Utente", "-", "Compatta Database", "Assegna Prefissi",
              "Azzera Log", "Azzera Contest"}},
            {"S55", {"Zoom +", "Zoom 1:1", "Zoom -", "Come finestra", "-", "Print", "-", "Leggi coordinate"}},
        };
        for (auto it = subs.begin(); it != subs.end(); ++it) {
            auto* m = w.findChild<QMenu*>(it.key());
            QVERIFY2(m, qPrintable(it.key()));
            QCOMPARE(menuTexts(m->actions()), it.value());
        }
        // The FT-736R item is both hidden and disabled, so it can be neither seen nor triggered
        // from the bar.
        QVERIFY(!w.action("cmFT736")->isVisible());
        QVERIFY(!w.action("cmFT736")->isEnabled());
        QVERIFY(!w.action("propagazione")->isVisible());
        QVERIFY(w.action("cmLog")->menu() == nullptr);  // a command on the bar
        QCOMPARE(w.windowTitle(), QString("Vesk"));
    }

    // Every item the operator can see has an access key, and no two items of
    // one menu (the bar included) share one.
    void accessKeysUniqueInEveryMenu()
    {
        Vesk w;
        // The bar is checked together with every QMenu child of the window; accessKeyFaults gives
        // one line per clash or missing key.
        QList<QWidget*> menus{w.menuBar()};
        for (QMenu* m : w.findChildren<QMenu*>()) menus << m;
        const QStringList faults = test::accessKeyFaults(menus);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // The access keys reach the commands: Alt and the menu's key, then the item's key.
    void accessKeysRunTheirCommands_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("command");
        // Log has no submenu, so Alt and its key alone run the command.
        QTest::newRow("Log") << QStringList{"Alt+L"} << "cmLog";
        QTest::newRow("Statistiche, Field") << QStringList{"Alt+S", "F"} << "cmSField";
        QTest::newRow("Statistiche, Prefissi") << QStringList{"Alt+S", "R"} << "cmSPrefissi";
        QTest::newRow("Statistiche, Old Qso con Locator") << QStringList{"Alt+S", "L"} << "cmOldQsoLocator";
        QTest::newRow("Stampe, Square") << QStringList{"Alt+P", "S"} << "cmPSquare";
        QTest::newRow("Comunication, DX cluster radio") << QStringList{"Alt+O", "R"} << "cmTNC";
        QTest::newRow("Utility, Tabella Prefissi") << QStringList{"Alt+U", "P"} << "cmPrefissi";
        QTest::newRow("Utility, Tabella Provincie") << QStringList{"Alt+U", "R"} << "cmProvincie";
        QTest::newRow("Utility, Tabella Utente") << QStringList{"Alt+U", "U"} << "cmUtente";
        QTest::newRow("Utility, Compatta Database") << QStringList{"Alt+U", "D"} << "cmCompatta";
        // A menu item's access key may be a symbol: "-" picks Zoom -.
        QTest::newRow("Mappa, Zoom -") << QStringList{"Alt+M", "-"} << "cmZoom50";
    }
    void accessKeysRunTheirCommands()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, command);
        Vesk w;
        QStringList ran;
        // Every named action without a submenu gets a command that records its name, replacing any
        // handler registerAll put there. The comparison then proves that the keys ran exactly one
        // item, and the right one.
        for (QAction* a : w.findChildren<QAction*>()) {
            const QString name = a->objectName();
            if (!name.isEmpty() && !a->menu()) ui::Registry::instance().command(name, [&ran, name] { ran << name; });
        }
        w.show();
        // The window must be active before the keys are sent, or the key events would not reach
        // it.
        test::activate(&w);
        test::runKeys(keys);
        QCOMPARE(ran, QStringList{command});
    }

    // Alt held down through Utility's key and Load Desktop's, as many
    // operators do, runs Load Desktop: the keys come through the window.
    void altHeldThroughTheMenuRunsTheItem()
    {
        registerTestKinds();
        Vesk w;
        QVERIFY(w.load(folder->path()));
        w.show();
        test::activate(&w);
        // The saved desktop is a single five-character piece, so Load Desktop should show Hrd
        // alone.
        settings::save("Desktop", "Window", "HRD  ");
        // With Alt held, u opens Utility and l picks Load Desktop.
        test::withAltHeld("ul");
        // QTRY polls because the command runs through the event loop after the menu closes.
        QTRY_COMPARE(shownKinds, QStringList{kinds::Hrd});
        // No menu popup may be left open after the item has run.
        QVERIFY(!QApplication::activePopupWidget());
        ui::WindowRegistry::instance().closeAll({&w});
    }

    void shutDownClosesInLoadOrderAndStopsAtARefusal()
    {
        registerTestKinds();
        auto& reg = ui::WindowRegistry::instance();
        // The window is created on the heap with WA_DeleteOnClose, and the QPointer turns null
        // once Qt has deleted it.
        auto* w = new Vesk;
        w->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<Vesk> guard(w);
        QVERIFY(w->load(folder->path()));
        w->show();
        // The windows are opened as Hrd, FT736, Log, which is the order shut-down is expected to
        // close them in.
        reg.showShared(kinds::Hrd);
        auto* ft = static_cast<TestWindow*>(reg.showShared(kinds::FT736));
        reg.showShared(kinds::Log);
        ft->refuse = true;
        // Closing stops at the first refusal: Hrd has closed, FT736 refused, and Log was never
        // asked, so the main window stays visible.
        QVERIFY(!w->close());
        QCOMPARE(closedOrder, QStringList{kinds::Hrd});
        QVERIFY(w->isVisible());
        // The operator is told which window keeps the program open.
        QCOMPARE(messages->texts(), QStringList{"Vesk resta aperto: la finestra \"FT736\" non si è chiusa.\nLa "
                                                "finestra non ha accettato la chiusura."});
        // The database stays open, and the open flags show exactly which windows survived.
        QVERIFY(MainDatabase);  // still running
        QVERIFY(FT736Open && LogOpen && !HrdOpen);
        ft->refuse = false;
        // With the refusal lifted, the second close completes in load order and releases the
        // shared tables and the help dialog.
        QVERIFY(w->close());
        QCOMPARE(closedOrder, (QStringList{kinds::Hrd, kinds::FT736, kinds::Log}));
        QVERIFY(!MainDatabase && !LogTable);
        QVERIFY(!HelpDialog);
        // The main window's W setting is written at shut-down; the check requires only its leading
        // blank.
        QVERIFY(settings::get("Vesk", "W").startsWith(' '));
        // The deletion that WA_DeleteOnClose posts runs only when deferred deletes are processed,
        // so they are flushed before guard is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
    }

    void desktop_data()
    {
        QTest::addColumn<QStringList>("open");  // kinds opened, in this order
        QTest::addColumn<QString>("saved");
        // Windows opened as OldQso, Log, Hrd are saved in the registry's code order as LOG, HRD,
        // OLDQS, each code padded with blanks to five characters.
        QTest::newRow("fixed order") << QStringList{kinds::OldQso, kinds::Log, kinds::Hrd} << "LOG  HRD  OLDQS";
        // With no window open, an empty text is saved.
        QTest::newRow("none") << QStringList{} << "";
        // Ten windows give ten five-character pieces, 50 characters in all.
        QTest::newRow("all") << QStringList{kinds::OldQsoLocator, kinds::OldQso,  kinds::WWConv, kinds::TNCtelnet,
                                            kinds::TNC,           kinds::HrdMode, kinds::Hrd,    kinds::FT736,
                                            kinds::Contest,       kinds::Log}
                             << "LOG  CONTEFT736HRD  HRDMOTNC  TNCTEWWCONOLDQSOLQSL";
    }

    void desktop()
    {
        QFETCH(QStringList, open);
        QFETCH(QString, saved);
        registerTestKinds();
        auto& reg = ui::WindowRegistry::instance();
        for (const QString& k : open) reg.showShared(k);
        SaveDesktop();
        // The fallback "x" makes an unwritten key fail even against the empty expected text.
        QCOMPARE(settings::get("Desktop", "Window", "x"), saved);
        // Everything is closed and the list is cleared, so only the shows caused by LoadDesktop
        // are counted.
        reg.closeAll();
        shownKinds.clear();
        LoadDesktop();
        // The windows are expected back in the registry's desktop-code order, whatever order they
        // were opened in.
        QStringList expected;
        for (const ui::DesktopCode& c : ui::Registry::instance().desktopCodes())
            if (open.contains(c.kind)) expected << c.kind;
        QCOMPARE(shownKinds, expected);
    }

    void loadDesktopPieces_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("shown");
        // Pieces are read five characters at a time, and the stored order wins over the registry's
        // order.
        QTest::newRow("stored order kept") << "TNC  LOG  " << QStringList{kinds::TNC, kinds::Log};
        // "LOG" is only three characters, so the last piece is shorter than five and is skipped.
        QTest::newRow("short last piece skipped") << "HRD  LOG" << QStringList{kinds::Hrd};
        // Codes are compared case by case, so "log  " matches nothing.
        QTest::newRow("small letters skipped") << "log  FT736" << QStringList{kinds::FT736};
        QTest::newRow("unknown code skipped") << "XXXXXOLQSL" << QStringList{kinds::OldQsoLocator};
        // The second "LOG  " finds the shared window already shown, so only one show is recorded.
        QTest::newRow("twice shows one window") << "LOG  LOG  " << QStringList{kinds::Log};
    }

    void loadDesktopPieces()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, shown);
        registerTestKinds();
        settings::save("Desktop", "Window", stored);
        LoadDesktop();
        QCOMPARE(shownKinds, shown);
    }

    // The help's way to open the FT-736R window the first time: the
    // operator writes the code into the settings file with an editor, Vesk
    // being closed, then runs Load Desktop.
    void desktopWrittenByHand_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("shown");
        // A hand-written value with no padding works when it is exactly one five-character code.
        QTest::newRow("new section") << QByteArray("[Desktop]\nWindow=FT736\n") << QStringList{kinds::FT736};
        QTest::newRow("section among others")
            << QByteArray("[Vesk]\nX= 0\n\n[Desktop]\nWindow=FT736\n\n[Log]\nDisplayMappa=N\n")
            << QStringList{kinds::FT736};
        // In the INI format the quotes keep the blanks between the pieces of the value.
        QTest::newRow("added to a saved line") << QByteArray("[Desktop]\nWindow=\"LOG  HRD  FT736\"\n")
                                               << QStringList{kinds::Log, kinds::Hrd, kinds::FT736};
    }
    void desktopWrittenByHand()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, shown);
        registerTestKinds();
        // This is the file QSettings uses for the user-scope "Vesk" settings in INI format; the
        // test writes it directly, as an editor would.
        const QString path =
            QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vesk"), QStringLiteral("Vesk"))
                .fileName();
        // The settings folder may not exist on a first run, so it is created before the file is
        // written.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        test::writeFile(path, file);
        Vesk w;
        w.runMenu("cmLoadDesktop");
        QCOMPARE(shownKinds, shown);
    }

    void logWindowsNewAndShared()
    {
        registerTestKinds();
        Vesk w;
        w.runMenu("cmLog");
        w.runMenu("cmLog");
        settings::save("Desktop", "Window", "LOG  ");
        w.runMenu("cmLoadDesktop");
        w.runMenu("cmLoadDesktop");
        // Three is what two new windows from the cmLog runs plus one shared log window, reused by
        // both Load Desktop runs, would give.
        QCOMPARE(ui::WindowRegistry::instance().loaded().size(), 3);
    }

    void clusterRadioRule()
    {
        registerTestKinds();
        Vesk w;
        // The first run shows the TNC window, the second shows WWConv, and the third adds nothing
        // because both are already shown.
        w.runMenu("cmTNC");
        QCOMPARE(shownKinds, QStringList{kinds::TNC});
        w.runMenu("cmTNC");
        QCOMPARE(shownKinds, (QStringList{kinds::TNC, kinds::WWConv}));
        w.runMenu("cmTNC");
        QCOMPARE(shownKinds.size(), 2);
    }

    void menuCommandsPlugIn()
    {
        Vesk w;
        int runs = 0;
        // Registering a command attaches it to the menu action of the same name, so trigger runs
        // it.
        ui::Registry::instance().command("cmAzzeraLog", [&] { ++runs; });
        w.action("cmAzzeraLog")->trigger();
        w.action("cmSField")->trigger();  // nothing supplied: nothing happens
        QCOMPARE(runs, 1);
        // Registering nullptr detaches the command again, so later tests do not count runs.
        ui::Registry::instance().command("cmAzzeraLog", nullptr);
        // cmPrefissi empties the picked prefix; the seeded "LOG" shows that the clearing took
        // place.
        PickedPrefisso = "LOG";
        w.runMenu("cmPrefissi");
        QCOMPARE(PickedPrefisso, QString());
    }

    // A first start, no settings: the log window opens below the main
    // window's menu bar and the two worked grids apart from each other,
    // every one inside the screen's free area.
    void firstStartPlacesWindowsBelowTheMenuBar()
    {
        // The real log windows and worked grids are registered here instead of test windows, so
        // their own placement code runs.
        registerLogWindows();
        registerWorkedGrids();
        Vesk w;
        QVERIFY(w.load(folder->path()));
        w.show();
        // Waiting for the window to be exposed gives it a real frame, so the frame offset below is
        // not zero.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto& reg = ui::WindowRegistry::instance();
        QWidget* log = reg.showShared(kinds::Log);
        QWidget* band = reg.showShared(kinds::Hrd);
        QWidget* mode = reg.showShared(kinds::HrdMode);
        QVERIFY(log && band && mode);
        // Below the menu bar, with room for a title bar like the main window's.
        const int below = w.menuBar()->mapToGlobal(QPoint(0, w.menuBar()->height())).y() +
                          (w.geometry().top() - w.frameGeometry().top());
        QCOMPARE(log->y(), below);
        // The grids must not stack on each other or on the log window.
        QVERIFY(band->pos() != mode->pos());
        QVERIFY(band->pos() != log->pos());
        const QRect area = w.screen()->availableGeometry();
        for (QWidget* opened : {log, band, mode}) {
            QVERIFY2(opened->y() >= below, qPrintable(opened->objectName()));
            QVERIFY2(area.contains(opened->pos()), qPrintable(opened->objectName()));
        }
        reg.closeAll({&w});
    }

    // Load Desktop with the real windows, none with a kept placement: each
    // one wholly on the screen, none on another's place, and the log window
    // (when it is among them, wherever it stands in the text) in front with
    // the keyboard in Call; without it the last one shown has the keyboard.
    void loadDesktopLeavesTheLogInFront_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("active");
        // 25 characters make five pieces, 15 make three and 10 make two; the count at the end
        // checks that every piece opened one window.
        QTest::newRow("log first") << "LOG  HRD  HRDMOOLDQSOLQSL" << kinds::Log;
        QTest::newRow("log between") << "HRD  LOG  OLQSL" << kinds::Log;
        QTest::newRow("no log") << "HRD  OLDQS" << kinds::OldQso;
    }
    void loadDesktopLeavesTheLogInFront()
    {
        QFETCH(QString, stored);
        QFETCH(QString, active);
        registerLogWindows();
        registerWorkedGrids();
        Vesk w;
        QVERIFY(w.load(folder->path()));
        w.show();
        test::activate(&w);
        settings::save("Desktop", "Window", stored);
        w.runMenu("cmLoadDesktop");
        auto& reg = ui::WindowRegistry::instance();
        QWidget* front = reg.sharedIfLoaded(active);
        QVERIFY(front);
        // Activation goes through the window system asynchronously, so the comparison is polled.
        QTRY_COMPARE(QApplication::activeWindow(), front);
        if (active == kinds::Log) {
            // It stays in front: nothing comes up after it.
            QTest::qWait(100);
            QCOMPARE(QApplication::activeWindow(), front);
            QCOMPARE(test::focusName(), QString("CallQso"));
        }
        const QRect area = w.screen()->availableGeometry();
        QList<QPoint> places;
        for (QWidget* opened : reg.loaded()) {
            if (opened == &w) continue;
            // The whole frame, not just the client area, must lie inside the screen's available
            // area.
            QVERIFY2(area.contains(opened->frameGeometry()), qPrintable(opened->objectName()));
            // Every window must sit at a position that no other window uses.
            QVERIFY2(!places.contains(opened->pos()), qPrintable(opened->objectName()));
            places << opened->pos();
        }
        // One window per five-character piece of the stored text.
        QCOMPARE(places.size(), stored.size() / 5);
        reg.closeAll({&w});
    }

    // The log window already open, the keys past Call: Load Desktop brings
    // it in front with the keys back in Call, where the next QSO begins.
    void loadDesktopPutsTheKeysBackInCall()
    {
        registerLogWindows();
        registerWorkedGrids();
        Vesk w;
        QVERIFY(w.load(folder->path()));
        w.show();
        auto& reg = ui::WindowRegistry::instance();
        QWidget* log = reg.showShared(kinds::Log);
        test::activate(log);
        // Puts the keys in CallQso, then Tab moves them on to the next field.
        test::runKeys({"@CallQso", "Tab"});
        QVERIFY(!test::focusName().isEmpty() && test::focusName() != "CallQso");
        // The main window is made active, so Load Desktop has to bring the log window back to the
        // front.
        test::activate(&w);
        settings::save("Desktop", "Window", "LOG  HRD  ");
        w.runMenu("cmLoadDesktop");
        QTRY_COMPARE(QApplication::activeWindow(), log);
        QTRY_COMPARE(test::focusName(), QString("CallQso"));
        reg.closeAll({&w});
    }

    void mapAreaFillsTheClientArea()
    {
        Vesk w;
        w.show();
        w.resize(700, 500);
        // Events are processed so the resize reaches the layout before the geometry is compared.
        QCoreApplication::processEvents();
        // The map widget covers the whole client area.
        QCOMPARE(w.PicBuf1->geometry(), w.ui->centralwidget->rect());
        QSignalSpy spy(&w, &Vesk::mapRequested);
        w.HDisplayMappa->setText("FIELD10:00:00");
        // Setting the same text a second time adds no request, so the map is asked for once per
        // change of the text.
        w.HDisplayMappa->setText("FIELD10:00:00");
        QCOMPARE(spy.count(), 1);
    }
};

VESK_TEST_MAIN(TestVesk)
#include "tst_vesk.moc"
