// The statistics selection: the clause built from the dialog's fields, the
// clause run on a small log, and what each kind enables and requires.
#include "common/SharedState.h"
#include "data/SharedTables.h"
#include "stats/Selection.h"
#include "support/Seams.h"
#include "support/TestMain.h"

#include <QtTest>

using namespace vesk;
using stats::SelectionInput;

// Lets SelectionInput be a column type in addColumn and QFETCH.
Q_DECLARE_METATYPE(vesk::stats::SelectionInput)

namespace {

// QSOs 1 to 6: Italy and IS0, two bands, notes with a picked tag, a tag
// without "]", a word made of the tag's letters and a quote.
const char* const kFixtureLog =
    "INSERT INTO Log (DataQso,Call,Banda,Country,Modo,Propagazione,QslRicevuta,QslInviata,QslDaInviare,Note) VALUES "
    "('2020-01-01 10:00:00','IK2AAA','  2 m','I','SSB','Tropo',-1,0,-1,'[IOTA] EU-001'),"
    "('2020-06-15 12:00:00','IS0XYZ','  2 m','IS0','CW','Tropo',0,-1,0,'[IOTA EU-024'),"
    "('2020-12-31 23:00:00','DL1ABC',' 70cm','DL','SSB','Aurora',-1,-1,0,'NOTA bene'),"
    "('2021-01-01 00:00:00','G4ABC','  2 m','G','FM','EME',0,0,-1,'O''Brien'),"
    "('2019-12-31 08:00:00','IK2BBB',' 70cm','I','CW',NULL,-1,-1,-1,'[SOTA] I/LO-001'),"
    "('2020-03-03 08:00:00','F5ABC','  2 m','F','SSB','Tropo',0,0,0,NULL)";

// Runs a clause against the fixture log and gives the matching QsoNr values in ascending order, so
// a built clause can be compared with the QSOs it should take.
QList<int> qsoNumbers(const QString& where)
{
    QList<int> out;
    auto rs =
        MainDatabase->openDynaset(QStringLiteral("SELECT QsoNr FROM Log ") + where + QStringLiteral(" ORDER BY QsoNr"));
    // With both bof and eof set there is no row to move to, so the empty list is returned at once.
    if (rs->bof() && rs->eof()) return out;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) out << rs->value("QsoNr").toInt();
    return out;
}

}  // namespace

class TestSelection : public QObject {
    Q_OBJECT

    test::Seams seams;

private slots:
    // Runs before each test function, so every test starts on freshly installed seams holding just
    // the six fixture QSOs; cleanup removes them after it.
    void init()
    {
        seams.install();
        MainDatabase->execute(kFixtureLog, true);
    }
    void cleanup() { seams.remove(); }

    // The clause as built, and the QSOs it takes from the fixture log.
    void selection_data()
    {
        // Rows are built by changing one SelectionInput step by step; a row keeps whatever earlier
        // rows set until `in = {}` resets it, so "both dates" still has the start date.
        QTest::addColumn<SelectionInput>("input");
        QTest::addColumn<QString>("clause");
        QTest::addColumn<QList<int>>("qsos");

        SelectionInput in;
        // An empty input builds a null clause, and qsoNumbers with no WHERE takes all six QSOs.
        QTest::newRow("nothing") << in << QString() << QList<int>{1, 2, 3, 4, 5, 6};
        in.dataQsoI = "01/01/2020";
        // Dates are day/month/year; starting at 01/01/2020 drops only QSO 5, logged on 31/12/2019.
        QTest::newRow("start date") << in << "WHERE DateValue(DataQso)>=DateValue('01/01/2020')"
                                    << QList<int>{1, 2, 3, 4, 6};
        in.dataQsoF = "31/12/2020";
        // The end 31/12/2020 also drops QSO 4 (01/01/2021); QSO 3, logged at 23:00 on the last
        // day, stays because both sides are compared through DateValue.
        QTest::newRow("both dates") << in
                                    << "WHERE DateValue(DataQso)>=DateValue('01/01/2020') AND "
                                       "DateValue(DataQso)<=DateValue('31/12/2020')"
                                    << QList<int>{1, 2, 3, 6};
        in = {};
        in.dataQsoF = "31/12/2020";
        QTest::newRow("end date") << in << "WHERE DateValue(DataQso)<=DateValue('31/12/2020')"
                                  << QList<int>{1, 2, 3, 5, 6};
        in = {};
        in.country = "I    Italia";
        QTest::newRow("Italy takes IS0") << in << "WHERE (Country='I' OR Country='IS0')" << QList<int>{1, 2, 5};
        in.country = "IS0  Sardegna";
        QTest::newRow("IS0 alone") << in << "WHERE Country='IS0'" << QList<int>{2};
        in.country = "DL";
        QTest::newRow("code typed, not padded") << in << "WHERE Country='DL'" << QList<int>{3};
        // A country of blanks alone adds no condition.
        in.country = "   ";
        QTest::newRow("blank country") << in << QString() << QList<int>{1, 2, 3, 4, 5, 6};
        in = {};
        // Trailing blanks of the band are dropped, leading ones kept: "  2 m  " becomes "  2 m",
        // matching QSOs 1, 2, 4 and 6.
        in.banda = "  2 m  ";
        QTest::newRow("band keeps leading blanks") << in << "WHERE Banda='  2 m'" << QList<int>{1, 2, 4, 6};
        in = {};
        // The QSL terms come in a fixed order, to-send first, then received, then sent; only QSO 5
        // has all three set.
        in.qslRicevuta = in.qslInviata = in.qslDaInviare = true;
        QTest::newRow("QSL boxes, to send first")
            << in << "WHERE QsldaInviare=True AND QslRicevuta=True AND QslInviata=True" << QList<int>{5};
        in = {};
        in.qslInviata = true;
        QTest::newRow("QSL sent") << in << "WHERE QslInviata=True" << QList<int>{2, 3, 5};
        // The lists: some entries marked give a condition; none or every
        // one marked give none, so QSOs without a propagation kind count.
        in = {};
        // modiListed is how many modes the list holds; with none of the three marked, no condition
        // is added.
        in.modiListed = 3;
        QTest::newRow("no mode marked") << in << QString() << QList<int>{1, 2, 3, 4, 5, 6};
        in.modi = QStringList{"CW", "SSB"};
        QTest::newRow("some modes marked") << in << "WHERE Modo in ('CW','SSB')" << QList<int>{1, 2, 3, 5, 6};
        in.modi = QStringList{"CW", "FM", "SSB"};
        // All three of three marked again gives no condition, the same as none.
        QTest::newRow("every mode marked") << in << QString() << QList<int>{1, 2, 3, 4, 5, 6};
        in = {};
        in.propagazioniListed = 3;
        QTest::newRow("no propagation marked") << in << QString() << QList<int>{1, 2, 3, 4, 5, 6};
        // QSO 3 (Aurora) and QSO 5 (no propagation stored) fall outside the in-list.
        in.propagazioni = QStringList{"Tropo", "EME"};
        QTest::newRow("some propagations marked")
            << in << "WHERE Propagazione in ('Tropo','EME')" << QList<int>{1, 2, 4, 6};
        in.propagazioni = QStringList{"Aurora", "EME", "Tropo"};
        // With every kind marked no condition is built, so QSO 5, with no propagation stored, is
        // counted again.
        QTest::newRow("every propagation marked, also none stored") << in << QString() << QList<int>{1, 2, 3, 4, 5, 6};
        // propagazioni still holds all three from the row before, so only the mode condition
        // appears; QSOs 1, 3 and 6 are SSB.
        in.modi = QStringList{"SSB"};
        in.modiListed = 3;
        QTest::newRow("one mode, every propagation") << in << "WHERE Modo in ('SSB')" << QList<int>{1, 3, 6};
        in = {};
        // The note is trimmed and its quote doubled before going between the two asterisks.
        in.note = " O'Brien ";
        QTest::newRow("note with quote, trimmed") << in << "WHERE Note LIKE '*O''Brien*'" << QList<int>{4};
        in.note = "iota";
        // The typed text goes in as typed, and the engine matches it regardless of case: "iota"
        // takes QSOs 1 and 2.
        QTest::newRow("typed note, any case") << in << "WHERE Note LIKE '*iota*'" << QList<int>{1, 2};
        in.note = "[NOTA]";
        // The opening bracket is written [[] so it matches itself; the closing one stays as it is;
        // no fixture note holds "[NOTA]", so nothing is taken.
        QTest::newRow("picked note matches literally") << in << "WHERE Note LIKE '*[[]NOTA]*'" << QList<int>{};
        in.note = "[IOTA]";
        QTest::newRow("picked note found") << in << "WHERE Note LIKE '*[[]IOTA]*'" << QList<int>{1};
        in.note = "EU [IOTA]";
        // Text typed before the tag stays in front of it; QSO 1 reads "[IOTA] EU-001", so "EU
        // [IOTA]" matches nothing.
        QTest::newRow("typed and picked") << in << "WHERE Note LIKE '*EU [[]IOTA]*'" << QList<int>{};
        in.note = "[IOTA";
        // Without the closing bracket the pattern is a prefix of both "[IOTA] EU-001" and "[IOTA
        // EU-024", taking QSOs 1 and 2.
        QTest::newRow("tag without closing bracket") << in << "WHERE Note LIKE '*[[]IOTA*'" << QList<int>{1, 2};
        in.note = "EU-0*";
        // A typed asterisk is not escaped and keeps working as a wildcard.
        QTest::newRow("typed pattern keeps its meaning") << in << "WHERE Note LIKE '*EU-0**'" << QList<int>{1, 2};

        // Every condition, in the clause's order.
        in = {};
        // Each condition is set once, to show the order in which the clause joins them; only QSO 1
        // meets all of them.
        in.dataQsoI = "01/01/2020";
        in.dataQsoF = "31/12/2020";
        in.country = "I    Italia";
        in.banda = "  2 m";
        in.qslRicevuta = in.qslDaInviare = true;
        in.modi = QStringList{"SSB"};
        in.propagazioni = QStringList{"Tropo"};
        in.note = "[IOTA]";
        QTest::newRow("everything")
            << in
            << "WHERE DateValue(DataQso)>=DateValue('01/01/2020') AND DateValue(DataQso)<=DateValue('31/12/2020') "
               "AND (Country='I' OR Country='IS0') AND Banda='  2 m' AND QsldaInviare=True AND QslRicevuta=True "
               "AND Modo in ('SSB') AND Propagazione in ('Tropo') AND Note LIKE '*[[]IOTA]*'"
            << QList<int>{1};
        in = {};
        // Only the code "O'X" is taken from the country text; its quote, the band's and the mode's
        // are each doubled.
        in.country = "O'X  Quoted";
        in.banda = "It's";
        in.modi = QStringList{"A'B"};
        QTest::newRow("quotes doubled everywhere")
            << in << "WHERE Country='O''X' AND Banda='It''s' AND Modo in ('A''B')" << QList<int>{};
    }
    void selection()
    {
        QFETCH(SelectionInput, input);
        QFETCH(QString, clause);
        QFETCH(QList<int>, qsos);
        // The clause is checked as a string first, then run on the fixture log.
        QCOMPARE(stats::buildSelection(input), clause);
        QCOMPARE(qsoNumbers(clause), qsos);
    }

    // A date typed in part goes in as typed; the engine refuses it.
    void partialDateAsTyped()
    {
        // The mask placeholders typed in part reach the clause unchanged; buildSelection does not
        // check the date, and running the clause raises DbError.
        SelectionInput in;
        in.dataQsoI = "1_/__/____";
        const QString clause = stats::buildSelection(in);
        QCOMPARE(clause, QStringLiteral("WHERE DateValue(DataQso)>=DateValue('1_/__/____')"));
        QVERIFY_THROWS_EXCEPTION(db::DbError, qsoNumbers(clause));
    }

    // For each kind: whether the country box is enabled, whether "Elenca" (list all) is enabled,
    // and whether the dialog pre-selects; the loop's kinds all share one set of answers.
    void kinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("country");
        QTest::addColumn<bool>("elenca");
        QTest::addColumn<bool>("preselect");
        QTest::newRow("COUNTRY") << "COUNTRY" << false << true << true;
        QTest::newRow("PREFISSO") << "PREFISSO" << false << true << true;
        QTest::newRow("PROVINCIE") << "PROVINCIE" << true << true << true;
        QTest::newRow("NOTE") << "NOTE" << true << false << true;
        QTest::newRow("PLOG") << "PLOG" << true << false << false;
        for (const char* k : {"CONTINENTI", "FIELD", "PREFISSI", "SQUARE", "ZONE", "CONTINENTE"})
            QTest::newRow(k) << k << true << false << true;
    }
    void kinds()
    {
        QFETCH(QString, kind);
        const stats::KindTraits t = stats::kindTraits(kind);
        QTEST(t.countryEnabled, "country");
        QTEST(t.elencaEnabled, "elenca");
        QTEST(t.preselect, "preselect");
    }

    // PROVINCIE needs a country and NOTE a note; a value of blanks only counts as missing, the
    // other field is ignored, and an empty message means nothing is missing.
    void mandatory_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("message");
        QTest::newRow("provinces, no country") << "PROVINCIE"
                                               << "  "
                                               << "x"
                                               << "Country obbligatorio";
        QTest::newRow("provinces, country") << "PROVINCIE"
                                            << "I    Italia"
                                            << ""
                                            << "";
        QTest::newRow("notes, no note") << "NOTE"
                                        << "I"
                                        << " "
                                        << "Note obbligatorio";
        QTest::newRow("notes, note") << "NOTE"
                                     << ""
                                     << "[IOTA]"
                                     << "";
        QTest::newRow("fields need nothing") << "FIELD"
                                             << ""
                                             << ""
                                             << "";
    }
    void mandatory()
    {
        QFETCH(QString, kind);
        SelectionInput in;
        QFETCH(QString, country);
        QFETCH(QString, note);
        in.country = country;
        in.note = note;
        QTEST(stats::missingMandatory(kind, in), "message");
    }

    // The reference word read back from a selection, and a note's reference.
    void noteWords_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("word");
        QTest::newRow("typed") << "WHERE Note LIKE '*IOTA*'"
                               << "Note"
                               << "IOTA";
        QTest::newRow("quote") << "WHERE Modo in ('CW') AND Note LIKE '*O''Brien*'"
                               << "Note"
                               << "O'Brien";
        QTest::newRow("picked tag") << "WHERE Note LIKE '*[[]IOTA]*'"
                                    << "Note"
                                    << "[IOTA]";
        QTest::newRow("report marker") << "WHERE Note LIKE '*DIPLOMA*'"
                                       << "Note LIKE '*"
                                       << "DIPLOMA";
        QTest::newRow("no note") << "WHERE Banda='  2 m'"
                                 << "Note"
                                 << "";
    }
    void noteWords()
    {
        QFETCH(QString, filter);
        QFETCH(QString, marker);
        QFETCH(QString, word);
        QCOMPARE(stats::noteWord(filter, marker), word);
    }

    // noteReference finds the word inside brackets in the note, matching its case; splitReference
    // cuts the bracketed text at slashes into code and name, and with no slash the whole text is
    // the code.
    void noteReferences_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("code and name") << "x [IOTA/EU-001/Elba] y"
                                       << "IOTA" << true << "EU-001"
                                       << "Elba";
        QTest::newRow("no slash") << "[IOTA EU-001]"
                                  << "IOTA" << true << "IOTA EU-001"
                                  << "";
        QTest::newRow("one slash") << "[IOTA/EU-001]"
                                   << "IOTA" << true << "EU-001"
                                   << "";
        QTest::newRow("no bracket after") << "IOTA EU-001"
                                          << "IOTA" << false << ""
                                          << "";
        // The word is matched in its own case, so "iota" is no reference for IOTA.
        QTest::newRow("other case") << "[iota/EU-001]"
                                    << "IOTA" << false << ""
                                    << "";
        // A picked tag used as the word gives the code "[IOTA", as the expected values show.
        QTest::newRow("picked tag") << "a [IOTA] b"
                                    << "[IOTA]" << true << "[IOTA"
                                    << "";
    }
    void noteReferences()
    {
        QFETCH(QString, note);
        QFETCH(QString, word);
        QFETCH(bool, kept);
        QFETCH(QString, code);
        QFETCH(QString, name);
        const auto reference = stats::noteReference(note, word);
        QCOMPARE(reference.has_value(), kept);
        // splitReference is only called when a reference was found.
        if (!kept) return;
        const auto [c, n] = stats::splitReference(*reference);
        QCOMPARE(c, code);
        QCOMPARE(n, name);
    }
};

VESK_TEST_MAIN(TestSelection)
#include "tst_selection.moc"
