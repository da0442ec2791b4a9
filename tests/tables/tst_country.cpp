// Country editor: showing, insert, update, delete, picture drops, dates, shared cursor.
#include "tables/TabellaCountry.h"

#include "common/Routines.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "data/SharedTables.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowRegistry.h"
#include "support/KeyScript.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"
#include "ui_TabellaCountry.h"

#include <QAction>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>
#include <QtTest>

using namespace vesk;
using test::clickItem;
using test::entries;
using test::errorOf;
using test::typeInto;

namespace {

using Row = QVariantMap;

// A row of Country as stored, read past the shared cursor; empty when absent.
Row stored(const QString& code)
{
    // The code goes through SqlQuote before it is placed inside the quoted literal, so codes are
    // looked up exactly as stored.
    auto rs =
        MainDatabase->openSnapshot(QStringLiteral("SELECT * FROM Country WHERE Country='%1'").arg(SqlQuote(code)));
    Row r;
    // An absent row gives an empty map, so callers can test isEmpty() to mean "not stored".
    if (rs->eof()) return r;
    // Keys are the field names the snapshot reports, so the bracketed column is read back as
    // "From", and whole rows can be compared with QCOMPARE column by column.
    for (int i = 0; i < rs->fieldCount(); ++i) r.insert(rs->fieldName(i), rs->value(i));
    return r;
}

long countOf(const QString& sql)
{
    // Only the first column of the first row is read, so callers pass a single Count(*) query,
    // which always yields exactly one row.
    auto rs = MainDatabase->openSnapshot(sql);
    return rs->value(0).toLongLong();
}

// An empty string when nothing is current lets tests compare the selection without a null check.
QString current(QListWidget* l) { return l->currentItem() ? l->currentItem()->text() : QString(); }

// The code is matched through country::codeOfEntry and not the full text, because entries pad the
// code to a fixed width, as in "IS    Sardegna". The result is -1 when the code is absent.
int rowOf(QListWidget* l, const QString& code)
{
    for (int i = 0; i < l->count(); ++i)
        if (country::codeOfEntry(l->item(i)->text()) == code) return i;
    return -1;
}

// What the edit fields show, in one line for comparisons.
QString shown(const TabellaCountry& w)
{
    const auto* u = w.ui.get();
    return QStringList{u->Codice->text(),
                       u->Descrizione->text(),
                       u->Mappa->text(),
                       u->Flag->text(),
                       u->X->text(),
                       u->Y->text(),
                       u->Locator->text(),
                       u->Validita->date().toString("dd/MM/yyyy"),
                       u->Deleted->date().toString("dd/MM/yyyy")}
        .join(u'|');
}

// This uses setText, so the field key filters tested in keyFilters are bypassed.
// QStringList::value returns an empty string past the end, so shorter lists leave the remaining
// fields empty.
void typeFields(TabellaCountry& w, const QStringList& v)  // code, name, locator
{
    w.ui->Codice->setText(v.value(0));
    w.ui->Descrizione->setText(v.value(1));
    w.ui->Locator->setText(v.value(2));
}

// The event is aimed at the target's centre with a copy action. The caller owns the returned
// event, and each caller wraps it in a unique_ptr. QDragEnterEvent and QDragMoveEvent derive from
// QDropEvent, so a single return type covers all three steps.
QDropEvent* dropEventFor(QEvent::Type type, QMimeData* mime, QWidget* target)
{
    const QPoint at = target->rect().center();
    if (type == QEvent::DragEnter) return new QDragEnterEvent(at, Qt::CopyAction, mime, Qt::LeftButton, {});
    if (type == QEvent::DragMove) return new QDragMoveEvent(at, Qt::CopyAction, mime, Qt::LeftButton, {});
    return new QDropEvent(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, {});
}

}  // namespace

// The seams own the temporary program folder, the scripted message boxes and the count of program
// ends. The reference members below alias them so that each test reads them by short names.
class TestCountry : public QObject {
    Q_OBJECT

    test::Seams seams;
    std::unique_ptr<test::TempProgramFolder>& folder = seams.folder;
    std::unique_ptr<ui::ScriptedMessages>& messages = seams.messages;
    // The count rises each time the window asks the program to end. Tests expect 0 after ordinary
    // refusals and 1 after an unexpected database error.
    int& programEnds = seams.ended;

private slots:
    void init()
    {
        seams.install(
            {test::TempProgramFolder::EmptyTables, [](const test::TempProgramFolder& f) {
                 auto db = f.openDb();
                 db->execute("INSERT INTO User (Call,Locator) VALUES ('IK2XYZ','JN45LL')", true);
                 db->execute(
                     "INSERT INTO Country (Country,Descrizione,Mappa,Flag,Pointer_X,Pointer_Y,Locator,[From],Deleted) "
                     "VALUES "
                     "('I','Italia','italia.gif','i.gif',120,85,'JN45LL ','',''),"
                     "('DL','Germania',NULL,NULL,NULL,NULL,NULL,NULL,NULL),"
                     "('IS','Sardegna','sard.gif','',10,20,'JM49PA','01/01/1990','31/12/1999')",
                     true);
                 // Provincie and Prefissi each get a row for I, so the update and delete tests can
                 // check that those rows keep the old code.
                 db->execute("INSERT INTO Provincie (Country,Provincia,Descrizione) VALUES ('I','MI','Milano')", true);
                 db->execute(
                     "INSERT INTO Prefissi (Prefisso,Country,[Zona CQ],[Zona ITU],Continente) VALUES "
                     "('I','I',15,28,'EU')",
                     true);
                 // These are empty files placed in the program folder, so the file list has
                 // entries to drag. The name "Flag IS.png" contains a blank and sorts before
                 // italia.gif.
                 for (const char* name : {"italia.gif", "Flag IS.png"}) {
                     QFile file(f.file(QLatin1String(name)));
                     QVERIFY(file.open(QIODevice::WriteOnly));
                 }
             }});
        // ProgramFolder is pointed at the temporary folder only after install has created it, so
        // each window built afterwards lists that folder's files.
        ProgramFolder = folder->path();
    }
    void cleanup() { seams.remove(); }

    void loads()
    {
        TabellaCountry w;
        QCOMPARE(w.windowTitle(), QString("Tabella Country"));
        QStringList keys;
        for (QAction* a : w.Toolbar1->actions()) keys << a->objectName();
        // This fixes both which toolbar actions exist and their order.
        QCOMPARE(keys, QStringList({"cmInsert", "cmUpdate", "cmDelete", "cmHelp", "cmExit"}));
        // Entries are sorted by code, and each code is padded to six characters before the name.
        // For example, "DL" plus four blanks gives "DL    Germania".
        QCOMPARE(entries(w.ui->LBCountry), QStringList({"DL    Germania", "I     Italia", "IS    Sardegna"}));
        QCOMPARE(w.ui->LBCountry->currentRow(), -1);
        // Files of the program folder only (not the settings folder).
        QCOMPARE(entries(w.ui->File1), QStringList({"Flag IS.png", "italia.gif", "VESK.MDB"}));
        // With no selection, every text field is empty and both pickers sit on 01/01/9999, the
        // value that stands for no date.
        QCOMPARE(shown(w), QString("|||||||01/01/9999|01/01/9999"));
    }

    void showsRow_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("fields");
        // The trailing blank stored after I's locator does not appear, so loading trims it.
        QTest::newRow("all fields") << "I"
                                    << "I|Italia|italia.gif|i.gif|120|85|JN45LL|01/01/9999|01/01/9999";
        // NULL text fields show empty, while the NULL numeric pointers show 0.
        QTest::newRow("empty fields") << "DL"
                                      << "DL|Germania|||0|0||01/01/9999|01/01/9999";
        QTest::newRow("dates") << "IS"
                               << "IS|Sardegna|sard.gif||10|20|JM49PA|01/01/1990|31/12/1999";
    }
    void showsRow()
    {
        QFETCH(QString, code);
        QFETCH(QString, fields);
        TabellaCountry w;
        // Changing the current row alone loads the fields, so no click is needed.
        w.ui->LBCountry->setCurrentRow(rowOf(w.ui->LBCountry, code));
        QCOMPARE(shown(w), fields);
    }

    void listFindsCountry_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("fields");
        QTest::newRow("letter") << "i"
                                << "I|Italia|italia.gif|i.gif|120|85|JN45LL|01/01/9999|01/01/9999";
        // A letter that starts no entry selects nothing, and the fields stay blank.
        QTest::newRow("letter without entry") << "z"
                                              << "|||||||01/01/9999|01/01/9999";
        QTest::newRow("click") << "click IS"
                               << "IS|Sardegna|sard.gif||10|20|JM49PA|01/01/1990|31/12/1999";
    }
    void listFindsCountry()
    {
        QFETCH(QString, how);
        QFETCH(QString, fields);
        TabellaCountry w;
        // The window must be shown and exposed before visualItemRect gives real geometry for the
        // mouse click.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QListWidget* list = w.ui->LBCountry;
        if (how.startsWith("click ")) {
            // mid(6) drops the "click " prefix and leaves the country code.
            const QRect r = list->visualItemRect(list->item(rowOf(list, how.mid(6))));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        } else {
            list->setFocus();
            QTest::keyClick(list, how.at(0).toLatin1());
        }
        QCOMPARE(shown(w), fields);
    }

    void showsCodeOfMissingRow()
    {
        TabellaCountry w;
        w.ui->Descrizione->setText("typed");
        // The row is deleted behind the window's back, so its list entry stays while the stored
        // row is gone.
        MainDatabase->execute("DELETE * FROM Country WHERE Country='IS'");
        w.ui->LBCountry->setCurrentRow(rowOf(w.ui->LBCountry, "IS"));
        // The code comes from the list entry, and with no stored row the other fields keep what
        // was typed.
        QCOMPARE(w.ui->Codice->text(), QString("IS"));
        QCOMPARE(w.ui->Descrizione->text(), QString("typed"));
    }

    void insert()
    {
        TabellaCountry w;
        typeFields(w, {"HB9", "Svizzera", ""});
        w.ui->X->setText("007");
        w.ui->Y->setText("");
        w.ui->File1->setCurrentRow(0);
        // dropFileName fills Mappa just as a drop from the file list would.
        w.dropFileName(w.ui->Mappa, "Flag IS.png");
        w.buttonClick("cmInsert");
        QVERIFY(messages->shown.isEmpty());
        const Row r = stored("HB9");
        QCOMPARE(r.value("Descrizione").toString(), QString("Svizzera"));
        QCOMPARE(r.value("Mappa").toString(), QString("Flag IS.png"));
        QCOMPARE(r.value("Flag").toString(), QString(""));
        QCOMPARE(r.value("Pointer_X").toLongLong(), 7);
        QCOMPARE(r.value("Pointer_Y").toLongLong(), 0);
        QCOMPARE(r.value("Locator").toString(), QString(""));
        // A picker left on 01/01/9999 is saved as empty text, not as that date.
        QCOMPARE(r.value("From").toString(), QString(""));
        QCOMPARE(r.value("Deleted").toString(), QString(""));
        // HB9 would sort before I, yet it appears last, so an insert appends its entry instead of
        // re-sorting the list.
        QCOMPARE(entries(w.ui->LBCountry).last(), QString("HB9   Svizzera"));
        QCOMPARE(current(w.ui->LBCountry), QString("HB9   Svizzera"));
        // The selection shows the saved row again.
        QCOMPARE(shown(w), QString("HB9|Svizzera|Flag IS.png||7|0||01/01/9999|01/01/9999"));
    }

    void refused_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QStringList>("typed");  // code, name, locator
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        // Blank codes and names are refused without any message, so the check trims before testing
        // for emptiness.
        QTest::newRow("insert without code") << "cmInsert" << QStringList{" ", "Nuovo", ""} << "" << 0;
        QTest::newRow("insert without name") << "cmInsert" << QStringList{"HB9", "  ", ""} << "" << 0;
        // Locators of three or four characters are refused, and keyFilters shows the field holds
        // at most six.
        QTest::newRow("insert, short locator") << "cmInsert" << QStringList{"HB9", "Svizzera", "JN4"}
                                               << "Locator non valido" << int(ui::Icon::Exclamation);
        QTest::newRow("insert, existing code") << "cmInsert" << QStringList{"I", "Doppione", "JN45LL"}
                                               << "Country gia' caricato" << int(ui::Icon::Critical);
        QTest::newRow("update without name") << "cmUpdate" << QStringList{"IS", "", ""} << "" << 0;
        QTest::newRow("update, bad locator") << "cmUpdate" << QStringList{"IS", "Sardegna", "JN45"}
                                             << "Locator non valido" << int(ui::Icon::Exclamation);
        // The update turns IS into the code DL, which already exists, so it is refused like a
        // duplicate insert.
        QTest::newRow("update to another country's code")
            << "cmUpdate" << QStringList{"DL", "Sardegna", ""} << "Country gia' caricato" << int(ui::Icon::Critical);
    }
    void refused()
    {
        QFETCH(QString, op);
        QFETCH(QStringList, typed);
        QFETCH(QString, message);
        QFETCH(int, icon);
        TabellaCountry w;
        // IS is selected first, so the update rows have a chosen row to change.
        w.ui->LBCountry->setCurrentRow(rowOf(w.ui->LBCountry, "IS"));
        const QStringList before = entries(w.ui->LBCountry);
        // All three rows are taken beforehand, so the checks after the click prove that a refusal
        // writes nothing anywhere.
        const Row is = stored("IS"), dl = stored("DL"), i = stored("I");
        typeFields(w, typed);
        const QString fields = shown(w);
        w.buttonClick(op);
        QCOMPARE(messages->texts(), message.isEmpty() ? QStringList{} : QStringList{message});
        if (!message.isEmpty()) {
            QCOMPARE(int(messages->shown.front().icon), icon);
            QCOMPARE(messages->shown.front().title, QString("Vesk"));
        }
        QCOMPARE(programEnds, 0);
        // The typed fields survive the refusal, so the user can correct them.
        QCOMPARE(shown(w), fields);
        QCOMPARE(entries(w.ui->LBCountry), before);
        QCOMPARE(current(w.ui->LBCountry), QString("IS    Sardegna"));
        QCOMPARE(countOf("SELECT Count(*) FROM Country"), 3L);
        QCOMPARE(stored("IS"), is);
        QCOMPARE(stored("DL"), dl);
        QCOMPARE(stored("I"), i);
        // Nothing left pending on the shared cursor: the next write goes through.
        QCOMPARE(CountryTable->editMode(), db::EditMode::None);
        // The follow-up insert shows that a refusal leaves no half-finished edit that would block
        // the next write.
        typeFields(w, {"HB9", "Svizzera", ""});
        w.buttonClick("cmInsert");
        QVERIFY(!stored("HB9").isEmpty());
    }

    void update()
    {
        TabellaCountry w;
        w.ui->LBCountry->setCurrentRow(rowOf(w.ui->LBCountry, "I"));
        typeFields(w, {"IT", "Italia nuova", "JN55AA"});
        w.ui->Y->setText("9");
        w.ui->Validita->setDate(QDate(2001, 2, 3));
        w.buttonClick("cmUpdate");
        QVERIFY(messages->shown.isEmpty());
        QVERIFY(stored("I").isEmpty());
        const Row r = stored("IT");
        QCOMPARE(r.value("Descrizione").toString(), QString("Italia nuova"));
        // Fields that were not typed keep their stored values through the update.
        QCOMPARE(r.value("Mappa").toString(), QString("italia.gif"));
        QCOMPARE(r.value("Pointer_X").toLongLong(), 120);
        QCOMPARE(r.value("Pointer_Y").toLongLong(), 9);
        QCOMPARE(r.value("Locator").toString(), QString("JN55AA"));
        // The picked date is stored as dd/MM/yyyy text, so 3 February 2001 becomes "03/02/2001".
        QCOMPARE(r.value("From").toString(), QString("03/02/2001"));
        QCOMPARE(entries(w.ui->LBCountry), QStringList({"DL    Germania", "IS    Sardegna", "IT    Italia nuova"}));
        QCOMPARE(current(w.ui->LBCountry), QString("IT    Italia nuova"));
        QCOMPARE(shown(w), QString("IT|Italia nuova|italia.gif|i.gif|120|9|JN55AA|03/02/2001|01/01/9999"));
        // Rows elsewhere that carry the old code are left alone.
        QCOMPARE(countOf("SELECT Count(*) FROM Provincie WHERE Country='I'"), 1L);
    }

    void updateWithoutRow_data()
    {
        QTest::addColumn<bool>("select");
        QTest::newRow("nothing selected") << false;
        QTest::newRow("row deleted meanwhile") << true;
    }
    void updateWithoutRow()
    {
        QFETCH(bool, select);
        TabellaCountry w;
        // In the second case, IS is selected and then deleted underneath, so the update finds no
        // row to change.
        if (select) {
            w.ui->LBCountry->setCurrentRow(rowOf(w.ui->LBCountry, "IS"));
            MainDatabase->execute("DELETE * FROM Country WHERE Country='IS'");
        }
        const QStringList before = entries(w.ui->LBCountry);
        typeFields(w, {"HB9", "Svizzera", ""});
        w.buttonClick("cmUpdate");
        // Both cases are silent: no message, no new HB9 row, and the list is unchanged.
        QVERIFY(messages->shown.isEmpty());
        QCOMPARE(entries(w.ui->LBCountry), before);
        QVERIFY(stored("HB9").isEmpty());
        // Only the test's own deletion changes the count, giving 2 when IS was removed and 3
        // otherwise.
        QCOMPARE(countOf("SELECT Count(*) FROM Country"), select ? 2L : 3L);
    }

    void otherErrorEndsProgram_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("title");
        QTest::newRow("insert") << "cmInsert"
                                << "Inserimento country";
        QTest::newRow("update") << "cmUpdate"
                                << "Aggiornamento country";
    }
    void otherErrorEndsProgram()
    {
        QFETCH(QString, op);
        QFETCH(QString, title);
        // SQLite triggers that abort every insert and update on Country force an error that is not
        // one of the known refusals.
        MainDatabase->execute(
            "CREATE TRIGGER nowrite BEFORE INSERT ON Country BEGIN SELECT RAISE(ABORT, 'locked'); END");
        MainDatabase->execute(
            "CREATE TRIGGER noupdate BEFORE UPDATE ON Country BEGIN SELECT RAISE(ABORT, 'locked'); END");
        TabellaCountry w;
        w.ui->LBCountry->setCurrentRow(rowOf(w.ui->LBCountry, "IS"));
        const QStringList before = entries(w.ui->LBCountry);
        typeFields(w, {"HB9", "Svizzera", ""});
        w.buttonClick(op);
        // One critical box is shown, titled after the operation. Its text starts with a blank and
        // contains " - ". The program is then asked to end.
        QCOMPARE(messages->shown.size(), 1);
        QCOMPARE(messages->shown.front().title, title);
        QCOMPARE(messages->shown.front().icon, ui::Icon::Critical);
        QVERIFY2(messages->shown.front().text.startsWith(' ') && messages->shown.front().text.contains(" - "),
                 qPrintable(messages->shown.front().text));
        QCOMPARE(programEnds, 1);
        QCOMPARE(entries(w.ui->LBCountry), before);
    }

    void deleteRecord()
    {
        TabellaCountry w;
        w.ui->LBCountry->setCurrentRow(rowOf(w.ui->LBCountry, "I"));
        w.ui->Descrizione->setText("typed");
        w.buttonClick("cmDelete");
        // A delete asks for no confirmation here, since no message is shown.
        QVERIFY(messages->shown.isEmpty());
        QVERIFY(stored("I").isEmpty());
        QCOMPARE(entries(w.ui->LBCountry), QStringList({"DL    Germania", "IS    Sardegna"}));
        // The selection is cleared while the fields keep their last contents.
        QCOMPARE(w.ui->LBCountry->currentRow(), -1);
        QCOMPARE(shown(w), QString("I|typed|italia.gif|i.gif|120|85|JN45LL|01/01/9999|01/01/9999"));
        // Rows in Provincie and Prefissi that use the code are left in place when the country is
        // deleted.
        QCOMPARE(countOf("SELECT Count(*) FROM Provincie WHERE Country='I'"), 1L);
        QCOMPARE(countOf("SELECT Count(*) FROM Prefissi WHERE Country='I'"), 1L);
        // Again with nothing selected: nothing happens.
        w.buttonClick("cmDelete");
        QCOMPARE(countOf("SELECT Count(*) FROM Country"), 2L);
    }

    void deleteOfMissingRow()
    {
        TabellaCountry w;
        w.ui->LBCountry->setCurrentRow(rowOf(w.ui->LBCountry, "IS"));
        // The row vanishes behind the window, so delete finds nothing to remove and the stale
        // entry stays in the list.
        MainDatabase->execute("DELETE * FROM Country WHERE Country='IS'");
        const QStringList before = entries(w.ui->LBCountry);
        w.buttonClick("cmDelete");
        QCOMPARE(entries(w.ui->LBCountry), before);
        QCOMPARE(countOf("SELECT Count(*) FROM Country"), 2L);
    }

    // Other windows move CountryTable: every write finds its own row first.
    void sharedCursor_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("moveTo");
        QTest::newRow("update, cursor on another row") << "cmUpdate"
                                                       << "DL";
        QTest::newRow("update, cursor past the end") << "cmUpdate"
                                                     << "EOF";
        QTest::newRow("delete, cursor on another row") << "cmDelete"
                                                       << "DL";
        QTest::newRow("delete, cursor past the end") << "cmDelete"
                                                     << "EOF";
    }
    void sharedCursor()
    {
        QFETCH(QString, op);
        QFETCH(QString, moveTo);
        TabellaCountry w;
        w.ui->LBCountry->setCurrentRow(rowOf(w.ui->LBCountry, "IS"));
        const Row dl = stored("DL"), i = stored("I");
        if (moveTo == "EOF") {
            QListWidget other;
            FillCountry(&other);  // leaves the cursor past the last row
        } else {
            // The "=" seek leaves the shared cursor sitting on another country's row.
            CountryTable->seek("=", {moveTo});
        }
        w.ui->Descrizione->setText("Sardegna nuova");
        w.buttonClick(op);
        QVERIFY(messages->shown.isEmpty());
        QCOMPARE(stored("DL"), dl);
        QCOMPARE(stored("I"), i);
        // Whichever way the cursor was moved, only IS is changed or removed.
        if (op == "cmUpdate") QCOMPARE(stored("IS").value("Descrizione").toString(), QString("Sardegna nuova"));
        else QVERIFY(stored("IS").isEmpty());
    }

    void dates_data()
    {
        QTest::addColumn<QString>("from");  // stored before
        QTest::addColumn<QDate>("picker");  // what Validita shows
        QTest::addColumn<QDate>("set");     // picked before saving (invalid: left as shown)
        QTest::addColumn<QString>("saved");
        const QDate none(9999, 1, 1);
        // Empty, blank-only and unreadable text all show as 01/01/9999 and are saved back as empty
        // text.
        QTest::newRow("empty") << "" << none << QDate() << "";
        QTest::newRow("blanks") << "   " << none << QDate() << "";
        QTest::newRow("date") << "15/03/1994" << QDate(1994, 3, 15) << QDate() << "15/03/1994";
        // Blanks around a date are trimmed on loading, and the date is saved without them.
        QTest::newRow("date between blanks") << " 01/02/2003 " << QDate(2003, 2, 1) << QDate() << "01/02/2003";
        // Picking 01/01/9999 clears a stored date.
        QTest::newRow("date cleared") << "15/03/1994" << QDate(1994, 3, 15) << none << "";
        QTest::newRow("date picked") << "" << none << QDate(2020, 12, 31) << "31/12/2020";
        QTest::newRow("unreadable") << "sometime" << none << QDate() << "";
    }
    void dates()
    {
        QFETCH(QString, from);
        QFETCH(QDate, picker);
        QFETCH(QDate, set);
        QFETCH(QString, saved);
        // The same text goes into From and Deleted, so both pickers are exercised in the same run.
        MainDatabase->execute(
            QStringLiteral("UPDATE Country SET [From]='%1', Deleted='%1' WHERE Country='DL'").arg(from));
        TabellaCountry w;
        w.ui->LBCountry->setCurrentRow(rowOf(w.ui->LBCountry, "DL"));
        QCOMPARE(w.ui->Validita->date(), picker);
        QCOMPARE(w.ui->Deleted->date(), picker);
        if (set.isValid()) {
            w.ui->Validita->setDate(set);
            w.ui->Deleted->setDate(set);
        }
        w.buttonClick("cmUpdate");
        // Both date columns are saved through the same rule, so they must agree.
        QCOMPARE(stored("DL").value("From").toString(), saved);
        QCOMPARE(stored("DL").value("Deleted").toString(), saved);
        // Shown again from the saved text: the same date.
        QCOMPARE(w.ui->Validita->date(), set.isValid() ? set : picker);
    }

    void fileDrag()
    {
        TabellaCountry w;
        QStringList dragged;
        // runDrag is replaced, so no real drag loop blocks the test. Each drag only records its
        // payload in the kFileNameMime format.
        w.runDrag = [&](QDrag* d) { dragged << QString::fromUtf8(d->mimeData()->data(country::kFileNameMime)); };
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QListWidget* files = w.ui->File1;
        // Item 1 is italia.gif, because the files sort as "Flag IS.png", italia.gif, VESK.MDB.
        const QPoint at = files->visualItemRect(files->item(1)).center();
        auto move = [&](Qt::MouseButtons buttons) {
            // A synthetic move carries the given buttons, so the same helper gives a plain hover
            // or a move with the left button held.
            QMouseEvent e(QEvent::MouseMove, at, files->viewport()->mapToGlobal(at), Qt::NoButton, buttons, {});
            QCoreApplication::sendEvent(files->viewport(), &e);
        };
        // Moving without a press only shows the hint.
        w.StatusBar1->clearMessage();
        move(Qt::NoButton);
        QVERIFY(dragged.isEmpty());
        QCOMPARE(w.StatusBar1->currentMessage(), QString("File disponibili. Trascinarli su Mappa o Flag"));
        // Press and release: armed, then disarmed.
        QTest::mousePress(files->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(w.dragArmed());
        QTest::mouseRelease(files->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(!w.dragArmed());
        // Press and move: one drag of the pressed file, flag cleared.
        QTest::mousePress(files->viewport(), Qt::LeftButton, {}, at);
        move(Qt::LeftButton);
        // The second move does not start a second drag, because the first drag cleared the armed
        // flag.
        move(Qt::LeftButton);
        QCOMPARE(dragged, QStringList{"italia.gif"});
        QVERIFY(!w.dragArmed());
        // Its data dropped on Flag.
        QMimeData mime;
        mime.setData(country::kFileNameMime, dragged.front().toUtf8());
        // An enter followed by a drop on Flag is enough to fill it, and Mappa stays empty.
        for (QEvent::Type type : {QEvent::DragEnter, QEvent::Drop}) {
            std::unique_ptr<QDropEvent> e(dropEventFor(type, &mime, w.ui->Flag));
            QCoreApplication::sendEvent(w.ui->Flag, e.get());
        }
        QCOMPARE(w.ui->Flag->text(), QString("italia.gif"));
        QCOMPARE(w.ui->Mappa->text(), QString());
    }

    void dropOnField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("result");
        // Only this format is accepted. Plain text is refused at every step of the drag.
        const QString own = country::kFileNameMime;
        QTest::newRow("Mappa") << "Mappa" << own << "Flag IS.png" << true << "Flag IS.png";
        QTest::newRow("Flag") << "Flag" << own << "italia.gif" << true << "italia.gif";
        QTest::newRow("plain text refused") << "Flag"
                                            << "text/plain"
                                            << "italia.gif" << false << "old.gif";
        // Names with a parent folder, a path or a backslash pass the drag events but do not
        // replace the field's text.
        QTest::newRow("parent folder") << "Mappa" << own << ".." << true << "old.gif";
        QTest::newRow("relative path") << "Mappa" << own << "../secret.gif" << true << "old.gif";
        QTest::newRow("absolute path") << "Flag" << own << "/etc/passwd" << true << "old.gif";
        QTest::newRow("backslash path") << "Flag" << own << "..\\x.gif" << true << "old.gif";
    }
    void dropOnField()
    {
        QFETCH(QString, field);
        QFETCH(QString, format);
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QFETCH(QString, result);
        TabellaCountry w;
        // Fields are looked up by object name, so the data rows name Mappa and Flag directly.
        QLineEdit* target = w.findChild<QLineEdit*>(field);
        target->setText("old.gif");
        QMimeData mime;
        mime.setData(format, name.toUtf8());
        for (QEvent::Type type : {QEvent::DragEnter, QEvent::DragMove, QEvent::Drop}) {
            std::unique_ptr<QDropEvent> e(dropEventFor(type, &mime, target));
            // The accepted flag is reset before each send, so the check reads only what the field
            // decided.
            e->setAccepted(false);
            QCoreApplication::sendEvent(target, e.get());
            QCOMPARE(e->isAccepted(), accepted);
        }
        QCOMPARE(target->text(), result);
    }

    void pictureKeys_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("result");
        for (const char* f : {"Mappa", "Flag"}) {
            // Backspace clears the whole name, even with the cursor in the middle of it.
            QTest::addRow("%s backspace", f) << f << int(Qt::Key_Backspace) << "";
            // Letters, Delete and Space are ignored, so the name cannot be edited by hand.
            QTest::addRow("%s letter", f) << f << int(Qt::Key_A) << "map.gif";
            QTest::addRow("%s delete", f) << f << int(Qt::Key_Delete) << "map.gif";
            QTest::addRow("%s space", f) << f << int(Qt::Key_Space) << "map.gif";
        }
    }
    void pictureKeys()
    {
        QFETCH(QString, field);
        QFETCH(int, key);
        QFETCH(QString, result);
        TabellaCountry w;
        QLineEdit* box = w.findChild<QLineEdit*>(field);
        box->setText("map.gif");
        box->setCursorPosition(3);
        QTest::keyClick(box, Qt::Key(key));
        QCOMPARE(box->text(), result);
    }

    // The file list's keyboard way to Mappa and Flag, from a country chosen
    // in the list by its first letter, saved by the update key.
    void keys_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("pictures");  // Mappa|Flag of country I
        // After 'I picks country I, the steps walk the tab order from Codice through Mappa and
        // Flag to the file list.
        const QStringList toFiles{"@LBCountry", "'I",  "Tab", "@Codice", "Tab", "Tab",   "@Mappa",
                                  "Tab",        "Tab", "Tab", "@Flag",   "Tab", "@File1"};
        QTest::newRow("Enter into Mappa, Shift+Enter into Flag")
            << toFiles + QStringList{"Down", "Shift+Return", "Up", "Return", "Ctrl+S"} << "Flag IS.png|italia.gif";
        QTest::newRow("Backspace empties Flag")
            << QStringList{"'I", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "@Flag", "Backspace", "Ctrl+S"}
            << "italia.gif|";
        QTest::newRow("other keys on the list leave both")
            << toFiles + QStringList{"Down", "Ctrl+Return", "Space", "Ctrl+S"} << "italia.gif|i.gif";
    }
    void keys()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, pictures);
        TabellaCountry w;
        w.show();
        // The window is activated so that the scripted keys reach its focused widget.
        test::activate(&w);
        test::runKeys(steps);
        // If the scripted keys already failed, the checks are stopped so they do not report a
        // second failure with no meaning.
        if (QTest::currentTestFailed()) return;
        QVERIFY(messages->shown.isEmpty());
        auto rs = MainDatabase->openSnapshot("SELECT Mappa, Flag FROM Country WHERE Country='I'");
        // FieldText turns each stored value into text, so a NULL Flag and an empty one compare the
        // same.
        QCOMPARE(FieldText(rs->value(0)) + '|' + FieldText(rs->value(1)), pictures);
    }

    void keyFilters_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        // Letters are upper-cased and input stops at five characters, so "hb9abc" becomes "HB9AB".
        QTest::newRow("code upper case, five at most") << "Codice"
                                                       << "hb9abc"
                                                       << "HB9AB";
        QTest::newRow("locator upper case, six at most") << "Locator"
                                                         << "jn45llx"
                                                         << "JN45LL";
        // Non-digits are dropped and at most five digits are kept. For example, "1a2-3456" keeps
        // 1, 2, 3, 4 and 5.
        QTest::newRow("X digits only") << "X"
                                       << "1a2-3456"
                                       << "12345";
        QTest::newRow("Y digits only") << "Y"
                                       << "x9."
                                       << "9";
        // The 26-letter alphabet loses its last letter, z.
        QTest::newRow("name 25 at most") << "Descrizione"
                                         << "abcdefghijklmnopqrstuvwxyz"
                                         << "abcdefghijklmnopqrstuvwxy";
    }
    void keyFilters()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        TabellaCountry w;
        QLineEdit* box = w.findChild<QLineEdit*>(field);
        QTest::keyClicks(box, typed);
        QCOMPARE(box->text(), result);
    }

    void dateTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        // Empty text and 01/01/9999 both map to the no-date value.
        QTest::newRow("empty") << "" << QDate(9999, 1, 1);
        QTest::newRow("day/month/year") << "05/11/1987" << QDate(1987, 11, 5);
        QTest::newRow("first day of 9999 is no date") << "01/01/9999" << QDate(9999, 1, 1);
        // Only the first day of 9999 has the special meaning. The last day of that year is an
        // ordinary date.
        QTest::newRow("last day of 9999") << "31/12/9999" << QDate(9999, 12, 31);
        QTest::newRow("old date") << "01/01/1700" << QDate(1700, 1, 1);
    }
    void dateTexts()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(country::dateFromText(text), date);
        // Back to the same text, except that 01/01/9999 means none.
        QCOMPARE(country::dateToText(date), text == "01/01/9999" ? QString() : text);
        // Text to date to text returns the same date in every row.
        QCOMPARE(country::dateFromText(country::dateToText(date)), date);
    }

    void hints()
    {
        TabellaCountry w;
        // An Enter event on a widget sets that widget's hint in the status bar, and the lambda
        // returns it.
        auto enter = [&](QWidget* c) {
            QEvent e(QEvent::Enter);
            QCoreApplication::sendEvent(c, &e);
            return w.StatusBar1->currentMessage();
        };
        QCOMPARE(enter(w.ui->LBCountry),
                 QString("Premi una lettera per ricercare o Click per richiamare i dati del country"));
        QCOMPARE(enter(w.ui->frDate), QString("01/01/9999 indica nessuna data impostata"));
        // The panel clears the status bar when entered.
        QCOMPARE(enter(w.findChild<QWidget*>("Panel")), QString());
    }

    void placementAndRegistration()
    {
        // The kind must be registered before the registry can build the window.
        registerCountryWindow();
        auto* w = qobject_cast<TabellaCountry*>(ui::WindowRegistry::instance().showShared(kinds::TabellaCountry));
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("Tabella Country"));
        // The QPointer becomes null once Exit has deleted the window, and QTRY_VERIFY waits for
        // that deferred deletion.
        QPointer<QWidget> guard(w);
        w->move(30, 40);
        w->resize(700, 520);
        const QPoint pos = w->pos();
        w->buttonClick("cmExit");
        QTRY_VERIFY(!guard);
        // Geometry is saved in twips, so 700 pixels become 700 × kTwipsPerPixel.
        QCOMPARE(settings::get("Country", "W").trimmed(), QString::number(700 * kTwipsPerPixel));
        QCOMPARE(settings::get("Country", "X").trimmed(), QString::number(pos.x() * kTwipsPerPixel));
        // The window built again for the same kind reopens at the saved size and position.
        auto* again = qobject_cast<TabellaCountry*>(ui::WindowRegistry::instance().shared(kinds::TabellaCountry));
        QVERIFY(again);
        QCOMPARE(again->size(), QSize(700, 520));
        QCOMPARE(again->pos(), pos);
    }
};

// VESK_TEST_MAIN supplies the test entry point for this class, and the moc include below builds
// its slots.
VESK_TEST_MAIN(TestCountry)
#include "tst_country.moc"
