// Predefined notes: the note editor and the note picker.
#include "common/Routines.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "data/SharedTables.h"
#include "platform/db/RawHandle.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowRegistry.h"
#include "support/FaultyDisk.h"
#include "support/KeyScript.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"
#include "tables/Help.h"
#include "tables/TabellaNote.h"
#include "ui_Help.h"
#include "ui_TabellaNote.h"

#include <sqlite3.h>
#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QtTest>

using namespace vesk;
using test::clickItem;
using test::entries;
using test::errorOf;
using test::typeInto;

namespace {

// Every row of NoteHelp as "type|note", sorted.
QStringList noteRows()
{
    // Reads the stored rows straight from the database rather than through the editor's list or
    // the shared NoteHelpTable, so assertions see what was actually written.
    QStringList out;
    auto rs = MainDatabase->openSnapshot("SELECT TipoNota, Nota FROM NoteHelp");
    for (; !rs->eof(); rs->moveNext()) out << rs->value("TipoNota").toString() + '|' + rs->value("Nota").toString();
    // Sorted so that comparisons do not depend on the order rows were inserted or rewritten; the
    // expected lists below are written in the same sorted order.
    out.sort();
    return out;
}

// Returns the text of the selected entry, or an empty string when SelectedRow reports no selection
// with a negative row, so tests can compare "nothing selected" with QString().
QString selectedEntry(const QListWidget* l)
{
    const int row = SelectedRow(l);
    return row < 0 ? QString() : l->item(row)->text();
}

// The four rows init() inserts, in the sorted "type|note" form noteRows() returns for a table no
// test has changed.
const QStringList seededRows = {"DIPL|E.S.", "IOTA|EU-001", "IOTA|EU-002", "SOTA|I/LO-001"};

}  // namespace

class TestNotes : public QObject {
    Q_OBJECT

    test::Seams seams;
    // References into seams let the tests use short names; they bind correctly because seams is
    // declared first and members are initialised in declaration order.
    std::unique_ptr<test::TempProgramFolder>& folder = seams.folder;
    std::unique_ptr<ui::ScriptedMessages>& messages = seams.messages;
    // Counts program-end requests seen by the seams: tests expect 1 after an unexpected write
    // error on insert or update and 0 when a refusal lets the program go on.
    int& programEnds = seams.ended;

    // Shows the shared editor through the registry; qobject_cast yields null if the shared window
    // is not a TabellaNote, in which case the exposure wait is skipped and the caller gets null.
    TabellaNote* openEditor()
    {
        auto* w = qobject_cast<TabellaNote*>(ui::WindowRegistry::instance().showShared(kinds::TabellaNote));
        // Waiting for exposure lets the simulated clicks reach a mapped window; the wait's result
        // is deliberately discarded.
        if (w) (void)QTest::qWaitForWindowExposed(w);
        return w;
    }

    // A caller of the picker: an empty hand-over, the shared window modal,
    // the picked note appended to the caller's text.
    QString pickInto(const QString& note)
    {
        // Clears the hand-over first so a value left by an earlier pick cannot be appended to this
        // caller's text.
        PickedNoteText = "";
        // The modal handler that each picker test installs with ui::setModalHandler receives the
        // shared picker window here and drives it while the call runs.
        ui::showModal(ui::WindowRegistry::instance().shared(kinds::Help));
        // Flushes deferred deletions so a picker closed with deleteLater is really destroyed; the
        // tests' QPointer checks rely on this happening before they look.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Example: with note "QSO con " and a hand-over of "[E.S.]" the result is "QSO con
        // [E.S.]"; an empty hand-over returns the note unchanged.
        return PickedNoteText.isEmpty() ? note : note + PickedNoteText;
    }

private slots:
    // Installed once for the whole run, before any per-test init.
    void initTestCase() { test::FaultyDisk::install(); }

    void init()
    {
        // Seams are installed before seeding so each test writes into its own fresh database,
        // which cleanup() removes again.
        seams.install();
        // Insertion order differs from sorted order on purpose: the editor lists entries in stored
        // order (IOTA, SOTA, IOTA, DIPL), while noteRows() is sorted.
        MainDatabase->execute(
            "INSERT INTO NoteHelp (TipoNota,Nota) VALUES ('IOTA','EU-001'),('SOTA','I/LO-001'),"
            "('IOTA','EU-002'),('DIPL','E.S.')",
            true);
        registerNoteAndProvinceWindows();
    }
    // Undoes install() so no database, message script or settings carry over into the next test.
    void cleanup() { seams.remove(); }

    // ---- editor ----

    void editorListsEveryNoteAndShowsTheClickedOne()
    {
        TabellaNote* w = openEditor();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("Tabella Note"));
        QStringList keys;
        for (QAction* a : w->Toolbar1->actions()) keys << a->objectName();
        // The toolbar keys must appear in exactly this order; tests trigger them by these object
        // names.
        QCOMPARE(keys, (QStringList{"cmInsert", "cmUpdate", "cmDelete", "cmHelp", "cmExit"}));
        // Each entry is the type padded to five columns, a space, then the note: "IOTA" gives
        // "IOTA  EU-001", with two spaces.
        QCOMPARE(entries(w->ui->LBNote), (QStringList{"IOTA  EU-001", "SOTA  I/LO-001", "IOTA  EU-002", "DIPL  E.S."}));
        clickItem(w->ui->LBNote, "SOTA  I/LO-001");
        QCOMPARE(w->ui->Codice->text(), QString("SOTA"));
        QCOMPARE(w->ui->Nota->text(), QString("I/LO-001"));
        // Clicking the selected entry again brings its row back over edited fields.
        typeInto(w->ui->Nota, "X");
        clickItem(w->ui->LBNote, "SOTA  I/LO-001");
        QCOMPARE(w->ui->Nota->text(), QString("I/LO-001"));
        QVERIFY(messages->shown.isEmpty());
    }

    // Each row types a type and a note and presses insert; an empty "stored" means nothing may be
    // written, and "shown" lists the message texts expected.
    void insert_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("stored");  // empty: nothing stored
        QTest::addColumn<QStringList>("shown");
        // Lower-case input is stored upper-cased: "dipl" and "w.a.b." become the row DIPL|W.A.B.
        QTest::newRow("typed in lower case") << "dipl"
                                             << "w.a.b."
                                             << "DIPL|W.A.B." << QStringList{};
        // The duplicate check is on the type and note together, so a note already stored under
        // IOTA may still be added under SOTA.
        QTest::newRow("same text under another type") << "SOTA"
                                                      << "EU-001"
                                                      << "SOTA|EU-001" << QStringList{};
        QTest::newRow("type and text present") << "IOTA"
                                               << "EU-001"
                                               << "" << QStringList{"Nota gia' caricata"};
        // Duplicates are found regardless of case: "iota"/"eu-002" matches the stored IOTA|EU-002.
        QTest::newRow("same pair in other case") << "iota"
                                                 << "eu-002"
                                                 << "" << QStringList{"Nota gia' caricata"};
        // Blank type or blank note are refused silently: no row and no message.
        QTest::newRow("blank type") << "  "
                                    << "EU-003"
                                    << "" << QStringList{};
        QTest::newRow("blank text") << "IOTA"
                                    << "   "
                                    << "" << QStringList{};
    }
    void insert()
    {
        QFETCH(QString, type);
        QFETCH(QString, note);
        QFETCH(QString, stored);
        QFETCH(QStringList, shown);
        TabellaNote* w = openEditor();
        // An entry is selected first so the checks can show the new entry is appended and takes
        // the selection.
        clickItem(w->ui->LBNote, "SOTA  I/LO-001");
        const QStringList before = entries(w->ui->LBNote);
        typeInto(w->ui->Codice, type);
        typeInto(w->ui->Nota, note);
        // The typed values are captured after typing so a refusal can be shown to leave the fields
        // exactly as they were.
        const QString typedType = w->ui->Codice->text(), typedNote = w->ui->Nota->text();
        w->button("cmInsert")->trigger();

        QCOMPARE(messages->texts(), shown);
        for (const auto& m : messages->shown) {
            QCOMPARE(m.icon, ui::Icon::Critical);
            QCOMPARE(m.title, QString("Vesk"));
        }
        // Whatever the outcome, no edit may be left pending on the shared table.
        QCOMPARE(NoteHelpTable->editMode(), db::EditMode::None);
        if (stored.isEmpty()) {
            QCOMPARE(noteRows(), seededRows);
            QCOMPARE(entries(w->ui->LBNote), before);
            QCOMPARE(w->ui->Codice->text(), typedType);
            QCOMPARE(w->ui->Nota->text(), typedNote);
            return;
        }
        // Expected rows are the seeded ones plus the new row, sorted the same way noteRows()
        // sorts.
        QStringList rows = seededRows;
        rows << stored;
        rows.sort();
        QCOMPARE(noteRows(), rows);
        // Example: "DIPL|W.A.B." splits into "DIPL" and "W.A.B.", whose entry is "DIPL  W.A.B.".
        const QString type1 = stored.section('|', 0, 0), note1 = stored.section('|', 1);
        const QString entry = NoteEntry(type1, note1);
        // A new entry goes at the end of the list, not into sorted position.
        QCOMPARE(entries(w->ui->LBNote), before + QStringList{entry});
        QCOMPARE(selectedEntry(w->ui->LBNote), entry);
        QCOMPARE(w->ui->Codice->text(), type1);
        QCOMPARE(w->ui->Nota->text(), note1);
    }

    // A seven-letter type is cut to five, "abcdefg" becoming "ABCDE"; its entry has one space
    // because the type fills all five columns.
    void typeIsAtMostFiveCharacters()
    {
        TabellaNote* w = openEditor();
        typeInto(w->ui->Codice, "abcdefg");
        typeInto(w->ui->Nota, "x");
        w->buttonClick("cmInsert");
        QVERIFY(noteRows().contains("ABCDE|X"));
        QCOMPARE(selectedEntry(w->ui->LBNote), QString("ABCDE X"));
        QCOMPARE(w->ui->Codice->text(), QString("ABCDE"));
    }

    // Update must rewrite the selected entry's row even when the shared table's current row is a
    // different note.
    void updateRewritesTheSelectedNoteWhereverTheTableStands()
    {
        TabellaNote* w = openEditor();
        clickItem(w->ui->LBNote, "IOTA  EU-002");
        typeInto(w->ui->Codice, "wff");
        typeInto(w->ui->Nota, "iff-001");
        // Another reader leaves the shared table on another row.
        NoteHelpTable->seek("=", {"SOTA", "I/LO-001"});
        QVERIFY(!NoteHelpTable->noMatch());
        w->button("cmUpdate")->trigger();

        QVERIFY(messages->shown.isEmpty());
        // Only IOTA|EU-002 is replaced; the SOTA row the table stood on is untouched.
        QCOMPARE(noteRows(), (QStringList{"DIPL|E.S.", "IOTA|EU-001", "SOTA|I/LO-001", "WFF|IFF-001"}));
        // The rewritten entry leaves its place and is appended at the end; "WFF" is padded with
        // three spaces to fill five columns.
        QCOMPARE(entries(w->ui->LBNote),
                 (QStringList{"IOTA  EU-001", "SOTA  I/LO-001", "DIPL  E.S.", "WFF   IFF-001"}));
        QCOMPARE(selectedEntry(w->ui->LBNote), QString("WFF   IFF-001"));
        QCOMPARE(w->ui->Codice->text(), QString("WFF"));
        QCOMPARE(w->ui->Nota->text(), QString("IFF-001"));
    }

    // With no entry selected, update changes no row, shows no message and leaves the typed fields
    // alone.
    void updateWithNoNoteSelectedChangesNothing()
    {
        TabellaNote* w = openEditor();
        typeInto(w->ui->Codice, "IOTA");
        typeInto(w->ui->Nota, "EU-009");
        NoteHelpTable->seek("=", {"IOTA", "EU-001"});  // a current row, but no selected entry
        w->buttonClick("cmUpdate");
        // IOTA|EU-001, the table's current row, is not rewritten: update goes by the selected
        // entry, not by the cursor.
        QCOMPARE(noteRows(), seededRows);
        QVERIFY(messages->shown.isEmpty());
        QCOMPARE(w->ui->Nota->text(), QString("EU-009"));
    }

    // Changing IOTA|EU-002 to IOTA|EU-001 would duplicate an existing pair, so the update is
    // refused with a message.
    void updateToAnExistingNoteIsRefused()
    {
        TabellaNote* w = openEditor();
        clickItem(w->ui->LBNote, "IOTA  EU-002");
        const QStringList before = entries(w->ui->LBNote);
        typeInto(w->ui->Nota, "EU-001");
        w->buttonClick("cmUpdate");
        QCOMPARE(messages->texts(), QStringList{"Nota gia' caricata"});
        QCOMPARE(noteRows(), seededRows);
        QCOMPARE(entries(w->ui->LBNote), before);
        QCOMPARE(selectedEntry(w->ui->LBNote), QString("IOTA  EU-002"));
        QCOMPARE(w->ui->Nota->text(), QString("EU-001"));
        // The refusal leaves no edit pending, so the next update below starts clean.
        QCOMPARE(NoteHelpTable->editMode(), db::EditMode::None);
        // The refused edit is not pending: the next write goes through.
        typeInto(w->ui->Nota, "EU-005");
        w->buttonClick("cmUpdate");
        // The retry replaces the selected row: EU-005 is stored and EU-002 is gone.
        QVERIFY(noteRows().contains("IOTA|EU-005"));
        QVERIFY(!noteRows().contains("IOTA|EU-002"));
    }

    // Delete removes the row whose type and note match the fields, whatever is selected or
    // wherever the table stands; an empty "gone" means nothing is deleted.
    void deleteRecord_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("gone");  // empty: nothing deleted
        QTest::newRow("fields show the selected note") << "IOTA"
                                                       << "EU-002"
                                                       << "IOTA|EU-002";
        QTest::newRow("fields typed for another note") << "SOTA"
                                                       << "I/LO-001"
                                                       << "SOTA|I/LO-001";
        // When no stored pair matches the fields, nothing is deleted.
        QTest::newRow("fields match no note") << "IOTA"
                                              << "EU-099"
                                              << "";
        // Type and note taken from two different rows form a pair that does not exist, so nothing
        // is deleted.
        QTest::newRow("type of another note") << "SOTA"
                                              << "EU-002"
                                              << "";
    }
    void deleteRecord()
    {
        QFETCH(QString, type);
        QFETCH(QString, note);
        QFETCH(QString, gone);
        TabellaNote* w = openEditor();
        clickItem(w->ui->LBNote, "IOTA  EU-002");
        typeInto(w->ui->Codice, type);
        typeInto(w->ui->Nota, note);
        // The table is moved to DIPL|E.S. so the test shows delete does not remove the current
        // row.
        NoteHelpTable->seek("=", {"DIPL", "E.S."});
        w->button("cmDelete")->trigger();

        QVERIFY(messages->shown.isEmpty());  // no confirmation
        QStringList rows = seededRows, list = {"IOTA  EU-001", "SOTA  I/LO-001", "IOTA  EU-002", "DIPL  E.S."};
        if (!gone.isEmpty()) {
            rows.removeAll(gone);
            // The list entry to drop is rebuilt from the deleted pair with NoteEntry, the same
            // formatting the editor uses.
            list.removeAll(NoteEntry(gone.section('|', 0, 0), gone.section('|', 1)));
        }
        QCOMPARE(noteRows(), rows);
        QCOMPARE(entries(w->ui->LBNote), list);
        // Delete leaves the fields holding what was typed.
        QCOMPARE(w->ui->Codice->text(), type);
        QCOMPARE(w->ui->Nota->text(), note);
        // The selected entry stays selected unless it was the one removed.
        QCOMPARE(selectedEntry(w->ui->LBNote), gone == "IOTA|EU-002" ? QString() : QString("IOTA  EU-002"));
    }

    // Insert and update each have their own message title; the error text itself comes from the
    // database.
    void otherErrorsEndTheProgram_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::newRow("insert") << "cmInsert"
                                << "Inserimento nota";
        QTest::newRow("update") << "cmUpdate"
                                << "Aggiornamento nota";
    }
    void otherErrorsEndTheProgram()
    {
        QFETCH(QString, key);
        QFETCH(QString, title);
        // The triggers make every insert and update on NoteHelp fail with the text "disk full"
        // through plain SQL, not through WriteFault; errors of this kind are expected to end the
        // program.
        QCOMPARE(
            sqlite3_exec(vesk::db::rawHandle(*MainDatabase),
                         "CREATE TRIGGER nohelp BEFORE INSERT ON NoteHelp BEGIN SELECT RAISE(ABORT,'disk full'); END;"
                         "CREATE TRIGGER nohelp2 BEFORE UPDATE ON NoteHelp BEGIN SELECT RAISE(ABORT,'disk full'); END;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        TabellaNote* w = openEditor();
        clickItem(w->ui->LBNote, "IOTA  EU-002");
        const QStringList before = entries(w->ui->LBNote);
        typeInto(w->ui->Nota, "EU-007");
        w->buttonClick(key);
        QCOMPARE(messages->shown.size(), 1);
        // The message is expected to start with a space and end with " - disk full", the
        // database's error text.
        QVERIFY2(messages->shown[0].text.startsWith(' ') && messages->shown[0].text.endsWith(" - disk full"),
                 qPrintable(messages->shown[0].text));
        QCOMPARE(messages->shown[0].icon, ui::Icon::Critical);
        QCOMPARE(messages->shown[0].title, title);
        // One end request is expected, while the list and the stored rows stay as they were.
        QCOMPARE(programEnds, 1);
        QCOMPARE(entries(w->ui->LBNote), before);
        QCOMPARE(noteRows(), seededRows);
    }

    // The disk or another program refusing the write: the message says what
    // to do, the fields stay as typed, nothing changes, the program goes on,
    // and the same key saves once the cause is gone.
    void refusedWriteKeepsTheNote_data()
    {
        // The fault kind travels as an int and is cast back to WriteFault::Kind when the fault is
        // set up.
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("after");
        using F = test::WriteFault;
        const QString full = "Impossibile salvare: il disco è pieno (%1). Liberare spazio e riprovare.";
        const QString readOnly =
            "Impossibile salvare: il file è di sola lettura (%1). Togliere la sola lettura al file e riprovare.";
        const QString io =
            "Impossibile salvare: errore di lettura/scrittura del disco (%1). Controllare il disco e riprovare.";
        const QString locked = "Il log è in uso da un altro programma (%1). Riprovare fra poco.";
        // Rows expected after the retry: insert adds IOTA|EU-007, update turns EU-002 into EU-007,
        // delete drops EU-002.
        const QStringList inserted = {"DIPL|E.S.", "IOTA|EU-001", "IOTA|EU-002", "IOTA|EU-007", "SOTA|I/LO-001"};
        const QStringList updated = {"DIPL|E.S.", "IOTA|EU-001", "IOTA|EU-007", "SOTA|I/LO-001"};
        const QStringList deleted = {"DIPL|E.S.", "IOTA|EU-001", "SOTA|I/LO-001"};
        QTest::newRow("insert, disk full") << "cmInsert" << int(F::DiskFull) << full << "Inserimento nota" << inserted;
        QTest::newRow("insert, locked") << "cmInsert" << int(F::Locked) << locked << "Inserimento nota" << inserted;
        QTest::newRow("update, read-only file")
            << "cmUpdate" << int(F::ReadOnlyFile) << readOnly << "Aggiornamento nota" << updated;
        // The delete message uses the title "Vesk" rather than a per-action title.
        QTest::newRow("delete, I/O error") << "cmDelete" << int(F::IoError) << io << "Vesk" << deleted;
    }
    void refusedWriteKeepsTheNote()
    {
        QFETCH(QString, key);
        QFETCH(int, fault);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QFETCH(QStringList, after);
        TabellaNote* w = openEditor();
        clickItem(w->ui->LBNote, "IOTA  EU-002");
        const QStringList before = entries(w->ui->LBNote);
        // Delete works from the fields, so they are left showing the selected IOTA|EU-002; insert
        // and update get a new note to write.
        if (key != "cmDelete") typeInto(w->ui->Nota, "EU-007");
        {
            // The fault lasts only for this block; the retry after the block is expected to go
            // through.
            test::WriteFault cause(test::WriteFault::Kind(fault), *MainDatabase);
            w->buttonClick(key);
            // The message names the absolute path of the database file in place of %1.
            QCOMPARE(messages->texts(), QStringList{message.arg(QFileInfo(folder->dbPath()).absoluteFilePath())});
            QCOMPARE(messages->shown[0].icon, ui::Icon::Critical);
            QCOMPARE(messages->shown[0].title, title);
            QCOMPARE(programEnds, 0);
            QCOMPARE(w->ui->Codice->text(), QString("IOTA"));
            QCOMPARE(w->ui->Nota->text(), key == "cmDelete" ? QString("EU-002") : QString("EU-007"));
            QCOMPARE(entries(w->ui->LBNote), before);
        }
        // Nothing was written while the fault was active.
        QCOMPARE(noteRows(), seededRows);
        // The fields still hold their values, so pressing the same key again saves them; the
        // message count staying at 1 shows the retry is silent.
        w->buttonClick(key);
        QCOMPARE(messages->shown.size(), 1);
        QCOMPARE(noteRows(), after);
    }

    // Unlike insert and update, a database error on delete is shown and the program carries on,
    // with no end request.
    void deleteErrorIsShownAndTheProgramGoesOn()
    {
        TabellaNote* w = openEditor();
        clickItem(w->ui->LBNote, "IOTA  EU-002");
        const QStringList before = entries(w->ui->LBNote);
        QCOMPARE(sqlite3_exec(vesk::db::rawHandle(*MainDatabase),
                              "CREATE TRIGGER nodel BEFORE DELETE ON NoteHelp BEGIN SELECT RAISE(ABORT,'locked'); END;",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        w->buttonClick("cmDelete");
        QCOMPARE(messages->shown.size(), 1);
        QVERIFY(messages->shown[0].text.endsWith(" - locked"));
        QCOMPARE(messages->shown[0].icon, ui::Icon::Critical);
        QCOMPARE(programEnds, 0);
        QCOMPARE(noteRows(), seededRows);
        QCOMPARE(entries(w->ui->LBNote), before);
    }

    // ---- picker ----

    void pickerHandsBackTheNoteInBrackets()
    {
        QStringList typesListed;
        QStringList notesListed;
        QPointer<QWidget> picker;
        // Records both lists while the picker is open, then picks E.S. by double-clicking it.
        ui::setModalHandler([&](QWidget* window) {
            picker = window;
            auto* h = qobject_cast<Help*>(window);
            QVERIFY(h);
            h->show();
            QVERIFY(QTest::qWaitForWindowExposed(h));
            QCOMPARE(h->windowTitle(), QString("NoteHelp"));
            typesListed = entries(h->ui->LBTipoNote);
            // The note list stays empty until a type is chosen.
            QCOMPARE(h->ui->LBNote->count(), 0);
            // Picker type entries are six columns wide, so DIPL is listed as "DIPL  ".
            clickItem(h->ui->LBTipoNote, "DIPL  ");
            notesListed = entries(h->ui->LBNote);
            clickItem(h->ui->LBNote, "E.S.");
            QListWidget* l = h->ui->LBNote;
            // The first item is the only note listed under DIPL, so this double-click picks E.S.
            QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(0)).center());
        });
        // The picked note comes back wrapped in brackets and is appended to the caller's text.
        QCOMPARE(pickInto("QSO con "), QString("QSO con [E.S.]"));
        QCOMPARE(PickedNoteText, QString("[E.S.]"));
        QCOMPARE(typesListed, (QStringList{"DIPL  ", "IOTA  ", "SOTA  "}));
        QCOMPARE(notesListed, QStringList{"E.S."});
        // After the deferred deletions flushed by pickInto, the picker must be gone.
        QVERIFY(!picker);  // closed and unloaded
    }

    // Choosing another type replaces the listed notes rather than adding to them.
    void aTypeListsOnlyItsNotes()
    {
        QStringList first, second;
        ui::setModalHandler([&](QWidget* window) {
            auto* h = qobject_cast<Help*>(window);
            h->show();
            QVERIFY(QTest::qWaitForWindowExposed(h));
            clickItem(h->ui->LBTipoNote, "IOTA  ");
            first = entries(h->ui->LBNote);
            clickItem(h->ui->LBTipoNote, "SOTA  ");
            second = entries(h->ui->LBNote);
            h->close();
        });
        pickInto("");
        QCOMPARE(first, (QStringList{"EU-001", "EU-002"}));
        QCOMPARE(second, QStringList{"I/LO-001"});
    }

    // Type names that are also list modes, or longer than their entry, are
    // values: each lists its own notes and hands back its own note.
    void typeNamedLikeAListMode_data()
    {
        // Each row clicks a type entry and expects only that type's notes, then picks the first of
        // them.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("notes");
        QTest::newRow("ALL") << "ALL   " << QStringList{"TUTTE"};
        QTest::newRow("TIPO") << "TIPO  " << QStringList{"TIPO A", "TIPO B"};
        // "DIPLOMA" is shown cut to six columns as "DIPLOM", yet lists only its own note WAIP and
        // not DIPL's E.S.
        QTest::newRow("longer than its entry") << "DIPLOM" << QStringList{"WAIP"};
        QTest::newRow("ordinary type") << "IOTA  " << QStringList{"EU-001", "EU-002"};
    }
    void typeNamedLikeAListMode()
    {
        QFETCH(QString, entry);
        QFETCH(QStringList, notes);
        // Extra rows on top of the seeded ones, with types named ALL and TIPO and one type longer
        // than six letters.
        MainDatabase->execute(
            "INSERT INTO NoteHelp (TipoNota,Nota) VALUES ('ALL','TUTTE'),('TIPO','TIPO A'),"
            "('TIPO','TIPO B'),('DIPLOMA','WAIP')",
            true);
        QStringList types, listed;
        ui::setModalHandler([&](QWidget* window) {
            auto* h = qobject_cast<Help*>(window);
            h->show();
            QVERIFY(QTest::qWaitForWindowExposed(h));
            types = entries(h->ui->LBTipoNote);
            clickItem(h->ui->LBTipoNote, entry);
            listed = entries(h->ui->LBNote);
            QListWidget* l = h->ui->LBNote;
            clickItem(l, notes.front());
            QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(0)).center());
        });
        QCOMPARE(pickInto("nota "), "nota [" + notes.front() + ']');
        // Types are listed once each, sorted, even when a type has several notes, as IOTA and TIPO
        // do.
        QCOMPARE(types, (QStringList{"ALL   ", "DIPL  ", "DIPLOM", "IOTA  ", "SOTA  ", "TIPO  "}));
        QCOMPARE(listed, notes);
    }

    // Every way of closing without choosing a note must leave the caller's text unchanged.
    void closingWithoutAPickChangesNoNote_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("exit button") << "cmExit";
        QTest::newRow("close box") << "close";
        QTest::newRow("double click before any note is listed") << "dblclick";
        QTest::newRow("double click with notes listed, none selected") << "type+dblclick";
    }
    void closingWithoutAPickChangesNoNote()
    {
        QFETCH(QString, how);
        QPointer<QWidget> picker;
        ui::setModalHandler([&](QWidget* window) {
            picker = window;
            auto* h = qobject_cast<Help*>(window);
            h->show();
            QVERIFY(QTest::qWaitForWindowExposed(h));
            QListWidget* l = h->ui->LBNote;
            if (how == "cmExit") {
                QTest::mouseClick(h->ui->cmExit, Qt::LeftButton);
            } else if (how == "close") {
                h->close();
            } else {
                if (how.startsWith("type")) clickItem(h->ui->LBTipoNote, "IOTA  ");
                // The double-click lands near the bottom-left of the viewport, below any listed
                // item, so it hits no note.
                QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, QPoint(5, l->viewport()->height() - 3));
            }
        });
        // A stale hand-over is set; pickInto clears it before opening, so it must not reappear.
        PickedNoteText = "[OLD]";
        QCOMPARE(pickInto("nota"), QString("nota"));
        QCOMPARE(PickedNoteText, QString());
        QVERIFY(!picker);
    }

    // The picker by keys, from the focus it opens with in the type list.
    void pickerKeys_data()
    {
        QTest::addColumn<QStringList>("steps");
        // Step strings are read by test::runKeys; types are listed sorted as DIPL, IOTA, SOTA, so
        // the expected picks follow from where the keys stop.
        QTest::addColumn<QString>("note");  // the caller's note afterwards
        QTest::newRow("Enter on a type, Enter on its note")
            << QStringList{"@LBTipoNote", "Return", "@LBNote", "Return"} << "nota [E.S.]";
        QTest::newRow("arrows to a type and a note, Enter picks")
            << QStringList{"Down", "Tab", "@LBNote", "Down", "Return"} << "nota [EU-002]";
        // Typing s jumps to SOTA, whose only note is I/LO-001.
        QTest::newRow("a type by its letter") << QStringList{"'s", "Tab", "Return"} << "nota [I/LO-001]";
        QTest::newRow("Escape closes without a pick") << QStringList{"Down", "Tab", "Esc"} << "nota ";
        QTest::newRow("Return on Exit closes without a pick")
            << QStringList{"Return", "Tab", "@cmExit", "Return"} << "nota ";
    }
    void pickerKeys()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, note);
        // Records whether the picker is still visible once the keys have run; every scripted path
        // must close it.
        bool open = true;
        ui::setModalHandler([&](QWidget* window) {
            auto* h = qobject_cast<Help*>(window);
            QVERIFY(h);
            h->show();
            test::activate(h);
            test::runKeys(steps);
            open = h->isVisible();
        });
        QCOMPARE(pickInto("nota "), note);
        QVERIFY(!open);
    }

    // The second opening must reload: it lists the type added in between and starts with no notes,
    // although the first opening had chosen IOTA.
    void everyOpeningStartsAfresh()
    {
        QStringList types, notes;
        ui::setModalHandler([&](QWidget* window) {
            auto* h = qobject_cast<Help*>(window);
            h->show();
            types = entries(h->ui->LBTipoNote);
            notes = entries(h->ui->LBNote);
            clickItem(h->ui->LBTipoNote, "IOTA  ");
            h->close();
        });
        pickInto("");
        // Added between the two openings; the captured lists are overwritten by the second one.
        MainDatabase->execute("INSERT INTO NoteHelp (TipoNota,Nota) VALUES ('WWFF','IFF-0001')", true);
        pickInto("");
        QCOMPARE(types, (QStringList{"DIPL  ", "IOTA  ", "SOTA  ", "WWFF  "}));
        QCOMPARE(notes, QStringList{});
    }

    // Placement is kept in settings section "Help" in twips; from 7500 = 500 × kTwipsPerPixel that
    // is 15 twips per pixel, so X 1500 gives 100 pixels and W 6000 gives 400.
    void pickerKeepsItsPlacementInSectionHelp()
    {
        settings::save("Help", "X", "1500");
        settings::save("Help", "Y", "3000");
        settings::save("Help", "W", "6000");
        settings::save("Help", "H", "4500");
        QRect loaded;
        QPoint pos;
        QSize size;
        ui::setModalHandler([&](QWidget* window) {
            loaded = window->geometry();
            window->show();
            // Moving and resizing after show plays a user changing the placement before closing.
            window->setGeometry(QRect(40, 60, 500, 350));
            pos = window->pos();
            size = window->size();
            window->close();
        });
        pickInto("");
        QCOMPARE(loaded, QRect(100, 200, 400, 300));
        QCOMPARE(size, QSize(500, 350));
        // Position is checked against pos() as read back rather than the requested 40,60, since
        // the window system may place the window elsewhere.
        QCOMPARE(GetSettingNum("Help", "X"), QString::number(pos.x() * kTwipsPerPixel));
        QCOMPARE(GetSettingNum("Help", "Y"), QString::number(pos.y() * kTwipsPerPixel));
        // 500 × 15 = 7500 and 350 × 15 = 5250: the size is saved in twips on close.
        QCOMPARE(GetSettingNum("Help", "W"), QString("7500"));
        QCOMPARE(GetSettingNum("Help", "H"), QString("5250"));
    }
};

VESK_TEST_MAIN(TestNotes)
#include "tst_notes.moc"
