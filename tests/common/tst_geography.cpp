// Callsign prefix, locator checks and coordinates, QRB.
#include "common/Geography.h"
#include "common/SharedState.h"
#include "support/Fixture.h"

#include <QtTest>

using namespace vesk;

// Tests that need the Prefissi table build it with openPrefissi; cleanup then clears the shared
// globals and drops the folder.
class TestGeography : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempProgramFolder> folder;

    // Shared Prefissi table over a few rows, set up as the program opens it.
    void openPrefissi()
    {
        // The folder starts with empty tables, so only the rows below are in Prefissi.
        folder = std::make_unique<test::TempProgramFolder>(test::TempProgramFolder::EmptyTables);
        auto db = folder->openDb();
        db->execute(
            "INSERT INTO Prefissi (Prefisso,Country,[Zona CQ],[Zona ITU],Continente) VALUES "
            // IK2: lowest CQ zone (9 below 10), then lowest ITU zone
            "('IK2','XB',15,28,'EU'),('IK2','XC',9,29,'EU'),('IK2','XA',10,27,'EU'),('IK2','XD',9,28,'EU'),"
            // EA8: same zones, the continent decides before the country
            "('EA8','XE',33,36,'EU'),('EA8','XF',33,36,'AF'),"
            "('VK9','XH',30,55,'OC'),('VK9','XG',30,55,'OC'),"
            "('JW5','',40,18,'EU'),"
            "('I','I',15,28,'EU'),('I10','XI',15,28,'EU'),('F','F',14,27,'EU'),"
            "('iz9','XJ',15,28,'EU'),"
            // the lower-case row comes first in the index
            "('ua9','XK',16,30,'AS'),('UA9','XL',17,30,'AS'),"
            // stored with a trailing blank; longer than a prefix box; a zone below 0
            "('VE3 ','XM',4,9,'NA'),('DL2000','XN',14,28,'EU'),('KG4','XO',-1,11,'NA')",
            true);
        // The database and table become the shared globals, opened on PrimaryKey as the program
        // opens them, which is what the functions under test read.
        MainDatabase = std::move(db);
        PrefissiTable = MainDatabase->openTable("Prefissi");
        PrefissiTable->setIndex("PrimaryKey");
    }

private slots:
    void cleanup()
    {
        // The shared globals are cleared first, so no shared handle to the database outlives the
        // folder that holds its file.
        resetSharedState();
        folder.reset();
    }

    void prefixKey_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("key");

        // The key runs through the first group of digits, provided something follows that group.
        QTest::newRow("two letters, digit, three letters") << "IK2ABC"
                                                           << "IK2";
        QTest::newRow("whole digit group") << "IK22ABC"
                                           << "IK22";
        // A leading digit counts as part of the letters before the digit group.
        QTest::newRow("leading digit, letter, digit") << "4X4ABC"
                                                      << "4X4";
        QTest::newRow("leading digit, two letters, digit") << "3DA0XY"
                                                           << "3DA0";
        QTest::newRow("leading digit then digit group") << "22ABC"
                                                        << "22";
        // Nothing follows the digits, so there is no key.
        QTest::newRow("digit ends the call") << "IK2"
                                             << "";
        QTest::newRow("two digits end the call") << "I22"
                                                 << "";
        // The 4 is taken as the leading character, so no digit group comes after the letters and
        // the key is empty.
        QTest::newRow("only a leading digit") << "4XABC"
                                              << "";
        QTest::newRow("no digits") << "IKABC"
                                   << "";
        QTest::newRow("one letter") << "I"
                                    << "";
        QTest::newRow("empty") << ""
                               << "";
        // A suffix after a slash is dropped before the key is taken.
        QTest::newRow("portable suffix") << "IK2ABC/P"
                                         << "IK2";
        QTest::newRow("portable suffix with digit") << "IK2ABC/9"
                                                    << "IK2";
        QTest::newRow("digit only in the suffix") << "IKABC/9"
                                                  << "";
        // The part before the slash has no digit, so the key runs through the slash into the call
        // that follows.
        QTest::newRow("country before slash, no digit") << "F/IK2ABC"
                                                        << "F/IK2";
        // The part before the slash has its own digit, so it is the key.
        QTest::newRow("country before slash with digit") << "EA8/IK2ABC"
                                                         << "EA8";
        // Letter case is kept as written.
        QTest::newRow("small letters kept") << "ik2abc"
                                            << "ik2";
    }

    void prefixKey()
    {
        QFETCH(QString, call);
        QFETCH(QString, key);
        QCOMPARE(PrefixKey(call), key);
    }

    void findPrefisso_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("zonaCq");  // of the row left current; unused when not found

        // IK2 has four rows. The CQ-zone 9 rows are XC (ITU 29) and XD (ITU 28), and the lower ITU
        // zone picks XD.
        QTest::newRow("lowest CQ zone, then ITU zone") << "IK2ABC"
                                                       << "XD"
                                                       << "IK2" << 9;
        QTest::newRow("portable suffix") << "IK2ABC/P"
                                         << "XD"
                                         << "IK2" << 9;
        // The EA8 rows tie on both zones, so AF comes before EU and XF is chosen.
        QTest::newRow("continent before country") << "EA8ABC"
                                                  << "XF"
                                                  << "EA8" << 33;
        // The VK9 rows tie on zones and continent, so the country order puts XG before XH.
        QTest::newRow("country order") << "VK9XX"
                                       << "XG"
                                       << "VK9" << 30;
        // A row with an empty country is still a match.
        QTest::newRow("empty country") << "JW5AB"
                                       << ""
                                       << "JW5" << 40;
        QTest::newRow("country before slash") << "EA8/IK2ABC"
                                              << "XF"
                                              << "EA8" << 33;
        // The key "F/IK2" has no row, so nothing is found.
        QTest::newRow("key with slash not in table") << "F/IK2ABC"
                                                     << ""
                                                     << "" << 0;
        // Matching is case-sensitive in both directions.
        QTest::newRow("table in capitals, call in small letters") << "ik2abc"
                                                                  << ""
                                                                  << "" << 0;
        QTest::newRow("table in small letters, call in capitals") << "IZ9ABC"
                                                                  << ""
                                                                  << "" << 0;
        QTest::newRow("small letters in both") << "iz9abc"
                                               << "XJ"
                                               << "iz9" << 15;
        // The seek lands on the lower-case ua9 row first and fails there, even though a UA9 row
        // exists.
        QTest::newRow("seek lands on the other case") << "UA9ABC"
                                                      << ""
                                                      << "" << 0;
        QTest::newRow("only shorter and longer keys") << "I1ABC"
                                                      << ""
                                                      << "" << 0;
        QTest::newRow("key after every row") << "ZS6ABC"
                                             << ""
                                             << "" << 0;
        QTest::newRow("no key") << "IK2"
                                << ""
                                << "" << 0;
        QTest::newRow("empty call") << ""
                                    << ""
                                    << "" << 0;
    }

    void findPrefisso()
    {
        QFETCH(QString, call);
        QFETCH(QString, country);
        QFETCH(QString, prefix);
        QFETCH(int, zonaCq);

        openPrefissi();
        // Both outputs start as "old", so the empty expected values prove they are overwritten
        // when nothing is found.
        QString gotCountry = "old", gotPrefix = "old";
        FindPrefisso(call, gotCountry, gotPrefix);
        QCOMPARE(gotCountry, country);
        QCOMPARE(gotPrefix, prefix);
        if (!prefix.isEmpty()) {
            // Callers read zones and continent from the row left current.
            QCOMPARE(PrefissiTable->value("Prefisso").toString(), prefix);
            QCOMPARE(PrefissiTable->value("Country").toString(), country);
            QCOMPARE(PrefissiTable->value("Zona CQ").toInt(), zonaCq);
        }
    }

    // The one test of a Prefissi row, with the cases where its callers used
    // to differ: trailing blanks on either side, leading blanks, letter case,
    // a key longer or shorter than the row, zones, nothing at or after the key.
    void seekPrefisso_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("withZones");  // (prefix, zones, continent, "") or the prefix alone
        QTest::addColumn<int>("zonaCq");
        QTest::addColumn<int>("zonaItu");
        QTest::addColumn<QString>("continente");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("country");  // of the row left current; "" when none is

        // With no zones given, the first row of the prefix in index order is taken, which is XD.
        QTest::newRow("first row of the prefix") << "IK2" << false << 0 << 0 << "" << true << "XD";
        // Trailing blanks are ignored on the sought key and on the stored row alike.
        QTest::newRow("sought padded, as a box holds it") << "IK2  " << false << 0 << 0 << "" << true << "XD";
        QTest::newRow("stored with a trailing blank") << "VE3" << false << 0 << 0 << "" << true << "XM";
        QTest::newRow("padded against a trailing blank") << "VE3   " << true << 4 << 9 << "NA" << true << "XM";
        QTest::newRow("a zone below 0 still comes first") << "KG4" << false << 0 << 0 << "" << true << "XO";
        // A leading blank is part of the key, so the seek fails; the country column records which
        // row is left current.
        QTest::newRow("leading blank counts") << " IK2" << false << 0 << 0 << "" << false << "XN";
        QTest::newRow("other letter case") << "ik2" << false << 0 << 0 << "" << false << "XD";
        QTest::newRow("the other case comes first") << "UA9" << false << 0 << 0 << "" << false << "XK";
        QTest::newRow("key longer than the row") << "IK22" << false << 0 << 0 << "" << false << "XJ";
        QTest::newRow("row longer than the key: a prefix cut to five")
            << "DL200" << false << 0 << 0 << "" << false << "XN";
        QTest::newRow("empty key") << "" << false << 0 << 0 << "" << false << "XN";
        // With zones given, the seek moves on through the prefix's rows to the one with those
        // zones and that continent.
        QTest::newRow("zones of a later row") << "IK2" << true << 9 << 29 << "EU" << true << "XC";
        QTest::newRow("zones past the prefix's rows") << "IK2" << true << 15 << 29 << "EU" << false << "XJ";
        // Nothing lies at or after ZS6, so no row is left current.
        QTest::newRow("after every row") << "ZS6" << false << 0 << 0 << "" << false << "";
    }

    void seekPrefisso()
    {
        QFETCH(QString, prefix);
        QFETCH(bool, withZones);
        QFETCH(int, zonaCq);
        QFETCH(int, zonaItu);
        QFETCH(QString, continente);
        QFETCH(bool, found);
        QFETCH(QString, country);

        openPrefissi();
        // SeekPrefisso must set its own index, because another reader may have left the table on a
        // different one.
        PrefissiTable->setIndex("");  // another reader left it elsewhere
        QCOMPARE(withZones ? SeekPrefisso(prefix, zonaCq, zonaItu, continente) : SeekPrefisso(prefix), found);
        // noMatch holds exactly when no row is left current.
        QCOMPARE(PrefissiTable->noMatch(), country.isEmpty());
        if (!country.isEmpty()) QCOMPARE(PrefissiTable->value("Country").toString(), country);
    }

    void checkLocator_data()
    {
        QTest::addColumn<QString>("loc");
        QTest::addColumn<bool>("valid");

        // Fields run A to R and subsquares A to X in either case, squares are digits, and
        // characters past the sixth are ignored.
        QTest::newRow("locator") << "JN65AA" << true;
        QTest::newRow("lowest") << "AA00AA" << true;
        QTest::newRow("highest") << "RR99XX" << true;
        QTest::newRow("last subsquare east") << "JN45AX" << true;
        QTest::newRow("extra characters") << "JN65AAXY" << true;
        QTest::newRow("all small") << "jn45ab" << true;
        QTest::newRow("small first letter") << "jN65AA" << true;
        QTest::newRow("small second letter") << "Jn65AA" << true;
        QTest::newRow("small subsquare") << "JN65Aa" << true;
        QTest::newRow("square only") << "JN45" << false;
        QTest::newRow("five characters") << "JN65A" << false;
        QTest::newRow("empty") << "" << false;
        // Six characters are not enough if any of them is out of its range.
        QTest::newRow("six blanks") << "      " << false;
        QTest::newRow("leading blank") << " JN65AA" << false;
        QTest::newRow("blank inside") << "J N45AA" << false;
        // Letters past the grid's last field or subsquare.
        QTest::newRow("Z field") << "ZZ99ZZ" << false;
        QTest::newRow("S field east") << "SN45AA" << false;
        QTest::newRow("S field north") << "JS45AA" << false;
        QTest::newRow("small s field") << "js45aa" << false;
        QTest::newRow("Y subsquare north") << "JN45AY" << false;
        QTest::newRow("Y subsquare east") << "JN45YA" << false;
        QTest::newRow("small y subsquare") << "jn45ay" << false;
        // Each character on its own: no pair passes on its first character.
        QTest::newRow("symbol after a field letter") << "J@65AA" << false;
        QTest::newRow("symbol after A") << "A@65AA" << false;
        QTest::newRow("small letter after Z") << "Za65AA" << false;
        // Each of the two square positions must be a digit on its own.
        QTest::newRow("square 6 and a letter") << "JN6AAA" << false;
        QTest::newRow("letter in the square") << "JN4A" << false;
        QTest::newRow("square 0 and a letter") << "JN0AAA" << false;
        QTest::newRow("square 5 and a colon") << "JN5:AA" << false;
        QTest::newRow("square blank") << "JN 5AA" << false;
        QTest::newRow("square slash") << "JN/5AA" << false;
        QTest::newRow("digit field") << "1N45AA" << false;
        QTest::newRow("subsquare digit after A") << "JN65A1" << false;
        QTest::newRow("subsquare digit after Z") << "JN65Z1" << false;
        QTest::newRow("subsquare digits") << "JN4512" << false;
        QTest::newRow("subsquare blank") << "JN65 A" << false;
        // An accented letter is not in the A to X range.
        QTest::newRow("accented letter") << QString::fromUtf8("JN45ÀA") << false;
    }

    void checkLocator()
    {
        QFETCH(QString, loc);
        QFETCH(bool, valid);
        QCOMPARE(CheckLocator(loc), valid);
    }

    void locatorToCoord_data()
    {
        QTest::addColumn<QString>("loc");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("lat");

        // Degrees times the program's pi / 180 (0.2101667 and 0.7857618 for JN65AA);
        // the mathematical pi differs in the 8th digit.
        QTest::newRow("JN65AA") << "JN65AA" << 0.210166724734144 << 0.785761751125405;
        QTest::newRow("extra characters ignored") << "JN65AAXYZ" << 0.210166724734144 << 0.785761751125405;
        // The corners land half a subsquare inside plus or minus pi and plus or minus pi/2, so the
        // point returned is the centre of the subsquare.
        QTest::newRow("south-west corner") << "AA00AA" << -3.14086534299919 << -1.57043267149959;
        QTest::newRow("north-east corner") << "RR99XX" << 3.14086534299919 << 1.57043267149959;
        QTest::newRow("subsquare letters") << "JN45LL" << 0.15635240767419 << 0.793761176634317;
        QTest::newRow("small letters as capitals") << "jn65aa" << 0.210166724734144 << 0.785761751125405;
    }

    void locatorToCoord()
    {
        QFETCH(QString, loc);
        QFETCH(double, lon);
        QFETCH(double, lat);
        double gotLon = 0, gotLat = 0;
        LocatorToCoord(loc, gotLon, gotLat);
        // The tolerance of 1e-12 is tight enough to tell the two values of pi apart, and a failure
        // prints 17 significant digits.
        QVERIFY2(qAbs(gotLon - lon) < 1e-12, qPrintable(QString::number(gotLon, 'g', 17)));
        QVERIFY2(qAbs(gotLat - lat) < 1e-12, qPrintable(QString::number(gotLat, 'g', 17)));
    }

    void calcQrb_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("km");

        // Adjacent subsquares give a few kilometres.
        QTest::newRow("next subsquare north") << "JN65AA"
                                              << "JN65AB" << 5;
        QTest::newRow("next subsquare east") << "JN65AA"
                                             << "JN65BA" << 7;
        QTest::newRow("JN61FW-JN45LL") << "JN61FW"
                                       << "JN45LL" << 484;
        QTest::newRow("next field north") << "JN65AA"
                                          << "JO65AA" << 1111;
        QTest::newRow("across the Atlantic") << "JN45LL"
                                             << "FN31PR" << 6291;
        // The same point written in small letters gives 0.
        QTest::newRow("small letters, same place") << "JN65AA"
                                                   << "jn65aa" << 0;
        QTest::newRow("small letters, another place") << "jn61fw"
                                                      << "jn45ll" << 484;

        // The standard formula (mathematical pi, acos, or both) would give the
        // kilometre in brackets.
        QTest::newRow("JN52CK-JO63NB (standard 1201)") << "JN52CK"
                                                       << "JO63NB" << 1200;
        QTest::newRow("JN84LD-IO72EE (standard 1887)") << "JN84LD"
                                                       << "IO72EE" << 1886;
        QTest::newRow("JN79HK-IN12VP (acos 2476)") << "JN79HK"
                                                   << "IN12VP" << 2475;
        QTest::newRow("JN99KT-QP29XI (mathematical pi 6080)") << "JN99KT"
                                                              << "QP29XI" << 6081;

        // Identical texts give 1, while the same point written in a different text gives 0 through
        // the formula.
        QTest::newRow("same text") << "JN65AA"
                                   << "JN65AA" << 1;
        QTest::newRow("same short text") << "JN6"
                                         << "JN6" << 1;
        QTest::newRow("same point, extra characters") << "JN65AA"
                                                      << "JN65AAXX" << 0;
        // An empty or blank target gives 0.
        QTest::newRow("empty target") << "JN65AA"
                                      << "" << 0;
        QTest::newRow("blank target") << "JN65AA"
                                      << "   " << 0;
        QTest::newRow("both blank") << "   "
                                    << "   " << 0;
        // An origin shorter than six characters gives 0.
        QTest::newRow("short origin") << "JN65A"
                                      << "JN65AB" << 0;
        QTest::newRow("empty origin") << ""
                                      << "JN65AB" << 0;

        // Opposite points: x comes out below -1 (no angle without the clamp),
        // or just above it (the standard formula would give 20005).
        QTest::newRow("antipodes, x < -1") << "AA00AH"
                                           << "JR09AQ" << 20005;
        QTest::newRow("antipodes, x > -1") << "JN45LL"
                                           << "AE44LM" << 20004;
    }

    void calcQrb()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, km);
        // The distance is compared exactly, in whole kilometres.
        QCOMPARE(CalcQrb(from, to), km);
    }
};

QTEST_GUILESS_MAIN(TestGeography)
#include "tst_geography.moc"
