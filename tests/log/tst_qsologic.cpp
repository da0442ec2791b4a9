// The log window's logic without a window: numbers and times of the entry
// fields, the lookup statements, the lookups in the reference tables, and the
// QSO record read and stored.
#include "common/SharedState.h"
#include "data/SharedTables.h"
#include "log/Lookups.h"
#include "log/QsoRecord.h"
#include "platform/ui/Messages.h"
#include "support/Fixture.h"
#include "support/TestMain.h"

#include <QtTest>

using namespace vesk;

// Drives the QSO window's logic as plain functions, with no window shown. Each slot runs between
// init and cleanup. Only slots that call openFixture get a database, so the number, time and
// statement tests run without touching MainDatabase.
class TestQsoLogic : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempProgramFolder> folder;
    // Made again in init for every test. statusWithQuotes requires its shown list to stay empty,
    // so none of those lookups may raise a message box.
    std::unique_ptr<ui::ScriptedMessages> messages;

    // Gives a table-backed test its own temporary program folder and opens the shared tables from
    // it. It then adds rows the shipped tables lack: prefix QQ7 pointing at a country ZZZ that has
    // no Country row, display fields for Italy, and a country and a province whose codes hold a
    // single quote.
    void openFixture()
    {
        folder = std::make_unique<test::TempProgramFolder>();
        data::openSharedTables(folder->path());
        MainDatabase->execute(
            "INSERT INTO Prefissi (Prefisso,Country,[Zona CQ],[Zona ITU],Continente) VALUES ('QQ7','ZZZ',5,8,'OC')",
            true);
        MainDatabase->execute(
            "UPDATE Country SET Descrizione='Italia', Mappa='it.jpg', Pointer_X=120, Pointer_Y=340 WHERE Country='I'",
            true);
        // 'O''K' is the SQL form of O'K. Its combo entry, "O'K  Quote", is what the quote tests
        // below look up.
        MainDatabase->execute(
            "INSERT INTO Country (Country,Descrizione,Mappa,Pointer_X,Pointer_Y) VALUES ('O''K','Quote','  ',1,2)",
            true);
        MainDatabase->execute("INSERT INTO Provincie (Country,Provincia,Descrizione) VALUES ('O''K','X','Quote')",
                              true);
    }

private slots:
    void init()
    {
        // An Italian default locale makes the comma the decimal separator. Every number and time
        // test below therefore checks that parsing and formatting use a point whatever the locale
        // says.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        messages = std::make_unique<ui::ScriptedMessages>();
    }
    void cleanup()
    {
        // The shared state is reset before the folder it was opened from is released. The C locale
        // is restored last, so the next test's init starts from a known default.
        resetSharedState();
        folder.reset();
        messages.reset();
        QLocale::setDefault(QLocale::c());
    }

    // ---- numbers and times: a point whatever the locale ----

    void boxNumber_data()
    {
        // The rows fix these reading rules. A comma counts as the decimal point and leading blanks
        // are skipped. Reading stops at the first character that is not part of the number, so
        // "50W" gives 50. Empty or letter-only text gives 0 rather than failing.
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("point") << "144.300" << 144.3;
        QTest::newRow("comma is the decimal point") << "144,300" << 144.3;
        QTest::newRow("leading blanks") << "  10" << 10.0;
        QTest::newRow("stops at a letter") << "50W" << 50.0;
        QTest::newRow("no leading digit") << ".136" << 0.136;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("no number") << "abc" << 0.0;
        QTest::newRow("negative") << "-5" << -5.0;
    }
    void boxNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        // QCOMPARE on doubles is a fuzzy comparison, so 144.3 matches however the parse rounds its
        // last bit.
        QCOMPARE(qso::boxNumber(text), value);
    }

    void numberTexts_data()
    {
        // frequencyText always writes three decimals and drops the zero before the point: 0.136
        // gives ".136", 0 gives ".000", and 1296.1234 rounds to "1296.123". numberText writes the
        // shortest form and keeps that zero.
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<QString>("number");
        QTest::newRow("144.3") << 144.3 << "144.300"
                               << "144.3";
        QTest::newRow("zero") << 0.0 << ".000"
                              << "0";
        QTest::newRow("below 1") << 0.136 << ".136"
                                 << "0.136";
        QTest::newRow("whole") << 10.0 << "10.000"
                               << "10";
        QTest::newRow("many decimals") << 1296.1234 << "1296.123"
                                       << "1296.1234";
        QTest::newRow("10 GHz") << 10368.2 << "10368.200"
                                << "10368.2";
    }
    void numberTexts()
    {
        QFETCH(double, value);
        QFETCH(QString, frequency);
        QFETCH(QString, number);
        QCOMPARE(qso::frequencyText(value), frequency);
        QCOMPARE(qso::numberText(value), number);
    }

    void parseQtr_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("time");  // "" = no time
        // Valid times have hours 00 to 23 and minutes 00 to 59. Hour 24, minute 60, an untouched
        // input mask ":" and a half-typed "1:" all give no time.
        QTest::newRow("morning") << "07:05"
                                 << "07:05";
        QTest::newRow("midnight") << "00:00"
                                  << "00:00";
        QTest::newRow("last minute") << "23:59"
                                     << "23:59";
        QTest::newRow("hour 24") << "24:00"
                                 << "";
        QTest::newRow("hour 25") << "25:00"
                                 << "";
        QTest::newRow("minute 60") << "12:60"
                                   << "";
        QTest::newRow("unfilled mask") << ":"
                                       << "";
        QTest::newRow("half filled") << "1:"
                                     << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void parseQtr()
    {
        QFETCH(QString, text);
        QFETCH(QString, time);
        // parseQtr returns an optional, and a present value is turned back into text with qtrText.
        // Each row therefore checks the round trip as well as the parse.
        const auto t = qso::parseQtr(text);
        QCOMPARE(t ? qso::qtrText(*t) : QString(), time);
    }

    // ---- statements: quotes doubled, the QSO on screen left out ----

    void statements_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        // Each statement is built while the test table is made, so these checks need no database.
        // The confirmed flag adds QslRicevuta=true, and a QSO number adds QsoNr<> to leave the QSO
        // on screen out. Every single quote in a value is doubled. A QSO number that is not a
        // whole number, such as "1 or 1=1", drops that condition entirely.
        QTest::newRow("call confirmed")
            << lookups::callStatusSql("IK2AAA", "  2 m", "12", true)
            << "select Call from Log where Call='IK2AAA' and QslRicevuta=true and Banda='  2 m' and QsoNr<>12";
        QTest::newRow("call worked, no QSO number") << lookups::callStatusSql("IK2AAA", "  2 m", "", false)
                                                    << "select Call from Log where Call='IK2AAA' and Banda='  2 m'";
        QTest::newRow("call with a quote")
            << lookups::callStatusSql("O'HARA", "  2 m", "", true)
            << "select Call from Log where Call='O''HARA' and QslRicevuta=true and Banda='  2 m'";
        QTest::newRow("band with a quote") << lookups::callStatusSql("K1A", "2'm", "3", false)
                                           << "select Call from Log where Call='K1A' and Banda='2''m' and QsoNr<>3";
        QTest::newRow("not a QSO number") << lookups::callStatusSql("K1A", "  2 m", "1 or 1=1", false)
                                          << "select Call from Log where Call='K1A' and Banda='  2 m'";
        // A square is matched as the start of the stored locator through a trailing * in the like
        // pattern, so JN45 matches JN45AB.
        QTest::newRow("square confirmed")
            << lookups::squareStatusSql("JN45", " 70cm", "7", true)
            << "select Call from Log where Locator like 'JN45*' and QslRicevuta=true and Banda=' 70cm' and QsoNr<>7";
        QTest::newRow("square with a quote") << lookups::squareStatusSql("B'00", "  2 m", "", false)
                                             << "select Call from Log where Locator like 'B''00*' and Banda='  2 m'";
        QTest::newRow("country")
            << lookups::countryStatusSql("O'K", "  2 m", "1", true)
            << "select Call from Log where Country='O''K' and QslRicevuta=true and Banda='  2 m' and QsoNr<>1";
        // The manager chosen is the one whose active year is the latest that is not after the year
        // asked for. The call appears in both the outer and the inner select, with its quotes
        // doubled in each.
        QTest::newRow("manager") << lookups::managerSql("O'HARA", 2003)
                                 << "select mgr from qmgr where call='O''HARA' and active=(select max(active) from "
                                    "qmgr where call='O''HARA' and active<=2003)";
        QTest::newRow("previous by call") << lookups::oldQsoByCallSql("O'HARA")
                                          << "SELECT * FROM Log where Call='O''HARA' ORDER By DataQso DESC,QsoNr";
        QTest::newRow("previous by square")
            << lookups::oldQsoBySquareSql("B'00", "  2 m")
            << "SELECT * FROM Log where Locator like 'B''00*' and Banda='  2 m' ORDER By DataQso DESC,QsoNr";
        // The argument is a country combo entry: the code, then blanks, then the description. Only
        // the code reaches the statement.
        QTest::newRow("province list, padded code")
            << lookups::provinceListSql("O'K  Quote")
            << "Select Provincia,Descrizione from Provincie where Country='O''K'";
    }
    void statements()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QCOMPARE(sql, expected);
    }

    // ---- lookups in the tables ----

    void statusWithQuotes()
    {
        openFixture();
        // Adds one QSO with a quote in its call, locator and country, worked on 2 m and not
        // confirmed. No QSO number is passed, so no row is left out of the lookups.
        MainDatabase->execute(
            "INSERT INTO Log (DataQso,Call,Banda,Locator,Country,QslRicevuta) VALUES "
            "('2024-01-01 10:00:00','O''HARA','  2 m','B''00AA','O''K',0)",
            true);
        // The call is trimmed before the lookup, and the country entry is reduced to its code. The
        // same call on 70 cm is new because the band is part of every status.
        QCOMPARE(lookups::callStatus(" O'HARA ", "  2 m", ""), QString("Call Worked"));
        QCOMPARE(lookups::squareStatus("B'00AA", "  2 m", ""), QString("Square Worked"));
        QCOMPARE(lookups::countryStatus("O'K  Quote", "  2 m", ""), QString("Country Worked"));
        QCOMPARE(lookups::callStatus("O'HARA", " 70cm", ""), QString("New Call"));
        QVERIFY(messages->shown.isEmpty());
    }

    void manager_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("manager");  // "-" = no row
        // Call X has manager A from 1998 and B from 2005, and Y's row must not leak in. 2003 picks
        // A, and 2005 already picks B because the bound is inclusive. 1995 comes before every row
        // of X, so it finds no manager.
        QTest::newRow("2003") << 2003 << "A";
        QTest::newRow("2005, the year it starts") << 2005 << "B";
        QTest::newRow("2010") << 2010 << "B";
        QTest::newRow("1995") << 1995 << "-";
    }
    void manager()
    {
        QFETCH(int, year);
        QFETCH(QString, manager);
        openFixture();
        MainDatabase->execute("INSERT INTO qmgr (call,mgr,active) VALUES ('X','A',1998),('X','B',2005),('Y','C',1990)",
                              true);
        // The blanks around X show that the call is trimmed before the lookup.
        QCOMPARE(lookups::manager(" X ", year).value_or("-"), manager);
    }

    void prefixData_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QStringList>("fields");  // prefix, zones, continent, country; empty = nothing
        // A found prefix comes back padded to five columns, with the country as its combo entry:
        // the code padded to five, then the description. QQ7's country has no Country row, yet its
        // zones still come back with an empty country. Unknown prefixes, calls without one and
        // lower-case calls give nothing, so matching is case-sensitive.
        QTest::newRow("IK2") << "IK2XYZ" << QStringList{"IK2  ", "15", "28", "EU", "I    Italia"};
        QTest::newRow("country not in Country") << "QQ7XYZ" << QStringList{"QQ7  ", "5", "8", "OC", ""};
        QTest::newRow("prefix not in Prefissi") << "Q9ZZ" << QStringList{};
        QTest::newRow("no prefix") << "ABC" << QStringList{};
        QTest::newRow("lower case is another prefix") << "ik2xyz" << QStringList{};
    }
    void prefixData()
    {
        QFETCH(QString, call);
        QFETCH(QStringList, fields);
        openFixture();
        const auto p = lookups::prefixData(call);
        QCOMPARE(p.has_value(), !fields.isEmpty());
        if (p) QCOMPARE((QStringList{p->prefisso, p->zonaCQ, p->zonaITU, p->continente, p->country}), fields);
    }

    void countryAndProvince_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("province");
        QTest::addColumn<QString>("countryEntry");   // "-" = not found
        QTest::addColumn<QString>("provinceEntry");  // "-" = not found
        // Country entries pad the code to five columns and province entries to four, as in "MI
        // Milano". Already padded entries are accepted as input and reduced to their codes. An
        // unknown country makes the province lookup fail too.
        QTest::newRow("codes") << "I"
                               << "MI"
                               << "I    Italia"
                               << "MI  Milano";
        QTest::newRow("padded entries") << "I    Italia"
                                        << "MI   Milano"
                                        << "I    Italia"
                                        << "MI  Milano";
        QTest::newRow("unknown province") << "I"
                                          << "ZZ"
                                          << "I    Italia"
                                          << "-";
        QTest::newRow("unknown country") << "ZZ"
                                         << "MI"
                                         << "-"
                                         << "-";
        QTest::newRow("quotes") << "O'K"
                                << "X"
                                << "O'K  Quote"
                                << "X   Quote";
    }
    void countryAndProvince()
    {
        QFETCH(QString, country);
        QFETCH(QString, province);
        QFETCH(QString, countryEntry);
        QFETCH(QString, provinceEntry);
        openFixture();
        QCOMPARE(lookups::countryEntry(country).value_or("-"), countryEntry);
        QCOMPARE(lookups::provinceEntry(country, province).value_or("-"), provinceEntry);
    }

    void comboEntries()
    {
        openFixture();
        // In the combo lists, provinceEntries pads province codes to five columns, unlike
        // provinceEntry's four, and returns only the chosen country's provinces.
        const QStringList countries = lookups::countryEntries();
        QVERIFY(countries.contains("I    Italia"));
        QVERIFY(countries.contains("O'K  Quote"));
        QCOMPARE(lookups::provinceEntries("O'K  Quote"), QStringList{"X    Quote"});
        const QStringList italy = lookups::provinceEntries("I    Italia");
        QVERIFY(italy.contains("MI   Milano"));
        QVERIFY(!italy.contains("X    Quote"));
        // An empty country entry gives an empty list, not every province.
        QCOMPARE(lookups::provinceEntries(""), QStringList());
    }

    void bandDefaults()
    {
        openFixture();
        // A 2200m row with a NULL power checks how missing and small values come out.
        MainDatabase->execute(
            "INSERT INTO UserRTX (Banda,Frequenza,Potenza,RST,Modo) VALUES ('2200m',0.136,Null,'5NN','CW')", true);
        const auto d = lookups::bandDefaults("  2 m");
        QVERIFY(d);
        // The 2 m defaults come from the UserRTX rows of the shared tables opened by openFixture.
        QCOMPARE((QStringList{d->frequenza, d->potenza, d->rst, d->modo}), (QStringList{"144.3", "10", "59", "SSB"}));
        const auto low = lookups::bandDefaults("2200m");
        QVERIFY(low);
        // The frequency is written in numberText form, keeping its leading zero, and the NULL
        // power becomes "0".
        QCOMPARE(low->frequenza, QString("0.136"));
        QCOMPARE(low->potenza, QString("0"));
        QVERIFY(!lookups::bandDefaults("2 m"));  // leading blanks count
    }

    // ---- the record read and stored ----

    void storeAndShow()
    {
        // Round trip of one QSO. store writes the window's fields into a new row, the raw row is
        // checked as stored, and then shownFields reads it back for display.
        openFixture();
        qso::QsoFields f;
        f.date = QDate(2024, 3, 1);
        f.qtr = "07:05";
        f.call = "IK2AAA";
        f.prefisso = "IK2  ";
        f.zonaCQ = "15";
        f.zonaITU = "28";
        f.country = "I    Italia";
        f.provincia = "MI  Milano";
        f.qrb = "484";
        f.banda = "  2 m";
        // Typed with a comma, it must be stored as the number 144.3.
        f.frequenza = "144,3";
        f.potenza = "10";
        f.qslRicevuta = true;
        auto rs = MainDatabase->openDynaset(qso::kLogOrderSql);
        // addNew, store and update must come in this order: store fills only the pending row, and
        // update writes it.
        rs->addNew();
        qso::store(*rs, f);
        rs->update();

        auto raw = MainDatabase->openSnapshot("SELECT * FROM Log");
        // Date and Qtr are joined into one DataQso value. The padded prefix and the country and
        // province entries are stored as bare codes, and the zones become numbers.
        QCOMPARE(raw->value("DataQso").toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(7, 5)));
        QCOMPARE(raw->value("Prefisso").toString(), QString("IK2"));
        QCOMPARE(raw->value("Country").toString(), QString("I"));
        QCOMPARE(raw->value("Provincia").toString(), QString("MI"));
        QCOMPARE(raw->value("Zona CQ").toLongLong(), 15);
        QCOMPARE(raw->value("Frequenza").toDouble(), 144.3);
        // A flag left unset in the fields is stored as false rather than NULL, as the isValid
        // check confirms.
        QCOMPARE(raw->value("QslInviata").toBool(), false);
        QVERIFY(raw->value("QslInviata").isValid());

        // moveLast puts the dynaset on the row just added before it is read.
        rs->moveLast();
        const qso::QsoFields shown = qso::shownFields(*rs);
        QCOMPARE(shown.date, QDate(2024, 3, 1));
        QCOMPARE(shown.qtr, QString("07:05"));
        // In display form the prefix is padded back to five columns and the frequency gets three
        // decimals.
        QCOMPARE(shown.prefisso, QString("IK2  "));
        QCOMPARE(shown.frequenza, QString("144.300"));
        QCOMPARE(shown.potenza, QString("10"));
        QCOMPARE(shown.qrb, QString("484"));
        QCOMPARE(shown.zonaCQ, QString("15"));
        QVERIFY(shown.qslRicevuta);
    }

    void nullFieldsShowEmpty()
    {
        openFixture();
        // Rows from other writers; only the schema's NOT NULL fields are set.
        MainDatabase->execute("INSERT INTO Log (DataQso,Call) VALUES ('2024-01-01 10:00:00','K1A')", true);
        auto rs = MainDatabase->openDynaset(qso::kLogOrderSql);
        // Read without moving the dynaset, which here stands on the single row.
        const qso::QsoFields f = qso::shownFields(*rs);
        // NULL text fields show as empty, but NULL numbers go through the formatters as 0. The
        // prefix comes out as five blanks, QRB as "0" and the frequency as ".000".
        QCOMPARE(f.qra, QString());
        QCOMPARE(f.locator, QString());
        QCOMPARE(f.note, QString());
        QCOMPARE(f.potenza, QString());
        QCOMPARE(f.zonaCQ, QString());
        QCOMPARE(f.prefisso, QString("     "));
        QCOMPARE(f.qrb, QString("0"));
        QCOMPARE(f.frequenza, QString(".000"));
        QVERIFY(!f.qslRicevuta);
    }

    void checkedPrefix_data()
    {
        // checkedPrefix returns the prefix when its zones and continent still agree with its
        // Prefissi row, and an empty string when they differ. It looks up the prefix without
        // blanks but returns it as given. Empty zones are read as 0 and keep the prefix, and a
        // prefix with no table row is also kept.
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("zonaCQ");
        QTest::addColumn<QString>("zonaITU");
        QTest::addColumn<QString>("continente");
        QTest::addColumn<QString>("shown");
        QTest::newRow("matches its entry") << "IK2  "
                                           << "15"
                                           << "28"
                                           << "EU"
                                           << "IK2  ";
        QTest::newRow("zones no longer in the table") << "IK2  "
                                                      << "16"
                                                      << "28"
                                                      << "EU"
                                                      << "";
        QTest::newRow("leading blank: the prefix without blanks is checked") << " IK2 "
                                                                             << "15"
                                                                             << "28"
                                                                             << "EU"
                                                                             << " IK2 ";
        QTest::newRow("empty zones count as 0") << "IK2  "
                                                << ""
                                                << ""
                                                << ""
                                                << "IK2  ";
        QTest::newRow("beyond the last entry") << "ZZZZZ"
                                               << "1"
                                               << "1"
                                               << "EU"
                                               << "ZZZZZ";
    }
    void checkedPrefix()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, zonaCQ);
        QFETCH(QString, zonaITU);
        QFETCH(QString, continente);
        QFETCH(QString, shown);
        openFixture();
        QCOMPARE(qso::checkedPrefix(prefix, zonaCQ, zonaITU, continente), shown);
    }
};

VESK_TEST_MAIN(TestQsoLogic)
#include "tst_qsologic.moc"
