// What every reference-table editor does with its buttons: insert a row,
// refuse a duplicate with its own message writing nothing, update the chosen
// row, delete it.
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowRegistry.h"
#include "support/KeyScript.h"
#include "support/OtherProgram.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"
#include "tables/TabellaCountry.h"
#include "tables/TabellaNote.h"
#include "tables/TabellaPrefissi.h"
#include "tables/TabellaProvincie.h"
#include "ui_TabellaCountry.h"
#include "ui_TabellaNote.h"
#include "ui_TabellaPrefissi.h"
#include "ui_TabellaProvincie.h"

#include <QAction>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace vesk;

namespace {

// One editor as the contract drives it. Rows are "key|value": the key the
// table refuses twice, the value a field the update changes.
struct Editor {
    QString kind;
    QString table;
    void (*registerKind)();
    // The seed runs in init for every test, so duplicate, update, delete and the keyboard run all
    // find it.
    const char* seed;          // the row "QA|Prova" already stored
    void (*choose)(QWidget*);  // what an insert needs chosen first, or nullptr
    // The key always goes to the editor's code field. The value goes to whichever field the update
    // changes.
    void (*type)(QWidget*, const QString& key, const QString& value);
    // The Country editor picks by code through codeOfEntry. Prefissi picks by the first model
    // column, then selects that grid row.
    void (*select)(QWidget*, const QString& key);  // makes the stored row the chosen one
    // The placeholders are filled in order by QString::arg, key first and value second.
    const char* count;                             // SQL counting rows of %1 (key) with %2 (value)
    QString duplicate;                             // the refusal
    QStringList insertKeys;                        // "QB" and "Nuova" typed and inserted by keys alone
};

QListWidgetItem* itemStarting(QListWidget* l, const QString& start)
{
    for (int i = 0; i < l->count(); ++i)
        if (l->item(i)->text().startsWith(start)) return l->item(i);
    return nullptr;
}

const QList<Editor>& editors()
{
    // The list is built once and kept. Its order gives the index each data row carries into init.
    static const QList<Editor> all = {
        {kinds::TabellaCountry,
         "Country",
         registerCountryWindow,
         "INSERT INTO Country (Country,Descrizione) VALUES ('QA','Prova')",
         nullptr,
         [](QWidget* w, const QString& key, const QString& value) {
             auto* u = static_cast<TabellaCountry*>(w)->ui.get();
             u->Codice->setText(key);
             u->Descrizione->setText(value);
         },
         [](QWidget* w, const QString& key) {
             QListWidget* l = static_cast<TabellaCountry*>(w)->ui->LBCountry;
             for (int i = 0; i < l->count(); ++i)
                 if (country::codeOfEntry(l->item(i)->text()) == key) l->setCurrentRow(i);
         },
         "SELECT count(*) FROM Country WHERE Country='%1' AND Descrizione='%2'",
         "Country gia' caricato",
         {"@LBCountry", "Tab", "@Codice", "'qb", "Tab", "@Descrizione", "'Nuova", "Ctrl+I"}},
        {kinds::TabellaProvincie,
         "Provincie",
         registerNoteAndProvinceWindows,
         "INSERT INTO Provincie (Country,Provincia,Descrizione) VALUES ('I','QA','Prova')",
         [](QWidget* w) {
             auto* u = static_cast<TabellaProvincie*>(w)->ui.get();
             test::clickItem(u->LBCountry, itemStarting(u->LBCountry, "I ")->text());
         },
         [](QWidget* w, const QString& key, const QString& value) {
             auto* u = static_cast<TabellaProvincie*>(w)->ui.get();
             test::typeInto(u->Codice, key);
             test::typeInto(u->Descrizione, value);
         },
         [](QWidget* w, const QString& key) {
             auto* u = static_cast<TabellaProvincie*>(w)->ui.get();
             test::clickItem(u->LBCountry, itemStarting(u->LBCountry, "I ")->text());
             test::clickItem(u->LBProv, itemStarting(u->LBProv, key + ' ')->text());
         },
         "SELECT count(*) FROM Provincie WHERE Country='I' AND Provincia='%1' AND Descrizione='%2'",
         "Provincia gia' caricata",
         {"@LBCountry", "'I", "Tab", "@LBProv", "Tab", "@Codice", "'qb", "Tab", "@Descrizione", "'Nuova", "Ctrl+I"}},
        {kinds::TabellaNote,
         "NoteHelp",
         registerNoteAndProvinceWindows,
         "INSERT INTO NoteHelp (TipoNota,Nota) VALUES ('QA','PROVA')",
         nullptr,
         [](QWidget* w, const QString& key, const QString& value) {
             auto* u = static_cast<TabellaNote*>(w)->ui.get();
             test::typeInto(u->Codice, key);
             // Note values are typed in upper case, so the Note checks count NUOVA, PROVA and
             // CAMBIO.
             test::typeInto(u->Nota, value.toUpper());
         },
         [](QWidget* w, const QString& key) {
             auto* u = static_cast<TabellaNote*>(w)->ui.get();
             test::clickItem(u->LBNote, itemStarting(u->LBNote, key + ' ')->text());
         },
         "SELECT count(*) FROM NoteHelp WHERE TipoNota='%1' AND Nota='%2'",
         "Nota gia' caricata",
         {"@Codice", "'qb", "Tab", "@Nota", "'Nuova", "Ctrl+I"}},
        {kinds::TabellaPrefissi,
         "Prefissi",
         registerPrefixAndStationWindows,
         "INSERT INTO Prefissi (Prefisso,Country,[Zona CQ],[Zona ITU],Continente) VALUES ('QA','',15,28,'Prova')",
         nullptr,
         [](QWidget* w, const QString& key, const QString& value) {
             auto* u = static_cast<TabellaPrefissi*>(w)->ui.get();
             u->Codice->setText(key);
             // No country is chosen, which matches the seed's empty Country. ZonaCQ and ZonaITU
             // get the seed's values, so only Continente differs.
             u->Country->setCurrentIndex(-1);
             u->ZonaCQ->setText("15");
             u->ZonaITU->setText("28");
             u->Continente->setText(value);
         },
         [](QWidget* w, const QString& key) {
             auto* p = static_cast<TabellaPrefissi*>(w);
             for (int r = 0; r < p->Data1->rowCount(); ++r)
                 if (p->Data1->index(r, 0).data().toString() == key) p->Spread1->selectRow(r);
         },
         "SELECT count(*) FROM Prefissi WHERE Prefisso='%1' AND Continente='%2'",
         "Prefisso gia' caricato",
         {"@Codice", "'qb", "Tab", "@Country", "Tab", "@ZonaCQ", "'15", "Tab", "@ZonaITU", "'28", "Tab", "@Continente",
          "'Nuova", "Ctrl+I"}},
    };
    return all;
}

}  // namespace

class TestEditorContract : public QObject {
    Q_OBJECT

    test::Seams seams;

    // Both pointers are set in init for the current data row.
    const Editor* editor = nullptr;
    TableEditor* window = nullptr;

    static long count(const Editor& e, const QString& key, const QString& value)
    {
        // Each check opens a new snapshot, so it sees what the editor has just written.
        return MainDatabase->openSnapshot(QString::fromLatin1(e.count).arg(key, value))->value(0).toLongLong();
    }
    static long rows(const Editor& e)
    {
        return MainDatabase->openSnapshot("SELECT count(*) FROM " + e.table)->value(0).toLongLong();
    }
    // Triggering the action runs the button's code without a mouse click.
    void press(const char* key) { window->button(QLatin1String(key))->trigger(); }
    // Messages other than the delete confirmation some editors ask.
    QStringList complaints() const
    {
        QStringList out;
        for (const auto& m : seams.messages->shown)
            if (m.icon != ui::Icon::Question) out << m.text;
        return out;
    }

    // This sits outside the slots section, so QtTest never runs it as a test. Each *_data slot
    // calls it to give one row per editor, named by its kind.
    void editors_data()
    {
        QTest::addColumn<int>("editor");
        for (int i = 0; i < editors().size(); ++i) QTest::newRow(qPrintable(editors()[i].kind)) << i;
    }

private slots:
    void init()
    {
        seams.install();
        // init can fetch the editor column because every test of this class takes its rows from
        // editors_data.
        QFETCH(int, editor);
        this->editor = &editors()[editor];
        // The seed is written before the window opens, so the window's lists already show it.
        MainDatabase->execute(QString::fromLatin1(this->editor->seed), true);
        this->editor->registerKind();
        // The registry builds the shared window of this kind, and the cast requires every editor
        // to be a TableEditor.
        window = qobject_cast<TableEditor*>(ui::WindowRegistry::instance().showShared(this->editor->kind));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    void cleanup() { seams.remove(); }

    void insert_data() { editors_data(); }
    void insert()
    {
        // The choice is made before typing, for editors whose rows belong to a chosen parent.
        if (editor->choose) editor->choose(window);
        editor->type(window, "QB", "Nuova");
        press("cmInsert");
        QCOMPARE(complaints(), QStringList());
        QCOMPARE(count(*editor, "QB", editor->kind == kinds::TabellaNote ? "NUOVA" : "Nuova"), 1L);
        QCOMPARE(seams.ended, 0);
    }

    void duplicate_data() { editors_data(); }
    void duplicate()
    {
        // The total row count before and after proves that the refusal wrote nothing.
        const long before = rows(*editor);
        if (editor->choose) editor->choose(window);
        editor->type(window, "QA", "Prova");
        press("cmInsert");
        QCOMPARE(complaints(), QStringList{editor->duplicate});
        QCOMPARE(rows(*editor), before);
        // The seed row still appears once, so the duplicate did not overwrite it either.
        QCOMPARE(count(*editor, "QA", editor->kind == kinds::TabellaNote ? "PROVA" : "Prova"), 1L);
        QCOMPARE(seams.ended, 0);
    }

    void update_data() { editors_data(); }
    void update()
    {
        // The stored row is selected first, because update changes only the chosen row.
        editor->select(window, "QA");
        editor->type(window, "QA", "Cambio");
        press("cmUpdate");
        QCOMPARE(complaints(), QStringList());
        QCOMPARE(count(*editor, "QA", editor->kind == kinds::TabellaNote ? "CAMBIO" : "Cambio"), 1L);
        // The old value is gone, so the row was changed in place and not copied.
        QCOMPARE(count(*editor, "QA", editor->kind == kinds::TabellaNote ? "PROVA" : "Prova"), 0L);
        QCOMPARE(seams.ended, 0);
    }

    // The toolbar by its shortcuts, the fields by Tab from the focus the
    // window opens with; Escape closes as Exit does.
    void keys_data() { editors_data(); }
    void keys()
    {
        // Each key is named in its tool tip.
        QVERIFY(window->button("cmInsert")->toolTip().endsWith("(Ctrl+I)"));
        // The tool tips end with the shortcut they name, as in "(Ctrl+I)" and "(Esc)".
        QVERIFY(window->button("cmExit")->toolTip().endsWith("(Esc)"));
        test::activate(window);
        test::runKeys(editor->insertKeys);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(complaints(), QStringList());
        QCOMPARE(count(*editor, "QB", "Nuova"), 1L);

        editor->select(window, "QA");
        editor->type(window, "QA", "Cambio");
        // Ctrl+S triggers the update, just as the button does.
        test::runKeys({"Ctrl+S"});
        QCOMPARE(count(*editor, "QA", "Cambio"), 1L);

        editor->select(window, "QA");
        editor->type(window, "QA", "Cambio");
        test::runKeys({"Ctrl+D"});
        QCOMPARE(count(*editor, "QA", "Cambio"), 0L);
        QCOMPARE(complaints(), QStringList());

        // Escape may only hide the window or may delete it, so the QPointer covers both outcomes.
        const QPointer<TableEditor> alive(window);
        test::runKeys({"Esc"});
        QVERIFY(!alive || !alive->isVisible());
        QCOMPARE(seams.ended, 0);
    }

    // Insert clicked while another program holds the log: one message, the
    // key comes back up, the program goes on, and the next click inserts.
    void clickUnderALock_data() { editors_data(); }
    void clickUnderALock()
    {
        if (editor->choose) editor->choose(window);
        editor->type(window, "QB", "Nuova");
        // The real tool button is clicked so its pressed state can be checked afterwards.
        auto* insert = qobject_cast<QToolButton*>(window->Toolbar1->widgetForAction(window->button("cmInsert")));
        QVERIFY(insert);
        test::OtherProgram other(seams.folder->dbPath());
        // A second connection holds an exclusive lock on the database file, so the editor's write
        // cannot get through.
        QVERIFY(other.exec("BEGIN EXCLUSIVE"));
        QTest::mouseClick(insert, Qt::LeftButton);
        // The messages are read while the lock is still held. The lock is then released before the
        // checks.
        const QStringList shown = complaints();
        QVERIFY(other.exec("ROLLBACK"));
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].contains("altro programma"), qPrintable(shown[0]));
        // The button does not stay pressed after the message box.
        QVERIFY(!insert->isDown());
        QCOMPARE(seams.ended, 0);
        QCOMPARE(count(*editor, "QB", "Nuova"), 0L);
        // With the lock released, the next click inserts, and no second complaint appears.
        QTest::mouseClick(insert, Qt::LeftButton);
        QCOMPARE(complaints().size(), 1);
        QCOMPARE(count(*editor, "QB", "Nuova"), 1L);
    }

    void remove_data() { editors_data(); }
    void remove()
    {
        editor->select(window, "QA");
        // The stored values are typed again before the delete.
        editor->type(window, "QA", "Prova");
        press("cmDelete");
        QCOMPARE(complaints(), QStringList());
        // The row is gone, and no complaint is left once confirmations are filtered out.
        QCOMPARE(count(*editor, "QA", editor->kind == kinds::TabellaNote ? "PROVA" : "Prova"), 0L);
        QCOMPARE(seams.ended, 0);
    }
};

// VESK_TEST_MAIN supplies the entry point for the contract tests.
VESK_TEST_MAIN(TestEditorContract)
#include "tst_editorcontract.moc"
