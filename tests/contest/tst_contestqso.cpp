// The contest QSO list, the QSO entry and the duplicate check driven
// offscreen: serials, times and reports proposed, the duplicate warning, the
// distance and points from the contest's locator, the tags of the note on
// insert and update, refused entries that keep what was typed, lists of two
// contests side by side, and the duplicate-check window.
#include "common/SharedState.h"
#include "contest/CheckCallContest.h"
#include "contest/ContestKinds.h"
#include "contest/ContestNewQso.h"
#include "contest/ContestQso.h"
#include "contest/ContestQsoModel.h"
#include "contest/RecordedCall.h"
#include "contest/Registration.h"
#include "contest/StatContest.h"
#include "platform/clock/Clock.h"
#include "platform/sound/Sound.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Registry.h"
#include "platform/ui/StatusHints.h"
#include "platform/ui/TypedAhead.h"
#include "platform/ui/WindowRegistry.h"
#include "support/FaultyDisk.h"
#include "support/FieldNames.h"
#include "support/GridKeys.h"
#include "support/OtherProgram.h"
#include "support/RunningMessages.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace vesk;

namespace {

// Drives the contest windows offscreen through their widgets, actions and keys: the QSO list of
// one contest, the modal entry it opens for new or updated QSOs, the shared duplicate-check
// window, the statistics and the recorded CQ call. Each test seeds [Contest Qso] rows directly
// with insertQsos and opens a list with openList, which sets the shared Contest* globals that the
// list reads as it opens. Results are checked in the widgets, in the database through stored or
// test::fileRows, and in the scripted messages. Modal windows are reached through
// ui::setModalHandler; withEntry runs a test's work while the entry is up, so its modal loop never
// blocks. The clock is fixed at kNow, so proposed times read 12:34; some tests swap in the real
// message box, a fake sound player, a faulty disk or a second program holding the log.
const QDateTime kNow(QDate(2024, 5, 4), QTime(12, 34, 56));
const QString k2m = QStringLiteral("  2 m");
// The bands keep their leading blanks, because stored and the list match Banda against them
// exactly.
const QString k70 = QStringLiteral(" 70cm");

// A contest's QSOs, inserted in the order given.
struct Qso {
    // serial is stored as ProgrDato and giorno as the day of the month.
    int serial;
    const char* call;
    int giorno;
    const char* modo;
    // The note is inserted raw, so tests can plant tags and marks that are already stored.
    const char* note;
};

void insertQsos(const QString& band, const QList<Qso>& qsos, const QString& date = "2024-05-04 00:00:00")
{
    // Every row gets the same time, reports, received serial, locator and a Qrb and Punti of 484,
    // so only serial, call, day, mode and note vary. The values are spliced into the SQL text, so
    // calls and notes passed here must hold no quote.
    for (const Qso& q : qsos)
        MainDatabase->execute(QStringLiteral("INSERT INTO [Contest Qso] (DataContest,Banda,ProgrDato,Qtr,Call,Giorno,"
                                             "QrkDato,QrkRicevuto,ProgrRicevuto,Locator,Modo,Note,Qrb,Punti) VALUES "
                                             "('%1','%2',%3,'10:00','%4',%5,59,59,1,'JN45LL','%6','%7',484,484)")
                                  .arg(date, band)
                                  .arg(q.serial)
                                  .arg(QLatin1String(q.call))
                                  .arg(q.giorno)
                                  .arg(QLatin1String(q.modo), QLatin1String(q.note)));
}

// The list of a contest, opened as the header window opens it.
ContestQso* openList(const QString& band = k2m, const QString& locator = "JN61FW", const QString& name = "Marconi",
                     const QString& date = "04/05/2024")
{
    // The list takes its contest from these globals as it opens. showNew makes a new list on each
    // call, so lists of different contests can stand side by side.
    ContestDate = date;
    ContestBanda = band;
    ContestNome = name;
    ContestLocator = locator;
    return qobject_cast<ContestQso*>(ui::WindowRegistry::instance().showNew(kinds::ContestQso));
}

QStringList gridColumn(ContestQso* l, int column)
{
    QStringList out;
    // Reads the display text of the list's model, so boolean columns come back as "Yes" or "No".
    for (int r = 0; r < l->Data1->rowCount(); ++r) out << l->Data1->index(r, column).data().toString();
    return out;
}

// Stored QSOs of a band as "serial|call|Qrb|Punti|Note".
QStringList stored(const QString& band = k2m)
{
    // Reads the database rather than the grid, ordered by serial. It therefore also shows rows
    // that another list or a direct insert stored.
    QStringList out;
    const auto rs = MainDatabase->openSnapshot(
        QStringLiteral(
            "SELECT ProgrDato, Call, Qrb, Punti, Note FROM [Contest Qso] WHERE Banda='%1' ORDER BY ProgrDato")
            .arg(band));
    for (; !rs->eof(); rs->moveNext())
        out << QStringList{rs->value(0).toString(), rs->value(1).toString(), rs->value(2).toString(),
                           rs->value(3).toString(), rs->value(4).toString()}
                   .join('|');
    return out;
}

void fill(ContestNewQso* e, const QString& call, const QString& progrR, const QString& locator)
{
    // setText moves no focus, so the checks that run on leaving a box, such as the duplicate
    // question, do not fire.
    e->CallQso->setText(call);
    e->ProgrR->setText(progrR);
    e->Locator->setText(locator);
}

}  // namespace

class TestContestQso : public QObject {
    Q_OBJECT

    test::Seams seams;
    // This is a reference to the seam's own pointer, so calling reset on it also leaves the seam
    // with no scripted messages.
    std::unique_ptr<ui::ScriptedMessages>& messages = seams.messages;

    // Opens the entry from the list and runs work on it while it is modal.
    template <class Work>
    void withEntry(ContestQso* list, const QString& mode, int row, Work work)
    {
        // ran proves that the handler fired. Clearing the handler afterwards keeps a later modal
        // window in the same test from reaching this work.
        bool ran = false;
        ui::setModalHandler([&](QWidget* w) {
            auto* e = qobject_cast<ContestNewQso*>(w);
            // A failed QVERIFY here only returns from the handler, but the test still records the
            // failure.
            QVERIFY(e);
            ran = true;
            work(e);
        });
        // "I" opens a new QSO; any other mode opens the given row for update.
        if (mode == "I") list->NewQso();
        else list->UpdateQso(row);
        ui::setModalHandler({});
        QVERIFY(ran);
    }

private slots:
    // Installed once for the whole case, so that WriteFault can later make writes fail.
    void initTestCase() { test::FaultyDisk::install(); }

    void init()
    {
        // Starter program folder, no further options, and the clock fixed at kNow.
        seams.install(test::Seams::Options(test::TempProgramFolder::Starter, {}, kNow));
        // Registers the contest window kinds. cleanup resets the registry, so every test registers
        // them again.
        registerContest(ui::Registry::instance());
    }
    void cleanup()
    {
        // The handler is cleared first, because a leftover lambda would capture locals of the
        // finished test.
        ui::setModalHandler({});
        ui::Registry::instance().reset();
        seams.remove();
    }

    void listShowsItsContestBySerial()
    {
        // Serials 3, 1, 2 are inserted out of order next to rows of another band and another day.
        insertQsos(k2m, {{3, "I1CCC", 4, "SSB", ""}, {1, "I1AAA", 4, "SSB", ""}, {2, "I1BBB", 4, "SSB", ""}});
        insertQsos(k70, {{1, "I1ZZZ", 4, "SSB", ""}});
        insertQsos(k2m, {{1, "I1YYY", 5, "SSB", ""}}, "2024-05-05 00:00:00");
        ContestQso* l = openList();
        QCOMPARE(l->windowTitle(), QStringLiteral("Contest Qso - Marconi"));
        // Only this contest's three rows show, sorted by serial.
        QCOMPARE(gridColumn(l, 2), (QStringList{"I1AAA", "I1BBB", "I1CCC"}));
        QCOMPARE(gridColumn(l, 1), (QStringList{"10:00", "10:00", "10:00"}));
        QCOMPARE(gridColumn(l, 11), (QStringList{"No", "No", "No"}));
        // The list opens on its last row.
        QCOMPARE(l->currentRow(), 2);
        QStringList captions;
        for (int c = 0; c < l->Data1->columnCount(); ++c)
            captions << l->Data1->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        QCOMPARE(captions, (QStringList{"Giorno", "Qtr", "Call", "Qrk Dato", "Progr Dato", "Qrk Ricevuto",
                                        "Progr Ricevuto", "Locator", "Qrb", "Punti", "Modo", "Qsl", "In Log", "Note"}));
        // The grid's hint tells that a double click opens the row for update.
        QCOMPARE(l->hints->hintFor(l->QC->viewport()), QStringLiteral("Doppio click per aggiornare"));
        // Each command its own access key: the CQ call answers to T in every state.
        const QStringList menu = {"&New Qso", "&Statistiche", "&Check call", "S&tart call"};
        QStringList shown;
        for (QAction* a : l->menuBar()->actions()) shown << a->text();
        QCOMPARE(shown, menu);
    }

    // The list by keyboard alone, from its grid: Enter on a row opens it for
    // update, each menu command answers its own Alt key, the arrows move
    // between the cells and Tab leaves the grid (its only field: the cell
    // stays); Escape leaves this working window open. "cell" is the current
    // cell afterwards.
    void listByKeyboard_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("effect");
        // The list opens on its last row, so Enter opens that row for update, and Up first moves
        // to the row above.
        QTest::newRow("Enter") << QKeySequence(Qt::Key_Return) << "entry U I1BBB";
        QTest::newRow("Up, Enter") << QKeySequence(Qt::Key_Up, Qt::Key_Enter) << "entry U I1AAA";
        QTest::newRow("Alt+N") << QKeySequence(Qt::ALT | Qt::Key_N) << "entry I ";
        QTest::newRow("Alt+S") << QKeySequence(Qt::ALT | Qt::Key_S) << "statistics";
        QTest::newRow("Alt+C") << QKeySequence(Qt::ALT | Qt::Key_C) << "check call";
        // Alt+T toggles the CQ call; the expected effect is the key's new caption.
        QTest::newRow("Alt+T") << QKeySequence(Qt::ALT | Qt::Key_T) << "S&top call";
        QTest::newRow("Alt+T twice") << QKeySequence(Qt::ALT | Qt::Key_T, Qt::ALT | Qt::Key_T) << "S&tart call";
        // Cells are "row,column": Up from the last row and then Right reaches 0,1.
        QTest::newRow("Up, Right") << QKeySequence(Qt::Key_Up, Qt::Key_Right) << "cell 0,1";
        QTest::newRow("Tab") << QKeySequence(Qt::Key_Tab) << "cell 1,0";
        // Shift+Tab also leaves the grid, so the cell that Right reached stays current.
        QTest::newRow("Right, Shift+Tab")
            << QKeySequence(QKeyCombination(Qt::Key_Right), Qt::SHIFT | Qt::Key_Backtab) << "cell 1,1";
        QTest::newRow("Escape") << QKeySequence(Qt::Key_Escape) << "cell 1,0";
    }
    void listByKeyboard()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(QString, effect);
        insertQsos(k2m, {{1, "I1AAA", 4, "SSB", ""}, {2, "I1BBB", 4, "SSB", ""}});
        // A fake player keeps Alt+T from playing any sound.
        sound::setPlayerFactory([](QObject* parent) { return new sound::FakePlayer(parent); });
        ContestQso* l = openList();
        test::activate(l);
        // The grid has the keyboard as soon as the list is active.
        QCOMPARE(QApplication::focusWidget(), l->QC);
        QStringList seen;
        // Records which modal window opened and closes it at once, so the remaining keys reach the
        // list.
        ui::setModalHandler([&](QWidget* w) {
            if (auto* e = qobject_cast<ContestNewQso*>(w))
                seen << "entry " + e->Operation->text() + " " + e->CallQso->text();
            else if (qobject_cast<contest::StatContest*>(w)) seen << "statistics";
            w->close();
        });
        // Each key goes to whichever widget has focus at that moment, because a window opened by
        // one key can take the focus.
        for (int i = 0; i < keys.count(); ++i) QTest::keySequence(QApplication::focusWidget(), QKeySequence(keys[i]));
        ui::setModalHandler({});
        if (effect.startsWith("cell ")) {
            QVERIFY(l->isVisible());
            QCOMPARE(test::currentCell(), effect.mid(5));
            QVERIFY(seen.isEmpty());
            // For the cell cases nothing opened, so the caption that follows is compared with
            // itself. The case then passes only if no window or call state changed.
            effect = l->cmAutoCall->text();
        }
        // The check window is not modal, so it is detected by whether the registry has loaded it.
        if (ui::WindowRegistry::instance().sharedIfLoaded(kinds::CheckCallContest)) seen << "check call";
        if (seen.isEmpty()) seen << l->cmAutoCall->text();
        QCOMPARE(seen, QStringList{effect});
        sound::setPlayerFactory({});
    }

    void emptyListOpensNoUpdate()
    {
        ContestQso* l = openList();
        bool opened = false;
        ui::setModalHandler([&](QWidget*) { opened = true; });
        // On an empty list, neither an update of row 0 nor a click on a column header opens an
        // entry.
        l->UpdateQso(0);
        emit l->QC->horizontalHeader()->sectionClicked(0);
        ui::setModalHandler({});
        QVERIFY(!opened);
    }

    // What a new QSO starts with (table of cases).
    void serialProposal_data()
    {
        QTest::addColumn<QList<int>>("serials");  // stored, in order
        QTest::addColumn<QString>("progrD");
        QTest::addColumn<QString>("giorno");
        QTest::addColumn<QString>("modo");
        // With no rows: serial 1, the day of the contest date, USB, and 59 for both reports.
        QTest::newRow("empty contest") << QList<int>{} << "1"
                                       << "4"
                                       << "USB";
        // The proposal follows the highest serial, 7, taking its day 6 and mode CW, even though
        // serial 5 was inserted after it.
        QTest::newRow("highest 7") << QList<int>{7, 3, 5} << "8"
                                   << "6"
                                   << "CW";
    }
    void serialProposal()
    {
        QFETCH(QList<int>, serials);
        QFETCH(QString, progrD);
        QFETCH(QString, giorno);
        QFETCH(QString, modo);
        // Only serial 7 gets day 6 and CW; the others get day 4 and FM. The proposed day and mode
        // can therefore come only from serial 7.
        for (int s : serials) insertQsos(k2m, {{s, "I1AAA", s == 7 ? 6 : 4, s == 7 ? "CW" : "FM", ""}});
        ContestQso* l = openList();
        withEntry(l, "I", -1, [&](ContestNewQso* e) {
            QCOMPARE(e->windowTitle(), QStringLiteral("Contest - Nuovo Qso"));
            QCOMPARE(e->ProgrD->text(), progrD);
            QCOMPARE(e->Giorno->text(), giorno);
            QCOMPARE(e->Modo->text(), modo);
            // The proposed time is the fixed clock's 12:34.
            QCOMPARE(e->Qtr->text(), QStringLiteral("12:34"));
            QCOMPARE(e->QrkD->text(), QStringLiteral("59"));
            QCOMPARE(e->QrkR->text(), QStringLiteral("59"));
            QVERIFY(!e->InLog->isChecked());
            QVERIFY(!e->Qsl->isChecked());
            // Opening the entry leaves the global contest locator unchanged.
            QCOMPARE(ContestLocator, QStringLiteral("JN61FW"));
        });
    }

    // "Inserisci e resta" counts on without asking the database; a new
    // opening asks again.
    void insertAndStayCountsOn()
    {
        insertQsos(k2m, {{7, "I1AAA", 6, "CW", ""}});
        ContestQso* l = openList();
        withEntry(l, "I", -1, [&](ContestNewQso* e) {
            fill(e, "I1NEW", "12", "JN45LL");
            e->Exc->setText("MI");
            e->Giorno->setText("5");
            // Inserisci e resta stores the QSO and keeps the entry open. The list gains the row
            // and makes it current.
            e->cmInsertR->trigger();
            QVERIFY(messages->shown.isEmpty());
            QCOMPARE(l->Data1->rowCount(), 2);
            QCOMPARE(gridColumn(l, 2).last(), QStringLiteral("I1NEW"));
            QCOMPARE(l->currentRow(), 1);
            // A row stored behind the entry's back with serial 50 does not change the proposal:
            // the entry counts on from its own serial 8 to 9.
            insertQsos(k2m, {{50, "I1XXX", 6, "CW", ""}});
            QCOMPARE(e->ProgrD->text(), QStringLiteral("9"));
            // The day and the exchange carry over to the next QSO. The call, locator and received
            // serial are cleared.
            QCOMPARE(e->Giorno->text(), QStringLiteral("5"));
            QCOMPARE(e->Exc->text(), QStringLiteral("MI"));
            QCOMPARE(e->CallQso->text(), QString());
            QCOMPARE(e->Locator->text(), QString());
            QCOMPARE(e->ProgrR->text(), QString());
            fill(e, "I1TWO", "13", "JN45LL");
            e->cmInsertE->trigger();
        });
        // Each stored QSO has its exchange tag. The row from outside stays as it was inserted.
        QCOMPARE(stored(), (QStringList{"7|I1AAA|484|484|", "8|I1NEW|484|484|[Exc=MI]", "9|I1TWO|484|484|[Exc=MI]",
                                        "50|I1XXX|484|484|"}));
        QCOMPARE(l->Data1->rowCount(), 3);  // a row stored elsewhere waits for the next opening
        // A new opening asks the database again and proposes 50 + 1.
        withEntry(l, "I", -1, [&](ContestNewQso* e) { QCOMPARE(e->ProgrD->text(), QStringLiteral("51")); });
    }

    void storesEveryField()
    {
        ContestQso* l = openList();
        withEntry(l, "I", -1, [&](ContestNewQso* e) {
            fill(e, "I1NEW", "12", "JN45LL");
            e->Qtr->setText("23:59");
            e->QrkD->setText("57");
            e->QrkR->setText("55");
            e->Modo->setText("CW");
            // The blanks around the note are trimmed before storing.
            e->Note->setText(" tnx ");
            e->InLog->setChecked(true);
            e->cmInsertE->trigger();
        });
        // The full stored row: the serial proposed as 1, mode CW, the trimmed note, Qsl unchecked
        // as 0 and InLog checked as -1.
        QCOMPARE(test::fileRows(seams.folder->dbPath(), "SELECT * FROM [Contest Qso]"),
                 QStringList{"2024-05-04 00:00:00|  2 m|1|23:59|I1NEW|4|57|55|12|JN45LL|CW|tnx|484|484|0|-1"});
        QCOMPARE(l->Data1->rowCount(), 1);
        // Column 12 shows the In Log flag as "Yes".
        QCOMPARE(gridColumn(l, 12), QStringList{"Yes"});
    }

    // Each box of the entry and of the duplicate check is named by its label
    // (the two reports' boxes by their label and the frame around it).
    void fieldsNamedByTheirLabels()
    {
        ContestQso* l = openList();
        withEntry(l, "I", -1, [&](ContestNewQso* e) {
            test::verifyFieldNames(e, {{"Giorno", "Giorno"},
                                       {"Qtr", "Qtr"},
                                       {"CallQso", "Call"},
                                       {"QrkD", "Qrk (Dato)"},
                                       {"ProgrD", "Progr (Dato)"},
                                       {"QrkR", "Qrk (Ricevuto)"},
                                       {"ProgrR", "Progr (Ricevuto)"},
                                       {"Locator", "Locator"},
                                       {"Qrb", "Qrb"},
                                       {"Modo", "Modo"},
                                       {"Exc", "Exchange"},
                                       {"Note", "Note"}});
        });
        QWidget* check = ui::WindowRegistry::instance().shared(kinds::CheckCallContest);
        QVERIFY(check);
        // The check window's call box is named by its own label.
        test::verifyFieldNames(check, {{"CallContest", "Call"}});
    }

    // Distance from the contest's locator, the duplicate mark and the
    // exchange tag (table of cases).
    void pointsAndNotes_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("exc");
        QTest::addColumn<QString>("row");
        // The same call worked on 70 cm makes no duplicate on 2 m.
        QTest::newRow("new call") << "I1NEW"
                                  << ""
                                  << "3|I1NEW|484|484|tnx";
        // A duplicate of serial 2 keeps its distance but scores 0, and its note is marked.
        QTest::newRow("duplicate of 2") << "I1BBB"
                                        << ""
                                        << "3|I1BBB|484|0|Qso doppio (2) tnx";
        // The exchange typed in lower case is stored upper-cased in the tag.
        QTest::newRow("exchange") << "I1NEW"
                                  << "vr"
                                  << "3|I1NEW|484|484|[Exc=VR]tnx";
        QTest::newRow("both") << "I1BBB"
                              << "VR"
                              << "3|I1BBB|484|0|[Exc=VR]Qso doppio (2) tnx";
    }
    void pointsAndNotes()
    {
        QFETCH(QString, call);
        QFETCH(QString, exc);
        QFETCH(QString, row);
        insertQsos(k2m, {{1, "I1AAA", 4, "SSB", ""}, {2, "I1BBB", 4, "SSB", ""}});
        insertQsos(k70, {{1, "I1NEW", 4, "SSB", ""}});
        ContestQso* l = openList();
        withEntry(l, "I", -1, [&](ContestNewQso* e) {
            fill(e, call, "5", "JN45LL");
            // typeInto types key by key, so the box's upper-casing applies; setText would bypass
            // it.
            test::typeInto(e->Exc, exc);
            e->Note->setText("tnx");
            e->cmInsertE->trigger();
        });
        // The new QSO takes serial 3, after the two seeded ones.
        QCOMPARE(stored().last(), row);
    }

    // Leaving the call box warns of a call already worked (answers Yes and No).
    void duplicateWarning_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("call");
        QTest::newRow("yes keeps the call") << int(ui::Answer::Yes) << "I1BBB";
        QTest::newRow("no empties it") << int(ui::Answer::No) << "";
    }
    void duplicateWarning()
    {
        QFETCH(int, answer);
        QFETCH(QString, call);
        insertQsos(k2m, {{1, "I1AAA", 4, "SSB", ""}, {2, "I1BBB", 4, "SSB", ""}});
        ContestQso* l = openList();
        withEntry(l, "I", -1, [&](ContestNewQso* e) {
            // The entry is shown and activated so that focus changes really happen and the
            // leave-the-box check runs.
            e->show();
            test::activate(e);
            QCOMPARE(e->focusWidget(), e->CallQso);
            test::typeInto(e->CallQso, "i1bbb");
            // The answer is queued before the question is asked.
            messages->answer(ui::Answer(answer));
            test::leaveFocus(e->CallQso, e->Locator);
            QCOMPARE(messages->texts(), QStringList{"Confermi call ?"});
            // The question's title names the serial already worked. It uses the Question icon and
            // Yes/No buttons.
            QCOMPARE(messages->shown.first().title, QStringLiteral("Qso doppio (2)"));
            QCOMPARE(messages->shown.first().icon, ui::Icon::Question);
            QCOMPARE(messages->shown.first().buttons, ui::Buttons::YesNo);
            // Yes keeps the call, and No empties the box.
            QCOMPARE(e->CallQso->text(), call);
            // A new call asks nothing.
            messages->shown.clear();
            test::typeInto(e->CallQso, "I1NEW");
            test::leaveFocus(e->CallQso, e->Locator);
            QVERIFY(messages->shown.isEmpty());
            // Without a serial no statement runs, and nothing is asked.
            e->ProgrD->clear();
            test::typeInto(e->CallQso, "I1BBB");
            test::leaveFocus(e->CallQso, e->Locator);
            QVERIFY(messages->shown.isEmpty());
            // The received serial with no call sends the focus back to the call.
            e->CallQso->clear();
            e->ProgrR->setFocus();
            // With the call empty, focus on the received serial bounces straight back to the call
            // box.
            QCOMPARE(e->focusWidget(), e->CallQso);
        });
    }

    // A day before the start day is the next month's only within a week of
    // the start; any other, like a day its month lacks, is refused. A day
    // taken reaches the log in its month.
    void dayOfTheQso_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("giorno");
        QTest::addColumn<QString>("logged");  // DataQso in the log; empty: refused
        QTest::newRow("the start day") << "29/06/2024"
                                       << "29"
                                       << "2024-06-29 10:00:00";
        // Days counted on from the start day stay in the start month while they exist in it.
        QTest::newRow("the next day") << "29/06/2024"
                                      << "30"
                                      << "2024-06-30 10:00:00";
        QTest::newRow("over the month's end") << "30/06/2024"
                                              << "1"
                                              << "2024-07-01 10:00:00";
        // Six days after the start, in the next month, is still taken.
        QTest::newRow("a week on") << "29/06/2024"
                                   << "6"
                                   << "2024-07-06 10:00:00";
        QTest::newRow("into the new year") << "31/12/2024"
                                           << "1"
                                           << "2025-01-01 10:00:00";
        // The 7th is eight days after a start on the 29th, so it is refused.
        QTest::newRow("eight days on") << "29/06/2024"
                                       << "7"
                                       << "";
        // The day before the start would fall a month later, well past the week, so it is refused.
        QTest::newRow("the day before the start") << "29/06/2024"
                                                  << "28"
                                                  << "";
        QTest::newRow("31 June") << "29/06/2024"
                                 << "31"
                                 << "";
    }
    void dayOfTheQso()
    {
        QFETCH(QString, start);
        QFETCH(QString, giorno);
        QFETCH(QString, logged);
        // Converts the table's start date into the stored timestamp format.
        const QString day = QDate::fromString(start, "dd/MM/yyyy").toString("yyyy-MM-dd 00:00:00");
        MainDatabase->execute(
            QStringLiteral("INSERT INTO Contest (DataContest,Banda,Nome,Call) VALUES ('%1','  2 m','Marconi','IK2XYZ')")
                .arg(day));
        ContestQso* l = openList(k2m, "JN61FW", "Marconi", start);
        withEntry(l, "I", -1, [&](ContestNewQso* e) {
            fill(e, "I1NEW", "1", "JN45LL");
            e->Qtr->setText("10:00");
            test::typeInto(e->Giorno, giorno);
            // InLog is checked, so closing the list transfers this QSO to the Log table.
            e->InLog->setChecked(true);
            e->cmInsertE->trigger();
            // A refused day leaves the message and the typed day on screen. The entry is closed by
            // hand.
            if (logged.isEmpty()) {
                QCOMPARE(messages->texts(), QStringList{"Giorno errato"});
                QCOMPARE(e->Giorno->text(), giorno);
                e->close();
            }
        });
        QCOMPARE(stored().size(), logged.isEmpty() ? 0 : 1);
        l->close();  // Yes to the transfer
        // DataQso joins the resolved date with the time 10:00, so a day in the next month lands in
        // that month.
        QCOMPARE(test::fileRows(seams.folder->dbPath(), "SELECT DataQso FROM Log"),
                 logged.isEmpty() ? QStringList() : QStringList{logged});
    }

    // The entry by keyboard alone: a QSO typed field by field with Tab, then
    // the command key. Return presses nothing (the time stays as typed);
    // Escape closes and stores nothing.
    void entryByKeyboard_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<int>("rows");  // QSOs stored
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("qtr");
        // Alt+R stores and stays: serial 2 is proposed and the time is reset to the clock's 12:34.
        QTest::newRow("Inserisci e resta") << QKeySequence(Qt::ALT | Qt::Key_R) << 1 << true << "12:34";
        QTest::newRow("Inserisci ed esci") << QKeySequence(Qt::ALT | Qt::Key_I) << 1 << false << "";
        QTest::newRow("Escape") << QKeySequence(Qt::Key_Escape) << 0 << false << "";
        // Return triggers nothing, so the typed 10:00 stays and nothing is stored.
        QTest::newRow("Return") << QKeySequence(Qt::Key_Return) << 0 << true << "10:00";
        // Three Shift+Tabs go back from the locator past the call and wrap to the Qtr key, which
        // is last in the order (see entryFace). Space then presses it, and the time becomes 12:34.
        QTest::newRow("Space on the Qtr key")
            << QKeySequence(Qt::SHIFT | Qt::Key_Backtab, Qt::SHIFT | Qt::Key_Backtab, Qt::SHIFT | Qt::Key_Backtab,
                            QKeyCombination(Qt::Key_Space))
            << 0 << true << "12:34";
    }
    void entryByKeyboard()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(int, rows);
        QFETCH(bool, open);
        QFETCH(QString, qtr);
        ContestQso* l = openList();
        withEntry(l, "I", -1, [&](ContestNewQso* entry) {
            QPointer<ContestNewQso> e = entry;
            e->show();
            test::activate(e);
            // The time is set away from the clock's value, so the test can see whether a key
            // resets it.
            e->Qtr->setText("10:00");
            QCOMPARE(QApplication::focusWidget(), e->CallQso);
            // Call, received serial, then locator: the first three stops of the tab order.
            for (const char* field : {"i1new", "\t", "5", "\t", "jn45ll"}) {
                if (QLatin1String(field) == QLatin1String("\t"))
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                else QTest::keyClicks(QApplication::focusWidget(), QLatin1String(field));
            }
            QCOMPARE(QApplication::focusWidget(), e->Locator);
            QCOMPARE(e->CallQso->text() + "|" + e->ProgrR->text() + "|" + e->Locator->text(),
                     QStringLiteral("I1NEW|5|JN45LL"));
            for (int i = 0; i < keys.count(); ++i)
                QTest::keySequence(QApplication::focusWidget(), QKeySequence(keys[i]));
            QCOMPARE(e && e->isVisible(), open);
            if (!open) return;
            QCOMPARE(e->Qtr->text(), qtr);
            // After Inserisci e resta, the entry is ready for the next QSO with the call box
            // focused.
            if (rows) {
                QCOMPARE(e->ProgrD->text(), QStringLiteral("2"));
                QCOMPARE(e->CallQso->text(), QString());
                QCOMPARE(QApplication::focusWidget(), e->CallQso);
            }
            e->close();
        });
        QCOMPARE(stored().size(), rows);
        QVERIFY(messages->shown.isEmpty());
    }

    // The duplicate question with the operator typing on past the call, on a
    // real message box: neither the keys typed at once nor a letter answer
    // it, and none lands in a field; after a moment Return or Escape does.
    void duplicateQuestionTakesNoTypedAheadKey_data()
    {
        QTest::addColumn<int>("answerKey");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("focus");
        QTest::newRow("Return: Yes") << int(Qt::Key_Return) << "I1BBB"
                                     << "ProgrR";
        QTest::newRow("Escape: No") << int(Qt::Key_Escape) << ""
                                    << "CallQso";
    }
    void duplicateQuestionTakesNoTypedAheadKey()
    {
        QFETCH(int, answerKey);
        QFETCH(QString, call);
        QFETCH(QString, focus);
        insertQsos(k2m, {{1, "I1AAA", 4, "SSB", ""}, {2, "I1BBB", 4, "SSB", ""}});
        ContestQso* l = openList();
        messages.reset();  // the real message box
        withEntry(l, "I", -1, [&](ContestNewQso* e) {
            e->show();
            test::activate(e);
            QTest::keyClicks(e->CallQso, "i1bbb");
            QString title;
            bool answered = false;
            // A zero timer runs inside the message box's own loop, once the box is up.
            QTimer::singleShot(0, e, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box);
                title = box->windowTitle();
                QTRY_VERIFY(box->isActiveWindow());
                QPointer<QMessageBox> up = box;
                // Typed on at once: for the serial box behind, then keys that
                // would answer the box.
                QTest::keyClicks(e->ProgrR, "12");
                for (int key : {int(Qt::Key_N), int(Qt::Key_S), int(Qt::Key_Y), int(Qt::Key_Return), int(Qt::Key_Space),
                                int(Qt::Key_Escape)})
                    if (up && up->isVisible()) QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
                QVERIFY(up && up->isVisible());
                // The wait goes past the guard's pause, after which only Return or Escape answers.
                QTest::qWait(ui::TypedAheadGuard::kPauseMs + 100);
                // A letter never answers it.
                for (int key : {int(Qt::Key_N), int(Qt::Key_S), int(Qt::Key_Y)})
                    if (up && up->isVisible()) QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
                QVERIFY(up && up->isVisible());
                QTest::keyClick(QApplication::focusWidget(), Qt::Key(answerKey));
                QVERIFY(!up || !up->isVisible());
                answered = true;
            });
            // A safety net: a box nobody answers is closed.
            QTimer::singleShot(20000, e, [] {
                if (QWidget* box = QApplication::activeModalWidget()) box->close();
            });
            // Leaving the call box asks the duplicate question. This call returns only after the
            // timer has answered the box.
            QTest::keyClick(e->CallQso, Qt::Key_Tab);
            QVERIFY(answered);
            QCOMPARE(title, QStringLiteral("Qso doppio (2)"));
            QCOMPARE(e->CallQso->text(), call);
            // The digits typed while the box was up never reached the serial box.
            QCOMPARE(e->ProgrR->text(), QString());
            // The entry has the keyboard again, as the window manager gives it back.
            test::activate(e);
            // Yes moves on to the received serial. No empties the call and leaves the focus there.
            QCOMPARE(QApplication::focusWidget()->objectName(), focus);
            QTest::keyClicks(QApplication::focusWidget(), "7");
            QCOMPARE(e->findChild<QLineEdit*>(focus)->text(), QStringLiteral("7"));
        });
    }

    // The duplicate check by keyboard: it opens with the call box ready,
    // Enter checks, Tab reaches its keys, Escape closes it as Cancel does.
    void checkCallByKeyboard_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("open");
        // Enter runs the check, and the status names serial 1.
        QTest::newRow("Enter") << QKeySequence(Qt::Key_Return) << "Doppio (1)" << true;
        QTest::newRow("Tab, Space: Check") << QKeySequence(Qt::Key_Tab, Qt::Key_Space) << "Doppio (1)" << true;
        // Tab reaches Check, then Ok, then Cancel. Pressing Ok or Cancel closes the window.
        QTest::newRow("Tab to Ok, Space") << QKeySequence(Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space) << "" << false;
        QTest::newRow("Tab to Cancel, Space")
            << QKeySequence(Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space) << "" << false;
        QTest::newRow("Escape") << QKeySequence(Qt::Key_Escape) << "" << false;
    }
    void checkCallByKeyboard()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(QString, status);
        QFETCH(bool, open);
        insertQsos(k2m, {{1, "I1AAA", 4, "SSB", ""}});
        ContestQso* l = openList();
        test::activate(l);
        // Alt+C on the list opens the shared check window.
        QTest::keySequence(QApplication::focusWidget(), QKeySequence(Qt::ALT | Qt::Key_C));
        QPointer<CheckCallContest> check =
            qobject_cast<CheckCallContest*>(ui::WindowRegistry::instance().sharedIfLoaded(kinds::CheckCallContest));
        QVERIFY(check);
        test::activate(check);
        QCOMPARE(QApplication::focusWidget(), check->CallContest);
        QTest::keyClicks(QApplication::focusWidget(), "i1aaa");
        for (int i = 0; i < keys.count(); ++i) QTest::keySequence(QApplication::focusWidget(), QKeySequence(keys[i]));
        QCOMPARE(check && check->isVisible(), open);
        if (open) QCOMPARE(check->Status->text(), status);
    }

    void distanceOnLeavingTheLocator()
    {
        ContestQso* l = openList();
        withEntry(l, "I", -1, [&](ContestNewQso* e) {
            e->show();
            test::activate(e);
            e->CallQso->setText("I1NEW");
            test::typeInto(e->Locator, "jn45ll");
            test::leaveFocus(e->Locator, e->Modo);
            // Leaving a full locator computes the distance from the contest locator.
            QCOMPARE(e->Qrb->text(), QStringLiteral("484"));
            test::typeInto(e->Locator, "JN45L");
            test::leaveFocus(e->Locator, e->Modo);
            // An incomplete locator gives a distance of 0.
            QCOMPARE(e->Qrb->text(), QStringLiteral("0"));
        });
    }

    // A refused QSO keeps the window and everything typed, with either key.
    void refusedEntryKeepsTheInput_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // Every case runs once with each insert key.
        for (const char* key : {"cmInsertE", "cmInsertR"}) {
            const QString k = QLatin1String(key);
            QTest::newRow(qPrintable(k + " no day")) << k << "Giorno"
                                                     << ""
                                                     << "Giorno obbligatorio";
            QTest::newRow(qPrintable(k + " no time")) << k << "Qtr"
                                                      << ""
                                                      << "Qtr obbligatorio";
            QTest::newRow(qPrintable(k + " no call")) << k << "CallQso"
                                                      << ""
                                                      << "Call obbligatorio";
            QTest::newRow(qPrintable(k + " no serial")) << k << "ProgrD"
                                                        << ""
                                                        << "Rapporti obbligatori";
            QTest::newRow(qPrintable(k + " short locator")) << k << "Locator"
                                                            << "JN45L"
                                                            << "Locator errato";
        }
    }
    void refusedEntryKeepsTheInput()
    {
        QFETCH(QString, key);
        QFETCH(QString, box);
        QFETCH(QString, value);
        QFETCH(QString, message);
        ContestQso* l = openList();
        withEntry(l, "I", -1, [&](ContestNewQso* e) {
            fill(e, "I1NEW", "12", "JN45LL");
            e->Note->setText("typed note");
            e->findChild<QLineEdit*>(box)->setText(value);
            // The serial is kept so the test can show that a refusal leaves it unchanged.
            const QString serial = e->ProgrD->text();
            e->findChild<QAction*>(key)->trigger();
            QCOMPARE(messages->texts(), QStringList{message});
            QCOMPARE(messages->shown.first().icon, ui::Icon::Critical);
            QCOMPARE(e->ProgrD->text(), serial);
            QCOMPARE(e->Note->text(), QStringLiteral("typed note"));
            if (box != "CallQso") QCOMPARE(e->CallQso->text(), QStringLiteral("I1NEW"));
            // A refused insert uses up no serial; the counter still stands at 1.
            QCOMPARE(e->serialCounter(), 1);
            // Put right, the same key stores it.
            e->findChild<QLineEdit*>(box)->setText(box == "Qtr"       ? "10:00"
                                                   : box == "Locator" ? "JN45LL"
                                                   : box == "CallQso" ? "I1NEW"
                                                   : box == "Giorno"  ? "4"
                                                                      : "1");
            e->findChild<QAction*>(key)->trigger();
            // Still one message: the corrected entry was stored with no new complaint.
            QCOMPARE(messages->shown.size(), 1);
        });
        QCOMPARE(stored().size(), 1);
    }

    // A write the disk refuses leaves the QSO on screen, nothing half-written.
    void refusedWriteKeepsTheQso_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("says");  // how the message begins
        QTest::newRow("disk full") << int(test::WriteFault::DiskFull) << "Impossibile salvare";
        QTest::newRow("locked") << int(test::WriteFault::Locked) << "Il log è in uso da un altro programma";
    }
    void refusedWriteKeepsTheQso()
    {
        QFETCH(int, fault);
        QFETCH(QString, says);
        ContestQso* l = openList();
        withEntry(l, "I", -1, [&](ContestNewQso* e) {
            fill(e, "I1NEW", "12", "JN45LL");
            {
                test::WriteFault cause(test::WriteFault::Kind(fault), *MainDatabase);
                e->cmInsertE->trigger();
                QCOMPARE(messages->shown.size(), 1);
                QVERIFY(messages->texts().first().startsWith(says));
                QCOMPARE(e->CallQso->text(), QStringLiteral("I1NEW"));
                // After the refused write the list's recordset is out of edit mode, so a later
                // insert can start a new row.
                QCOMPARE(l->Data1->recordset()->editMode(), db::EditMode::None);
            }
            // The failed write did not end the program.
            QCOMPARE(seams.ended, 0);
            // With the fault gone, the same key stores the QSO, and no new message appears.
            e->cmInsertE->trigger();
            QCOMPARE(messages->shown.size(), 1);
        });
        QCOMPARE(stored(), QStringList{"1|I1NEW|484|484|"});
        QCOMPARE(l->Data1->rowCount(), 1);
    }

    // Updating shows the stored exchange and the bare note, and puts the tags
    // back once; a former duplicate with a new call loses its mark.
    void updateAppliesTagsAfresh()
    {
        insertQsos(k2m, {{2, "I1BBB", 4, "SSB", ""},
                         {5, "I1BBB", 4, "SSB", "[Exc=RM]Qso doppio (2) ciao"},
                         {6, "I1CCC", 4, "SSB", "[Exc=VT]"}});
        ContestQso* l = openList();
        // Row 1 is serial 5 in the serial-sorted list. It shows the stored exchange and the note
        // without its tags.
        withEntry(l, "U", 1, [&](ContestNewQso* e) {
            QCOMPARE(e->ProgrD->text(), QStringLiteral("5"));
            QCOMPARE(e->CallQso->text(), QStringLiteral("I1BBB"));
            QCOMPARE(e->Exc->text(), QStringLiteral("RM"));
            QCOMPARE(e->Note->text(), QStringLiteral("ciao"));
            QCOMPARE(e->Qtr->text(), QStringLiteral("10:00"));
            // Storing it unchanged writes the tags once again rather than piling them up.
            e->cmInsertE->trigger();
        });
        QCOMPARE(stored().at(1), QStringLiteral("5|I1BBB|484|0|[Exc=RM]Qso doppio (2) ciao"));
        withEntry(l, "U", 1, [&](ContestNewQso* e) {
            // Serial 5 is no longer a duplicate under its new call: the mark goes and the points
            // return to the distance.
            e->CallQso->setText("I1NEW");
            e->cmInsertE->trigger();
        });
        QCOMPARE(stored().at(1), QStringLiteral("5|I1NEW|484|484|[Exc=RM]ciao"));
        // The exchange of the row opened, not the one typed before.
        withEntry(l, "U", 2, [&](ContestNewQso* e) {
            QCOMPARE(e->Exc->text(), QStringLiteral("VT"));
            e->cmInsertE->trigger();
        });
        QCOMPARE(stored().at(2), QStringLiteral("6|I1CCC|484|484|[Exc=VT]"));
        // Updates add no rows.
        QCOMPARE(stored().size(), 3);
    }

    void rowSelectorOpensTheUpdate()
    {
        insertQsos(k2m, {{1, "I1AAA", 4, "SSB", ""}, {2, "I1BBB", 4, "SSB", ""}});
        ContestQso* l = openList();
        QString shown;
        ui::setModalHandler([&](QWidget* w) { shown = qobject_cast<ContestNewQso*>(w)->CallQso->text(); });
        // A click on a row header opens that row for update.
        emit l->QC->verticalHeader()->sectionClicked(0);
        QCOMPARE(shown, QStringLiteral("I1AAA"));
        // A click on a column header opens nothing and leaves the current row where it was.
        emit l->QC->horizontalHeader()->sectionClicked(3);
        ui::setModalHandler({});
        QCOMPARE(shown, QStringLiteral("I1AAA"));
        QCOMPARE(l->currentRow(), 0);
    }

    // The list is busy from a New Qso until its entry has ended, also while
    // the message of an entry the log refused is up (no entry runs then): a
    // New Qso asked meanwhile opens none. Once the list is free it does.
    void busyListOpensNoSecondEntry()
    {
        ContestQso* l = openList();
        int entries = 0;
        ui::setModalHandler([&](QWidget* w) {
            ++entries;
            w->close();
        });
        {
            // RunningMessages runs whileUp while the refusal message is on screen.
            test::RunningMessages running(*messages);
            test::OtherProgram other(seams.folder->dbPath());
            // The other program's exclusive lock makes the New Qso's reading of the log fail with
            // a message.
            QVERIFY(other.exec("BEGIN EXCLUSIVE"));
            running.whileUp = [&] {
                // The log is free again before the list is asked.
                QVERIFY(other.exec("ROLLBACK"));
                // The lock is released, but the list is still busy with the first New Qso, so this
                // request opens nothing.
                l->NewQso();
            };
            l->NewQso();
        }
        QCOMPARE(messages->shown.size(), 1);
        QVERIFY2(messages->texts().first().startsWith("Il log è in uso"), qPrintable(messages->texts().first()));
        QCOMPARE(entries, 0);
        // Once the message is gone, the list is free and New Qso opens an entry.
        l->NewQso();
        QCOMPARE(entries, 1);
        QCOMPARE(messages->shown.size(), 1);
    }

    // While the entry runs for a row, that row stays current in the list: a
    // row's update asked meanwhile neither moves it nor opens an entry.
    void rowStaysWhileItsEntryRuns()
    {
        insertQsos(k2m, {{1, "I1AAA", 4, "SSB", ""}, {2, "I1BBB", 4, "SSB", ""}});
        ContestQso* l = openList();
        int entries = 0, rowDuring = -1;
        ui::setModalHandler([&](QWidget* w) {
            ++entries;
            // An update of another row, asked while row 0's entry is open, neither opens an entry
            // nor moves the current row.
            l->UpdateQso(1);
            rowDuring = l->currentRow();
            w->close();
        });
        l->UpdateQso(0);
        QCOMPARE(entries, 1);
        QCOMPARE(rowDuring, 0);
        QCOMPARE(l->currentRow(), 0);
    }

    // Each list stores into its own contest, from its own locator.
    void twoContestsSideBySide()
    {
        ContestQso* a = openList(k2m, "JN61FW", "Marconi");
        ContestQso* b = openList(k70, "JN45LL", "Marconi UHF");
        withEntry(b, "I", -1, [&](ContestNewQso* e) {
            // The same locator typed into both lists gives 5 from one contest locator and 487 from
            // the other.
            fill(e, "I1NEW", "1", "JN45LM");
            e->cmInsertE->trigger();
        });
        withEntry(a, "I", -1, [&](ContestNewQso* e) {
            fill(e, "I1NEW", "1", "JN45LM");
            e->cmInsertE->trigger();
        });
        QCOMPARE(stored(k70), QStringList{"1|I1NEW|5|5|"});
        QCOMPARE(stored(k2m), QStringList{"1|I1NEW|487|487|"});
        QCOMPARE(a->Data1->rowCount(), 1);
        QCOMPARE(b->Data1->rowCount(), 1);
        // A second list of the same contest reads only when it opens.
        ContestQso* a2 = openList(k2m);
        withEntry(a, "I", -1, [&](ContestNewQso* e) {
            fill(e, "I1TWO", "2", "JN45LM");
            e->cmInsertE->trigger();
        });
        QCOMPARE(a->Data1->rowCount(), 2);
        // The list that stored the QSO shows both rows. The second list still shows what it read
        // when it opened.
        QCOMPARE(a2->Data1->rowCount(), 1);
    }

    void checkCall()
    {
        // One call is stored under serials 3 and 9. The status names 3.
        insertQsos(k2m, {{3, "IK2AAA", 4, "SSB", ""}, {9, "IK2AAA", 4, "SSB", ""}, {4, "I1BBB", 4, "SSB", ""}});
        insertQsos(k70, {{1, "I1CCC", 4, "SSB", ""}});
        ContestQso* a = openList(k2m);
        ContestQso* b = openList(k70);
        auto& windows = ui::WindowRegistry::instance();
        a->cmCheckCall->trigger();
        auto* check = qobject_cast<CheckCallContest*>(windows.sharedIfLoaded(kinds::CheckCallContest));
        QVERIFY(check);
        QVERIFY(check->isVisible());
        QVERIFY(check->windowFlags() & Qt::FramelessWindowHint);
        auto answer = [check](const QString& call) {
            test::typeInto(check->CallContest, call);
            QTest::mouseClick(check->cmCheck, Qt::LeftButton);
            return check->Status->text();
        };
        QCOMPARE(answer("ik2aaa"), QStringLiteral("Doppio (3)"));
        // The check upper-cases the call in its box.
        QCOMPARE(check->CallContest->text(), QStringLiteral("IK2AAA"));
        QCOMPARE(answer("I1CCC"), QStringLiteral("OK"));
        // An empty call is answered OK.
        QCOMPARE(answer(""), QStringLiteral("OK"));
        // The list that shows it last is the contest it checks.
        b->cmCheckCall->trigger();
        QCOMPARE(windows.sharedIfLoaded(kinds::CheckCallContest), check);
        QCOMPARE(answer("I1CCC"), QStringLiteral("Doppio (1)"));
        QCOMPARE(answer("IK2AAA"), QStringLiteral("OK"));
        QCOMPARE(check->hints->hintFor(check->cmCheck), QStringLiteral("Controlla call doppi"));
        QCOMPARE(check->hints->hintFor(check->cmOk), QStringLiteral("Inserisce il Call nel Contest"));
        QCOMPARE(check->hints->hintFor(check->cmCancel), QStringLiteral("Chiude il check call"));
        // Closing any list closes it, also a list that did not show it.
        QSignalSpy gone(check, &QObject::destroyed);
        a->close();
        QVERIFY(check->isHidden());
        // The window may already be destroyed by the time the spy waits, so a count of one also
        // passes.
        QVERIFY(gone.wait(1000) || gone.size() == 1);
    }

    // A command that reads the log while another program holds it: a real
    // click shows the message once, the key comes back up and the windows go
    // on; the same click works once the log is free.
    void lockedLogStopsAtTheGuard_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("check call") << "cmCheck";
        QTest::newRow("new QSO") << "cmNew";
    }
    void lockedLogStopsAtTheGuard()
    {
        QFETCH(QString, command);
        insertQsos(k2m, {{1, "I1AAA", 4, "SSB", ""}});
        ContestQso* l = openList();
        test::activate(l);
        int entries = 0;
        ui::setModalHandler([&](QWidget* w) {
            ++entries;
            w->close();
        });
        CheckCallContest* check = nullptr;
        if (command == "cmCheck") {
            l->cmCheckCall->trigger();
            check =
                qobject_cast<CheckCallContest*>(ui::WindowRegistry::instance().sharedIfLoaded(kinds::CheckCallContest));
            QVERIFY(check);
            test::typeInto(check->CallContest, "I1AAA");
        }
        auto click = [&] {
            if (check) {
                QTest::mouseClick(check->cmCheck, Qt::LeftButton);
            } else {
                QMenuBar* bar = l->menuBar();
                // A real click on the menu bar at the New Qso action's centre, rather than a
                // trigger call.
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(l->cmNew).center());
            }
        };
        {
            test::OtherProgram other(seams.folder->dbPath());
            QVERIFY(other.exec("BEGIN EXCLUSIVE"));
            click();
            QCOMPARE(messages->shown.size(), 1);
            QVERIFY2(messages->texts().first().startsWith("Il log è in uso da un altro programma"),
                     qPrintable(messages->texts().first()));
            QCOMPARE(entries, 0);
            if (check) {
                // After the message, the Check key is no longer held down and the status stays
                // empty.
                QVERIFY(!check->cmCheck->isDown());
                QCOMPARE(check->Status->text(), QString());
            }
            QVERIFY(l->isVisible());
            QVERIFY(other.exec("ROLLBACK"));
        }
        // The lock is gone, so the same click now reaches the log.
        messages->shown.clear();
        click();
        QVERIFY(messages->shown.isEmpty());
        if (check) QCOMPARE(check->Status->text(), QStringLiteral("Doppio (1)"));
        else QCOMPARE(entries, 1);
        ui::setModalHandler({});
    }

    void checkWindowDragsByItsPanel()
    {
        ContestQso* l = openList();
        l->cmCheckCall->trigger();
        auto* check =
            qobject_cast<CheckCallContest*>(ui::WindowRegistry::instance().sharedIfLoaded(kinds::CheckCallContest));
        check->move(100, 100);
        const QPoint start = check->pos();
        QTest::mousePress(check->Panel3D1, Qt::LeftButton, {}, QPoint(5, 5));
        // Built by hand so the move carries the held left button. Press (5,5) and move (25,15)
        // make an offset of (20,10).
        QMouseEvent move(QEvent::MouseMove, QPointF(25, 15), check->Panel3D1->mapToGlobal(QPointF(25, 15)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(check->Panel3D1, &move);
        QTest::mouseRelease(check->Panel3D1, Qt::LeftButton, {}, QPoint(25, 15));
        QCOMPARE(check->pos(), start + QPoint(20, 10));
        // Ok hides the check window.
        check->cmOk->click();
        QVERIFY(check->isHidden());
    }

    // The statistics take the list's contest, whatever was handed over since.
    void statisticsOfTheList()
    {
        insertQsos(k2m, {{1, "I1AAA", 4, "SSB", ""}});
        // The exchange flag is set only while the list opens, and the band is changed afterwards.
        ContestMoltExch = true;
        ContestQso* l = openList(k2m);
        ContestMoltExch = false;
        ContestBanda = k70;
        QStringList shown;
        ui::setModalHandler([&](QWidget* win) {
            if (qobject_cast<contest::StatContest*>(win))
                shown << ContestBanda + (ContestMoltExch ? " exch " : " ") + ContestNome;
            win->close();
        });
        l->cmStatistiche->trigger();
        // The statistics still get the list's band, flag and name, so the list puts its own
        // contest back into the globals before opening them.
        QCOMPARE(shown, QStringList{"  2 m exch Marconi"});
    }

    // The CQ call plays the station's file and its key tells
    // the state; closing a list with QSOs marked for the log asks first.
    void callAndTransferOfTheList()
    {
        insertQsos(k2m, {{1, "I1AAA", 4, "SSB", ""}});
        // InLog -1 marks the row for the log, so closing the list asks about the transfer.
        MainDatabase->execute(QStringLiteral("UPDATE [Contest Qso] SET InLog=-1"));
        QList<sound::FakePlayer*> players;
        // Every player the list creates is kept, so the test can inspect what it played.
        sound::setPlayerFactory([&](QObject* parent) {
            players << new sound::FakePlayer(parent);
            return players.last();
        });
        auto setCall = [](const QString& file, const QString& interval) {
            UserTable->edit();
            UserTable->setValue(QStringLiteral("CallFile"), file);
            UserTable->setValue(QStringLiteral("CallInterval"), interval);
            UserTable->update();
        };
        setCall("cq.wav", "5");
        ContestQso* l = openList(k2m);
        // The list took the file and interval as it loaded.
        setCall("other.wav", "9");
        l->cmAutoCall->trigger();
        QCOMPARE(players.size(), 1);
        // The file is resolved in ProgramFolder. The interval of 5 becomes a 5000 timer interval.
        QCOMPARE(players[0]->played, QStringList{QDir(ProgramFolder).filePath("cq.wav")});
        QCOMPARE(l->findChild<contest::RecordedCall*>()->interval(), 5000);
        // The key's caption shows the call's state: Stop while playing, Start again after the
        // second trigger.
        QCOMPARE(l->cmAutoCall->text(), QStringLiteral("S&top call"));
        l->cmAutoCall->trigger();
        QCOMPARE(l->cmAutoCall->text(), QStringLiteral("S&tart call"));
        // No to the transfer leaves the Log table empty.
        messages->answer(ui::Answer::No);
        l->close();
        QVERIFY(messages->texts().contains(QStringLiteral("Vuoi inserire i qso nel Log ?")));
        QCOMPARE(test::fileRows(MainDatabase->path(), "SELECT count(*) FROM Log").value(0), QStringLiteral("0"));
        sound::setPlayerFactory({});
    }

    void entryFace()
    {
        ContestQso* l = openList();
        withEntry(l, "I", -1, [&](ContestNewQso* e) {
            QStringList menu;
            for (QAction* a : e->menu->actions()) menu << a->text();
            QCOMPARE(menu, (QStringList{"&Inserisci ed esci", "Inserisci e &resta"}));
            // The locator box takes six characters and the day box two.
            QCOMPARE(e->Locator->maxLength(), 6);
            QCOMPARE(e->Giorno->maxLength(), 2);
            QVERIFY(e->Operation->isHidden());
            QList<QWidget*> order;
            QWidget* w = e->CallQso;
            // Walks the focus chain from the call box, skipping widgets without tab focus, and
            // collects 15 stops.
            for (int i = 0; i < 15; ++i, w = w->nextInFocusChain()) {
                while (w->focusPolicy() == Qt::NoFocus || !(w->focusPolicy() & Qt::TabFocus)) w = w->nextInFocusChain();
                order << w;
            }
            QCOMPARE(order, (QList<QWidget*>{e->CallQso, e->ProgrR, e->Locator, e->Giorno, e->Qtr, e->QrkD, e->ProgrD,
                                             e->QrkR, e->Modo, e->Qsl, e->InLog, e->Note, e->Qrb, e->Exc, e->cmQtr}));
            // Every text box has a label whose buddy it is.
            for (QLineEdit* b : {e->Giorno, e->Qtr, e->CallQso, e->QrkD, e->ProgrD, e->QrkR, e->ProgrR, e->Locator,
                                 e->Qrb, e->Modo, e->Note, e->Exc}) {
                bool labelled = false;
                for (QLabel* lb : e->findChildren<QLabel*>()) labelled |= lb->buddy() == b;
                QVERIFY2(labelled, qPrintable(b->objectName()));
            }
            // The day box keeps only digits.
            test::typeInto(e->Giorno, "1x2");
            QCOMPARE(e->Giorno->text(), QStringLiteral("12"));
            test::typeInto(e->Exc, "mi");
            QCOMPARE(e->Exc->text(), QStringLiteral("MI"));
            // Advancing the clock by 60 turns 12:34:56 into 12:35:56, so the Qtr key writes 12:35.
            clock::advance(60);
            e->cmQtr->click();
            QCOMPARE(e->Qtr->text(), QStringLiteral("12:35"));
        });
    }
};

VESK_TEST_MAIN(TestContestQso)
#include "tst_contestqso.moc"
