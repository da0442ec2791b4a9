// The log search: the statement built from the fields, the statements run on
// a small log, and the dialog handing its result to the log window.
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "data/SharedTables.h"
#include "log/LogSearchDialog.h"
#include "log/SearchSql.h"
#include "platform/help/Help.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowRegistry.h"
#include "support/FieldNames.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"
#include "tables/Help.h"
#include "tables/TabellaNote.h"
#include "ui_LogSearchDialog.h"

#include <QButtonGroup>
#include <QToolBar>
#include <QtTest>

using namespace vesk;
using logsearch::Qsl;
using logsearch::SearchFields;

// Registers SearchFields as a metatype so the data tables below can carry whole field sets in a
// column and QFETCH can take them back out.
Q_DECLARE_METATYPE(vesk::logsearch::SearchFields)

namespace {

// QSOs 1 to 5. Dates in two orders of day and month, a call with a quote,
// notes differing in case, distinct prefixes, locators and distances.
const char* const kFixtureLog =
    "INSERT INTO Log (DataQso,Call,Banda,Country,Provincia,Locator,Modo,Propagazione,QslRicevuta,QslInviata,"
    "QslDaInviare,Note,Qrb,Prefisso) VALUES "
    "('2003-06-01 14:00:00','IK2AAA','  2 m','I','MI','JN45LL','SSB','F2',-1,0,-1,'IOTA EU-001',300,'IZ2'),"
    "('2003-01-06 09:00:00','O''HARA',' 70cm','K',NULL,'FN31AA','CW','E sporadico',0,-1,0,'iota na-001',6500,'K'),"
    "('2003-06-02 08:00:00','IK2BBB','  2 m','I','BG','JN45MM','FM','F2',0,0,0,NULL,100,'IK2'),"
    "('2003-05-31 23:59:00','DL1ABC',' 70cm','DL','','JO31AA','SSB','Meteor Scatter',-1,-1,0,'SOTA',800,'DL'),"
    "('2004-01-01 00:00:00','IK2CCC',' 70cm','I','MI','JN45AA','SSB',NULL,0,-1,-1,'Contest',50,'I2')";

// The whole log is sorted by date, with QsoNr breaking ties. On the fixture this gives QSOs 2, 4,
// 1, 3, 5, so after moveLast the cursor rests on QSO 5. Several tests check for that position to
// prove the set handed in was left alone.
const char* const kWholeLog = "SELECT * FROM Log ORDER BY DataQso,QsoNr";

// Lists the QsoNr of every row, from first to last. A set where bof and eof both hold is empty and
// yields an empty list before moveFirst is reached. The walk leaves the cursor at eof, so read any
// single value from the set before calling this.
QList<int> qsoNumbers(db::Recordset& rs)
{
    QList<int> out;
    if (rs.bof() && rs.eof()) return out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) out << rs.value("QsoNr").toInt();
    return out;
}

// Opens a dynaset for the statement on the main database and lists its QSO numbers in the order
// the statement returns them.
QList<int> qsoNumbers(const QString& sql) { return qsoNumbers(*MainDatabase->openDynaset(sql)); }

SearchFields withSort(SearchFields f, int option)
{
    f.sortOrder = option;
    return f;
}

// Returns every entry of the combo box in list order, whatever its current text. This lets tests
// check what a list holds apart from what is shown.
QStringList itemTexts(const QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
}

}  // namespace

// Each test runs against the five fixture QSOs and drives the dialog directly or through the same
// hand-over the log window uses. SearchRecordset and SearchSql are the shared slots the dialog
// reads and writes.
class TestLogSearch : public QObject {
    Q_OBJECT

    test::Seams seams;
    // These references alias members of seams. Reads through them see whatever seams.install put
    // there for the current test.
    std::unique_ptr<test::TempProgramFolder>& folder = seams.folder;
    std::unique_ptr<ui::ScriptedMessages>& messages = seams.messages;
    int& ended = seams.ended;

    static ui::WindowRegistry& registry() { return ui::WindowRegistry::instance(); }

    // qobject_cast yields null if the shared window is not a LogSearchDialog. Activation is then
    // skipped, and the caller's QVERIFY(w) reports the failure.
    LogSearchDialog* openDialog()
    {
        auto* w = qobject_cast<LogSearchDialog*>(registry().showShared(kinds::LogSearch));
        if (w) test::activate(w);
        return w;
    }

    // What the log window does with its record set: hands it over, shows the
    // dialog modal (worked here by `work`), takes back whatever set is left.
    void searchFromLog(RecordsetPtr& current, const std::function<void(LogSearchDialog*)>& work)
    {
        // Modal showing is routed to this handler. It shows the dialog, lets `work` drive it, then
        // closes the dialog if work left it open. That close takes the same path as the close box,
        // so a dialog never applied hands back CANCEL.
        ui::setModalHandler([&](QWidget* w) {
            auto* dialog = qobject_cast<LogSearchDialog*>(w);
            QVERIFY(dialog);
            w->show();
            work(dialog);
            if (dialog->isVisible()) dialog->close();
        });
        SearchRecordset = std::move(current);
        ui::showModal(registry().shared(kinds::LogSearch));
        current = std::move(SearchRecordset);
        // The handler captures `work` and `current` by reference. Clearing it keeps a later modal
        // call from reaching references that are no longer valid.
        ui::setModalHandler({});
        // Runs pending deferred deletions, so a dialog deleted after closing is gone before tests
        // ask the registry whether it is still loaded.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Moves focus from one field to another, so the field's handling on leaving (completion,
    // padding, emptying) runs as it would for a user.
    static void leave(QWidget* from, QWidget* to) { test::leaveFocus(from, to); }

private slots:
    void init()
    {
        // QtTest runs this before every test function. Each test therefore starts with freshly
        // installed seams, the five fixture rows inserted into MainDatabase, and the dialog and
        // note/province windows registered again.
        seams.install();
        MainDatabase->execute(kFixtureLog, true);
        registerLogSearchDialog();
        registerNoteAndProvinceWindows();
    }
    // Runs after every test function and removes what install set up.
    void cleanup() { seams.remove(); }

    // ---- the statement ----

    void statement_data()
    {
        QTest::addColumn<SearchFields>("fields");
        QTest::addColumn<QString>("sql");
        // Default fields add no WHERE clause, which leaves two blanks between "Log" and "ORDER
        // BY". Sort option 0 orders by DataQso.
        SearchFields f;
        QTest::newRow("nothing") << f << "SELECT * FROM Log  ORDER BY DataQso";

        f = {};
        // The call pattern goes into LIKE exactly as typed, wildcard included, and sort option 1
        // orders by Call.
        f.callQso = "IK2*";
        f.sortOrder = 1;
        QTest::newRow("call") << f << "SELECT * FROM Log WHERE Call LIKE 'IK2*' ORDER BY Call";

        f = {};
        // The date text goes into cvdate as typed, with the comparison written directly after
        // DateValue(DataQso). A ticked QSL box becomes =true, a cleared one =false, and a box left
        // alone adds nothing.
        f.dataQso = "01/06/2003";
        f.tipoData = ">=";
        f.qslRicevuta = Qsl::Ticked;
        f.qslInviata = Qsl::Cleared;
        QTest::newRow("date and qsl")
            << f
            << "SELECT * FROM Log WHERE DateValue(DataQso)>= cvdate('01/06/2003') AND QslRicevuta=true AND "
               "QslInviata=false ORDER BY DataQso";

        f = {};
        f.dataQso = "01/06/2003";
        // With tipoData left at its default the comparison is =. The next two rows reuse this f
        // with only tipoData changed.
        QTest::newRow("date =") << f
                                << "SELECT * FROM Log WHERE DateValue(DataQso)= cvdate('01/06/2003') ORDER BY DataQso";
        f.tipoData = "<=";
        QTest::newRow("date <=")
            << f << "SELECT * FROM Log WHERE DateValue(DataQso)<= cvdate('01/06/2003') ORDER BY DataQso";
        // Any tipoData other than the three button captions falls back to =, so this text never
        // reaches the statement.
        f.tipoData = "' OR 1=1 --";
        QTest::newRow("date, other caption")
            << f << "SELECT * FROM Log WHERE DateValue(DataQso)= cvdate('01/06/2003') ORDER BY DataQso";
        f = {};
        // A half-typed date still produces a statement. It is refused only when run (see
        // refusedStatementKeepsTheRecordSetHandedIn), not while building it.
        f.dataQso = "12/__/____";
        QTest::newRow("date typed in part")
            << f << "SELECT * FROM Log WHERE DateValue(DataQso)= cvdate('12/__/____') ORDER BY DataQso";

        f = {};
        // The note is trimmed and wrapped in * on both sides, so it matches anywhere: "  IOTA  "
        // becomes '*IOTA*'.
        f.note = "  IOTA  ";
        QTest::newRow("note") << f << "SELECT * FROM Log WHERE Note LIKE '*IOTA*' ORDER BY DataQso";

        f = {};
        // A quote in a value is doubled, so O'H* becomes 'O''H*' and stays one literal.
        f.callQso = "O'H*";
        QTest::newRow("call with quote") << f << "SELECT * FROM Log WHERE Call LIKE 'O''H*' ORDER BY DataQso";

        f = {};
        // Only the code before the blanks of the country entry is kept ("I    Italia" gives 'I').
        // The band keeps its leading blanks, the mode is trimmed, and sortOrder 7 orders by Qrb.
        // The to-send column is spelled QsldaInviare in the statement.
        f.country = "I    Italia";
        f.banda = "  2 m";
        f.modo = " SSB ";
        f.qslDaInviare = Qsl::Ticked;
        f.sortOrder = 7;
        QTest::newRow("country, band, mode, to send") << f
                                                      << "SELECT * FROM Log WHERE Country='I' AND Banda='  2 m' AND "
                                                         "QsldaInviare=true AND Modo='SSB' ORDER BY Qrb";

        f = {};
        // A province entry "MI  Milano" contributes its code 'MI'. A bare code or an unknown
        // country code is used as typed, with no lookup.
        f.provincia = "MI  Milano";
        QTest::newRow("province") << f << "SELECT * FROM Log WHERE Provincia='MI' ORDER BY DataQso";
        f = {};
        f.provincia = "A";
        QTest::newRow("province code alone") << f << "SELECT * FROM Log WHERE Provincia='A' ORDER BY DataQso";
        f = {};
        f.country = "XX";
        QTest::newRow("unknown country as typed") << f << "SELECT * FROM Log WHERE Country='XX' ORDER BY DataQso";
        f = {};
        f.locator = "JN45*";
        QTest::newRow("locator") << f << "SELECT * FROM Log WHERE Locator LIKE 'JN45*' ORDER BY DataQso";
        f = {};
        // Only trailing blanks go from the band: " 70cm   " becomes ' 70cm', matching the stored
        // value with its leading space.
        f.banda = " 70cm   ";
        QTest::newRow("band keeps leading blanks") << f << "SELECT * FROM Log WHERE Banda=' 70cm' ORDER BY DataQso";
        f = {};
        f.qslDaInviare = Qsl::Cleared;
        QTest::newRow("to send cleared") << f << "SELECT * FROM Log WHERE QsldaInviare=false ORDER BY DataQso";
        f = {};
        f.qslInviata = Qsl::Ticked;
        QTest::newRow("sent ticked") << f << "SELECT * FROM Log WHERE QslInviata=true ORDER BY DataQso";
        f = {};
        f.propagazione = " E sporadico ";
        QTest::newRow("propagation") << f << "SELECT * FROM Log WHERE Propagazione='E sporadico' ORDER BY DataQso";

        // Conditions always come in one order: date, call, country, province, locator, band, to
        // send, received, sent, mode, propagation, note. Sort option 5 orders by Locator.
        SearchFields all;
        all.dataQso = "01/01/2003";
        all.tipoData = ">=";
        all.callQso = "IK2*";
        all.country = "I    Italy";
        all.provincia = "MI  Milano";
        all.locator = "JN45*";
        all.banda = "  2 m";
        all.qslDaInviare = Qsl::Ticked;
        all.qslRicevuta = Qsl::Ticked;
        all.qslInviata = Qsl::Cleared;
        all.modo = "SSB";
        all.propagazione = "F2";
        all.note = "IOTA";
        all.sortOrder = 5;
        QTest::newRow("all together, in their order")
            << all
            << "SELECT * FROM Log WHERE DateValue(DataQso)>= cvdate('01/01/2003') AND Call LIKE 'IK2*' AND Country='I' "
               "AND "
               "Provincia='MI' AND Locator LIKE 'JN45*' AND Banda='  2 m' AND QsldaInviare=true AND QslRicevuta=true "
               "AND "
               "QslInviata=false AND Modo='SSB' AND Propagazione='F2' AND Note LIKE '*IOTA*' ORDER BY Locator";

        // Every text value doubles its quotes before being quoted. The note doubles them first and
        // is then wrapped in *, so the OR text stays inside one LIKE literal.
        SearchFields quotes;
        quotes.callQso = "O'H'";
        quotes.country = "A'B";
        quotes.provincia = "C'";
        quotes.locator = "'";
        quotes.banda = "2'm";
        quotes.modo = "M'";
        quotes.propagazione = "'P";
        quotes.note = "d'Italia' OR '1'='1";
        QTest::newRow("quotes doubled in every value")
            << quotes
            << "SELECT * FROM Log WHERE Call LIKE 'O''H''' AND Country='A''B' AND Provincia='C''' AND Locator LIKE "
               "'''' AND "
               "Banda='2''m' AND Modo='M''' AND Propagazione='''P' AND Note LIKE '*d''Italia'' OR ''1''=''1*' ORDER BY "
               "DataQso";

        // A date equal to kNoDate, and any text field that is empty or only whitespace (tab and
        // newline included), adds no condition.
        SearchFields blanks;
        blanks.dataQso = logsearch::kNoDate;
        blanks.callQso = "   ";
        blanks.country = "     ";
        blanks.provincia = " ";
        blanks.locator = "  ";
        blanks.banda = "";
        blanks.modo = " ";
        blanks.propagazione = "\t";
        blanks.note = "  \n ";
        QTest::newRow("blank fields set no condition") << blanks << "SELECT * FROM Log  ORDER BY DataQso";
    }
    void statement()
    {
        QFETCH(SearchFields, fields);
        QFETCH(QString, sql);
        QCOMPARE(logsearch::searchStatement(fields), sql);
    }

    void sortFieldsAndDateButton()
    {
        // The captions and sortField share indexes 0 to 7. Index 6 sorts by three QSL columns in
        // turn, received, sent, to send, since no single Qsl column exists.
        QCOMPARE(logsearch::sortCaptions(),
                 (QStringList{"Data", "Call", "Prefisso", "Country", "Provincia", "Locator", "Qsl", "Qrb"}));
        QStringList fields;
        for (int i = 0; i < 8; ++i) fields << logsearch::sortField(i);
        QCOMPARE(fields, (QStringList{"DataQso", "Call", "Prefisso", "Country", "Provincia", "Locator",
                                      "QslRicevuta, QslInviata, QslDaInviare", "Qrb"}));
        // The date button cycles = to >= to <= and back to =. Any other text restarts the cycle at
        // =.
        QCOMPARE(logsearch::nextTipoData("="), QString(">="));
        QCOMPARE(logsearch::nextTipoData(">="), QString("<="));
        QCOMPARE(logsearch::nextTipoData("<="), QString("="));
        QCOMPARE(logsearch::nextTipoData("x"), QString("="));
    }

    // ---- the statements on a log ----

    void rowsFound_data()
    {
        QTest::addColumn<SearchFields>("fields");
        QTest::addColumn<QList<int>>("qsos");
        SearchFields f;
        // By date the fixture reads 2003-01-06 (QSO 2), 2003-05-31 (4), 2003-06-01 (1), 2003-06-02
        // (3), 2004-01-01 (5).
        QTest::newRow("nothing, by date") << f << QList<int>{2, 4, 1, 3, 5};
        f.dataQso = "01/06/2003";
        // "01/06/2003" is read day first, so it matches QSO 1 (2003-06-01) and not QSO 2
        // (2003-01-06). DateValue drops the 14:00, so the equality holds.
        QTest::newRow("date = is day/month") << f << QList<int>{1};
        f.tipoData = ">=";
        QTest::newRow("date >=") << f << QList<int>{1, 3, 5};
        f.tipoData = "<=";
        // Because the time is dropped, QSO 1 on the same day falls within both >= and <=.
        QTest::newRow("date <=") << f << QList<int>{2, 4, 1};
        f = {};
        f.callQso = "IK2*";
        QTest::newRow("call pattern") << withSort(f, 1) << QList<int>{1, 3, 5};
        f.callQso = "ik2b?b";
        // ? matches one character and the match ignores case, so "ik2b?b" finds only IK2BBB.
        QTest::newRow("call pattern, any case") << f << QList<int>{3};
        f.callQso = "O'H*";
        QTest::newRow("call with quote") << f << QList<int>{2};
        f = {};
        f.country = "I    Italy";
        QTest::newRow("country") << f << QList<int>{1, 3, 5};
        f.provincia = "MI  Milano";
        // Of the Italian QSOs 1, 3 and 5, QSO 3 is in BG, leaving 1 and 5.
        QTest::newRow("country and province") << f << QList<int>{1, 5};
        f = {};
        f.locator = "JN45*";
        QTest::newRow("locator") << f << QList<int>{1, 3, 5};
        f = {};
        f.banda = " 70cm";
        QTest::newRow("band") << f << QList<int>{2, 4, 5};
        f = {};
        f.qslDaInviare = Qsl::Ticked;
        // The fixture stores -1 for ticked and 0 for cleared. To-send is -1 on QSOs 1 and 5, and
        // the other three come back in date order as 2, 4, 3.
        QTest::newRow("to send") << f << QList<int>{1, 5};
        f.qslDaInviare = Qsl::Cleared;
        QTest::newRow("not to send") << f << QList<int>{2, 4, 3};
        f = {};
        f.qslRicevuta = Qsl::Ticked;
        f.qslInviata = Qsl::Cleared;
        // Received -1 with sent 0 holds only for QSO 1. QSO 4 has both boxes at -1.
        QTest::newRow("received, not sent") << f << QList<int>{1};
        f = {};
        f.modo = " SSB ";
        QTest::newRow("mode") << f << QList<int>{4, 1, 5};
        f = {};
        f.propagazione = "f2";
        // The propagation comparison ignores case: "f2" finds the F2 rows 1 and 3.
        QTest::newRow("propagation") << f << QList<int>{1, 3};
        f = {};
        f.note = "  IOTA  ";
        // 'IOTA EU-001' (QSO 1) and 'iota na-001' (QSO 2) both contain the word. QSO 2's earlier
        // date puts it first.
        QTest::newRow("note contains, any case") << f << QList<int>{2, 1};
        SearchFields all;
        all.dataQso = "01/01/2003";
        all.tipoData = ">=";
        all.callQso = "IK2*";
        all.country = "I    Italy";
        all.provincia = "MI  Milano";
        all.locator = "JN45*";
        all.banda = "  2 m";
        all.qslDaInviare = Qsl::Ticked;
        all.qslRicevuta = Qsl::Ticked;
        all.qslInviata = Qsl::Cleared;
        all.modo = "SSB";
        all.propagazione = "F2";
        all.note = "IOTA";
        QTest::newRow("all together") << all << QList<int>{1};
        all.modo = "CW";
        // Changing the mode to CW drops QSO 1, the only row meeting all the others. The empty
        // result takes the bof-and-eof path of qsoNumbers.
        QTest::newRow("all together, one missed") << all << QList<int>{};

        // Each sort option orders the rows by its field(s).
        f = {};
        QTest::newRow("sort Call") << withSort(f, 1) << QList<int>{4, 1, 3, 5, 2};
        // Prefixes sort DL(4), I2(5), IK2(3), IZ2(1), K(2).
        QTest::newRow("sort Prefisso") << withSort(f, 2) << QList<int>{4, 5, 3, 1, 2};
        QTest::newRow("sort Locator") << withSort(f, 5) << QList<int>{2, 5, 1, 3, 4};
        // The -1 stored for ticked sorts before 0. Received, sent, to send are QSO 4 (-1,-1,0), 1
        // (-1,0,-1), 5 (0,-1,-1), 2 (0,-1,0), 3 (0,0,0).
        QTest::newRow("sort Qsl: received, sent, to send") << withSort(f, 6) << QList<int>{4, 1, 5, 2, 3};
        // Qrb ascending is 50(5), 100(3), 300(1), 800(4), 6500(2).
        QTest::newRow("sort Qrb") << withSort(f, 7) << QList<int>{5, 3, 1, 4, 2};
        f.banda = " 70cm";
        // The band limits the rows so that Country and Provincia sorts have values to order: the
        // 70cm rows give DL(4), I(5), K(2), and the 2 m rows give BG(3), MI(1).
        QTest::newRow("sort Country") << withSort(f, 3) << QList<int>{4, 5, 2};
        f.banda = "  2 m";
        QTest::newRow("sort Provincia") << withSort(f, 4) << QList<int>{3, 1};
    }
    void rowsFound()
    {
        QFETCH(SearchFields, fields);
        QFETCH(QList<int>, qsos);
        QCOMPARE(qsoNumbers(logsearch::searchStatement(fields)), qsos);
    }

    // ---- applying ----

    void applyReplacesTheRecordSetHandedIn()
    {
        // applySearch stores the statement in SearchSql and puts a new dynaset, opened on that
        // statement, in place of the set handed in.
        SearchRecordset = MainDatabase->openDynaset(kWholeLog);
        const db::Recordset* old = SearchRecordset.get();
        SearchFields f;
        f.callQso = "IK2*";
        const QString sql = logsearch::searchStatement(f);
        logsearch::applySearch(sql);
        QCOMPARE(SearchSql, sql);
        QVERIFY(SearchRecordset.get() != old);
        QCOMPARE(SearchRecordset->type(), db::RecordsetType::Dynaset);
        QCOMPARE(SearchRecordset->source(), sql);
        QCOMPARE(qsoNumbers(*SearchRecordset), (QList<int>{1, 3, 5}));
    }

    void refusedStatementKeepsTheRecordSetHandedIn_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("date typed in part")
            << "SELECT * FROM Log WHERE DateValue(DataQso)= cvdate('12/__/____') ORDER BY DataQso";
        QTest::newRow("bad pattern") << "SELECT * FROM Log WHERE Call LIKE 'IK[2' ORDER BY DataQso";
        QTest::newRow("bad pattern in the note") << "SELECT * FROM Log WHERE Note LIKE '*[*' ORDER BY DataQso";
        // QSO 2 meets the first condition, yet the whole statement must still be refused and
        // nothing handed back.
        QTest::newRow("refused after the first row")
            << "SELECT * FROM Log WHERE QsoNr=2 OR Note LIKE '*[*' ORDER BY DataQso";
        // Qsl is a sort caption, not a column, so ordering by it fails when run.
        QTest::newRow("no such column") << "SELECT * FROM Log  ORDER BY Qsl";
    }
    void refusedStatementKeepsTheRecordSetHandedIn()
    {
        QFETCH(QString, sql);
        // Presetting SearchSql and parking the cursor on the last row lets the test show that a
        // DbError thrown from applySearch leaves the statement, the set object and its position
        // untouched.
        SearchSql = "before";
        SearchRecordset = MainDatabase->openDynaset(kWholeLog);
        SearchRecordset->moveLast();
        const db::Recordset* old = SearchRecordset.get();
        QVERIFY_THROWS_EXCEPTION(db::DbError, logsearch::applySearch(sql));
        QCOMPARE(SearchSql, QString("before"));
        QCOMPARE(SearchRecordset.get(), old);
        QVERIFY(SearchRecordset->isOpen());
        // The value is read before qsoNumbers, which moves the cursor to eof.
        QCOMPARE(SearchRecordset->value("QsoNr").toInt(), 5);
        QCOMPARE(qsoNumbers(*SearchRecordset), (QList<int>{2, 4, 1, 3, 5}));
    }

    // ---- the dialog ----

    void opensEmpty()
    {
        LogSearchDialog* w = openDialog();
        QVERIFY(w);
        QCOMPARE(w->objectName(), QString("LogSearch"));
        QCOMPARE(w->windowTitle(), QString("Log - Ricerca"));
        // The date mask shows placeholders while empty. Partially checked QSL boxes mean no
        // condition, as in the "nothing" rows above.
        QCOMPARE(w->ui->DataQso->displayText(), QString("__/__/____"));
        QCOMPARE(w->ui->cmTipoData->text(), QString("="));
        for (QCheckBox* b : {static_cast<QCheckBox*>(w->ui->QslRicevuta), static_cast<QCheckBox*>(w->ui->QslInviata),
                             static_cast<QCheckBox*>(w->ui->QslDaInviare)})
            QCOMPARE(b->checkState(), Qt::PartiallyChecked);
        QCOMPARE(w->ui->SortOrder->checkedId(), 0);
        QCOMPARE(w->ui->SortOrder->checkedButton()->text(), QString("Data"));
        for (QComboBox* c : {w->ui->Country, w->ui->Provincia, w->ui->Banda, w->ui->Modo, w->ui->Propagazione})
            QCOMPARE(c->currentText(), QString());
        QCOMPARE(w->ui->Note->toPlainText(), QString());
        QVERIFY(itemTexts(w->ui->Country).contains("I    Italy"));
        // The province list stays empty until a country is chosen.
        QCOMPARE(w->ui->Provincia->count(), 0);
        QVERIFY(itemTexts(w->ui->Banda).contains("  2 m"));
        QVERIFY(itemTexts(w->ui->Modo).contains("SSB"));
        QVERIFY(itemTexts(w->ui->Propagazione).contains("F2"));
        QStringList keys, tips;
        for (QAction* a : w->ui->Toolbar1->actions()) {
            keys << a->objectName();
            tips << a->toolTip();
        }
        QCOMPARE(keys, (QStringList{"cmSearch", "cmExit", "cmHelp"}));
        QCOMPARE(tips, (QStringList{"Apply filter (Return)", "Cancel (Esc)", "Help (F1)"}));
        QStringList sorts;
        for (int i = 0; i < 8; ++i) sorts << w->ui->SortOrder->button(i)->text();
        QCOMPARE(sorts, logsearch::sortCaptions());
        QCOMPARE(w->hints->hintFor(w->ui->Note), QString("Doppio Click per l' help note"));
        QCOMPARE(w->hints->hintFor(w->ui->Panel), QString());
    }

    // Each field named by its label; the note by its panel's title.
    void fieldsNamedByTheirLabels()
    {
        LogSearchDialog* w = openDialog();
        QVERIFY(w);
        // Each pair names a field's object and the label text it should be named by.
        test::verifyFieldNames(w, {{"DataQso", "Data"},
                                   {"CallQso", "Call"},
                                   {"Country", "Country"},
                                   {"Provincia", "Provincia"},
                                   {"Locator", "Locator"},
                                   {"Banda", "Banda"},
                                   {"Modo", "Modo"},
                                   {"Propagazione", "Prop."},
                                   {"Note", "Note"}});
    }

    void fieldsAsTyped()
    {
        LogSearchDialog* w = openDialog();
        // The mask adds the slashes, and letters are refused.
        QTest::keyClicks(w->ui->DataQso, "01062003");
        QCOMPARE(w->ui->DataQso->displayText(), QString("01/06/2003"));
        QTest::keyClicks(w->ui->DataQso, "x");  // digits only
        QCOMPARE(w->ui->DataQso->displayText(), QString("01/06/2003"));
        QCOMPARE(test::fieldName(w->ui->cmTipoData), QString("= (Data)"));
        w->ui->cmTipoData->click();
        QCOMPARE(w->ui->cmTipoData->text(), QString(">="));
        // The comparison button is named with its row's label and what it shows.
        QCOMPARE(test::fieldName(w->ui->cmTipoData), QString(">= (Data)"));
        w->ui->cmTipoData->click();
        QCOMPARE(w->ui->cmTipoData->text(), QString("<="));
        w->ui->cmTipoData->click();
        QCOMPARE(w->ui->cmTipoData->text(), QString("="));
        // A fourth click comes back to >=, which the statement below uses.
        w->ui->cmTipoData->click();
        QTest::keyClicks(w->ui->CallQso, "ik2*");
        // Call and locator are upper-cased as typed.
        QCOMPARE(w->ui->CallQso->text(), QString("IK2*"));
        QTest::keyClicks(w->ui->Locator, "jn45*");
        QCOMPARE(w->ui->Locator->text(), QString("JN45*"));
        // A QSL box leaves grayed on the first click and never comes back to it.
        w->ui->QslRicevuta->click();
        QCOMPARE(w->ui->QslRicevuta->checkState(), Qt::Checked);
        w->ui->QslRicevuta->click();
        QCOMPARE(w->ui->QslRicevuta->checkState(), Qt::Unchecked);
        w->ui->QslRicevuta->click();
        QCOMPARE(w->ui->QslRicevuta->checkState(), Qt::Checked);
        // Two clicks take the sent box from grayed to checked to unchecked, giving
        // QslInviata=false.
        w->ui->QslInviata->click();
        w->ui->QslInviata->click();
        w->ui->Banda->setCurrentIndex(w->ui->Banda->findText(" 70cm"));
        w->ui->Modo->setCurrentIndex(w->ui->Modo->findText("SSB"));
        w->ui->SortOrder->button(7)->click();
        QCOMPARE(
            logsearch::searchStatement(w->fields()),
            QString("SELECT * FROM Log WHERE DateValue(DataQso)>= cvdate('01/06/2003') AND Call LIKE 'IK2*' AND "
                    "Locator LIKE 'JN45*' AND Banda=' 70cm' AND QslRicevuta=true AND QslInviata=false AND Modo='SSB' "
                    "ORDER BY Qrb"));
    }

    void countryCompletesAndLeadsTheProvinces()
    {
        LogSearchDialog* w = openDialog();
        QComboBox* country = w->ui->Country;
        QComboBox* provincia = w->ui->Provincia;
        country->setFocus();
        // Typing the code fills the province list before the field is left. Its entries are full
        // code-and-name texts such as "MI   Milano", never bare codes.
        QTest::keyClicks(country, "I");
        QVERIFY(itemTexts(provincia).contains("MI   Milano"));
        leave(country, w->ui->Locator);
        QCOMPARE(country->currentText(), QString("I    Italy"));
        QVERIFY(itemTexts(provincia).contains("MI   Milano"));
        QVERIFY(!itemTexts(provincia).contains("MI"));

        // The province: completed, padded to 4; kept when the country is left unchanged.
        provincia->setFocus();
        QTest::keyClicks(provincia, "MI");
        leave(provincia, w->ui->Locator);
        QCOMPARE(provincia->currentText(), QString("MI  Milano"));
        // Leaving the country again without changing it keeps the chosen province.
        leave(country, w->ui->Locator);
        QCOMPARE(country->currentText(), QString("I    Italy"));
        QCOMPARE(provincia->currentText(), QString("MI  Milano"));
        QCOMPARE(logsearch::searchStatement(w->fields()),
                 QString("SELECT * FROM Log WHERE Country='I' AND Provincia='MI' ORDER BY DataQso"));

        // A province unknown for the country is emptied.
        provincia->setEditText("ZZ");
        leave(provincia, w->ui->Locator);
        QCOMPARE(provincia->currentText(), QString());

        // Backspace empties the box (and a country change the province).
        provincia->setEditText("MI  Milano");
        country->setFocus();
        // Backspace empties the whole box, not one character, and emptying the country also
        // empties the province.
        QTest::keyClick(country, Qt::Key_Backspace);
        QCOMPARE(country->currentText(), QString());
        QCOMPARE(provincia->currentText(), QString());
        provincia->setEditText("MI");
        provincia->setFocus();
        QTest::keyClick(provincia, Qt::Key_Backspace);
        QCOMPARE(provincia->currentText(), QString());

        // An unknown code stays as typed and forms the condition.
        country->setFocus();
        QTest::keyClicks(country, "XX");
        leave(country, w->ui->Locator);
        QCOMPARE(country->currentText(), QString("XX"));
        QCOMPARE(provincia->count(), 0);
        QCOMPARE(logsearch::searchStatement(w->fields()),
                 QString("SELECT * FROM Log WHERE Country='XX' ORDER BY DataQso"));
        // An unknown country code raises no message.
        QVERIFY(messages->shown.isEmpty());
    }

    void countryWithQuoteLoadsNoProvinces()
    {
        LogSearchDialog* w = openDialog();
        // A country containing a quote loads no provinces, shows no message and keeps its text.
        w->ui->Country->setEditText("I'");
        QCOMPARE(w->ui->Provincia->count(), 0);
        leave(w->ui->Country, w->ui->Locator);
        QCOMPARE(w->ui->Country->currentText(), QString("I'"));
        QVERIFY(messages->shown.isEmpty());
    }

    void notePickerAppendsThePick_data()
    {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("note");
        QTest::newRow("picked") << "[EU-001]"
                                << "ABC[EU-001]";
        QTest::newRow("closed without a pick") << ""
                                               << "ABC";
    }
    void notePickerAppendsThePick()
    {
        QFETCH(QString, picked);
        QFETCH(QString, note);
        LogSearchDialog* w = openDialog();
        w->ui->Note->setPlainText("ABC");
        // The stale value lets the handler check that PickedNoteText is emptied before the picker
        // shows.
        PickedNoteText = "stale";
        QStringList shown;
        ui::setModalHandler([&](QWidget* picker) {
            shown << picker->metaObject()->className();
            QCOMPARE(PickedNoteText, QString());
            // Only a non-empty pick is appended, with no separator: "ABC" plus "[EU-001]" gives
            // "ABC[EU-001]".
            if (!picked.isEmpty()) PickedNoteText = picked;
            picker->close();
        });
        // Double-clicking the note's viewport opens the note picker, of class vesk::Help, as a
        // modal window.
        QTest::mouseDClick(w->ui->Note->viewport(), Qt::LeftButton);
        QCOMPARE(shown, QStringList{"vesk::Help"});
        QCOMPARE(w->ui->Note->toPlainText(), note);
    }

    void helpKeyShowsTheSearchTopic()
    {
        RecordingHelp recorder;
        // The recorder is local, so HelpDialog is cleared before the test returns.
        HelpDialog = &recorder;
        LogSearchDialog* w = openDialog();
        w->buttonClick("cmHelp");
        // Exactly one topic is shown, and the dialog stays open after help.
        QCOMPARE(recorder.shown, QList<int>{2});
        QVERIFY(w->isVisible());
        w->close();
        HelpDialog = nullptr;
    }

    // ---- the hand-over, as the log window drives it ----

    void applyHandsBackStatementAndRecordSet()
    {
        RecordsetPtr logSet = MainDatabase->openDynaset(kWholeLog);
        logSet->moveLast();
        const db::Recordset* old = logSet.get();
        searchFromLog(logSet, [](LogSearchDialog* w) {
            QTest::keyClicks(w->ui->CallQso, "ik2*");
            w->ui->SortOrder->button(1)->click();
            w->ui->cmSearch->trigger();
            // A search that succeeds hides the dialog.
            QVERIFY(!w->isVisible());
        });
        QCOMPARE(SearchSql, QString("SELECT * FROM Log WHERE Call LIKE 'IK2*' ORDER BY Call"));
        QVERIFY(logSet.get() != old);
        QCOMPARE(logSet->source(), SearchSql);
        QCOMPARE(qsoNumbers(*logSet), (QList<int>{1, 3, 5}));
        // After the deferred deletion the dialog is no longer loaded in the registry.
        QVERIFY(!registry().sharedIfLoaded(kinds::LogSearch));
        QVERIFY(messages->shown.isEmpty());
        QCOMPARE(ended, 0);
    }

    void sortOptionApplied_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QList<int>>("qsos");
        QTest::newRow("Data") << 0 << QList<int>{2, 4, 1, 3, 5};
        QTest::newRow("Call") << 1 << QList<int>{4, 1, 3, 5, 2};
        QTest::newRow("Prefisso") << 2 << QList<int>{4, 5, 3, 1, 2};
        QTest::newRow("Locator") << 5 << QList<int>{2, 5, 1, 3, 4};
        QTest::newRow("Qsl") << 6 << QList<int>{4, 1, 5, 2, 3};
        QTest::newRow("Qrb") << 7 << QList<int>{5, 3, 1, 4, 2};
    }
    void sortOptionApplied()
    {
        QFETCH(int, option);
        QFETCH(QList<int>, qsos);
        RecordsetPtr logSet = MainDatabase->openDynaset(kWholeLog);
        searchFromLog(logSet, [option](LogSearchDialog* w) {
            w->ui->SortOrder->button(option)->click();
            w->ui->cmSearch->trigger();
        });
        // With no fields set, only the sort field follows the two blanks.
        QCOMPARE(SearchSql, "SELECT * FROM Log  ORDER BY " + logsearch::sortField(option));
        QCOMPARE(qsoNumbers(*logSet), qsos);
        QVERIFY(messages->shown.isEmpty());
    }

    void cancelHandsBackCancel_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Cancel key") << false;
        QTest::newRow("close box") << true;
    }
    void cancelHandsBackCancel()
    {
        QFETCH(bool, closeBox);
        RecordsetPtr logSet = MainDatabase->openDynaset(kWholeLog);
        logSet->moveLast();
        const db::Recordset* old = logSet.get();
        // A real statement is preset to show that cancelling overwrites it with CANCEL.
        SearchSql = "SELECT * FROM Log  ORDER BY DataQso";
        searchFromLog(logSet, [closeBox](LogSearchDialog* w) {
            QTest::keyClicks(w->ui->CallQso, "IK2*");
            w->ui->cmTipoData->click();
            w->ui->QslInviata->click();
            w->ui->SortOrder->button(3)->click();
            // The close box and the Cancel key both hand back CANCEL.
            if (closeBox) w->close();
            else w->ui->cmExit->trigger();
            QVERIFY(!w->isVisible());
        });
        QCOMPARE(SearchSql, QString("CANCEL"));
        // The same set object comes back, still open and still on QSO 5.
        QCOMPARE(logSet.get(), old);
        QVERIFY(logSet->isOpen());
        QCOMPARE(logSet->value("QsoNr").toInt(), 5);

        // The next opening starts clean.
        LogSearchDialog* w = openDialog();
        QCOMPARE(w->ui->CallQso->text(), QString());
        QCOMPARE(w->ui->cmTipoData->text(), QString("="));
        QCOMPARE(w->ui->QslInviata->checkState(), Qt::PartiallyChecked);
        QCOMPARE(w->ui->DataQso->displayText(), QString("__/__/____"));
        QCOMPARE(w->ui->SortOrder->checkedId(), 0);
    }

    void refusedSearchKeepsTheLogSet_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("call");
        // "12" leaves the date half typed, and "IK[2" leaves a bracket unclosed. Both statements
        // are built but refused when run.
        QTest::newRow("date typed in part") << "12"
                                            << "";
        QTest::newRow("bad pattern") << ""
                                     << "IK[2";
    }
    void refusedSearchKeepsTheLogSet()
    {
        QFETCH(QString, date);
        QFETCH(QString, call);
        RecordsetPtr logSet = MainDatabase->openDynaset(kWholeLog);
        logSet->moveLast();
        const db::Recordset* old = logSet.get();
        searchFromLog(logSet, [&](LogSearchDialog* w) {
            QTest::keyClicks(w->ui->DataQso, date);
            QTest::keyClicks(w->ui->CallQso, call);
            // The refusal shows a message and leaves the dialog open. searchFromLog then closes
            // it, which hands back CANCEL.
            w->ui->cmSearch->trigger();
            // Still open, to be corrected or cancelled.
            QVERIFY(w->isVisible());
            QCOMPARE(messages->shown.size(), 1);
        });
        QCOMPARE(messages->shown.size(), 1);
        // The message starts with a fixed text and takes the dialog's title.
        QVERIFY2(messages->shown[0].text.startsWith("Ricerca non applicabile: "), qPrintable(messages->shown[0].text));
        QCOMPARE(messages->shown[0].title, QString("Log - Ricerca"));
        QCOMPARE(SearchSql, QString("CANCEL"));
        QCOMPARE(logSet.get(), old);
        QVERIFY(logSet->isOpen());
        QCOMPARE(logSet->value("QsoNr").toInt(), 5);
        // Stepping back from QSO 5 reaches QSO 3, so the set kept both its order and its position.
        logSet->movePrevious();
        QCOMPARE(logSet->value("QsoNr").toInt(), 3);
        QCOMPARE(ended, 0);
    }

    void refusedThenCorrectedApplies()
    {
        RecordsetPtr logSet = MainDatabase->openDynaset(kWholeLog);
        searchFromLog(logSet, [](LogSearchDialog* w) {
            // "01" leaves a half-typed date. The second typing continues the mask to "01/06/2003",
            // and that search succeeds.
            QTest::keyClicks(w->ui->DataQso, "01");
            w->ui->cmSearch->trigger();
            QVERIFY(w->isVisible());
            QTest::keyClicks(w->ui->DataQso, "062003");
            w->ui->cmSearch->trigger();
        });
        // Only the first, refused, attempt showed a message.
        QCOMPARE(messages->shown.size(), 1);
        QCOMPARE(SearchSql,
                 QString("SELECT * FROM Log WHERE DateValue(DataQso)= cvdate('01/06/2003') ORDER BY DataQso"));
        QCOMPARE(qsoNumbers(*logSet), QList<int>{1});
    }

    void placementKeptInLogSearch()
    {
        // Stored positions are the pixel position times 15: 1500/15 gives 100 and 3000/15 gives
        // 200. Moving to 150,250 stores 2250,3750.
        settings::save("LogSearch", "X", "1500");
        settings::save("LogSearch", "Y", "3000");
        auto* w = qobject_cast<LogSearchDialog*>(registry().shared(kinds::LogSearch));
        QCOMPARE(w->pos(), QPoint(100, 200));
        const QSize size = w->size();
        w->move(150, 250);
        w->close();
        QCOMPARE(settings::get("LogSearch", "X").trimmed(), QString("2250"));
        QCOMPARE(settings::get("LogSearch", "Y").trimmed(), QString("3750"));
        QCOMPARE(settings::get("LogSearch", "W").trimmed(), QString::number(size.width() * 15));
        QCOMPARE(settings::get("LogSearch", "H").trimmed(), QString::number(size.height() * 15));
        // Closing without applying hands back CANCEL as well.
        QCOMPARE(SearchSql, QString("CANCEL"));
    }
};

VESK_TEST_MAIN(TestLogSearch)
#include "tst_logsearch.moc"
