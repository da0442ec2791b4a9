// The award windows driven offscreen: the grouping of the locator-field
// window on a small log, its captions and counts, the show-QSOs and map
// requests, a statement the engine refuses and the statistics menu item.
#include "common/Routines.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Registry.h"
#include "platform/ui/Triggers.h"
#include "platform/ui/WindowRegistry.h"
#include "stats/AwardWindow.h"
#include "stats/Registration.h"
#include "stats/StatSel.h"
#include "support/FieldNames.h"
#include "support/GridKeys.h"
#include "support/KeyScript.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"
#include "ui_StatSel.h"

#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

using namespace vesk;

namespace {

// Fixed clock handed to the seams in init. The map triggers expected below end in its time part
// (for example "FIELD12:34:56"), and the Log window's caption is compared with FieldText(kNow), so
// every test depends on this single value.
const QDateTime kNow(QDate(2024, 5, 10), QTime(12, 34, 56));

using Qso = QPair<QString, int>;  // locator, QslRicevuta
using QsoList = QList<Qso>;

// Inserts one Log row per pair, numbering them from 1 on each call. The day digit is n % 9 + 1, so
// the first QSO gets day 2 and the ninth gets day 1, which keeps a single-digit day. Calls restart
// at IK2A1 on each call, so two calls in one test repeat calls. The default band has two leading
// spaces so that it matches the "WHERE Banda='  2 m'" selections used below.
void insertQsos(const QsoList& qsos, const QString& banda = QStringLiteral("  2 m"))
{
    int n = 0;
    for (const auto& [locator, qsl] : qsos) {
        ++n;
        // The two-argument arg fills %3 and %4 together, after the earlier calls have filled %1
        // and %2. An empty locator becomes '', which the windows leave out through Locator<>''. A
        // QslRicevuta of -1 is what the expected rows show as confirmed (green); 0 is worked only.
        MainDatabase->execute(QStringLiteral("INSERT INTO Log (DataQso,Call,Banda,Locator,QslRicevuta) VALUES "
                                             "('2024-01-0%1 10:00:00','IK2A%2','%3','%4',%5)")
                                  .arg(n % 9 + 1)
                                  .arg(n)
                                  .arg(banda, locator)
                                  .arg(qsl));
    }
}

// The grid as "cell|cell" per row after the header, green rows marked "+".
QStringList gridRows(const AwardWindow* w)
{
    // Row 0 of the model is the header row, so the loop starts at 1. Cells are upper-cased, so a
    // key stored as "jn" or "Jn" compares as "JN". Only column 0's background decides the mark,
    // and only the exact colour (0,255,0) counts. For example, a row holding "Jn" and "Confermato"
    // on green gives "JN|CONFERMATO+".
    QStringList out;
    const auto* m = w->model();
    for (int r = 1; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c) cells << m->index(r, c).data().toString().toUpper();
        const bool green = m->index(r, 0).data(Qt::BackgroundRole).value<QBrush>().color() == QColor(0, 255, 0);
        out << cells.join('|') + (green ? "+" : "");
    }
    return out;
}

// A menu caption as the menu shows it, without its access-key mark.
QString menuCaption(const QAction* a) { return QString(a->text()).remove(QLatin1Char('&')); }

// SelectionFilter is set before showNew because fieldFilter shows that the window takes its filter
// from this global when it opens and keeps it afterwards. The qobject_cast yields null if the
// registered kind does not build an AwardWindow, which the callers' QVERIFY(w) catches.
AwardWindow* openField(const QString& selection = QString())
{
    SelectionFilter = selection;
    return qobject_cast<AwardWindow*>(ui::WindowRegistry::instance().showNew(kinds::SField));
}

// One QSO on 2 m: columns and their values as SQL.
void qso(const QString& columns, const QString& values)
{
    // The counter is static, so it keeps counting across every test and data row of the run. Each
    // call therefore gets a distinct call sign such as "X7X" and a minute of n % 60, padded to two
    // digits (n = 7 gives 10:07:00). The caller supplies the remaining columns and their SQL
    // values, including quotes.
    static int n = 0;
    ++n;
    MainDatabase->execute(QStringLiteral("INSERT INTO Log (DataQso,Call,Banda,") + columns +
                              QStringLiteral(") VALUES ('2024-01-01 10:%1:00','X%2X','  2 m',")
                                  .arg(n % 60, 2, 10, QLatin1Char('0'))
                                  .arg(n) +
                              values + ")",
                          true);
}

// Like openField, but for any kind. ListAll is also set first; the countries and provinces rows
// use 1 to ask for the full list, with the entries never worked shown in red.
AwardWindow* openKind(const QString& kind, const QString& selection = QString(), int listAll = 0)
{
    SelectionFilter = selection;
    ListAll = qint16(listAll);
    return qobject_cast<AwardWindow*>(ui::WindowRegistry::instance().showNew(kind));
}

// Rows of a red grid: "+" confirmed (green), "w" worked (white), "r" never worked (red).
QStringList colouredRows(const AwardWindow* w, int columns)
{
    // Unlike gridRows, this compares cells with their own case and only the first `columns`
    // columns, leaving out the flag columns of the country grid. Any background that is neither
    // the green nor white is marked "r", so a missing brush also counts as red.
    QStringList out;
    const auto* m = w->model();
    for (int r = 1; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < columns; ++c) cells << m->index(r, c).data().toString();
        const QColor colour = m->index(r, 0).data(Qt::BackgroundRole).value<QBrush>().color();
        out << cells.join('|') + (colour == QColor(0, 255, 0) ? "+" : colour == Qt::white ? "w" : "r");
    }
    return out;
}

}  // namespace

// Each test runs between init and cleanup, so every data row starts with fresh seams, a fresh
// temporary program folder and the fixed clock. messages refers to the seams' member, so it always
// reads the message script of the seams currently installed.
class TestAward : public QObject {
    Q_OBJECT

    test::Seams seams;
    std::unique_ptr<ui::ScriptedMessages>& messages = seams.messages;

private slots:
    // Registers the award window kinds and a Log kind so that a double click or Enter has a Log
    // window to open. The tests check LogWindow becoming non-null as the sign that the QSOs were
    // listed.
    void init()
    {
        seams.install(test::Seams::Options(test::TempProgramFolder::Starter, {}, kNow));
        registerAwardWindows();
        ui::WindowRegistry::instance().registerKind(kinds::Log, test::makeLogStandIn);
    }
    // Undoes init in reverse order: first the registry, then the seams that init installed.
    void cleanup()
    {
        ui::Registry::instance().reset();
        seams.remove();
    }

    // Each row gives the QSOs, the expected grid rows and the caption. A field is the first two
    // characters of the locator, and it is confirmed if any of its QSOs is, whatever their order.
    // In "fields in order", KN, JN, IO, JN and KN, with IO and KN confirmed, give three sorted
    // fields, two of them confirmed, hence "2 confermati su 3".
    void fieldGrouping_data()
    {
        QTest::addColumn<QsoList>("qsos");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("caption");
        QTest::newRow("no QSO") << QsoList{} << QStringList{} << "Fields - 0 confermati su 0";
        QTest::newRow("confirmed first") << QsoList{{"JN45AA", -1}, {"JN45BB", 0}, {"JN55CC", 0}}
                                         << QStringList{"JN|CONFERMATO+"} << "Fields - 1 confermati su 1";
        QTest::newRow("confirmed last") << QsoList{{"JN45AA", 0}, {"JN55BB", 0}, {"JN45CC", -1}}
                                        << QStringList{"JN|CONFERMATO+"} << "Fields - 1 confermati su 1";
        QTest::newRow("never confirmed") << QsoList{{"JN45AA", 0}, {"JN55BB", 0}} << QStringList{"JN|"}
                                         << "Fields - 0 confermati su 1";
        QTest::newRow("empty locators left out")
            << QsoList{{"", -1}, {"JO20AA", 0}, {"", 0}} << QStringList{"JO|"} << "Fields - 0 confermati su 1";
        QTest::newRow("mixed case is one field")
            << QsoList{{"jn45aa", 0}, {"JN45BB", -1}, {"Jn55cc", 0}, {"io91aa", 0}}
            << QStringList{"IO|", "JN|CONFERMATO+"} << "Fields - 1 confermati su 2";
        QTest::newRow("fields in order")
            << QsoList{{"KN05AA", 0}, {"JN45AA", 0}, {"IO91AA", -1}, {"JN45BB", 0}, {"KN05BB", -1}}
            << QStringList{"IO|CONFERMATO+", "JN|", "KN|CONFERMATO+"} << "Fields - 2 confermati su 3";
    }
    // workedCount must equal the number of grid rows below the header. The empty message list
    // shows that a plain log raises no dialog.
    void fieldGrouping()
    {
        QFETCH(QsoList, qsos);
        QFETCH(QStringList, rows);
        QFETCH(QString, caption);
        insertQsos(qsos);
        AwardWindow* w = openField();
        QVERIFY(w);
        QCOMPARE(gridRows(w), rows);
        QCOMPARE(w->windowTitle(), caption);
        // The header texts are read from row 0 of the model itself, not from a header view. This
        // is why the helpers skip row 0.
        QCOMPARE(w->model()->index(0, 0).data().toString(), QStringLiteral("Square"));
        QCOMPARE(w->model()->index(0, 1).data().toString(), QStringLiteral("Qsl"));
        QCOMPARE(w->workedCount(), rows.size());
        QVERIFY(messages->shown.isEmpty());
    }

    // Arrowing through an entity's row the screen reader gives each cell the
    // heading shown above it (row 0), and no row heading: the grid shows none.
    void cellsHeadedAsShown()
    {
        // Two QSOs give rows 1 (IO) and 2 (JN). cellHeaders is expected to return the column
        // heading followed by an empty row heading after the "|".
        insertQsos({{"JN45LL", -1}, {"IO91AA", 0}});
        AwardWindow* w = openField();
        QVERIFY(w);
        QCOMPARE(test::cellHeaders(w->Spread1, 1, 0), QString("Square|"));
        QCOMPARE(test::cellHeaders(w->Spread1, 2, 1), QString("Qsl|"));
        test::verifyWhatAReaderHears(w);
    }

    // The selection narrows the grouping; the window keeps its filter after
    // SelectionFilter changes.
    void fieldFilter_data()
    {
        // The expected Filtro is the selection followed by " AND Locator<>''", or "WHERE
        // Locator<>''" alone when the selection is empty. The 70 cm row keeps only IO, the one
        // field on that band.
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("whole log") << ""
                                   << "WHERE Locator<>''" << QStringList{"IO|", "JN|CONFERMATO+"};
        QTest::newRow("one band") << "WHERE Banda=' 70cm'"
                                  << "WHERE Banda=' 70cm' AND Locator<>''" << QStringList{"IO|"};
    }
    void fieldFilter()
    {
        QFETCH(QString, selection);
        QFETCH(QString, filtro);
        QFETCH(QStringList, rows);
        // Two JN QSOs on 2 m, one of them confirmed, and an IO QSO on 70 cm. The whole log
        // therefore shows IO unconfirmed and JN confirmed.
        insertQsos({{"JN45AA", -1}, {"JN45BB", 0}});
        insertQsos({{"IO91AA", 0}}, QStringLiteral(" 70cm"));
        AwardWindow* w = openField(selection);
        QCOMPARE(w->Filtro, filtro);
        QCOMPARE(gridRows(w), rows);
        // Changing the global after the window has opened must leave the window's own filter as it
        // was.
        SelectionFilter = QStringLiteral("WHERE Banda='6 m'");
        QCOMPARE(w->Filtro, filtro);
    }

    // The 70 cm JN45CC falls outside the 2 m selection. The grid therefore holds IO in row 1 and
    // JN in row 2, and the double click on row 2 must build a statement whose condition is the
    // field's two characters.
    void doubleClickListsTheField()
    {
        insertQsos({{"JN45AA", -1}, {"IO91AA", 0}, {"JN55BB", 0}});
        insertQsos({{"JN45CC", 0}}, QStringLiteral(" 70cm"));
        AwardWindow* w = openField(QStringLiteral("WHERE Banda='  2 m'"));
        QVERIFY(!LogWindow);
        QCOMPARE(gridRows(w), (QStringList{"IO|", "JN|CONFERMATO+"}));
        // A single click comes before the double click, and both are aimed at the centre of the JN
        // row's first cell.
        const QRect cell = w->Spread1->visualRect(w->model()->index(2, 0));
        QTest::mouseClick(w->Spread1->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(w->Spread1->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(LogWindow);
        QCOMPARE(ShowQsosRequest->caption(), FieldText(kNow));
        QCOMPARE(SelectionFilter,
                 QStringLiteral("Select * from Log WHERE Banda='  2 m' AND Locator<>'' And left(Locator,2)= 'JN'"));
        // The statement runs and finds the field's QSOs of the selection.
        auto rs = MainDatabase->openSnapshot(SelectionFilter);
        rs->moveLast();
        QCOMPARE(rs->recordCount(), 2L);

        // Within the same second the trigger does not fire again.
        QSignalSpy fired(ShowQsosRequest.data(), &ui::TriggerLabel::changed);
        // The clock is fixed at kNow, so this second double click falls in the same second as the
        // first. The spy must therefore see no change on the trigger label.
        w->gridDoubleClick(1);
        QCOMPARE(fired.count(), 0);
    }

    // Double clicks that hit no entity: the header row, row 5 of a grid with one entity row, and
    // row 0 of a grid without QSOs.
    void doubleClickOutsideEntities_data()
    {
        QTest::addColumn<bool>("withQsos");
        QTest::addColumn<int>("row");
        QTest::newRow("header") << true << 0;
        QTest::newRow("below the rows") << true << 5;
        QTest::newRow("empty grid") << false << 0;
    }
    // Both the direct call and a real mouse double click on the header cell are tried. Neither may
    // open the Log window, change the empty SelectionFilter that openField set, or end the program
    // (seams.ended stays 0).
    void doubleClickOutsideEntities()
    {
        QFETCH(bool, withQsos);
        QFETCH(int, row);
        if (withQsos) insertQsos({{"JN45AA", -1}});
        AwardWindow* w = openField();
        w->gridDoubleClick(row);
        const QRect cell = w->Spread1->visualRect(w->model()->index(0, 0));
        QTest::mouseClick(w->Spread1->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(w->Spread1->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(!LogWindow);
        QCOMPARE(SelectionFilter, QString());
        QCOMPARE(seams.ended, 0);
    }

    // The main window's trigger is a local QLineEdit that is reached through the global
    // MapRequest. Triggering the map must write the kind's tag followed by the clock's time,
    // choose the map picture, bring MapPointerX back from 55 to 0 and leave the window's filter in
    // SelectionFilter, with exactly one textChanged signal.
    void mapRequest()
    {
        insertQsos({{"JN45AA", -1}});
        QLineEdit trigger;
        MapRequest = &trigger;
        QSignalSpy sent(&trigger, &QLineEdit::textChanged);
        AwardWindow* w = openField(QStringLiteral("WHERE Banda='  2 m'"));
        QVERIFY(w->cmMappa);
        QCOMPARE(menuCaption(w->cmMappa), QStringLiteral("Mappa del mondo"));
        MapPointerX = 55;
        w->cmMappa->trigger();
        QCOMPARE(trigger.text(), QStringLiteral("FIELD12:34:56"));
        QCOMPARE(MapImage, QStringLiteral("fieldmap.jpg"));
        QCOMPARE(MapPointerX, 0);
        QCOMPARE(SelectionFilter, w->Filtro);
        QCOMPARE(sent.count(), 1);
        // Cleared because the QLineEdit is destroyed when the test returns.
        MapRequest = nullptr;
    }

    // One statement names a column the Log does not have; the other holds a date mask that was
    // only partly typed.
    void refusedStatement_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::newRow("unknown field") << "WHERE Nonesiste='x'";
        QTest::newRow("date typed in part") << "WHERE DateValue(DataQso)>=DateValue('1_/__/____')";
    }
    // A refused statement must not end the program or close the window. The window shows only its
    // header row and a caption with zero counts, and it raises exactly one message. A double click
    // on row 1 then finds no entity and opens no Log window.
    void refusedStatement()
    {
        QFETCH(QString, selection);
        insertQsos({{"JN45AA", -1}});
        AwardWindow* w = openField(selection);
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(seams.ended, 0);
        QCOMPARE(w->model()->rowCount(), 1);
        QCOMPARE(w->windowTitle(), QStringLiteral("Fields - 0 confermati su 0"));
        QCOMPARE(messages->shown.size(), 1);
        QVERIFY(messages->shown[0].text.startsWith(QStringLiteral("Impossibile applicare la selezione")));
        // The message must be longer than its prefix with the colon and newline, so some reason
        // follows the prefix.
        QVERIFY(messages->shown[0].text.size() > QStringLiteral("Impossibile applicare la selezione:\n").size());
        w->gridDoubleClick(1);
        QVERIFY(!LogWindow);
    }

    // The continent values show the rules of the grouping. "eu" and "EU" form one key, confirmed
    // through F1AAA. NA is worked only. The confirmed QSO with an empty continent is left out by
    // Continente<>''. AF is on 70 cm and falls outside the band selection. The result is "1
    // confermati su 2".
    void continentGrouping()
    {
        MainDatabase->execute(QStringLiteral(
            "INSERT INTO Log (DataQso,Call,Banda,Continente,QslRicevuta) VALUES "
            "('2024-01-01 10:00:00','IK2AAA','  2 m','eu',0),('2024-01-02 10:00:00','F1AAA','  2 m','EU',-1),"
            "('2024-01-03 10:00:00','K1AAA','  2 m','NA',0),('2024-01-04 10:00:00','VK1AA','  2 m','',-1),"
            "('2024-01-05 10:00:00','ZS1AA',' 70cm','AF',-1)"));
        SelectionFilter = QStringLiteral("WHERE Banda='  2 m'");
        auto* w = qobject_cast<AwardWindow*>(ui::WindowRegistry::instance().showNew(kinds::SContinenti));
        QVERIFY(w);
        QCOMPARE(w->Filtro, QStringLiteral("WHERE Banda='  2 m' AND Continente<>''"));
        QCOMPARE(gridRows(w), (QStringList{"EU|CONFERMATO+", "NA|"}));
        QCOMPARE(w->model()->index(0, 0).data().toString(), QStringLiteral("Continente"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Continenti - 1 confermati su 2"));
        // The continents window has no map command.
        QVERIFY(!w->cmMappa);

        // Row 2 is NA. The key is compared for equality here, not through left() as for fields.
        w->gridDoubleClick(2);
        QVERIFY(LogWindow);
        QCOMPARE(ShowQsosRequest->caption(), FieldText(kNow));
        QCOMPARE(SelectionFilter,
                 QStringLiteral("Select * from Log WHERE Banda='  2 m' AND Continente<>'' And Continente='NA'"));
    }

    // Each window's condition added to an empty and to a given selection.
    void filters_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("filtro");
        const QString band = QStringLiteral("WHERE Banda='  2 m'");
        QTest::newRow("continents") << kinds::SContinenti << ""
                                    << "WHERE Continente<>''";
        QTest::newRow("continents, band") << kinds::SContinenti << band << band + " AND Continente<>''";
        QTest::newRow("squares") << kinds::SSQuare << ""
                                 << "WHERE Locator<>''";
        QTest::newRow("zones") << kinds::SZone << ""
                               << "WHERE [Zona CQ]<>0";
        QTest::newRow("zones, band") << kinds::SZone << band << band + " AND [Zona CQ]<>0";
        QTest::newRow("prefixes") << kinds::SPrefissi << ""
                                  << "WHERE Prefisso<>''";
        QTest::newRow("countries") << kinds::SCountry << ""
                                   << "WHERE Country<>''";
        QTest::newRow("provinces") << kinds::SProvincie << "WHERE Country='I'"
                                   << "WHERE Country='I' AND Provincia<>''";
        QTest::newRow("notes") << kinds::SNote << "WHERE Note LIKE '*IOTA*'"
                               << "WHERE Note LIKE '*IOTA*'";
    }
    void filters()
    {
        QFETCH(QString, kind);
        QFETCH(QString, selection);
        QFETCH(QString, filtro);
        AwardWindow* w = openKind(kind, selection);
        QVERIFY(w);
        QCOMPARE(w->Filtro, filtro);
        QVERIFY(messages->shown.isEmpty());
    }

    // Zones: numbers without blanks, zone 0 left out, the feminine texts; the
    // double click compares the number; the header row and an empty grid do nothing.
    void zones()
    {
        qso("[Zona CQ],QslRicevuta", "15,0");
        qso("[Zona CQ],QslRicevuta", "14,0");
        qso("[Zona CQ],QslRicevuta", "14,-1");
        qso("[Zona CQ],QslRicevuta", "0,-1");
        qso("[Zona CQ],QslRicevuta", "5,0");
        AwardWindow* w = openKind(kinds::SZone);
        QCOMPARE(gridRows(w), (QStringList{"5|", "14|CONFERMATA+", "15|"}));
        QCOMPARE(w->windowTitle(), QStringLiteral("Zone - 1 confermate su 3"));
        QCOMPARE(w->model()->index(0, 0).data().toString(), QStringLiteral("Zona"));
        w->gridDoubleClick(0);
        QVERIFY(!LogWindow);
        w->gridDoubleClick(2);
        // Row 2 is zone 14. The number goes into the statement without quotes. The direct count on
        // the database file confirms that the statement's zone holds the two QSOs inserted for it.
        QCOMPARE(SelectionFilter, QStringLiteral("Select * from Log WHERE [Zona CQ]<>0 And [Zona CQ]= 14"));
        QCOMPARE(test::fileRows(MainDatabase->path(), "SELECT count(*) FROM Log WHERE \"Zona CQ\"=14").value(0),
                 QStringLiteral("2"));

        // A band with no QSOs gives a window with zero counts. After the global is cleared, a
        // double click on row 1, below its header, must leave it empty.
        AwardWindow* empty = openKind(kinds::SZone, QStringLiteral("WHERE Banda='none'"));
        QCOMPARE(empty->windowTitle(), QStringLiteral("Zone - 0 confermate su 0"));
        SelectionFilter.clear();
        empty->gridDoubleClick(1);
        QVERIFY(SelectionFilter.isEmpty());
    }

    // Squares: the first four characters; a shorter locator is a key of its own.
    void squares()
    {
        // Only JN45XX is confirmed. "jn45cc" shares the square JN45 with it through case, while
        // the three-character "JN4" has no fourth character and stays a key of its own, sorted
        // before "JN45".
        for (const char* loc : {"JN45AB", "JN45XX", "JN4", "jn45cc", "JO20AA"})
            qso("Locator,QslRicevuta", QStringLiteral("'%1',%2").arg(loc).arg(QString(loc) == "JN45XX" ? -1 : 0));
        AwardWindow* w = openKind(kinds::SSQuare);
        QCOMPARE(gridRows(w), (QStringList{"JN4|", "JN45|CONFERMATO+", "JO20|"}));
        QCOMPARE(w->windowTitle(), QStringLiteral("Square - 1 confermati su 3"));
        w->gridDoubleClick(2);
        QCOMPARE(SelectionFilter, QStringLiteral("Select * from Log WHERE Locator<>'' And left(Locator,4)= 'JN45'"));
    }

    // The map commands: the world squares and the CQ zones through the
    // main window's trigger; the European square map as a new window of its
    // own on this window's filter.
    void mapCommands()
    {
        QLineEdit trigger;
        MapRequest = &trigger;
        int squareMaps = 0;
        QString squareMapFilter;
        ui::WindowRegistry::instance().registerKind(kinds::MappaSquare, [&] {
            ++squareMaps;
            squareMapFilter = SelectionFilter;
            return new QWidget;
        });
        auto* squares = qobject_cast<SSQuare*>(openKind(kinds::SSQuare, QStringLiteral("WHERE Banda=' 70cm'")));
        QVERIFY(squares && squares->cmMappaMondo);
        QCOMPARE(menuCaption(squares->cmMappa), QStringLiteral("Mappa d'Europa"));
        // An unrelated statement is put in the global before the trigger. The recorded filter then
        // shows that the squares window passes its own Filtro to the map, not whatever the global
        // held.
        SelectionFilter = QStringLiteral("Select * from Log WHERE QsoNr=1");
        squares->cmMappa->trigger();
        QCOMPARE(squareMaps, 1);
        QCOMPARE(squareMapFilter, QStringLiteral("WHERE Banda=' 70cm' AND Locator<>''"));

        // The world map of squares goes through the main window's trigger like the field map, with
        // its own tag and picture, and brings MapPointerX back to 0.
        squares->cmMappaMondo->trigger();
        QCOMPARE(trigger.text(), QStringLiteral("SQUARE12:34:56"));
        QCOMPARE(MapImage, QStringLiteral("wm.jpg"));
        QCOMPARE(MapPointerX, 0);

        AwardWindow* zones = openKind(kinds::SZone);
        // MapPointerX is set to a non-zero value so that the zone map can be seen resetting it.
        // SelectionFilter is then expected to hold the zones window's own filter.
        MapPointerX = 7;
        zones->cmMappa->trigger();
        QCOMPARE(menuCaption(zones->cmMappa), QStringLiteral("Mappa Zone CQ"));
        QCOMPARE(trigger.text(), QStringLiteral("WAZ12:34:56"));
        QCOMPARE(MapImage, QStringLiteral("wazmap.jpg"));
        QCOMPARE(MapPointerX, 0);
        QCOMPARE(SelectionFilter, QStringLiteral("WHERE [Zona CQ]<>0"));

        AwardWindow* provinces = openKind(kinds::SProvincie, QStringLiteral("WHERE Country='I'"));
        provinces->cmMappa->trigger();
        QCOMPARE(trigger.text(), QStringLiteral("ITALIA12:34:56"));
        QCOMPARE(MapImage, QStringLiteral("italia.jpg"));
        MapRequest = nullptr;
    }

    // Prefixes: the country's name from the Country table, none for a
    // country the table lacks; a quote in a key is doubled in the statement.
    void prefixes()
    {
        qso("Prefisso,Country,QslRicevuta", "'IK2','I',0");
        qso("Prefisso,Country,QslRicevuta", "'IK2','I',-1");
        qso("Prefisso,Country,QslRicevuta", "'ZZ9','XX',-1");
        qso("Prefisso,Country,QslRicevuta", "'O''X','F',0");
        AwardWindow* w = openKind(kinds::SPrefissi);
        QCOMPARE(gridRows(w), (QStringList{"IK2|ITALY|CONFERMATO+", "O'X|FRANCE|", "ZZ9||CONFERMATO+"}));
        QCOMPARE(w->windowTitle(), QStringLiteral("Prefissi - 2 confermati su 3"));
        // Row 2 is O'X. Its quote appears doubled again inside the statement.
        w->gridDoubleClick(2);
        QCOMPARE(SelectionFilter, QStringLiteral("Select * from Log WHERE Prefisso<>'' And Prefisso='O''X'"));
    }

    // Countries: worked only, or every country with the ones never worked red;
    // a country missing from the table counts as worked and shows nowhere.
    void countries_data()
    {
        QTest::addColumn<int>("listAll");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("caption");
        QTest::newRow("worked only") << 0 << "" << QStringList{"F|Francia|w", "I|Italia|Confermato+", "XX||Confermato+"}
                                     << "Country - 2 confermati su 3";
        QTest::newRow("full list") << 1 << "" << QStringList{"DL|Germania|r", "F|Francia|w", "I|Italia|Confermato+"}
                                   << "Country - 1 confermati su 3";
        QTest::newRow("full list, no QSO")
            << 1 << "WHERE Banda='none'" << QStringList{} << "Country - 0 confermati su 0";
    }
    // The Country table is replaced with three countries, so the grid's names and flags come only
    // from these rows. Only it.bmp is written, in lower case, to the program folder, while the
    // table names IT.BMP and fr.gif.
    void countries()
    {
        QFETCH(int, listAll);
        QFETCH(QString, selection);
        QFETCH(QStringList, rows);
        QFETCH(QString, caption);
        MainDatabase->execute("DELETE FROM Country");
        MainDatabase->execute(
            "INSERT INTO Country (Country,Descrizione,Flag) VALUES ('I','Italia','IT.BMP'),"
            "('F','Francia','fr.gif'),('DL','Germania','   ')");
        // The flag files are looked up in ProgramFolder, so it is pointed at the seams' temporary
        // folder, where the picture is written.
        ProgramFolder = seams.folder->path();
        QImage flag(16, 11, QImage::Format_RGB32);
        flag.fill(Qt::blue);
        QVERIFY(flag.save(QDir(ProgramFolder).filePath("it.bmp"), "BMP"));
        qso("Country,QslRicevuta", "'I',0");
        qso("Country,QslRicevuta", "'I',-1");
        qso("Country,QslRicevuta", "'F',0");
        qso("Country,QslRicevuta", "'XX',-1");
        AwardWindow* w = openKind(kinds::SCountry, selection, listAll);
        QCOMPARE(colouredRows(w, 3), rows);
        QCOMPARE(w->windowTitle(), caption);
        const auto* m = w->model();
        for (int r = 1; r < m->rowCount(); ++r) {
            const QString code = m->index(r, 0).data().toString();
            const QPixmap picture = m->index(r, 3).data(Qt::DecorationRole).value<QPixmap>();
            // The picture found without regard to case; a file not there keeps its name only.
            QCOMPARE(picture.isNull(), code != "I");
            // Column 4 keeps the flag's file name even where no picture loaded. DL's blank flag
            // reads back as an empty text.
            QCOMPARE(m->index(r, 4).data().toString(), code == "I"   ? QStringLiteral("IT.BMP")
                                                       : code == "F" ? QStringLiteral("fr.gif")
                                                                     : QString());
        }
        // The file name column is hidden; widthsHoldTheirTexts skips hidden columns for the same
        // reason.
        QVERIFY(w->Spread1->isColumnHidden(4));
        if (!rows.isEmpty()) {
            w->gridDoubleClick(1);
            // The first row's code is taken from the expected rows, for example DL in the full
            // list. The statement compares Country with it in quotes.
            QCOMPARE(SelectionFilter,
                     "Select * from Log " + w->Filtro + " And Country='" + rows[0].section('|', 0, 0) + "'");
        }
    }

    // Provinces of Italy: the selection takes I and IS0, and the full list
    // holds the provinces of both; a province missing from the table counts.
    void provinces_data()
    {
        QTest::addColumn<int>("listAll");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("caption");
        QTest::newRow("worked only") << 0 << QStringList{"CA|Cagliari|Confermata+", "MI|Milano|w", "ZZ||w"}
                                     << "Provincie - 1 confermate su 3";
        QTest::newRow("full list") << 1 << QStringList{"AG|Agrigento|r", "CA|Cagliari|Confermata+", "MI|Milano|w"}
                                   << "Provincie - 1 confermate su 3";
    }
    void provinces()
    {
        QFETCH(int, listAll);
        QFETCH(QStringList, rows);
        QFETCH(QString, caption);
        qso("Country,Provincia,QslRicevuta", "'IS0','CA',-1");
        qso("Country,Provincia,QslRicevuta", "'I','CA',0");
        qso("Country,Provincia,QslRicevuta", "'I','MI',0");
        qso("Country,Provincia,QslRicevuta", "'I','ZZ',0");
        qso("Country,Provincia,QslRicevuta", "'F','AG',-1");
        AwardWindow* w = openKind(kinds::SProvincie, QStringLiteral("WHERE (Country='I' OR Country='IS0')"), listAll);
        // In the full list only the first row (AG, red), the CA row and the MI row are checked
        // against the expected rows. The pattern count then requires exactly two rows worked or
        // confirmed, so ZZ is not among the 107.
        QStringList shown = colouredRows(w, 3);
        if (listAll == 1) {
            QCOMPARE(shown.size(), 107);  // Italy's provinces with Aosta, the Sardinian ones once
            const QStringList picked{shown[0], shown[shown.indexOf(QRegularExpression("^CA\\|.*"))],
                                     shown[shown.indexOf(QRegularExpression("^MI\\|.*"))]};
            QCOMPARE(picked, rows);
            QCOMPARE(shown.filter(QRegularExpression("[w+]$")).size(), 2);
        } else {
            QCOMPARE(shown, rows);
        }
        QCOMPARE(w->windowTitle(), caption);
        w->gridDoubleClick(1);
        // Row 1 is CA in the worked list and AG in the full list. The statement must end with the
        // province condition followed by equality with that row's key.
        QVERIFY(SelectionFilter.endsWith(QStringLiteral(" AND Provincia<>'' And Provincia='") +
                                         w->model()->cellText(1, 0) + "'"));
    }

    // Each window opens wide enough for its whole caption, every command of
    // its menu bar (none behind the bar's extension) and every text of its
    // grid, on a log with long keys and references.
    void widthsHoldTheirTexts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("selection");
        QTest::newRow("fields") << kinds::SField << "";
        QTest::newRow("squares") << kinds::SSQuare << "";
        QTest::newRow("zones") << kinds::SZone << "";
        QTest::newRow("prefixes") << kinds::SPrefissi << "";
        QTest::newRow("continents") << kinds::SContinenti << "";
        QTest::newRow("countries") << kinds::SCountry << "";
        QTest::newRow("provinces") << kinds::SProvincie << "WHERE (Country='I' OR Country='IS0')";
        QTest::newRow("notes") << kinds::SNote << "WHERE Note LIKE '*IOTA*'";
    }
    void widthsHoldTheirTexts()
    {
        QFETCH(QString, kind);
        QFETCH(QString, selection);
        // A country with a long description is added so that the countries and prefixes grids have
        // a long name to fit.
        MainDatabase->execute(
            "INSERT INTO Country (Country,Descrizione) VALUES "
            "('ZZ9','Isole dell''Atlantico meridionale e del Mar Glaciale')");
        // 120 QSOs. Locators JN10AA to JN99AA give 90 squares, and every third QSO is confirmed.
        // For example, i = 7 gives JN17AA, country I, province BAT, prefix IW7, zone 8 and note
        // reference EU-007, unconfirmed. %6 appears twice in the note and is filled in both places
        // by one arg call.
        for (int i = 0; i < 120; ++i)
            qso("Locator,Country,Provincia,Prefisso,Continente,[Zona CQ],Note,QslRicevuta",
                QStringLiteral("'%1','%2','%3','%4','EU',%5,'[IOTA/EU-%6/Isola di prova numero %6]',%7")
                    .arg(QString("JN%1AA").arg(i % 90 + 10), i % 2 ? "I" : "ZZ9", i % 2 ? "BAT" : "MI",
                         QString("IW%1").arg(i % 10))
                    .arg(i % 40 + 1)
                    .arg(i, 3, 10, QLatin1Char('0'))
                    .arg(i % 3 ? 0 : -1));
        AwardWindow* w = openKind(kind, selection);
        QVERIFY(w);
        // Pending events are processed so that the window's layout and column widths are settled
        // before they are measured.
        QCoreApplication::processEvents();
        QVERIFY(w->model()->entityCount() > 0);
        QFont bold = w->font();
        bold.setBold(true);
        // The caption is measured in bold, and the window must be at least that wide.
        QVERIFY2(w->width() >= QFontMetrics(bold).horizontalAdvance(w->windowTitle()), qPrintable(w->windowTitle()));
        // A hidden menu bar, as in the notes window, is not checked. For a visible one, every
        // action must lie inside the bar, and the extension button that would hold the overflowing
        // actions must not show.
        if (w->menuBar->isVisible()) {
            for (QAction* a : w->menuBar->actions())
                QVERIFY2(w->menuBar->rect().contains(w->menuBar->actionGeometry(a)), qPrintable(a->text()));
            const auto* extension = w->menuBar->findChild<QWidget*>("qt_menubar_ext_button");
            QVERIFY(!extension || !extension->isVisible());
        }
        const auto* m = w->model();
        for (int c = 0; c < m->columnCount(); ++c) {
            // The flag column is skipped along with hidden columns. Row 0 is measured in bold
            // because it holds the headings.
            if (w->Spread1->isColumnHidden(c) || c == m->flagColumn()) continue;
            for (int r = 0; r < m->rowCount(); ++r) {
                const QFontMetrics metrics(r == 0 ? bold : w->Spread1->font());
                const QString text = m->cellText(r, c);
                QVERIFY2(w->Spread1->columnWidth(c) > metrics.horizontalAdvance(text), qPrintable(text));
            }
        }
        // The grid's columns show whole in the window.
        int columns = 0;
        // The sum of all column widths, hidden ones included, must fit in the grid's viewport, and
        // the window must not be wider than the screen's available area.
        for (int c = 0; c < m->columnCount(); ++c) columns += w->Spread1->columnWidth(c);
        QVERIFY(w->Spread1->viewport()->width() >= columns);
        QVERIFY(w->width() <= w->screen()->availableGeometry().width());
    }

    // Enter on a row does what a double click on it does.
    void enterOnARowListsItsQsos_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("sql");
        QTest::newRow("field") << kinds::SField << 2 << "Select * from Log WHERE Locator<>'' And left(Locator,2)= 'JN'";
        QTest::newRow("square") << kinds::SSQuare << 1
                                << "Select * from Log WHERE Locator<>'' And left(Locator,4)= 'IO91'";
        QTest::newRow("header row") << kinds::SField << 0 << "";
    }
    void enterOnARowListsItsQsos()
    {
        QFETCH(QString, kind);
        QFETCH(int, row);
        QFETCH(QString, sql);
        insertQsos({{"JN45AA", -1}, {"IO91AA", 0}});
        AwardWindow* w = openKind(kind);
        w->Spread1->setFocus();
        // The grid gets the focus and its current cell before Return is sent, so the key reaches
        // the grid with the intended row selected.
        w->Spread1->setCurrentIndex(w->model()->index(row, 0));
        QTest::keyClick(w->Spread1, Qt::Key_Return);
        QCOMPARE(SelectionFilter, sql);
        QCOMPARE(bool(LogWindow), !sql.isEmpty());
    }

    // Each window by keys alone: Enter lists the QSOs of the current row (the
    // first one when the window opens), the menus answer their access keys,
    // the arrows move between the cells and Tab leaves the grid (its only
    // field: the cell stays), Escape and Ctrl+W close the window. "page" is
    // the HTML page written, "dated" that page by date (its rows through
    // SLog), "window" the square map opened, "cell" the current cell.
    void keysOfEachWindow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("effect");
        const QString all = "Select * from Log WHERE ";
        QTest::newRow("field: Enter") << kinds::SField << QStringList{"Return"}
                                      << "sql:" + all + "Locator<>'' And left(Locator,2)= 'IO'";
        QTest::newRow("field: Down, Enter")
            << kinds::SField << QStringList{"Down", "Return"} << "sql:" + all + "Locator<>'' And left(Locator,2)= 'JN'";
        QTest::newRow("field: world map") << kinds::SField << QStringList{"Alt+M"} << "map:FIELD12:34:56";
        QTest::newRow("continent: Enter")
            << kinds::SContinenti << QStringList{"Return"} << "sql:" + all + "Continente<>'' And Continente='EU'";
        QTest::newRow("prefix: Enter") << kinds::SPrefissi << QStringList{"Return"}
                                       << "sql:" + all + "Prefisso<>'' And Prefisso='G4'";
        QTest::newRow("square: world map") << kinds::SSQuare << QStringList{"Alt+M"} << "map:SQUARE12:34:56";
        QTest::newRow("square: map of Europe") << kinds::SSQuare << QStringList{"Alt+E"} << "window:MappaSquare";
        QTest::newRow("square: page by square") << kinds::SSQuare << QStringList{"Alt+G", "S"} << "page:Square";
        QTest::newRow("square: page by date") << kinds::SSQuare << QStringList{"Alt+G", "D"} << "dated:Square";
        QTest::newRow("zone: page") << kinds::SZone << QStringList{"Alt+G"} << "page:Zone";
        QTest::newRow("zone: map") << kinds::SZone << QStringList{"Alt+M"} << "map:WAZ12:34:56";
        QTest::newRow("country: Enter") << kinds::SCountry << QStringList{"Return"}
                                        << "sql:" + all + "Country<>'' And Country='G'";
        QTest::newRow("country: page by country") << kinds::SCountry << QStringList{"Alt+G", "C"} << "page:Country";
        QTest::newRow("country: page by date") << kinds::SCountry << QStringList{"Alt+G", "D"} << "dated:Country";
        QTest::newRow("province: page by province")
            << kinds::SProvincie << QStringList{"Alt+G", "P"} << "page:Provincie";
        QTest::newRow("province: page by date") << kinds::SProvincie << QStringList{"Alt+G", "D"} << "dated:Provincie";
        QTest::newRow("province: map") << kinds::SProvincie << QStringList{"Alt+M"} << "map:ITALIA12:34:56";
        QTest::newRow("field: arrows") << kinds::SField << QStringList{"Right", "Down"} << "cell:2,1";
        QTest::newRow("field: Tab") << kinds::SField << QStringList{"Tab", "@Spread1"} << "cell:1,0";
        QTest::newRow("country: Shift+Tab")
            << kinds::SCountry << QStringList{"Down", "Shift+Tab", "@Spread1"} << "cell:2,0";
        QTest::newRow("field: Escape") << kinds::SField << QStringList{"Esc"} << "closed:";
        QTest::newRow("country: Ctrl+W") << kinds::SCountry << QStringList{"Down", "Ctrl+W"} << "closed:";
        QTest::newRow("square: Escape in the open menu closes the menu")
            << kinds::SSQuare << QStringList{"Alt+G", "Esc"} << "open:";
    }
    // The page templates are copied into the temporary program folder so that the Genera HTML
    // commands find them there. Their output is expected as OUT_<page>.html in the same folder.
    void keysOfEachWindow()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, keys);
        QFETCH(QString, effect);
        ProgramFolder = seams.folder->path();
        for (const char* page : {"Square", "Zone", "Country", "Provincie"})
            QVERIFY(QFile::copy(QStringLiteral(VESK_RESOURCES_DIR "/") + page + ".html",
                                seams.folder->file(QString(page) + ".html")));
        QLineEdit trigger;
        MapRequest = &trigger;
        QStringList windows;
        ui::WindowRegistry::instance().registerKind(kinds::MappaSquare, [&] {
            windows << kinds::MappaSquare;
            return new QWidget;
        });
        // Two QSOs: an Italian one, confirmed, and an English one with no province. Between them
        // every kind of window has at least one row.
        qso("Country,Provincia,Locator,[Zona CQ],Continente,Prefisso,QslRicevuta",
            "'I','MI','JN45AA',15,'EU','IK2',-1");
        qso("Country,Provincia,Locator,[Zona CQ],Continente,Prefisso,QslRicevuta", "'G','','IO91AA',14,'EU','G4',0");
        AwardWindow* w = openKind(
            kind, kind == kinds::SProvincie ? QStringLiteral("WHERE (Country='I' OR Country='IS0')") : QString());
        QVERIFY(w);
        // The filter left by opening the window is kept, because keys with no listing or map
        // effect must leave it unchanged.
        const QString opened = SelectionFilter;
        test::activate(w);
        QCOMPARE(QApplication::focusWidget(), w->Spread1);
        // The QPointer becomes null if closing the window deletes it. Its check below therefore
        // holds whether Escape or Ctrl+W hides the window or destroys it.
        const QPointer<AwardWindow> alive(w);
        test::runKeys(keys);
        // No popup menu may remain open after the keys, including the row that presses Escape
        // inside an open menu.
        QVERIFY(!QApplication::activePopupWidget());
        // section(':', 1) takes everything after the first colon, so the time's colons stay in the
        // value. For example, "map:FIELD12:34:56" gives what = "map" and value = "FIELD12:34:56".
        const QString what = effect.section(':', 0, 0), value = effect.section(':', 1);
        // A listing leaves its statement in SelectionFilter; a map or the square map window leaves
        // the window's own Filtro. Any other effect leaves the filter from opening unchanged.
        QCOMPARE(SelectionFilter, what == "sql" ? value : what == "map" || what == "window" ? w->Filtro : opened);
        QCOMPARE(bool(LogWindow), what == "sql");
        QCOMPARE(trigger.text(), what == "map" ? value : QString());
        QCOMPARE(windows, what == "window" ? QStringList{value} : QStringList{});
        const bool page = what == "page" || what == "dated";
        // A page is written only for "page" and "dated". The SLog table gets rows only for
        // "dated", which fills it to order the page by date.
        QCOMPARE(QFile::exists(seams.folder->file("OUT_" + value + ".html")), page);
        const int dated = test::fileRows(MainDatabase->path(), "SELECT count(*) FROM SLog").value(0).toInt();
        QCOMPARE(dated > 0, what == "dated");
        MapRequest = nullptr;
        QCOMPARE(alive && alive->isVisible(), what != "closed");
        // For "cell" the current cell reported after the keys must be the one named in the value.
        if (what == "cell") QCOMPARE(test::currentCell(), value);
    }

    // The menus of each window: every command has an access key, none
    // shared by two commands of one menu.
    void accessKeysOfTheMenus_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString& kind : {kinds::SField, kinds::SSQuare, kinds::SZone, kinds::SCountry, kinds::SProvincie})
            QTest::newRow(qPrintable(kind)) << kind;
    }
    void accessKeysOfTheMenus()
    {
        QFETCH(QString, kind);
        AwardWindow* w = openKind(kind, kind == kinds::SProvincie ? QStringLiteral("WHERE Country='I'") : QString());
        QVERIFY(w);
        // The bar and every QMenu below it are checked together, so the uniqueness of access keys
        // is checked within the bar and within each menu.
        QList<QWidget*> menus{w->menuBar};
        for (QMenu* m : w->menuBar->findChildren<QMenu*>()) menus << m;
        const QStringList faults = test::accessKeyFaults(menus);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // "Genera HTML" of each window writes its page from the grid it shows.
    void htmlPages_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("shown");
        QTest::newRow("provinces") << kinds::SProvincie << "cmByProvince"
                                   << "Provincie"
                                   << "Milano";
        QTest::newRow("squares") << kinds::SSQuare << "cmBySquare"
                                 << "Square"
                                 << "JN45";
        QTest::newRow("countries") << kinds::SCountry << "cmByCountry"
                                   << "Country"
                                   << "Italy";
        QTest::newRow("zones") << kinds::SZone << "cmGeneraHTML"
                               << "Zone"
                               << "15";
    }
    void htmlPages()
    {
        QFETCH(QString, kind);
        QFETCH(QString, item);
        QFETCH(QString, page);
        QFETCH(QString, shown);
        // The template is copied into the temporary program folder, where the command is expected
        // to read it and write OUT_<page>.html beside it.
        ProgramFolder = seams.folder->path();
        QVERIFY(
            QFile::copy(QStringLiteral(VESK_RESOURCES_DIR "/") + page + ".html", seams.folder->file(page + ".html")));
        qso("Country,Provincia,Locator,[Zona CQ],QslRicevuta", "'I','MI','JN45AA',15,-1");
        AwardWindow* w = openKind(kind, kind == kinds::SProvincie ? QStringLiteral("WHERE Country='I'") : QString());
        auto* action = w->findChild<QAction*>(item);
        QVERIFY(action);
        action->trigger();
        QFile out(seams.folder->file("OUT_" + page + ".html"));
        QVERIFY(out.open(QIODevice::ReadOnly));
        // The page is read as Latin-1. It must contain the row's text, and exactly one message
        // must report the saved file's path with native separators.
        QVERIFY(QString::fromLatin1(out.readAll()).contains(shown));
        QCOMPARE(messages->texts(), QStringList{"Pagina salvata nel file " + QDir::toNativeSeparators(out.fileName())});
    }

    // Note references: the scratch table is refilled with the references of
    // the word, duplicates collapse, a confirmed QSO confirms its reference.
    void noteReferences_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("caption");
        QTest::newRow("IOTA") << "WHERE Note LIKE '*IOTA*'"
                              << QStringList{"IOTA||", "IOTA EU-001||", "EU-001|ELBA|CONFERMATO+"}
                              << "Custom - 1 confermati su 3";
        QTest::newRow("DIPLOMA") << "WHERE Note LIKE '*DIPLOMA*'" << QStringList{"I1|ROMA|"}
                                 << "Custom - 0 confermati su 1";
        // In this LIKE, "[[]" matches a literal "[", so the selection takes only notes containing
        // "[IOTA]". Only "tag [IOTA] picked" matches, and it gives one unconfirmed row.
        QTest::newRow("picked tag") << "WHERE Note LIKE '*[[]IOTA]*'" << QStringList{"[IOTA||"}
                                    << "Custom - 0 confermati su 1";
        QTest::newRow("no QSO") << "WHERE Note LIKE '*SOTA*'" << QStringList{} << "Custom - 0 confermati su 0";
    }
    // A row left in SNote beforehand must be gone after the window opens, so the scratch table is
    // emptied before it is refilled. The notes window has no menu bar, and a double click opens no
    // Log window.
    void noteReferences()
    {
        QFETCH(QString, selection);
        QFETCH(QStringList, rows);
        QFETCH(QString, caption);
        MainDatabase->execute("INSERT INTO SNote (Note,QslRicevuta) VALUES ('left over',0)");
        // "[IOTA/EU-001/Elba]" appears twice, once confirmed. Under the IOTA selection the two
        // give one EU-001 row, confirmed, out of three rows in all.
        for (const auto& [note, qsl] : QList<QPair<QString, int>>{{"x [IOTA/EU-001/Elba] y", 0},
                                                                  {"[IOTA/EU-001/Elba]", -1},
                                                                  {"[IOTA EU-001]", 0},
                                                                  {"IOTA without bracket", 0},
                                                                  {"[iota/EU-002]", -1},
                                                                  {"[DIPLOMA/I1/Roma]", 0},
                                                                  {"tag [IOTA] picked", 0}})
            qso("Note,QslRicevuta", "'" + SqlQuote(note) + "'," + QString::number(qsl));
        AwardWindow* w = openKind(kinds::SNote, selection);
        QCOMPARE(gridRows(w), rows);
        QCOMPARE(w->windowTitle(), caption);
        QVERIFY(!w->menuBar->isVisible());
        w->gridDoubleClick(1);
        QVERIFY(!LogWindow);
        QVERIFY(messages->shown.isEmpty());
        const int left =
            test::fileRows(MainDatabase->path(), "SELECT count(*) FROM SNote WHERE Note='left over'").value(0).toInt();
        QCOMPARE(left, 0);
    }

    // A menu item: the selection dialog with its kind, then a new window
    // per confirmed click; Cancel opens nothing and keeps SelectionFilter.
    void menuItem_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("window");
        QTest::newRow("fields") << "cmSField"
                                << "FIELD" << kinds::SField;
        QTest::newRow("continents") << "cmContinenti"
                                    << "CONTINENTI" << kinds::SContinenti;
        QTest::newRow("squares") << "cmSQuare"
                                 << "SQUARE" << kinds::SSQuare;
        QTest::newRow("prefixes") << "cmSPrefissi"
                                  << "PREFISSI" << kinds::SPrefissi;
        QTest::newRow("zones") << "cmZone"
                               << "ZONE" << kinds::SZone;
        QTest::newRow("countries") << "cmSCountry"
                                   << "COUNTRY" << kinds::SCountry;
    }
    // The statistics commands are registered together with the Log kind. The modal handler stands
    // in for showing the selection dialog: it checks that the dialog is a StatSel, records its
    // Tag, and triggers either Stat or Exit according to confirm. It closes the dialog afterwards
    // if it is still visible.
    void menuItem()
    {
        QFETCH(QString, command);
        QFETCH(QString, kind);
        QFETCH(QString, window);
        insertQsos({{"JN45AA", -1}});
        registerStats(ui::Registry::instance());
        ui::WindowRegistry::instance().registerKind(kinds::Log, test::makeLogStandIn);
        QString shownKind;
        bool confirm = true;
        ui::setModalHandler([&](QWidget* w) {
            auto* dialog = qobject_cast<StatSel*>(w);
            QVERIFY(dialog);
            shownKind = dialog->Tag;
            w->show();
            (confirm ? dialog->ui->cmStat : dialog->ui->cmExit)->trigger();
            if (w->isVisible()) w->close();
        });
        // Counts only the visible windows of the row's kind, so windows of other kinds do not
        // affect the count.
        auto fieldWindows = [&window] {
            int n = 0;
            for (QWidget* w : ui::WindowRegistry::instance().loaded())
                if (ui::WindowRegistry::instance().kindOf(w) == window && w->isVisible()) ++n;
            return n;
        };
        QVERIFY(ui::Registry::instance().run(command));
        QCOMPARE(shownKind, kind);
        QCOMPARE(fieldWindows(), 1);
        const QString chosen = SelectionFilter;
        // The confirmed dialog's default selection starts with the 2 m band condition.
        QVERIFY(chosen.startsWith(QStringLiteral("WHERE Banda='  2 m'")));
        // Running the command again with confirm still true opens a second window rather than
        // reusing the first.
        ui::Registry::instance().run(command);
        QCOMPARE(fieldWindows(), 2);

        // Cancel opens no window and must leave the "kept" marker in SelectionFilter untouched.
        confirm = false;
        SelectionFilter = QStringLiteral("kept");
        ui::Registry::instance().run(command);
        QCOMPARE(fieldWindows(), 2);
        QCOMPARE(SelectionFilter, QStringLiteral("kept"));
        // The modal handler is cleared so that later tests show dialogs normally.
        ui::setModalHandler({});
    }

    // The statistics menu's defaults confirmed at once: the 2 m SSB QSOs
    // count, also those stored without a propagation kind.
    void defaultSelectionTakesQsosWithoutPropagation()
    {
        // Propagation is NULL, empty or Tropo on the SSB QSOs, and none of these is excluded by
        // the default selection. The CW QSO falls outside the default mode. The fields are
        // therefore IO, JN (confirmed through JN45AA) and JO, giving "1 confermati su 3".
        const QString columns = QStringLiteral("Modo,Propagazione,Locator,QslRicevuta");
        qso(columns, QStringLiteral("'SSB',NULL,'JN45AA',-1"));
        qso(columns, QStringLiteral("'SSB','','JN55AA',0"));
        qso(columns, QStringLiteral("'SSB',NULL,'IO91AA',0"));
        qso(columns, QStringLiteral("'SSB','Tropo','JO20AA',0"));
        qso(columns, QStringLiteral("'CW',NULL,'KN01AA',-1"));  // not the default mode
        registerStats(ui::Registry::instance());
        ui::WindowRegistry::instance().registerKind(kinds::Log, test::makeLogStandIn);
        // The dialog's defaults are confirmed at once with Stat, without changing any of them.
        ui::setModalHandler([](QWidget* w) {
            w->show();
            qobject_cast<StatSel*>(w)->ui->cmStat->trigger();
        });
        QVERIFY(ui::Registry::instance().run(QStringLiteral("cmSField")));
        ui::setModalHandler({});
        // The default statement holds only the band and mode conditions, with no condition on
        // Propagazione.
        QCOMPARE(SelectionFilter, QStringLiteral("WHERE Banda='  2 m' AND Modo in ('SSB')"));
        AwardWindow* field = nullptr;
        // The field window is searched for among all loaded windows by its registered kind.
        for (QWidget* w : ui::WindowRegistry::instance().loaded())
            if (ui::WindowRegistry::instance().kindOf(w) == kinds::SField) field = qobject_cast<AwardWindow*>(w);
        QVERIFY(field);
        QCOMPARE(field->windowTitle(), QStringLiteral("Fields - 1 confermati su 3"));
        QCOMPARE(gridRows(field), (QStringList{"IO|", "JN|CONFERMATO+", "JO|"}));
    }
};

VESK_TEST_MAIN(TestAward)
#include "tst_award.moc"
