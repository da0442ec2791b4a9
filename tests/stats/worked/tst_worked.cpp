// The worked-by-band and worked-by-mode grids: the bearing line and the
// statements without a window, then both windows offscreen on a small log
// (cells, filters, the incremental search, double click, map request,
// AutoSearch, the Modi menu and its settings) and the log window feeding them.
#include "common/Geography.h"
#include "common/MapRequest.h"
#include "common/Routines.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "log/LogForm.h"
#include "platform/clock/Clock.h"
#include "platform/db/Database.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Triggers.h"
#include "platform/ui/WindowRegistry.h"
#include "stats/worked/Hrd.h"
#include "stats/worked/HrdMode.h"
#include "stats/worked/WorkedGrids.h"
#include "stats/worked/WorkedLogic.h"
#include "support/FieldNames.h"
#include "support/GridKeys.h"
#include "support/KeyScript.h"
#include "support/OtherProgram.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"
#include "ui_Hrd.h"
#include "ui_HrdMode.h"
#include "ui_LogForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QtTest>
#include <cmath>

using namespace vesk;
using namespace vesk::worked;

namespace {

// Fixed time the seams install as the clock. Captions and map requests built from the clock are
// checked against it, so 12:34:56 appears in countryMapRequest and FieldText(kNow) in
// doubleClickListsQsos.
const QDateTime kNow(QDate(2024, 5, 10), QTime(12, 34, 56));

// Two bands, two modes, prefix IK2 twice (zones 15 and 14), a few countries.
void seedTables(const test::TempProgramFolder& folder)
{
    // Replaces the lookup tables so every test starts from the same bands, modes, prefixes and
    // countries. Bands keep their leading blanks, which the grids show and match as written. IK2
    // has two prefix rows with different CQ zones. ZZ9 points at a country absent from Country and
    // has no continent. DL has no map picture. Pointer values mix text and numbers: '120.5' reads
    // as 120, 121.5 as 122 and 'x' as 0 in countryMapRequest.
    auto db = folder.openDb();
    db->executeScript(R"(
        DELETE FROM UserRTX; DELETE FROM Modi; DELETE FROM Prefissi; DELETE FROM Country;
        INSERT INTO UserRTX (Banda, Frequenza) VALUES (' 70cm', 432), ('  2 m', 144);
        INSERT INTO Modi (Codice, Modo) VALUES (1, 'SSB'), (2, 'CW');
        INSERT INTO Prefissi (Prefisso, Country, "Zona CQ", "Zona ITU", Continente) VALUES
            ('IK2', 'I', 15, 28, 'EU'), ('IK2', 'I', 14, 28, 'EU'), ('DL1', 'DL', 14, 28, 'EU'),
            ('W1', 'K', 5, 8, 'NA'), ('ZZ9', 'ZZ', 1, 1, '');
        INSERT INTO Country (Country, Descrizione, Mappa, Pointer_X, Pointer_Y, Locator) VALUES
            ('I', 'Italia', 'italy.jpg', '120.5', '80', 'JN61FW'),
            ('DL', 'Germania', '', 10, 10, 'JO50AA'),
            ('K', 'Stati Uniti', 'usa.jpg', 121.5, 'x', 'FN31PR');
    )");
}

// One QSO: call, band, mode, QSL received, locator, country, prefix, zones, continent.
void addQso(const QString& call, const QString& band, const QString& mode, bool qsl, const QString& locator,
            const QString& country, const QString& prefix, int cq, int itu, const QString& continent)
{
    // Shared by every call in the process, so each QSO gets its own time, one second after the
    // previous one: the first is 00:00:01, the sixth 00:00:06. The counter is not reset between
    // tests.
    static int n = 0;
    ++n;
    // QslRicevuta is -1 for a received QSL and 0 otherwise. Only the call passes through SqlQuote,
    // which is what lets O'HARA go in. The three integers are filled by separate arg calls, each
    // taking the lowest marker left: %9, then %10, then %11.
    MainDatabase->execute(
        QStringLiteral("INSERT INTO Log (DataQso,Call,Banda,Modo,QslRicevuta,Locator,Country,Prefisso,[Zona CQ],"
                       "[Zona ITU],Continente) VALUES ('2024-01-01 %1','%2','%3','%4',%5,'%6','%7','%8',%9,%10,'%11')")
            .arg(QTime(0, 0).addSecs(n).toString("HH:mm:ss"), SqlQuote(call), band, mode, qsl ? "-1" : "0", locator,
                 country, prefix)
            .arg(cq)
            .arg(itu)
            .arg(continent),
        true);
}

// Six QSOs that the expected grids below are worked out from. On 2 m: IK2ABC SSB confirmed, DL1AAA
// CW worked, and O'HARA SSB worked with no locator, country or prefix. On 70 cm: IK2ABC SSB
// worked, IK2XYZ SSB confirmed in JN55 and zone 15, and W1AW SSB worked. So IK2ABC's call row
// reads C on 2 m and W on 70 cm. CQ zone 14 reads C on 2 m, where IK2ABC beats DL1AAA, and W on 70
// cm.
void addFixtureLog()
{
    addQso("IK2ABC", "  2 m", "SSB", true, "JN45AB", "I", "IK2", 14, 28, "EU");
    addQso("IK2ABC", " 70cm", "SSB", false, "JN45AB", "I", "IK2", 14, 28, "EU");
    addQso("IK2XYZ", " 70cm", "SSB", true, "JN55CD", "I", "IK2", 15, 28, "EU");
    addQso("DL1AAA", "  2 m", "CW", false, "JO50AA", "DL", "DL1", 14, 28, "EU");
    addQso("W1AW", " 70cm", "SSB", false, "FN31PR", "K", "W1", 5, 8, "NA");
    addQso("O'HARA", "  2 m", "SSB", false, "", "", "", 0, 0, "");
}

// The grid rows 1 to 7 as "label|cell|cell".
QStringList rows(const WorkedGridBase* w)
{
    // Row 0 is the header and is skipped. Each later row gives its label cell, then one cell per
    // column, so a row with an empty label and no counts in two band columns reads "||".
    QStringList out;
    for (int r = 1; r < kGridRows; ++r) {
        QStringList cells;
        for (int c = 0; c < w->columnCount(); ++c) cells << w->cellText(r, c);
        out << cells.join('|');
    }
    return out;
}

QStringList header(const WorkedGridBase* w)
{
    // Row 0: the corner cell, which names the mode choice in the band grid and the band in the
    // mode grid, then one heading per column.
    QStringList out;
    for (int c = 0; c < w->columnCount(); ++c) out << w->cellText(0, c);
    return out;
}

QStringList comboEntries(const QComboBox* box)
{
    // Items in list order, used to check which modes or bands a combo offers.
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

// Bearing and distance worked out independently: atan2 bearing, haversine
// distance, with the true pi and the usual earth radius.
struct Independent {
    // Initial great-circle bearing in degrees, from 0 up to 360, and distance in km.
    double bearing, km;
};
Independent independent(const QString& from, const QString& to)
{
    // Centre of a six-character locator. Field letters step 20° of longitude and 10° of latitude,
    // digits 2° and 1°, and subsquare letters 1/12° and 1/24°, plus half a subsquare. JN45LL gives
    // 0+8+11.5/12 ≈ 8.96° east and 40+5+11.5/24 ≈ 45.48° north. Only the first six characters are
    // read, so callers pass well-formed locators.
    auto centre = [](const QString& l, double& lon, double& lat) {
        const QString u = l.toUpper();
        lon = (u[0].unicode() - 'A') * 20 - 180 + (u[2].unicode() - '0') * 2 + (u[4].unicode() - 'A' + 0.5) / 12;
        lat = (u[1].unicode() - 'A') * 10 - 90 + (u[3].unicode() - '0') + (u[5].unicode() - 'A' + 0.5) / 24;
    };
    double lon1, lat1, lon2, lat2;
    centre(from, lon1, lat1);
    centre(to, lon2, lat2);
    // Degrees to radians.
    const double r = M_PI / 180;
    const double p1 = lat1 * r, p2 = lat2 * r, dl = (lon2 - lon1) * r;
    // After dividing by r, atan2 of the standard bearing formula gives -180 to 180. Adding 360 and
    // taking fmod maps it to 0 to 360, so -62 becomes 298.
    const double b = std::atan2(std::sin(dl) * std::cos(p2),
                                std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl)) /
                     r;
    // Haversine term. The distance is 2R·asin(√h) with R = 6367.6 km, which puts the antipode at
    // π·6367.6 ≈ 20004 km.
    const double h = std::pow(std::sin((p2 - p1) / 2), 2) + std::cos(p1) * std::cos(p2) * std::pow(std::sin(dl / 2), 2);
    return {std::fmod(b + 360, 360), 2 * 6367.6 * std::asin(std::sqrt(h))};
}

}  // namespace

// Qt Test class. Each private slot is one test, init and cleanup run around every one, and each
// _data slot supplies the rows its namesake fetches.
class TestWorked : public QObject {
    Q_OBJECT

    test::Seams seams;

    // Grid windows come from the shared registry. showShared returns the one window of a kind, so
    // repeated opens within a test reach the same window; qobject_cast yields null if the kind
    // builds another class.
    static ui::WindowRegistry& registry() { return ui::WindowRegistry::instance(); }
    static Hrd* openHrd() { return qobject_cast<Hrd*>(registry().showShared(kinds::Hrd)); }
    static HrdMode* openHrdMode() { return qobject_cast<HrdMode*>(registry().showShared(kinds::HrdMode)); }
    // Searches the way the operator does: both boxes are filled, then the search key's click
    // handler runs.
    static void search(WorkedGridBase* w, const QString& call, const QString& locator)
    {
        w->setCall(call);
        w->setLocator(locator);
        w->cmSearch_Click();
    }
    // Finds the Modi menu entry with exactly this text, or null; callers expect the mode to be in
    // the Modi table.
    static QAction* modeItem(HrdMode* w, const QString& mode)
    {
        for (QAction* a : w->Modon)
            if (a->text() == mode) return a;
        return nullptr;
    }

private slots:
    void init()
    {
        seams.install(test::Seams::Options(test::TempProgramFolder::Starter, seedTables, kNow));
        StationLocator = QStringLiteral("JN45LL");
        addFixtureLog();
        registerWorkedGrids();
        registry().registerKind(kinds::Log, test::makeLogStandIn);
    }
    // Undoes init's install after every test, whether it passed or failed.
    void cleanup() { seams.remove(); }

    // ---- without a window ----

    void coordinateLine_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("line");
        // SP is the short-path bearing and LP its opposite. LAT and LONG are the target's centre
        // rounded down, and a minus sign takes the place of the blank after LAT or LONG. Km is the
        // great-circle distance.
        QTest::newRow("east") << "JN45LL"
                              << "JN65AA"
                              << "SP 100°/LP 280°  -  LAT 45°/LONG 12°  -  Km. 247";
        QTest::newRow("west, negative longitude") << "JN45LL"
                                                  << "FN31PR"
                                                  << "SP 298°/LP 118°  -  LAT 41°/LONG-73°  -  Km. 6291";
        QTest::newRow("north") << "JN45LL"
                               << "JO65AA"
                               << "SP 10°/LP 190°  -  LAT 55°/LONG 12°  -  Km. 1083";
        QTest::newRow("south, negative latitude") << "JN45LL"
                                                  << "QF56OD"
                                                  << "SP 81°/LP 261°  -  LAT-34°/LONG 151°  -  Km. 16565";
        QTest::newRow("country locator") << "JN45LL"
                                         << "JN61FW"
                                         << "SP 143°/LP 323°  -  LAT 41°/LONG 12°  -  Km. 484";
        // Same point: with no distance, the bearing reads 0° and LP 180°.
        QTest::newRow("same point") << "JN45LL"
                                    << "JN45LL"
                                    << "SP 0°/LP 180°  -  LAT 45°/LONG 8°  -  Km. 0";
        QTest::newRow("same point, other case") << "JN45LL"
                                                << "jn45ll"
                                                << "SP 0°/LP 180°  -  LAT 45°/LONG 8°  -  Km. 0";
        // AE44LM is the exact antipode of JN45LL. Its centre is at -45.48°, -171.04°, which rounds
        // down to LAT-46/LONG-172. The bearing has no direction and reads 0°.
        QTest::newRow("antipode") << "JN45LL"
                                  << "AE44LM"
                                  << "SP 0°/LP 180°  -  LAT-46°/LONG-172°  -  Km. 20004";
        // Only six-character locators give a line. Eight or four characters, a target that is not
        // a locator, or a station locator that is blank or short all give an empty string.
        QTest::newRow("eight characters") << "JN45LL"
                                          << "JN45LL00"
                                          << "";
        QTest::newRow("four characters") << "JN45LL"
                                         << "JN65"
                                         << "";
        QTest::newRow("not a locator") << "JN45LL"
                                       << "12AB34"
                                       << "";
        QTest::newRow("blank station") << ""
                                       << "JN65AA"
                                       << "";
        QTest::newRow("station not a locator") << "JN45"
                                               << "JN65AA"
                                               << "";
    }
    void coordinateLine()
    {
        QFETCH(QString, station);
        QFETCH(QString, target);
        QFETCH(QString, line);
        QCOMPARE(worked::coordinateLine(station, target), line);
    }

    void coordinateAgreesWithIndependentMaths_data()
    {
        QTest::addColumn<QString>("target");
        // Targets in every quarter of the globe, neighbours one subsquare away in each direction,
        // and AE44LN, one subsquare from the antipode, where the bearing changes fastest.
        for (const char* t : {"JN65AA", "FN31PR", "QF56OD", "JO65AA", "KP20LE", "PM95VQ", "GG66RI", "BL11BH", "JN44LL",
                              "JN45LM", "AE44LN"})
            QTest::newRow(t) << t;
    }
    void coordinateAgreesWithIndependentMaths()
    {
        QFETCH(QString, target);
        const QString line = worked::coordinateLine("JN45LL", target);
        const QRegularExpressionMatch m =
            QRegularExpression("^SP ?(-?\\d+)°/LP ?(-?\\d+)°  -  LAT ?(-?\\d+)°/LONG ?(-?\\d+)°  -  Km\\. ?(\\d+)$")
                .match(line);
        QVERIFY2(m.hasMatch(), qPrintable(line));
        const Independent ind = independent("JN45LL", target);
        const int sp = m.captured(1).toInt();
        // Bearings are compared around the circle: 359.6 against a printed 0 gives 359.6, and the
        // min turns it into 0.4. The printed bearing may be just over a degree away.
        double diff = std::fabs(sp - ind.bearing);
        diff = std::min(diff, 360 - diff);
        QVERIFY2(diff <= 1.01, qPrintable(line + " / " + QString::number(ind.bearing)));
        // LP must be SP plus 180, modulo 360: SP 298 with LP 118 gives (118-298+360)%360 = 180.
        QCOMPARE((m.captured(2).toInt() - sp + 360) % 360, 180);
        // The distance must be within 2 km of the haversine figure.
        QVERIFY2(std::fabs(m.captured(5).toInt() - ind.km) <= 2, qPrintable(line + " / " + QString::number(ind.km)));
        const QString u = target.toUpper();
        // The printed latitude must be the target centre's latitude rounded down, so QF56OD's
        // -33.85 gives -34.
        const double lat =
            (u[1].unicode() - 'A') * 10 - 90 + (u[3].unicode() - '0') + (u[5].unicode() - 'A' + 0.5) / 24;
        QCOMPARE(m.captured(3).toInt(), int(std::floor(lat)));
    }

    void showQsosSql_data()
    {
        // The tail is the mode clause appended after the band test. modeClause("Misto") adds
        // nothing, so those statements stop at the band; a named mode adds " and Modo='…'".
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("band");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<QString>("sql");
        // A quote in a call is doubled inside the literal.
        QTest::newRow("call") << int(RowCall) << "O'HARA"
                              << "  2 m" << modeClause("Misto")
                              << "Select * from Log where Call='O''HARA' and Banda='  2 m'";
        // The square key becomes a LIKE pattern with a trailing *. Any *, ? or [ in the key is put
        // in brackets so it matches only itself: J*?[ becomes J[*][?][[]*.
        QTest::newRow("square") << int(RowSquare) << "JN45"
                                << "  2 m" << modeClause("Misto")
                                << "Select * from Log where Locator like 'JN45*' and Banda='  2 m'";
        QTest::newRow("square, pattern characters")
            << int(RowSquare) << "J*?["
            << "  2 m" << modeClause("Misto") << "Select * from Log where Locator like 'J[*][?][[]*' and Banda='  2 m'";
        // Country and zone keys go in as given, padding and leading blank included. Zone keys are
        // not quoted.
        QTest::newRow("country whole") << int(RowCountry) << "I    "
                                       << " 70cm" << modeClause("SSB")
                                       << "Select * from Log where Country='I    ' and Banda=' 70cm' and Modo='SSB'";
        QTest::newRow("prefix, mode column")
            << int(RowPrefix) << "IK2"
            << "  2 m"
            << " and Modo='SSB'"
            << "Select * from Log where Prefisso='IK2' and Banda='  2 m' and Modo='SSB'";
        QTest::newRow("cq zone") << int(RowZonaCQ) << " 15"
                                 << "  2 m" << modeClause("Misto")
                                 << "Select * from Log where [ZOna CQ]= 15 and Banda='  2 m'";
        QTest::newRow("itu zone") << int(RowZonaITU) << " 28"
                                  << "  2 m"
                                  << " and Modo='CW'"
                                  << "Select * from Log where [ZOna ITU]= 28 and Banda='  2 m' and Modo='CW'";
        QTest::newRow("continent") << int(RowContinent) << "EU"
                                   << "  2 m" << modeClause("CW")
                                   << "Select * from Log where Continente='EU' and Banda='  2 m' and Modo='CW'";
    }
    void showQsosSql()
    {
        QFETCH(int, row);
        QFETCH(QString, key);
        QFETCH(QString, band);
        QFETCH(QString, tail);
        QFETCH(QString, sql);
        // Rows are stored as int in the test data and cast back to Row here.
        QCOMPARE(worked::showQsosSql(Row(row), key, band, tail), sql);
    }

    // The square row's statement lists the QSOs whose locator begins with
    // the key as written, whatever pattern characters the key holds.
    void showQsosOfASquareKey_data()
    {
        // Counts on 70 cm after the body adds five QSOs whose locators hold pattern characters. JN
        // matches JN45AB, JN55CD and four of the added locators, 6 in all. Each key with a pattern
        // character matches only the added locator that holds it literally, so it counts 1.
        // Lower-case keys match like upper case. A quote in the key must still give a working
        // statement, which finds nothing.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("band");
        QTest::addColumn<int>("qsos");
        QTest::newRow("square") << "JN45"
                                << " 70cm" << 1;
        QTest::newRow("two characters") << "JN"
                                        << " 70cm" << 6;
        QTest::newRow("lower case") << "jn"
                                    << " 70cm" << 6;
        QTest::newRow("star") << "JN4*"
                              << " 70cm" << 1;
        QTest::newRow("star alone") << "J*"
                                    << " 70cm" << 1;
        QTest::newRow("question mark") << "JN?5"
                                       << " 70cm" << 1;
        QTest::newRow("hash") << "JN#5"
                              << " 70cm" << 1;
        QTest::newRow("bracket") << "JN[4]"
                                 << " 70cm" << 1;
        QTest::newRow("quote") << "J'N"
                               << " 70cm" << 0;
    }
    void showQsosOfASquareKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, band);
        QFETCH(int, qsos);
        // Locators that hold the pattern characters themselves.
        for (const char* locator : {"JN4*AA", "J*XX", "JN?5", "JN#5", "JN[4]"})
            addQso("IK2PAT", " 70cm", "SSB", false, locator, "I", "IK2", 15, 28, "EU");
        // Counts every row the statement returns by walking the snapshot to its end.
        auto rs = MainDatabase->openSnapshot(worked::showQsosSql(RowSquare, key, band, modeClause("Misto")));
        int n = 0;
        for (; !rs->eof(); rs->moveNext()) ++n;
        QCOMPARE(n, qsos);
    }

    void settingsHelpers()
    {
        // modeInUse matches whole entries of the comma-ended list. PSK is found neither in
        // "PSK31," nor in "XPSK,", and an empty list holds nothing, not even an empty mode.
        QVERIFY(modeInUse("SSB,CW,", "CW"));
        QVERIFY(modeInUse("PSK31,", "PSK31"));
        QVERIFY(!modeInUse("PSK31,", "PSK"));
        QVERIFY(!modeInUse("XPSK,", "PSK"));
        QVERIFY(!modeInUse("", ""));
        // joinModes ends each mode with a comma and gives a null string for no modes, the form
        // ModiUsati is stored in.
        QCOMPARE(joinModes({"SSB", "CW"}), QString("SSB,CW,"));
        QCOMPARE(joinModes({}), QString());
        // pointerValue reads the leading number of text, or a number, and rounds halves to the
        // even neighbour: 120.5 gives 120 and 121.5 gives 122. Text with no number, or no value at
        // all, gives 0.
        QCOMPARE(pointerValue(QString("120.5")), 120);
        QCOMPARE(pointerValue(QString("121.5")), 122);
        QCOMPARE(pointerValue(121.5), 122);
        QCOMPARE(pointerValue(QString(" 7 px")), 7);
        QCOMPARE(pointerValue(QString("x")), 0);
        QCOMPARE(pointerValue(QVariant()), 0);
    }

    // A batch reads a key with few QSOs once for its row and keeps what it
    // counted: every cell must still be what the cell's own statements give.
    void batchedCellsMatchTheStatements()
    {
        // A call over the few-QSOs limit, a band and a mode in other letter
        // case, a QSL value neither Yes nor No, a QSO without mode or band.
        for (int i = 0; i < 70; ++i)
            addQso("IK2BIG", i % 2 ? "  2 m" : "  2 M", i % 3 ? "cw" : "SSB", i == 69, "JN45ZZ", "I", "IK2", 15, 28,
                   "EU");
        // Of the seventy IK2BIG QSOs above, only i = 69 has its QSL. 69 is odd and divisible by 3,
        // so that one QSO is "  2 m" SSB, which is why IK2BIG's call row on "  2 m" with any mode
        // must read Confirmed. IK2LOW has one QSO, written in the letter case the tables do not
        // use.
        addQso("IK2LOW", "  2 M", "ssb", true, "JN45ZZ", "I", "IK2", 15, 28, "EU");
        addQso("DL1ODD", " 70cm", "SSB", false, "JO50AA", "DL", "DL1", 14, 28, "EU");
        // QslRicevuta 1 is neither the -1 addQso writes for a received QSL nor 0.
        MainDatabase->execute("UPDATE Log SET QslRicevuta=1 WHERE Call='DL1ODD'");
        addQso("DL1NUL", " 70cm", "SSB", true, "JO50AA", "DL", "DL1", 14, 28, "EU");
        // A NULL mode here and a NULL band below: the batch must treat missing values the way the
        // statements do.
        MainDatabase->execute("UPDATE Log SET Modo=NULL WHERE Call='DL1NUL'");
        addQso("DL1NOB", "  2 m", "CW", false, "JO50AA", "DL", "DL1", 14, 28, "EU");
        MainDatabase->execute("UPDATE Log SET Banda=NULL WHERE Call='DL1NOB'");

        // The keys cover letter-case variants, a quote, a call with no QSOs, a short square, a
        // zone that is not a number, and every kind of row. With five bands and five modes, that
        // is 21 × 5 × 5 = 525 cells per pass.
        const QList<QPair<Row, QString>> keys = {
            {RowCall, "IK2ABC"}, {RowCall, "ik2abc"}, {RowCall, "IK2BIG"}, {RowCall, "IK2LOW"}, {RowCall, "DL1ODD"},
            {RowCall, "DL1NUL"}, {RowCall, "DL1NOB"}, {RowCall, "O'HARA"}, {RowCall, "NOBODY"}, {RowSquare, "JN45"},
            {RowSquare, "jn45"}, {RowSquare, "JN4"},  {RowCountry, "I"},   {RowCountry, "DL"},  {RowPrefix, "IK2"},
            {RowZonaCQ, " 14"},  {RowZonaCQ, " 15"},  {RowZonaCQ, "x"},    {RowZonaITU, " 28"}, {RowContinent, "EU"},
            {RowContinent, "NA"}};
        const QStringList bands = {"  2 m", " 70cm", "  2 M", "", "nope"};
        // nullopt stands for any mode and is printed as (any) in a failure message.
        const QList<std::optional<QString>> modes = {std::nullopt, QString("SSB"), QString("ssb"), QString("CW"),
                                                     QString("")};
        // alone never opens a batch and serves as the reference: each of its cells runs its own
        // statements. batched answers the same cells inside a Batch.
        WorkedCounter alone, batched;
        // The second pass reads what the first kept; the third follows a
        // change to the log, knowing which keys have many QSOs.
        for (int pass = 0; pass < 3; ++pass) {
            // This update touches one row, and the cells must still equal the reference after it.
            if (pass == 2) MainDatabase->execute("UPDATE Log SET Note='x' WHERE Call='DL1ODD'");
            // Each pass reads inside one transaction, committed at the end of the pass, and the
            // Batch is scoped to that pass only.
            db::Transaction reads(*MainDatabase);
            const WorkedCounter::Batch batch(batched);
            for (const auto& [row, key] : keys)
                for (const QString& band : bands)
                    for (const auto& mode : modes) {
                        const Cell expected = alone.cell(row, key, band, mode);
                        // Cells are compared as Cell values. The message names the row, key, band,
                        // mode and pass of the first cell that differs.
                        QVERIFY2(batched.cell(row, key, band, mode) == expected,
                                 qPrintable(QString("%1 '%2' '%3' %4 pass %5")
                                                .arg(int(row))
                                                .arg(key, band, mode.value_or("(any)"))
                                                .arg(pass)));
                    }
            reads.commit();
        }
        // Spot checks on the reference itself, so that the comparison is not between two counters
        // that are both wrong.
        QCOMPARE(alone.cell(RowCall, "IK2BIG", "  2 m", std::nullopt), Cell::Confirmed);
        QCOMPARE(alone.cell(RowCall, "DL1ODD", " 70cm", QString("SSB")), Cell::None);
        QCOMPARE(alone.cell(RowCall, "DL1ODD", " 70cm", std::nullopt), Cell::Worked);
        // Over the three passes, the batch must run fewer than a third of the reference's
        // statements.
        QVERIFY(batched.statements() < alone.statements() / 3);
    }

    // What a batch kept goes when the log changes, through this connection or another.
    void batchSeesChangesToTheLog()
    {
        // Each call of count opens a new Batch on the same counter, so what one batch kept is
        // offered to the next.
        WorkedCounter counter;
        auto count = [&counter] {
            const WorkedCounter::Batch batch(counter);
            return counter.cell(RowCall, "W1AW", "  2 m", std::nullopt);
        };
        // W1AW has only a 70 cm QSO in the fixture, so 2 m starts as None.
        QCOMPARE(count(), Cell::None);
        addQso("W1AW", "  2 m", "SSB", false, "FN31PR", "K", "W1", 5, 8, "NA");
        QCOMPARE(count(), Cell::Worked);
        // Nothing has changed since the last count, so the kept answer must be used and no
        // statement run.
        const int kept = counter.statements();
        QCOMPARE(count(), Cell::Worked);
        QCOMPARE(counter.statements(), kept);
        {
            // A second connection to the same file. It closes at the end of the block, before the
            // next count, and its update must still be seen.
            auto other = db::Database::open(MainDatabase->path());
            other->execute("UPDATE Log SET QslRicevuta=-1 WHERE Call='W1AW'");
        }
        QCOMPARE(count(), Cell::Confirmed);
    }

    // ---- worked by band ----

    void bandGridLoads()
    {
        // HrdOpen follows the window: it is set when the window is shown and cleared when it
        // closes.
        Hrd* w = openHrd();
        QVERIFY(w);
        QVERIFY(HrdOpen);
        QCOMPARE(w->windowTitle(), QString("Worked by Band"));
        // Column 0 holds the row labels, with the current mode choice in its corner; there is one
        // column per UserRTX band.
        QCOMPARE(header(w), (QStringList{"Misto", "  2 m", " 70cm"}));
        // The mode list is the Modi table followed by Misto, which is the starting choice and
        // counts every mode.
        QCOMPARE(comboEntries(w->ui->Modo), (QStringList{"SSB", "CW", "Misto"}));
        QCOMPARE(w->ui->Modo->currentText(), QString("Misto"));
        QVERIFY(!w->ui->Mappa->isChecked());
        // Before any search there are seven rows, each a blank label and two blank band cells.
        QCOMPARE(rows(w).join(""), QString("||").repeated(7));
        QVERIFY(w->AutoSearch->isHidden());
        QCOMPARE(w->AutoSearch->objectName(), QString("AutoSearch"));
        // Every label with text needs a buddy so that its shortcut reaches a field.
        for (auto* label : w->findChildren<QLabel*>())
            if (!label->text().isEmpty()) QVERIFY2(label->buddy(), qPrintable(label->text()));
        w->close();
        QVERIFY(!HrdOpen);
        // Closing stores a W value under Hrd.
        QVERIFY(!settings::get("Hrd", "W").isEmpty());
    }

    void bandCells_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("locator");
        QTest::addColumn<QString>("modo");
        QTest::addColumn<QStringList>("expected");
        // Column 1 is 2 m and column 2 is 70 cm, and C beats W within a cell. IK2ABC without a
        // locator leaves the square row blank. Italy is C on both bands, from IK2ABC on 2 m and
        // IK2XYZ on 70 cm. CQ zone 14 is W on 70 cm because IK2XYZ is in zone 15.
        QTest::newRow("call, no locator") << "IK2ABC"
                                          << ""
                                          << "Misto" << QStringList{"IK2ABC|C|W",       "||",
                                                                    "I    Italia|C|C",  "Prefisso IK2|C|C",
                                                                    "Zona CQ 14|C|W",   "Zona ITU 28|C|C",
                                                                    "Continente EU|C|C"};
        // DL1AAA's only QSO is on 2 m CW without a QSL, so its call, country and prefix rows read
        // W on 2 m. JN45 comes from IK2ABC's two QSOs: C on 2 m and W on 70 cm.
        QTest::newRow("call and square") << "DL1AAA"
                                         << "JN45AB"
                                         << "Misto"
                                         << QStringList{"DL1AAA|W|",        "JN45|C|W",       "DL   Germania|W|",
                                                        "Prefisso DL1|W|",  "Zona CQ 14|C|W", "Zona ITU 28|C|C",
                                                        "Continente EU|C|C"};
        // With CW chosen, only DL1AAA counts. IK2ABC's own rows go empty, while zone, ITU zone and
        // continent share DL1AAA's values and read W on 2 m.
        QTest::newRow("mode filter") << "IK2ABC"
                                     << "JN45AB"
                                     << "CW" << QStringList{"IK2ABC||",        "JN45||",        "I    Italia||",
                                                            "Prefisso IK2||",  "Zona CQ 14|W|", "Zona ITU 28|W|",
                                                            "Continente EU|W|"};
        // There is no prefix row for 4X9, so the five rows drawn from the prefix stay blank,
        // labels too, while the square still counts. The label keeps the typed case, jn55, and
        // IK2XYZ's confirmed 70 cm QSO in JN55CD gives C.
        QTest::newRow("unknown prefix") << "4X9ZZ"
                                        << "jn55xx"
                                        << "Misto" << QStringList{"4X9ZZ||", "jn55||C", "||", "||", "||", "||", "||"};
        // ZZ9 has a prefix row, but its country is not in Country. The country row is therefore
        // blank, while the prefix, the zones and an empty continent are labelled with nothing
        // counted.
        QTest::newRow("country not in table, no continent")
            << "ZZ9AA"
            << ""
            << "Misto"
            << QStringList{"ZZ9AA||", "||", "||", "Prefisso ZZ9||", "Zona CQ 1||", "Zona ITU 1||", "Continente ||"};
        QTest::newRow("quote in the call") << "O'HARA"
                                           << ""
                                           << "Misto" << QStringList{"O'HARA|W|", "||", "||", "||", "||", "||", "||"};
        // A locator shorter than a square counts every QSO whose locator
        // begins with it; pattern characters stand for themselves.
        QTest::newRow("two-character locator") << ""
                                               << "JN"
                                               << "Misto" << QStringList{"||", "JN|C|C", "||", "||", "||", "||", "||"};
        QTest::newRow("two characters, lower case")
            << ""
            << "jo"
            << "Misto" << QStringList{"||", "jo|W|", "||", "||", "||", "||", "||"};
        QTest::newRow("one letter, one mode") << ""
                                              << "J"
                                              << "CW" << QStringList{"||", "J|W|", "||", "||", "||", "||", "||"};
        QTest::newRow("three characters") << ""
                                          << "JN5"
                                          << "Misto" << QStringList{"||", "JN5||C", "||", "||", "||", "||", "||"};
        // LIKE wildcards of either style, * ? [ ] % and _, stand for themselves. No fixture
        // locator holds them, so these rows count nothing.
        QTest::newRow("pattern characters") << ""
                                            << "J*4["
                                            << "Misto" << QStringList{"||", "J*4[||", "||", "||", "||", "||", "||"};
        QTest::newRow("pattern characters in a square")
            << ""
            << "JN4*"
            << "Misto" << QStringList{"||", "JN4*||", "||", "||", "||", "||", "||"};
        QTest::newRow("short pattern") << ""
                                       << "J?"
                                       << "Misto" << QStringList{"||", "J?||", "||", "||", "||", "||", "||"};
        QTest::newRow("short bracket") << ""
                                       << "[J]"
                                       << "Misto" << QStringList{"||", "[J]||", "||", "||", "||", "||", "||"};
        QTest::newRow("percent and underscore") << ""
                                                << "JN%_"
                                                << "Misto" << QStringList{"||", "JN%_||", "||", "||", "||", "||", "||"};
        QTest::newRow("short percent") << ""
                                       << "J%"
                                       << "Misto" << QStringList{"||", "J%||", "||", "||", "||", "||", "||"};
    }
    void bandCells()
    {
        QFETCH(QString, call);
        QFETCH(QString, locator);
        QFETCH(QString, modo);
        QFETCH(QStringList, expected);
        Hrd* w = openHrd();
        w->ui->Modo->setCurrentText(modo);
        search(w, call, locator);
        QCOMPARE(rows(w), expected);
        // No search here, however odd its text, may raise a message box.
        QCOMPARE(seams.messages->shown.size(), 0);
    }

    // A screen reader gives each cell the band (or mode) above it and the
    // row's heading at its left, as the grid shows them, after a search too.
    void cellsHeadedAsShown_data()
    {
        QTest::addColumn<bool>("byMode");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("callCell");  // headers of the call row's cell in that column
        // The expected text is the column header, then the row header, joined by |. In the band
        // grid, column 0 is headed by the mode choice, Misto. In the mode grid it is headed by the
        // band, here the first band while none is chosen.
        QTest::newRow("worked by band, a band") << false << 1 << "  2 m|IK2ABC";
        QTest::newRow("worked by band, the labels") << false << 0 << "Misto|IK2ABC";
        QTest::newRow("worked by mode, the labels") << true << 0 << "  2 m|IK2ABC";
    }

    void cellsHeadedAsShown()
    {
        QFETCH(bool, byMode);
        QFETCH(int, column);
        QFETCH(QString, callCell);
        WorkedGridBase* w = byMode ? static_cast<WorkedGridBase*>(openHrdMode()) : openHrd();
        QVERIFY(w);
        search(w, "IK2ABC", "JN45AB");
        auto* grid = w->findChild<QTableView*>(QStringLiteral("Grid1"));
        QCOMPARE(test::cellHeaders(grid, RowCall, column), callCell);
        test::verifyWhatAReaderHears(w, {"Grid1"});
        search(w, "DL1AAA", "JO50AA");
        // After a new search only the row header is checked: it must follow the new call.
        QCOMPARE(test::cellHeaders(grid, RowCall, column).section(u'|', 1), QString("DL1AAA"));
        test::verifyWhatAReaderHears(w, {"Grid1"});
    }

    void modeChoiceRecounts()
    {
        // Changing the mode choice recounts at once, without a search. With CW, IK2ABC and JN45
        // have no QSOs. Back on Misto, the rows are as first counted and the corner shows the
        // choice.
        Hrd* w = openHrd();
        search(w, "IK2ABC", "JN45AB");
        const QStringList all = rows(w);
        w->ui->Modo->setCurrentText("CW");
        QCOMPARE(rows(w)[0], QString("IK2ABC||"));
        QCOMPARE(rows(w)[1], QString("JN45||"));
        w->ui->Modo->setCurrentText("Misto");
        QCOMPARE(rows(w), all);
        QCOMPARE(w->cellText(0, 0), QString("Misto"));
    }

    void searchIsIncremental()
    {
        Hrd* w = openHrd();
        // statements() counts what the window's counter has run, which measures how much a search
        // redoes.
        const worked::WorkedCounter& counter = w->counter();
        search(w, "IK2ABC", "JN45AB");
        const QString line = w->ui->Coordinate->text();
        QCOMPARE(line, worked::coordinateLine("JN45LL", "JN45AB"));
        const int full = counter.statements();
        QVERIFY(full > 0);

        // The same texts: nothing runs.
        w->cmSearch_Click();
        QCOMPARE(counter.statements(), full);

        // A new QSO in JN45 on 70 cm, then a new call with the same locator:
        // the square row and the line stay as they were.
        addQso("IK2QQQ", " 70cm", "SSB", true, "JN45ZZ", "I", "IK2", 14, 28, "EU");
        // IK2QQQ adds a confirmed 70 cm QSO in JN45. The locator is unchanged, so the square row
        // must not rerun and still shows W on 70 cm.
        const int before = counter.statements();
        search(w, "W1AW", "JN45AB");
        QCOMPARE(rows(w)[1], QString("JN45|C|W"));
        QCOMPARE(rows(w)[0], QString("W1AW||W"));
        QCOMPARE(w->ui->Coordinate->text(), line);
        // The cost of rerunning just the call's rows, compared below with the search where only
        // the locator changes.
        const int callOnly = counter.statements() - before;

        // Only the locator changed: only the square row runs.
        const int before2 = counter.statements();
        search(w, "W1AW", "JN45AC");
        // Now the square reruns and picks up IK2QQQ, so 70 cm turns C.
        QCOMPARE(rows(w)[1], QString("JN45|C|C"));
        QCOMPARE(rows(w)[0], QString("W1AW||W"));
        QCOMPARE(counter.statements() - before2, 1);  // the square's few QSOs read once
        QVERIFY(callOnly > counter.statements() - before2);
        QVERIFY(w->ui->Coordinate->text() != line);

        // Blank both: nothing happens.
        const QStringList kept = rows(w);
        // A blank call and a locator of one space count as nothing to search, and the rows stay.
        search(w, "", " ");
        QCOMPARE(rows(w), kept);
    }

    void emptiedCallEmptiesItsRows()
    {
        Hrd* w = openHrd();
        search(w, "IK2ABC", "JN45AB");
        w->ui->CallQso->clear();
        w->ui->Modo->setCurrentText("SSB");
        // The call box was emptied but the locator kept. On a recount, the call's rows go blank
        // and only the square row counts, here for SSB.
        QCOMPARE(rows(w), (QStringList{"||", "JN45|C|W", "||", "||", "||", "||", "||"}));
        // Nor does a double click on the emptied rows send anything.
        SelectionFilter = "before";
        // A double click on a blank row leaves SelectionFilter as it was set just above.
        w->gridDoubleClick(RowZonaCQ, 1);
        QCOMPARE(SelectionFilter, QString("before"));
    }

    void statusLineFollowsLocator()
    {
        Hrd* w = openHrd();
        search(w, "IK2ABC", "JN65AA");
        QCOMPARE(w->ui->Coordinate->text(), QString("SP 100°/LP 280°  -  LAT 45°/LONG 12°  -  Km. 247"));
        // Locator emptied with a new call: the country's locator.
        search(w, "IK2ABD", "");
        // IK2ABD's country is I, whose locator JN61FW gives 143° and 484 km.
        QCOMPARE(w->ui->Coordinate->text(), QString("SP 143°/LP 323°  -  LAT 41°/LONG 12°  -  Km. 484"));
        // A new call, locator still empty: the line stays.
        search(w, "W1AW", "");
        // This holds even though W1AW's country K has a locator of its own, FN31PR.
        QCOMPARE(w->ui->Coordinate->text(), QString("SP 143°/LP 323°  -  LAT 41°/LONG 12°  -  Km. 484"));
        // Eight characters: counted for the square, no line.
        search(w, "W1AW", "JN45AB00");
        QCOMPARE(w->ui->Coordinate->text(), QString());
        QCOMPARE(rows(w)[1], QString("JN45|C|W"));
        // No station locator: no line, the grid still fills.
        StationLocator.clear();
        search(w, "IK2ABC", "JN65AA");
        QCOMPARE(w->ui->Coordinate->text(), QString());
        QCOMPARE(rows(w)[0], QString("IK2ABC|C|W"));
        QCOMPARE(seams.ended, 0);
    }

    // A double click on a cell, or Enter on the current cell, lists its QSOs.
    void doubleClickListsQsos_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("modo");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<QString>("sql");
        // Column 1 is 2 m and column 2 is 70 cm. The country row's key is the country code alone,
        // I, although its label reads "I    Italia".
        QTest::newRow("cq zone") << int(RowZonaCQ) << 1 << "Misto" << false
                                 << "Select * from Log where [ZOna CQ]= 14 and Banda='  2 m'";
        QTest::newRow("square") << int(RowSquare) << 1 << "Misto" << false
                                << "Select * from Log where Locator like 'JN45*' and Banda='  2 m'";
        QTest::newRow("call, mode") << int(RowCall) << 2 << "SSB" << false
                                    << "Select * from Log where Call='IK2ABC' and Banda=' 70cm' and Modo='SSB'";
        QTest::newRow("country whole") << int(RowCountry) << 2 << "Misto" << false
                                       << "Select * from Log where Country='I' and Banda=' 70cm'";
        QTest::newRow("cq zone, Enter") << int(RowZonaCQ) << 1 << "Misto" << true
                                        << "Select * from Log where [ZOna CQ]= 14 and Banda='  2 m'";
        QTest::newRow("call, mode, Enter") << int(RowCall) << 2 << "SSB" << true
                                           << "Select * from Log where Call='IK2ABC' and Banda=' 70cm' and Modo='SSB'";
    }
    void doubleClickListsQsos()
    {
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(QString, modo);
        QFETCH(bool, byEnter);
        QFETCH(QString, sql);
        Hrd* w = openHrd();
        w->ui->Modo->setCurrentText(modo);
        search(w, "IK2ABC", "JN45AB");
        QVERIFY(!LogOpen);
        // Enter on the current cell must give the same statement as a double click.
        if (byEnter) {
            w->ui->Grid1->setCurrentCell(row, col);
            QTest::keyClick(w->ui->Grid1, Qt::Key_Return);
        } else {
            w->gridDoubleClick(row, col);
        }
        QVERIFY(LogOpen);
        QCOMPARE(SelectionFilter, sql);
        QCOMPARE(ShowQsosRequest->caption(), FieldText(kNow));
    }

    void doubleClickOnAShortSquare()
    {
        Hrd* w = openHrd();
        search(w, "", "JN");
        w->gridDoubleClick(RowSquare, 2);
        QVERIFY(LogOpen);
        // A two-character square key still becomes a prefix pattern, JN*.
        QCOMPARE(SelectionFilter, QString("Select * from Log where Locator like 'JN*' and Banda=' 70cm'"));
    }

    void doubleClickWithoutKey()
    {
        Hrd* w = openHrd();
        search(w, "4X9ZZ", "");
        SelectionFilter = "before";
        // 4X9ZZ has no prefix, so the country and square rows hold no key. Neither they nor the
        // header row may set a filter.
        for (const auto& [row, col] : QList<QPair<int, int>>{{RowCountry, 1}, {RowSquare, 1}, {0, 1}}) {
            w->gridDoubleClick(row, col);
            QCOMPARE(SelectionFilter, QString("before"));
        }
        QVERIFY(LogOpen);
        QCOMPARE(ShowQsosRequest->caption(), QString());
    }

    void autoSearchRunsOnChangeOnly()
    {
        Hrd* w = qobject_cast<Hrd*>(registry().showShared(kinds::Hrd));
        w->setCall("IK2ABC");
        QCOMPARE(rows(w)[0], QString("||"));  // writing the box runs nothing
        // autoSearch, the path the cluster cases below use, searches when its text differs from
        // the last text it was given.
        w->autoSearch("IK2ABC");
        QCOMPARE(rows(w)[0], QString("IK2ABC|C|W"));
        // The same text again: no search, even with a new call in the box.
        w->setCall("DL1AAA");
        const int n = w->counter().statements();
        w->autoSearch("IK2ABC");
        QCOMPARE(w->counter().statements(), n);
        w->autoSearch("DL1AAA");
        QCOMPARE(rows(w)[0], QString("DL1AAA|W|"));
    }

    void countryMapRequest()
    {
        QLineEdit trigger;
        QStringList requests;
        // MapRequest is watched through textChanged. Each change records the new text together
        // with the globals MapImage, MapPointerX and MapPointerY as they stand at that moment.
        connect(&trigger, &QLineEdit::textChanged, &trigger, [&](const QString& t) {
            requests << t + ' ' + MapImage + ' ' + QString::number(MapPointerX) + ' ' + QString::number(MapPointerY);
        });
        // The map request line points at a local widget, and it is set back to null before the
        // test returns, while that widget still exists.
        MapRequest = &trigger;
        Hrd* w = openHrd();
        search(w, "IK2ABC", "");
        QCOMPARE(requests, QStringList());  // Mappa not ticked
        w->ui->Mappa->setChecked(true);
        search(w, "IK2ABD", "");
        // Ticking Mappa alone requests nothing. The next search with a new call sends the time of
        // day, Italy's picture, and its pointer, 120.5 and 80, read as 120 and 80.
        QCOMPARE(requests, QStringList{"12:34:56 italy.jpg 120 80"});
        search(w, "DL1AAA", "");  // no picture for DL
        QCOMPARE(requests.size(), 1);
        search(w, "DL1AAA", "JN45AB");  // the call did not change
        QCOMPARE(requests.size(), 1);
        // One second later, so the request text differs from the last one.
        clock::setFixed(kNow.addSecs(1));
        search(w, "W1AW", "");
        // K's pointer 121.5 reads as 122, and 'x' reads as 0.
        QCOMPARE(requests.last(), QString("12:34:57 usa.jpg 122 0"));
        MapRequest = nullptr;
    }

    void searchDuringMapRequestRunsAfterIt()
    {
        QLineEdit trigger;
        MapRequest = &trigger;
        Hrd* w = openHrd();
        w->ui->Mappa->setChecked(true);
        // The map drawing lets events through: a cluster window writes a new call meanwhile.
        QStringList seen;
        // Runs while the search is sending its map request, with w as context. The grid must still
        // show IK2ABC both before and after the new text is written, so the new search does not
        // run inside the old one.
        connect(&trigger, &QLineEdit::textChanged, w, [&] {
            seen << w->cellText(RowCall, 0);
            w->ui->CallQso->setText("DL1AAA");
            w->AutoSearch->setText("DL1AAA");
            seen << w->cellText(RowCall, 0);
        });
        search(w, "IK2ABC", "");
        QCOMPARE(seen, (QStringList{"IK2ABC", "IK2ABC"}));
        // Once the first search returns, the search asked for in the meantime has run: DL1AAA and
        // its country fill the grid, and SearchedCall records it.
        QCOMPARE(rows(w)[0], QString("DL1AAA|W|"));
        QCOMPARE(rows(w)[2], QString("DL   Germania|W|"));
        QCOMPARE(w->SearchedCall, QString("DL1AAA"));
        MapRequest = nullptr;
    }

    void noBands()
    {
        // With no bands, the grid still has one band column, headed by an empty name, and a QSO
        // with an empty band counts in it.
        MainDatabase->execute("DELETE FROM UserRTX");
        addQso("IK2NOB", "", "SSB", false, "", "I", "IK2", 14, 28, "EU");
        Hrd* w = openHrd();
        QCOMPARE(header(w), (QStringList{"Misto", ""}));
        search(w, "IK2NOB", "");
        QCOMPARE(rows(w)[0], QString("IK2NOB|W"));
    }

    // ---- worked by mode ----

    void modeGridFirstUse()
    {
        HrdMode* w = openHrdMode();
        QVERIFY(HrdModeOpen);
        QCOMPARE(w->windowTitle(), QString("Worked by Mode"));
        // No band is chosen yet and no mode is ticked, so there is only the label column, headed
        // by the first band.
        QCOMPARE(header(w), QStringList{"  2 m"});
        QCOMPARE(comboEntries(w->ui->Banda), (QStringList{"  2 m", " 70cm"}));
        QCOMPARE(w->ui->Banda->currentIndex(), -1);
        QCOMPARE(w->cmModi->title(), QString("Modi"));
        QStringList items;
        // A ticked entry would show a trailing +; on first use none is ticked.
        for (QAction* a : w->Modon) items << a->text() + (a->isChecked() ? "+" : "");
        QCOMPARE(items, (QStringList{"SSB", "CW"}));
        search(w, "IK2ABC", "JN45AB");
        // With no mode columns, a row is its label alone.
        QCOMPARE(rows(w)[0], QString("IK2ABC"));
        QCOMPARE(rows(w)[4], QString("Zona CQ 14"));
        // Nothing chosen means nothing stored.
        QCOMPARE(settings::get("HrdMode", "BandaUsata"), QString());
    }

    void modeMenuAndSettings()
    {
        HrdMode* w = openHrdMode();
        w->ui->Banda->setCurrentText("  2 m");
        // Choosing a band stores it at once.
        QCOMPARE(settings::get("HrdMode", "BandaUsata"), QString("  2 m"));
        search(w, "IK2ABC", "JN45AB");

        // Each menu entry toggles its mode, and the stored list and the columns follow after every
        // trigger.
        modeItem(w, "CW")->trigger();
        QCOMPARE(settings::get("HrdMode", "ModiUsati"), QString("CW,"));
        QCOMPARE(header(w), (QStringList{"  2 m", "CW"}));
        // On 2 m CW, CQ zone 14 comes from DL1AAA's unconfirmed QSO.
        QCOMPARE(rows(w)[4], QString("Zona CQ 14|W"));

        // SSB sorts first: CW moves right, each column counted under its header.
        modeItem(w, "SSB")->trigger();
        // SSB was ticked after CW yet comes first, as in the menu. IK2ABC's SSB QSO on 2 m is
        // confirmed, so C fills the SSB column.
        QCOMPARE(settings::get("HrdMode", "ModiUsati"), QString("SSB,CW,"));
        QCOMPARE(header(w), (QStringList{"  2 m", "SSB", "CW"}));
        QCOMPARE(rows(w), (QStringList{"IK2ABC|C|", "JN45|C|", "I    Italia|C|", "Prefisso IK2|C|", "Zona CQ 14|C|W",
                                       "Zona ITU 28|C|W", "Continente EU|C|W"}));

        // Another band: stored, recounted, named in the corner.
        w->ui->Banda->setCurrentText(" 70cm");
        QCOMPARE(settings::get("HrdMode", "BandaUsata"), QString(" 70cm"));
        // On 70 cm, IK2ABC is SSB without a QSL, and Italy is confirmed through IK2XYZ.
        QCOMPARE(rows(w)[0], QString("IK2ABC|W|"));
        QCOMPARE(rows(w)[2], QString("I    Italia|C|"));
        QCOMPARE(w->cellText(0, 0), QString(" 70cm"));

        // Column 1 is SSB and column 2 is CW. The statement takes its band from the combo and its
        // mode from the column.
        w->gridDoubleClick(RowPrefix, 1);
        QCOMPARE(SelectionFilter, QString("Select * from Log where Prefisso='IK2' and Banda=' 70cm' and Modo='SSB'"));
        w->ui->Banda->setCurrentText("  2 m");
        w->gridDoubleClick(RowZonaCQ, 2);
        QCOMPARE(SelectionFilter, QString("Select * from Log where [ZOna CQ]= 14 and Banda='  2 m' and Modo='CW'"));

        // Reopened: the same band and columns.
        w->ui->Banda->setCurrentText(" 70cm");
        w->close();
        QVERIFY(!HrdModeOpen);
        w = openHrdMode();
        QCOMPARE(w->ui->Banda->currentText(), QString(" 70cm"));
        QCOMPARE(header(w), (QStringList{" 70cm", "SSB", "CW"}));
        QVERIFY(modeItem(w, "SSB")->isChecked() && modeItem(w, "CW")->isChecked());

        // Every mode unchecked: column 0 alone.
        modeItem(w, "SSB")->trigger();
        modeItem(w, "CW")->trigger();
        // Unticking every mode stores a null string, as joinModes gives for no modes.
        QCOMPARE(settings::get("HrdMode", "ModiUsati"), QString());
        QCOMPARE(header(w), QStringList{" 70cm"});
    }

    void wholeModeEntries()
    {
        // PSK and PSK31 sit side by side. The stored "PSK31," must tick only PSK31, and the stored
        // band with trailing blanks must still select "  2 m".
        MainDatabase->execute("INSERT INTO Modi (Codice, Modo) VALUES (3, 'PSK'), (4, 'PSK31')");
        settings::save("HrdMode", "ModiUsati", "PSK31,");
        settings::save("HrdMode", "BandaUsata", "  2 m   ");
        HrdMode* w = openHrdMode();
        QCOMPARE(header(w), (QStringList{"  2 m", "PSK31"}));
        QVERIFY(!modeItem(w, "PSK")->isChecked());
        QVERIFY(modeItem(w, "PSK31")->isChecked());
        QCOMPARE(w->ui->Banda->currentText(), QString("  2 m"));
    }

    void storedBandNoLongerThere()
    {
        // A band that is not in UserRTX selects nothing, and the stored value is kept rather than
        // cleared.
        settings::save("HrdMode", "BandaUsata", " 23cm");
        HrdMode* w = openHrdMode();
        QCOMPARE(w->ui->Banda->currentIndex(), -1);
        QCOMPARE(settings::get("HrdMode", "BandaUsata"), QString(" 23cm"));
    }

    // ---- by keys alone ----

    // Each grid by keys: Enter in a box searches, Enter on a cell lists its
    // QSOs, a typed mode or band is chosen (the bands' leading blanks
    // ignored), Shift+F10 on the grid opens the "Modi" menu; the arrows move
    // between the cells, Tab and Shift+Tab leave the grid for the call and
    // the search key; Escape and Ctrl+W close the window from any field, an
    // open list takes Escape first. "searched" starts from IK2ABC in JN45AB.
    void keysOfTheGrids_data()
    {
        // effect is written kind:value. rowN compares row N of rows(). sql compares
        // SelectionFilter, which must stay empty for every other kind. band checks the combo and
        // the stored band. modes checks the stored list and the columns after the corner. cell
        // checks the current cell as row,column. closed means the window is gone or hidden.
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("searched");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("effect");
        QTest::newRow("call, Enter") << "Hrd" << false << "CallQso"
                                     << QStringList{"I", "K", "2", "A", "B", "C", "Return"} << "row1:IK2ABC|C|W";
        QTest::newRow("locator, Enter") << "Hrd" << false << "Locator" << QStringList{"J", "N", "4", "5", "Return"}
                                        << "row2:JN45|C|W";
        QTest::newRow("cell, Enter") << "Hrd" << true << "Grid1" << QStringList{"Ctrl+Home", "Down", "Right", "Return"}
                                     << "sql:Select * from Log where Call='IK2ABC' and Banda='  2 m'";
        QTest::newRow("mode typed") << "Hrd" << true << "Modo" << QStringList{"C"} << "row1:IK2ABC||";
        // Typing 2 picks "  2 m", not " 20 m", while 2 then 0 picks " 20 m".
        QTest::newRow("band 2") << "HrdMode" << false << "Banda" << QStringList{"2"} << "band:  2 m";
        QTest::newRow("band 20") << "HrdMode" << false << "Banda" << QStringList{"2", "0"} << "band: 20 m";
        QTest::newRow("band 70") << "HrdMode" << false << "Banda" << QStringList{"7", "0"} << "band: 70cm";
        // In the menu, one Down reaches SSB and two reach CW, the order the menu shows.
        QTest::newRow("Modi menu, first")
            << "HrdMode" << true << "Grid1" << QStringList{"Shift+F10", "Down", "Return"} << "modes:SSB,";
        QTest::newRow("Modi menu, second")
            << "HrdMode" << true << "Grid1" << QStringList{"Shift+F10", "Down", "Down", "Return"} << "modes:CW,";
        // Ctrl+Home goes to cell 0,0; Right and two Downs end on row 2, column 1.
        QTest::newRow("grid: arrows") << "Hrd" << true << "Grid1" << QStringList{"Ctrl+Home", "Right", "Down", "Down"}
                                      << "cell:2,1";
        QTest::newRow("grid: Tab to the call, Shift+Tab back and on to the search key")
            << "Hrd" << true << "Grid1"
            << QStringList{"Ctrl+Home", "Down", "Tab", "@CallQso", "Shift+Tab", "@Grid1", "Shift+Tab", "@cmSearch"}
            << "none:";
        QTest::newRow("by mode, grid: Tab to the call, Shift+Tab back")
            << "HrdMode" << true << "Grid1" << QStringList{"Ctrl+Home", "Down", "Tab", "@CallQso", "Shift+Tab"}
            << "cell:1,0";
        QTest::newRow("grid: Escape") << "Hrd" << true << "Grid1" << QStringList{"Down", "Esc"} << "closed:";
        QTest::newRow("call: Escape") << "Hrd" << false << "CallQso" << QStringList{"I", "Esc"} << "closed:";
        QTest::newRow("by mode, grid: Ctrl+W") << "HrdMode" << false << "Grid1" << QStringList{"Ctrl+W"} << "closed:";
        QTest::newRow("by mode, locator: Ctrl+W")
            << "HrdMode" << false << "Locator" << QStringList{"J", "Ctrl+W"} << "closed:";
        QTest::newRow("mode list open: Escape closes the list")
            << "Hrd" << false << "Modo" << QStringList{"Alt+Down", "Esc", "@Modo"} << "none:";
    }
    void keysOfTheGrids()
    {
        QFETCH(QString, window);
        QFETCH(bool, searched);
        QFETCH(QString, field);
        QFETCH(QStringList, keys);
        QFETCH(QString, effect);
        // " 20 m" beside "  2 m": a typed 2 must still find "  2 m".
        if (window == "HrdMode") MainDatabase->execute("INSERT INTO UserRTX (Banda, Frequenza) VALUES (' 20 m', 14.2)");
        WorkedGridBase* w = window == "Hrd" ? static_cast<WorkedGridBase*>(openHrd()) : openHrdMode();
        QVERIFY(w);
        test::activate(w);
        if (searched) search(w, "IK2ABC", "JN45AB");
        w->findChild<QWidget*>(field)->setFocus();
        // The QPointer becomes null if the window is deleted, so the check after the keys also
        // covers a window that closes by deleting itself.
        const QPointer<WorkedGridBase> alive(w);
        test::runKeys(keys);
        // No menu or list may be left open.
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(alive && alive->isVisible(), !effect.startsWith("closed"));
        const QString what = effect.section(':', 0, 0), value = effect.section(':', 1);
        if (what.startsWith("row")) QCOMPARE(rows(w)[what.mid(3).toInt() - 1], value);
        if (what == "cell") QCOMPARE(test::currentCell(), value);
        // Keys that do not list QSOs must leave SelectionFilter empty.
        QCOMPARE(SelectionFilter, what == "sql" ? value : QString());
        if (what == "band") {
            QCOMPARE(qobject_cast<HrdMode*>(w)->ui->Banda->currentText(), value);
            QCOMPARE(settings::get("HrdMode", "BandaUsata"), value);
        }
        if (what == "modes") {
            QCOMPARE(settings::get("HrdMode", "ModiUsati"), value);
            // chopped(1) drops the comma that ends the stored list, leaving the one mode column.
            QCOMPARE(header(w).mid(1), QStringList{value.chopped(1)});
        }
    }

    // An answer comes to the front: a check the cluster asks for takes the
    // keyboard, even for the call already shown; the log window's lookup
    // restores the grid but leaves the keyboard where the operator types,
    // and one that shows nothing new leaves the grid as it is.
    void answersComeForward_data()
    {
        // Only the log's search for the call already shown leaves the minimised grid as it is;
        // every other case restores it. The cluster path always takes the keyboard, and the log
        // path never does.
        QTest::addColumn<bool>("cluster");
        QTest::addColumn<bool>("minimised");
        QTest::addColumn<QString>("call");  // IK2ABC is shown already
        QTest::addColumn<bool>("gridActive");
        QTest::addColumn<bool>("restored");
        QTest::newRow("cluster, grid minimised") << true << true << "DL1AAA" << true << true;
        QTest::newRow("cluster, grid behind") << true << false << "DL1AAA" << true << true;
        QTest::newRow("cluster, the call shown") << true << true << "IK2ABC" << true << true;
        QTest::newRow("log, grid minimised") << false << true << "DL1AAA" << false << true;
        QTest::newRow("log, grid behind") << false << false << "DL1AAA" << false << true;
        QTest::newRow("log, the call shown") << false << true << "IK2ABC" << false << false;
    }
    void answersComeForward()
    {
        QFETCH(bool, cluster);
        QFETCH(bool, minimised);
        QFETCH(QString, call);
        QFETCH(bool, gridActive);
        QFETCH(bool, restored);
        Hrd* w = openHrd();
        // The cluster path goes through autoSearch, the log window's path through the search key's
        // handler.
        auto feed = [&](const QString& c) {
            w->setCall(c);
            if (cluster) w->autoSearch(c);
            else w->cmSearch_Click();
        };
        feed("IK2ABC");
        // A separate active window stands for the field the operator types in.
        QWidget typing;
        typing.show();
        test::activate(&typing);
        if (minimised) w->showMinimized();
        feed(call);
        QCOMPARE(rows(w)[0].section('|', 0, 0), call);
        QCOMPARE(!w->isMinimized(), restored);
        QVERIFY(w->isVisible());
        // Activation can arrive later through the window system, so the check retries until it
        // holds or times out.
        QTRY_COMPARE(QApplication::activeWindow(), gridActive ? static_cast<QWidget*>(w) : &typing);
    }

    // A real click on the search key while another program locks the log:
    // one message, the key released, the grid as it was; the same click
    // counts once the lock is gone.
    void searchKeyUnderALock()
    {
        Hrd* w = openHrd();
        test::activate(w);
        w->setCall("IK2ABC");
        // A second connection from outside the program takes an exclusive lock, so the search's
        // reads fail.
        test::OtherProgram other(MainDatabase->path());
        QVERIFY(other.exec("BEGIN EXCLUSIVE"));
        // A real mouse click, so a button left pressed after the error would show in isDown.
        QTest::mouseClick(w->ui->cmSearch, Qt::LeftButton);
        QCOMPARE(seams.messages->shown.size(), 1);
        QCOMPARE(seams.messages->shown[0].icon, ui::Icon::Critical);
        QVERIFY(!w->ui->cmSearch->isDown());
        QCOMPARE(rows(w)[0], QString("||"));
        // With the lock released, the same click searches and no further message appears.
        QVERIFY(other.exec("ROLLBACK"));
        QTest::mouseClick(w->ui->cmSearch, Qt::LeftButton);
        QCOMPARE(rows(w)[0], QString("IK2ABC|C|W"));
        QCOMPARE(seams.messages->shown.size(), 1);
    }

    // ---- fed by the log window ----

    void logWindowFeedsOpenGrids()
    {
        registerLogWindows();
        Hrd* band = openHrd();
        HrdMode* mode = openHrdMode();
        mode->ui->Banda->setCurrentText("  2 m");
        // The mode grid shows SSB on 2 m, so it has one count column.
        modeItem(mode, "SSB")->trigger();
        auto* log = test::showNewActive<LogForm>(kinds::Log);
        QVERIFY(log);
        // Triggered only when off, since triggering toggles a checkable action.
        if (!log->ui->cmWorked->isChecked()) log->ui->cmWorked->trigger();
        test::typeInto(log->ui->Locator, "JN45AB");
        // The locator goes in first, then the call in lower case; the grids receive the call
        // upper-cased, with the locator already in place.
        test::typeInto(log->ui->CallQso, "ik2abc");
        QCOMPARE(band->ui->CallQso->text(), QString("IK2ABC"));
        QCOMPARE(rows(band)[0], QString("IK2ABC|C|W"));
        QCOMPARE(rows(band)[1], QString("JN45|C|W"));
        QCOMPARE(rows(mode)[0], QString("IK2ABC|C"));

        // A closed grid is not fed.
        mode->close();
        QVERIFY(!HrdModeOpen);
        test::typeInto(log->ui->CallQso, "dl1aaa");
        // Only the band grid, which is still open, follows the new call.
        QCOMPARE(rows(band)[0], QString("DL1AAA|W|"));
    }
};

// Runs the test class. The moc output included after it is needed because TestWorked declares
// Q_OBJECT inside this source file.
VESK_TEST_MAIN(TestWorked)
#include "tst_worked.moc"
