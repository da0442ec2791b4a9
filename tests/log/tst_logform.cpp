// The log window driven offscreen: record path, lookups while typing, the
// feeds to the worked grids and the previous-QSO windows, the list view.
#include "app/Vesk.h"
#include "common/Routines.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "data/SharedTables.h"
#include "log/LogForm.h"
#include "log/LogSearchDialog.h"
#include "log/Lookups.h"
#include "log/OldQsoForm.h"
#include "platform/clock/Clock.h"
#include "platform/help/Help.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Registry.h"
#include "platform/ui/StatusHints.h"
#include "platform/ui/Triggers.h"
#include "platform/ui/WindowRegistry.h"
#include "stats/worked/Hrd.h"
#include "stats/worked/HrdMode.h"
#include "support/FaultyDisk.h"
#include "support/FieldNames.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"
#include "tables/Help.h"
#include "tables/Registration.h"
#include "tables/TabellaNote.h"
#include "tables/TabellaPrefissi.h"
#include "ui_Hrd.h"
#include "ui_HrdMode.h"
#include "ui_LogForm.h"
#include "ui_LogSearchDialog.h"
#include "ui_OldQsoForm.h"

#include <QHeaderView>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QtTest>

using namespace vesk;

namespace {

// A real worked grid that also notes each search it is asked for.
struct WorkedSearches {
    // One list shared by every RecordingGrid instantiation, so the Hrd and HrdMode grids append to
    // the same record in the order their searches run. init empties it before each test, and
    // workedGridsFed compares it whole, order included.
    static QStringList searches;
};
QStringList WorkedSearches::searches;

// Wraps a real worked grid so that it still does its own search but first notes what it was asked.
// The log window's code runs unchanged against it. Each entry reads "ObjectName:CALL|LOCATOR", for
// example "Hrd:IK2ABC|JN45LL".
template <class Grid>
class RecordingGrid : public Grid, public WorkedSearches {
public:
    void cmSearch_Click() override
    {
        // Reads the grid's own CallQso and Locator boxes, not the log window's. The entry
        // therefore shows what the log window copied into the grid. For example, a call typed as "
        // IK2ABC " appears trimmed.
        searches << this->objectName() + ':' + this->ui->CallQso->text() + '|' + this->ui->Locator->text();
        // Calls the base class so the grid's real search still runs after the note is taken.
        Grid::cmSearch_Click();
    }
};

// The fixed clock handed to seams.install. The tests expect an empty log to open on 2024-05-10
// with Qtr "12:34", and the map time label to read "12:34:56". clock::advance moves on from it one
// second at a time.
const QDateTime kNow(QDate(2024, 5, 10), QTime(12, 34, 56));

// The order matters. recordButtonsEnabled returns names in this order and QCOMPARE compares whole
// lists, so a form with every record key enabled compares equal to this list.
const QStringList kRecordButtons = {"cmNext", "cmPrevious", "cmUpdate", "cmDelete", "cmMappa"};

// QSOs 1 to 4 of the fixture log.
const char* const kFixtureLog =
    "INSERT INTO Log (DataQso,Call,Banda,QslRicevuta,Locator,Country,Provincia,Qra,Qth,Qrb,Frequenza,Potenza,Modo,"
    "QrkDato,Prefisso,[Zona CQ],[Zona ITU],Continente) VALUES "
    "('2024-01-01 10:00:00','IK2AAA','  2 m',-1,'JN45LL','I','MI','MARIO','MILANO',123,145.5,50,'FM','57','IK2  "
    "',15,28,'EU'),"
    "('2024-01-02 10:00:00','IK2BBB','  2 m',0,'JN45MM','I','','','',0,144.3,10,'SSB','59','IK2',15,28,'EU'),"
    "('2024-01-03 10:00:00','IK2CCC',' 70cm',0,'JN55AA','I','','','',0,432.2,10,'SSB','59','IK2',15,28,'EU'),"
    "('2024-01-04 10:00:00','IK2BBB',' 70cm',-1,'JN45LL','I','','','',0,432.2,10,'SSB','59','IK2',15,28,'EU')";

}  // namespace

// Each test slot starts from a fresh program folder, database and window registry installed by
// init, and seams.remove tears them down afterwards. Window state left by one test therefore does
// not reach the next.
class TestLogForm : public QObject {
    Q_OBJECT

    test::Seams seams;
    // References into the seams, so test code reads folder, messages and ended without going
    // through seams. messages records every message box shown and supplies queued answers.
    std::unique_ptr<test::TempProgramFolder>& folder = seams.folder;
    std::unique_ptr<ui::ScriptedMessages>& messages = seams.messages;
    // Counts how often the program was asked to end. Recoverable save failures must leave it at 0;
    // otherDatabaseErrorsEndTheProgram expects 1.
    int& ended = seams.ended;

    static ui::WindowRegistry& registry() { return ui::WindowRegistry::instance(); }

    // Each call creates, shows and activates another LogForm of kind Log. oneFlagForEveryLogWindow
    // and qsoDeletedInAnotherWindow rely on getting a second, independent window.
    LogForm* openLog() { return test::showNewActive<LogForm>(kinds::Log); }
    // Counts rows straight from the database through a snapshot, independent of the window's own
    // record set. It therefore sees what a save really wrote.
    static long logRows() { return MainDatabase->openSnapshot("SELECT count(*) FROM Log")->value(0).toLongLong(); }
    // Reads one column of a QSO by number from the database.
    static QVariant stored(long qsoNr, const QString& field)
    {
        auto rs = MainDatabase->openSnapshot(QStringLiteral("SELECT * FROM Log WHERE QsoNr=%1").arg(qsoNr));
        return rs->eof() ? QVariant(QStringLiteral("<none>")) : rs->value(field);
    }
    static void selectBand(LogForm* w, const QString& band)
    {
        // Band entries carry their padding, as in "  2 m" and " 70cm", so the text must match
        // exactly. A text the list lacks makes findText return -1, which clears the selection.
        w->ui->Banda->setCurrentIndex(w->ui->Banda->findText(band));
    }
    // Focusing the box and then the next widget, both with TabFocusReason, gives the box a real
    // tab-style focus-out. leavingOnAWindowSwitchIsNoLeave shows this is the kind of leave that
    // runs the call and country lookups.
    static void leave(QWidget* box, QWidget* next)
    {
        box->setFocus(Qt::TabFocusReason);
        next->setFocus(Qt::TabFocusReason);
    }
    // A click on the row selector of a grid row, once the grid is laid out.
    static void clickRowSelector(QTableView* grid, int row)
    {
        // Lets pending layout events run first, so header section positions and sizes are final
        // before the click point is worked out.
        QCoreApplication::processEvents();
        QHeaderView* selectors = grid->verticalHeader();
        // Clicks the centre of the row's vertical-header section. That is the row selector a user
        // clicks, not a cell.
        QTest::mouseClick(
            selectors->viewport(), Qt::LeftButton, {},
            QPoint(selectors->width() / 2, selectors->sectionViewportPosition(row) + selectors->sectionSize(row) / 2));
    }
    // Focus selects a box's text: typing replaces it.
    static void type(QWidget* box, const QString& keys)
    {
        // With TabFocusReason the box selects its text on focus, and processEvents lets that
        // selection settle before keys arrive. Typed keys therefore replace the old contents; a
        // leading "\b" deletes the selection first.
        box->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QTest::keyClicks(box, keys);
    }
    static void append(QLineEdit* box, const QString& keys)
    {
        box->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        // end(false) puts the cursor after the last character without selecting. Keys then add to
        // the text rather than replace it, and a "\b" removes only the last character.
        box->end(false);
        QTest::keyClicks(box, keys);
    }
    // Returns only the enabled record keys, in kRecordButtons order. An empty list means the form
    // is in its new-entry state with no current QSO.
    static QStringList recordButtonsEnabled(LogForm* w)
    {
        QStringList out;
        for (const QString& b : kRecordButtons)
            if (w->findChild<QAction*>(b)->isEnabled()) out << b;
        return out;
    }
    // A valid new QSO in the fields: 2024-05-10 10:00, K1ABC on 2 m.
    static void typeNewQso(LogForm* w)
    {
        // Clearing first puts the form into a new entry. The date, time and band are set before
        // the call is typed, so the lookups that run on each keystroke already see them.
        w->buttonClick("cmClear");
        w->ui->DataQso->setDate(QDate(2024, 5, 10));
        w->ui->Qtr->setText("10:00");
        selectBand(w, "  2 m");
        type(w->ui->CallQso, "k1abc");
    }

private slots:
    void initTestCase()
    {
        // Italian number formats are in force for the whole run. Frequencies typed with a comma,
        // such as "145,525", are then read as decimals, and the list view shows "432,200".
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        // Installed once for the run so that any test can later inject write faults through
        // test::WriteFault.
        test::FaultyDisk::install();
    }
    // Puts back the C locale so the Italian default does not outlast this test class.
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }

    void init()
    {
        // A starter program folder with a fresh database, and the fixed clock kNow, for every test
        // slot.
        seams.install({test::TempProgramFolder::Starter, {}, kNow});
        // The station's own locator, from which distances are computed. Against it JN45LL gives a
        // Qrb of 484 and JN45XX gives 492.
        StationLocator = "JN61FW";
        // Adds QSOs 1 to 4 on top of the starter database. The call, square and country statuses
        // in the data tables below are worked out from these rows.
        MainDatabase->execute(kFixtureLog, true);
        registerLogWindows();
        // Worked grids are replaced by recording ones, so workedGridsFed can see each search the
        // log window triggers in them.
        registry().registerKind(kinds::Hrd, [] { return new RecordingGrid<Hrd>; });
        registry().registerKind(kinds::HrdMode, [] { return new RecordingGrid<HrdMode>; });
        WorkedSearches::searches.clear();
    }
    void cleanup() { seams.remove(); }

    // ---- opening ----

    void opensOnTheNewestQso()
    {
        LogForm* w = openLog();
        QVERIFY(LogOpen);
        // The global LogWindow points at the window just opened.
        QCOMPARE(LogWindow.data(), w);
        QCOMPARE(w->windowTitle(), QString("Log"));
        // The record set runs oldest to newest, so opening lands on its last QSO. Here that is QSO
        // 4, dated 2024-01-04, with four QSOs in total.
        QCOMPARE(w->ui->QsoNr->text(), QString("4"));
        QCOMPARE(w->ui->QsoTotali->text(), QString("4"));
        QCOMPARE(w->ui->CallQso->text(), QString("IK2BBB"));
        QCOMPARE(w->ui->Banda->currentText(), QString(" 70cm"));
        QCOMPARE(w->ui->DataQso->date(), QDate(2024, 1, 4));
        QCOMPARE(w->ui->Qtr->text(), QString("10:00"));
        QCOMPARE(recordButtonsEnabled(w), kRecordButtons);
        QVERIFY(!w->isNewEntry());
        // Opening on a populated log must show no message box.
        QVERIFY(messages->shown.isEmpty());
    }

    void opensOnAnEmptyLog()
    {
        // With no QSOs, the form opens in a new entry filled from the clock and the number boxes
        // read "0".
        MainDatabase->execute("DELETE * FROM Log", true);
        LogForm* w = openLog();
        QCOMPARE(w->ui->DataQso->date(), QDate(2024, 5, 10));
        QCOMPARE(w->ui->Qtr->text(), QString("12:34"));
        QCOMPARE((QStringList{w->ui->Qrb->text(), w->ui->Frequenza->text(), w->ui->Potenza->text()}),
                 (QStringList{"0", "0", "0"}));
        QCOMPARE(w->ui->QsoNr->text(), QString());
        QCOMPARE(recordButtonsEnabled(w), QStringList());
        // Insert, First and Last stay usable with no record, while every record key is disabled.
        for (QAction* a : {w->ui->cmInsert, w->ui->cmFirst, w->ui->cmLast}) QVERIFY(a->isEnabled());
        // No band is preselected: the current index stays -1 until the operator picks one.
        QCOMPARE(w->ui->Banda->currentIndex(), -1);
        // The lists hold their entries, none selected.
        QVERIFY(w->ui->Banda->count() > 0 && w->ui->Modo->count() > 0 && w->ui->Propagazione->count() > 0);
        // Country entries pair a code padded to five characters with its description, as in "I
        // Italy". The list is filled from the Country table, which in the starter database holds
        // more than 300 countries.
        QVERIFY(w->ui->Country->count() > 300);
        QVERIFY(w->ui->Country->findText("I    Italy") >= 0);
        // The form's size, or wider when the boxes need it for their longest entries.
        QCOMPARE(w->size(), QSize(517, 423).expandedTo(w->layout()->minimumSize()));

        // A round trip through the list view on an empty log shows no rows and must not enable the
        // record keys on return.
        w->ui->cmVista->trigger();
        QCOMPARE(w->DataLog->rowCount(), 0);
        w->ui->cmVista->trigger();
        QCOMPARE(recordButtonsEnabled(w), QStringList());

        type(w->ui->CallQso, "k1abc");
        // Status panel 2 carries the call's worked status. An unknown call reads "New Call"
        // without any message box.
        QCOMPARE(w->panelText(2), QString("New Call"));
        QVERIFY(messages->shown.isEmpty());
    }

    // A screen reader names each field by the label beside it, not by the
    // panel around it; the time by its key, the note by its panel's title.
    void fieldsNamedByTheirLabels()
    {
        LogForm* w = openLog();
        // Each pair is an object name and the accessible name a screen reader must announce for
        // it.
        test::verifyFieldNames(w, {{"QsoNr", "Qso Nr."},
                                   {"QsoTotali", "Qso totali"},
                                   {"DataQso", "Data"},
                                   {"Qtr", "Qtr"},
                                   {"CallQso", "Call"},
                                   {"Qra", "Qra"},
                                   {"Qth", "Qth"},
                                   {"Locator", "Locator"},
                                   {"Qrb", "Qrb"},
                                   {"Prefisso", "Prefisso"},
                                   {"ZonaCQ", "Zona CQ"},
                                   {"ZonaITU", "Zona ITU"},
                                   {"Continente", "Cont."},
                                   {"Country", "Country"},
                                   {"Provincia", "Provincia"},
                                   {"Manager", "Manager"},
                                   {"Banda", "Banda"},
                                   {"Frequenza", "Frequenza"},
                                   {"Potenza", "Potenza"},
                                   {"Modo", "Modo"},
                                   {"Propagazione", "Prop."},
                                   {"QrkDato", "Dato"},
                                   {"QrkRicevuto", "Ricevuto"},
                                   {"Note", "Note"}});
    }

    // ---- lookups while typing ----

    void callStatus_data()
    {
        // Each row gives the band picked, the QSO number put on screen (which the lookup leaves
        // out), the call typed and the expected call status.
        QTest::addColumn<QString>("band");
        QTest::addColumn<QString>("qsoNr");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("status");
        // IK2AAA has a single QSO, number 1, on 2 m, with QSL received (-1 in the fixture). The
        // status is therefore Conf.
        QTest::newRow("confirmed on the band") << "  2 m"
                                               << ""
                                               << "ik2aaa"
                                               << "Call Conf";
        // IK2BBB has QSO 2 on 2 m with no QSL received, so it is worked but not confirmed.
        QTest::newRow("worked, not confirmed") << "  2 m"
                                               << ""
                                               << "ik2bbb"
                                               << "Call Worked";
        // IK2CCC has only QSO 3, on 70 cm, so on 2 m it is new.
        QTest::newRow("only on another band") << "  2 m"
                                              << ""
                                              << "ik2ccc"
                                              << "New Call";
        QTest::newRow("worked on 70 cm") << " 70cm"
                                         << ""
                                         << "ik2ccc"
                                         << "Call Worked";
        // With QSO 1 marked as on screen, IK2AAA has no other 2 m QSO, so it reads New Call.
        QTest::newRow("the QSO on screen is left out") << "  2 m"
                                                       << "1"
                                                       << "ik2aaa"
                                                       << "New Call";
        // QSO 3 is on screen but belongs to IK2CCC. IK2BBB's confirmed QSO 4 on 70 cm still
        // counts, giving Call Conf.
        QTest::newRow("another QSO of the call counts") << " 70cm"
                                                        << "3"
                                                        << "ik2bbb"
                                                        << "Call Conf";
        // QSO 4 is IK2BBB's only 70 cm QSO and is the one on screen, so nothing is left to count.
        QTest::newRow("its only QSO on the band is on screen") << " 70cm"
                                                               << "4"
                                                               << "ik2bbb"
                                                               << "New Call";
        // A call holding a quote must look up without a database error. The test checks that no
        // message box appears.
        QTest::newRow("a quote in the call") << "  2 m"
                                             << ""
                                             << "o'hara"
                                             << "New Call";
    }
    void callStatus()
    {
        QFETCH(QString, band);
        QFETCH(QString, qsoNr);
        QFETCH(QString, keys);
        QFETCH(QString, status);
        LogForm* w = openLog();
        w->buttonClick("cmClear");
        selectBand(w, band);
        w->ui->QsoNr->setText(qsoNr);
        // Types all but the last key first. The status must still be New Call for the partial
        // call, which proves that the last keystroke alone switches it.
        type(w->ui->CallQso, keys.left(keys.size() - 1));
        QCOMPARE(w->panelText(2), QString("New Call"));
        // The last key alone; toLatin1 is enough because every call in the table is plain ASCII.
        QTest::keyClick(w->ui->CallQso, keys.back().toLatin1());
        // The call box turns typed letters to capitals.
        QCOMPARE(w->ui->CallQso->text(), keys.toUpper());
        QCOMPARE(w->panelText(2), status);
        QVERIFY(messages->shown.isEmpty());
    }

    void manager_data()
    {
        // Each row gives the manager list path setting, the QSO year and the manager expected once
        // the call is typed.
        QTest::addColumn<QString>("listPath");
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("manager");
        // For call X, manager A holds from 1998 and B from 2005. In 2003 only A has begun, so A is
        // chosen.
        QTest::newRow("2003") << "C:\\qsl\\mgr.txt" << 2003 << "A";
        QTest::newRow("2010") << "C:\\qsl\\mgr.txt" << 2010 << "B";
        // 1995 is before both years, so the lookup empties the Manager box, replacing the typed
        // text.
        QTest::newRow("1995, before any manager") << "C:\\qsl\\mgr.txt" << 1995 << "";
        // With no manager list set, the lookup leaves whatever the operator typed in Manager.
        QTest::newRow("no manager list: typed manager kept") << "" << 2010 << "TYPED";
    }
    void manager()
    {
        QFETCH(QString, listPath);
        QFETCH(int, year);
        QFETCH(QString, manager);
        // The qmgr rows differ only in their year: A with 1998 and B with 2005.
        MainDatabase->execute("INSERT INTO qmgr (call,mgr,active) VALUES ('X','A',1998),('X','B',2005)", true);
        ManagerListPath = listPath;
        LogForm* w = openLog();
        w->buttonClick("cmClear");
        // The date is set before the call is typed, because the manager lookup on typing uses the
        // QSO's year.
        w->ui->DataQso->setDate(QDate(year, 6, 1));
        // A known text in Manager beforehand shows both outcomes: replaced when a list is set,
        // kept when none is.
        type(w->ui->Manager, "TYPED");
        type(w->ui->CallQso, "x");
        QCOMPARE(w->ui->Manager->text(), manager);
    }

    void leavingTheCallField()
    {
        LogForm* w = openLog();
        w->buttonClick("cmClear");
        type(w->ui->CallQso, "ik2xyz");
        // While the call is being typed, the prefix fields stay untouched. The prefix, zone and
        // country lookup waits for the box to be left.
        QCOMPARE(w->ui->Prefisso->text(), QString());
        w->ui->Qra->setFocus(Qt::TabFocusReason);
        // The prefix is shown padded to five characters, "IK2  ", as in the Prefissi-derived
        // fixture.
        QCOMPARE(w->ui->Prefisso->text(), QString("IK2  "));
        QCOMPARE(w->ui->ZonaCQ->text(), QString("15"));
        QCOMPARE(w->ui->ZonaITU->text(), QString("28"));
        QCOMPARE(w->ui->Continente->text(), QString("EU"));
        QCOMPARE(w->ui->Country->currentText(), QString("I    Italy"));
        // The window records the country and call it last looked up. The next leave compares
        // against LastCallText to decide whether to look up again.
        QCOMPARE(w->LastCountryText, QString("I    Italy"));
        QCOMPARE(w->LastCallText, QString("IK2XYZ"));
        // Status panel 3 is the country status. With no band picked, no QSO can count, so it reads
        // New.
        QCOMPARE(w->panelText(3), QString("New Country"));  // no band picked

        // Leaving again unchanged does nothing.
        w->ui->ZonaCQ->setText("99");
        leave(w->ui->CallQso, w->ui->Qra);
        QCOMPARE(w->ui->ZonaCQ->text(), QString("99"));
        // Another call, then back to the first: both are looked up.
        append(w->ui->CallQso,
               "\b"
               "a");
        leave(w->ui->CallQso, w->ui->Qra);
        QCOMPARE(w->ui->ZonaCQ->text(), QString("15"));
        w->ui->ZonaCQ->setText("99");
        // Back to IK2XYZ. This differs from the last call looked up (IK2XYA), so the lookup runs
        // again even though it matches an earlier one.
        append(w->ui->CallQso,
               "\b"
               "z");
        QCOMPARE(w->ui->CallQso->text(), QString("IK2XYZ"));
        leave(w->ui->CallQso, w->ui->Qra);
        QCOMPARE(w->ui->ZonaCQ->text(), QString("15"));

        // A prefix not in the table empties the five fields and the province.
        w->ui->Provincia->setEditText("MI  Milano");
        type(w->ui->CallQso, "q9zz");
        leave(w->ui->CallQso, w->ui->Qra);
        for (QLineEdit* box : {w->ui->Prefisso, w->ui->ZonaCQ, w->ui->ZonaITU, w->ui->Continente})
            QCOMPARE(box->text(), QString());
        QCOMPARE(w->ui->Country->currentText(), QString());
        QCOMPARE(w->ui->Provincia->currentText(), QString());
        // LastCountryText keeps the last country found. An empty result does not overwrite it.
        QCOMPARE(w->LastCountryText, QString("I    Italy"));
        QVERIFY(messages->shown.isEmpty());
    }

    void leavingTheCallFieldCopiesAnEarlierQso()
    {
        LogForm* w = openLog();
        w->buttonClick("cmClear");
        selectBand(w, "  2 m");
        // QSO 1 is IK2AAA on 2 m. Leaving the call copies its Qra, Qth, locator and distance into
        // the new entry.
        type(w->ui->CallQso, "ik2aaa");
        leave(w->ui->CallQso, w->ui->Qra);
        QCOMPARE(w->ui->Qra->text(), QString("MARIO"));
        QCOMPARE(w->ui->Qth->text(), QString("MILANO"));
        QCOMPARE(w->ui->Locator->text(), QString("JN45LL"));
        // The stored distance, not the one the locator gives (484).
        QCOMPARE(w->ui->Qrb->text(), QString("123"));
        // Status panel 4 is the square status. QSO 1 is confirmed in JN45 on 2 m, so the copied
        // locator reads Conf.
        QCOMPARE(w->panelText(4), QString("Square Conf"));
        QCOMPARE(w->ui->Country->currentText(), QString("I    Italy"));
    }

    void leavingOnAWindowSwitchIsNoLeave()
    {
        // Judgement: switching windows or opening a popup does not run the leave lookups.
        LogForm* w = openLog();
        w->buttonClick("cmClear");
        type(w->ui->CallQso, "ik2xyz");
        // ActiveWindowFocusReason is what a window switch or a popup gives. That focus-out must
        // leave the prefix empty.
        QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(w->ui->CallQso, &away);
        QCOMPARE(w->ui->Prefisso->text(), QString());
        // The same focus-out with TabFocusReason is a real leave and fills the prefix.
        QFocusEvent tab(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(w->ui->CallQso, &tab);
        QCOMPARE(w->ui->Prefisso->text(), QString("IK2  "));
    }

    void typingALocator()
    {
        LogForm* w = openLog();
        w->buttonClick("cmClear");
        selectBand(w, "  2 m");
        // Plain setFocus and direct keyClicks add one character at a time, so each partial locator
        // is checked on its own.
        w->ui->Locator->setFocus();
        // With fewer than six characters the text is no full locator: the distance stays 0 and the
        // square panel stays blank.
        for (const char* k : {"j", "n", "4", "5", "l"}) {
            QTest::keyClicks(w->ui->Locator, k);
            QCOMPARE(w->ui->Qrb->text(), QString("0"));
            QCOMPARE(w->panelText(4), QString());
        }
        QTest::keyClick(w->ui->Locator, 'l');
        QCOMPARE(w->ui->Locator->text(), QString("JN45LL"));
        // Six characters make a locator, and the distance to it from JN61FW is computed at once.
        // JN45 on 2 m is confirmed through QSO 1.
        QCOMPARE(w->ui->Qrb->text(), QString("484"));
        QCOMPARE(w->panelText(4), QString("Square Conf"));
        // Dropping back to five characters resets the distance to 0 and blanks the square status,
        // rather than keeping the last values.
        QTest::keyClick(w->ui->Locator, Qt::Key_Backspace);
        QCOMPARE(w->ui->Qrb->text(), QString("0"));
        QCOMPARE(w->panelText(4), QString());
        QTest::keyClick(w->ui->Locator, 'l');
        QCOMPARE(w->ui->Qrb->text(), QString("484"));
    }

    void squareStatus_data()
    {
        // Each row gives the band, the QSO number on screen (left out of the count), the locator
        // set and the expected square status. The square is the locator's first four characters.
        QTest::addColumn<QString>("band");
        QTest::addColumn<QString>("qsoNr");
        QTest::addColumn<QString>("locator");
        QTest::addColumn<QString>("status");
        // JN45AB is in JN45, where QSO 1 on 2 m is confirmed.
        QTest::newRow("confirmed in the square") << "  2 m"
                                                 << ""
                                                 << "JN45AB"
                                                 << "Square Conf";
        // With QSO 1 left out, QSO 2 (JN45MM, not confirmed) still makes JN45 worked on 2 m.
        QTest::newRow("confirmed QSO on screen") << "  2 m"
                                                 << "1"
                                                 << "JN45AB"
                                                 << "Square Worked";
        QTest::newRow("70 cm") << " 70cm"
                               << ""
                               << "JN45AB"
                               << "Square Conf";
        // On 70 cm, JN45 has only QSO 4. With that one on screen the square is new; QSO 3 is in
        // JN55.
        QTest::newRow("70 cm, its only QSO on screen") << " 70cm"
                                                       << "4"
                                                       << "JN45AB"
                                                       << "New Square";
        QTest::newRow("another band") << "  6 m"
                                      << ""
                                      << "JN45AB"
                                      << "New Square";
        QTest::newRow("another square") << "  2 m"
                                        << ""
                                        << "JN55AA"
                                        << "New Square";
        // A quote makes the text no locator, so no lookup runs and the panel stays blank.
        QTest::newRow("a quote is no locator") << "  2 m"
                                               << ""
                                               << "B'00AA"
                                               << "";
    }
    void squareStatus()
    {
        QFETCH(QString, band);
        QFETCH(QString, qsoNr);
        QFETCH(QString, locator);
        QFETCH(QString, status);
        LogForm* w = openLog();
        w->buttonClick("cmClear");
        selectBand(w, band);
        w->ui->QsoNr->setText(qsoNr);
        w->ui->Locator->setText(locator);
        QCOMPARE(w->panelText(4), status);
        QVERIFY(messages->shown.isEmpty());
    }

    void squareLookupDoublesQuotes()
    {
        openLog();
        // Called directly, the lookup takes the quoted locator without error and finds nothing.
        // The blank status in the form's quote case therefore comes from its check for a valid
        // locator, not from the lookup.
        QCOMPARE(lookups::squareStatus("B'00AA", "  2 m", ""), QString("New Square"));
        QVERIFY(messages->shown.isEmpty());
    }

    // A locator off the grid gives no distance and no square status, and the
    // QSO is not saved with it; small letters are the same square as capitals.
    void impossibleLocator_data()
    {
        QTest::addColumn<QString>("locator");
        QTest::addColumn<QString>("qrb");
        QTest::addColumn<QString>("square");
        // Judging by the valid rows, a field letter past R, a subsquare letter past X, and a
        // letter where a digit belongs all make the locator impossible.
        QTest::newRow("Z field") << "ZZ99ZZ"
                                 << "0"
                                 << "";
        QTest::newRow("S field") << "JS45AA"
                                 << "0"
                                 << "";
        QTest::newRow("Y subsquare") << "JN45AY"
                                     << "0"
                                     << "";
        QTest::newRow("letter in the square") << "JN4AAA"
                                              << "0"
                                              << "";
        // Small letters are accepted and give the same distance and square as JN45LL.
        QTest::newRow("small letters") << "jn45ll"
                                       << "484"
                                       << "Square Conf";
        // X is still a valid subsquare letter. JN45XX lies 492 from JN61FW.
        QTest::newRow("last subsquare") << "JN45XX"
                                        << "492"
                                        << "Square Conf";
    }
    void impossibleLocator()
    {
        QFETCH(QString, locator);
        QFETCH(QString, qrb);
        QFETCH(QString, square);
        LogForm* w = openLog();
        typeNewQso(w);
        // A valid locator first, so that the distance reads 484. Setting an impossible one must
        // then bring it back to "0", not leave 484.
        type(w->ui->Locator, "JN45LL");
        QCOMPARE(w->ui->Qrb->text(), QString("484"));
        w->ui->Locator->setText(locator);
        QCOMPARE(w->ui->Qrb->text(), qrb);
        QCOMPARE(w->panelText(4), square);
        // Insert is pressed in every case. Only the valid locators may produce a row.
        w->buttonClick("cmInsert");
        // A valid locator is one with a square status, so the expected outcome is read from the
        // data row.
        const bool valid = !square.isEmpty();
        QCOMPARE(logRows(), valid ? 5L : 4L);
        // A saved locator is stored exactly as set, small letters included.
        if (valid) QCOMPARE(stored(5, "Locator").toString(), locator);
        else
            QCOMPARE(MainDatabase->openSnapshot("SELECT count(*) FROM Log WHERE Call='K1ABC'")->value(0).toLongLong(),
                     0LL);
    }

    // The worked statuses hold for the band: picking another one looks the
    // call, the country and the square up again.
    void statusFollowsTheBand_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("worked");
        // Each row gives DL1XYZ's QSL received flag on 20 m and the word that the call, country
        // and square statuses should then carry.
        QTest::newRow("worked") << false << "Worked";
        QTest::newRow("confirmed") << true << "Conf";
    }
    void statusFollowsTheBand()
    {
        QFETCH(bool, confirmed);
        QFETCH(QString, worked);
        // Adds QSO 5, DL1XYZ on 20 m in JO62QM, country DL, with QSL received -1 or 0.
        MainDatabase->execute(QStringLiteral("INSERT INTO Log (DataQso,Call,Banda,QslRicevuta,Locator,Country) VALUES "
                                             "('2024-02-01 10:00:00','DL1XYZ',' 20 m',%1,'JO62QM','DL')")
                                  .arg(confirmed ? -1 : 0),
                              true);
        LogForm* w = openLog();
        // Cleared after QSO 1: the 20 m QSO is not the one left out.
        w->buttonClick("cmFirst");
        w->buttonClick("cmClear");
        type(w->ui->CallQso, "dl1xyz");
        w->ui->Country->setEditText("DL   Germany");
        w->ui->Locator->setText("JO62QM");
        // Panels 2, 3 and 4 together: call, country and square status.
        auto statuses = [w] { return QStringList{w->panelText(2), w->panelText(3), w->panelText(4)}; };
        QCOMPARE(statuses(), (QStringList{"New Call", "New Country", "New Square"}));
        // Picking 20 m looks up all three again, and QSO 5 makes each one worked or confirmed.
        selectBand(w, " 20 m");
        QCOMPARE(statuses(), (QStringList{"Call " + worked, "Country " + worked, "Square " + worked}));
        // On 40 m the DL1XYZ QSO does not count, so all three go back to New.
        selectBand(w, " 40 m");
        QCOMPARE(statuses(), (QStringList{"New Call", "New Country", "New Square"}));
        selectBand(w, " 20 m");
        QCOMPARE(statuses(), (QStringList{"Call " + worked, "Country " + worked, "Square " + worked}));
        // Clearing the fields leaves no band: every status is new again.
        w->buttonClick("cmClear");
        // After clearing there is no band and no locator: call and country read New and the square
        // panel is blank.
        QCOMPARE(statuses(), (QStringList{"New Call", "New Country", ""}));
        QVERIFY(messages->shown.isEmpty());
    }

    // Showing a QSO of the same call on another band: the statuses follow it.
    void statusFollowsTheShownQso()
    {
        // Adds QSO 5, IK2BBB on 20 m. Being dated 2024-02-01, it is the newest and the window
        // opens on it.
        MainDatabase->execute(
            "INSERT INTO Log (DataQso,Call,Banda,QslRicevuta,Locator,Country) VALUES "
            "('2024-02-01 10:00:00','IK2BBB',' 20 m',0,'JN45LL','I')",
            true);
        LogForm* w = openLog();
        // QSO 5: IK2BBB on 20 m, its only QSO there.
        QCOMPARE(w->ui->QsoNr->text(), QString("5"));
        // QSO 5 is IK2BBB's only 20 m QSO and is on screen, so the call is new on 20 m.
        QCOMPARE(w->panelText(2), QString("New Call"));
        w->buttonClick("cmPrevious");
        // QSO 4: IK2BBB on 70 cm; QSO 5 on 20 m does not count there.
        QCOMPARE(w->ui->QsoNr->text(), QString("4"));
        QCOMPARE(w->ui->CallQso->text(), QString("IK2BBB"));
        QCOMPARE(w->panelText(2), QString("New Call"));
        // On 70 cm, QSO 3 (country I, QSL not received) makes Italy worked. Its square JN55
        // differs from QSO 4's JN45, so the square is new.
        QCOMPARE(w->panelText(3), QString("Country Worked"));
        QCOMPARE(w->panelText(4), QString("New Square"));
    }

    // Each box and drop-down list is wide enough for its longest entry.
    void boxesFitTheirLongestEntries()
    {
        // A country, a province and a propagation entry longer than any in the starter tables, so
        // the widths must grow to fit them.
        MainDatabase->execute(
            "INSERT INTO Country (Country,Descrizione) VALUES ('DL9','Fed. Rep. of Germany and Islands')", true);
        MainDatabase->execute(
            "INSERT INTO Provincie (Country,Provincia,Descrizione) VALUES ('I','ZZ','Provincia dal nome lungo di "
            "prova')",
            true);
        MainDatabase->execute("INSERT INTO Propagazione (Codice,Propagazione) VALUES (99,'Tropo Ducting Long')", true);
        LogForm* w = openLog();
        // Runs pending layout requests so that box and view widths are final before they are
        // measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // An Italian country selects Italy's provinces, which include the long one just added.
        w->ui->Country->setEditText("I    Italy");
        for (QComboBox* c : {w->ui->Country, w->ui->Provincia, w->ui->Banda, w->ui->Modo, w->ui->Propagazione}) {
            QStyleOptionComboBox opt;
            opt.initFrom(c);
            opt.editable = c->isEditable();
            // For an editable box the room is the line edit's contents width less 4. For a plain
            // list it is the edit-field rectangle the style gives the combo box.
            const int field =
                c->isEditable()
                    ? c->lineEdit()->contentsRect().width() - 4
                    : c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).width();
            QVERIFY(c->count() > 0);
            for (int i = 0; i < c->count(); ++i) {
                const int text = c->fontMetrics().horizontalAdvance(c->itemText(i));
                // The message names the box, the entry and both widths, so a failure shows how
                // much room is missing.
                QVERIFY2(
                    text <= field,
                    qPrintable(
                        QStringLiteral("%1: '%2' %3 > %4").arg(c->objectName(), c->itemText(i)).arg(text).arg(field)));
                // The popup list must also be at least as wide as each entry.
                QVERIFY2(text <= c->view()->minimumWidth(), qPrintable(c->itemText(i)));
            }
        }
        // The code is padded to five characters before the description: "DL9  " and "ZZ   ".
        QVERIFY(w->ui->Country->findText("DL9  Fed. Rep. of Germany and Islands") >= 0);
        QVERIFY(w->ui->Provincia->findText("ZZ   Provincia dal nome lungo di prova") >= 0);
    }

    void countryAndProvinceBoxes()
    {
        LogForm* w = openLog();
        w->buttonClick("cmClear");
        type(w->ui->Country, "I");
        // While typed, the country box keeps the bare code.
        QCOMPARE(w->ui->Country->currentText(), QString("I"));
        leave(w->ui->Country, w->ui->Qra);
        // Leaving the box completes a known code to its full entry and fills the province list for
        // that country.
        QCOMPARE(w->ui->Country->currentText(), QString("I    Italy"));
        QVERIFY(w->ui->Provincia->findText("MI   Milano") >= 0);
        QVERIFY(w->ui->Provincia->findText("RM   Roma") >= 0);
        // Loading the provinces selects none of them.
        QCOMPARE(w->ui->Provincia->currentText(), QString());

        type(w->ui->Provincia, "mi");
        leave(w->ui->Provincia, w->ui->Qra);
        // A typed province code is completed on leaving.
        QCOMPARE(w->ui->Provincia->currentText(), QString("MI  Milano"));
        w->ui->Provincia->setEditText("ZZ");
        leave(w->ui->Provincia, w->ui->Qra);
        // An unknown province code is emptied on leaving.
        QCOMPARE(w->ui->Provincia->currentText(), QString());

        w->ui->Provincia->setEditText("MI  Milano");
        w->ui->Provincia->setFocus();
        // One backspace empties the whole province and leaves the country alone.
        QTest::keyClick(w->ui->Provincia, Qt::Key_Backspace);
        QCOMPARE(w->ui->Provincia->currentText(), QString());
        QCOMPARE(w->ui->Country->currentText(), QString("I    Italy"));

        w->ui->Provincia->setEditText("MI  Milano");
        w->ui->Country->setFocus();
        // One backspace in the country empties both the country and its province.
        QTest::keyClick(w->ui->Country, Qt::Key_Backspace);
        QCOMPARE(w->ui->Country->currentText(), QString());
        QCOMPARE(w->ui->Provincia->currentText(), QString());

        // An unknown country code is emptied on leaving.
        w->ui->Country->setEditText("XX");
        leave(w->ui->Country, w->ui->Qra);
        QCOMPARE(w->ui->Country->currentText(), QString());
    }

    void countryStatus_data()
    {
        // Each row gives the band, the QSO on screen and the expected status for Italy.
        QTest::addColumn<QString>("band");
        QTest::addColumn<QString>("qsoNr");
        QTest::addColumn<QString>("status");
        // QSO 1 is a confirmed Italian QSO on 2 m.
        QTest::newRow("confirmed") << "  2 m"
                                   << ""
                                   << "Country Conf";
        // With QSO 1 left out, QSO 2 (Italy, QSL not received) keeps the country worked on 2 m.
        QTest::newRow("confirmed QSO on screen") << "  2 m"
                                                 << "1"
                                                 << "Country Worked";
        QTest::newRow("another band") << "  6 m"
                                      << ""
                                      << "New Country";
    }
    void countryStatus()
    {
        QFETCH(QString, band);
        QFETCH(QString, qsoNr);
        QFETCH(QString, status);
        LogForm* w = openLog();
        w->buttonClick("cmClear");
        selectBand(w, band);
        w->ui->QsoNr->setText(qsoNr);
        w->ui->Country->setEditText("I    Italy");
        QCOMPARE(w->panelText(3), status);
    }

    void pickingABand()
    {
        LogForm* w = openLog();
        w->buttonClick("cmClear");
        // Picking a band fills frequency, power, report and mode from that band's row in UserRTX.
        // For 2 m these are 144.3, 10, 59 and SSB.
        selectBand(w, "  2 m");
        QCOMPARE(w->ui->Frequenza->text(), QString("144.3"));
        QCOMPARE(w->ui->Potenza->text(), QString("10"));
        QCOMPARE(w->ui->QrkDato->text(), QString("59"));
        QCOMPARE(w->ui->Modo->currentText(), QString("SSB"));
        // The window records the band last picked.
        QCOMPARE(w->LastBandText, QString("  2 m"));

        // A band no longer in UserRTX changes only the tracker.
        MainDatabase->execute("DELETE * FROM UserRTX WHERE Banda='  6 m'", true);
        w->ui->Frequenza->setText("50.2");
        selectBand(w, "  6 m");
        QCOMPARE(w->ui->Frequenza->text(), QString("50.2"));
        QCOMPARE(w->ui->QrkDato->text(), QString("59"));
        QCOMPARE(w->LastBandText, QString("  6 m"));
    }

    void keysAndSelection()
    {
        LogForm* w = openLog();
        w->buttonClick("cmClear");
        // The leading backspace removes the selected old text. The power box then keeps only
        // digits, so "1a0w" leaves "10".
        type(w->ui->Potenza, "\b1a0w");
        QCOMPARE(w->ui->Potenza->text(), QString("10"));
        w->ui->Frequenza->clear();
        // The frequency box accepts the comma as decimal separator and drops the letter.
        type(w->ui->Frequenza, "144,3x");
        QCOMPARE(w->ui->Frequenza->text(), QString("144,3"));
        w->ui->Qrb->setText("5");
        // Typing leaves the distance box unchanged at the value the code set.
        type(w->ui->Qrb, "7");
        QCOMPARE(w->ui->Qrb->text(), QString("5"));
        type(w->ui->Qra, "mario");
        // Qra turns typed letters to capitals.
        QCOMPARE(w->ui->Qra->text(), QString("MARIO"));
        // Focusing another box and coming back must select Qra's whole text again. QTRY_COMPARE
        // waits because the selection may be applied after the focus event.
        w->ui->Qth->setFocus();
        w->ui->Qra->setFocus();
        QTRY_COMPARE(w->ui->Qra->selectedText(), QString("MARIO"));
    }

    // ---- record path ----

    void validation_data()
    {
        // Each row gives the field set over a valid new QSO, its value, the message box expected
        // (empty for none) and whether a row is saved.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("saved");
        // 00:00 is a valid time and must not be taken as an empty field.
        QTest::newRow("midnight is a time") << "Qtr"
                                            << "00:00"
                                            << "" << true;
        QTest::newRow("00:01") << "Qtr"
                               << "00:01"
                               << "" << true;
        // An empty time and a blank call refuse the save without a message box. refusalsSayWhy
        // shows their reason goes to status panel 1.
        QTest::newRow("time left unfilled") << "Qtr"
                                            << ""
                                            << "" << false;
        QTest::newRow("25:00") << "Qtr"
                               << "25:00"
                               << "" << false;
        QTest::newRow("blank call") << "CallQso"
                                    << "   "
                                    << "" << false;
        // Only locator faults bring a message box, with the exclamation icon and the program's
        // title.
        QTest::newRow("short locator") << "Locator"
                                       << "JN45"
                                       << "Locator non valido" << false;
        // No locator at all is allowed.
        QTest::newRow("no locator") << "Locator"
                                    << ""
                                    << "" << true;
        QTest::newRow("pasted lower case locator") << "Locator"
                                                   << "jn45ll"
                                                   << "" << true;
        QTest::newRow("impossible locator") << "Locator"
                                            << "ZZ99ZZ"
                                            << "Locator non valido" << false;
        QTest::newRow("locator") << "Locator"
                                 << "JN45LL"
                                 << "" << true;
    }
    void validation()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QFETCH(bool, saved);
        LogForm* w = openLog();
        typeNewQso(w);
        // The field is found by object name, so each data row must name a QLineEdit.
        w->findChild<QLineEdit*>(field)->setText(value);
        w->buttonClick("cmInsert");
        QCOMPARE(messages->texts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty()) {
            QCOMPARE(messages->shown.front().icon, ui::Icon::Exclamation);
            QCOMPARE(messages->shown.front().title, QString("Vesk"));
        }
        QCOMPARE(logRows(), saved ? 5L : 4L);
        // A saved QSO becomes current, which enables every record key; a refused one leaves the
        // form in its new entry.
        QCOMPARE(recordButtonsEnabled(w), saved ? kRecordButtons : QStringList());
        // For the time rows, the stored DataQso combines the form's date with the typed time. For
        // 00:00 that is 2024-05-10 at midnight.
        if (saved && field == "Qtr")
            QCOMPARE(stored(5, "DataQso").toDateTime(),
                     QDateTime(QDate(2024, 5, 10), QTime::fromString(value, "HH:mm")));
    }

    void insertMakesTheNewQsoCurrent()
    {
        LogForm* w = openLog();
        typeNewQso(w);
        // Older than every QSO, still the last of the record set.
        w->ui->DataQso->setDate(QDate(2023, 1, 1));
        w->buttonClick("cmInsert");
        QCOMPARE(logRows(), 5L);
        QCOMPARE(stored(5, "Call").toString(), QString("K1ABC"));
        // Insert makes QSO 5 current and shows the new total.
        QCOMPARE(w->ui->QsoNr->text(), QString("5"));
        QCOMPARE(w->ui->QsoTotali->text(), QString("5"));
        QCOMPARE(recordButtonsEnabled(w), kRecordButtons);
        // Next on the last QSO stays on it, and Previous on the first stays on it.
        w->buttonClick("cmNext");
        QCOMPARE(w->ui->QsoNr->text(), QString("5"));
        QCOMPARE(w->ui->QsoTotali->text(), QString("5"));
        QCOMPARE(w->ui->CallQso->text(), QString("K1ABC"));
        w->buttonClick("cmPrevious");
        QCOMPARE(w->ui->QsoNr->text(), QString("4"));
        w->buttonClick("cmFirst");
        QCOMPARE(w->ui->QsoNr->text(), QString("1"));
        w->buttonClick("cmPrevious");
        QCOMPARE(w->ui->QsoNr->text(), QString("1"));
        w->buttonClick("cmLast");
        QCOMPARE(w->ui->QsoNr->text(), QString("5"));
    }

    void insertShowsTheNewNumberAndTotal()
    {
        // Leaves only QSO 4, so the total starts at 1.
        MainDatabase->execute("DELETE * FROM Log WHERE QsoNr<4", true);
        LogForm* w = openLog();
        QCOMPARE(w->ui->QsoTotali->text(), QString("1"));
        typeNewQso(w);
        w->buttonClick("cmInsert");
        // The new number follows the highest used, 5, while the total counts rows, 2. A second
        // insert gives number 6 and total 3.
        QCOMPARE(w->ui->QsoNr->text(), QString("5"));
        QCOMPARE(w->ui->QsoTotali->text(), QString("2"));
        // Only the time changes, which is enough for the second insert not to match the first one
        // as a duplicate.
        w->ui->Qtr->setText("10:05");
        w->buttonClick("cmInsert");
        QCOMPARE(logRows(), 3L);
        QCOMPARE(w->ui->QsoNr->text(), QString("6"));
        QCOMPARE(w->ui->QsoTotali->text(), QString("3"));
        QCOMPARE(stored(6, "DataQso").toDateTime().time(), QTime(10, 5));
        // An update keeps the QSO and the total.
        w->ui->Qra->setText("JOHN");
        w->buttonClick("cmUpdate");
        QCOMPARE(stored(6, "Qra").toString(), QString("JOHN"));
        QCOMPARE(w->ui->QsoNr->text(), QString("6"));
        QCOMPARE(w->ui->QsoTotali->text(), QString("3"));
    }

    void refusalsSayWhy_data()
    {
        // Each row gives the key pressed, the field set, its value, the reason expected in status
        // panel 1 and the message box expected, if any.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("message");
        QTest::newRow("insert 25:61") << "cmInsert"
                                      << "Qtr"
                                      << "25:61"
                                      << "Ora non valida"
                                      << "";
        // Minute 60 is out of range just as hour 25 is.
        QTest::newRow("insert 12:60") << "cmInsert"
                                      << "Qtr"
                                      << "12:60"
                                      << "Ora non valida"
                                      << "";
        QTest::newRow("insert time unfilled") << "cmInsert"
                                              << "Qtr"
                                              << ""
                                              << "Ora non valida"
                                              << "";
        QTest::newRow("insert empty call") << "cmInsert"
                                           << "CallQso"
                                           << ""
                                           << "Call obbligatorio"
                                           << "";
        QTest::newRow("insert blank call") << "cmInsert"
                                           << "CallQso"
                                           << "   "
                                           << "Call obbligatorio"
                                           << "";
        // The short locator is the one refusal that also shows a message box.
        QTest::newRow("insert short locator") << "cmInsert"
                                              << "Locator"
                                              << "JN45"
                                              << "Locator non valido"
                                              << "Locator non valido";
        // Update is refused for the same reasons as Insert.
        QTest::newRow("update 25:61") << "cmUpdate"
                                      << "Qtr"
                                      << "25:61"
                                      << "Ora non valida"
                                      << "";
        QTest::newRow("update empty call") << "cmUpdate"
                                           << "CallQso"
                                           << ""
                                           << "Call obbligatorio"
                                           << "";
    }
    // A refused save writes nothing and says why in the first status panel;
    // the next save that goes through clears it.
    void refusalsSayWhy()
    {
        QFETCH(QString, key);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, reason);
        QFETCH(QString, message);
        LogForm* w = openLog();
        // Insert works on a fresh valid QSO. Update works on QSO 4 as shown.
        if (key == "cmInsert") typeNewQso(w);
        auto* box = w->findChild<QLineEdit*>(field);
        // The valid text is kept so the second press can put it back and must succeed.
        const QString typed = box->text();
        box->setText(value);
        w->buttonClick(key);
        QCOMPARE(w->panelText(1), reason);
        QCOMPARE(messages->texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(logRows(), 4L);
        // QSO 4's date and call are unchanged, which proves that a refused update wrote nothing.
        QCOMPARE(stored(4, "DataQso").toDateTime(), QDateTime(QDate(2024, 1, 4), QTime(10, 0)));
        QCOMPARE(stored(4, "Call").toString(), QString("IK2BBB"));
        // An emptied time box reads back as ":"; every other field keeps exactly the value set.
        QCOMPARE(box->text(), value.isEmpty() && field == "Qtr" ? QString(":") : value);

        box->setText(typed);
        w->buttonClick(key);
        // The next save that goes through empties status panel 1. An insert adds QSO 5, while an
        // update leaves four rows.
        QCOMPARE(w->panelText(1), QString());
        QCOMPARE(logRows(), key == "cmInsert" ? 5L : 4L);
    }

    void refusedWriteKeepsTheQso_data()
    {
        // Each row gives the key, a write-fault kind and the message expected. %1 is filled with
        // the database file's absolute path.
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        using F = test::WriteFault;
        const QString readOnly =
            "Impossibile salvare: il file è di sola lettura (%1). Togliere la sola lettura al file e riprovare.";
        const QString full = "Impossibile salvare: il disco è pieno (%1). Liberare spazio e riprovare.";
        const QString io =
            "Impossibile salvare: errore di lettura/scrittura del disco (%1). Controllare il disco e riprovare.";
        const QString locked = "Il log è in uso da un altro programma (%1). Riprovare fra poco.";
        const QString journal =
            "Impossibile salvare: non si può scrivere nella cartella del database (%1). Controllare i permessi della "
            "cartella e riprovare.";
        QTest::newRow("insert, read-only file") << "cmInsert" << int(F::ReadOnlyFile) << readOnly;
        QTest::newRow("insert, disk full") << "cmInsert" << int(F::DiskFull) << full;
        QTest::newRow("insert, I/O error") << "cmInsert" << int(F::IoError) << io;
        QTest::newRow("insert, locked") << "cmInsert" << int(F::Locked) << locked;
        QTest::newRow("insert, no journal") << "cmInsert" << int(F::CantCreate) << journal;
        QTest::newRow("update, read-only file") << "cmUpdate" << int(F::ReadOnlyFile) << readOnly;
        QTest::newRow("update, disk full") << "cmUpdate" << int(F::DiskFull) << full;
        QTest::newRow("update, locked") << "cmUpdate" << int(F::Locked) << locked;
        QTest::newRow("delete, I/O error") << "cmDelete" << int(F::IoError) << io;
        QTest::newRow("delete, read-only file") << "cmDelete" << int(F::ReadOnlyFile) << readOnly;
    }
    // The disk or another program refuses the write: one message says what to
    // do, the fields stay as typed, nothing is written, the program goes on,
    // and the same key saves once the cause is gone.
    void refusedWriteKeepsTheQso()
    {
        QFETCH(QString, key);
        QFETCH(int, fault);
        QFETCH(QString, message);
        LogForm* w = openLog();
        if (key == "cmInsert") typeNewQso(w);
        // A Qra and a note, typed but unsaved, let the test see that the fields survive the
        // refused write.
        w->ui->Qra->setText("TYPED");
        w->ui->Note->setPlainText("note typed");
        // The record keys as they stand before the write, so the test can check that a failure
        // leaves them the same.
        const QStringList buttons = recordButtonsEnabled(w);
        {
            test::WriteFault cause(test::WriteFault::Kind(fault), *MainDatabase);
            // Delete first asks for confirmation, so a Yes is queued before the press.
            if (key == "cmDelete") messages->answer(ui::Answer::Yes);
            w->buttonClick(key);
            QCOMPARE(messages->texts().last(), message.arg(QFileInfo(folder->dbPath()).absoluteFilePath()));
            QCOMPARE(messages->shown.last().icon, ui::Icon::Critical);
            QCOMPARE(ended, 0);
            QCOMPARE(w->ui->Qra->text(), QString("TYPED"));
            QCOMPARE(w->ui->Note->toPlainText(), QString("note typed"));
            QCOMPARE(recordButtonsEnabled(w), buttons);
            // A failed write leaves no edit pending on the record set. A later save therefore
            // starts clean.
            QCOMPARE(w->qsoRecordset()->editMode(), db::EditMode::None);
        }
        QCOMPARE(logRows(), 4L);
        // QSO 4's Qra is empty in the fixture and must still be empty, so nothing was written.
        QCOMPARE(stored(4, "Qra").toString(), QString());
        const int shown = messages->shown.size();
        if (key == "cmDelete") messages->answer(ui::Answer::Yes);
        w->buttonClick(key);
        // The repeated press shows no new message, except Delete's confirmation question.
        QCOMPARE(messages->shown.size(), shown + (key == "cmDelete" ? 1 : 0));
        if (key == "cmInsert") {
            QCOMPARE(logRows(), 5L);
            QCOMPARE(stored(5, "Qra").toString(), QString("TYPED"));
            QCOMPARE(stored(5, "Note").toString(), QString("note typed"));
            QCOMPARE(w->ui->QsoNr->text(), QString("5"));
        } else if (key == "cmUpdate") {
            QCOMPARE(logRows(), 4L);
            QCOMPARE(stored(4, "Qra").toString(), QString("TYPED"));
        } else {
            QCOMPARE(logRows(), 3L);
            // After the delete, QSO 4 is gone and three rows remain.
            QCOMPARE(stored(4, "Call").toString(), QString("<none>"));
        }
        QCOMPARE(ended, 0);
    }

    // A log opened from a read-only disk: the save is refused, and it works
    // once the disk can be written again, without a restart.
    void readOnlyDisk()
    {
        // A disk with room for the database in whole megabytes plus two more.
        test::SmallDisk disk(int(QFileInfo(folder->dbPath()).size() / (1024 * 1024)) + 2);
        if (!disk.mounted()) QSKIP("no right to mount a small disk");
        // Shared tables are closed before the file is copied, then reopened from the small disk,
        // so the window works on the copy.
        data::closeSharedTables();
        const QString file = QDir(disk.path()).filePath("VESK.MDB");
        QVERIFY(QFile::copy(folder->dbPath(), file));
        // The disk is made read-only before the log opens, so the window's record set is opened
        // from a read-only file.
        QVERIFY(disk.setReadOnly(true));
        data::openSharedTables(disk.path());
        LogForm* w = openLog();
        typeNewQso(w);
        w->buttonClick("cmInsert");
        QCOMPARE(messages->texts(),
                 QStringList{QStringLiteral("Impossibile salvare: il file è di sola lettura (%1). Togliere la sola "
                                            "lettura al file e riprovare.")
                                 .arg(file)});
        QCOMPARE(ended, 0);
        QCOMPARE(w->ui->CallQso->text(), QString("K1ABC"));
        QCOMPARE(logRows(), 4L);
        // Making the disk writable again lets the same window's insert succeed, without reopening
        // anything.
        QVERIFY(disk.setReadOnly(false));
        w->buttonClick("cmInsert");
        // Still the one message from the first attempt: the second insert shows none.
        QCOMPARE(messages->shown.size(), 1);
        QCOMPARE(logRows(), 5L);
        QCOMPARE(stored(5, "Call").toString(), QString("K1ABC"));
        w->buttonClick("cmPrevious");  // the window's record set goes on
        QCOMPARE(w->ui->QsoNr->text(), QString("4"));
        // The windows and the tables opened from the small disk are released before the disk goes
        // out of scope.
        registry().reset();
        data::closeSharedTables();
    }

    // A real disk that fills up, where the tests may mount one.
    void fullDisk()
    {
        // Room for the database and a little more.
        test::SmallDisk disk(int(QFileInfo(folder->dbPath()).size() / (1024 * 1024)) + 2);
        if (!disk.mounted()) QSKIP("no right to mount a small disk");
        data::closeSharedTables();
        QVERIFY(QFile::copy(folder->dbPath(), QDir(disk.path()).filePath("VESK.MDB")));
        data::openSharedTables(disk.path());
        LogForm* w = openLog();
        typeNewQso(w);
        // Filling the disk after typing means only the insert meets the full disk.
        disk.fill();
        w->buttonClick("cmInsert");
        QCOMPARE(messages->texts(),
                 QStringList{QStringLiteral("Impossibile salvare: il disco è pieno (%1). Liberare spazio e riprovare.")
                                 .arg(QDir(disk.path()).filePath("VESK.MDB"))});
        QCOMPARE(ended, 0);
        QCOMPARE(w->ui->CallQso->text(), QString("K1ABC"));
        QCOMPARE(logRows(), 4L);
        // Once space is freed, the same key saves.
        disk.free();
        w->buttonClick("cmInsert");
        QCOMPARE(logRows(), 5L);
        QCOMPARE(stored(5, "Call").toString(), QString("K1ABC"));
        registry().reset();
        data::closeSharedTables();
    }

    void duplicateInsert()
    {
        LogForm* w = openLog();
        w->buttonClick("cmClear");
        // Same date, time, band and call as QSO 2, so the insert is a duplicate.
        w->ui->DataQso->setDate(QDate(2024, 1, 2));
        w->ui->Qtr->setText("10:00");
        selectBand(w, "  2 m");
        type(w->ui->CallQso, "ik2bbb");
        w->ui->Note->setPlainText("typed");
        w->buttonClick("cmInsert");
        // A duplicate gets a critical message under the program's title, and the program goes on.
        QCOMPARE(messages->texts(), QStringList{"Qso gia' caricato"});
        QCOMPARE(messages->shown.front().icon, ui::Icon::Critical);
        QCOMPARE(messages->shown.front().title, QString("Vesk"));
        QCOMPARE(ended, 0);
        QCOMPARE(logRows(), 4L);
        QCOMPARE(w->ui->CallQso->text(), QString("IK2BBB"));
        QCOMPARE(w->ui->Note->toPlainText(), QString("typed"));
        // The window's record set stays on QSO 4. The refused QSO leaves the form in a new entry
        // with its typed values and the record keys disabled.
        QCOMPARE(w->qsoRecordset()->value("QsoNr").toLongLong(), 4);
        QCOMPARE(recordButtonsEnabled(w), QStringList());

        // Nothing pending: the next save works.
        w->ui->Qtr->setText("10:01");
        w->buttonClick("cmInsert");
        QCOMPARE(logRows(), 5L);
        QCOMPARE(stored(5, "Note").toString(), QString("typed"));
    }

    void duplicateUpdate()
    {
        LogForm* w = openLog();
        w->buttonClick("cmFirst");
        // QSO 1 is given QSO 2's date and call. Both are at 10:00 on 2 m, so the update would make
        // a duplicate.
        w->ui->DataQso->setDate(QDate(2024, 1, 2));
        w->ui->CallQso->setText("IK2BBB");
        w->buttonClick("cmUpdate");
        QCOMPARE(messages->texts(), QStringList{"Qso gia' caricato"});
        QCOMPARE(ended, 0);
        QCOMPARE(stored(1, "Call").toString(), QString("IK2AAA"));
        // The refused update keeps the typed call in the form while the stored QSO 1 stays IK2AAA.
        QCOMPARE(w->ui->CallQso->text(), QString("IK2BBB"));
        w->ui->CallQso->setText("IK2ZZZ");
        w->buttonClick("cmUpdate");
        QCOMPARE(stored(1, "Call").toString(), QString("IK2ZZZ"));
    }

    void updateRewritesTheCurrentQso()
    {
        // Frequenza is set to exactly 144.3 on QSO 1 so its stored value can be compared after an
        // update.
        MainDatabase->execute("UPDATE Log SET Frequenza=144.3 WHERE QsoNr=1", true);
        LogForm* w = openLog();
        w->buttonClick("cmFirst");
        // Frequencies show three decimals, and the prefix shows padded to five characters.
        QCOMPARE(w->ui->Frequenza->text(), QString("144.300"));
        QCOMPARE(w->ui->Prefisso->text(), QString("IK2  "));
        // An update with nothing changed writes the values back in their stored form. The
        // frequency stays 144.3, the prefix loses its padding, and province and country are stored
        // as their bare codes.
        w->buttonClick("cmUpdate");
        QCOMPARE(stored(1, "Frequenza").toDouble(), 144.3);
        QCOMPARE(stored(1, "Prefisso").toString(), QString("IK2"));
        QCOMPARE(stored(1, "Provincia").toString(), QString("MI"));
        QCOMPARE(stored(1, "Country").toString(), QString("I"));

        w->ui->Qra->setText("LUIGI");
        // Under the Italian locale "145,525" is read as 145.525.
        w->ui->Frequenza->setText("145,525");
        w->ui->QslInviata->setChecked(true);
        w->buttonClick("cmUpdate");
        QCOMPARE(stored(1, "Qra").toString(), QString("LUIGI"));
        QCOMPARE(stored(1, "Frequenza").toDouble(), 145.525);
        QCOMPARE(stored(1, "QslInviata").toBool(), true);
        QCOMPARE(logRows(), 4L);
        // The window stays on QSO 1 after the update.
        QCOMPARE(w->qsoRecordset()->value("QsoNr").toLongLong(), 1);
        QVERIFY(messages->shown.isEmpty());
    }

    // While the search dialog runs, the log window's QSOs are with it: its
    // keys on them, asked then, do nothing, say nothing and leave the log and
    // the QSO shown as they were; once the dialog has ended they work.
    void savesWaitForTheSearchDialog_data()
    {
        // Each row gives the key pressed and the Call|Qra of the highest numbered QSO once the key
        // has run after the dialog.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");  // Call and Qra of the last QSO once the key has run
        QTest::newRow("Insert") << "cmInsert"
                                << "K1ABC|";
        // Update writes the LUIGI typed into QSO 4.
        QTest::newRow("Update") << "cmUpdate"
                                << "IK2BBB|LUIGI";
        // Delete removes QSO 4, leaving IK2CCC's QSO 3 as the highest numbered.
        QTest::newRow("Delete") << "cmDelete"
                                << "IK2CCC|";
        // Moving saves nothing, so the typed LUIGI never reaches the file. Each move key gets a
        // data row named after it.
        for (const char* move : {"cmFirst", "cmPrevious", "cmNext", "cmLast"}) QTest::newRow(move) << move << "IK2BBB|";
    }
    void savesWaitForTheSearchDialog()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        registerLogSearchDialog();
        LogForm* w = openLog();
        // Insert needs a valid new QSO. Every other key acts on QSO 4 with an unsaved Qra.
        if (key == "cmInsert") typeNewQso(w);
        else w->ui->Qra->setText("LUIGI");
        const QString rowsSql = "SELECT QsoNr, Call, Qra FROM Log ORDER BY QsoNr";
        // fileRows reads the database file at folder->dbPath(), so before and during show what is
        // really on disk.
        const QStringList before = test::fileRows(folder->dbPath(), rowsSql);
        const QString shownBefore = w->ui->QsoNr->text();
        bool ran = false, away = false;
        QStringList during;
        QString shownDuring;
        // Runs while the search dialog is modal. It records whether the window has given up its
        // record set, presses the key, captures the file and the shown number, then closes the
        // dialog without a search.
        ui::setModalHandler([&](QWidget* dialog) {
            ran = true;
            // A null record set means the window's QSOs are with the dialog.
            away = !w->qsoRecordset();
            w->buttonClick(key);
            during = test::fileRows(folder->dbPath(), rowsSql);
            shownDuring = w->ui->QsoNr->text();
            dialog->close();
        });
        w->ui->cmSearch->trigger();
        // The handler is removed so later modal windows in this test are not driven by it.
        ui::setModalHandler({});
        QVERIFY(ran);
        QVERIFY(away);
        QCOMPARE(during, before);
        QCOMPARE(shownDuring, shownBefore);
        QVERIFY(messages->shown.isEmpty());
        // Closing the dialog without a search leaves the search key up.
        QVERIFY(!w->ui->cmSearch->isChecked());

        // Now that the dialog has ended, the same key takes effect. Delete asks first, as usual.
        if (key == "cmDelete") messages->answer(ui::Answer::Yes);
        w->buttonClick(key);
        if (key == "cmDelete") QCOMPARE(messages->texts(), QStringList{"Confermi l'operazione ?"});
        else QVERIFY(messages->shown.isEmpty());
        QCOMPARE(test::fileRows(folder->dbPath(), "SELECT Call, Qra FROM Log ORDER BY QsoNr DESC LIMIT 1"),
                 QStringList{stored});
    }

    // Stored values that the lists lack (a contest QSO's "USB", a band or a
    // country no longer in its table) are shown and written back as they are.
    void valuesMissingFromTheListsSurviveAnUpdate()
    {
        // QSO 1 gets a mode, band, propagation, country and province that the lists do not
        // contain.
        MainDatabase->execute(
            "UPDATE Log SET Modo='USB',Banda='2m',Propagazione='XYZ',Country='ZZZ',Provincia='QQ' "
            "WHERE QsoNr=1",
            true);
        MainDatabase->execute("UPDATE Log SET Provincia='ZZ' WHERE QsoNr=2", true);
        LogForm* w = openLog();
        // The mode count before any QSO is shown. It is used to prove that showing a missing value
        // adds no lasting entry.
        const int modes = w->ui->Modo->count();
        w->buttonClick("cmFirst");
        QCOMPARE(
            (QStringList{w->ui->Modo->currentText(), w->ui->Banda->currentText(), w->ui->Propagazione->currentText(),
                         w->ui->Country->currentText(), w->ui->Provincia->currentText()}),
            (QStringList{"USB", "2m", "XYZ", "ZZZ", "QQ"}));
        // Passing through the boxes changes nothing.
        leave(w->ui->Country, w->ui->Provincia);
        leave(w->ui->Provincia, w->ui->Locator);
        w->ui->Qra->setText("LUIGI");
        w->buttonClick("cmUpdate");
        QVERIFY(messages->shown.isEmpty());
        const QStringList fields{"Qra", "Modo", "Banda", "Propagazione", "Country", "Provincia"};
        // Reads the listed columns of one QSO from the database, in the order of fields.
        auto storedFields = [&](long nr) {
            QStringList out;
            for (const QString& field : fields) out << stored(nr, field).toString();
            return out;
        };
        QCOMPARE(storedFields(1), (QStringList{"LUIGI", "USB", "2m", "XYZ", "ZZZ", "QQ"}));

        // A known country with a province its table lacks.
        w->buttonClick("cmNext");
        // Moving to a QSO with a listed mode leaves the mode list at its original size.
        QCOMPARE(w->ui->Modo->count(), modes);
        QCOMPARE(w->ui->Modo->currentText(), QString("SSB"));
        QCOMPARE(w->ui->Provincia->currentText(), QString("ZZ"));
        leave(w->ui->Provincia, w->ui->Locator);
        w->buttonClick("cmUpdate");
        QCOMPARE(stored(2, "Provincia").toString(), QString("ZZ"));
        QCOMPARE(stored(2, "Country").toString(), QString("I"));

        // The operator's choice replaces the stored value.
        w->buttonClick("cmFirst");
        // Picking a listed mode replaces the stored one that the list lacked.
        w->ui->Modo->setCurrentIndex(w->ui->Modo->findText("CW"));
        w->buttonClick("cmUpdate");
        QCOMPARE(stored(1, "Modo").toString(), QString("CW"));
        // Clearing also leaves the mode list at its original size, with no band selected.
        w->buttonClick("cmClear");
        QCOMPARE(w->ui->Modo->count(), modes);
        QCOMPARE(w->ui->Banda->currentIndex(), -1);
    }

    void deleteAsksFirst()
    {
        LogForm* w = openLog();
        // The No answer is queued before the press, so the confirmation returns No and nothing is
        // deleted.
        messages->answer(ui::Answer::No);
        w->buttonClick("cmDelete");
        // The confirmation is a yes/no question titled "Cancellazione Qso".
        QCOMPARE(messages->texts(), QStringList{"Confermi l'operazione ?"});
        QCOMPARE(messages->shown.front().title, QString("Cancellazione Qso"));
        QCOMPARE(messages->shown.front().buttons, ui::Buttons::YesNo);
        QCOMPARE(messages->shown.front().icon, ui::Icon::Question);
        QCOMPARE(logRows(), 4L);

        w->buttonClick("cmFirst");
        messages->answer(ui::Answer::Yes);
        w->buttonClick("cmDelete");
        QCOMPARE(logRows(), 3L);
        QCOMPARE(stored(1, "Call").toString(), QString("<none>"));
        // After deleting QSO 1, the window shows the next QSO, number 2.
        QCOMPARE(w->ui->QsoNr->text(), QString("2"));
    }

    void deletingTheLastQsoClearsTheFields()
    {
        // Leaves only QSO 4, so the delete below empties the log.
        MainDatabase->execute("DELETE * FROM Log WHERE QsoNr<>4", true);
        LogForm* w = openLog();
        // The check box is ticked so the test can see that the clearing unticks it too.
        w->ui->QslRicevuta->setChecked(true);
        messages->answer(ui::Answer::Yes);
        w->buttonClick("cmDelete");
        QCOMPARE(logRows(), 0L);
        // Deleting the last QSO clears the form to a new entry, with date and time from the clock
        // and the number boxes at "0".
        QCOMPARE(w->ui->DataQso->date(), QDate(2024, 5, 10));
        QCOMPARE(w->ui->Qtr->text(), QString("12:34"));
        QCOMPARE((QStringList{w->ui->Qrb->text(), w->ui->Frequenza->text(), w->ui->Potenza->text()}),
                 (QStringList{"0", "0", "0"}));
        for (QLineEdit* box : {w->ui->CallQso, w->ui->Manager, w->ui->Qra, w->ui->Qth, w->ui->Prefisso, w->ui->ZonaCQ,
                               w->ui->ZonaITU, w->ui->Continente, w->ui->Locator, w->ui->QrkDato, w->ui->QrkRicevuto})
            QCOMPARE(box->text(), QString());
        QCOMPARE(w->ui->Country->currentText(), QString());
        for (QComboBox* list : {w->ui->Banda, w->ui->Modo, w->ui->Propagazione}) QCOMPARE(list->currentIndex(), -1);
        QVERIFY(!w->ui->QslRicevuta->isChecked());
        QCOMPARE(recordButtonsEnabled(w), QStringList());
        QVERIFY(w->isNewEntry());
        QCOMPARE(ended, 0);
    }

    void qsoDeletedInAnotherWindow()
    {
        // Two windows, each with its own record set on QSO 4.
        LogForm* a = openLog();
        LogForm* b = openLog();
        messages->answer(ui::Answer::Yes);
        // The first window deletes QSO 4, so the second still shows a QSO that no longer exists.
        a->buttonClick("cmDelete");
        QCOMPARE(logRows(), 3L);
        b->ui->Qra->setText("CHANGED");
        b->buttonClick("cmUpdate");
        // Updating the deleted QSO shows this error, titled "Update Qso", and the program goes on.
        // Nothing is written back.
        QCOMPARE(messages->texts().last(), QString(" 3167 - Il record è stato eliminato."));
        QCOMPARE(messages->shown.last().title, QString("Update Qso"));
        QCOMPARE(messages->shown.last().icon, ui::Icon::Critical);
        QCOMPARE(ended, 0);
        QCOMPARE(logRows(), 3L);
        QCOMPARE(stored(4, "Call").toString(), QString("<none>"));

        messages->answer(ui::Answer::Yes);
        // Deleting it again in the second window shows an error titled "Delete Qso", and the
        // program still goes on.
        b->buttonClick("cmDelete");
        QCOMPARE(messages->shown.last().title, QString("Delete Qso"));
        QCOMPARE(ended, 0);
        QCOMPARE(logRows(), 3L);
        // The window goes on working.
        b->buttonClick("cmFirst");
        QCOMPARE(b->ui->QsoNr->text(), QString("1"));
    }

    void otherDatabaseErrorsEndTheProgram_data()
    {
        // Each row gives the SQL statement a trigger refuses, the key that runs it and the title
        // of the error message.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::newRow("insert") << "INSERT"
                                << "cmInsert"
                                << "Insert Qso";
        QTest::newRow("update") << "UPDATE"
                                << "cmUpdate"
                                << "Update Qso";
        QTest::newRow("delete") << "DELETE"
                                << "cmDelete"
                                << "Delete Qso";
    }
    void otherDatabaseErrorsEndTheProgram()
    {
        QFETCH(QString, operation);
        QFETCH(QString, key);
        QFETCH(QString, title);
        // A database trigger aborts the chosen statement with the message "refused". This is an
        // error none of the recoverable cases cover.
        MainDatabase->execute(
            QStringLiteral("CREATE TRIGGER Refuse BEFORE %1 ON Log BEGIN SELECT RAISE(ABORT,'refused'); END")
                .arg(operation),
            true);
        LogForm* w = openLog();
        if (key == "cmInsert") typeNewQso(w);
        messages->answer(ui::Answer::Yes);
        w->buttonClick(key);
        // The message starts with a space and ends with " - refused", the trigger's text.
        QVERIFY(messages->texts().last().endsWith(" - refused"));
        QVERIFY(messages->texts().last().startsWith(' '));
        QCOMPARE(messages->shown.last().title, title);
        QCOMPARE(messages->shown.last().icon, ui::Icon::Critical);
        // This error, unlike the recoverable ones, ends the program once.
        QCOMPARE(ended, 1);
        QCOMPARE(logRows(), 4L);
        // Even so, no edit is left pending on the record set.
        QCOMPARE(w->qsoRecordset()->editMode(), db::EditMode::None);
    }

    void displayFormats()
    {
        // Adds QSO 5 (07:05, band "  5 m", unknown country ZZ, frequency 0, power 12.5) and QSO 6
        // (midnight, frequency 1296.1234, province XX).
        MainDatabase->execute(
            "INSERT INTO Log (DataQso,Call,Banda,Country,Provincia,Frequenza,Potenza) VALUES "
            "('2024-03-01 07:05:00','K5A','  5 m','ZZ','MI',0,12.5),"
            "('2024-03-02 00:00:00','K6A','  2 m','I','XX',1296.1234,0)",
            true);
        LogForm* w = openLog();
        w->buttonClick("cmFirst");
        QCOMPARE(w->ui->QsoNr->text(), QString("1"));
        QCOMPARE(w->ui->Country->currentText(), QString("I    Italy"));
        QCOMPARE(w->ui->Provincia->currentText(), QString("MI  Milano"));
        // The band's defaults do not load over the QSO's values.
        QCOMPARE(w->ui->Banda->currentText(), QString("  2 m"));
        // The QSO's own frequency, power, report and mode are shown, not the 2 m defaults from
        // UserRTX.
        QCOMPARE(w->ui->Frequenza->text(), QString("145.500"));
        QCOMPARE(w->ui->Potenza->text(), QString("50"));
        QCOMPARE(w->ui->QrkDato->text(), QString("57"));
        QCOMPARE(w->ui->Modo->currentText(), QString("FM"));
        QCOMPARE(w->ui->Qrb->text(), QString("123"));

        // QSO 6 is the newest, so Previous from the last QSO reaches QSO 5.
        w->buttonClick("cmLast");
        w->buttonClick("cmPrevious");
        QCOMPARE(w->ui->QsoNr->text(), QString("5"));
        QCOMPARE(w->ui->DataQso->date(), QDate(2024, 3, 1));
        QCOMPARE(w->ui->Qtr->text(), QString("07:05"));
        // A zero frequency shows as ".000", with three decimals and no leading zero.
        QCOMPARE(w->ui->Frequenza->text(), QString(".000"));
        QCOMPARE(w->ui->Potenza->text(), QString("12.5"));
        // A band, country or province missing from its list is shown as stored
        // and saved again unchanged.
        QCOMPARE(w->ui->Country->currentText(), QString("ZZ"));
        // Under an unknown country the stored province code shows bare, since there is no province
        // list to complete it from.
        QCOMPARE(w->ui->Provincia->currentText(), QString("MI"));
        QCOMPARE(w->LastCountryText, QString("ZZ"));
        QCOMPARE(w->ui->Banda->currentText(), QString("  5 m"));
        // The update writes these values back unchanged.
        w->buttonClick("cmUpdate");
        QCOMPARE(stored(5, "Banda").toString(), QString("  5 m"));
        QCOMPARE(stored(5, "Country").toString(), QString("ZZ"));
        QCOMPARE(stored(5, "Provincia").toString(), QString("MI"));
        QCOMPARE(stored(5, "Potenza").toDouble(), 12.5);

        w->buttonClick("cmNext");
        QCOMPARE(w->ui->QsoNr->text(), QString("6"));
        QCOMPARE(w->ui->Qtr->text(), QString("00:00"));
        // The frequency shows rounded to three decimals, and the update stores that rounded value,
        // 1296.123.
        QCOMPARE(w->ui->Frequenza->text(), QString("1296.123"));
        QCOMPARE(w->ui->Country->currentText(), QString("I    Italy"));
        // Italy is known but XX is not among its provinces, so the code shows bare.
        QCOMPARE(w->ui->Provincia->currentText(), QString("XX"));
        // A midnight QSO is saved again as it is.
        w->buttonClick("cmUpdate");
        QCOMPARE(stored(6, "DataQso").toDateTime(), QDateTime(QDate(2024, 3, 2), QTime(0, 0)));
        QCOMPARE(stored(6, "Frequenza").toDouble(), 1296.123);
        QVERIFY(messages->shown.isEmpty());
    }

    void nullFieldsShowEmptyBoxes()
    {
        // A QSO with only a date and a call, so every other column is null.
        MainDatabase->execute("INSERT INTO Log (DataQso,Call) VALUES ('2024-06-01 08:00:00','K9N')", true);
        LogForm* w = openLog();
        QCOMPARE(w->ui->CallQso->text(), QString("K9N"));
        for (QLineEdit* box : {w->ui->Qra, w->ui->Locator, w->ui->Potenza, w->ui->ZonaCQ, w->ui->Manager})
            QCOMPARE(box->text(), QString());
        QCOMPARE(w->ui->Note->toPlainText(), QString());
        // A null distance shows as "0" while other null fields show empty.
        QCOMPARE(w->ui->Qrb->text(), QString("0"));
        QVERIFY(messages->shown.isEmpty());
        QCOMPARE(ended, 0);
    }

    void replacingTheQsos()
    {
        LogForm* w = openLog();
        // Replacing the source moves to the last QSO of the new set. For IK2BBB that is QSO 4, out
        // of 2.
        w->setQsoSource("SELECT * FROM Log WHERE Call='IK2BBB' ORDER By DataQso,QsoNr");
        QCOMPARE(w->ui->QsoNr->text(), QString("4"));
        QCOMPARE(w->ui->QsoTotali->text(), QString("2"));
        w->buttonClick("cmPrevious");
        QCOMPARE(w->ui->QsoNr->text(), QString("2"));
        w->ui->cmVista->trigger();
        // The list view follows the new set.
        QCOMPARE(w->DataLog->rowCount(), 2);
        w->ui->cmVista->trigger();
        // A set with no rows puts the form into a new entry with the record keys disabled.
        w->setQsoSource("SELECT * FROM Log WHERE Call='NONE'");
        QVERIFY(w->isNewEntry());
        QCOMPARE(recordButtonsEnabled(w), QStringList());
    }

    // ---- toolbar, map, settings ----

    void toolbarKeysFromSettings_data()
    {
        // Each row gives the text stored in both settings and whether the two toolbar keys open
        // pressed.
        QTest::addColumn<QString>("value");  // "-" = missing
        QTest::addColumn<bool>("down");
        // Of the texts tried, only "Y" opens the keys pressed: small letters, "Yes" and a missing
        // setting leave them up.
        QTest::newRow("Y") << "Y" << true;
        QTest::newRow("N") << "N" << false;
        QTest::newRow("y") << "y" << false;
        QTest::newRow("Yes") << "Yes" << false;
        QTest::newRow("missing") << "-" << false;
    }
    void toolbarKeysFromSettings()
    {
        QFETCH(QString, value);
        QFETCH(bool, down);
        if (value != "-") {
            // Both settings get the same text, so one data row checks both keys.
            settings::save("Log", "DisplayMappa", value);
            settings::save("Log", "LookupWorked", value);
        }
        LogForm* w = openLog();
        QCOMPARE(w->ui->cmMappa->isChecked(), down);
        QCOMPARE(w->ui->cmWorked->isChecked(), down);
    }

    void toolbarKeysWriteTheirSettings()
    {
        LogForm* w = openLog();
        for (const char* key : {"cmMappa", "cmWorked"}) {
            QAction* a = w->findChild<QAction*>(key);
            const QString setting = QString(key) == "cmMappa" ? "DisplayMappa" : "LookupWorked";
            // Each trigger toggles the key and saves its state: "Y" when pressed, "N" when
            // released.
            a->trigger();
            QCOMPARE(settings::get("Log", setting), QString("Y"));
            a->trigger();
            QCOMPARE(settings::get("Log", setting), QString("N"));
        }
    }

    void mapWithTheDisplay()
    {
        // Italy gets a map image and pointer position, so showing an Italian QSO can ask for the
        // map.
        MainDatabase->execute("UPDATE Country SET Mappa='it.jpg', Pointer_X=120, Pointer_Y=340 WHERE Country='I'",
                              true);
        settings::save("Log", "DisplayMappa", "Y");
        // The main window, whose mapRequested signal the spy counts and whose HDisplayMappa label
        // the log window writes.
        Vesk main;
        QSignalSpy requests(&main, &Vesk::mapRequested);
        LogForm* w = openLog();
        // With the map setting on, opening on QSO 4 (Italy) asks once. The map's image and pointer
        // go into the shared globals.
        QCOMPARE(requests.count(), 1);
        QCOMPARE(MapImage, QString("it.jpg"));
        QCOMPARE(MapPointerX, 120);
        QCOMPARE(MapPointerY, 340);
        // The label is set to the time of day to the second.
        QCOMPARE(main.HDisplayMappa->text(), QString("12:34:56"));

        // Within the same second the trigger does not fire again; in the next one it does.
        w->buttonClick("cmPrevious");
        QCOMPARE(requests.count(), 1);
        // One second later the label reads 12:34:57 and the request goes out.
        clock::advance(1);
        w->buttonClick("cmPrevious");
        QCOMPARE(requests.count(), 2);
        QCOMPARE(main.HDisplayMappa->text(), QString("12:34:57"));

        // No request for a country without a map, nor with the key up.
        MainDatabase->execute("UPDATE Country SET Mappa='' WHERE Country='I'", true);
        clock::advance(1);
        w->buttonClick("cmNext");
        QCOMPARE(requests.count(), 2);
    }

    void mapKeyPressedRequestsTheMap()
    {
        MainDatabase->execute("UPDATE Country SET Mappa='it.jpg', Pointer_X=120, Pointer_Y=340 WHERE Country='I'",
                              true);
        Vesk main;
        QSignalSpy requests(&main, &Vesk::mapRequested);
        LogForm* w = openLog();
        // With the setting off, opening asks for no map.
        QCOMPARE(requests.count(), 0);
        // Pressing the map key asks at once for the QSO on screen.
        w->ui->cmMappa->trigger();
        QCOMPARE(requests.count(), 1);
        QCOMPARE(MapImage, QString("it.jpg"));
    }

    void help()
    {
        RecordingHelp recorder;
        // The help dialog is swapped for a recorder that counts what it is asked to show.
        HelpDialog = &recorder;
        LogForm* w = openLog();
        w->ui->cmHelp->trigger();
        QCOMPARE(recorder.shown.size(), 1);
        // The global is cleared before the recorder on the stack goes away.
        HelpDialog = nullptr;
    }

    // ---- worked grids and previous-QSO windows ----

    void workedGridsFed()
    {
        // Both grids are created in the registry as shared windows, and their open flags are set
        // by hand.
        registry().shared(kinds::Hrd);
        registry().shared(kinds::HrdMode);
        HrdOpen = HrdModeOpen = true;
        LogForm* w = openLog();
        w->ui->Locator->setText("JN45LL");
        // Call and locator are set while the worked key is up, so neither is sent yet.
        w->ui->CallQso->setText(" IK2ABC ");
        QCOMPARE(WorkedSearches::searches, QStringList());
        // Pressing the key sends the current call, trimmed, and locator to every open grid: first
        // Hrd, then HrdMode.
        w->ui->cmWorked->trigger();
        QCOMPARE(WorkedSearches::searches, (QStringList{"Hrd:IK2ABC|JN45LL", "HrdMode:IK2ABC|JN45LL"}));

        WorkedSearches::searches.clear();
        // With HrdMode flagged closed, only Hrd gets the changes.
        HrdModeOpen = false;
        w->ui->CallQso->setText("IK2AB");
        // Each change to the call or to a valid locator sends one search. The five-character text
        // is skipped, and the earlier locator goes with the new call.
        w->ui->Locator->setText("JN45L");  // not a locator: not sent
        w->ui->Locator->setText("JN45LM");
        QCOMPARE(WorkedSearches::searches, (QStringList{"Hrd:IK2AB|JN45LL", "Hrd:IK2AB|JN45LM"}));

        // Key up: only the setting.
        WorkedSearches::searches.clear();
        HrdModeOpen = true;
        // Releasing the key sends nothing and only saves "N".
        w->ui->cmWorked->trigger();
        w->ui->CallQso->setText("IK2ABD");
        QCOMPARE(WorkedSearches::searches, QStringList());
        QCOMPARE(settings::get("Log", "LookupWorked"), QString("N"));

        // A closed grid gets nothing.
        w->ui->cmWorked->trigger();
        WorkedSearches::searches.clear();
        HrdOpen = HrdModeOpen = false;
        w->ui->CallQso->setText("IK2ABE");
        QCOMPARE(WorkedSearches::searches, QStringList());
    }

    void previousQsosByCall()
    {
        // Shows the shared previous-QSO window, which sets OldQsoOpen and the OldQsoWindow global.
        auto* old = qobject_cast<PreviousQsoWindow*>(registry().showShared(kinds::OldQso));
        QVERIFY(old);
        QVERIFY(OldQsoOpen);
        QCOMPARE(OldQsoWindow.data(), old);
        QCOMPARE(old->windowTitle(), QString("Old Qso"));
        QCOMPARE(old->DataLog->rowCount(), 0);
        // Eight columns, headed from "Data Qso".
        QCOMPARE(old->DataLog->columnCount(), 8);
        QCOMPARE(old->DataLog->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Data Qso"));
        LogForm* w = openLog();
        w->buttonClick("cmClear");
        // Each keystroke of the call feeds the window. The full call lists QSOs 4 and 2, newest
        // first, across bands.
        type(w->ui->CallQso, "ik2bbb");
        QCOMPARE(old->DataLog->rowCount(), 2);
        QCOMPARE(old->DataLog->fieldValue(0, "QsoNr").toLongLong(), 4);  // newest first, any band
        QCOMPARE(old->DataLog->fieldValue(1, "QsoNr").toLongLong(), 2);
        // The QSL columns show "Yes" or "No". QSO 4 was received but not sent.
        QCOMPARE(old->DataLog->index(0, 6).data().toString(), QString("No"));   // Qsl Inviata
        QCOMPARE(old->DataLog->index(0, 7).data().toString(), QString("Yes"));  // Qsl Ricevuta
        // IK2BBBX has no QSOs, so the list empties.
        QTest::keyClick(w->ui->CallQso, 'x');
        QCOMPARE(old->DataLog->rowCount(), 0);

        w->ui->CallQso->setText("O'HARA");
        // The query quotes the call's apostrophe by doubling it.
        QCOMPARE(old->DataLog->recordSource(),
                 QString("SELECT * FROM Log where Call='O''HARA' ORDER By DataQso DESC,QsoNr"));

        // Closed: not fed any more.
        old->close();
        QVERIFY(!OldQsoOpen);
        w->ui->CallQso->setText("IK2AAA");
        QVERIFY(messages->shown.isEmpty());
    }

    void previousQsosBySquare()
    {
        // The previous-QSO window by square, a second kind of the same window class.
        auto* old = qobject_cast<PreviousQsoWindow*>(registry().showShared(kinds::OldQsoLocator));
        QVERIFY(old);
        QVERIFY(OldQsoLocatorOpen);
        QCOMPARE(old->windowTitle(), QString("Old Qso with Locator"));
        LogForm* w = openLog();
        w->buttonClick("cmClear");
        selectBand(w, "  2 m");
        // On 2 m, the square JN45 lists QSOs 2 and 1, newest first.
        type(w->ui->Locator, "jn45ll");
        QCOMPARE(old->DataLog->rowCount(), 2);
        QCOMPARE(old->DataLog->fieldValue(0, "QsoNr").toLongLong(), 2);
        QCOMPARE(old->DataLog->fieldValue(1, "QsoNr").toLongLong(), 1);
        // Five characters are no locator, so the list keeps its last rows.
        QTest::keyClick(w->ui->Locator, Qt::Key_Backspace);  // invalid: the list stays
        QCOMPARE(old->DataLog->rowCount(), 2);
        selectBand(w, " 70cm");
        // JN45LM is in the same square JN45. On 70 cm that holds only QSO 4.
        QTest::keyClick(w->ui->Locator, 'm');
        QCOMPARE(old->DataLog->rowCount(), 1);
        QCOMPARE(old->DataLog->fieldValue(0, "QsoNr").toLongLong(), 4);
    }

    void previousQsoRowAsksTheLogWindow()
    {
        auto* old = qobject_cast<PreviousQsoWindow*>(registry().showShared(kinds::OldQso));
        LogForm* w = openLog();
        w->buttonClick("cmClear");
        type(w->ui->CallQso, "ik2bbb");
        // Counts changes of the log window's Query label, through which a show-QSOs request
        // reaches it.
        QSignalSpy requests(w->Query, &ui::TriggerLabel::changed);
        // Clicking row 0 (QSO 4) writes a filter for that QSO into SelectionFilter and changes the
        // label once.
        clickRowSelector(old->ui->DataGrid1, 0);
        QCOMPARE(SelectionFilter, QString("Select * from Log where QsoNr=4"));
        QCOMPARE(requests.count(), 1);

        // No log window open: nothing.
        SelectionFilter.clear();
        // With the log flagged closed, clicking a row writes no filter and changes no label.
        LogOpen = false;
        clickRowSelector(old->ui->DataGrid1, 1);
        QCOMPARE(SelectionFilter, QString());
        QCOMPARE(requests.count(), 1);
    }

    // ---- views and placement ----

    void listView()
    {
        // Adds QSO 5, dated the same as QSO 2, so ties in date can be checked.
        MainDatabase->execute("INSERT INTO Log (DataQso,Call,Banda) VALUES ('2024-01-02 10:00:00','K7A','  2 m')",
                              true);
        LogForm* w = openLog();
        w->move(100, 80);
        const QPoint formPos = w->pos();
        w->ui->cmVista->trigger();
        QVERIFY(w->ui->PanelGriglia->isVisible());
        // In the list view the toolbar keeps only the list-view key enabled.
        for (QAction* a : w->ui->Toolbar1->actions()) QCOMPARE(a->isEnabled(), a == w->ui->cmVista);
        QVERIFY(!w->cmKavo->isEnabled());
        const QRect screen = w->screen()->availableGeometry();
        // The list view spans the screen's available width from its left edge.
        QCOMPARE(w->x(), screen.left());
        QCOMPARE(w->frameGeometry().width(), screen.width());
        // The form view's left position is kept as the window's x position times 15.
        QCOMPARE(w->FormViewLeft, formPos.x() * 15);

        // Newest first; equal dates by QSO number in both orders.
        QCOMPARE(w->DataLog->rowCount(), 5);
        QCOMPARE(w->DataLog->columnCount(), 23);
        QList<qlonglong> order;
        for (int r = 0; r < 5; ++r) order << w->DataLog->fieldValue(r, "QsoNr").toLongLong();
        // Newest first. QSOs 2 and 5 share a date and come by QSO number.
        QCOMPARE(order, (QList<qlonglong>{4, 3, 2, 5, 1}));
        QCOMPARE(w->DataLog->headerData(17, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Qrk Dato"));
        // Frequency is shown in the Italian form, with three decimals.
        QCOMPARE(w->DataLog->index(0, 14).data().toString(), QString("432,200"));  // Frequenza, regional form
        QCOMPARE(w->DataLog->index(0, 20).data().toString(), QString("Yes"));      // Qsl Ricevuta

        // A row selector: that QSO in the form view, back at its place.
        clickRowSelector(w->ui->DataGrid1, 3);
        QCOMPARE(w->ui->QsoNr->text(), QString("5"));
        QVERIFY(!w->ui->cmVista->isChecked());
        QVERIFY(!w->ui->PanelGriglia->isVisible());
        QCOMPARE(recordButtonsEnabled(w), kRecordButtons);
        QCOMPARE(w->pos(), formPos);
        QCOMPARE(w->size(), QSize(517, 423).expandedTo(w->layout()->minimumSize()));
        // In the form's set, which is oldest first and ties by number (1, 2, 5, 3, 4), the QSO
        // before 5 is 2.
        w->buttonClick("cmPrevious");
        QCOMPARE(w->ui->QsoNr->text(), QString("2"));
    }

    void listViewKeepsTheNewEntryState()
    {
        LogForm* w = openLog();
        w->buttonClick("cmClear");
        // A round trip through the list view from a new entry leaves the record keys disabled. The
        // keys that need no record stay enabled.
        w->ui->cmVista->trigger();
        w->ui->cmVista->trigger();
        QCOMPARE(recordButtonsEnabled(w), QStringList());
        for (QAction* a : {w->ui->cmInsert, w->ui->cmFirst, w->ui->cmLast, w->ui->cmClear, w->ui->cmHelp})
            QVERIFY(a->isEnabled());
        // From a shown QSO, the same round trip brings every record key back.
        w->buttonClick("cmLast");
        w->ui->cmVista->trigger();
        w->ui->cmVista->trigger();
        QCOMPARE(recordButtonsEnabled(w), kRecordButtons);
    }

    void placement()
    {
        // Stored positions carry a leading space and are read as 1500 and 1200.
        settings::save("Log", "X", " 1500");
        settings::save("Log", "Y", " 1200");
        LogForm* w = openLog();
        QCOMPARE(w->FormViewLeft, 1500);
        QCOMPARE(w->FormViewTop, 1200);
        // Closing while in the list view saves the form view's position, not the list view's, so X
        // keeps its stored value.
        w->ui->cmVista->trigger();
        w->close();
        QCOMPARE(settings::get("Log", "X"), QString(" 1500"));
        QVERIFY(!LogOpen);

        w = openLog();
        w->move(200, 120);
        const QPoint at = w->pos();
        w->close();
        // Closing in the form view saves position and size times 15, each with a leading space.
        QCOMPARE(settings::get("Log", "X"), QString(" %1").arg(at.x() * 15));
        QCOMPARE(settings::get("Log", "Y"), QString(" %1").arg(at.y() * 15));
        // The form's width, or the boxes' when they need more.
        QCOMPARE(settings::get("Log", "W"), QString(" %1").arg(std::max(517, w->layout()->minimumSize().width()) * 15));
        // The height saved is 423 times 15, which is 6345.
        QCOMPARE(settings::get("Log", "H"), QString(" 6345"));
    }

    void oneFlagForEveryLogWindow()
    {
        LogForm* a = openLog();
        LogForm* b = openLog();
        // LogWindow follows the latest window opened.
        QCOMPARE(LogWindow.data(), b);
        // Closing any log window clears the one LogOpen flag, even though another is still
        // visible.
        a->ui->cmExit->trigger();
        QVERIFY(!LogOpen);
        QVERIFY(b->isVisible());
    }

    // ---- pickers, time button, hints ----

    void notePicker_data()
    {
        // Each row gives what the picker hands back and the note expected afterwards.
        QTest::addColumn<QString>("picked");  // what the picker hands back
        QTest::addColumn<QString>("note");
        QTest::newRow("a note") << "[F2]"
                                << "ABC[F2]";
        QTest::newRow("closed without a pick") << ""
                                               << "ABC";
    }
    void notePicker()
    {
        QFETCH(QString, picked);
        QFETCH(QString, note);
        registerNoteAndProvinceWindows();
        LogForm* w = openLog();
        w->ui->Note->setPlainText("ABC");
        // The stale text must be emptied before the picker opens, so the handler sees an empty
        // value.
        PickedNoteText = "stale";
        QStringList atOpening;
        // Runs while the note picker is modal: it records the value it found and sets the pick.
        ui::setModalHandler([&](QWidget* win) {
            QVERIFY(qobject_cast<Help*>(win));
            atOpening << PickedNoteText;
            PickedNoteText = picked;
        });
        QTest::mouseDClick(w->ui->Note->viewport(), Qt::LeftButton);
        QCOMPARE(atOpening, QStringList{QString()});
        // A pick is added to the end of the note; an empty pick leaves the note as it was.
        QCOMPARE(w->ui->Note->toPlainText(), note);
    }

    void prefixPicker_data()
    {
        // Each row gives the prefix picked, the country it carries, the six fields expected joined
        // by "|", and the province-list size expected. -1 means unchanged.
        QTest::addColumn<QString>("prefix");  // the pick; "CANCEL" for none
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("fields");  // Prefisso|ZonaCQ|ZonaITU|Continente|Country|Provincia
        QTest::addColumn<int>("provinces");   // entries of the province list afterwards
        // The fields as they stand on QSO 4 once the country and province below are set.
        const QString before = "IK2  |15|28|EU|F    France|XY";
        // Q1Z is in Prefissi with country I. The country becomes Italy, the province is emptied,
        // and Italy's 107 provinces load.
        QTest::newRow("listed, country known") << "Q1Z"
                                               << "I"
                                               << "Q1Z  |15|28|EU|I    Italy|" << 107;
        // Q2Z's country XX is unknown, which empties country, province and the province list.
        QTest::newRow("listed, country unknown") << "Q2Z"
                                                 << "XX"
                                                 << "Q2Z  |1|2|AF||" << 0;
        // Q3Z is not in Prefissi. The prefix and zones are taken from the pick, but country and
        // province stay.
        QTest::newRow("not listed: country kept") << "Q3Z"
                                                  << "I"
                                                  << "Q3Z  |15|28|EU|F    France|XY" << -1;
        // A longer pick is cut to five characters.
        QTest::newRow("long prefix cut to 5") << "Q4ZABCD"
                                              << "I"
                                              << "Q4ZAB|15|28|EU|F    France|XY" << -1;
        QTest::newRow("cancel") << "CANCEL"
                                << "I" << before << -1;
    }
    void prefixPicker()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, country);
        QFETCH(QString, fields);
        QFETCH(int, provinces);
        // Adds the two prefixes used above, Q1Z and Q2Z.
        MainDatabase->execute(
            "INSERT INTO Prefissi (Prefisso,Country,[Zona CQ],[Zona ITU],Continente) VALUES "
            "('Q1Z','I',15,28,'EU'),('Q2Z','XX',1,2,'AF')",
            true);
        registerTables(ui::Registry::instance());
        // The prefix table kind is replaced by a plain widget. The handler, not the real table,
        // makes the pick.
        registry().registerKind(kinds::TabellaPrefissi, [] { return new QWidget; });
        LogForm* w = openLog();
        w->ui->Country->setEditText("F    France");
        w->ui->Provincia->setEditText("XY");
        const int provincesBefore = w->ui->Provincia->count();
        QString mark;
        // Runs while the picker is modal. It reads the mark the log window left in PickedPrefisso,
        // then writes the pick and its country, zones and continent.
        ui::setModalHandler([&](QWidget*) {
            mark = PickedPrefisso;
            if (prefix == "CANCEL") setPrefixPick(PickerState::Cancelled);
            else setPrefixPick(PickerState::Picked, prefix);
            PickedCountry = country;
            PickedZonaCQ = country == "XX" ? 1 : 15;
            PickedZonaITU = country == "XX" ? 2 : 28;
            PickedContinente = country == "XX" ? "AF" : "EU";
        });
        QTest::mouseDClick(w->ui->Prefisso, Qt::LeftButton);
        // Before opening, the log window marks itself as the caller with "LOG".
        QCOMPARE(mark, QString("LOG"));
        const QString shown =
            QStringList{w->ui->Prefisso->text(),   w->ui->ZonaCQ->text(),         w->ui->ZonaITU->text(),
                        w->ui->Continente->text(), w->ui->Country->currentText(), w->ui->Provincia->currentText()}
                .join('|');
        QCOMPARE(shown, fields);
        // The province list reloads only when the pick's country is known or unknown in Prefissi;
        // otherwise its size stays.
        QCOMPARE(w->ui->Provincia->count(), provinces < 0 ? provincesBefore : provinces);
        QVERIFY(messages->shown.isEmpty());
    }

    // The real picker, worked as the operator does: double click on a row.
    void prefixPickedFromTheTable()
    {
        registerTables(ui::Registry::instance());
        LogForm* w = openLog();
        w->buttonClick("cmClear");
        // Drives the real prefix table in picker mode: it finds the IK2 row, scrolls to it, then
        // clicks and double-clicks it as the operator does.
        ui::setModalHandler([](QWidget* win) {
            auto* picker = qobject_cast<TabellaPrefissi*>(win);
            QVERIFY(picker && picker->pickerMode());
            picker->show();
            QVERIFY(QTest::qWaitForWindowExposed(picker));
            int row = -1;
            // Stops at the first row whose first column reads IK2.
            for (int r = 0; r < picker->Data1->rowCount() && row < 0; ++r)
                if (picker->Data1->index(r, 0).data().toString() == "IK2") row = r;
            QVERIFY(row >= 0);
            picker->Spread1->scrollTo(picker->Data1->index(row, 0));
            const QPoint at = picker->Spread1->visualRect(picker->Data1->index(row, 0)).center();
            // The single click selects the row before the double click picks it.
            QTest::mouseClick(picker->Spread1->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(picker->Spread1->viewport(), Qt::LeftButton, {}, at);
        });
        QTest::mouseDClick(w->ui->Prefisso, Qt::LeftButton);
        QCOMPARE(PickedPrefisso, QString("IK2"));
        // The pick fills the prefix padded to five characters, the country, the continent and
        // Italy's provinces.
        QCOMPARE(w->ui->Prefisso->text(), QString("IK2  "));
        QCOMPARE(w->ui->Country->currentText(), QString("I    Italy"));
        QCOMPARE(w->ui->Continente->text(), QString("EU"));
        QVERIFY(w->ui->Provincia->findText("MI   Milano") >= 0);
    }

    void countryTableFromTheCountryBox()
    {
        // The country table kind is replaced by a plain widget, so its opening can be seen.
        registry().registerKind(kinds::TabellaCountry, [] { return new QWidget; });
        LogForm* w = openLog();
        // The table is not loaded before the double click.
        QVERIFY(!registry().sharedIfLoaded(kinds::TabellaCountry));
        QTest::mouseDClick(w->ui->Country->lineEdit(), Qt::LeftButton);
        QWidget* table = registry().sharedIfLoaded(kinds::TabellaCountry);
        QVERIFY(table && table->isVisible());
        // Opening the table leaves the country box as it was.
        QCOMPARE(w->ui->Country->currentText(), QString("I    Italy"));
    }

    void timeButton_data()
    {
        // Each row gives the clock's time and the Qtr text expected. Seconds are dropped, not
        // rounded: 23:59:30 gives 23:59.
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QString>("qtr");
        QTest::newRow("leading zeros") << QTime(9, 5, 59) << "09:05";
        QTest::newRow("midnight") << QTime(0, 0) << "00:00";
        QTest::newRow("last minute") << QTime(23, 59, 30) << "23:59";
    }
    void timeButton()
    {
        QFETCH(QTime, now);
        QFETCH(QString, qtr);
        LogForm* w = openLog();
        // The clock is fixed after the log opens, so only the time button reads the new time.
        clock::setFixed(QDateTime(QDate(2024, 5, 10), now));
        QTest::mouseClick(w->ui->cmQtr, Qt::LeftButton);
        QCOMPARE(w->ui->Qtr->text(), qtr);
        // The QSO shown is still QSO 4.
        QCOMPARE(w->ui->QsoNr->text(), QString("4"));  // only the time changes
    }

    void hints_data()
    {
        // Each row gives a control's object name and the hint expected in status panel 1 when the
        // mouse enters it. The panels have none.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("hint");
        QTest::newRow("cmQtr") << "cmQtr"
                               << "Imposta l'ora attuale";
        QTest::newRow("Note") << "Note"
                              << "Doppio Click per l' help note";
        QTest::newRow("Prefisso") << "Prefisso"
                                  << "Doppio Click per la tabella prefissi";
        QTest::newRow("Country") << "Country"
                                 << "Doppio Click per tabella country";
        for (const char* panel : {"Panel3D1_0", "Panel3D1_1", "Panel3D1_2", "Panel3D1_3"})
            QTest::newRow(panel) << panel << "";
    }
    void hints()
    {
        QFETCH(QString, control);
        QFETCH(QString, hint);
        LogForm* w = openLog();
        auto* target = w->findChild<QWidget*>(control);
        QVERIFY(target);
        // A known text beforehand shows that entering a control without a hint empties the panel
        // rather than leaving the old text.
        w->statusPanel(1)->setText("before");
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(target, &enter);
        QCOMPARE(w->panelText(1), hint);
        // The hint registry gives the same text for the control.
        QCOMPARE(w->hints->hintFor(target), hint);
    }

    // ---- search ----

    void applyRemoveReapply()
    {
        registerLogSearchDialog();
        LogForm* w = openLog();
        // The window's record set over the whole log, kept to compare against later.
        const db::Recordset* whole = w->qsoRecordset();
        const db::Recordset* handedIn = nullptr;
        QString call, band;
        // Runs while the search dialog is modal. It checks that the dialog holds exactly the
        // record set the test expects, then types the call, picks the band if one is given, and
        // searches.
        ui::setModalHandler([&](QWidget* win) {
            auto* d = qobject_cast<LogSearchDialog*>(win);
            QVERIFY(d);
            // The window's set is handed to the dialog.
            QCOMPARE(SearchRecordset.get(), handedIn);
            QVERIFY(SearchRecordset->isOpen());
            d->show();
            QTest::keyClicks(d->ui->CallQso, call);
            if (!band.isEmpty()) d->ui->Banda->setCurrentIndex(d->ui->Banda->findText(band));
            d->ui->cmSearch->trigger();
        });
        // The dialog unloads when it closes: each opening starts clean.
        const auto search = [&] {
            w->ui->cmSearch->trigger();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };

        call = "IK2*";
        band = "  2 m";
        // The first search must receive the window's whole-log record set.
        handedIn = whole;
        search();
        // The SQL the dialog builds from "IK2*" and 2 m. It becomes the window's source and the
        // list's source.
        const QString applied = "SELECT * FROM Log WHERE Call LIKE 'IK2*' AND Banda='  2 m' ORDER BY DataQso";
        QCOMPARE(SearchSql, applied);
        QVERIFY(w->ui->cmSearch->isChecked());
        QVERIFY(w->qsoRecordset() != whole);
        QCOMPARE(w->qsoRecordset()->source(), applied);
        QCOMPARE(w->DataLog->recordSource(), applied);
        // QSOs 1 and 2 match. The window shows the last, QSO 2, and Previous reaches QSO 1.
        QCOMPARE(w->ui->QsoNr->text(), QString("2"));  // the last of the search
        QCOMPARE(w->ui->QsoTotali->text(), QString("2"));
        w->buttonClick("cmPrevious");
        QCOMPARE(w->ui->QsoNr->text(), QString("1"));
        w->ui->cmVista->trigger();
        QCOMPARE(w->DataLog->rowCount(), 2);
        w->ui->cmVista->trigger();

        // Up: the whole log, oldest first in the list, the newest shown.
        handedIn = nullptr;
        search();
        QVERIFY(!w->ui->cmSearch->isChecked());
        // Back on the whole log, oldest first, showing the newest QSO, 4.
        QCOMPARE(w->qsoRecordset()->source(), QString("SELECT * FROM Log ORDER By DataQso,QsoNr"));
        QCOMPARE(w->DataLog->recordSource(), QString("SELECT * FROM Log ORDER By DataQso,QsoNr"));
        QCOMPARE(w->ui->QsoNr->text(), QString("4"));
        QCOMPARE(w->ui->QsoTotali->text(), QString("4"));
        w->ui->cmVista->trigger();
        QList<qlonglong> order;
        for (int r = 0; r < w->DataLog->rowCount(); ++r) order << w->DataLog->fieldValue(r, "QsoNr").toLongLong();
        QCOMPARE(order, (QList<qlonglong>{1, 2, 3, 4}));
        w->ui->cmVista->trigger();

        // Down again: another search.
        call = "IK2C*";
        band.clear();
        // The next search must receive the whole-log set the window holds now.
        handedIn = w->qsoRecordset();
        search();
        QVERIFY(w->ui->cmSearch->isChecked());
        // Only QSO 3 matches IK2C*.
        QCOMPARE(w->ui->QsoNr->text(), QString("3"));
        QCOMPARE(w->ui->QsoTotali->text(), QString("1"));
        QCOMPARE(w->DataLog->recordSource(), QString("SELECT * FROM Log WHERE Call LIKE 'IK2C*' ORDER BY DataQso"));
        QVERIFY(messages->shown.isEmpty());
        QCOMPARE(ended, 0);
    }

    void cancelledSearch()
    {
        registerLogSearchDialog();
        LogForm* w = openLog();
        w->buttonClick("cmPrevious");
        const db::Recordset* before = w->qsoRecordset();
        const QString listBefore = w->DataLog->recordSource();
        // Types a call and closes the dialog without searching.
        ui::setModalHandler([](QWidget* win) {
            win->show();
            QTest::keyClicks(qobject_cast<LogSearchDialog*>(win)->ui->CallQso, "IK2C*");
            win->close();
        });
        w->ui->cmSearch->trigger();
        // A closed dialog leaves "CANCEL" as the search SQL. The window keeps its set, its list
        // source and QSO 3.
        QCOMPARE(SearchSql, QString("CANCEL"));
        QVERIFY(!w->ui->cmSearch->isChecked());
        QCOMPARE(w->qsoRecordset(), before);
        QCOMPARE(w->DataLog->recordSource(), listBefore);
        QCOMPARE(w->ui->QsoNr->text(), QString("3"));
        w->buttonClick("cmPrevious");
        QCOMPARE(w->ui->QsoNr->text(), QString("2"));
    }

    void refusedSearchKeepsTheWindowsQsos_data()
    {
        // Each row gives a date and a call typed into the dialog, either of which makes the search
        // impossible to apply.
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("call");
        // A date typed only in part.
        QTest::newRow("date typed in part") << "12"
                                            << "";
        QTest::newRow("bad pattern") << ""
                                     << "IK[2";
    }
    void refusedSearchKeepsTheWindowsQsos()
    {
        QFETCH(QString, date);
        QFETCH(QString, call);
        registerLogSearchDialog();
        LogForm* w = openLog();
        const db::Recordset* before = w->qsoRecordset();
        // Searches with the bad input, then closes the dialog if the refusal left it open.
        ui::setModalHandler([&](QWidget* win) {
            auto* d = qobject_cast<LogSearchDialog*>(win);
            d->show();
            QTest::keyClicks(d->ui->DataQso, date);
            QTest::keyClicks(d->ui->CallQso, call);
            d->ui->cmSearch->trigger();
            if (d->isVisible()) d->close();
        });
        w->ui->cmSearch->trigger();
        // One message explains the refusal. The window keeps its own open record set, its list
        // source and its place, and moves on from there.
        QCOMPARE(messages->shown.size(), 1);
        QVERIFY(messages->shown[0].text.startsWith("Ricerca non applicabile: "));
        QVERIFY(!w->ui->cmSearch->isChecked());
        QCOMPARE(w->qsoRecordset(), before);
        QVERIFY(w->qsoRecordset()->isOpen());
        QCOMPARE(w->DataLog->recordSource(), QString("SELECT * FROM Log ORDER By DataQso DESC ,QsoNr"));
        QCOMPARE(w->ui->QsoNr->text(), QString("4"));
        w->buttonClick("cmPrevious");
        QCOMPARE(w->ui->QsoNr->text(), QString("3"));
        QCOMPARE(ended, 0);
    }

    // ---- show-QSOs request ----

    // Senders write the time of day to the second: a second request within
    // the same second is not handled.
    void showQsosRequestOncePerCaption()
    {
        // The previous-QSO window fed by the call gives the rows whose selectors send the
        // show-QSOs request.
        auto* old = qobject_cast<PreviousQsoWindow*>(registry().showShared(kinds::OldQso));
        LogForm* w = openLog();
        w->buttonClick("cmClear");
        type(w->ui->CallQso, "ik2bbb");
        QCOMPARE(old->DataLog->rowCount(), 2);
        const qlonglong first = old->DataLog->fieldValue(0, "QsoNr").toLongLong();
        const qlonglong second = old->DataLog->fieldValue(1, "QsoNr").toLongLong();
        // The first request shows only that QSO, with a total of 1 and the search key pressed. The
        // window and its list take SelectionFilter as their source.
        clickRowSelector(old->ui->DataGrid1, 0);
        QCOMPARE(w->ui->QsoNr->text(), QString::number(first));
        QCOMPARE(w->ui->QsoTotali->text(), QString("1"));
        QVERIFY(w->ui->cmSearch->isChecked());
        QCOMPARE(w->DataLog->recordSource(), SelectionFilter);
        QCOMPARE(w->qsoRecordset()->source(), SelectionFilter);

        // A second click in the same second updates SelectionFilter, but the window ignores it and
        // stays on the first QSO.
        clickRowSelector(old->ui->DataGrid1, 1);
        QCOMPARE(SelectionFilter, QString("Select * from Log where QsoNr=%1").arg(second));
        QCOMPARE(w->ui->QsoNr->text(), QString::number(first));

        // One second later the same click is handled.
        clock::advance(1);
        clickRowSelector(old->ui->DataGrid1, 1);
        QCOMPARE(w->ui->QsoNr->text(), QString::number(second));
        QVERIFY(w->ui->cmSearch->isChecked());

        // Still down: the next press returns to the whole log.
        w->ui->cmSearch->trigger();
        QVERIFY(!w->ui->cmSearch->isChecked());
        QCOMPARE(w->ui->QsoNr->text(), QString("4"));
        QCOMPARE(w->ui->QsoTotali->text(), QString("4"));
    }

    void showQsosRequestAndTheList()
    {
        LogForm* w = openLog();
        // Form view: the list shows the set when it next opens.
        SelectionFilter = "Select * from Log where Banda='  2 m'";
        w->Query->setCaption(FieldText(clock::now()));
        // The 2 m set holds QSOs 1 and 2. The window shows the last.
        QCOMPARE(w->ui->QsoNr->text(), QString("2"));
        QCOMPARE(w->ui->QsoTotali->text(), QString("2"));
        // In the form view the list reloads when it next opens.
        w->ui->cmVista->trigger();
        QCOMPARE(w->DataLog->rowCount(), 2);

        // List view: read again at once.
        SelectionFilter = "Select * from Log where QsoNr=3";
        // Each later request needs a new second to be handled.
        clock::advance(1);
        w->Query->setCaption(FieldText(clock::now()));
        QVERIFY(w->ui->PanelGriglia->isVisible());
        // In the list view the list is read again at once.
        QCOMPARE(w->DataLog->rowCount(), 1);
        QCOMPARE(w->DataLog->fieldValue(0, "QsoNr").toLongLong(), 3);
        QVERIFY(w->ui->cmSearch->isChecked());

        // An empty set: cleared fields, a count of none, the window stays usable.
        SelectionFilter = "Select * from Log where QsoNr=99";
        clock::advance(1);
        w->Query->setCaption(FieldText(clock::now()));
        // A set with no rows empties the list, and back in the form view the window is in a new
        // entry with a total of "0".
        QCOMPARE(w->DataLog->rowCount(), 0);
        w->ui->cmVista->trigger();
        QVERIFY(w->isNewEntry());
        QCOMPARE(w->ui->CallQso->text(), QString());
        QCOMPARE(w->ui->QsoTotali->text(), QString("0"));
        QCOMPARE(recordButtonsEnabled(w), QStringList());
        // The search key returns to the whole log.
        w->ui->cmSearch->trigger();
        QCOMPARE(w->ui->QsoNr->text(), QString("4"));
        QCOMPARE(w->ui->QsoTotali->text(), QString("4"));
        QVERIFY(messages->shown.isEmpty());
    }

    void refusedShowQsosRequest_data()
    {
        // Each row gives a show-QSOs request the database cannot run in full.
        QTest::addColumn<QString>("sql");
        QTest::newRow("bad pattern") << "Select * from Log where Call LIKE 'IK[2'";
        // Only the newest QSO has a note: the first row comes, the pattern fails further on.
        QTest::newRow("refused after the first row") << "Select * from Log where QsoNr=1 OR Note LIKE '*[*'";
        // A column the Log table lacks.
        QTest::newRow("no such column") << "Select * from Log where Nothing=1";
    }
    void refusedShowQsosRequest()
    {
        QFETCH(QString, sql);
        // QSO 4 gets a note so one row reaches the pattern.
        MainDatabase->execute("UPDATE Log SET Note='IOTA' WHERE QsoNr=4", true);
        LogForm* w = openLog();
        // Moving to QSO 3 first shows that the window keeps its place after the refusal.
        w->buttonClick("cmPrevious");
        const db::Recordset* before = w->qsoRecordset();
        SelectionFilter = sql;
        w->Query->setCaption(FieldText(clock::now()));
        // One message explains the refusal. The window keeps its record set and QSO 3, with the
        // search key up, and Previous still works.
        QCOMPARE(messages->shown.size(), 1);
        QVERIFY(messages->shown[0].text.startsWith("Ricerca non applicabile: "));
        QCOMPARE(w->qsoRecordset(), before);
        QVERIFY(!w->ui->cmSearch->isChecked());
        QCOMPARE(w->ui->QsoNr->text(), QString("3"));
        w->buttonClick("cmPrevious");
        QCOMPARE(w->ui->QsoNr->text(), QString("2"));
        QCOMPARE(ended, 0);
    }

    // ---- country map ----

    void mapPointer_data()
    {
        // Each row gives the SQL values set for Pointer_X and Pointer_Y and the pointer position
        // expected.
        QTest::addColumn<QString>("values");  // Pointer_X, Pointer_Y as SQL
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        // Pointer values are rounded to the nearest whole number: 120.6 gives 121 and 80.4 gives
        // 80.
        QTest::newRow("nearest whole number") << "120.6, Pointer_Y=80.4" << 121 << 80;
        // Null pointer values give 0.
        QTest::newRow("Null") << "Null, Pointer_Y=Null" << 0 << 0;
    }
    void mapPointer()
    {
        QFETCH(QString, values);
        QFETCH(int, x);
        QFETCH(int, y);
        // The row's text completes the SET clause, covering both pointer columns.
        MainDatabase->execute("UPDATE Country SET Mappa='it.jpg', Pointer_X=" + values + " WHERE Country='I'", true);
        Vesk main;
        QSignalSpy requests(&main, &Vesk::mapRequested);
        LogForm* w = openLog();
        // The map key asks for Italy's map with the rounded pointer.
        w->ui->cmMappa->trigger();
        QCOMPARE(requests.count(), 1);
        QCOMPARE(MapImage, QString("it.jpg"));
        QCOMPARE(MapPointerX, x);
        QCOMPARE(MapPointerY, y);
        QCOMPARE(main.HDisplayMappa->text(), QString("12:34:56"));
    }
};

VESK_TEST_MAIN(TestLogForm)
#include "tst_logform.moc"
