// The province editor.
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "data/SharedTables.h"
#include "platform/db/RawHandle.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowRegistry.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"
#include "tables/TabellaNote.h"
#include "tables/TabellaProvincie.h"
#include "ui_TabellaProvincie.h"

#include <sqlite3.h>
#include <QAction>
#include <QListWidget>
#include <QToolBar>
#include <QtTest>

using namespace vesk;
using test::clickItem;
using test::entries;
using test::errorOf;
using test::typeInto;

namespace {

// Both entries pad the country code to six characters before the name ("I" plus five blanks, "IS0"
// plus three), and tests pass them as whole list texts to clickItem and compare them with
// entries().
const QString Italy = QStringLiteral("I     Italy");
const QString Sardinia = QStringLiteral("IS0   Sardinia");

// Every row of Provincie as "country|code|name", sorted.
QStringList provinceRows()
{
    // Reads through MainDatabase rather than the editor, so it reports what is stored no matter
    // what the province list shows.
    QStringList out;
    auto rs = MainDatabase->openSnapshot("SELECT * FROM Provincie");
    for (; !rs->eof(); rs->moveNext())
        out << QStringList{rs->value("Country").toString(), rs->value("Provincia").toString(),
                           rs->value("Descrizione").toString()}
                   .join('|');
    // Sorting makes comparisons independent of table order; insert() sorts the expected rows the
    // same way before comparing.
    out.sort();
    return out;
}

QString selectedEntry(const QListWidget* l)
{
    // A negative row means nothing is selected and gives an empty string, which the tests use to
    // assert that no province is selected.
    const int row = SelectedRow(l);
    return row < 0 ? QString() : l->item(row)->text();
}

}  // namespace

// Each test opens the shared province editor through the window registry, drives it with clicks,
// typing and toolbar actions, then checks the Provincie rows, the province list, the Codice and
// Descrizione fields and the messages recorded by the scripted message box.
class TestProvincie : public QObject {
    Q_OBJECT

    test::Seams seams;
    // These references alias members of seams, which lives as long as the test object, so the
    // tests can use folder, messages and programEnds directly.
    std::unique_ptr<test::TempProgramFolder>& folder = seams.folder;
    std::unique_ptr<ui::ScriptedMessages>& messages = seams.messages;
    // Counts requests to end the program; the error tests expect 0 for a failed delete and 1 for a
    // failed insert or update.
    int& programEnds = seams.ended;
    // Snapshot of all province rows taken in init() before every test function and data row;
    // comparing against it proves that nothing was written.
    QStringList seeded;

    TabellaProvincie* openEditor()
    {
        // qobject_cast gives null if the registry returns anything other than the province editor,
        // which the first test checks with QVERIFY(w); the exposure wait is skipped in that case.
        auto* w = qobject_cast<TabellaProvincie*>(ui::WindowRegistry::instance().showShared(kinds::TabellaProvincie));
        if (w) (void)QTest::qWaitForWindowExposed(w);
        return w;
    }

    // The editor with Italy chosen and Milano shown.
    TabellaProvincie* openOnMilano()
    {
        // Provinces are listed only once a country is clicked, so Italy must be chosen before
        // Milano can be clicked.
        TabellaProvincie* w = openEditor();
        clickItem(w->ui->LBCountry, Italy);
        clickItem(w->ui->LBProv, "MI  Milano");
        return w;
    }

private slots:
    void init()
    {
        // The seams are installed first because the window registration and the seeded snapshot
        // both work on the database they set up.
        seams.install();
        registerNoteAndProvinceWindows();
        seeded = provinceRows();
        // Guards the two fixture rows that the tests below click, update and delete.
        QVERIFY(seeded.contains("I|MI|Milano") && seeded.contains("IS0|CA|Cagliari"));
    }
    // Runs after every test function and every data row, so each starts from a freshly installed
    // set of seams.
    void cleanup() { seams.remove(); }

    void choosingACountryListsItsProvinces()
    {
        TabellaProvincie* w = openEditor();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("Tabella Provincie"));
        QStringList keys;
        // Toolbar actions are compared by objectName and in order.
        for (QAction* a : w->Toolbar1->actions()) keys << a->objectName();
        QCOMPARE(keys, (QStringList{"cmInsert", "cmUpdate", "cmDelete", "cmHelp", "cmExit"}));
        QVERIFY(entries(w->ui->LBCountry).contains(Italy));
        // Until a country is chosen the province list stays empty.
        QCOMPARE(w->ui->LBProv->count(), 0);

        clickItem(w->ui->LBCountry, Italy);
        // Choosing Italy lists its 107 seeded provinces and selects none of them.
        QCOMPARE(w->ui->LBProv->count(), 107);
        QCOMPARE(selectedEntry(w->ui->LBProv), QString());
        clickItem(w->ui->LBProv, "MI  Milano");
        QCOMPARE(w->ui->Codice->text(), QString("MI"));
        QCOMPARE(w->ui->Descrizione->text(), QString("Milano"));

        // Another country replaces the list, selects no province and keeps the fields.
        clickItem(w->ui->LBCountry, Sardinia);
        // Province entries show the code padded to four characters before the name, e.g. "CA"
        // becomes "CA  Cagliari".
        QCOMPARE(entries(w->ui->LBProv),
                 (QStringList{"CA  Cagliari", "NU  Nuoro", "OR  Oristano", "SS  Sassari", "SU  Sud Sardegna"}));
        QCOMPARE(selectedEntry(w->ui->LBProv), QString());
        QCOMPARE(w->ui->Codice->text(), QString("MI"));
        QCOMPARE(w->ui->Descrizione->text(), QString("Milano"));
        // ... so update has no province to rewrite.
        w->buttonClick("cmUpdate");
        // With no selected province, the update writes nothing and shows no message even though
        // both fields still hold text.
        QCOMPARE(provinceRows(), seeded);
        QVERIFY(messages->shown.isEmpty());
    }

    // The stored column is written the way provinceRows formats a row; an empty value means the
    // insert must be refused. Rows show that the code is stored in upper case and cut to three
    // characters ("abcd" becomes "ABC"), that a code used in another country is accepted, and that
    // only a duplicate within the same country produces a message.
    void insert_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");  // empty: nothing stored
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("new code, typed in lower case") << Italy << "zz"
                                                       << "Zeta"
                                                       << "I|ZZ|Zeta" << QStringList{};
        QTest::newRow("code of another country") << Sardinia << "mi"
                                                 << "Milano"
                                                 << "IS0|MI|Milano" << QStringList{};
        QTest::newRow("code cut to three") << Italy << "abcd"
                                           << "Prova"
                                           << "I|ABC|Prova" << QStringList{};
        QTest::newRow("code present in the country") << Italy << "MI"
                                                     << "Altro"
                                                     << "" << QStringList{"Provincia gia' caricata"};
        QTest::newRow("no country chosen") << ""
                                           << "ZZ"
                                           << "Zeta"
                                           << "" << QStringList{};
        QTest::newRow("blank code") << Italy << " "
                                    << "Zeta"
                                    << "" << QStringList{};
        QTest::newRow("blank name") << Italy << "ZZ"
                                    << "  "
                                    << "" << QStringList{};
    }
    void insert()
    {
        QFETCH(QString, country);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, stored);
        QFETCH(QStringList, shown);
        TabellaProvincie* w = openEditor();
        // The "no country chosen" row skips the click, so the province list stays empty.
        if (!country.isEmpty()) clickItem(w->ui->LBCountry, country);
        const QStringList before = entries(w->ui->LBProv);
        typeInto(w->ui->Codice, code);
        typeInto(w->ui->Descrizione, name);
        // The boxes are read back after typing, so refused cases compare against what the fields
        // really hold rather than the raw test strings.
        const QString typedCode = w->ui->Codice->text(), typedName = w->ui->Descrizione->text();
        w->button("cmInsert")->trigger();

        QCOMPARE(messages->texts(), shown);
        for (const auto& m : messages->shown) {
            QCOMPARE(m.icon, ui::Icon::Critical);
            QCOMPARE(m.title, QString("Vesk"));
        }
        // Whether the insert succeeds or is refused, the shared table must be left out of edit
        // mode.
        QCOMPARE(ProvincieTable->editMode(), db::EditMode::None);
        // A refused insert leaves the table, the list and both typed fields as they were.
        if (stored.isEmpty()) {
            QCOMPARE(provinceRows(), seeded);
            QCOMPARE(entries(w->ui->LBProv), before);
            QCOMPARE(w->ui->Codice->text(), typedCode);
            QCOMPARE(w->ui->Descrizione->text(), typedName);
            return;
        }
        QStringList rows = seeded;
        rows << stored;
        rows.sort();
        QCOMPARE(provinceRows(), rows);
        // The expected list entry is rebuilt from the stored row, e.g. "I|ABC|Prova" gives code1
        // "ABC" and name1 "Prova", and leftJustified(4) turns it into "ABC Prova"; section('|', 2)
        // takes everything from the third field on.
        const QString code1 = stored.section('|', 1, 1), name1 = stored.section('|', 2);
        const QString entry = code1.leftJustified(4) + name1;
        // The new entry is appended at the end of the list instead of being sorted in, and it
        // becomes the selected entry.
        QCOMPARE(entries(w->ui->LBProv), before + QStringList{entry});
        QCOMPARE(selectedEntry(w->ui->LBProv), entry);
        QCOMPARE(w->ui->Codice->text(), code1);
        QCOMPARE(w->ui->Descrizione->text(), name1);
    }

    void updateRewritesTheSelectedProvinceWhereverTheTableStands()
    {
        TabellaProvincie* w = openOnMilano();
        typeInto(w->ui->Codice, "mx");
        typeInto(w->ui->Descrizione, "Milano citta'");
        // The log window leaves the shared table on a province of its own.
        ProvincieTable->seek("=", {"IS0", "CA"});
        // The seek must have found a row; otherwise the table would not really stand elsewhere and
        // the test would prove nothing.
        QVERIFY(!ProvincieTable->noMatch());
        w->button("cmUpdate")->trigger();

        QVERIFY(messages->shown.isEmpty());
        QStringList rows = seeded;
        rows.removeAll("I|MI|Milano");
        // The typed code "mx" is stored in upper case, while the name keeps its case and
        // apostrophe.
        rows << "I|MX|Milano citta'";
        rows.sort();
        QCOMPARE(provinceRows(), rows);
        const QStringList list = entries(w->ui->LBProv);
        QVERIFY(!list.contains("MI  Milano"));
        QCOMPARE(list.count("MX  Milano citta'"), 1);
        // The list keeps 107 entries: the updated entry replaces Milano instead of being added
        // alongside it.
        QCOMPARE(list.size(), 107);
        QCOMPARE(selectedEntry(w->ui->LBProv), QString("MX  Milano citta'"));
        QCOMPARE(w->ui->Codice->text(), QString("MX"));
        QCOMPARE(w->ui->Descrizione->text(), QString("Milano citta'"));
    }

    void updateToACodeOfTheCountryIsRefused()
    {
        TabellaProvincie* w = openOnMilano();
        const QStringList before = entries(w->ui->LBProv);
        // Another Italian province already uses RM, so the update is refused with the duplicate
        // message.
        typeInto(w->ui->Codice, "RM");
        w->buttonClick("cmUpdate");
        QCOMPARE(messages->texts(), QStringList{"Provincia gia' caricata"});
        QCOMPARE(provinceRows(), seeded);
        QCOMPARE(entries(w->ui->LBProv), before);
        QCOMPARE(selectedEntry(w->ui->LBProv), QString("MI  Milano"));
        // The refused code stays in the field as typed, while the selection still points to
        // Milano.
        QCOMPARE(w->ui->Codice->text(), QString("RM"));
        QCOMPARE(ProvincieTable->editMode(), db::EditMode::None);
    }

    // In "none", clicking Sardinia and then Italy reloads the list with nothing selected while the
    // fields still show MI and Milano; in "gone", the row is deleted directly in the database
    // behind the editor.
    void deleteRecord_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("selected province") << "selected" << true;
        QTest::newRow("no province selected") << "none" << false;
        QTest::newRow("row gone meanwhile") << "gone" << false;
    }
    void deleteRecord()
    {
        QFETCH(QString, how);
        QFETCH(bool, deleted);
        TabellaProvincie* w = openOnMilano();
        if (how == "none") {
            clickItem(w->ui->LBCountry, Sardinia);
            clickItem(w->ui->LBCountry, Italy);
        }
        if (how == "gone") MainDatabase->execute("DELETE FROM Provincie WHERE Country='I' AND Provincia='MI'", true);
        const QStringList before = entries(w->ui->LBProv), rowsBefore = provinceRows();
        // The shared table is moved to Rome, so the delete has to find the selected province on
        // its own; in every case the Rome row must still be present afterwards.
        ProvincieTable->seek("=", {"I", "RM"});
        w->button("cmDelete")->trigger();

        // Deleting asks for no confirmation, and a missing row produces no error either.
        QVERIFY(messages->shown.isEmpty());  // no confirmation
        QStringList rows = rowsBefore, list = before;
        if (deleted) {
            rows.removeAll("I|MI|Milano");
            list.removeAll("MI  Milano");
        }
        QCOMPARE(provinceRows(), rows);
        QCOMPARE(entries(w->ui->LBProv), list);
        // All three cases keep the fields showing MI and Milano, even after a successful delete.
        QCOMPARE(w->ui->Codice->text(), QString("MI"));
        QCOMPARE(w->ui->Descrizione->text(), QString("Milano"));
        // The selection is checked only after a real delete, where it must be cleared.
        if (deleted) QCOMPARE(selectedEntry(w->ui->LBProv), QString());
    }

    void deleteErrorIsShownAndTheProgramGoesOn()
    {
        TabellaProvincie* w = openOnMilano();
        const QStringList before = entries(w->ui->LBProv);
        // The trigger is created on the program's own raw connection, so the editor's DELETE fails
        // with the SQLite message "locked".
        QCOMPARE(
            sqlite3_exec(vesk::db::rawHandle(*MainDatabase),
                         "CREATE TRIGGER nodel BEFORE DELETE ON Provincie BEGIN SELECT RAISE(ABORT,'locked'); END;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        w->buttonClick("cmDelete");
        QCOMPARE(messages->shown.size(), 1);
        // The shown text ends with " - locked", taken from the RAISE message.
        QVERIFY(messages->shown[0].text.endsWith(" - locked"));
        QCOMPARE(messages->shown[0].icon, ui::Icon::Critical);
        // A failed delete is reported without ending the program, and the table and list stay
        // unchanged.
        QCOMPARE(programEnds, 0);
        QCOMPARE(provinceRows(), seeded);
        QCOMPARE(entries(w->ui->LBProv), before);
    }

    // Unlike delete, a failing insert or update ends the program, and the message title names the
    // operation.
    void otherErrorsEndTheProgram_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::newRow("insert") << "cmInsert"
                                << "Inserimento provincia";
        QTest::newRow("update") << "cmUpdate"
                                << "Aggiornamento provincia";
    }
    void otherErrorsEndTheProgram()
    {
        QFETCH(QString, key);
        QFETCH(QString, title);
        // sqlite3_exec runs both semicolon-separated CREATE TRIGGER statements in order on one
        // call.
        QCOMPARE(
            sqlite3_exec(vesk::db::rawHandle(*MainDatabase),
                         "CREATE TRIGGER noins BEFORE INSERT ON Provincie BEGIN SELECT RAISE(ABORT,'disk full'); END;"
                         "CREATE TRIGGER noupd BEFORE UPDATE ON Provincie BEGIN SELECT RAISE(ABORT,'disk full'); END;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        // The triggers exist before the editor opens; opening only reads, so it is not affected by
        // them.
        TabellaProvincie* w = openOnMilano();
        const QStringList before = entries(w->ui->LBProv);
        // ZZ is not used in Italy, so validation passes for both insert and update and the failure
        // comes from the trigger.
        typeInto(w->ui->Codice, "ZZ");
        w->buttonClick(key);
        QCOMPARE(messages->shown.size(), 1);
        // The text must start with a blank and end with " - disk full"; QVERIFY2 prints the actual
        // text if the check fails.
        QVERIFY2(messages->shown[0].text.startsWith(' ') && messages->shown[0].text.endsWith(" - disk full"),
                 qPrintable(messages->shown[0].text));
        QCOMPARE(messages->shown[0].icon, ui::Icon::Critical);
        QCOMPARE(messages->shown[0].title, title);
        QCOMPARE(programEnds, 1);
        QCOMPARE(entries(w->ui->LBProv), before);
        QCOMPARE(provinceRows(), seeded);
    }
};

VESK_TEST_MAIN(TestProvincie)
#include "tst_provincie.moc"
