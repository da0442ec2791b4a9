// The award descriptions without a window: the filter, grouped query and
// show-QSOs statement each award builds for a selection, its caption, and
// the statements run on a small log.
#include "common/SharedState.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "stats/Awards.h"
#include "support/Seams.h"
#include "support/TestMain.h"

#include <QtTest>

using namespace vesk;

class TestAwards : public QObject {
    Q_OBJECT

private slots:
    // Each row names an award kind, the selection handed in, the filter awardFilter must build
    // from it, the grouped query built on that filter, a key as read from a grouped row, and the
    // show-QSOs statement for that key; an empty showQsos means no statement is expected.
    void statements_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<QString>("grouped");
        QTest::addColumn<QString>("keyCell");
        QTest::addColumn<QString>("showQsos");
        // The band name keeps its two leading blanks, and every expected string carries them
        // through unchanged.
        const QString band = QStringLiteral("WHERE Banda='  2 m'");
        // With no selection the award's own condition starts the WHERE; with a selection, as in
        // the next row, that condition is appended to it with AND.
        QTest::newRow("fields") << kinds::SField << ""
                                << "WHERE Locator<>''"
                                << "SELECT Left(Locator,2) as Field,QslRicevuta FROM Log WHERE Locator<>'' "
                                   "GROUP BY Left(Locator,2),QslRicevuta ORDER BY Left(Locator,2),QslRicevuta"
                                << "JN"
                                << "Select * from Log WHERE Locator<>'' And left(Locator,2)= 'JN'";
        // Squares take the first four characters of Locator, fields the first two, so the key JN45
        // is compared with Left(Locator,4).
        QTest::newRow("squares, band")
            << kinds::SSQuare << band << band + " AND Locator<>''"
            << "SELECT Left(Locator,4) as Square,QslRicevuta FROM Log " + band +
                   " AND Locator<>'' GROUP BY Left(Locator,4),QslRicevuta ORDER BY Left(Locator,4),QslRicevuta"
            << "JN45"
            << "Select * from Log " + band + " AND Locator<>'' And left(Locator,4)= 'JN45'";
        QTest::newRow("continents") << kinds::SContinenti << ""
                                    << "WHERE Continente<>''"
                                    << "SELECT Continente,QslRicevuta FROM Log WHERE Continente<>'' "
                                       "GROUP BY Continente,QslRicevuta ORDER BY Continente,QslRicevuta"
                                    << "EU"
                                    << "Select * from Log WHERE Continente<>'' And Continente='EU'";
        // The zone column is numeric, so the key " 14 " is expected trimmed and unquoted as "=
        // 14".
        QTest::newRow("zones, number with blanks")
            << kinds::SZone << band << band + " AND [Zona CQ]<>0"
            << "SELECT [Zona CQ],QslRicevuta FROM Log " + band +
                   " AND [Zona CQ]<>0 GROUP BY [Zona CQ],QslRicevuta ORDER BY [Zona CQ],QslRicevuta"
            << " 14 "
            << "Select * from Log " + band + " AND [Zona CQ]<>0 And [Zona CQ]= 14";
        // An empty key for the numeric zone column gives an empty show-QSOs statement rather than
        // a comparison with nothing.
        QTest::newRow("zones, not a number") << kinds::SZone << ""
                                             << "WHERE [Zona CQ]<>0"
                                             << "SELECT [Zona CQ],QslRicevuta FROM Log WHERE [Zona CQ]<>0 "
                                                "GROUP BY [Zona CQ],QslRicevuta ORDER BY [Zona CQ],QslRicevuta"
                                             << ""
                                             << "";
        // Prefixes also select and group by Country, but the ordering stays Prefisso, QslRicevuta.
        QTest::newRow("prefixes grouped with their country")
            << kinds::SPrefissi << ""
            << "WHERE Prefisso<>''"
            << "SELECT Prefisso,QslRicevuta,Country FROM Log WHERE Prefisso<>'' "
               "GROUP BY Prefisso,QslRicevuta,Country ORDER BY Prefisso,QslRicevuta"
            << "I2"
            << "Select * from Log WHERE Prefisso<>'' And Prefisso='I2'";
        // A quote in the key is doubled in the statement: O'X becomes 'O''X'.
        QTest::newRow("countries, quote in the key") << kinds::SCountry << ""
                                                     << "WHERE Country<>''"
                                                     << "SELECT Country,QslRicevuta FROM Log WHERE Country<>'' "
                                                        "GROUP BY Country,QslRicevuta ORDER BY Country,QslRicevuta"
                                                     << "O'X"
                                                     << "Select * from Log WHERE Country<>'' And Country='O''X'";
        // Provinces group by Country as well, yet order by Provincia alone; the country already in
        // the selection is kept in front.
        QTest::newRow("provinces ordered by province")
            << kinds::SProvincie << "WHERE Country='I'"
            << "WHERE Country='I' AND Provincia<>''"
            << "SELECT Country,Provincia,QslRicevuta FROM Log WHERE Country='I' AND Provincia<>'' "
               "GROUP BY Country,Provincia,QslRicevuta ORDER BY Provincia,QslRicevuta"
            << "MI"
            << "Select * from Log WHERE Country='I' AND Provincia<>'' And Provincia='MI'";
        // The note award keeps the selection as its filter, reads the SNote table with no WHERE at
        // all, and builds no show-QSOs statement.
        QTest::newRow("notes read the scratch table, list nothing")
            << kinds::SNote << "WHERE Note LIKE '*IOTA*'"
            << "WHERE Note LIKE '*IOTA*'"
            << "SELECT Note,QslRicevuta FROM SNote GROUP BY Note,QslRicevuta ORDER BY Note,QslRicevuta"
            << "EU-001"
            << "";
    }
    // Each step is fed the expected value of the step before, not the computed one, so a failure
    // points at a single function.
    void statements()
    {
        QFETCH(QString, kind);
        QFETCH(QString, selection);
        QFETCH(QString, filtro);
        QFETCH(QString, grouped);
        QFETCH(QString, keyCell);
        QFETCH(QString, showQsos);
        const stats::Award* award = stats::findAward(kind);
        QVERIFY(award);
        QCOMPARE(award->kind, kind);
        QCOMPARE(stats::awardFilter(*award, selection), filtro);
        QCOMPARE(stats::groupedQuery(*award, filtro), grouped);
        QCOMPARE(stats::showQsosQuery(*award, filtro, keyCell), showQsos);
    }

    // A kind that names no award, such as "Log", gives a null pointer.
    void unknownKind() { QVERIFY(!stats::findAward(QStringLiteral("Log"))); }

    // The caption reads name, confirmed count, "su", worked count; zones and provinces take the
    // feminine "confermate", and the note award is captioned "Custom".
    void captions_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("confirmed");
        QTest::addColumn<int>("worked");
        QTest::addColumn<QString>("caption");
        QTest::newRow("fields") << kinds::SField << 1 << 2 << "Fields - 1 confermati su 2";
        QTest::newRow("zones, feminine") << kinds::SZone << 0 << 0 << "Zone - 0 confermate su 0";
        QTest::newRow("provinces, feminine") << kinds::SProvincie << 12 << 103 << "Provincie - 12 confermate su 103";
        QTest::newRow("notes") << kinds::SNote << 3 << 3 << "Custom - 3 confermati su 3";
    }
    void captions()
    {
        QFETCH(QString, kind);
        QFETCH(int, confirmed);
        QFETCH(int, worked);
        QFETCH(QString, caption);
        QCOMPARE(stats::awardCaption(*stats::findAward(kind), confirmed, worked), caption);
    }

    // Every award's statements run on a log and find the QSOs of one entity;
    // the grouped query gives the key and QslRicevuta (confirmed first) where
    // the window reads them.
    void statementsRunOnALog()
    {
        // The statements below need the database the seams provide: they are installed before the
        // first insert and removed after the loop.
        test::Seams seams;
        seams.install();
        // Both QSOs share every key (JN45, EU, zone 15, IK2, I, MI) on the 2 m band; one is
        // confirmed (-1), one is not (0), so each award gets two grouped rows for one key.
        MainDatabase->execute(QStringLiteral(
            "INSERT INTO Log (DataQso,Call,Banda,Locator,Continente,[Zona CQ],Prefisso,Country,Provincia,Note,"
            "QslRicevuta) VALUES "
            "('2024-01-01 10:00:00','IK2AAA','  2 m','JN45AA','EU',15,'IK2','I','MI','x',-1),"
            "('2024-01-02 10:00:00','IK2BBB','  2 m','JN45BB','EU',15,'IK2','I','MI','y',0)"));
        // The note award reads SNote, not Log, so it needs its own confirmed row.
        MainDatabase->execute(QStringLiteral("INSERT INTO SNote (Note,QslRicevuta) VALUES ('EU-001',-1)"));
        const QString selection = QStringLiteral("WHERE Banda='  2 m'");
        for (const stats::Award& award : stats::awards()) {
            const QString filtro = stats::awardFilter(award, selection);
            auto rs = MainDatabase->openForwardOnly(stats::groupedQuery(award, filtro));
            // The award's kind is the failure message, so a failing award is named.
            QVERIFY2(!rs->eof(), qPrintable(award.kind));
            const QString key = rs->value(award.keyColumn).toString();
            QVERIFY2(!key.isEmpty(), qPrintable(award.kind));
            // QslRicevuta is ordered ascending, so the confirmed -1 row sorts before the 0 row and
            // the first row read must be non-zero.
            QVERIFY2(rs->value(award.qslColumn).toInt() != 0, qPrintable(award.kind));
            const QString show = stats::showQsosQuery(award, filtro, key);
            // The note award gives no show-QSOs statement, so no QSOs are opened for it.
            if (award.kind == kinds::SNote) {
                QCOMPARE(show, QString());
                continue;
            }
            auto qsos = MainDatabase->openSnapshot(show);
            qsos->moveLast();
            // Both inserted QSOs match every key on the 2 m band, so each statement must return
            // two rows; the statement is in the message.
            QVERIFY2(qsos->recordCount() == 2, qPrintable(award.kind + ": " + show));
        }
        seams.remove();
    }

    // selectionCountries gives each Country='...' literal of a selection once, in order of first
    // appearance, with doubled quotes undone; a selection without Country gives an empty list.
    void selectionCountries_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QStringList>("countries");
        QTest::newRow("none") << "WHERE Banda='  2 m'" << QStringList{};
        QTest::newRow("Italy's selection")
            << "WHERE (Country='I' OR Country='IS0') AND Banda='  2 m'" << QStringList{"I", "IS0"};
        QTest::newRow("each once, in order")
            << "WHERE Country='DL' OR Country='I' OR Country='DL'" << QStringList{"DL", "I"};
        QTest::newRow("quoted quote") << "WHERE Country='O''X'" << QStringList{"O'X"};
    }
    void selectionCountries()
    {
        QFETCH(QString, selection);
        QFETCH(QStringList, countries);
        QCOMPARE(stats::selectionCountries(selection), countries);
    }
};

VESK_TEST_MAIN(TestAwards)
#include "tst_awards.moc"
