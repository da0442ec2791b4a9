// The pure pieces of the cluster windows: spot lines taken apart, the band
// statement, the byte mapping, host and port, the menu files, the pane and
// the receive side of both windows driven byte by byte with a fake band
// table and a recording player.
#include "links/ClusterEngine.h"
#include "links/ClusterPane.h"
#include "links/CommandMenu.h"
#include "links/Spot.h"
#include "platform/link/Ansi.h"
#include "platform/link/Link.h"
#include "platform/settings/Settings.h"
#include "platform/sound/Sound.h"
#include "support/Fixture.h"
#include "support/TestMain.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include <functional>

using namespace vesk;
using namespace vesk::cluster;
using Kind = ClusterEngine::Kind;
using Monitor = ClusterEngine::Monitor;

namespace {

// One band of the lookup table: its menu label, the inclusive lower and upper frequency bounds in
// the same unit as a parsed spot frequency, whether spots on it are announced, and the band's
// sound file name, empty when it has none.
struct Row {
    QString banda;
    double from, to;
    bool announce;
    QString file;
};

// The band table in table order.
const QList<Row> kBands = {
    {" 40 m", 7000, 7200, true, "40m.wav"}, {" 20 m", 14000, 14350, true, "20m.wav"},
    {"  6 m", 50000, 52000, false, ""},     {"  2 m", 144000, 146000, true, "2m.wav"},
    {" 23cm", 1240000, 1300000, true, ""},
};

// Answers the engine's band lookups from kBands and records each call check, the pane length at
// that moment and each beep, so tests can assert what happened and in which order.
class FakeHost : public ClusterHost {
public:
    explicit FakeHost(ClusterPane* pane) : pane_(pane) {}
    // Scans kBands in table order and returns the first row whose bounds hold the frequency, both
    // ends included. For example, 14025 gives " 20 m", announced, "20m.wav"; 1296200 gives "
    // 23cm", announced, no file; 50110 gives "  6 m", not announced; 1.0 matches no row and gives
    // nullopt. The counter shows whether a line reached the lookup at all.
    std::optional<BandRow> lookupBand(double f) override
    {
        ++lookups;
        for (const Row& r : kBands)
            if (f >= r.from && f <= r.to) return BandRow{r.banda, r.announce, r.file};
        return std::nullopt;
    }
    // The pane length is taken before the hook runs, so checkOrder can tell whether the spot line
    // was already shown when its call was checked. The hook may feed the engine again from inside
    // the check.
    void checkCall(const QString& call) override
    {
        checks << call;
        paneAtCheck << pane_->length();
        if (during) during();
    }
    void beep() override { ++beeps; }

    QStringList checks;
    QList<int> paneAtCheck;
    std::function<void()> during;  // runs inside a check, as a message box would
    int lookups = 0;
    int beeps = 0;

private:
    ClusterPane* pane_;
};

// A pane, an engine on it and the sound folder with every wave file.
struct Rig {
    // Members are built in declaration order (dir, pane, host, engine, player), so the pane exists
    // before host and engine take its address, and the folder exists before the body writes into
    // it.
    explicit Rig(Kind kind) : host(&pane), engine(kind, &pane, &host)
    {
        // One empty file per name: the three named files plus A to Z and 0 to 9, so every letter
        // and digit a call can be spelled with has a file to be found.
        QStringList names = {"stroke.wav", "pause.wav", "40m.wav", "20m.wav", "2m.wav"};
        for (char c = 'A'; c <= 'Z'; ++c) names << QString(QChar(c)) + ".wav";
        for (char c = '0'; c <= '9'; ++c) names << QString(QChar(c)) + ".wav";
        for (const QString& n : names) {
            QFile f(dir.filePath(n));
            // Opening for writing creates the empty file; the QFile closes it when it goes out of
            // scope at the end of the iteration.
            f.open(QIODevice::WriteOnly);
        }
        engine.setSoundFolder(dir.path());
        // Same labels in the same order as kBands, so band i of the table is band menu item i + 1,
        // item 0 being "Tutte".
        engine.setBands({" 40 m", " 20 m", "  6 m", "  2 m", " 23cm"});
        sound::setPlayer(&player);
    }
    // The destructor body runs before the members are destroyed, so the global player is unhooked
    // while the recording player still exists.
    ~Rig() { sound::setPlayer(nullptr); }

    void feed(const QByteArray& bytes) { engine.receive(bytes); }
    // Plays every queued sound to its end; the names played, in order.
    QStringList drain()
    {
        // Each pass takes the file name of the last sound started, then completes it, which lets
        // the engine start its next queued sound. The guard stops the loop after 999 passes if the
        // player never becomes idle.
        QStringList out;
        int guard = 0;
        while (player.isPlaying() && ++guard < 1000) {
            out << QFileInfo(player.played.last()).fileName();
            player.complete();
        }
        return out;
    }
    // An empty list leaves the engine's starting choice, "Tutte", in place. Otherwise band labels
    // are turned into menu items by adding one, since item 0 is "Tutte": " 40 m" is table index 0
    // and becomes item 1.
    void checkOnly(const QStringList& bands)
    {
        if (bands.isEmpty()) return;
        engine.clickBand(0);  // "Tutte" off
        for (const QString& b : bands) engine.clickBand(int(engine.bands().indexOf(b)) + 1);
    }

    QTemporaryDir dir;
    ClusterPane pane;
    FakeHost host;
    ClusterEngine engine;
    sound::FakePlayer player;
};

// Builds a byte array from a literal for the data rows; the copy stops at the first NUL byte.
QByteArray bytes(const char* s) { return QByteArray(s); }

}  // namespace

class TestClusterSpots : public QObject {
    Q_OBJECT

private slots:
    // ---- taking spot lines apart ----

    void parseSpot_data()
    {
        // Each row gives a raw line and the fields the parser must return; the line is upper-cased
        // before parsing, so the expected spotter and dx are upper case, as row 5 shows.
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("isSpot");
        QTest::addColumn<bool>("hasColon");
        QTest::addColumn<double>("freq");
        QTest::addColumn<QString>("spotter");
        QTest::addColumn<QString>("dx");
        // The spotter field runs from just after "DX DE " through the colon and the blanks that
        // follow it; the frequency is the leading number after that, and the dx call is the next
        // word.
        QTest::newRow("1 usual") << "DX de K1TTT:     14025.0  JA1XYZ       CQ CQ                          1234Z"
                                 << true << true << 14025.0 << "K1TTT:     "
                                 << "JA1XYZ";
        QTest::newRow("2 ssid, portable")
            << "DX de IK0ABC-2:  144300.0  OE5XYZ/P     JN78 tnx qso                   1830Z JN61" << true << true
            << 144300.0 << "IK0ABC-2:  "
            << "OE5XYZ/P";
        QTest::newRow("3 decimal") << "DX de I5XYZ:      7001.5  W1AW         up 2                           0812Z"
                                   << true << true << 7001.5 << "I5XYZ:      "
                                   << "W1AW";
        // Without a blank after the colon the spotter ends at the colon and the number starts
        // right after it.
        QTest::newRow("4 no blank after colon")
            << "DX de W3LPL:14025.0 JA1XYZ 1234Z" << true << true << 14025.0 << "W3LPL:"
            << "JA1XYZ";
        QTest::newRow("5 lower case") << "dx de ik0abc: 14025 ja1xyz cq" << true << true << 14025.0 << "IK0ABC: "
                                      << "JA1XYZ";
        QTest::newRow("6 microwave") << "DX de DL1ABC:   1296200.0  G4ABC        EME                            2100Z"
                                     << true << true << 1296200.0 << "DL1ABC:   "
                                     << "G4ABC";
        // Only "DX DE " with a single blank is skipped, so the second blank becomes the first
        // character of the spotter, " IK0ABC/P:  ".
        QTest::newRow("7 two blanks after DE")
            << "DX DE  IK0ABC/P:  50110.0  ZS6WAB  JN61<ES>KG44  1402Z" << true << true << 50110.0 << " IK0ABC/P:  "
            << "ZS6WAB";
        // With the call as the last word of the line, dx comes back empty; the frequency is still
        // read.
        QTest::newRow("8 call ends the line") << "DX de K1TTT: 14025.0 JA1XYZ" << true << true << 14025.0 << "K1TTT: "
                                              << "";
        QTest::newRow("9 nothing after frequency") << "DX de K1TTT: 14025.0" << true << true << 1.0 << "K1TTT: "
                                                   << "";
        // Nothing after the colon gives a frequency of 0 and an empty dx, and the line still
        // counts as a spot with a colon.
        QTest::newRow("10 nothing after colon") << "DX de K1TTT:" << true << true << 0.0 << "K1TTT:"
                                                << "";
        // A frequency word that does not start with a number reads as 0, the same as leadingNumber
        // on "abc".
        QTest::newRow("11 frequency not a number") << "DX de K1TTT: abc JA1XYZ x" << true << true << 0.0 << "K1TTT: "
                                                   << "JA1XYZ";
        // A decimal comma ends the number, so 14025,5 reads as 14025.
        QTest::newRow("12 decimal comma") << "DX de K1TTT: 14025,5 JA1XYZ x" << true << true << 14025.0 << "K1TTT: "
                                          << "JA1XYZ";
        QTest::newRow("13 one-character frequency") << "DX de K1TTT: 7 W1AW CQ x" << true << true << 7.0 << "K1TTT: "
                                                    << "CQ";
        // The spotter runs up to the colon inside the comment, "12:", so the frequency is read
        // from the "34" after it and dx stays empty.
        QTest::newRow("14 colon in the comment")
            << "DX de K1TTT 14025.0 JA1XYZ  at 12:34 " << true << true << 34.0 << "K1TTT 14025.0 JA1XYZ  AT 12:"
            << "";
        // A spot line without a colon still counts as a spot, but hasColon is false, the frequency
        // is 0 and both text fields are empty.
        QTest::newRow("15 no colon") << "DX de K1TTT 14025.0 JA1XYZ" << true << false << 0.0 << ""
                                     << "";
        // Lines that do not begin with "DX DE", such as WWV reports and "To ALL" announcements,
        // are not spots and leave every field empty.
        QTest::newRow("16 WWV") << "WWV de VE7CC <18>:   SFI=69, A=5, K=1" << false << false << 0.0 << ""
                                << "";
        QTest::newRow("17 announce") << "To ALL de IK0ABC: hello" << false << false << 0.0 << ""
                                     << "";
        // A spotter call ending in "-#" is kept as it stands, blanks after the colon included.
        QTest::newRow("skimmer spotter")
            << "DX de SM6FMB-#:  14011.0  UA3ABC       CW 18 dB 24 WPM CQ             1455Z" << true << true << 14011.0
            << "SM6FMB-#:  "
            << "UA3ABC";
        // With no blank between a long spotter and the frequency there is no colon, so the line is
        // a spot with hasColon false and no fields taken out.
        QTest::newRow("long spotter, colon lost")
            << "DX de VE7CC-1-#14025.0  JA1XYZ       CQ          1234Z" << true << false << 0.0 << ""
            << "";
    }

    void parseSpot()
    {
        QFETCH(QString, line);
        QFETCH(bool, isSpot);
        QFETCH(bool, hasColon);
        QFETCH(double, freq);
        QFETCH(QString, spotter);
        QFETCH(QString, dx);
        // The parser is given upper-case text, which is why the expected spotter and dx in row 5
        // are upper case although the raw line is lower case.
        const Spot s = cluster::parseSpot(line.toUpper());
        QCOMPARE(s.isSpot, isSpot);
        QCOMPARE(s.hasColon, hasColon);
        QCOMPARE(s.freq, freq);
        QCOMPARE(s.spotter, spotter);
        QCOMPARE(s.dx, dx);
    }

    void bandStatement()
    {
        // The number is written with a sign position: a blank for zero or more, a minus for less
        // than zero. So 7001.5 gives "where  7001.5", one blank from the statement and one from
        // the sign, while -5 gives "where -5". A whole value such as 14025 is written without a
        // decimal part.
        QCOMPARE(bandLookupSql(7001.5),
                 QStringLiteral("select Banda,AnnunceDX,FilenameDX from UserRTX where  7001.5 >=FrequenzaI and  "
                                "7001.5 <=FrequenzaF"));
        QCOMPARE(bandLookupSql(14025), QStringLiteral("select Banda,AnnunceDX,FilenameDX from UserRTX where  14025 "
                                                      ">=FrequenzaI and  14025 <=FrequenzaF"));
        QVERIFY(bandLookupSql(-5).contains(QLatin1String("where -5 >=FrequenzaI")));
        QVERIFY(bandLookupSql(0).contains(QLatin1String("where  0 >=")));
    }

    void leadingNumber_data()
    {
        // The longest leading decimal number: an optional sign, digits and one point. A comma,
        // letters or an "E" end it, so "1E3" reads as 1, not 1000; empty text or text starting
        // with letters reads as 0.
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("decimal") << "7001.5" << 7001.5;
        QTest::newRow("comma stops") << "14025,5" << 14025.0;
        QTest::newRow("letters") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("no exponent") << "1E3" << 1.0;
        QTest::newRow("sign") << "-5" << -5.0;
        QTest::newRow("point first") << ".5" << 0.5;
        QTest::newRow("trailing text") << "14025kHz" << 14025.0;
    }

    void leadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(cluster::leadingNumber(text), value);
    }

    void spellingFiles_data()
    {
        // One sound file per letter or digit, and stroke.wav for each slash. A hyphen ends the
        // spelling, so "IK0ABC-2:  " stops before the SSID; dots, blanks, colons and the NUL
        // character give no file and do not end it.
        QTest::addColumn<QString>("call");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("ssid stops") << "IK0ABC-2:  "
                                    << QStringList{"I.wav", "K.wav", "0.wav", "A.wav", "B.wav", "C.wav"};
        QTest::newRow("stroke") << "OE5X/P" << QStringList{"O.wav", "E.wav", "5.wav", "X.wav", "stroke.wav", "P.wav"};
        // The NUL is added as a QChar so it stays inside the string and the letter after it is
        // still spelled.
        QTest::newRow("hostile path") << QStringLiteral("../../ETC/PASSWD") + QChar(0) + u'X'
                                      << QStringList{"stroke.wav", "stroke.wav", "E.wav", "T.wav", "C.wav",
                                                     "stroke.wav", "P.wav",      "A.wav", "S.wav", "S.wav",
                                                     "W.wav",      "D.wav",      "X.wav"};
        // Letters outside A to Z, here an accented Latin capital and a Cyrillic one, give no
        // sound; the plain B that follows still does.
        QTest::newRow("non-latin letters are silent") << "\u00c0\u0416B" << QStringList{"B.wav"};
    }

    void spellingFiles()
    {
        QFETCH(QString, call);
        QFETCH(QStringList, files);
        QCOMPARE(cluster::spellingFiles(call), files);
    }

    // ---- the links layer ----

    void ansiMapping()
    {
        // Each character becomes one byte of the single-byte table; a character that is not in it
        // becomes "?".
        QCOMPARE(link::toAnsi(QStringLiteral("citt\u00e0")), QByteArray("citt\xe0"));
        QCOMPARE(link::toAnsi(QStringLiteral("\u20ac \u2019")), QByteArray("\x80 \x92"));
        QCOMPARE(link::toAnsi(QStringLiteral("\u65e5\U0001F600!")), QByteArray("?"
                                                                               "?!"));
        QCOMPARE(link::fromAnsi(QByteArray("\x80\x9f\xe0")), QStringLiteral("\u20ac\u0178\u00e0"));
        // All 256 bytes read in and written back unchanged show that each byte has its own
        // character in the table, control bytes included.
        QByteArray all;
        for (int b = 0; b < 256; ++b) all += char(b);
        QCOMPARE(link::toAnsi(link::fromAnsi(all)), all);
    }

    void hostPort_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        // The host is the text before the first colon and the port is the leading digits after it;
        // without a colon the port is 23.
        QTest::newRow("host:port") << "dxc.example.org:7300"
                                   << "dxc.example.org" << 7300;
        QTest::newRow("address") << "127.0.0.1:23"
                                 << "127.0.0.1" << 23;
        QTest::newRow("empty port") << "dxc.example.org:"
                                    << "dxc.example.org" << 0;
        // Only the leading digits count, so "23abc" gives 23.
        QTest::newRow("port then text") << "dxc.example.org:23abc"
                                        << "dxc.example.org" << 23;
        QTest::newRow("no port: telnet") << "dxc.example.org"
                                         << "dxc.example.org" << 23;
        // After the first colon the rest, "b:23", does not start with a digit, so the port is 0.
        QTest::newRow("two colons") << "a:b:23"
                                    << "a" << 0;
        // 70000 is above the highest port, 65535, and gives 0.
        QTest::newRow("out of range") << "h:70000"
                                      << "h" << 0;
        // Empty text still gets the telnet port, 23, with an empty host.
        QTest::newRow("empty") << ""
                               << "" << 23;
    }

    void hostPort()
    {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        const link::HostPort hp = link::parseHostPort(text);
        QCOMPARE(hp.host, host);
        // The port is compared as an int, the type of the data column.
        QCOMPARE(int(hp.port), port);
    }

    void serialDevice()
    {
        QTemporaryDir dir;
        test::useSettingsIn(dir.path());
        // A "COM" name with a number n gives /dev/ttyS(n-1), so COM1 is /dev/ttyS0 and COM4 is
        // /dev/ttyS3; a /dev path passes through unchanged; any other name, or COM without a
        // number, gives an empty string.
        QCOMPARE(link::serialDevice(QStringLiteral("COM1")), QStringLiteral("/dev/ttyS0"));
        QCOMPARE(link::serialDevice(QStringLiteral("COM4")), QStringLiteral("/dev/ttyS3"));
        QCOMPARE(link::serialDevice(QStringLiteral("/dev/ttyUSB0")), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(link::serialDevice(QStringLiteral("LPT1")), QString());
        QCOMPARE(link::serialDevice(QStringLiteral("COMx")), QString());
        // A saved "Porte" entry for a COM name takes the place of the numbered rule: COM3 would
        // give /dev/ttyS2, but the saved entry gives /dev/ttyUSB1.
        settings::save(QStringLiteral("Porte"), QStringLiteral("COM3"), QStringLiteral("/dev/ttyUSB1"));
        QCOMPARE(link::serialDevice(QStringLiteral("COM3")), QStringLiteral("/dev/ttyUSB1"));
    }

    // ---- menu files ----

    void menuFile_data()
    {
        // Each line holds a caption and a command, separated by a comma; quoted fields may contain
        // commas, and unquoted ones are trimmed.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<bool>("ok");
        QTest::newRow("two entries") << bytes("\"Show DX\",\"sh/dx\"\r\n\"Who\",\"who\"\r\n")
                                     << QStringList{"Show DX", "Who"} << QStringList{"sh/dx", "who"} << true;
        // A "-" caption with an empty command is kept as an ordinary entry; the last line needs no
        // line break.
        QTest::newRow("separator") << bytes("\"-\",\"\"\r\n\"Bye\",\"bye\"") << QStringList{"-", "Bye"}
                                   << QStringList{"", "bye"} << true;
        QTest::newRow("empty file") << QByteArray() << QStringList() << QStringList() << true;
        // Blank lines and lines of blanks add no entries and do not clear ok.
        QTest::newRow("trailing blank lines")
            << bytes("\"A\",\"a\"\r\n\r\n  \r\n") << QStringList{"A"} << QStringList{"a"} << true;
        // A line with a caption but no command makes ok false; the entries read before it are
        // kept.
        QTest::newRow("caption without command")
            << bytes("\"A\",\"a\"\r\n\"B\"\r\n") << QStringList{"A"} << QStringList{"a"} << false;
        QTest::newRow("line feeds only") << bytes("\"A\",\"a\"\n\"B\",\"b\"\n") << QStringList{"A", "B"}
                                         << QStringList{"a", "b"} << true;
        QTest::newRow("unquoted") << bytes("  Show , sh/dx  \r\n") << QStringList{"Show"} << QStringList{"sh/dx"}
                                  << true;
        QTest::newRow("comma inside quotes") << bytes("\"Set, name\",\"set/name Mario, Roma\"")
                                             << QStringList{"Set, name"} << QStringList{"set/name Mario, Roma"} << true;
        QTest::newRow("hash command") << bytes("\"Talk\",\"/m IK0ABC #\"") << QStringList{"Talk"}
                                      << QStringList{"/m IK0ABC #"} << true;
        // Raw bytes are decoded through the single-byte table, so 0xE0 and 0x80 become the
        // accented a and the euro sign.
        QTest::newRow("windows-1252") << bytes("\"Citt\xe0\",\"c\x80\"") << QStringList{"Citt\u00e0"}
                                      << QStringList{"c\u20ac"} << true;
        QByteArray twelve;
        QStringList caps, cmds;
        // Twelve lines are written but only the first eleven are expected, with ok still true: the
        // menu stops at eleven entries without counting the rest as an error.
        for (int i = 0; i < 12; ++i) {
            twelve += "\"C" + QByteArray::number(i) + "\",\"c" + QByteArray::number(i) + "\"\r\n";
            if (i < 11) {
                caps << "C" + QString::number(i);
                cmds << "c" + QString::number(i);
            }
        }
        QTest::newRow("twelve entries") << twelve << caps << cmds << true;
    }

    void menuFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, captions);
        QFETCH(QStringList, commands);
        QFETCH(bool, ok);
        // The parser takes the raw file bytes, not decoded text.
        const CommandMenu m = CommandMenu::parse(content);
        QStringList gotCaptions, gotCommands;
        for (const auto& e : m.entries) {
            gotCaptions << e.caption;
            gotCommands << e.command;
        }
        QCOMPARE(gotCaptions, captions);
        QCOMPARE(gotCommands, commands);
        QCOMPARE(m.ok, ok);
    }

    void filesFoundWithoutCase()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(QStringLiteral("Suoni"));
        for (const char* n : {"TNC.MNU", "Suoni/20M.WAV", "a.wav"}) {
            QFile f(dir.filePath(QString::fromLatin1(n)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Names are matched without regard to case, and a backslash in the asked name is taken as
        // a folder separator, so "suoni\20m.wav" finds "Suoni/20M.WAV".
        QCOMPARE(findInFolder(dir.path(), QStringLiteral("tnc.mnu")), dir.filePath(QStringLiteral("TNC.MNU")));
        QCOMPARE(findInFolder(dir.path(), QStringLiteral("suoni\\20m.wav")),
                 dir.filePath(QStringLiteral("Suoni/20M.WAV")));
        QCOMPARE(findInFolder(dir.path(), QStringLiteral("A.wav")), dir.filePath(QStringLiteral("a.wav")));
        // Names that leave the folder, by ".." or by an absolute path, are not found, and neither
        // is a folder or a missing file.
        QCOMPARE(findInFolder(dir.path(), QStringLiteral("../a.wav")), QString());
        QCOMPARE(findInFolder(dir.path(), QStringLiteral("/etc/passwd")), QString());
        QCOMPARE(findInFolder(dir.path(), QStringLiteral("Suoni")), QString());  // a folder is no file
        QCOMPARE(findInFolder(dir.path(), QStringLiteral("B.wav")), QString());
        // A menu file missing from the folder is reported as not found.
        QVERIFY(!CommandMenu::read(dir.path(), QStringLiteral("wwconv.mnu")).found);
    }

    // ---- the pane ----

    void paneLimit()
    {
        Rig rig(Kind::Telnet);
        // kLimit characters plus a line feed: 32001 in all, starting "AB" so the test can see
        // which end is cut.
        rig.pane.append(QString(ClusterPane::kLimit, u'x').replace(0, 1, u'A').replace(1, 1, u'B') + u'\n');
        QCOMPARE(rig.pane.length(), 32001);
        rig.feed("WWV de VE7CC <18>:   SFI=69\r\n");
        // Adding the 28-character WWV line, with its carriage return removed, first cuts the pane
        // to 30001 characters. The "A" stays and the "B" is gone from the start, so the cut begins
        // after the first character.
        QCOMPARE(rig.pane.length(), 30001 + 28);
        QVERIFY(rig.pane.text().startsWith(QLatin1String("Axx")));  // the first character stays
        QVERIFY(rig.pane.text().endsWith(QLatin1String("x\nWWV de VE7CC <18>:   SFI=69\n")));
        QCOMPARE(rig.pane.document()->toPlainText(), rig.pane.text());
    }

    void paneIsPlainText()
    {
        Rig rig(Kind::Telnet);
        // Markup, every control byte but the line feed, and every byte from 0x80 up, all on one
        // line.
        QByteArray hostile = "<b>bold</b><img src=\"file:///etc/passwd\"> &amp; ";
        for (int b = 0; b < 0x20; ++b)
            if (b != '\n') hostile += char(b);
        for (int b = 0x80; b <= 0xFF; ++b) hostile += char(b);
        rig.feed(hostile + "\n");
        // A line without a line feed is held to kMaxLine characters in the line buffer, however
        // many arrive.
        rig.feed(QByteArray(100000, 'Z'));  // no line feed
        QCOMPARE(rig.engine.lineBuffer().size(), ClusterEngine::kMaxLine);
        rig.feed("\n");
        const QString text = rig.pane.text();
        // Markup reaches the pane as literal text.
        QVERIFY(text.startsWith(QLatin1String("<b>bold</b><img src=\"file:///etc/passwd\"> &amp; ")));
        // Control characters are gone except the line feed and tab, while the high bytes are
        // decoded, so 0xE0 and 0xE1 appear as accented letters.
        for (QChar c : text)
            QVERIFY2(c == u'\n' || c == u'\t' || c.unicode() >= 0x20, qPrintable(QString::number(c.unicode())));
        QVERIFY(!text.contains(QChar(0x7F)));
        QVERIFY(text.contains(QStringLiteral("\u00e0\u00e1")));
        // The document's plain text turns the no-break space from byte 0xA0 into a blank, so that
        // one difference is allowed.
        QCOMPARE(rig.pane.document()->toPlainText(), QString(text).replace(QChar(0xA0), u' '));
        // Three blocks: the markup line, the capped Z line, and the empty block after the last
        // line feed.
        QCOMPARE(rig.pane.document()->blockCount(), 3);
        QVERIFY(!rig.pane.document()->toHtml().contains(QLatin1String("<img")));
        QVERIFY(text.contains(QString(ClusterEngine::kMaxLine, u'Z') + u'\n'));
    }

    // ---- the serial receive rules ----

    void serialEscapes_data()
    {
        // Chunks are fed one after another into the serial window; line is what the line buffer
        // holds afterwards and beeps the number of bells.
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("beeps");
        // A "!" drops itself and the next character; when that character is "1" or "0", two more
        // are dropped. So "!1ABC" drops "!1AB" and keeps "C", while "!AB" keeps only "B".
        QTest::newRow("!1 and three letters") << QList<QByteArray>{"!1ABC"} << "C" << 0;
        QTest::newRow("!0") << QList<QByteArray>{"!0XYZ"} << "Z" << 0;
        QTest::newRow("! and two letters") << QList<QByteArray>{"!AB"} << "B" << 0;
        QTest::newRow("!!") << QList<QByteArray>{"!!A"} << "A" << 0;
        QTest::newRow("blank after !") << QList<QByteArray>{"Hello! World"} << "HelloWorld" << 0;
        // The escape does not carry over a chunk boundary: a "!" at the end of a chunk drops only
        // itself, and the next chunk is kept whole.
        QTest::newRow("! ends a chunk") << QList<QByteArray>{"!", "1AB"} << "1AB" << 0;
        QTest::newRow("!1 ends a chunk") << QList<QByteArray>{"X!1", "AB"} << "XAB" << 0;
        // Here "!1A" ends its chunk, so the count still owed is lost and "BC" is kept whole.
        QTest::newRow("!1A ends a chunk") << QList<QByteArray>{"!1A", "BC"} << "BC" << 0;
        // A bell is removed from the text and beeps once; carriage returns are removed without a
        // beep.
        QTest::newRow("bell") << QList<QByteArray>{"AB\aC"} << "ABC" << 1;
        QTest::newRow("carriage returns") << QList<QByteArray>{"A\rB\r"} << "AB" << 0;
    }

    void serialEscapes()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QString, line);
        QFETCH(int, beeps);
        Rig rig(Kind::Serial);
        for (const QByteArray& c : chunks) rig.feed(c);
        QCOMPARE(rig.engine.lineBuffer(), line);
        QCOMPARE(rig.host.beeps, beeps);
        // In the "Tutto" mode, the one a new serial rig starts in, the unfinished line is already
        // in the pane.
        QCOMPARE(rig.pane.text(), line);  // "Tutto" shows each character as it comes
        rig.feed("\n");
        QCOMPARE(rig.pane.text(), line + u'\n');
        QCOMPARE(rig.engine.lineBuffer(), QString());
    }

    void telnetTakesBytesAsTheyAre()
    {
        Rig rig(Kind::Telnet);
        // The telnet window shows nothing until a line feed ends the line, keeps "!" sequences as
        // they are, removes the bell without a beep, and drops carriage returns, the one after the
        // last line feed included.
        rig.feed("Hi!\x07 th");
        QCOMPARE(rig.pane.text(), QString());  // nothing before the line feed
        rig.feed("ere\r\n!1ABC\n\r");
        QCOMPARE(rig.pane.text(), QStringLiteral("Hi! there\n!1ABC\n"));
        QCOMPARE(rig.host.beeps, 0);
    }

    void serialMonitorModes()
    {
        const QByteArray announce = "To ALL de IK0ABC: hello\r\n";
        const QByteArray spot = "DX de K1TTT:     14025.0  JA1XYZ       CQ CQ                          1234Z\r\n";
        {
            // "Tutto" shows the lines as received, case unchanged, and the repeated spot is
            // announced a second time.
            Rig rig(Kind::Serial);  // "Tutto": as received, every time
            rig.feed(announce + spot + spot);
            QCOMPARE(rig.drain(), (QStringList{"20m.wav", "20m.wav"}));
            QCOMPARE(rig.pane.text(), QString::fromLatin1(announce + spot + spot).remove(u'\r'));
        }
        {
            Rig rig(Kind::Serial);
            // In the announcement mode only "To ALL" lines are shown, upper-cased, and the spot
            // and WWV lines are dropped before any band lookup.
            rig.engine.clickMonitor(Monitor::Announce);
            QVERIFY(!rig.engine.monitor(Monitor::Tutto));
            rig.feed(announce + spot + "WWV de VE7CC <18>:   SFI=69\r\n");
            QCOMPARE(rig.pane.text(), QStringLiteral("TO ALL DE IK0ABC: HELLO\n"));
            QCOMPARE(rig.host.lookups, 0);  // a line the monitor drops is not looked at
        }
        {
            Rig rig(Kind::Serial);
            // In the DX mode spots are shown upper-cased, and a spot equal to the one before is
            // dropped. The third line differs only in case and line ending and still counts as the
            // same spot, so there is one shown line and one lookup.
            rig.engine.clickMonitor(Monitor::DX);
            rig.feed(spot + spot + "DX DE K1TTT:     14025.0  JA1XYZ       CQ CQ                          1234Z\n");
            QCOMPARE(rig.pane.text(), QString::fromLatin1(spot).toUpper().remove(u'\r'));
            QCOMPARE(rig.host.lookups, 1);  // the duplicate is dropped before its lookup
            // Choosing "Tutto" clears the other two modes; clicking it again unchecks it, leaving
            // no mode, and then nothing is shown or looked up.
            rig.engine.clickMonitor(Monitor::Tutto);
            QVERIFY(!rig.engine.monitor(Monitor::DX) && !rig.engine.monitor(Monitor::Announce));
            rig.engine.clickMonitor(Monitor::Tutto);  // nothing checked: nothing shown
            rig.feed(announce + "DX de W1AW:  7001.0  I5XYZ  x\n");
            QCOMPARE(rig.pane.text(), QString::fromLatin1(spot).toUpper().remove(u'\r'));
            QCOMPARE(rig.host.lookups, 1);
            // monitorAll sets "Tutto" alone.
            rig.engine.monitorAll();
            QVERIFY(rig.engine.monitor(Monitor::Tutto) && !rig.engine.monitor(Monitor::DX));
        }
    }

    void serialMarker()
    {
        Rig rig(Kind::Serial);
        // The serial window colours the first "DX DE" of a line red, matched without regard to
        // case; the colour covers only the two letters "DX", not the blank after them.
        rig.feed("IK0ABC> hello\nDX de K1TTT:     14025.0  JA1XYZ  cq dx de w1aw  1234Z\n");
        const int line = rig.pane.text().indexOf(QLatin1String("DX de"));
        QCOMPARE(rig.pane.colourAt(line), QColor(255, 0, 0));
        QCOMPARE(rig.pane.colourAt(line + 1), QColor(255, 0, 0));
        QVERIFY(rig.pane.colourAt(line + 2) != QColor(255, 0, 0));
        const int second = rig.pane.text().indexOf(QLatin1String("dx de"));
        // A later "dx de" in the same line stays uncoloured.
        QVERIFY(rig.pane.colourAt(second) != QColor(255, 0, 0));  // the first hit only
        QCOMPARE(rig.drain(), QStringList{"20m.wav"});
        // The mark is not limited to the start of a line: a "dx de" further in gets the colour
        // when it is the first one.
        rig.feed("this dx de is further in\n");
        QCOMPARE(rig.pane.colourAt(rig.pane.text().indexOf(QLatin1String("dx de is"))), QColor(255, 0, 0));

        Rig telnet(Kind::Telnet);
        telnet.feed("DX de K1TTT:     14025.0  JA1XYZ  CQ  1234Z\n");
        // The telnet window colours nothing.
        QVERIFY(telnet.pane.colourAt(0) != QColor(255, 0, 0));
    }

    // "Tutto" switched on in the middle of a line: removing the line takes
    // only what reached the pane.
    void serialRemovesOnlyTheShownPart()
    {
        Rig rig(Kind::Serial);
        rig.feed("earlier line\n");
        rig.engine.clickMonitor(Monitor::DX);
        // In the DX mode the first part of the spot is held back and does not reach the pane.
        rig.feed("DX de K1TTT:  ");
        rig.engine.clickMonitor(Monitor::Tutto);
        rig.checkOnly({" 40 m"});
        // The rest arrives under "Tutto" and is shown as it comes; at the line feed, 14025 is on
        // 20 m while only 40 m is checked, so the line is removed, and only the part that was
        // shown goes, leaving the earlier line.
        rig.feed("   14025.0  JA1XYZ  CQ  1234Z\n");
        QCOMPARE(rig.pane.text(), QStringLiteral("earlier line\n"));
    }

    // Which spot lines stay in the pane, which sounds play and which calls are
    // checked, by window, band filter and line.
    void bandFilter_data()
    {
        // The rows cover both windows; "bands" lists the checked band items, empty for "Tutte",
        // and the expected sounds and checks come with autoCheck on.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("bands");  // checked band items; none: "Tutte"
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QStringList>("sounds");
        QTest::addColumn<QStringList>("checks");
        const QString s1 = "DX de K1TTT:     14025.0  JA1XYZ       CQ CQ                          1234Z";
        const QString s3 = "DX de I5XYZ:      7001.5  W1AW         up 2                           0812Z";
        const QString s6 = "DX de DL1ABC:   1296200.0  G4ABC        EME                            2100Z";
        const QString s7 = "DX DE  IK0ABC/P:  50110.0  ZS6WAB  JN61<ES>KG44  1402Z";
        const QString s9 = "DX de K1TTT: 14025.0";
        const QString s15 = "DX de K1TTT 14025.0 JA1XYZ";
        const int serial = int(Kind::Serial), telnet = int(Kind::Telnet);
        const QStringList none;
        for (int k : {serial, telnet}) {
            const char* w = k == serial ? "serial" : "telnet";
            QTest::addRow("%s all bands", w)
                << k << none << s1 << true << QStringList{"20m.wav"} << QStringList{"JA1XYZ"};
            QTest::addRow("%s band checked", w)
                << k << QStringList{" 40 m"} << s3 << true << QStringList{"40m.wav"} << QStringList{"W1AW"};
            // s9 has frequency 1.0, which matches no band row: it is shown when all bands are
            // allowed and hidden when one band is checked, with no sound and no check.
            QTest::addRow("%s no band row, all bands", w) << k << none << s9 << true << none << none;
            QTest::addRow("%s no band row, one band", w) << k << QStringList{" 20 m"} << s9 << false << none << none;
            // s6 is on 23 cm, announced but without a band file, so no sound plays while the call
            // is still checked.
            QTest::addRow("%s announced, no file", w) << k << none << s6 << true << none << QStringList{"G4ABC"};
            // s7 is on 6 m, which is checked but not announced, so it is shown silently and
            // checked.
            QTest::addRow("%s not announced", w)
                << k << QStringList{"  6 m", " 20 m"} << s7 << true << none << QStringList{"ZS6WAB"};
        }
        // A band held back: the serial window still checks the call.
        QTest::newRow("serial band held back")
            << serial << QStringList{" 40 m"} << s1 << false << none << QStringList{"JA1XYZ"};
        // The telnet window drops a held-back spot without checking its call.
        QTest::newRow("telnet band held back") << telnet << QStringList{" 40 m"} << s1 << false << none << none;
        // A spot without a colon is shown by the serial window even with a band filter, and by
        // neither window is its call checked.
        QTest::newRow("serial no colon") << serial << QStringList{" 40 m"} << s15 << true << none << none;
        // The telnet window drops a spot without a colon even with all bands allowed.
        QTest::newRow("telnet no colon") << telnet << none << s15 << false << none << none;
    }

    void bandFilter()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, bands);
        QFETCH(QString, line);
        QFETCH(bool, shown);
        QFETCH(QStringList, sounds);
        QFETCH(QStringList, checks);
        Rig rig{Kind(kind)};  // the serial window in "Tutto"
        rig.checkOnly(bands);
        // autoCheck makes the engine pass the dx call to checkCall.
        rig.engine.autoCheck = true;
        rig.feed(line.toLatin1() + "\r\n");
        QCOMPARE(rig.drain(), sounds);
        QCOMPARE(rig.pane.text().contains(line, Qt::CaseInsensitive), shown);
        // A hidden line leaves the pane empty, so no partial text shown by the serial window
        // remains.
        if (!shown) QCOMPARE(rig.pane.text(), QString());
        QCOMPARE(rig.host.checks, checks);
    }

    void checkOrder()
    {
        const QByteArray spot = "DX de K1TTT:     14025.0  JA1XYZ  CQ  1234Z\n";
        // Telnet checks the call before the line is shown: the pane is still empty, length 0, at
        // the check.
        Rig telnet(Kind::Telnet);  // before the line is shown
        telnet.engine.autoCheck = true;
        telnet.feed(spot);
        QCOMPARE(telnet.host.paneAtCheck, QList<int>{0});
        // In the DX mode the serial window checks after the band sound: the engine stays busy and
        // has checked nothing until the sound has played.
        Rig serial(Kind::Serial);  // after the sounds
        serial.engine.autoCheck = true;
        serial.engine.clickMonitor(Monitor::DX);
        serial.feed(spot);
        QVERIFY(serial.engine.busy());
        QVERIFY(serial.host.checks.isEmpty());
        QCOMPARE(serial.drain(), QStringList{"20m.wav"});
        QCOMPARE(serial.host.checks, QStringList{"JA1XYZ"});
    }

    // Spots that arrive together, before the worked-by-band window could show
    // a check: only the latest call is looked up, and a check still waiting
    // runs before the sounds of a later spot. A spot with sounds has its own
    // check after them in the serial window.
    void checksOfSpotsTogether_data()
    {
        // All the bytes arrive in one feed; checks are those recorded after every sound has
        // played.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("received");  // at once
        QTest::addColumn<QStringList>("checks");   // after every sound played
        QTest::addColumn<QStringList>("sounds");
        // a and b are on 6 m, not announced; c is on 20 m, announced.
        const QByteArray a = "DX de K1TTT:     50110.0  ZS6AAA  x\r\n";  // 6 m: not announced
        const QByteArray b = "DX de K1TTT:     50120.0  ZS6BBB  x\r\n";
        const QByteArray c = "DX de K1TTT:     14025.0  JA1CCC  x\r\n";  // 20 m: announced
        const QStringList none;
        for (int k : {int(Kind::Serial), int(Kind::Telnet)}) {
            const char* w = k == int(Kind::Serial) ? "serial" : "telnet";
            // Two spots together check only the later call, ZS6BBB; a line begun after them stays
            // in the line buffer.
            QTest::addRow("%s: two spots", w) << k << a + b << QStringList{"ZS6BBB"} << none;
            QTest::addRow("%s: two spots and a line begun", w) << k << a + b + "To AL" << QStringList{"ZS6BBB"} << none;
            // The same call twice together is checked once.
            QTest::addRow("%s: the same call again", w) << k << a + a << QStringList{"ZS6AAA"} << none;
        }
        // In the telnet window the later announced spot's check replaces the one waiting, so only
        // JA1CCC is checked, after its sound.
        QTest::newRow("telnet: a spot, then one announced")
            << int(Kind::Telnet) << a + c << QStringList{"JA1CCC"} << QStringList{"20m.wav"};
        // In the serial window the waiting check, ZS6AAA, runs before the later spot's sound, and
        // JA1CCC is checked after it.
        QTest::newRow("serial: a spot, then one announced")
            << int(Kind::Serial) << a + c << QStringList{"ZS6AAA", "JA1CCC"} << QStringList{"20m.wav"};
        // An announced spot followed by another: both windows check both calls, the announced one
        // first.
        QTest::newRow("serial: an announced spot, then one")
            << int(Kind::Serial) << c + a << QStringList{"JA1CCC", "ZS6AAA"} << QStringList{"20m.wav"};
        QTest::newRow("telnet: an announced spot, then one")
            << int(Kind::Telnet) << c + a << QStringList{"JA1CCC", "ZS6AAA"} << QStringList{"20m.wav"};
    }

    void checksOfSpotsTogether()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, received);
        QFETCH(QStringList, checks);
        QFETCH(QStringList, sounds);
        Rig rig{Kind(kind)};
        rig.engine.autoCheck = true;
        rig.feed(received);
        // Before any sound ends, the check that waited for nothing has run.
        if (!sounds.isEmpty() && Kind(kind) == Kind::Serial && checks.first() == QLatin1String("ZS6AAA"))
            QCOMPARE(rig.host.checks, QStringList{"ZS6AAA"});
        QCOMPARE(rig.drain(), sounds);
        QCOMPARE(rig.host.checks, checks);
        // An unfinished line remains in the line buffer after every complete line is handled.
        QCOMPARE(rig.engine.lineBuffer(), QString::fromLatin1(received.endsWith("To AL") ? "To AL" : ""));
    }

    // While sounds play the engine says it is busy, for the link to keep what
    // arrives; it says so once each way.
    void busyWhileSoundsPlay()
    {
        Rig rig(Kind::Telnet);
        QList<bool> told;
        // Each busyChanged signal is recorded, so the test sees how often and in which direction
        // busy is reported.
        QObject::connect(&rig.engine, &ClusterEngine::busyChanged, [&told](bool busy) { told << busy; });
        // The spot starts a sound, which makes the engine busy; later lines arrive while it plays
        // and do not report busy again.
        rig.feed("DX de K1TTT:     14025.0  JA1XYZ  CQ  1234Z\nfirst\n");
        QCOMPARE(told, QList<bool>{true});
        rig.feed("second\n");
        QCOMPARE(told, QList<bool>{true});
        // Once the last sound ends, busy turns false a single time and the lines held meanwhile
        // are shown in order.
        QCOMPARE(rig.drain(), QStringList{"20m.wav"});
        QCOMPARE(told, (QList<bool>{true, false}));
        QVERIFY(rig.pane.text().endsWith(QLatin1String("first\nsecond\n")));
        // A plain line with no sound changes nothing, so no further signal comes.
        rig.feed("third\n");
        QCOMPARE(told, (QList<bool>{true, false}));
    }

    // A check may wait for the operator (a message): meanwhile the engine is
    // busy, so that what arrives waits in the link, and bytes handed on all
    // the same are handled after the check.
    void busyWhileACheckRuns()
    {
        Rig rig(Kind::Telnet);
        rig.engine.autoCheck = true;
        QList<bool> told;
        QObject::connect(&rig.engine, &ClusterEngine::busyChanged, [&told](bool busy) { told << busy; });
        bool busyInCheck = false;
        // The hook runs inside the check: it records whether the engine is busy and feeds new
        // bytes while the check is still in progress.
        rig.host.during = [&] {
            busyInCheck = rig.engine.busy();
            rig.host.during = nullptr;
            rig.feed("arrived meanwhile\n");
        };
        // A band not announced, so the check starts right away without waiting for a sound.
        rig.feed("DX de IK0ABC:  50110.0  ZS6WAB  x\n");  // a band not announced
        QVERIFY(busyInCheck);
        QVERIFY(!rig.engine.busy());
        QCOMPARE(told, (QList<bool>{true, false}));
        QCOMPARE(rig.host.checks, QStringList{"ZS6WAB"});
        // The bytes fed during the check are handled after it, and busy is reported true, then
        // false, once each.
        QVERIFY(rig.pane.text().endsWith(QLatin1String("arrived meanwhile\n")));
    }

    void spelling_data()
    {
        // With autoSpelling, the sounds of a spot come in this order: the band file, the spotter
        // spelled, a pause, then the dx call spelled.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("sounds");
        QTest::newRow("ssid and stroke")
            << "DX de IK0ABC-2:  144300.0  OE5XYZ/P     JN78 tnx qso                   1830Z JN61"
            << QStringList{"2m.wav", "I.wav", "K.wav", "0.wav", "A.wav", "B.wav", "C.wav",      "pause.wav",
                           "O.wav",  "E.wav", "5.wav", "X.wav", "Y.wav", "Z.wav", "stroke.wav", "P.wav"};
        // With no dx call the spotter is spelled and the pause still follows, with nothing after
        // it.
        QTest::newRow("no dx call") << "DX de K1TTT: 14025.0 JA1XYZ"
                                    << QStringList{"20m.wav", "K.wav", "1.wav", "T.wav", "T.wav", "T.wav", "pause.wav"};
        // On 23 cm the band is announced without a file, so the spelling starts at once.
        QTest::newRow("announced without a band file")
            << "DX de DL1ABC:   1296200.0  G4ABC        EME                            2100Z"
            << QStringList{"D.wav",     "L.wav", "1.wav", "A.wav", "B.wav", "C.wav",
                           "pause.wav", "G.wav", "4.wav", "A.wav", "B.wav", "C.wav"};
        // A band not announced gives no sounds, spelling included.
        QTest::newRow("band not announced") << "DX de IK0ABC:  50110.0  ZS6WAB  x" << QStringList();
        // Dots, backslashes and "%" give no sound; slashes give stroke.wav and the digits of "00"
        // are spelled, and the letters, upper-cased, find their files.
        QTest::newRow("hostile call") << "DX de ../x:  7001.0  ..\\..\\..%00/A  x"
                                      << QStringList{"40m.wav", "stroke.wav", "X.wav",      "pause.wav",
                                                     "0.wav",   "0.wav",      "stroke.wav", "A.wav"};
    }

    void spelling()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, sounds);
        for (Kind k : {Kind::Serial, Kind::Telnet}) {
            Rig rig(k);
            rig.engine.autoSpelling = true;
            rig.feed(line.toLatin1() + "\n");
            QCOMPARE(rig.drain(), sounds);
            // Each played path lies directly in the rig's sound folder, with no subfolder or
            // parent in it.
            for (const QString& p : rig.player.played) QCOMPARE(QFileInfo(p).absolutePath(), rig.dir.path());
        }
    }

    // What arrives while a line's sounds play waits for them, in order.
    void bytesWaitForTheSounds()
    {
        Rig rig(Kind::Telnet);
        // In the telnet window the line after a spot waits while the spot's sound plays, and so
        // does the next feed.
        rig.feed("DX de K1TTT:     14025.0  JA1XYZ  CQ  1234Z\nfirst\n");
        rig.feed("second\n");
        QVERIFY(rig.engine.busy());
        QVERIFY(!rig.pane.text().contains(QLatin1String("first")));
        QCOMPARE(rig.drain(), QStringList{"20m.wav"});
        QVERIFY(rig.pane.text().endsWith(QLatin1String("1234Z\nfirst\nsecond\n")));
        QVERIFY(!rig.engine.busy());
        // After the sound ends, the waiting lines are shown in order and no received bytes are
        // left over.
        QCOMPARE(rig.engine.pendingBytes(), 0);

        // With no sound device, the spot's line and the one after it are shown at once, without
        // waiting.
        rig.player.deviceMissing = true;  // no device: nothing waits
        rig.feed("DX de K1TTT:     14025.0  JA1XYZ  CQ  1234Z\nthird\n");
        QVERIFY(rig.pane.text().endsWith(QLatin1String("third\n")));
    }

    void bandMenu()
    {
        Rig rig(Kind::Telnet);
        // A new engine starts with "Tutte", item 0, checked. Checking a band unchecks "Tutte".
        QVERIFY(rig.engine.bandChecked(0));
        rig.engine.clickBand(2);
        QVERIFY(!rig.engine.bandChecked(0));
        QVERIFY(rig.engine.bandChecked(2));
        rig.engine.clickBand(3);
        // Clicking "Tutte" when it is not checked checks it and unchecks every band.
        rig.engine.clickBand(0);  // "Tutte" again: every band unchecked
        QVERIFY(rig.engine.bandChecked(0));
        for (int i = 1; i <= 5; ++i) QVERIFY(!rig.engine.bandChecked(i));
        rig.engine.clickBand(1);
        // Turning off the only checked band leaves no item checked, not even "Tutte".
        rig.engine.clickBand(1);  // the last band off: nothing checked
        for (int i = 0; i <= 5; ++i) QVERIFY(!rig.engine.bandChecked(i));
        // With nothing checked no spot is shown, neither one with no band row nor one on a known
        // band.
        rig.feed("DX de K1TTT: 14025.0\nDX de K1TTT:     14025.0  JA1XYZ  CQ  1234Z\n");
        QCOMPARE(rig.pane.text(), QString());
    }
};

// Runs every private slot through the project's test main, with the data functions supplying the
// rows.
VESK_TEST_MAIN(TestClusterSpots)
#include "tst_clusterspots.moc"
