// Symbolic links in the program folder stay links. The files written whole
// (the ADIF export kept or started afresh, an HTML page, the labels' PDF, the
// write layer itself) reach the file a link names; a linked VESK.MDB is
// compacted where the log lives, locked there, and repaired there at start.
#include "app/DbUtilities.h"
#include "app/Vesk.h"
#include "common/SharedState.h"
#include "data/SharedTables.h"
#include "log/Adif.h"
#include "log/StampaQsl.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/file/WholeFile.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Registry.h"
#include "stats/AwardWindow.h"
#include "stats/reports/HtmlPages.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"
#include "ui_StampaQsl.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vesk;

namespace {

// Calls of a log of another connection, in QSO order.
QStringList callsIn(const QString& path)
{
    // Opens the log at this path as a connection of its own, apart from MainDatabase, so the test
    // reads what actually reached that file.
    auto db = db::Database::open(path);
    auto rs = db->openSnapshot(QStringLiteral("SELECT Call FROM Log ORDER BY QsoNr"));
    QStringList calls;
    for (; !rs->eof(); rs->moveNext()) calls << rs->value(0).toString();
    return calls;
}

// Every QSO added shares date, band '  2 m', mode SSB and a pending QSL, so only the call tells
// them apart; the HTML page's filter WHERE Banda='  2 m' matches these rows.
void addQso(const QString& call)
{
    MainDatabase->execute(QStringLiteral("INSERT INTO Log (DataQso, Call, Banda, Modo, QslDaInviare) "
                                         "VALUES ('2024-03-03 14:05:00', '%1', '  2 m', 'SSB', True)")
                              .arg(call));
}

}  // namespace

// Each test runs between init and cleanup, which install the seams and make a fresh temporary
// folder outside the program folder where link targets are put.
class TestSymlinks : public QObject {
    Q_OBJECT

    test::Seams seams;
    // These are references into seams, so they always reach whatever seams.install set up for the
    // current test.
    std::unique_ptr<test::TempProgramFolder>& folder = seams.folder;
    std::unique_ptr<ui::ScriptedMessages>& messages = seams.messages;
    std::unique_ptr<QTemporaryDir> elsewhere;

    // The log moved to another folder under the given name, VESK.MDB a link
    // to it; the shared tables closed. The log's path.
    QString linkLog(const QString& name = QStringLiteral("VESK.MDB"))
    {
        // Closed before the log file is renamed away, so no shared table of it is open during the
        // move.
        data::closeSharedTables();
        const QString log = elsewhere->filePath(QStringLiteral("stazione/") + name);
        // Failures return an empty string rather than using QVERIFY, which cannot be used in a
        // function returning a value; callers check for emptiness.
        if (!QDir(elsewhere->path()).mkpath(QStringLiteral("stazione"))) return QString();
        // Moves the log first and links only if that worked; with name "stazione.db", VESK.MDB in
        // the program folder ends up naming elsewhere/stazione/stazione.db.
        if (!QFile::rename(folder->dbPath(), log) || !QFile::link(log, folder->dbPath())) return QString();
        return log;
    }

    void verifyLink(const QString& link, const QString& target)
    {
        QVERIFY2(QFileInfo(link).isSymLink(), qPrintable(link));
        QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    }

private slots:
    void init()
    {
        seams.install();
        elsewhere = std::make_unique<QTemporaryDir>();
        // Set after seams.install so it names the folder the seams just created.
        ProgramFolder = folder->path();
    }

    void cleanup()
    {
        seams.remove();
        elsewhere.reset();
    }

    // ---- files written whole ----

    void filesWrittenWhole_data()
    {
        // The writer column picks the branch below; name is both the link's name in the program
        // folder and the target's name in kavo.
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("name");
        QTest::newRow("write layer") << "layer"
                                     << "OUT_Zone.html";
        QTest::newRow("ADIF export, records kept") << "adif kept"
                                                   << "Log.ADI";
        QTest::newRow("ADIF export, file started afresh") << "adif afresh"
                                                          << "Log.ADI";
        QTest::newRow("HTML page") << "html"
                                   << "OUT_Zone.html";
        QTest::newRow("QSL labels' PDF") << "labels"
                                         << "StampaQsl.pdf";
    }

    void filesWrittenWhole()
    {
        QFETCH(QString, writer);
        QFETCH(QString, name);
        // Targets go into their own folder so the final listing shows any extra file a writer
        // leaves beside the target.
        QVERIFY(QDir(elsewhere->path()).mkpath(QStringLiteral("kavo")));
        const QString target = elsewhere->filePath(QStringLiteral("kavo/") + name);
        const QString link = folder->file(name);
        // One old ADIF record, so the "adif kept" row can check it still opens the file.
        const QByteArray old = "<call:5>I1OLD <eor>\r\n";
        test::writeFile(target, old);
        QVERIFY(QFile::link(target, link));
        addQso(QStringLiteral("N0CALL"));

        if (writer == "layer") {
            file::Failure failure = file::Failure::None;
            QVERIFY(file::writeWhole(link, "new page", &failure));
            QCOMPARE(test::readAll(target), QByteArray("new page"));
        } else if (writer.startsWith("adif")) {
            const bool keep = writer == "adif kept";
            // Yes keeps the existing records and appends; No starts the file afresh, so the old
            // record must not lead.
            messages->answer(keep ? ui::Answer::Yes : ui::Answer::No);
            auto rs = MainDatabase->openDynaset(QStringLiteral("SELECT * FROM Log"));
            ExportCurrentQsoAdif(*rs);
            QCOMPARE(messages->shown.size(), 1);  // the keep-or-replace question alone
            const QByteArray written = test::readAll(target);
            QCOMPARE(written.startsWith(old), keep);
            // The new record ends with an empty qsl_via field; N0CALL has six characters, hence
            // <call:6>, found exactly once.
            QVERIFY(written.endsWith("<qsl_via:0> <eor>\r\n"));
            QCOMPARE(written.count("<call:6>N0CALL "), 1);
        } else if (writer == "html") {
            // A template in the program folder whose [ZONA] row is filled from the grid; the
            // single row keyed "14" should yield <TR>14</TR>.
            test::writeFile(folder->file(QStringLiteral("Zone.html")), "<TR></TR><TR>[ZONA]</TR>");
            stats::AwardModel grid(QStringList{"Key", "Col1", "Col2", "Col3", "Col4"});
            grid.setRows({stats::AwardRow{{"14", ""}, false, true, {}}});
            QVERIFY(stats::writeZonePage(grid, QStringLiteral("WHERE Banda='  2 m'")));
            // The message names the link in native separators, not the file it resolves to.
            QCOMPARE(messages->texts(), QStringList{"Pagina salvata nel file " + QDir::toNativeSeparators(link)});
            QVERIFY(test::readAll(target).contains("<TR>14</TR>"));
        } else {
            StampaQsl w;
            w.ui->DatiStazione->setChecked(true);
            w.ui->cmPrint->click();
            QCOMPARE(messages->texts(), QStringList{"Stampa salvata nel file " + QDir::toNativeSeparators(link)});
            const QByteArray pdf = test::readAll(target);
            // A PDF header and trailer; trimmed so a trailing newline after %%EOF still passes.
            QVERIFY(pdf.startsWith("%PDF"));
            QVERIFY(pdf.trimmed().endsWith("%%EOF"));
        }
        // The link must still be a link after writing, not replaced by a plain file.
        verifyLink(link, target);
        // Hidden is included so a leftover temporary file beside the target would also fail the
        // check.
        QCOMPARE(QDir(elsewhere->filePath("kavo")).entryList(QDir::Files | QDir::Hidden), QStringList{name});
        QCOMPARE(QDir(folder->path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden | QDir::System), QStringList{});
    }

    // ---- the log ----

    // Compacted where it lives, whatever its name: VESKNEW.MDB and VESK.BAK
    // beside it, the link naming the compacted log, and the QSOs stored
    // afterwards reaching it.
    void compactionOfALinkedLog_data()
    {
        QTest::addColumn<QString>("logName");
        QTest::newRow("log named VESK.MDB") << "VESK.MDB";
        QTest::newRow("log of another name") << "stazione.db";
    }

    void compactionOfALinkedLog()
    {
        QFETCH(QString, logName);
        const QString log = linkLog(logName);
        QVERIFY(!log.isEmpty());
        registerDbUtilities(ui::Registry::instance());
        Vesk w;
        QVERIFY(w.load(folder->path()));
        // Stored before compaction, so it must appear both in VESK.BAK and in the compacted log.
        addQso(QStringLiteral("I1BEFORE"));

        w.runMenu(QStringLiteral("cmCompatta"));

        QVERIFY(messages->shown.isEmpty());
        QCOMPARE(seams.ended, 0);
        verifyLink(folder->dbPath(), log);
        const QDir logFolder(elsewhere->filePath(QStringLiteral("stazione")));
        // Lists are sorted so the comparison does not depend on listing order; no VESKNEW.MDB may
        // remain, and the lock file sits beside the log.
        QStringList beside = logFolder.entryList(QDir::Files), expected{"VESK.BAK", logName, logName + "-lock"};
        beside.sort();
        expected.sort();
        QCOMPARE(beside, expected);
        // The program folder keeps only the link itself, with no backup or new copy created there.
        QCOMPARE(QDir(folder->path()).entryList({"VESK*"}, QDir::Files | QDir::System), QStringList{"VESK.MDB"});
        QCOMPARE(callsIn(logFolder.filePath("VESK.BAK")), QStringList{"I1BEFORE"});
        addQso(QStringLiteral("I1AFTER"));
        // A QSO stored after compaction through MainDatabase reaches the compacted log through the
        // link.
        QCOMPARE(callsIn(log), (QStringList{"I1BEFORE", "I1AFTER"}));
        QVERIFY(w.close());
    }

    // One Vesk per log: a second one on the same folder, or on another folder
    // whose VESK.MDB names the same log, is refused while the first runs.
    void oneVeskPerLinkedLog()
    {
        const QString log = linkLog();
        QVERIFY(!log.isEmpty());
        QTemporaryDir other;
        const QString otherLink = QDir(other.path()).filePath(QStringLiteral("VESK.MDB"));
        QVERIFY(QFile::link(log, otherLink));
        Vesk first;
        QVERIFY(first.load(folder->path()));
        // The lock is placed beside the log the link names, not beside the link.
        QVERIFY(QFile::exists(log + "-lock"));

        const QString refused = QStringLiteral(
            "Vesk è già aperto sul log %1 (a cui rimanda %2). Si può usare una sola copia del "
            "programma per log: usare la finestra già aperta.");
        // Both the first folder and a second folder linking the same log are refused; the message
        // names the log and the link that led to it.
        for (const QString& link : {folder->dbPath(), otherLink}) {
            messages->shown.clear();
            Vesk second;
            QVERIFY(!second.load(QFileInfo(link).path()));
            QCOMPARE(messages->texts(), QStringList{refused.arg(log, link)});
        }
        // Restored after the refused loads, then the first instance's global database and table
        // must still be open and usable.
        ProgramFolder = folder->path();
        QVERIFY(MainDatabase && LogTable);
        LogTable->moveFirst();

        QVERIFY(first.close());
        messages->shown.clear();
        Vesk after;
        // Once the first instance closes, its lock is gone and the other link opens the log
        // silently.
        QVERIFY(after.load(other.path()));
        QVERIFY(messages->shown.isEmpty());
        QVERIFY(after.close());
    }

    // A linked log that a compaction of an earlier version, killed between
    // its two renames, left as VESKNEW.MDB: the link names no file, and the
    // next start puts the compacted copy in its place.
    void startRepairsALinkedLog()
    {
        const QString log = linkLog();
        QVERIFY(!log.isEmpty());
        // Recreates an interrupted compaction: the compacted copy sits as VESKNEW.MDB and the log
        // is removed, so the link names no file.
        const QString fresh = elsewhere->filePath(QStringLiteral("stazione/VESKNEW.MDB"));
        db::Database::compactDatabase(log, fresh);
        QVERIFY(QFile::remove(log));

        Vesk w;
        // The load succeeds and reports the repair exactly once, naming the log's real path.
        QVERIFY(w.load(folder->path()));
        QCOMPARE(messages->texts(),
                 QStringList{QStringLiteral("Una compattazione del database era stata interrotta: il log è stato "
                                            "ripristinato da VESKNEW.MDB (copia completa e verificata) come VESK.MDB "
                                            "(%1).")
                                 .arg(log)});
        verifyLink(folder->dbPath(), log);
        // The copy was moved into the log's place rather than copied, so VESKNEW.MDB no longer
        // exists.
        QVERIFY(!QFile::exists(fresh));
        QVERIFY(MainDatabase && LogTable);
        addQso(QStringLiteral("I1AFTER"));
        // The restored log held no QSOs, so only the one added after start is read back through
        // the link.
        QCOMPARE(callsIn(log), QStringList{"I1AFTER"});
        QVERIFY(w.close());
    }
};

VESK_TEST_MAIN(TestSymlinks)
#include "tst_symlinks.moc"
