// Prefix editor and picker: insert, update, delete, search, grid, picker hand-over.
#include "tables/TabellaPrefissi.h"

#include "common/Geography.h"
#include "common/Routines.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "data/SharedTables.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowRegistry.h"
#include "support/AccessibleEvents.h"
#include "support/KeyScript.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"
#include "tables/User.h"
#include "ui_TabellaPrefissi.h"

#include <QAction>
#include <QHeaderView>
#include <QTableView>
#include <QtTest>

using namespace vesk;

namespace {

// Rows of Prefissi as "prefix|country|cq|itu|continent", read past the shared cursor.
QStringList stored(const QString& where = QString())
{
    // The where fragment is spliced in before the ordering, so callers pass a whole clause such as
    // "where Prefisso='K'", and the default empty string returns every row. Sorting by prefix and
    // then CQ zone makes an untouched table equal kFixture as it stands, without any sorting in
    // the test.
    auto rs = MainDatabase->openSnapshot("select Prefisso,Country,[Zona CQ],[Zona ITU],Continente from Prefissi " +
                                         where + " order by Prefisso,[Zona CQ]");
    QStringList out;
    for (; !rs->eof(); rs->moveNext()) {
        QStringList f;
        // The five values follow the select list. An empty country gives an empty segment between
        // two bars, as in "VK||30|59|OC".
        for (int i = 0; i < 5; ++i) f << FieldText(rs->value(i));
        out << f.join(u'|');
    }
    return out;
}

// These are the six rows that init seeds, listed in the order stored() returns them. Tests compare
// stored() against this list directly, or against it plus the added rows once both sides are
// sorted without regard to case.
const QStringList kFixture = {"DL|DL|14|28|EU", "I|I|15|28|EU", "IK|I|15|28|EU",
                              "K|K|5|8|NA",     "VK||30|59|OC", "W1|K|5|8|NA"};

// The visible grid rows, one column.
QStringList gridColumn(const TabellaPrefissi& w, int column)
{
    QStringList out;
    // The loop runs over model rows but skips rows the view hides, so a hidden row never counts as
    // shown. The row numbers that gridRowOf returns are model rows and are not filtered.
    for (int r = 0; r < w.Data1->rowCount(); ++r)
        if (!w.Spread1->isRowHidden(r)) out << w.Data1->index(r, column).data().toString();
    return out;
}

// Returns the first model row whose prefix cell matches exactly, case included, or -1 when no row
// matches.
int gridRowOf(const TabellaPrefissi& w, const QString& prefix)
{
    for (int r = 0; r < w.Data1->rowCount(); ++r)
        if (w.Data1->index(r, 0).data().toString() == prefix) return r;
    return -1;
}

QString fields(const TabellaPrefissi& w)
{
    const auto* u = w.ui.get();
    // A Country item reads as the code padded on the right followed by the description, for
    // example "DL    Germania". Taking left(5) and trimming gives back "DL", and an empty box
    // gives an empty segment.
    return QStringList{u->Codice->text(), u->Country->currentText().left(5).trimmed(), u->ZonaCQ->text(),
                       u->ZonaITU->text(), u->Continente->text()}
        .join(u'|');
}

void typeFields(TabellaPrefissi& w, const QString& row)  // "prefix|country|cq|itu|continent"
{
    const QStringList f = row.split(u'|');
    // QStringList::value returns an empty string for a missing part, so typeFields(w, QString())
    // clears every field.
    w.ui->Codice->setText(f.value(0));
    QComboBox* c = w.ui->Country;
    // The box is cleared first so that an empty or unknown country leaves it empty instead of
    // keeping the earlier choice. The loop then selects the last item whose padded code matches;
    // for "I", "I     Italia".left(6) trims to "I".
    c->setCurrentIndex(-1);
    for (int i = 0; i < c->count(); ++i)
        if (!f.value(1).isEmpty() && c->itemText(i).left(6).trimmed() == f.value(1)) c->setCurrentIndex(i);
    w.ui->ZonaCQ->setText(f.value(2));
    w.ui->ZonaITU->setText(f.value(3));
    w.ui->Continente->setText(f.value(4));
}

// Fires the named command straight away, so commands can be driven without the window being shown.
void press(TabellaPrefissi& w, const char* key) { w.button(QLatin1String(key))->trigger(); }

void showWindow(QWidget& w)
{
    // Mouse and key tests call this first, because cell and header positions only make sense once
    // the window is laid out and exposed.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
}

QPoint cellCentre(const TabellaPrefissi& w, int row, int column = 0)
{
    // visualRect gives viewport coordinates, which is why every click is sent to the viewport and
    // not to the view itself.
    return w.Spread1->visualRect(w.Data1->index(row, column)).center();
}

void clickHeading(TabellaPrefissi& w, const QString& caption)
{
    QHeaderView* h = w.Spread1->horizontalHeader();
    for (int c = 0; c < w.Data1->columnCount(); ++c)
        if (w.Data1->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == caption) {
            // The middle of the matching header section is taken in viewport coordinates, so the
            // click lands on that heading even when the header is scrolled. When no caption
            // matches, the test fails instead of clicking nothing.
            const QPoint at(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, h->height() / 2);
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
            return;
        }
    QFAIL(qPrintable("no heading " + caption));
}

void doubleClickRow(TabellaPrefissi& w, int row)
{
    // A single click first makes the row current and shows its fields, as an operator's first
    // click would, before the double click is sent.
    QTest::mouseClick(w.Spread1->viewport(), Qt::LeftButton, {}, cellCentre(w, row));
    QTest::mouseDClick(w.Spread1->viewport(), Qt::LeftButton, {}, cellCentre(w, row));
}

}  // namespace

class TestPrefissi : public QObject {
    Q_OBJECT

    test::Seams seams;
    // These references alias the seam members so that tests can write messages-> and programEnds
    // directly. programEnds is checked to stay zero after the operations under test.
    std::unique_ptr<test::TempProgramFolder>& folder = seams.folder;
    std::unique_ptr<ui::ScriptedMessages>& messages = seams.messages;
    int& programEnds = seams.ended;

private slots:
    void init()
    {
        // Each test starts from empty tables plus this seed: one user, three countries, and six
        // prefixes. The prefixes are inserted out of order (IK, W1, DL, I, VK, K), so a grid that
        // reads DL, I, IK, K, VK, W1 shows that the window sorts them itself.
        seams.install({test::TempProgramFolder::EmptyTables, [](const test::TempProgramFolder& f) {
                           auto db = f.openDb();
                           db->execute(
                               "INSERT INTO User (Call,Locator,TNCBaud,TNCPort) VALUES ('IK2XYZ','JN45LL',9600,'COM1')",
                               true);
                           db->execute(
                               "INSERT INTO Country (Country,Descrizione) VALUES "
                               "('I','Italia'),('DL','Germania'),('K','Stati Uniti')",
                               true);
                           db->execute(
                               "INSERT INTO Prefissi (Prefisso,Country,[Zona CQ],[Zona ITU],Continente) VALUES "
                               "('IK','I',15,28,'EU'),('W1','K',5,8,'NA'),('DL','DL',14,28,'EU'),('I','I',15,28,'EU'),"
                               "('VK','',30,59,'OC'),('K','K',5,8,'NA')",
                               true);
                       }});
    }
    // Qt calls cleanup after every test function and every data row, so no seam or database state
    // carries over from one test to the next.
    void cleanup() { seams.remove(); }

    void loadShowsThePrefixOrder()
    {
        TabellaPrefissi w;
        QCOMPARE(w.windowTitle(), QString("Tabella Prefissi"));
        QCOMPARE(gridColumn(w, 0), (QStringList{"DL", "I", "IK", "K", "VK", "W1"}));
        QStringList captions;
        for (int c = 0; c < w.Data1->columnCount(); ++c)
            captions << w.Data1->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        QCOMPARE(captions, (QStringList{"Prefisso", "Country", "Zona CQ", "Zona ITU", "Continente"}));
        QCOMPARE(w.ui->Country->count(), 3);
        QCOMPARE(w.ui->Country->itemText(0).left(6), QString("DL    "));
        QVERIFY(!w.pickerMode());
    }

    void insert_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shownMessages");
        QTest::addColumn<QStringList>("added");  // rows added to the table
        // The same refusal text is shared by every duplicate case. Rows that expect no messages
        // and nothing added are refused without any message at all.
        const QStringList dup{"Prefisso gia' caricato"};
        QTest::newRow("new prefix") << "IZ|I|15|28|EU" << QStringList{} << QStringList{"IZ|I|15|28|EU"};
        QTest::newRow("empty country stored empty") << "ZZ||1|1|AF" << QStringList{} << QStringList{"ZZ||1|1|AF"};
        QTest::newRow("prefix present with other zones") << "IK|I|16|29|EU" << dup << QStringList{};
        QTest::newRow("prefix present with another country") << "DL|K|14|28|EU" << dup << QStringList{};
        QTest::newRow("prefix present, typed with a trailing blank") << "IK |I|16|29|EU" << dup << QStringList{};
        // The window compares the prefix exactly; the table's key does not mind the case: 3022.
        QTest::newRow("same row in small letters") << "ik|I|15|28|EU" << dup << QStringList{};
        // A prefix that is only blank, or any blank or non-numeric zone or continent, adds nothing
        // and shows nothing.
        QTest::newRow("blank prefix") << " |I|15|28|EU" << QStringList{} << QStringList{};
        QTest::newRow("prefix present, typed with blanks around it in small letters")
            << " ik |I|16|29|EU" << dup << QStringList{};
        QTest::newRow("blank cq zone") << "IZ|I||28|EU" << QStringList{} << QStringList{};
        QTest::newRow("blank itu zone") << "IZ|I|15| |EU" << QStringList{} << QStringList{};
        QTest::newRow("blank continent") << "IZ|I|15|28|" << QStringList{} << QStringList{};
        QTest::newRow("zone not a number") << "IZ|I|1x|28|EU" << QStringList{} << QStringList{};
    }

    void insert()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, shownMessages);
        QFETCH(QStringList, added);
        TabellaPrefissi w;
        typeFields(w, typed);
        // The fields are captured before the insert because an insert, whether refused or
        // accepted, must leave them as typed.
        const QString before = fields(w);
        press(w, "cmInsert");
        QCOMPARE(messages->texts(), shownMessages);
        // Every message shown by insert must be a critical box with the program title.
        for (const auto& m : messages->shown) {
            QCOMPARE(m.icon, ui::Icon::Critical);
            QCOMPARE(m.title, QString("Vesk"));
        }
        // Both sides are sorted without regard to case because an added row such as "IZ..." or
        // "ZZ..." has no fixed place in the fixture list.
        QStringList expected = kFixture + added;
        expected.sort(Qt::CaseInsensitive);
        QStringList now = stored();
        now.sort(Qt::CaseInsensitive);
        QCOMPARE(now, expected);
        QCOMPARE(fields(w), before);
        // The grid grows by exactly the rows added, so a refused insert adds no row to the grid
        // either.
        QCOMPARE(w.Data1->rowCount(), int(kFixture.size() + added.size()));
        QCOMPARE(programEnds, 0);
    }

    void insertAfterARefusedRowStillWorks()
    {
        TabellaPrefissi w;
        typeFields(w, "ik|I|15|28|EU");
        press(w, "cmInsert");
        QCOMPARE(messages->texts(), QStringList{"Prefisso gia' caricato"});
        // After the refusal, the recordset has left edit mode. The next insert then goes through
        // with no second message.
        QCOMPARE(w.Data1->recordset()->editMode(), db::EditMode::None);
        typeFields(w, "IZ|I|15|28|EU");
        press(w, "cmInsert");
        QCOMPARE(messages->shown.size(), 1);
        QCOMPARE(stored("where Prefisso='IZ'"), QStringList{"IZ|I|15|28|EU"});
        // The accepted row is appended at the end of the grid, not placed at its sorted position.
        QCOMPARE(gridColumn(w, 0).last(), QString("IZ"));
    }

    // A prefix inserted, deleted for a typo and inserted again: the grid
    // shows it once, with its fields.
    void insertAgainAfterDeleting()
    {
        TabellaPrefissi w;
        typeFields(w, "IZ|I|15|28|EU");
        press(w, "cmInsert");
        w.Spread1->selectRow(gridRowOf(w, "IZ"));
        // The answer is queued before the delete so that the confirmation box returns Yes. It is
        // the only message this test expects to see.
        messages->answer(ui::Answer::Yes);
        press(w, "cmDelete");
        QVERIFY(!gridColumn(w, 0).contains("IZ"));
        typeFields(w, "IZ|I|16|28|EU");
        press(w, "cmInsert");
        QCOMPARE(gridColumn(w, 0).count("IZ"), 1);
        QCOMPARE(gridColumn(w, 0).size(), kFixture.size() + 1);
        QVERIFY(!gridColumn(w, 0).contains(QString()));
        // The fields are cleared before the row is selected again, so the check below proves that
        // selecting IZ reloads the second insert's values, 16 and not 15.
        typeFields(w, QString());
        w.Spread1->selectRow(gridRowOf(w, "IZ"));
        QCOMPARE(fields(w), QString("IZ|I|16|28|EU"));
        QCOMPARE(stored("where Prefisso='IZ'"), QStringList{"IZ|I|16|28|EU"});
        QCOMPARE(messages->texts(), QStringList{"Confermi l'operazione ?"});
    }

    void insertKeepsTheGridRowAndFields()
    {
        TabellaPrefissi w;
        w.Spread1->selectRow(gridRowOf(w, "K"));
        typeFields(w, "KA|K|5|8|NA");
        press(w, "cmInsert");
        QCOMPARE(fields(w), QString("KA|K|5|8|NA"));
        // The current grid row is still K after the insert, and the update below therefore
        // rewrites K and leaves KA alone.
        QCOMPARE(w.Spread1->currentIndex().row(), gridRowOf(w, "K"));
        // The current row is still the one update acts on.
        typeFields(w, "K|K|4|8|NA");
        press(w, "cmUpdate");
        QCOMPARE(stored("where Prefisso='K'"), QStringList{"K|K|4|8|NA"});
        QCOMPARE(stored("where Prefisso='KA'"), QStringList{"KA|K|5|8|NA"});
    }

    void update_data()
    {
        QTest::addColumn<QString>("row");    // the grid row chosen
        QTest::addColumn<QString>("typed");  // the fields then
        QTest::addColumn<bool>("duplicate");
        QTest::addColumn<QString>("after");  // the chosen row's prefix rows afterwards
        QTest::newRow("zone changed") << "DL"
                                      << "DL|DL|15|28|EU" << false << "DL|DL|15|28|EU";
        QTest::newRow("prefix changed") << "DL"
                                        << "DA|DL|14|28|EU" << false << "DA|DL|14|28|EU";
        QTest::newRow("country emptied") << "DL"
                                         << "DL||14|28|EU" << false << "DL||14|28|EU";
        // Typed values equal to the stored row itself count as a duplicate. The row matches one
        // already present in all five fields, so the update is refused with the message.
        QTest::newRow("nothing changed") << "DL"
                                         << "DL|DL|14|28|EU" << true << "DL|DL|14|28|EU";
        QTest::newRow("combination present") << "DL"
                                             << "IK|I|15|28|EU" << true << "DL|DL|14|28|EU";
        QTest::newRow("present in small letters") << "DL"
                                                  << "ik|I|15|28|EU" << true << "DL|DL|14|28|EU";
        // A blank continent is refused silently, and the stored row keeps ITU 28.
        QTest::newRow("blank continent") << "DL"
                                         << "DL|DL|14|29|" << false << "DL|DL|14|28|EU";
    }

    void update()
    {
        QFETCH(QString, row);
        QFETCH(QString, typed);
        QFETCH(bool, duplicate);
        QFETCH(QString, after);
        TabellaPrefissi w;
        const int r = gridRowOf(w, row);
        w.Spread1->selectRow(r);
        // The pattern anchors the prefix and the following bar, so "^DL\|" picks only
        // "DL|DL|14|28|EU", and a row such as "I" would not also match "IK".
        QCOMPARE(fields(w), kFixture.filter(QRegularExpression("^" + row + "\\|")).value(0));
        typeFields(w, typed);
        press(w, "cmUpdate");
        QCOMPARE(messages->texts(), duplicate ? QStringList{"Prefisso gia' caricato"} : QStringList{});
        // The negative lookahead keeps every fixture row except the chosen one. The expected table
        // is therefore those rows plus the chosen row's final form.
        QStringList others = kFixture.filter(QRegularExpression("^(?!" + row + "\\|)"));
        QStringList expected = others + QStringList{after};
        expected.sort(Qt::CaseInsensitive);
        QStringList now = stored();
        now.sort(Qt::CaseInsensitive);
        QCOMPARE(now, expected);
        // The fields keep what was typed whether or not the update was accepted.
        QCOMPARE(fields(w), typed);
        // The row index stays the same, and its prefix cell shows the new prefix after an accepted
        // change, or the old one after a refused change.
        QCOMPARE(w.Data1->index(r, 0).data().toString(), after.section(u'|', 0, 0));
        QCOMPARE(w.Data1->recordset()->editMode(), db::EditMode::None);
    }

    void updateWithoutACurrentRowWritesNothing()
    {
        TabellaPrefissi w;
        typeFields(w, "ZZ|I|1|1|EU");
        // With no row selected there is nothing to update. The table stays exactly as seeded and
        // no message is shown.
        press(w, "cmUpdate");
        QCOMPARE(stored(), kFixture);
        QVERIFY(messages->shown.isEmpty());
        QCOMPARE(programEnds, 0);
    }

    void updateSeeksForItself()
    {
        // The shared cursor is left anywhere by others; the test must not rely on it.
        TabellaPrefissi w;
        w.Spread1->selectRow(gridRowOf(w, "W1"));
        // The shared cursor is put on the very K row that the update below would duplicate, and
        // later past the end with moveLast. Both duplicate checks must still find their match,
        // giving two messages.
        PrefissiTable->seek("=", {"K", 5, 8, "NA", "K"});
        typeFields(w, "W1|K|5|8|NA");
        press(w, "cmUpdate");
        QCOMPARE(messages->texts(), QStringList{"Prefisso gia' caricato"});
        PrefissiTable->moveLast();
        typeFields(w, "DL|DL|14|28|EU");
        press(w, "cmInsert");
        QCOMPARE(messages->shown.size(), 2);
    }

    void deleteRecord_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("withRow");
        QTest::addColumn<bool>("deleted");
        // The answer travels as an int and is cast back to ui::Answer in deleteRecord.
        QTest::newRow("yes") << int(ui::Answer::Yes) << true << true;
        QTest::newRow("no") << int(ui::Answer::No) << true << false;
        QTest::newRow("yes without a current row") << int(ui::Answer::Yes) << false << false;
    }

    void deleteRecord()
    {
        QFETCH(int, answer);
        QFETCH(bool, withRow);
        QFETCH(bool, deleted);
        TabellaPrefissi w;
        if (withRow) w.Spread1->selectRow(gridRowOf(w, "K"));
        messages->answer(ui::Answer(answer));
        press(w, "cmDelete");
        // The confirmation is asked even when no row is current. In that case answering Yes
        // deletes nothing.
        QCOMPARE(messages->shown.size(), 1);
        QCOMPARE(messages->shown[0].text, QString("Confermi l'operazione ?"));
        QCOMPARE(messages->shown[0].title, QString("Cancellazione prefisso"));
        QCOMPARE(messages->shown[0].icon, ui::Icon::Question);
        QCOMPARE(messages->shown[0].buttons, ui::Buttons::YesNo);
        QCOMPARE(stored("where Prefisso='K'").size(), deleted ? 0 : 1);
        QCOMPARE(gridColumn(w, 0).contains("K"), !deleted);
        // Deleting clears no field, so Codice still shows K when K was selected and stays empty
        // otherwise.
        QCOMPARE(w.ui->Codice->text(), QString(withRow ? "K" : ""));  // fields kept
        // A deleted row is not current any more: update and delete do nothing.
        if (deleted) {
            typeFields(w, "K|K|4|8|NA");
            press(w, "cmUpdate");
            press(w, "cmDelete");
            // The second update and delete find no current row, so the table stays one row short
            // and no further row goes.
            QCOMPARE(stored().size(), kFixture.size() - 1);
        }
    }

    void search_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found");  // "" when nothing matches
        QTest::newRow("found") << "W1"
                               << "W1|K|5|8|NA";
        QTest::newRow("found with empty country") << "VK"
                                                  << "VK||30|59|OC";
        QTest::newRow("not found") << "ZZ"
                                   << "";
        // A quote inside the search text finds nothing and raises no error message.
        QTest::newRow("quote in the text") << "I'K"
                                           << "";
    }

    void search()
    {
        QFETCH(QString, typed);
        QFETCH(QString, found);
        TabellaPrefissi w;
        // The search starts from row I, so a failed search can be told apart from one that jumped
        // back to the first row.
        w.Spread1->selectRow(gridRowOf(w, "I"));
        w.ui->Codice->setText(typed);
        const QString before = fields(w);
        press(w, "cmSearch");
        if (found.isEmpty()) {
            QCOMPARE(fields(w), before);
            QCOMPARE(w.Spread1->currentIndex().row(), gridRowOf(w, "I"));
        } else {
            QCOMPARE(fields(w), found);
            // A successful search makes the found row current and loads its fields.
            QCOMPARE(w.Spread1->currentIndex().row(), gridRowOf(w, typed));
        }
        QVERIFY(messages->shown.isEmpty());
        // A failed search too must leave no override cursor behind.
        QVERIFY(!QApplication::overrideCursor());
    }

    void clickingARowShowsIt()
    {
        TabellaPrefissi w;
        showWindow(w);
        // The click lands in the ITU column, which shows that a click in any cell loads the whole
        // row.
        QTest::mouseClick(w.Spread1->viewport(), Qt::LeftButton, {}, cellCentre(w, gridRowOf(w, "DL"), 3));
        QCOMPARE(fields(w), QString("DL|DL|14|28|EU"));
        QCOMPARE(w.ui->Country->currentText(), QString("DL    Germania"));
        // A row without a country leaves the country box empty.
        QHeaderView* v = w.Spread1->verticalHeader();
        const int vk = gridRowOf(w, "VK");
        // A click on the row's vertical header selects it in the same way as a cell click.
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {},
                          QPoint(v->width() / 2, v->sectionViewportPosition(vk) + v->sectionSize(vk) / 2));
        QCOMPARE(fields(w), QString("VK||30|59|OC"));
        QCOMPARE(w.ui->Country->currentText(), QString());
    }

    void headingResorts_data()
    {
        QTest::addColumn<QString>("heading");
        QTest::newRow("Zona CQ") << "Zona CQ";
        QTest::newRow("Zona ITU") << "Zona ITU";
        QTest::newRow("Country") << "Country";
        QTest::newRow("Continente") << "Continente";
    }

    void headingResorts()
    {
        QFETCH(QString, heading);
        TabellaPrefissi w;
        showWindow(w);
        w.Spread1->selectRow(gridRowOf(w, "K"));
        typeFields(w, "I|I|15|28|EU");
        clickHeading(w, heading);
        // A heading click replaces the recordset's source query with one ordered by the bracketed
        // column name.
        QCOMPARE(w.Data1->recordset()->source(),
                 "select Prefisso,Country,[Zona CQ],[Zona ITU],Continente from Prefissi order by [" + heading + "]");
        const QStringList keys = gridColumn(w, w.Data1->recordset()->fieldIndex(heading));
        QStringList sorted = keys;
        // Keys that both read as integers compare as numbers, so zone "5" sorts before "14"; all
        // other keys compare as text without regard to case. The sort is stable, so rows with
        // equal keys keep the order the grid gave them, and the grid is in order only if sorting
        // changes nothing.
        std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
            bool na = false, nb = false;
            const int ia = a.toInt(&na), ib = b.toInt(&nb);
            return na && nb ? ia < ib : a.compare(b, Qt::CaseInsensitive) < 0;
        });
        QCOMPARE(keys, sorted);
        QStringList prefixes = gridColumn(w, 0);
        prefixes.sort();
        QCOMPARE(prefixes, (QStringList{"DL", "I", "IK", "K", "VK", "W1"}));
        // With these six rows no heading other than Prefisso happens to give the prefix order, so
        // a grid left unsorted would fail here.
        QVERIFY(gridColumn(w, 0) != prefixes);         // the order did change
        QCOMPARE(fields(w), QString("I|I|15|28|EU"));  // a heading shows no row
        clickHeading(w, "Prefisso");
        // Clicking the Prefisso heading brings back the order shown at load.
        QCOMPARE(gridColumn(w, 0), (QStringList{"DL", "I", "IK", "K", "VK", "W1"}));
    }

    void gridEditsInPlace()
    {
        TabellaPrefissi w;
        const int w1 = gridRowOf(w, "W1");
        // W1 made equal to K in all five fields: the table refuses it.
        QVERIFY(!w.Data1->setData(w.Data1->index(w1, 0), "K", Qt::EditRole));
        QCOMPARE(messages->texts(), QStringList{"Prefisso gia' caricato"});
        QCOMPARE(messages->shown[0].icon, ui::Icon::Critical);
        QCOMPARE(programEnds, 0);
        QCOMPARE(stored(), kFixture);
        // A change that makes no duplicate is written straight to the table by setData.
        QVERIFY(w.Data1->setData(w.Data1->index(w1, 3), 9, Qt::EditRole));
        QCOMPARE(stored("where Prefisso='W1'"), QStringList{"W1|K|5|9|NA"});
        // Seen by the shared cursor at once.
        QVERIFY(prefixRowPresent({"W1", "K", 5, 9, "NA"}));
    }

    // A prefix typed with blanks around it or in small letters, in the fields
    // or in the grid, is kept as calls are looked up: every call reaches it.
    void typedPrefixReachesCalls_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("typed");
        // Three ways times four spellings give twelve rows, named for example `insert " ik2"`.
        for (const char* way : {"insert", "update", "grid"})
            for (const char* typed : {" ik2", "ik2", "Ik2 ", " IK2 "})
                QTest::addRow("%s \"%s\"", way, typed) << way << typed;
    }
    void typedPrefixReachesCalls()
    {
        QFETCH(QString, way);
        QFETCH(QString, typed);
        TabellaPrefissi w;
        showWindow(w);
        if (way == "insert") {
            typeFields(w, typed + "|I|15|28|EU");
            press(w, "cmInsert");
        } else if (way == "update") {
            w.Spread1->selectRow(gridRowOf(w, "W1"));
            typeFields(w, typed + "|I|15|28|EU");
            press(w, "cmUpdate");
        } else {
            // Typed into the cell as the operator does: F2, the text, Return.
            w.Spread1->setFocus();
            w.Spread1->setCurrentIndex(w.Data1->index(gridRowOf(w, "W1"), 0));
            // F2 opens the cell editor, which then holds the focus. Ctrl+A selects the old text so
            // that the typed prefix replaces W1 rather than being added to it.
            QTest::keyClick(w.Spread1, Qt::Key_F2);
            QWidget* editor = QApplication::focusWidget();
            QVERIFY(editor && editor != w.Spread1);
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, typed);
            QTest::keyClick(editor, Qt::Key_Return);
            // Posted events are delivered so that work the Return key deferred is done before the
            // table is checked.
            QCoreApplication::sendPostedEvents();
        }
        QCOMPARE(messages->texts(), QStringList{});
        // Every spelling is stored trimmed and in capitals. The grid way keeps W1's other fields,
        // K, 5, 8 and NA, while insert and update store the typed ones.
        QCOMPARE(stored("where Prefisso='IK2'"), QStringList{way == "grid" ? "IK2|K|5|8|NA" : "IK2|I|15|28|EU"});
        QString country, prefix;
        FindPrefisso("IK2ABC", country, prefix);
        QCOMPARE(prefix, QString("IK2"));
        // A blank prefix is not kept from the grid either.
        if (way == "grid") QVERIFY(!w.Data1->setData(w.Data1->index(gridRowOf(w, "IK2"), 0), "  ", Qt::EditRole));
        QCOMPARE(stored("where trim(Prefisso)=''"), QStringList{});
    }

    void deleteKeyRemovesSelectedRows()
    {
        TabellaPrefissi w;
        showWindow(w);
        w.Spread1->selectRow(gridRowOf(w, "I"));
        w.Spread1->selectionModel()->select(w.Data1->index(gridRowOf(w, "K"), 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        w.Spread1->setFocus();
        QTest::keyClick(w.Spread1, Qt::Key_Delete);
        QCOMPARE(gridColumn(w, 0), (QStringList{"DL", "IK", "VK", "W1"}));
        QCOMPARE(stored().size(), kFixture.size() - 2);
        // A single cell is not a row: nothing goes.
        w.Spread1->setCurrentIndex(w.Data1->index(gridRowOf(w, "DL"), 1));
        QTest::keyClick(w.Spread1, Qt::Key_Delete);
        QCOMPARE(stored().size(), kFixture.size() - 2);
        clickHeading(w, "Zona CQ");
        QCOMPARE(gridColumn(w, 0), (QStringList{"W1", "DL", "IK", "VK"}));
        QCOMPARE(w.Data1->rowCount(), 4);
    }

    void pickerHandsTheRowOver()
    {
        // The factory lets the registry build the window that showModal is asked for.
        ui::WindowRegistry::instance().registerKind(kinds::TabellaPrefissi, [] { return new TabellaPrefissi; });
        QPointer<TabellaPrefissi> seen;
        bool stillOpen = true;
        // The handler runs inside showModal in place of a modal loop, so all checks and clicks on
        // the picker happen while it is open as a modal window.
        ui::setModalHandler([&](QWidget* win) {
            seen = qobject_cast<TabellaPrefissi*>(win);
            QVERIFY(seen && seen->pickerMode());
            QCOMPARE(seen->hints->hintFor(seen->Spread1),
                     QString("Doppio click ritornare il prefisso al Log, Click per richiamare i dati del prefisso"));
            showWindow(*seen);
            doubleClickRow(*seen, gridRowOf(*seen, "DL"));
            stillOpen = seen->isVisible();
        });
        // The request is set before showModal, and that is what makes the shared window open in
        // picker mode.
        setPrefixPick(PickerState::Requested);
        ui::showModal(ui::WindowRegistry::instance().shared(kinds::TabellaPrefissi));
        QVERIFY(!stillOpen);
        // The double-clicked row is handed over in the Picked globals, with its zones as qint16.
        QCOMPARE(PickedPrefisso, QString("DL"));
        QCOMPARE(PickedCountry, QString("DL"));
        QCOMPARE(PickedZonaCQ, qint16(14));
        QCOMPARE(PickedZonaITU, qint16(28));
        QCOMPARE(PickedContinente, QString("EU"));
        // The closed picker is deleted only when deferred deletions run. After that, the QPointer
        // is null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!seen);
    }

    void pickerCancelled_data()
    {
        QTest::addColumn<bool>("exitKey");
        QTest::newRow("exit key") << true;
        QTest::newRow("close box") << false;
    }

    void pickerCancelled()
    {
        QFETCH(bool, exitKey);
        registerPrefixAndStationWindows();
        // The values set beforehand show that cancelling changes nothing except PickedPrefisso.
        PickedCountry = "OLD";
        PickedZonaCQ = 7;
        ui::setModalHandler([&](QWidget* win) {
            auto* t = qobject_cast<TabellaPrefissi*>(win);
            // A row is selected before cancelling so that it is clear that a current row is not
            // picked when the picker is cancelled.
            t->Spread1->selectRow(gridRowOf(*t, "K"));
            if (exitKey) press(*t, "cmExit");
            else t->close();
        });
        showPrefixPicker();
        QCOMPARE(PickedPrefisso, QString("CANCEL"));
        QCOMPARE(PickedCountry, QString("OLD"));
        QCOMPARE(PickedZonaCQ, qint16(7));
    }

    void editorModeDoesNotPick()
    {
        registerPrefixAndStationWindows();
        PickedPrefisso.clear();
        // Shown directly with no pick request, the shared window opens as an editor.
        auto* w = qobject_cast<TabellaPrefissi*>(ui::WindowRegistry::instance().showShared(kinds::TabellaPrefissi));
        QVERIFY(w && !w->pickerMode());
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->hints->hintFor(w->Spread1), QString("Click per richiamare i dati del prefisso"));
        // In editor mode a double click neither hands a row over nor closes the window.
        doubleClickRow(*w, gridRowOf(*w, "DL"));
        QVERIFY(w->isVisible());
        QCOMPARE(PickedPrefisso, QString());
        QCOMPARE(PickedCountry, QString());
        press(*w, "cmExit");
        // Leaving the editor still sets PickedPrefisso to "CANCEL".
        QCOMPARE(PickedPrefisso, QString("CANCEL"));
        QVERIFY(!w->isVisible());
    }

    void pickerWhileTheEditorIsOpen()
    {
        registerPrefixAndStationWindows();
        auto& reg = ui::WindowRegistry::instance();
        PickedPrefisso.clear();
        QPointer<QWidget> editor = reg.showShared(kinds::TabellaPrefissi);
        QPointer<TabellaPrefissi> picker;
        ui::setModalHandler([&](QWidget* win) {
            picker = qobject_cast<TabellaPrefissi*>(win);
            // The open editor has been closed and destroyed by now, so the picker is a new window.
            QVERIFY(!editor);  // closed, and a new window loaded as picker
            QVERIFY(picker && picker->pickerMode());
            showWindow(*picker);
            doubleClickRow(*picker, gridRowOf(*picker, "VK"));
        });
        showPrefixPicker();
        QCOMPARE(PickedPrefisso, QString("VK"));
        // VK has no country, so it hands over an empty country.
        QCOMPARE(PickedCountry, QString());
        QCOMPARE(PickedZonaITU, qint16(59));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!picker);
        // Asked for the shared window directly, an open editor stays an editor; the caller gets "CANCEL".
        reg.showShared(kinds::TabellaPrefissi);
        ui::setModalHandler([&](QWidget* win) { win->close(); });
        setPrefixPick(PickerState::Requested);
        ui::showModal(reg.shared(kinds::TabellaPrefissi));
        QCOMPARE(PickedPrefisso, QString("CANCEL"));
    }

    // The grid and the toolbar by keys, in picker and in editor mode: the
    // focus starts in Codice, the grid is one Shift+Tab away.
    void keys_data()
    {
        QTest::addColumn<bool>("picker");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("picked");  // PickedPrefisso afterwards
        QTest::addColumn<QString>("shown");   // the fields
        QTest::addColumn<QStringList>("zones");
        QTest::addColumn<bool>("open");
        // The CQ zones in prefix order are DL 14, I 15, IK 15, K 5, VK 30 and W1 5.
        const QStringList zones{"14", "15", "15", "5", "30", "5"};
        QTest::newRow("picker: Enter picks the current row")
            << true << QStringList{"@Codice", "Shift+Tab", "@Spread1", "Down", "Down", "Return"} << "IK"
            << "IK|I|15|28|EU" << zones << false;
        QTest::newRow("picker: Escape cancels") << true << QStringList{"Shift+Tab", "Down", "Esc"} << "CANCEL"
                                                << "I|I|15|28|EU" << zones << false;
        QTest::newRow("editor: arrows show rows, Ctrl+F finds the typed prefix")
            << false << QStringList{"Shift+Tab", "Down", "Tab", "@Codice", "'vk", "Ctrl+F", "@Codice"} << ""
            << "VK||30|59|OC" << zones << true;
        QTest::newRow("editor: Enter picks nothing") << false << QStringList{"Shift+Tab", "Down", "Return"} << ""
                                                     << "I|I|15|28|EU" << zones << true;
        QTest::newRow("editor: Ctrl+O sorts by the column of the current cell")
            << false << QStringList{"Shift+Tab", "Right", "Right", "Ctrl+O", "@Spread1"} << ""
            << "DL|DL|14|28|EU" << QStringList{"5", "5", "14", "15", "15", "30"} << true;
        QTest::newRow("editor: Escape closes") << false << QStringList{"Esc"} << "CANCEL"
                                               << "||||" << zones << false;
        QTest::newRow("editor: Tab in a cell being edited keeps the edit and leaves the grid")
            << false << QStringList{"Shift+Tab", "Right", "Right", "F2", "End", "'1", "Tab", "@Codice"} << ""
            << "DL|DL|14|28|EU" << QStringList{"141", "15", "15", "5", "30", "5"} << true;
        QTest::newRow("editor: Shift+Tab in a cell being edited keeps the edit and goes back")
            << false << QStringList{"Shift+Tab", "Down", "Right", "Right", "'7", "Shift+Tab", "Tab", "@Spread1"} << ""
            << "I|I|15|28|EU" << QStringList{"14", "7", "15", "5", "30", "5"} << true;
    }

    void keys()
    {
        QFETCH(bool, picker);
        QFETCH(QStringList, steps);
        QFETCH(QString, picked);
        QFETCH(QString, shown);
        QFETCH(QStringList, zones);
        QFETCH(bool, open);
        registerPrefixAndStationWindows();
        PickedPrefisso.clear();
        QString fieldsShown;
        QStringList zonesShown;
        bool openAfter = false;
        // The same lambda drives the picker as the modal handler, or the editor when called
        // directly.
        const auto drive = [&](QWidget* win) {
            auto* w = qobject_cast<TabellaPrefissi*>(win);
            QVERIFY(w && w->pickerMode() == picker);
            showWindow(*w);
            test::activate(w);
            test::runKeys(steps);
            fieldsShown = fields(*w);
            zonesShown = gridColumn(*w, 2);
            openAfter = w->isVisible();
        };
        if (picker) {
            ui::setModalHandler(drive);
            showPrefixPicker();
        } else {
            drive(ui::WindowRegistry::instance().showShared(kinds::TabellaPrefissi));
        }
        // A failing QVERIFY inside the lambda returns only from the lambda, so the test stops here
        // and does not compare values that were never filled in.
        if (QTest::currentTestFailed()) return;
        QCOMPARE(PickedPrefisso, picked);
        QCOMPARE(fieldsShown, shown);
        QCOMPARE(zonesShown, zones);
        QCOMPARE(openAfter, open);
        QVERIFY(messages->shown.isEmpty());
    }

    // Ctrl+F and Ctrl+I move the grid's current cell while the keys stay in
    // a field: the screen reader stays there too, no grid cell is announced.
    void readerStaysWithTheKeys_data()
    {
        QTest::addColumn<QStringList>("before");  // keys before recording
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("current");  // the grid's current prefix afterwards
        QTest::newRow("Ctrl+F in Codice")
            << QStringList{"Shift+Tab", "Down", "Tab", "@Codice", "'vk"} << QStringList{"Ctrl+F", "@Codice"} << "VK";
        QTest::newRow("Ctrl+F in Zona CQ")
            << QStringList{"Shift+Tab", "Down", "Tab", "@Codice", "'vk", "Tab", "Tab", "@ZonaCQ"}
            << QStringList{"Ctrl+F", "@ZonaCQ"} << "VK";
        QTest::newRow("Ctrl+I in Zona CQ")
            << QStringList{"Shift+Tab", "Down", "Down", "Tab", "@Codice", "'qq9",      "Tab",       "Tab",
                           "'5",        "Tab",  "'8",   "Tab", "'na",     "Shift+Tab", "Shift+Tab", "@ZonaCQ"}
            << QStringList{"Ctrl+I", "@ZonaCQ"} << "IK";
    }

    void readerStaysWithTheKeys()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, command);
        QFETCH(QString, current);
        registerPrefixAndStationWindows();
        auto* w = qobject_cast<TabellaPrefissi*>(ui::WindowRegistry::instance().showShared(kinds::TabellaPrefissi));
        QVERIFY(w);
        showWindow(*w);
        test::activate(w);
        test::runKeys(before);
        // The recorder starts only after the setup keys, so it sees only the events of the
        // command.
        test::AccessibleEvents events;
        test::runKeys(command);
        QCOMPARE(w->Data1->index(w->Spread1->currentIndex().row(), 0).data().toString(), current);
        // No focus event is recorded, so neither the move to VK nor the insert announced a grid
        // cell.
        QCOMPARE(events.focus, QStringList());
        // The grid itself still announces its cells as the keys move in it.
        w->Spread1->setFocus();
        QTest::keyClick(w->Spread1, Qt::Key_Down);
        // A key inside the grid must produce at least one "Spread1 cell" focus event, which shows
        // that the empty list above was not only because the recorder was silent.
        QVERIFY(!events.focus.filter(QRegularExpression("^Spread1 cell ")).isEmpty());
        QVERIFY(messages->shown.isEmpty());
    }

    void registration()
    {
        // One call registers both window kinds, and each shared window can then be fetched and has
        // its title.
        registerPrefixAndStationWindows();
        auto& reg = ui::WindowRegistry::instance();
        QCOMPARE(reg.shared(kinds::TabellaPrefissi)->windowTitle(), QString("Tabella Prefissi"));
        QWidget* user = reg.shared(kinds::User);
        QVERIFY(qobject_cast<User*>(user));
        QCOMPARE(user->windowTitle(), QString("Tabella Utente"));
    }
};

VESK_TEST_MAIN(TestPrefissi)
#include "tst_prefissi.moc"
