// Open windows across "Compatta Database": their record sets, current QSOs and
// typed text survive, and their next saves go to the compacted file; a
// compaction stopped by the disk leaves them working on the log as it was;
// another program in the way once the log is compacted ends nothing.
#include "app/DbUtilities.h"
#include "app/Vesk.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "data/SharedTables.h"
#include "log/LogForm.h"
#include "platform/clock/Clock.h"
#include "platform/file/WholeFile.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Registry.h"
#include "platform/ui/WindowRegistry.h"
#include "support/FaultyDisk.h"
#include "support/OtherProgram.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"
#include "tables/TabellaNote.h"
#include "tables/TabellaPrefissi.h"
#include "ui_LogForm.h"
#include "ui_TabellaNote.h"
#include "ui_TabellaPrefissi.h"

#include <sqlite3.h>
#include <QtTest>

using namespace vesk;
using test::clickItem;
using test::typeInto;

namespace {

const char* const kFixtureLog =
    "INSERT INTO Log (DataQso,Call,Banda,Locator,Country,Modo,QrkDato,Prefisso,[Zona CQ],[Zona ITU],Continente) VALUES "
    "('2024-01-01 10:00:00','IK2AAA','  2 m','JN45LL','I','FM','57','IK2  ',15,28,'EU'),"
    "('2024-01-02 10:00:00','IK2BBB','  2 m','JN45MM','I','SSB','59','IK2',15,28,'EU'),"
    "('2024-01-03 10:00:00','IK2CCC',' 70cm','JN55AA','I','SSB','59','IK2',15,28,'EU'),"
    "('2024-01-04 10:00:00','IK2BBB',' 70cm','JN45LL','I','SSB','59','IK2',15,28,'EU')";

void type(QWidget* box, const QString& keys)
{
    box->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QTest::keyClicks(box, keys);
}

// The compaction's files, with another program acting as the copy is about
// to become VESK.BAK, or once the folder is synced.
class OtherProgramAtStep : public CompactionFiles {
public:
    std::function<void()> atRename, atSync;
    void rename(const QString& from, const QString& to, bool replace) override
    {
        if (atRename) atRename();
        CompactionFiles::rename(from, to, replace);
    }
    void syncFolder(const QString& folder) override
    {
        CompactionFiles::syncFolder(folder);
        if (atSync) atSync();
    }
};

}  // namespace

class TestCompactWindows : public QObject {
    Q_OBJECT

    test::Seams seams;
    std::unique_ptr<test::TempProgramFolder>& folder = seams.folder;
    std::unique_ptr<ui::ScriptedMessages>& messages = seams.messages;
    int& ended = seams.ended;

    static ui::WindowRegistry& registry() { return ui::WindowRegistry::instance(); }

    LogForm* openLog() { return test::showNewActive<LogForm>(kinds::Log); }
    // A log window with a new QSO typed and not stored: K1ABC from Roma.
    LogForm* openLogTypingAQso()
    {
        LogForm* a = openLog();
        a->buttonClick("cmClear");
        a->ui->DataQso->setDate(QDate(2024, 5, 10));
        a->ui->Qtr->setText("10:00");
        a->ui->Banda->setCurrentIndex(a->ui->Banda->findText("  2 m"));
        type(a->ui->CallQso, "k1abc");
        type(a->ui->Qth, "roma");
        return a;
    }
    QString dbFile() const { return folder->dbPath(); }
    QString backupFile() const { return folder->file("VESK.BAK"); }

private slots:
    void initTestCase()
    {
        test::FaultyDisk::install();
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    }
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }

    void init()
    {
        seams.install({test::TempProgramFolder::Starter, {}, QDateTime(QDate(2024, 5, 10), QTime(12, 34, 56))});
        ProgramFolder = folder->path();
        StationLocator = "JN61FW";
        MainDatabase->execute(kFixtureLog, true);
        MainDatabase->execute("DELETE FROM NoteHelp", true);
        MainDatabase->execute("INSERT INTO NoteHelp (TipoNota,Nota) VALUES ('IOTA','EU-001'),('SOTA','I/LO-001')",
                              true);
        registerLogWindows();
        registerNoteAndProvinceWindows();
    }
    void cleanup() { seams.remove(); }

    void windowsGoOnAfterCompaction()
    {
        // Log window A on QSO 3, a Qth typed and not saved.
        LogForm* a = openLog();
        a->buttonClick("cmPrevious");
        QCOMPARE(a->ui->QsoNr->text(), QString("3"));
        type(a->ui->Qth, "roma");
        const QString typedQth = a->ui->Qth->text();
        QVERIFY(!typedQth.isEmpty());
        // Log window B on a search, on its first QSO, its list read once.
        LogForm* b = openLog();
        QVERIFY(b != a);
        QVERIFY(b->setQsoSource("SELECT * FROM Log WHERE Call LIKE 'IK2B*' ORDER BY DataQso"));
        b->buttonClick("cmPrevious");
        QCOMPARE(b->ui->QsoNr->text(), QString("2"));
        b->ui->cmVista->trigger();
        QCOMPARE(b->DataLog->rowCount(), 2);
        b->ui->cmVista->trigger();
        // The note editor on an entry with another text typed.
        auto* notes = qobject_cast<TabellaNote*>(registry().showShared(kinds::TabellaNote));
        QVERIFY(notes);
        clickItem(notes->ui->LBNote, NoteEntry("SOTA", "I/LO-001"));
        typeInto(notes->ui->Nota, "I/LO-002");
        // The prefix editor.
        TabellaPrefissi prefixes;
        const int prefixRows = prefixes.Data1->rowCount();
        QVERIFY(prefixRows > 0);
        const db::Recordset* sharedPrefixes = PrefissiTable.get();
        const db::Recordset* sharedNotes = NoteHelpTable.get();

        CompattaDatabase();

        QCOMPARE(ended, 0);
        QVERIFY(messages->shown.isEmpty());
        QVERIFY(QFile::exists(backupFile()));
        QVERIFY(!QFile::exists(folder->file("VESKNEW.MDB")));
        QCOMPARE(MainDatabase->path(), dbFile());
        QCOMPARE(PrefissiTable.get(), sharedPrefixes);
        QCOMPARE(NoteHelpTable.get(), sharedNotes);

        // A: the QSO and the typed text are still there; the update saves the typed text.
        QCOMPARE(a->ui->QsoNr->text(), QString("3"));
        QCOMPARE(a->ui->CallQso->text(), QString("IK2CCC"));
        QCOMPARE(a->ui->Qth->text(), typedQth);
        a->buttonClick("cmUpdate");
        QCOMPARE(test::fileRows(dbFile(), "SELECT Qth FROM Log WHERE QsoNr=3"), QStringList{typedQth});
        QCOMPARE(test::fileRows(backupFile(), "SELECT ifnull(Qth,'') FROM Log WHERE QsoNr=3"), QStringList{""});
        a->buttonClick("cmNext");
        QCOMPARE(a->ui->QsoNr->text(), QString("4"));
        a->buttonClick("cmPrevious");
        a->buttonClick("cmPrevious");
        QCOMPARE(a->ui->QsoNr->text(), QString("2"));
        // A new QSO typed and inserted lands in the compacted file.
        a->buttonClick("cmClear");
        a->ui->DataQso->setDate(QDate(2024, 5, 10));
        a->ui->Qtr->setText("10:00");
        a->ui->Banda->setCurrentIndex(a->ui->Banda->findText("  2 m"));
        type(a->ui->CallQso, "k1abc");
        a->buttonClick("cmInsert");
        QCOMPARE(test::fileRows(dbFile(), "SELECT QsoNr,Call,Banda,DataQso FROM Log WHERE QsoNr>4"),
                 QStringList{"5|K1ABC|  2 m|2024-05-10 10:00:00"});
        QCOMPARE(test::fileRows(backupFile(), "SELECT count(*) FROM Log"), QStringList{"4"});
        a->buttonClick("cmLast");
        QCOMPARE(a->ui->QsoNr->text(), QString("5"));
        QCOMPARE(a->ui->QsoTotali->text(), QString("5"));
        QCOMPARE(a->ui->CallQso->text(), QString("K1ABC"));

        // B: still its search, on the same QSO.
        QCOMPARE(b->ui->QsoNr->text(), QString("2"));
        b->buttonClick("cmNext");
        QCOMPARE(b->ui->QsoNr->text(), QString("4"));
        b->buttonClick("cmNext");
        QCOMPARE(b->ui->QsoNr->text(), QString("4"));
        b->buttonClick("cmPrevious");
        QCOMPARE(b->ui->QsoNr->text(), QString("2"));
        QCOMPARE(b->qsoRecordset()->source(), QString("SELECT * FROM Log WHERE Call LIKE 'IK2B*' ORDER BY DataQso"));
        b->ui->cmVista->trigger();
        QCOMPARE(b->DataLog->rowCount(), 2);
        QCOMPARE(b->DataLog->fieldValue(0, "Call").toString(), QString("IK2BBB"));
        b->ui->cmVista->trigger();
        QCOMPARE(b->ui->QsoNr->text(), QString("2"));

        // The note editor: the typed text updates the selected note.
        QCOMPARE(notes->ui->Nota->text(), QString("I/LO-002"));
        notes->buttonClick("cmUpdate");
        QCOMPARE(test::fileRows(dbFile(), "SELECT TipoNota||' '||Nota FROM NoteHelp ORDER BY 1"),
                 (QStringList{"IOTA EU-001", "SOTA I/LO-002"}));
        typeInto(notes->ui->Codice, "WFF");
        typeInto(notes->ui->Nota, "IFF-001");
        notes->buttonClick("cmInsert");
        QCOMPARE(test::fileRows(dbFile(), "SELECT count(*) FROM NoteHelp WHERE TipoNota='WFF'"), QStringList{"1"});

        // The prefix editor: its grid reads, an insert lands in the compacted file.
        QCOMPARE(prefixes.Data1->rowCount(), prefixRows);
        QVERIFY(!prefixes.Data1->index(prefixRows - 1, 0).data().toString().isEmpty());
        prefixes.ui->Codice->setText("Q9Q");
        prefixes.ui->ZonaCQ->setText("1");
        prefixes.ui->ZonaITU->setText("2");
        prefixes.ui->Continente->setText("AF");
        prefixes.button("cmInsert")->trigger();
        QCOMPARE(test::fileRows(dbFile(), "SELECT Prefisso FROM Prefissi WHERE Prefisso='Q9Q'"), QStringList{"Q9Q"});
        QCOMPARE(prefixes.Data1->rowCount(), prefixRows + 1);

        QVERIFY(messages->shown.isEmpty());
        QCOMPARE(ended, 0);
    }

    // The operator compacts from the menu while the log window holds a QSO
    // typed and not stored, and the disk refuses the copy: a message, no
    // VESKNEW.MDB, VESK.MDB byte for byte as it was, the program goes on, and
    // the typed QSO is stored once the disk takes writes again.
    void diskStopsCompactionTypedQsoKept_data()
    {
        QTest::addColumn<QString>("disk");
        QTest::addColumn<int>("failure");  // file::Failure of the message
        QTest::newRow("small disk filled up") << "filled" << int(file::Failure::DiskFull);
        QTest::newRow("disk refusing every write") << "full" << int(file::Failure::DiskFull);
        QTest::newRow("disk failing") << "io" << int(file::Failure::IoError);
    }
    void diskStopsCompactionTypedQsoKept()
    {
        QFETCH(QString, disk);
        QFETCH(int, failure);
        std::unique_ptr<test::SmallDisk> small;
        if (disk == "filled") {
            small = std::make_unique<test::SmallDisk>(int(QFileInfo(dbFile()).size() >> 20) + 2);
            if (!small->mounted()) QSKIP("no right to mount a small disk");
            data::closeSharedTables();
            QVERIFY(QFile::copy(dbFile(), QDir(small->path()).filePath("VESK.MDB")));
            ProgramFolder = small->path();
            data::openSharedTables(ProgramFolder);
        }
        const QString log = QDir(ProgramFolder).filePath("VESK.MDB");
        const QString fresh = QDir(ProgramFolder).filePath("VESKNEW.MDB");
        registerDbUtilities(ui::Registry::instance());
        Vesk main;
        LogForm* a = openLogTypingAQso();
        const QString typedCall = a->ui->CallQso->text(), typedQth = a->ui->Qth->text();
        QVERIFY(!typedCall.isEmpty() && !typedQth.isEmpty());
        const QByteArray before = test::readAll(log);
        if (small) small->fill();
        else test::FaultyDisk::set(disk == "full" ? test::FaultyDisk::Full : test::FaultyDisk::IoError);

        main.action("cmCompatta")->trigger();

        test::FaultyDisk::set(test::FaultyDisk::None);
        QCOMPARE(messages->texts(),
                 QStringList{QStringLiteral("Compattazione non eseguita: il log (%1) è rimasto com'era.\n%2")
                                 .arg(log, file::failureText(file::Failure(failure), fresh))});
        QCOMPARE(messages->shown.front().title, QString("Compact Database"));
        QCOMPARE(ended, 0);
        QVERIFY(!QFile::exists(fresh));
        QVERIFY(!QFile::exists(QDir(ProgramFolder).filePath("VESK.BAK")));
        QVERIFY(test::readAll(log) == before);
        QCOMPARE(a->ui->CallQso->text(), typedCall);
        QCOMPARE(a->ui->Qth->text(), typedQth);

        if (small) small->free();
        messages->shown.clear();
        a->buttonClick("cmInsert");
        QVERIFY(messages->shown.isEmpty());
        QCOMPARE(test::fileRows(log, "SELECT QsoNr,Call,Qth,Banda,DataQso FROM Log WHERE QsoNr>4"),
                 QStringList{"5|K1ABC|" + typedQth + "|  2 m|2024-05-10 10:00:00"});
        a->buttonClick("cmLast");
        QCOMPARE(a->ui->QsoNr->text(), QString("5"));
        QCOMPARE(a->ui->QsoTotali->text(), QString("5"));
        QCOMPARE(ended, 0);
    }

    // Once the log is compacted, another program takes it and holds it past
    // the windows' wait, or makes VESK.BAK a folder: the operator is told,
    // the program runs on, the log window keeps the QSO typed in it and
    // stores it once the log is free, beside the other program's row.
    void anotherProgramAfterTheCompactionTypedQsoKept_data()
    {
        QTest::addColumn<QString>("other");
        QTest::newRow("takes the log as the compaction ends") << "lock";
        QTest::newRow("makes VESK.BAK a folder meanwhile") << "folder";
    }
    void anotherProgramAfterTheCompactionTypedQsoKept()
    {
        QFETCH(QString, other);
        registerDbUtilities(ui::Registry::instance());
        Vesk main;
        LogForm* a = openLogTypingAQso();
        const QString typedCall = a->ui->CallQso->text(), typedQth = a->ui->Qth->text();
        test::OtherProgram program(dbFile());
        OtherProgramAtStep files;
        if (other == "lock") files.atSync = [&] { QVERIFY(program.exec("BEGIN EXCLUSIVE")); };
        else files.atRename = [&] { QVERIFY(QDir().mkpath(backupFile() + "/inside")); };

        CompattaDatabase(files);

        QCOMPARE(ended, 0);
        QCOMPARE(messages->shown.size(), 1);
        const QString told = messages->shown.front().text;
        const QString log = QDir::toNativeSeparators(dbFile());
        if (other == "lock") {
            QCOMPARE(told, QStringLiteral("Il log (%1) è ora in uso da un altro programma. Le finestre restano come "
                                          "sono, con quanto vi è scritto, e riprendono il log appena è libero: "
                                          "riprovare fra poco.")
                               .arg(log));
        } else {
            QVERIFY2(told.startsWith(QStringLiteral("Il database è stato compattato: il log (%1) è integro.").arg(log)),
                     qPrintable(told));
            QVERIFY2(told.contains(
                         QStringLiteral("VESK.BAK (%1) è una cartella.").arg(QDir::toNativeSeparators(backupFile()))),
                     qPrintable(told));
        }
        QVERIFY(a->isVisible());
        QCOMPARE(a->ui->CallQso->text(), typedCall);
        QCOMPARE(a->ui->Qth->text(), typedQth);
        if (other == "lock") {
            // Stored while the other program holds the log: it says so, the QSO stays typed.
            messages->shown.clear();
            a->buttonClick("cmInsert");
            QCOMPARE(messages->texts(),
                     QStringList{
                         QStringLiteral("Il log è in uso da un altro programma (%1). Riprovare fra poco.").arg(log)});
            QCOMPARE(a->ui->CallQso->text(), typedCall);
            QVERIFY(
                program.exec("INSERT INTO Log (DataQso,Call,Banda) VALUES ('2024-05-10 11:00:00','I1OTHER','  2 m');"
                             "COMMIT"));
        }

        messages->shown.clear();
        a->buttonClick("cmInsert");

        QVERIFY2(messages->shown.isEmpty(), qPrintable(messages->texts().join('\n')));
        QCOMPARE(test::fileRows(dbFile(), "SELECT Call,Qth,Banda,DataQso FROM Log WHERE Call='K1ABC'"),
                 QStringList{"K1ABC|" + typedQth + "|  2 m|2024-05-10 10:00:00"});
        QCOMPARE(test::fileRows(dbFile(), "SELECT count(*) FROM Log WHERE Call='I1OTHER'"),
                 QStringList{other == "lock" ? "1" : "0"});
        QCOMPARE(test::fileRows(dbFile(), "PRAGMA integrity_check"), QStringList{"ok"});
        QCOMPARE(ended, 0);
    }
};

VESK_TEST_MAIN(TestCompactWindows)
#include "tst_compactwindows.moc"
