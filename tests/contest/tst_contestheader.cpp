// The contest header window and its picker driven offscreen: the states of
// the record keys, insert and update with their refusals, the band pre-fill,
// deleting a contest with its QSOs, the hand-over to a QSO list, several
// windows on the shared table, and the menu and desktop wiring.
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "contest/Contest.h"
#include "contest/ContestKinds.h"
#include "contest/ContestQso.h"
#include "contest/ContestQsoModel.h"
#include "contest/ContestSearch.h"
#include "contest/Registration.h"
#include "platform/help/Help.h"
#include "platform/print/RecordingPrinter.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Registry.h"
#include "platform/ui/StatusHints.h"
#include "platform/ui/WindowRegistry.h"
#include "support/GridKeys.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QtTest>

using namespace vesk;

namespace {

// Fixed clock handed to the seams; a cleared header takes its date, as emptyTableOpensCleared
// checks.
const QDateTime kNow(QDate(2024, 5, 10), QTime(12, 34, 56));
// Band names carry their leading blanks as stored in the database and listed in the band box;
// every comparison needs them exactly.
const QString k2m = QStringLiteral("  2 m");
const QString k70 = QStringLiteral(" 70cm");
// The record keys the tests expect disabled when no header is shown and enabled when one is;
// enabledKeys lists them in this order, so equality with the whole list needs all five on.
const QStringList kRecordKeys = {"cmNext", "cmPrevious", "cmUpdate", "cmDelete", "cmQso"};

// Station setup run by the seams on each test's database: the User row and the rig rows for two
// bands feed the band pre-fill, e.g. 2 m gives FT-736R, 9 el. yagi and 25.
void seedStation(const test::TempProgramFolder& folder)
{
    auto db = folder.openDb();
    db->execute(
        "UPDATE User SET Call='IK2XYZ', Qra='Mario', Qth='Milano', Indirizzo='Via Roma 1', Provincia='MI', "
        "Locator='JN45LL'");
    db->execute("UPDATE UserRTX SET RTX='FT-736R', Antenna='9 el. yagi', Potenza=25 WHERE Banda='  2 m'");
    db->execute("UPDATE UserRTX SET RTX='IC-821', Antenna='21 el.', Potenza=10 WHERE Banda=' 70cm'");
}

// Three headers; the 2 m one of 4 May has two QSOs, the 70 cm one one.
void insertContests()
{
    // Headers are keyed by DataContest and Banda; MoltSquare -1 stores Yes. Field Day leaves
    // frequency, station kind and operator kind Null for the "nulls" case.
    MainDatabase->execute(
        "INSERT INTO Contest (DataContest,Banda,Nome,Frequenza,FissoPortatile,SingoloMulti,Call,Locator,MoltSquare) "
        "VALUES ('2024-05-04 00:00:00','  2 m','Marconi',144.3,'P','S','IK2XYZ','JN61FW',-1),"
        "('2024-05-04 00:00:00',' 70cm','Marconi UHF',432.2,'F','M','IK2XYZ','JN45LL',0),"
        "('2024-06-01 00:00:00','  2 m','Field Day',NULL,NULL,NULL,'IK2XYZ',NULL,0)");
    // The 70 cm QSO shares date and ProgrDato 1 with a 2 m QSO, so only the band tells them apart
    // when QSOs are deleted or moved.
    MainDatabase->execute(
        "INSERT INTO [Contest Qso] (DataContest,Banda,ProgrDato,Call) VALUES "
        "('2024-05-04 00:00:00','  2 m',1,'I1AAA'),('2024-05-04 00:00:00','  2 m',2,'I1BBB'),"
        "('2024-05-04 00:00:00',' 70cm',1,'I1AAA')");
}

// Keeps what was printed after the sheets are done with the printer.
class KeptRecorder : public print::RecordingPrinter {
public:
    // keep must outlive the recorder; the destructor copies the recorded calls into it, so the
    // test can read what was printed after the printer factory's unique_ptr has been destroyed.
    explicit KeptRecorder(print::RecordingPrinter* keep) : keep_(keep) {}
    ~KeptRecorder() override { keep_->calls = calls; }

private:
    print::RecordingPrinter* keep_;
};

// Rows as "cell|cell": dates as stored, Yes/No as -1 and 0.
QStringList rows(const QString& sql)
{
    QStringList out;
    const auto rs = MainDatabase->openSnapshot(sql);
    // Walks the snapshot from its first row to eof, one joined string per row.
    for (; !rs->eof(); rs->moveNext()) {
        QStringList cells;
        for (int i = 0; i < rs->fieldCount(); ++i) {
            const QVariant v = rs->value(i);
            // Each cell is rendered so expected strings read like stored data: date-times as
            // "yyyy-MM-dd HH:mm:ss", booleans as -1 and 0, doubles with 15 significant digits so
            // 144.3 prints as "144.3".
            if (v.typeId() == QMetaType::QDateTime) cells << v.toDateTime().toString("yyyy-MM-dd HH:mm:ss");
            else if (v.typeId() == QMetaType::Bool) cells << (v.toBool() ? "-1" : "0");
            else if (v.typeId() == QMetaType::Double) cells << QString::number(v.toDouble(), 'g', 15);
            else cells << v.toString();
        }
        out << cells.join('|');
    }
    return out;
}

// Ordered by date and band so the expected lists do not depend on insertion order.
QStringList headers() { return rows("SELECT DataContest, Banda, Nome FROM Contest ORDER BY DataContest, Banda"); }

QStringList enabledKeys(Contest* w)
{
    QStringList on;
    for (const QString& k : kRecordKeys)
        if (w->findChild<QAction*>(k)->isEnabled()) on << k;
    return on;
}

// setCurrentIndex alone does not emit activated, so the helper emits it by hand to act as a user
// choice, which is what triggers the band pre-fill. A QVERIFY2 failure returns from this helper
// only; the caller's following checks then fail in turn.
void chooseBand(Contest* w, const QString& band)
{
    const int i = w->Banda->findText(band);
    QVERIFY2(i >= 0, qPrintable(band));
    w->Banda->setCurrentIndex(i);
    emit w->Banda->activated(i);
}

}  // namespace

class TestContestHeader : public QObject {
    Q_OBJECT

    test::Seams seams;
    // Binds to the unique_ptr inside the seams rather than to the object, so it reaches whatever
    // message script install() puts there for each test.
    std::unique_ptr<ui::ScriptedMessages>& messages = seams.messages;

    // showNew makes a new window on every call; several tests rely on that to open two windows on
    // the shared table.
    Contest* open() { return qobject_cast<Contest*>(ui::WindowRegistry::instance().showNew(kinds::Contest)); }

private slots:
    // Runs before each test: a fresh starter folder seeded by seedStation, the clock fixed at
    // kNow, and the contest kinds registered so they can be shown and run from the menu.
    void init()
    {
        seams.install(test::Seams::Options(test::TempProgramFolder::Starter, seedStation, kNow));
        // What the window writes (EDI files) goes to the test's own folder.
        ProgramFolder = seams.folder->path();
        registerContest(ui::Registry::instance());
    }
    // Undoes init in the reverse order: registrations first, then the seams with their folder.
    void cleanup()
    {
        ui::Registry::instance().reset();
        seams.remove();
    }

    // With no header the window opens cleared: today's date, "0" in the name and numeric boxes,
    // Fisso and Singolo chosen, no band, and the record keys off.
    void emptyTableOpensCleared()
    {
        Contest* w = open();
        QCOMPARE(w->windowTitle(), QStringLiteral("Contest"));
        QCOMPARE(w->DataContest->date(), kNow.date());
        QCOMPARE(w->NomeContest->text(), QStringLiteral("0"));
        for (QLineEdit* b : {w->Frequenza, w->Altezza, w->Potenza}) QCOMPARE(b->text(), QStringLiteral("0"));
        QVERIFY(w->Fisso->isChecked());
        QVERIFY(w->Singolo->isChecked());
        QCOMPARE(w->Banda->currentIndex(), -1);
        QCOMPARE(w->Banda->currentText(), QString());
        QCOMPARE(enabledKeys(w), QStringList());
        QVERIFY(!w->isShowing());
    }

    // The window opens on the last header in date and band order, 1 June's Field Day, with every
    // record key on.
    void opensOnTheLastHeader()
    {
        insertContests();
        Contest* w = open();
        QCOMPARE(w->NomeContest->text(), QStringLiteral("Field Day"));
        QCOMPARE(enabledKeys(w), kRecordKeys);
    }

    // Stored values as the boxes show them, Null included.
    void showsStoredValues_data()
    {
        // Each row reaches a header from cmFirst: key cmNext gives the second (70 cm, F and M),
        // cmLast the third. In the "nulls" row Null station and operator kinds show Portatile and
        // Multi, a Null frequency shows "0", and MoltSquare -1 checks Square.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("band");
        QTest::addColumn<bool>("fisso");
        QTest::addColumn<bool>("singolo");
        QTest::addColumn<QString>("frequenza");
        QTest::addColumn<bool>("square");
        QTest::newRow("P and S") << "cmFirst" << k2m << false << true << "144.3" << true;
        QTest::newRow("F and M") << "cmNext" << k70 << true << false << "432.2" << false;
        QTest::newRow("nulls") << "cmLast" << k2m << false << false << "0" << false;
    }
    void showsStoredValues()
    {
        QFETCH(QString, key);
        QFETCH(QString, band);
        QFETCH(bool, fisso);
        QFETCH(bool, singolo);
        QFETCH(QString, frequenza);
        QFETCH(bool, square);
        insertContests();
        Contest* w = open();
        // The window opens on the last header, so cmFirst runs first to make cmNext land on the
        // second one.
        w->buttonClick("cmFirst");
        if (key != "cmFirst") w->buttonClick(key);
        QCOMPARE(w->Banda->currentText(), band);
        QVERIFY(w->Banda->currentIndex() >= 0);
        QCOMPARE(w->Fisso->isChecked(), fisso);
        QCOMPARE(w->Portatile->isChecked(), !fisso);
        QCOMPARE(w->Singolo->isChecked(), singolo);
        QCOMPARE(w->Multi->isChecked(), !singolo);
        QCOMPARE(w->Frequenza->text(), frequenza);
        QCOMPARE(w->Square->isChecked(), square);
        // Showing a band selects it without filling the station data.
        QCOMPARE(w->rememberedBand(), band);
    }

    // Next on the last header and Previous on the first leave the shown header in place rather
    // than clearing it.
    void nextOnLastAndPreviousOnFirstStay()
    {
        insertContests();
        Contest* w = open();
        w->buttonClick("cmNext");
        QCOMPARE(w->NomeContest->text(), QStringLiteral("Field Day"));
        w->buttonClick("cmFirst");
        w->buttonClick("cmPrevious");
        QCOMPARE(w->NomeContest->text(), QStringLiteral("Marconi"));
        w->buttonClick("cmNext");
        QCOMPARE(w->NomeContest->text(), QStringLiteral("Marconi UHF"));
    }

    // A stored band missing from the list leaves the box unselected; Update still writes back the
    // stored " 1 mm" rather than the empty box.
    void bandNotInTheListShowsNoSelection()
    {
        MainDatabase->execute(
            "INSERT INTO Contest (DataContest,Banda,Nome,Call) VALUES ('2024-05-04 00:00:00',' 1 mm','X','IK2XYZ')");
        Contest* w = open();
        QCOMPARE(w->Banda->currentIndex(), -1);
        // An Update keeps the stored band.
        w->NomeContest->setText("Y");
        w->buttonClick("cmUpdate");
        QVERIFY(messages->shown.isEmpty());
        QCOMPARE(headers(), QStringList{"2024-05-04 00:00:00| 1 mm|Y"});
    }

    // The shown frequency goes through the text box and back; 144.3 must come out unchanged with
    // no message.
    void frequencySurvivesShowAndUpdate()
    {
        insertContests();
        Contest* w = open();
        w->buttonClick("cmFirst");
        w->buttonClick("cmUpdate");
        QCOMPARE(rows("SELECT Frequenza FROM Contest WHERE Nome='Marconi'"), QStringList{"144.3"});
        QVERIFY(messages->shown.isEmpty());
    }

    // Insert takes the typed date at midnight, the number at the start of "144.25 MHz", P from
    // Portatile, S from the default Singolo, and the station and rig data filled when 2 m was
    // chosen; Square stays 0 and Exch gives -1.
    void insertStoresTheTypedHeader()
    {
        Contest* w = open();
        w->DataContest->setDate(QDate(2024, 7, 6));
        w->NomeContest->setText("Contest Lazio");
        // chooseBand runs before the frequency is typed, because the pre-fill would overwrite it
        // with the band's 144.3.
        chooseBand(w, k2m);
        w->Frequenza->setText("144.25 MHz");
        w->Portatile->setChecked(true);
        w->Exch->setChecked(true);
        w->buttonClick("cmInsert");
        QVERIFY(messages->shown.isEmpty());
        QCOMPARE(
            rows("SELECT DataContest,Banda,Nome,Frequenza,FissoPortatile,SingoloMulti,Call,Qth,SQth,SProvincia,"
                 "Locator,RTX,Antenna,Potenza,MoltSquare,MoltExch FROM Contest"),
            QStringList{"2024-07-06 00:00:00|  2 m|Contest Lazio|144.25|P|S|IK2XYZ|Milano|Milano|MI|JN45LL|FT-736R|"
                        "9 el. yagi|25|0|-1"});
        QCOMPARE(enabledKeys(w), kRecordKeys);
        QCOMPARE(w->Frequenza->text(), QStringLiteral("144.25 MHz"));  // the fields keep what was typed
    }

    void insertRefusals()
    {
        insertContests();
        Contest* w = open();
        // Clear turns the record keys off; a refused insert must leave them that way.
        w->buttonClick("cmClear");
        // A blank call stores nothing and says nothing.
        w->DataContest->setDate(QDate(2024, 5, 4));
        chooseBand(w, k2m);
        // A call of blanks only counts as blank: nothing is stored and no message shows.
        w->CallContest->setText("  ");
        w->buttonClick("cmInsert");
        QVERIFY(messages->shown.isEmpty());
        QCOMPARE(headers().size(), 3);
        // The same date and band again.
        w->CallContest->setText("IK2XYZ");
        w->NomeContest->setText("Second");
        w->buttonClick("cmInsert");
        // The same date and band as the Marconi header is refused with a critical message; the
        // typed fields stay on screen.
        QCOMPARE(messages->texts(), QStringList{"Qso gia' caricato"});
        QCOMPARE(messages->shown.first().icon, ui::Icon::Critical);
        QCOMPARE(headers().size(), 3);
        QCOMPARE(w->NomeContest->text(), QStringLiteral("Second"));
        QCOMPARE(enabledKeys(w), QStringList());
    }

    // Choosing a band from the list fills the station data (table of cases).
    void bandPrefill()
    {
        Contest* w = open();
        w->Frequenza->setText("1");
        w->RTX->setText("typed");
        chooseBand(w, k2m);
        QCOMPARE(w->CallContest->text(), QStringLiteral("IK2XYZ"));
        QCOMPARE(w->Qra->text(), QStringLiteral("Mario"));
        QCOMPARE(w->Indirizzo->text(), QStringLiteral("Via Roma 1"));
        QCOMPARE(w->SQTH->text(), QStringLiteral("Milano"));
        QCOMPARE(w->SProvincia->text(), QStringLiteral("MI"));
        QCOMPARE(w->Locator->text(), QStringLiteral("JN45LL"));
        QCOMPARE(w->Frequenza->text(), QStringLiteral("144.3"));
        QCOMPARE(w->Potenza->text(), QStringLiteral("25"));
        QCOMPARE(w->RTX->text(), QStringLiteral("FT-736R"));
        QCOMPARE(w->Antenna->text(), QStringLiteral("9 el. yagi"));
        // The same band again fills nothing.
        w->CallContest->setText("I0OTHER");
        // The band already chosen is remembered, so choosing it again keeps the edited call.
        chooseBand(w, k2m);
        QCOMPARE(w->CallContest->text(), QStringLiteral("I0OTHER"));
        // Another band overwrites.
        chooseBand(w, k70);
        QCOMPARE(w->CallContest->text(), QStringLiteral("IK2XYZ"));
        QCOMPARE(w->RTX->text(), QStringLiteral("IC-821"));
        QCOMPARE(w->Frequenza->text(), QStringLiteral("432.2"));
        // A band typed that the band table lacks keeps the rig boxes.
        w->CallContest->setText("I0OTHER");
        // A band typed that the band table lacks, activated with index -1: the station data from
        // the User row still fills the call, but the rig boxes keep the 70 cm values.
        w->Banda->setEditText(" 1 mm");
        emit w->Banda->activated(-1);
        QCOMPARE(w->CallContest->text(), QStringLiteral("IK2XYZ"));
        QCOMPARE(w->RTX->text(), QStringLiteral("IC-821"));
        // After Clear any band fills again.
        w->buttonClick("cmClear");
        QCOMPARE(w->CallContest->text(), QString());
        chooseBand(w, k70);
        QCOMPARE(w->CallContest->text(), QStringLiteral("IK2XYZ"));
    }

    void typedTextIsNoChoice()
    {
        Contest* w = open();
        // Typed text emits no activated signal, so nothing is filled.
        QTest::keyClicks(w->Banda, "  2 m");
        QCOMPARE(w->CallContest->text(), QString());
    }

    // Delete asks first; answering No leaves all three headers.
    void deleteAsksAndTakesOnlyItsQsos()
    {
        insertContests();
        Contest* w = open();
        w->buttonClick("cmFirst");
        messages->answer(ui::Answer::No);
        w->buttonClick("cmDelete");
        QCOMPARE(messages->shown.first().text, QStringLiteral("Confermi l'operazione ?"));
        QCOMPARE(messages->shown.first().title, QStringLiteral("Cancellazione Qso"));
        QCOMPARE(messages->shown.first().buttons, ui::Buttons::YesNo);
        QCOMPARE(headers().size(), 3);
        // The band box edited on screen: the stored band's QSOs go.
        chooseBand(w, k70);
        messages->answer(ui::Answer::Yes);
        w->buttonClick("cmDelete");
        QCOMPARE(headers(),
                 (QStringList{"2024-05-04 00:00:00| 70cm|Marconi UHF", "2024-06-01 00:00:00|  2 m|Field Day"}));
        QCOMPARE(rows("SELECT Banda, ProgrDato FROM [Contest Qso]"), QStringList{" 70cm|1"});
        // The next header shows.
        QCOMPARE(w->NomeContest->text(), QStringLiteral("Marconi UHF"));
        QCOMPARE(enabledKeys(w), kRecordKeys);
    }

    // The window opens on the last header; with no header after it, deleting it shows Marconi UHF,
    // the one before.
    void deletingTheLastShowsTheOneBefore()
    {
        insertContests();
        Contest* w = open();
        messages->answer(ui::Answer::Yes);
        w->buttonClick("cmDelete");
        QCOMPARE(w->NomeContest->text(), QStringLiteral("Marconi UHF"));
    }

    // Deleting the only header leaves the window cleared with the record keys off.
    void deletingTheOnlyHeaderClears()
    {
        MainDatabase->execute(
            "INSERT INTO Contest (DataContest,Banda,Nome,Call) VALUES ('2024-05-04 00:00:00','  2 m','X','IK2XYZ')");
        Contest* w = open();
        messages->answer(ui::Answer::Yes);
        w->buttonClick("cmDelete");
        QCOMPARE(headers(), QStringList());
        QCOMPARE(w->NomeContest->text(), QStringLiteral("0"));
        QCOMPARE(enabledKeys(w), QStringList());
    }

    // A new date or band takes the QSOs along; an existing key changes nothing.
    void rekeyingMovesTheQsos()
    {
        insertContests();
        Contest* w = open();
        w->buttonClick("cmFirst");
        // Moving the Marconi header to 5 May moves its two QSOs to the new date; the 70 cm QSO
        // keeps its date.
        w->DataContest->setDate(QDate(2024, 5, 5));
        w->buttonClick("cmUpdate");
        QVERIFY(messages->shown.isEmpty());
        QCOMPARE(
            rows("SELECT DataContest, Banda, ProgrDato FROM [Contest Qso] ORDER BY Banda, ProgrDato"),
            (QStringList{"2024-05-05 00:00:00|  2 m|1", "2024-05-05 00:00:00|  2 m|2", "2024-05-04 00:00:00| 70cm|1"}));
        // Onto the 70 cm header's key: refused, nothing moves.
        w->DataContest->setDate(QDate(2024, 5, 4));
        chooseBand(w, k70);
        w->buttonClick("cmUpdate");
        QCOMPARE(messages->texts(), QStringList{"Qso gia' caricato"});
        QCOMPARE(headers(), (QStringList{"2024-05-04 00:00:00| 70cm|Marconi UHF", "2024-05-05 00:00:00|  2 m|Marconi",
                                         "2024-06-01 00:00:00|  2 m|Field Day"}));
        QCOMPARE(
            rows("SELECT DataContest, Banda, ProgrDato FROM [Contest Qso] ORDER BY Banda, ProgrDato"),
            (QStringList{"2024-05-05 00:00:00|  2 m|1", "2024-05-05 00:00:00|  2 m|2", "2024-05-04 00:00:00| 70cm|1"}));
    }

    // Each window writes the contest it shows, wherever the shared table stands.
    void twoWindowsOnTwoContests()
    {
        insertContests();
        Contest* a = open();
        a->buttonClick("cmFirst");
        Contest* b = open();
        QCOMPARE(b->NomeContest->text(), QStringLiteral("Field Day"));
        a->Note->setPlainText("note of A");
        a->buttonClick("cmUpdate");
        b->Note->setPlainText("note of B");
        b->buttonClick("cmUpdate");
        // Moving a does not move b: b's Delete still removes Field Day.
        a->buttonClick("cmNext");
        QCOMPARE(a->NomeContest->text(), QStringLiteral("Marconi UHF"));
        QCOMPARE(rows("SELECT Nome, Note FROM Contest ORDER BY DataContest, Banda"),
                 (QStringList{"Marconi|note of A", "Marconi UHF|", "Field Day|note of B"}));
        messages->answer(ui::Answer::Yes);
        b->buttonClick("cmDelete");
        QCOMPARE(headers().size(), 2);
        QCOMPARE(rows("SELECT Nome FROM Contest WHERE Nome='Field Day'"), QStringList());
    }

    void picker()
    {
        insertContests();
        Contest* w = open();
        w->buttonClick("cmClear");
        int shownRows = -1;
        // The modal handler runs in place of showing the picker modally, so the test acts on it
        // before the call returns.
        ui::setModalHandler([&](QWidget* win) {
            auto* p = qobject_cast<ContestSearch*>(win);
            QVERIFY(p);
            QCOMPARE(p->windowTitle(), QStringLiteral("Contest - Ricerca"));
            // One row of field names plus one row for each of the three headers: 4.
            shownRows = p->Spread1->rowCount();
            QCOMPARE(p->cellText(0, 0), QStringLiteral("DataContest"));
            QCOMPARE(p->cellText(0, 1), QStringLiteral("Banda"));
            QCOMPARE(p->hints->hintFor(p->Spread1->viewport()),
                     QStringLiteral("Doppio Click per richiamare i dati del contest"));
            // Emitting cellClicked on row 2 acts as the pick: the picker stores " 2" in its Tag
            // property and hides itself, and the window then shows Marconi UHF at 70 cm on 4 May.
            p->Spread1->cellClicked(2, 0);
            QCOMPARE(p->property("Tag").toString(), QStringLiteral(" 2"));
            QVERIFY(p->isHidden());
        });
        w->buttonClick("cmSearch");
        ui::setModalHandler({});
        QCOMPARE(shownRows, 4);
        QCOMPARE(w->NomeContest->text(), QStringLiteral("Marconi UHF"));
        QCOMPARE(w->Banda->currentText(), k70);
        QCOMPARE(w->DataContest->date(), QDate(2024, 5, 4));
        // The keys stay as Clear left them.
        QCOMPARE(enabledKeys(w), QStringList());
        // The picker is unloaded once used, so each search builds a new one.
        QVERIFY(!ui::WindowRegistry::instance().sharedIfLoaded(kinds::ContestSearch));  // unloaded
    }

    void pickerClosedOrEmptyChangesNothing()
    {
        Contest* w = open();
        w->NomeContest->setText("typed");
        int shownRows = -1;
        ui::setModalHandler([&](QWidget* win) {
            auto* p = qobject_cast<ContestSearch*>(win);
            shownRows = p->Spread1->rowCount();
            // Row 0 holds the field names; clicking it picks nothing.
            p->Spread1->cellClicked(0, 0);  // the header row picks nothing
        });
        w->buttonClick("cmSearch");
        // The second search closes the picker without a pick; neither search may change the typed
        // name.
        ui::setModalHandler([](QWidget* win) { win->close(); });
        w->buttonClick("cmSearch");
        ui::setModalHandler({});
        QCOMPARE(shownRows, 1);
        QCOMPARE(w->NomeContest->text(), QStringLiteral("typed"));
    }

    // With an empty table the picker has only its row of field names; after an insert it shows one
    // more, so it reads the table again on each search.
    void pickerReadsTheTableAfresh()
    {
        Contest* w = open();
        int shownRows = -1;
        ui::setModalHandler([&](QWidget* win) { shownRows = qobject_cast<ContestSearch*>(win)->Spread1->rowCount(); });
        w->buttonClick("cmSearch");
        QCOMPARE(shownRows, 1);
        chooseBand(w, k2m);
        w->buttonClick("cmInsert");
        w->buttonClick("cmSearch");
        ui::setModalHandler({});
        QCOMPARE(shownRows, 2);
    }

    // The hand-over carries what is on screen; each press opens another list.
    void qsoListFromTheScreen()
    {
        insertContests();
        Contest* w = open();
        w->buttonClick("cmFirst");
        // The 70 cm band and the typed locator are on screen only; the hand-over carries them,
        // with the date as dd/MM/yyyy, the stored name and the multiplier boxes as shown.
        chooseBand(w, k70);
        w->Locator->setText("JN61FW");
        w->Exch->setChecked(true);
        w->buttonClick("cmQso");
        QCOMPARE(ContestDate, QStringLiteral("04/05/2024"));
        QCOMPARE(ContestBanda, k70);
        QCOMPARE(ContestNome, QStringLiteral("Marconi"));
        QCOMPARE(ContestLocator, QStringLiteral("JN61FW"));
        QVERIFY(ContestMoltSquare);
        QVERIFY(!ContestMoltCountry);
        QVERIFY(ContestMoltExch);
        // A second press opens another list; each list is filtered to 70 cm and shows the one QSO
        // of 4 May at that band.
        w->buttonClick("cmQso");
        int lists = 0;
        for (QWidget* x : ui::WindowRegistry::instance().loaded())
            if (auto* l = qobject_cast<ContestQso*>(x)) {
                ++lists;
                QCOMPARE(l->contestBanda(), k70);
                QCOMPARE(l->Data1->rowCount(), 1);
            }
        QCOMPARE(lists, 2);
    }

    // Export and print take the header as the window shows it, unsaved
    // edits included.
    void exportAndPrintTakeTheShownHeader()
    {
        insertContests();
        // Field Day gets a QSO so the export and the sheets have a row to write.
        MainDatabase->execute(
            "INSERT INTO [Contest Qso] (DataContest,Banda,ProgrDato,Call,Qrb,Punti) "
            "VALUES ('2024-06-01 00:00:00','  2 m',1,'I1CCC',120,120)");
        Contest* w = open();
        w->NomeContest->setText(QStringLiteral("Field Day bis"));
        print::RecordingPrinter printed;
        QString document;
        // The factory records the document name and returns a KeptRecorder, so the printed lines
        // survive the printer's destruction.
        print::setPrinterFactory([&](const QString&, const QString& doc) {
            document = doc;
            return std::make_unique<KeptRecorder>(&printed);
        });
        w->buttonClick("cmExport");
        // The export file is named after the call and goes into ProgramFolder, the test's own
        // folder set in init.
        QFile edi(QDir(ProgramFolder).filePath(QStringLiteral("IK2XYZ.txt")));
        QVERIFY(edi.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromLatin1(edi.readAll()).contains(QStringLiteral("TName=Field Day bis")));
        w->buttonClick("cmPrint");
        QCOMPARE(document, QStringLiteral("Contest"));
        QVERIFY2(printed.textLines().join(u'\n').contains(QStringLiteral("Field Day bis")),
                 qPrintable(printed.textLines().join(u'\n')));
    }

    // Every toolbar key from the keyboard, whichever kind of field has the
    // focus: no field may swallow a key's shortcut.
    void toolbarKeysFromTheKeyboard_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("cmInsert") << "cmInsert" << QKeySequence(Qt::CTRL | Qt::Key_I);
        QTest::newRow("cmUpdate") << "cmUpdate" << QKeySequence(Qt::CTRL | Qt::Key_S);
        QTest::newRow("cmDelete") << "cmDelete" << QKeySequence(Qt::CTRL | Qt::Key_D);
        QTest::newRow("cmFirst") << "cmFirst" << QKeySequence(Qt::ALT | Qt::Key_Home);
        QTest::newRow("cmPrevious") << "cmPrevious" << QKeySequence(Qt::ALT | Qt::Key_PageUp);
        QTest::newRow("cmNext") << "cmNext" << QKeySequence(Qt::ALT | Qt::Key_PageDown);
        QTest::newRow("cmLast") << "cmLast" << QKeySequence(Qt::ALT | Qt::Key_End);
        QTest::newRow("cmQso") << "cmQso" << QKeySequence(Qt::CTRL | Qt::Key_L);
        QTest::newRow("cmSearch") << "cmSearch" << QKeySequence(Qt::CTRL | Qt::Key_F);
        QTest::newRow("cmClear") << "cmClear" << QKeySequence(Qt::CTRL | Qt::Key_N);
        QTest::newRow("cmExport") << "cmExport" << QKeySequence(Qt::CTRL | Qt::Key_E);
        QTest::newRow("cmPrint") << "cmPrint" << QKeySequence(Qt::CTRL | Qt::Key_P);
        QTest::newRow("cmHelp") << "cmHelp" << QKeySequence(Qt::Key_F1);
        QTest::newRow("cmExit") << "cmExit" << QKeySequence(Qt::CTRL | Qt::Key_W);
    }
    void toolbarKeysFromTheKeyboard()
    {
        QFETCH(QString, key);
        QFETCH(QKeySequence, keys);
        insertContests();
        // Print and Search need a printer and a modal handler; the handler closes the picker at
        // once so Ctrl+F returns.
        print::setPrinterFactory(
            [](const QString&, const QString&) { return std::make_unique<print::RecordingPrinter>(); });
        ui::setModalHandler([](QWidget* win) { win->close(); });
        QPointer<Contest> w = test::showNewActive<Contest>(kinds::Contest);
        QAction* action = w->findChild<QAction*>(key);
        QSignalSpy triggered(action, &QAction::triggered);
        // Delete is answered No: the header stays for the next press.
        for (int i = 0; i < 6; ++i) messages->answer(ui::Answer::No);
        // One field of each kind: line edit, plain text, date, combo box, radio button and check
        // box.
        const QList<QWidget*> fields = {w->CallContest, w->Note, w->DataContest, w->Banda, w->Fisso, w->Square};
        for (QWidget* field : fields) {
            // The QPointer turns null if the window is deleted; after Exit the loop stops at the
            // first field that can no longer be focused.
            if (!w || !w->isVisible()) break;
            test::activate(w);
            field->setFocus(Qt::TabFocusReason);
            QTest::keySequence(field, keys);
            // Each press must trigger the action exactly once more, so the count after the field
            // at index i is i + 1.
            QVERIFY2(triggered.count() == fields.indexOf(field) + 1, qPrintable(field->objectName()));
        }
        if (key == "cmExit") QVERIFY(!w || !w->isVisible());
        ui::setModalHandler({});
    }

    // The band box by keyboard: typing finds a band whatever the blanks that
    // begin its name; Tab then takes it, with its station data, and the band
    // is stored as the list holds it.
    void bandByKeyboard_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("band");
        QTest::addColumn<QString>("frequency");
        // Typing finds the first band whose name, blanks skipped, starts with the typed text: "6"
        // finds "  6 m" before any 6 cm band. The frequency is what the pre-fill must give for
        // that band.
        QTest::newRow("2") << "2" << k2m << "144.3";
        QTest::newRow("70") << "70" << k70 << "432.2";
        QTest::newRow("20") << "20"
                            << " 20 m"
                            << "14.2";
        QTest::newRow("6 before 6cm") << "6"
                                      << "  6 m"
                                      << "50.15";
        QTest::newRow("23c") << "23c"
                             << " 23cm"
                             << "1296.2";
    }
    void bandByKeyboard()
    {
        QFETCH(QString, typed);
        QFETCH(QString, band);
        QFETCH(QString, frequency);
        Contest* w = test::showNewActive<Contest>(kinds::Contest);
        w->Banda->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(QApplication::focusWidget(), typed);
        QCOMPARE(w->Banda->currentText(), band);
        // Typing only finds the band; the station data are not filled until it is taken.
        QCOMPARE(w->CallContest->text(), QString());  // found, not yet taken
        // Tab takes the found band, fills the station data and moves on to the frequency box.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w->Frequenza);
        QCOMPARE(w->Banda->currentIndex(), w->Banda->findText(band));
        QCOMPARE(w->Frequenza->text(), frequency);
        QCOMPARE(w->CallContest->text(), QStringLiteral("IK2XYZ"));
        QTest::keySequence(QApplication::focusWidget(), QKeySequence(Qt::CTRL | Qt::Key_I));
        QCOMPARE(rows("SELECT Banda FROM Contest"), QStringList{band});
    }

    // The date box by keyboard: the digits fill day, month and year in turn,
    // and Tab leaves the box (Shift+Tab comes back) rather than walking its parts.
    void dateByKeyboard()
    {
        Contest* w = test::showNewActive<Contest>(kinds::Contest);
        QCOMPARE(QApplication::focusWidget(), w->DataContest);
        // The digits fill day, month and year in turn: "29062024" is 29 June 2024.
        QTest::keyClicks(QApplication::focusWidget(), "29062024");
        QCOMPARE(w->DataContest->date(), QDate(2024, 6, 29));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w->NomeContest);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), w->DataContest);
        // A second Shift+Tab leaves the date box backwards instead of stepping into its day part.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QVERIFY(QApplication::focusWidget() != w->DataContest);
    }

    // The picker by keyboard: it opens on the first contest, the arrows move,
    // Enter picks as a click does (the row of field names picks nothing), and
    // Escape closes it picking nothing. Tab and Shift+Tab leave the grid,
    // its only field: the cell stays; "cell" is the current cell before an
    // Escape closes the picker.
    void pickerByKeyboard_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("shown");  // the name in the header afterwards
        QTest::addColumn<QString>("cell");
        // The picker opens on the first contest's row, so Enter picks Marconi; two Downs reach
        // Field Day.
        QTest::newRow("Enter") << QList<int>{Qt::Key_Return} << "Marconi"
                               << "";
        QTest::newRow("Down, Down, Enter") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Enter} << "Field Day"
                                           << "";
        // Up from the first contest reaches the row of field names, where Return picks nothing.
        QTest::newRow("field names") << QList<int>{Qt::Key_Up, Qt::Key_Return} << "typed"
                                     << "";
        QTest::newRow("Escape") << QList<int>{Qt::Key_Down, Qt::Key_Escape} << "typed"
                                << "";
        // Tab leaves the grid with the picker still open; the current cell, given as "row,col", is
        // checked before Escape closes it.
        QTest::newRow("Down, Right, Tab") << QList<int>{Qt::Key_Down, Qt::Key_Right, Qt::Key_Tab} << "typed"
                                          << "2,1";
        QTest::newRow("Shift+Tab") << QList<int>{Qt::Key_Backtab} << "typed"
                                   << "1,0";
    }
    void pickerByKeyboard()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, shown);
        QFETCH(QString, cell);
        insertContests();
        Contest* w = test::showNewActive<Contest>(kinds::Contest);
        w->buttonClick("cmClear");
        w->NomeContest->setText("typed");
        bool opened = false;
        // The handler shows and activates the picker itself so key presses reach the grid, which
        // must hold the focus.
        ui::setModalHandler([&](QWidget* win) {
            opened = true;
            QPointer<QWidget> picker = win;
            win->show();
            test::activate(win);
            QVERIFY(qobject_cast<QTableWidget*>(QApplication::focusWidget()));
            for (int key : keys)
                if (picker && picker->isVisible()) QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            if (!cell.isEmpty()) {
                QCOMPARE(test::currentCell(), cell);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            }
            QVERIFY(!picker || !picker->isVisible());
        });
        test::activate(w);
        // Ctrl+F from the name field opens the picker; the name afterwards shows whether a pick
        // happened.
        QTest::keySequence(w->NomeContest, QKeySequence(Qt::CTRL | Qt::Key_F));
        ui::setModalHandler({});
        QVERIFY(opened);
        QCOMPARE(w->NomeContest->text(), shown);
    }

    // The shipped logo, found whatever the case of its name, is the picture
    // the sheets print; without the file there is none.
    void logoForTheSheets()
    {
        ProgramFolder = seams.folder->path();
        // With no logo file in the program folder the window's logo is an empty pixmap.
        QVERIFY(open()->Logo->pixmap().isNull());
        // The logo is copied under an upper-case name, so it must still be found whatever the
        // case.
        QVERIFY(QFile::copy(VESK_RESOURCES_DIR "/Logo.bmp", seams.folder->file("LOGO.BMP")));
        const QPixmap logo = open()->Logo->pixmap();
        QCOMPARE(logo.size(), QSize(42, 100));
        QCOMPARE(logo.toImage().pixelColor(0, 0), QColor(Qt::white));
    }

    void faceAndHints()
    {
        Contest* w = open();
        // The tool tip names the key's shortcut.
        const QMap<QString, QString> tips = {{"cmInsert", "Insert qso (Ctrl+I)"},
                                             {"cmUpdate", "Update qso (Ctrl+S)"},
                                             {"cmDelete", "Delete qso (Ctrl+D)"},
                                             {"cmFirst", "First qso (Alt+Home)"},
                                             {"cmPrevious", "Previous qso (Alt+PgUp)"},
                                             {"cmNext", "Next qso (Alt+PgDown)"},
                                             {"cmLast", "Last qso (Alt+End)"},
                                             {"cmQso", "Qso details (Ctrl+L)"},
                                             {"cmSearch", "Search (Ctrl+F)"},
                                             {"cmClear", "Clear fields (Ctrl+N)"},
                                             {"cmExport", "Export log in STD format (Ctrl+E)"},
                                             {"cmPrint", "Print log (Ctrl+P)"},
                                             {"cmHelp", "Help (F1)"},
                                             {"cmExit", "Exit (Ctrl+W)"}};
        // The toolbar holds exactly the fourteen actions listed, and each tool tip names its
        // shortcut.
        QCOMPARE(w->Toolbar1->actions().size(), tips.size());
        for (auto t = tips.begin(); t != tips.end(); ++t)
            QCOMPARE(w->findChild<QAction*>(t.key())->toolTip(), t.value());
        QCOMPARE(w->hints->hintFor(w->Exch),
                 QStringLiteral("Moltiplicatore definito di volta in volta (es. Provincia), da indicare nel campo note "
                                "del Qso [Exch=MI]"));
        // Moltiplicatori has no status hint.
        QCOMPARE(w->hints->hintFor(w->Moltiplicatori), QString());
        // Typed letters of call and locator come out in capitals.
        test::typeInto(w->CallContest, "ik2xyz");
        test::typeInto(w->Locator, "jn45ll");
        QCOMPARE(w->CallContest->text(), QStringLiteral("IK2XYZ"));
        QCOMPARE(w->Locator->text(), QStringLiteral("JN45LL"));
        // Every line edit must have a label naming it as buddy; the line edits inside the date box
        // and the band box are skipped.
        for (QLineEdit* b : w->findChildren<QLineEdit*>()) {
            if (qobject_cast<QAbstractSpinBox*>(b->parent()) || qobject_cast<QComboBox*>(b->parent())) continue;
            bool labelled = false;
            for (QLabel* l : w->findChildren<QLabel*>()) labelled |= l->buddy() == b;
            QVERIFY2(labelled, qPrintable(b->objectName()));
        }
        RecordingHelp help;
        // A recording help dialog takes the help request; the test checks the one topic the key
        // shows, then unhooks it.
        HelpDialog = &help;
        w->buttonClick("cmHelp");
        QCOMPARE(help.shown, QList<int>{3});
        HelpDialog = nullptr;
    }

    void menuDesktopAndOpenFlag()
    {
        auto& windows = ui::WindowRegistry::instance();
        QVERIFY(!ContestOpen);
        // Each run of cmContest opens another window, and the open flag is set while one is
        // loaded.
        QVERIFY(ui::Registry::instance().run("cmContest"));
        QVERIFY(ui::Registry::instance().run("cmContest"));
        QCOMPARE(windows.loaded().size(), 2);
        QVERIFY(ContestOpen);
        const auto codes = ui::Registry::instance().desktopCodes();
        // The desktop code "CONTE" must map to the contest window kind.
        QVERIFY(std::any_of(codes.begin(), codes.end(),
                            [](const ui::DesktopCode& c) { return c.code == "CONTE" && c.kind == kinds::Contest; }));
        // showShared gives the same window on a second call, adding only one to the two windows
        // already loaded.
        QWidget* shared = windows.showShared(kinds::Contest);
        QCOMPARE(windows.showShared(kinds::Contest), shared);
        QCOMPARE(windows.loaded().size(), 3);
        windows.loaded().first()->close();
        QVERIFY(!ContestOpen);
    }
};

VESK_TEST_MAIN(TestContestHeader)
#include "tst_contestheader.moc"
