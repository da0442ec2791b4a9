// The two cluster windows driven offscreen against real peers: the telnet
// window against a local TCP server, the serial window against a
// pseudo-terminal. The worked-by-band window is a small stand-in with the
// three boxes the cluster writes.
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "common/WorkedGrid.h"
#include "links/ClusterWindow.h"
#include "links/Peers.h"
#include "links/Registration.h"
#include "links/SpotDialog.h"
#include "platform/link/Link.h"
#include "platform/settings/Settings.h"
#include "platform/sound/Sound.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Registry.h"
#include "stats/worked/WorkedGrids.h"
#include "support/KeyScript.h"
#include "support/OtherProgram.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSerialPort>
#include <QStatusBar>
#include <QtTest>

using namespace vesk;
using test::Pty;
using test::Server;

namespace {

// Drives the telnet and serial cluster windows through QtTest and checks what reaches the peer,
// what the pane shows, which sounds play and what the worked-by-band window receives. QtTest runs
// init before each test: it installs the seams, points ProgramFolder at their folder, calls
// registerLinks, maps the Hrd kind to FakeHrd, marks the 20 m band as announced and writes the
// station record, a three-entry menu file and empty sound files; cleanup detaches the player and
// removes the seams. The helpers openTelnet, openSerial and openFlooded write the station fields
// the windows read, then open the shared window through the window registry. Any dialog a window
// opens modally is answered by a handler set with ui::setModalHandler before the action that opens
// it. kHint is the status text expected when a manual check finds nothing usable selected.
const QString kHint = QStringLiteral("Selezionare il Call o il Locator ed eseguire il check");
// A complete spot ending in CR LF, with a colon after the spotter and a 14 MHz frequency;
// telnetConversation expects it to play the 20 m sound, and promptWithoutLineFeed splits it at
// byte 30 to send it in two parts.
const QByteArray kSpot = "DX de K1TTT:     14025.0  JA1XYZ       CQ CQ                          1234Z\r\n";

// The worked-by-band window as the cluster sees it.
class FakeHrd : public QWidget, public WorkedGrid {
public:
    // Creates the three boxes as children of this widget; only CallQso and Locator get object
    // names, which checkOnALockedLog needs to find them by name. Every change to AutoSearch's text
    // is appended to searches.
    FakeHrd()
    {
        // Each entry is the address of a member pointer, so the loop assigns the member itself.
        for (auto* box : {&CallQso, &Locator, &AutoSearch}) *box = new QLineEdit(this);
        CallQso->setObjectName(QStringLiteral("CallQso"));
        Locator->setObjectName(QStringLiteral("Locator"));
        connect(AutoSearch, &QLineEdit::textChanged, this, [this](const QString& t) { searches << t; });
    }
    // Left empty: the tests see searches only through autoSearch and the AutoSearch box.
    void cmSearch_Click() override {}
    void setCall(const QString& call) override { CallQso->setText(call); }
    void setLocator(const QString& locator) override { Locator->setText(locator); }
    // While failing is set it throws the database error before touching any box. Otherwise it
    // writes the text only when it differs, so searching the same text twice in a row adds nothing
    // to searches.
    void autoSearch(const QString& text) override
    {
        if (failing) throw db::DbError(5, QStringLiteral("database is locked"));
        if (AutoSearch->text() != text) AutoSearch->setText(text);
    }
    QLineEdit *CallQso, *Locator, *AutoSearch;
    // Every text AutoSearch took, in order; automaticCheck and checkOnlyTheLatestCall count its
    // entries.
    QStringList searches;
    // Static so it can be set before the registry creates the window; init does not reset it, so
    // checkOnALockedLog clears it right after its run.
    static inline bool failing = false;  // its search meets a locked log
};

// Null until the registry has created the Hrd window. The static_cast is right only while Hrd maps
// to FakeHrd as init registers it; tests that call registerWorkedGrids read the boxes by object
// name instead.
FakeHrd* hrd() { return static_cast<FakeHrd*>(ui::WindowRegistry::instance().sharedIfLoaded(kinds::Hrd)); }

// Turns a menu's actions into the strings the tests compare: a separator becomes "-", any other
// action gives its text, including any doubled ampersand.
QStringList captions(const QVector<QAction*>& actions)
{
    QStringList out;
    for (QAction* a : actions) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

}  // namespace

// Holds the seams and the sound player that every test uses; because init and cleanup run around
// each private slot, each test starts with fresh seams and an empty played list.
class TestClusterWindows : public QObject {
    Q_OBJECT

    test::Seams seams;
    // Takes the windows' sounds: tests read played and beeps, and call complete to end the current
    // sound.
    sound::FakePlayer player;

    // A field of the station record, written as the station editor writes it.
    static void station(const QString& field, const QVariant& value)
    {
        // The field is opened for editing, set and stored in one call, so any window opened
        // afterwards reads the new value.
        UserTable->edit();
        UserTable->setValue(field, value);
        UserTable->update();
    }

    // Points TelnetCluster at the server's local port and opens the shared telnet window. It
    // returns the window only once the server holds a peer and the window's link reports open,
    // within 5 s; otherwise it returns null so the caller's QVERIFY fails.
    TNCtelnet* openTelnet(Server& server)
    {
        station(QStringLiteral("TelnetCluster"), QStringLiteral("127.0.0.1:") + QString::number(server.serverPort()));
        auto* w = qobject_cast<TNCtelnet*>(ui::WindowRegistry::instance().showShared(kinds::TNCtelnet));
        if (!w) return nullptr;
        // Both sides must be up: server.peer shows the connection reached the server and isOpen
        // shows the window saw it, so a test's first send cannot race the connect.
        if (!QTest::qWaitFor([&] { return server.peer && w->link()->isOpen(); }, 5000)) return nullptr;
        return w;
    }

    // Maps the port name COM3 to the pseudo-terminal's slave device in the Porte settings, then
    // names COM3 in the station record so the window opens the pty. Unlike openTelnet it does not
    // wait for the link.
    TNC* openSerial(Pty& pty)
    {
        settings::save(QStringLiteral("Porte"), QStringLiteral("COM3"), pty.slaveName);
        station(QStringLiteral("TNCPort"), QStringLiteral("COM3"));
        return qobject_cast<TNC*>(ui::WindowRegistry::instance().showShared(kinds::TNC));
    }

    // A window against a peer that will flood it: the serial window on the
    // pseudo-terminal, or the telnet window connected to the peer's port.
    ClusterWindow* openFlooded(bool serial, test::Flood& peer, Pty& pty)
    {
        // Serial rows open the pty; telnet rows first make the peer listen, and a port of 0 means
        // it could not, so null is returned before any window is shown.
        ClusterWindow* w = nullptr;
        if (serial) {
            w = openSerial(pty);
        } else {
            const quint16 port = peer.listen();
            if (!port) return nullptr;
            station(QStringLiteral("TelnetCluster"), QStringLiteral("127.0.0.1:") + QString::number(port));
            w = qobject_cast<ClusterWindow*>(ui::WindowRegistry::instance().showShared(kinds::TNCtelnet));
        }
        // The window must be exposed and its link open within 5 s; if either wait fails, the
        // result is null.
        if (!w || !QTest::qWaitForWindowExposed(w)) return nullptr;
        if (!QTest::qWaitFor([w] { return w->link()->isOpen(); }, 5000)) return nullptr;
        return w;
    }

private slots:
    // Seams come first, since ProgramFolder and every file written below live in the seams'
    // folder.
    void init()
    {
        seams.install();
        ProgramFolder = seams.folder->path();
        sound::setPlayer(&player);
        player.played.clear();
        // registerLinks provides the two cluster windows. The Hrd kind is then mapped to FakeHrd;
        // tests that need the real worked-by-band window call registerWorkedGrids later in the
        // test.
        registerLinks(ui::Registry::instance());
        ui::WindowRegistry::instance().registerKind(kinds::Hrd, [] { return new FakeHrd; });
        // Turns on the announcement for the 20 m row (stored with a leading blank, as Banda[5]'s
        // data shows) with 20m.wav as its sound; telnetConversation expects the played path to be
        // the 20M.WAV file written below.
        MainDatabase->execute(
            QStringLiteral("UPDATE UserRTX SET AnnunceDX=True, FilenameDX='20m.wav' WHERE Banda=' 20 m'"));
        // ClusterNode is what Connect sends after "c ", and TNCBaud is the rate serialPort checks
        // on the opened port.
        station(QStringLiteral("ClusterNode"), QStringLiteral("IK0XYZ-7"));
        station(QStringLiteral("TNCBaud"), 9600);
        // Three entries, the middle one a separator with an empty command, then a blank line. No
        // command carries a line end, so triggering one sends its bare text.
        test::writeFile(seams.folder->file(QStringLiteral("TNC.MNU")),
                        "\"Show DX\",\"sh/dx\"\r\n\"-\",\"\"\r\n\"Who\",\"who\"\r\n\r\n");
        // Written empty: the tests compare the paths handed to the player, not the content of the
        // files.
        for (const char* n : {"20M.WAV", "J.wav", "A.wav", "pause.wav"})
            test::writeFile(seams.folder->file(QString::fromLatin1(n)), {});
    }

    void cleanup()
    {
        // The player is detached before the seams are removed.
        sound::setPlayer(nullptr);
        seams.remove();
    }

    // ---- telnet ----

    void telnetConversation()
    {
        Server server;
        TNCtelnet* w = openTelnet(server);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("TNC telnet"));
        QVERIFY(TNCtelnetOpen);
        // A short pause gives any greeting time to arrive, so the empty compare that follows can
        // fail.
        QTest::qWait(50);
        QCOMPARE(server.got, QByteArray());  // nothing sent on connect

        // The typed line goes out with CR LF and the box clears; Connect then sends "c " with the
        // node from init, which gives the joined bytes checked below.
        QTest::keyClicks(w->Sended, QStringLiteral("abcde"));
        QTest::keyClick(w->Sended, Qt::Key_Return);
        QCOMPARE(w->Sended->text(), QString());
        w->cmConnect->trigger();
        QTRY_COMPARE(server.got, QByteArray("abcde\r\nc IK0XYZ-7\r\n"));

        // Split and joined chunks; a spot without a colon stays out.
        server.send("WWV de VE7CC <18>:   SFI=69\r");
        // The first chunk ends at CR and this one starts with LF: the pair must close one line,
        // not two. The spot without a colon is dropped, the BEL in "Hi!" is removed, and "th"
        // waits for its rest.
        server.send("\nDX de K1TTT 14025.0 JA1XYZ\r\nHi!\x07 th");
        // At first the pane holds only the completed WWV line; the unfinished "Hi! th" is not in
        // it.
        QTRY_COMPARE(w->pane()->text(), QStringLiteral("WWV de VE7CC <18>:   SFI=69\n"));
        // "ere" joins the waiting "th" into one line, and kSpot follows in the same chunk.
        server.send(QByteArray("ere\r\n") + kSpot);
        QTRY_COMPARE(w->pane()->text(), QStringLiteral("WWV de VE7CC <18>:   SFI=69\nHi! there\n") +
                                            QString::fromLatin1(kSpot).remove(u'\r'));
        // An invalid QColor means the spot's text carries no colour of its own.
        QCOMPARE(w->pane()->colourAt(w->pane()->text().indexOf(QLatin1String("DX de"))), QColor());
        // The band of the spot comes from the station's band table.
        QCOMPARE(player.played, QStringList{seams.folder->file(QStringLiteral("20M.WAV"))});
        // Ends the announcement; while it plays, the link holds further input, as
        // linkWaitsForTheSounds checks.
        player.complete();

        // Commands of the menu file: as they are, no line end.
        QCOMPARE(captions(w->CMI), (QStringList{"Show DX", "-", "Who"}));
        // CMI[2] is Who and CMI[0] is Show DX. Their commands arrive joined with nothing between
        // them, which shows no line end is added.
        server.got.clear();
        w->CMI[2]->trigger();
        w->CMI[0]->trigger();
        QTRY_COMPARE(server.got, QByteArray("whosh/dx"));
        // Triggering a menu command leaves this text in the status bar.
        QCOMPARE(w->statusBar()->currentMessage(), QStringLiteral("Comandi personalizzabili tramite tnc.mnu"));
        // Return on the empty input line sends only CR LF, which finishes the command already
        // sent.
        QTest::keyClick(w->Sended, Qt::Key_Return);
        QTRY_COMPARE(server.got, QByteArray("whosh/dx\r\n"));
        // Command Mode is disabled in the telnet window; serialPort triggers it on the TNC window.
        QVERIFY(!w->cmCommandMode->isEnabled());

        // Closing sends "quit" and hangs up.
        server.got.clear();
        // QPointer turns null when the window is deleted, so the later check proves close
        // destroyed the window rather than hiding it.
        QPointer<QWidget> guard(w);
        w->close();
        QTRY_VERIFY(server.peerClosed);
        // "quit" goes out without a line end before the connection closes.
        QCOMPARE(server.got, QByteArray("quit"));
        QTRY_VERIFY(!guard);
        QVERIFY(!TNCtelnetOpen);
        // No message box appeared at any step.
        QVERIFY(seams.messages->shown.isEmpty());
    }

    // The node hangs up, at once or right after a burst of lines: the lines
    // it sent all show before the window goes.
    void telnetNodeHangsUp_data()
    {
        // With 0 the node hangs up at once. 3000 chat lines exceed twice the link's buffer, as
        // checked below, so the hang-up arrives while lines are still held.
        QTest::addColumn<int>("lines");
        QTest::newRow("at once") << 0;
        QTest::newRow("after a burst") << 3000;
    }

    void telnetNodeHangsUp()
    {
        QFETCH(int, lines);
        Server server;
        TNCtelnet* w = openTelnet(server);
        QVERIFY(w);
        QPointer<QWidget> guard(w);
        QString shown;
        // The pane is read when the link's closed signal fires. The connection's context is w, so
        // it goes with the window.
        connect(w->link(), &link::Link::closed, w, [&shown, w] { shown = w->pane()->text(); });
        QByteArray burst;
        for (int i = 0; i < lines; ++i) burst += test::chatLine("To ALL de IK2FLD: ", i) + "\r\n";
        // Guards the row's premise: a burst too small would not fill the link's buffer.
        QVERIFY(burst.size() > 2 * link::Link::kBuffered || lines == 0);
        if (lines > 0) server.send(burst);
        // The server drops the peer without any quit exchange.
        server.peer->disconnectFromHost();
        QTRY_VERIFY(!guard);
        // The burst's tail, with its CRs removed, must end the pane as it stood when the link
        // closed.
        if (lines > 0) QVERIFY(shown.endsWith(QString::fromLatin1(burst.right(224)).remove(u'\r')));
        QVERIFY(!TNCtelnetOpen);
        // Closing from the node side still saves the window's settings under TNCTelnet.
        QVERIFY(!settings::get(QStringLiteral("TNCTelnet"), QStringLiteral("W")).isEmpty());
        QTest::qWait(50);
        QCOMPARE(server.got, QByteArray());  // no "quit" to a node that went away
    }

    void telnetWithoutNode()
    {
        // A host with an empty port: the link never opens, yet the window stays up.
        station(QStringLiteral("TelnetCluster"), QStringLiteral("127.0.0.1:"));
        auto* w = qobject_cast<TNCtelnet*>(ui::WindowRegistry::instance().showShared(kinds::TNCtelnet));
        QVERIFY(w);
        QTest::qWait(100);
        QVERIFY(w->isVisible());
        QVERIFY(!w->link()->isOpen());
        // 19 items: Tutte followed by the bands.
        QCOMPARE(w->Banda.size(), 19);  // the loading went on
        QTest::keyClicks(w->Sended, QStringLiteral("x"));
        QTest::keyClick(w->Sended, Qt::Key_Return);  // sending into nothing does nothing
        // The dialog is filled and sent; with no link, the spot goes nowhere and no message box
        // appears.
        ui::setModalHandler([](QWidget* window) {
            auto* d = qobject_cast<SpotDialog*>(window);
            test::typeInto(d->Frequenza, QStringLiteral("14025"));
            test::typeInto(d->CallQso, QStringLiteral("W1AW"));
            d->cmInvia->click();
        });
        w->cmDX->trigger();
        QVERIFY(seams.messages->shown.isEmpty());
        QPointer<QWidget> guard(w);
        w->close();  // nothing to say goodbye to
        QTRY_VERIFY(!guard);
        QVERIFY(!TNCtelnetOpen);
    }

    // A prompt without its line feed shows after a pause; the rest of the
    // line completes it in place.
    void promptWithoutLineFeed()
    {
        Server server;
        TNCtelnet* w = openTelnet(server);
        QVERIFY(w);
        QElapsedTimer t;
        t.start();
        // "Welcome" ends with CR LF and shows at once; "login: " has no line end, so the engine
        // holds it until kPartialMs has passed.
        server.send("Welcome\r\nlogin: ");
        QTRY_VERIFY(w->pane()->text().startsWith(QLatin1String("Welcome\n")));
        // Read right after the first line shows: the prompt must not be there yet.
        QCOMPARE(w->pane()->text(), QStringLiteral("Welcome\n"));
        QTRY_COMPARE(w->pane()->text(), QStringLiteral("Welcome\nlogin: "));
        // Allows 20 ms less than kPartialMs so that timer rounding does not fail the check.
        QVERIFY(t.elapsed() >= cluster::ClusterEngine::kPartialMs - 20);
        // The CR LF completes the prompt already shown without writing it twice; "Password" then
        // shows after its own pause.
        server.send("\r\nPassword");
        QTRY_COMPARE(w->pane()->text(), QStringLiteral("Welcome\nlogin: \nPassword"));
        server.send(": ");
        QTRY_COMPARE(w->pane()->text(), QStringLiteral("Welcome\nlogin: \nPassword: "));
        server.send("\r\n");
        QTRY_COMPARE(w->pane()->text(), QStringLiteral("Welcome\nlogin: \nPassword: \n"));

        // A spot that pauses midway shows in part, then goes as a whole when its band is filtered out.
        QVERIFY(w->Banda[1]->data().toString() != QLatin1String(" 20 m"));
        // Banda[1] is a band other than 20 m, so choosing it filters out the spot about to arrive.
        w->Banda[1]->trigger();
        // The first 30 bytes of kSpot without a line end show as a partial line once the pause has
        // passed.
        server.send(kSpot.left(30));
        QTRY_COMPARE(w->pane()->text(),
                     QStringLiteral("Welcome\nlogin: \nPassword: \n") + QString::fromLatin1(kSpot.left(30)));
        // The rest completes the spot, which the filter removes together with the part already
        // shown; "bye" is an ordinary line and stays.
        server.send(kSpot.mid(30) + "bye\r\n");
        QTRY_COMPARE(w->pane()->text(), QStringLiteral("Welcome\nlogin: \nPassword: \nbye\n"));
        // A filtered spot plays no announcement.
        QVERIFY(player.played.isEmpty());
    }

    // The shipped menu file sends whole commands: no Enter needed after them.
    void shippedMenuFile()
    {
        // Removes init's menu file so the window reads the copied file, named in lower case.
        QFile::remove(seams.folder->file(QStringLiteral("TNC.MNU")));
        // VESK_RESOURCES_DIR is supplied to the build; the copy must succeed for the checks below
        // to mean anything.
        QVERIFY(
            QFile::copy(QStringLiteral(VESK_RESOURCES_DIR "/tnc.mnu"), seams.folder->file(QStringLiteral("tnc.mnu"))));
        Server server;
        TNCtelnet* w = openTelnet(server);
        QVERIFY(w);
        QCOMPARE(captions(w->CMI).first(), QStringLiteral("Show DX"));
        // Unlike the entries of init's file, the shipped first entry sends its own CR LF.
        w->CMI[0]->trigger();
        QTRY_COMPARE(server.got, QByteArray("sh/dx\r\n"));
        // Every entry that is not a separator must send exactly one line: it ends in CR LF, holds
        // one LF in all and has more than the line end; the failure message names the item.
        for (int i = 1; i < w->CMI.size(); ++i) {
            if (w->CMI[i]->isSeparator()) continue;
            server.got.clear();
            w->CMI[i]->trigger();
            QTRY_VERIFY(server.got.endsWith("\r\n"));
            QCOMPARE(server.got.count('\n'), 1);
            QVERIFY2(server.got.size() > 2, qPrintable(w->CMI[i]->text()));
        }
    }

    // A node whose name does not resolve: the window says so.
    void hostNotFound()
    {
        // Names under the reserved .invalid domain never resolve, so the lookup has to fail.
        station(QStringLiteral("TelnetCluster"), QStringLiteral("dxcluster.invalid:7300"));
        auto* w = qobject_cast<TNCtelnet*>(ui::WindowRegistry::instance().showShared(kinds::TNCtelnet));
        QVERIFY(w);
        // Up to 20 s for the lookup to fail; the status names the host without its port.
        QTRY_COMPARE_WITH_TIMEOUT(w->statusBar()->currentMessage(),
                                  QStringLiteral("Host non trovato: dxcluster.invalid"), 20000);
        QVERIFY(w->isVisible());
        // The band menu is built even though the host was not found.
        QCOMPARE(w->Banda.size(), 19);
        QVERIFY(seams.messages->shown.isEmpty());
    }

    // The pane shows the lines as they come, unless the operator scrolled back.
    void paneFollowsItsEnd()
    {
        // There is no node here: lines are fed straight to the engine through receive, so
        // scrolling is tested without a link.
        station(QStringLiteral("TelnetCluster"), QStringLiteral("127.0.0.1:"));
        auto* w = qobject_cast<TNCtelnet*>(ui::WindowRegistry::instance().showShared(kinds::TNCtelnet));
        QVERIFY(w);
        QScrollBar* bar = w->Received->verticalScrollBar();
        // Feeds n numbered lines starting at from in a single call, then processes events so the
        // pane and its scroll bar update before the checks.
        auto lines = [w](int from, int n) {
            QByteArray bytes;
            for (int i = from; i < from + n; ++i) bytes += "line " + QByteArray::number(i) + "\r\n";
            w->engine()->receive(bytes);
            QCoreApplication::processEvents();
        };
        lines(0, 200);
        // 200 lines overflow the view, so the bar has a range and sits at its end.
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        // With the bar moved back to 10, the next 50 lines must leave it there.
        bar->setValue(10);
        lines(200, 50);
        QCOMPARE(bar->value(), 10);
        bar->setValue(bar->maximum());
        // The bar is back at its end, so it follows the new lines. The last line is numbered 250 +
        // 3000 − 1 = 3249.
        lines(250, 3000);  // past the pane's limit: its front goes
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(w->pane()->text().endsWith(QLatin1String("line 3249\n")));
    }

    void menuFiles_data()
    {
        QTest::addColumn<QByteArray>("content");  // empty: no file
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("bands");
        // With no file, CMI holds a single separator and the band menu holds only Tutte.
        QTest::newRow("no file") << QByteArray() << QStringList{"-"} << 1;
        // A blank line at the end adds no item.
        QTest::newRow("trailing blank line") << QByteArray("\"A\",\"a\"\r\n\r\n") << QStringList{"A"} << 19;
        // The caption-only line B adds nothing, and the band menu stops at Tutte.
        QTest::newRow("caption without command") << QByteArray("\"A\",\"a\"\r\n\"B\"\r\n") << QStringList{"A"} << 1;
        // Twelve entries are written but only eleven are expected, C0 to C10, so the twelfth, C11,
        // is dropped.
        QByteArray twelve;
        QStringList eleven;
        for (int i = 0; i < 12; ++i) {
            twelve += "\"C" + QByteArray::number(i) + "\",\"c\"\n";
            if (i < 11) eleven << "C" + QString::number(i);
        }
        QTest::newRow("twelve entries") << twelve << eleven << 19;
        // A single & in a caption is doubled, so the menu shows it instead of taking it as an
        // access key.
        QTest::newRow("ampersand") << QByteArray("\"R&R\",\"x\"") << QStringList{"R&&R"} << 19;
        // 59 a's then 400 b's: the caption is cut to its first 59 characters plus an ellipsis, so
        // all the a's remain and no b.
        QTest::newRow("caption wider than a screen") << "\"" + QByteArray(59, 'a') + QByteArray(400, 'b') + "\",\"x\""
                                                     << QStringList{QString(59, u'a') + u'\u2026'} << 19;
    }

    void menuFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, items);
        QFETCH(int, bands);
        // init's upper-case file is removed first, so only the row's content, written in lower
        // case, can be read.
        QFile::remove(seams.folder->file(QStringLiteral("TNC.MNU")));
        if (!content.isEmpty()) test::writeFile(seams.folder->file(QStringLiteral("tnc.mnu")), content);
        station(QStringLiteral("TelnetCluster"), QStringLiteral("127.0.0.1:1"));
        auto* w = qobject_cast<TNCtelnet*>(ui::WindowRegistry::instance().showShared(kinds::TNCtelnet));
        QVERIFY(w);
        QCOMPARE(captions(w->CMI), items);
        // The command menu, cmCM, stays narrower than 800 pixels even with the over-long caption.
        QVERIFY(w->cmCM->sizeHint().width() < 800);
        QCOMPARE(w->Banda.size(), bands);
        // Access-key ampersands are removed before comparing; Tutte starts checked.
        QCOMPARE(w->Banda[0]->text().remove(u'&'), QStringLiteral("Tutte"));
        QVERIFY(w->Banda[0]->isChecked());
        if (bands > 1) {
            // The band data keeps the table's spelling, including the leading blank of " 20 m".
            QCOMPARE(w->Banda[1]->data().toString(), QStringLiteral("160 m"));
            QCOMPARE(w->Banda[5]->data().toString(), QStringLiteral(" 20 m"));
        }
        QVERIFY(seams.messages->shown.isEmpty());
    }

    void bandMenuFollowsClicks()
    {
        station(QStringLiteral("TelnetCluster"), QStringLiteral("127.0.0.1:1"));
        auto* w = qobject_cast<TNCtelnet*>(ui::WindowRegistry::instance().showShared(kinds::TNCtelnet));
        QVERIFY(w);
        // Checking a band unchecks Tutte, and checking Tutte again unchecks the band.
        w->Banda[5]->trigger();
        QVERIFY(w->Banda[5]->isChecked());
        QVERIFY(!w->Banda[0]->isChecked());
        w->Banda[0]->trigger();
        QVERIFY(w->Banda[0]->isChecked());
        QVERIFY(!w->Banda[5]->isChecked());
        // The engine's autoSpelling flag follows cmAutoSpelling's check state in both directions.
        w->cmAutoSpelling->trigger();
        QVERIFY(w->cmAutoSpelling->isChecked() && w->engine()->autoSpelling);
        w->cmAutoSpelling->trigger();
        QVERIFY(!w->cmAutoSpelling->isChecked() && !w->engine()->autoSpelling);
    }

    // ---- the spot dialog ----

    void spotDialog_data()
    {
        // The frequency is typed key by key so the field's key filter applies; the note is set
        // directly.
        QTest::addColumn<QString>("frequenza");  // typed
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("button");  // Invia, Cancel, close
        QTest::addColumn<QByteArray>("sent");
        // The call is upper-cased; the line sent is DX, frequency and call, then CR LF.
        QTest::newRow("plain") << "14025.0"
                               << "ja1xyz"
                               << ""
                               << "Invia" << QByteArray("DX 14025.0 JA1XYZ\r\n");
        // The note is trimmed at both ends and follows the call after one space.
        QTest::newRow("note trimmed") << "14025.0"
                                      << "JA1XYZ"
                                      << "  tnx qso  "
                                      << "Invia" << QByteArray("DX 14025.0 JA1XYZ tnx qso\r\n");
        // A note of blanks alone adds no trailing text.
        QTest::newRow("blank note") << "14025.0"
                                    << "JA1XYZ"
                                    << "   "
                                    << "Invia" << QByteArray("DX 14025.0 JA1XYZ\r\n");
        // The call's leading blank is kept, which gives two spaces after the frequency.
        QTest::newRow("call not trimmed") << "14025.0"
                                          << " JA1XYZ"
                                          << ""
                                          << "Invia" << QByteArray("DX 14025.0  JA1XYZ\r\n");
        // Letters are refused while typing and the comma stays, so "14a025,5x" becomes "14025,5".
        QTest::newRow("letters in the frequency") << "14a025,5x"
                                                  << "W1AW"
                                                  << ""
                                                  << "Invia" << QByteArray("DX 14025,5 W1AW\r\n");
        // Cancel sends nothing.
        QTest::newRow("cancel") << "14025.0"
                                << "JA1XYZ"
                                << ""
                                << "Cancel" << QByteArray();
        // Closing the dialog by its frame is expected to send a lone CR LF.
        QTest::newRow("close box") << "14025.0"
                                   << "JA1XYZ"
                                   << ""
                                   << "close" << QByteArray("\r\n");
        // The accented letter goes out as the single Latin-1 byte 0xE0.
        QTest::newRow("accented note") << "7001"
                                       << "I5XYZ"
                                       << "citt\u00e0"
                                       << "Invia" << QByteArray("DX 7001 I5XYZ citt\xe0\r\n");
    }

    void spotDialog()
    {
        QFETCH(QString, frequenza);
        QFETCH(QString, call);
        QFETCH(QString, note);
        QFETCH(QString, button);
        QFETCH(QByteArray, sent);
        Server server;
        TNCtelnet* w = openTelnet(server);
        QVERIFY(w);
        bool worked = false;
        // Runs in place of the dialog's modal loop: it checks the title, fills the fields and
        // leaves by the row's way out; worked proves the handler ran.
        ui::setModalHandler([&](QWidget* window) {
            auto* d = qobject_cast<SpotDialog*>(window);
            QVERIFY(d);
            QCOMPARE(d->windowTitle(), QStringLiteral("DX announcement"));
            d->show();
            test::typeInto(d->Frequenza, frequenza);
            test::typeInto(d->CallQso, call);
            d->Note->setText(note);  // no key filter on the note
            if (button == QLatin1String("Invia")) d->cmInvia->click();
            else if (button == QLatin1String("Cancel")) d->cmCancel->click();
            else d->close();
            // Every way out must hide the dialog before the handler returns.
            QVERIFY(!d->isVisible());
            worked = true;
        });
        w->cmDX->trigger();
        QVERIFY(worked);
        // For rows that send nothing, the pause lets a late send show up in the compare.
        if (sent.isEmpty()) QTest::qWait(50);
        QTRY_COMPARE(server.got, sent);
    }

    // The dialog by its keys: fields by Tab or by their labels, "Invia" by
    // its access key or Space, Escape as "Cancel"; Enter sends nothing.
    void spotDialogKeys_data()
    {
        // Space-separated tokens handed in order to test::runKeys.
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("Invia by its access key") << "'14025 Tab 'ja1xyz Alt+I" << QByteArray("DX 14025 JA1XYZ\r\n");
        // From the call field, two Tabs reach Invia and Space presses it.
        QTest::newRow("Invia by Tab and Space")
            << "'14025 Tab 'ja1xyz Tab Tab Space" << QByteArray("DX 14025 JA1XYZ\r\n");
        // Alt+C, Alt+N and Alt+F move to the call, the note and the frequency; the frequency,
        // typed last, still comes first in the line.
        QTest::newRow("fields by their labels")
            << "Alt+C 'w1aw Alt+N 'tnx Alt+F '7001 Alt+I" << QByteArray("DX 7001 W1AW tnx\r\n");
        QTest::newRow("Escape cancels") << "'14025 Tab 'ja1xyz Escape" << QByteArray();
        // Four Tabs from the frequency reach Cancel; Space presses it and nothing is sent.
        QTest::newRow("Cancel by Tab and Space") << "'14025 Tab Tab Tab Tab Space" << QByteArray();
        // Return neither sends nor closes; Escape then closes the dialog with nothing sent.
        QTest::newRow("Enter keeps the dialog") << "'14025 Tab 'ja1xyz Return Escape" << QByteArray();
    }

    void spotDialogKeys()
    {
        QFETCH(QString, keys);
        QFETCH(QByteArray, sent);
        Server server;
        TNCtelnet* w = openTelnet(server);
        QVERIFY(w);
        ui::setModalHandler([&](QWidget* window) {
            auto* d = qobject_cast<SpotDialog*>(window);
            QVERIFY(d);
            // No two controls of the dialog share an access key.
            QVERIFY(test::accessKeyClashes(d).isEmpty());
            d->show();
            // Makes the dialog the active window so the keys reach it.
            test::activate(d);
            // Its title whole beside the frame's icon, buttons and margins (some 150 pixels).
            QVERIFY(d->width() >= QFontMetrics(QApplication::font("QMdiSubWindowTitleBar"))
                                          .horizontalAdvance(QStringLiteral("DX announcement")) +
                                      150);
            // Focus starts on the frequency field.
            QCOMPARE(QApplication::focusWidget(), d->Frequenza);
            test::runKeys(keys.split(u' ', Qt::SkipEmptyParts));
            QTRY_VERIFY(!d->isVisible());  // a button's access key clicks after its animation
        });
        w->cmDX->trigger();
        if (sent.isEmpty()) QTest::qWait(100);
        QTRY_COMPARE(server.got, sent);
    }

    void spotDialogNeedsCallAndFrequency()
    {
        Server server;
        TNCtelnet* w = openTelnet(server);
        QVERIFY(w);
        // Blank call, empty call, then empty frequency: each Invia leaves the dialog open; Cancel
        // finally closes it with nothing sent.
        ui::setModalHandler([&](QWidget* window) {
            auto* d = qobject_cast<SpotDialog*>(window);
            d->show();
            test::typeInto(d->Frequenza, QStringLiteral("14025"));
            test::typeInto(d->CallQso, QStringLiteral("   "));
            d->cmInvia->click();
            QVERIFY(d->isVisible());
            d->CallQso->clear();
            d->cmInvia->click();
            QVERIFY(d->isVisible());
            test::typeInto(d->CallQso, QStringLiteral("W1AW"));
            d->Frequenza->clear();
            d->cmInvia->click();
            QVERIFY(d->isVisible());
            d->cmCancel->click();
        });
        w->cmDX->trigger();
        QTest::qWait(50);
        QCOMPARE(server.got, QByteArray());
    }

    // ---- the worked check ----

    void automaticCheck()
    {
        Server server;
        TNCtelnet* w = openTelnet(server);
        QVERIFY(w);
        // Turning on the automatic check does not open the worked-by-band window; the first spot
        // does.
        w->cmAutoCheck->trigger();
        QVERIFY(!HrdOpen);
        server.send(kSpot);
        QTRY_VERIFY(hrd());
        // The spot's call is written to CallQso and searched once.
        QTRY_COMPARE(hrd()->CallQso->text(), QStringLiteral("JA1XYZ"));
        QCOMPARE(hrd()->searches, QStringList{"JA1XYZ"});
        // Each announced spot plays its sound; complete lets the link go on to what follows.
        player.complete();
        server.send(kSpot);  // the same call again: no new search
        // Two occurrences of the call in the pane show the second spot was handled before searches
        // is read again.
        QTRY_COMPARE(w->pane()->text().count(QLatin1String("JA1XYZ")), 2);
        player.complete();
        QCOMPARE(hrd()->searches, QStringList{"JA1XYZ"});
        // A lower-case call on 7 MHz gets its own search, upper-cased.
        server.send("DX de K1TTT:     7001.0  w1aw  CQ  1234Z\r\n");
        QTRY_COMPARE(hrd()->searches, (QStringList{"JA1XYZ", "W1AW"}));
    }

    // Spots that come in one piece from the node or the TNC: the worked-by-band
    // window searches the latest call only.
    void checkOnlyTheLatestCall_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::newRow("telnet") << false;
        QTest::newRow("serial") << true;
    }

    void checkOnlyTheLatestCall()
    {
        QFETCH(bool, serial);
        Server server;
        Pty pty;
        // Both windows are ClusterWindows, so the rest of the test is the same for either.
        ClusterWindow* w = serial ? static_cast<ClusterWindow*>(openSerial(pty)) : openTelnet(server);
        QVERIFY(w);
        w->cmAutoCheck->trigger();
        QByteArray spots;
        // Fifty spots with calls numbered 1 to 50, all on 7001.0, sent in a single write so they
        // arrive together.
        for (int i = 1; i <= 50; ++i)
            spots += "DX de K1TTT:     7001.0  W" + QByteArray::number(i) + "AW  CQ  1234Z\r\n";
        if (serial) pty.write(spots);
        else server.send(spots);
        QTRY_VERIFY(w->pane()->text().endsWith(QLatin1String("W50AW  CQ  1234Z\n")));
        QTRY_VERIFY(hrd());
        // Only the last call is searched, not one search per spot.
        QCOMPARE(hrd()->searches, QStringList{"W50AW"});
        QCOMPARE(hrd()->CallQso->text(), QStringLiteral("W50AW"));
    }

    // While a spot's announcement plays, what the node sends waits in the
    // link, whatever it sends; it shows, in order, once the sound ends.
    void linkWaitsForTheSounds()
    {
        test::Flood peer;
        Pty pty;
        // Telnet window: the pty is passed but unused when serial is false.
        ClusterWindow* w = openFlooded(false, peer, pty);
        QVERIFY(w);
        // The announced spot goes first, then 5000 chat lines.
        QList<QByteArray> lines{kSpot};
        lines << test::floodOf(5000, [](int i) { return test::chatLine("To ALL de IK2FLD: ", i); });
        // 0 is the gap between lines, so the peer sends as fast as it can.
        peer.start(lines, 0);
        // The spot's sound starts and is not completed, so the link has to hold everything after
        // it.
        QTRY_COMPARE(player.played.size(), 1);
        qint64 most = 0;
        // Over about 400 ms (20 waits of 20 ms), records the most bytes held in the link plus
        // those pending in the engine.
        for (int i = 0; i < 20; ++i) {
            QTest::qWait(20);
            most = qMax(most, w->link()->waiting() + w->engine()->pendingBytes());
        }
        QVERIFY(w->link()->held());
        // The held bytes never exceed the link's buffer plus one slice, however much the peer
        // sends.
        QVERIFY2(most <= link::Link::kBuffered + link::Link::kSlice, qPrintable(QString::number(most)));
        // The pane still ends with the spot: no later line has shown while the sound plays.
        QVERIFY(w->pane()->text().endsWith(QLatin1String("1234Z\n")));
        player.complete();
        // Once the sound ends, all 5000 lines show, the last numbered 4999, within a minute; they
        // bring no second sound.
        QTRY_VERIFY_WITH_TIMEOUT(w->pane()->text().endsWith(test::chatLine("To ALL de IK2FLD: ", 4999) + "\n"), 60000);
        QCOMPARE(player.played.size(), 1);
    }

    void manualChecks_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("locator");     // Check Locator (else Check Call)
        QTest::addColumn<QString>("written");  // "": the hint only
        // A call is upper-cased.
        QTest::newRow("call") << "ja1xyz" << false << "JA1XYZ";
        QTest::newRow("blank call") << "   " << false << "";
        // A four-character locator is upper-cased and gets a * appended.
        QTest::newRow("four characters") << "jn45" << true << "JN45*";
        // Six characters are upper-cased and written as they are.
        QTest::newRow("six characters") << "JN45ab" << true << "JN45AB";
        // Seven characters are refused: the hint shows instead.
        QTest::newRow("seven characters") << "JN45ABC" << true << "";
        // " JN45 " is six characters counting its blanks, so it is written unchanged, blanks
        // included.
        QTest::newRow("six with blanks") << " JN45 " << true << " JN45 ";
        // A blank selection gives the hint.
        QTest::newRow("blank locator") << "  " << true << "";
    }

    void manualChecks()
    {
        QFETCH(QString, selected);
        QFETCH(bool, locator);
        QFETCH(QString, written);
        station(QStringLiteral("TelnetCluster"), QStringLiteral("127.0.0.1:1"));
        auto* w = qobject_cast<TNCtelnet*>(ui::WindowRegistry::instance().showShared(kinds::TNCtelnet));
        QVERIFY(w);
        // The row's text sits after "hello ", which is 6 characters, so the selection runs from 6
        // to 6 plus its length.
        w->pane()->append(QStringLiteral("hello ") + selected + QStringLiteral(" end\n"));
        QTextCursor c(w->pane()->document());
        c.setPosition(6);
        c.setPosition(6 + int(selected.size()), QTextCursor::KeepAnchor);
        w->Received->setTextCursor(c);
        // Cleared so that the hint check sees only what the check itself writes.
        w->statusBar()->clearMessage();
        (locator ? w->cmCheckLocator : w->cmCheckCall)->trigger();
        // With nothing usable, the hint shows and the worked-by-band window is never opened.
        if (written.isEmpty()) {
            QCOMPARE(w->statusBar()->currentMessage(), kHint);
            QVERIFY(!HrdOpen);
            return;
        }
        QVERIFY(HrdOpen);
        QCOMPARE((locator ? hrd()->Locator : hrd()->CallQso)->text(), written);
        // Exactly one search, for the written text.
        QCOMPARE(hrd()->searches, QStringList{written});
    }

    // Every command by keyboard alone, from the input line: the menus by
    // their access keys, the input line by its label, a call or locator
    // selected in the pane with the arrow keys for the checks, the spot
    // dialog filled in and sent by its keys.
    void keys_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::addColumn<QString>("select");  // in the pane, before the keys
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("marks");    // the checked items
        QTest::addColumn<QString>("written");  // call|locator in the worked grid
        // written defaults to empty, which means the worked-by-band window must stay closed.
        auto row = [](const char* name, bool serial, const char* select, const char* keys, const QByteArray& sent,
                      const char* marks, const char* written = "") {
            QTest::newRow(name) << serial << QString::fromLatin1(select) << QString::fromLatin1(keys) << sent
                                << QString::fromLatin1(marks) << QString::fromLatin1(written);
        };
        row("telnet: input line", false, "", "Alt+I 'sh/dx Return", "sh/dx\r\n", "Banda0");
        row("telnet: Connect", false, "", "Alt+T C", "c IK0XYZ-7\r\n", "Banda0");
        // Alt+T M opens the command submenu; Return on its first item sends the command with no
        // line end.
        row("telnet: first command item", false, "", "Alt+T M Return", "sh/dx", "Banda0");
        row("telnet: next command item", false, "", "Alt+T M Down Return", "who", "Banda0");
        row("telnet: Check Call", false, "JA1XYZ", "Alt+T A", "", "Banda0", "JA1XYZ|");
        // The four-character locator becomes JN45* by the rule shown in manualChecks.
        row("telnet: Check Locator", false, "JN45", "Alt+T L", "", "Banda0", "|JN45*");
        // The modal handler below types 14025 and a lower-case call, so DX sends the call
        // upper-cased.
        row("telnet: DX", false, "", "Alt+T D", "DX 14025 JA1XYZ\r\n", "Banda0");
        row("telnet: Spelling Call", false, "", "Alt+A S", "", "Banda0 cmAutoSpelling");
        row("telnet: automatic Check Call", false, "", "Alt+A C", "", "Banda0 cmAutoCheck");
        row("telnet: Tutte", false, "", "Alt+B T", "", "");
        row("telnet: a band", false, "", "Alt+B Down Return", "", "Banda1");
        // The serial window ends a typed line with CR alone, and its monitor starts on Tutto.
        row("serial: input line", true, "", "Alt+I 'sh/dx Return", "sh/dx\r", "Banda0 cmMTutto");
        // Monitor DX first, then Connect: Connect puts the monitor back on Tutto, as the marks
        // show.
        row("serial: Connect", true, "", "Alt+M D Alt+T C", "c IK0XYZ-7\r\n", "Banda0 cmMTutto");
        // Command Mode sends the single byte 0x03.
        row("serial: Command Mode", true, "", "Alt+T O", "\x03", "Banda0 cmMTutto");
        row("serial: Check Call", true, "JA1XYZ", "Alt+T A", "", "Banda0 cmMTutto", "JA1XYZ|");
        row("serial: DX", true, "", "Alt+T D", "DX 14025 JA1XYZ\r\n", "Banda0 cmMTutto");
        row("serial: Monitor DX", true, "", "Alt+M D", "", "Banda0 cmMDX");
        row("serial: Monitor Announce", true, "", "Alt+M A", "", "Banda0 cmMAnnounce");
        // The monitor items are exclusive: DX then Tutto leaves only Tutto checked.
        row("serial: Monitor Tutto", true, "", "Alt+M D Alt+M T", "", "Banda0 cmMTutto");
    }

    void keys()
    {
        QFETCH(bool, serial);
        QFETCH(QString, select);
        QFETCH(QString, keys);
        QFETCH(QByteArray, sent);
        QFETCH(QString, marks);
        QFETCH(QString, written);
        Server server;
        Pty pty;
        ClusterWindow* w = serial ? static_cast<ClusterWindow*>(openSerial(pty)) : openTelnet(server);
        QVERIFY(w);
        // No two items of the window share an access key.
        QVERIFY(test::accessKeyClashes(w).isEmpty());
        test::activate(w);
        // Pane text holding a call and a locator for the selecting rows.
        w->pane()->append(QStringLiteral("hello JA1XYZ JN45 end\n"));
        w->Sended->setFocus();
        if (!select.isEmpty()) {
            // Tab from the input line into the pane, Ctrl+Home to its start, Right as often as the
            // text's offset, then Shift+Right over its length: "hello " is 6 characters, so the
            // call needs 6 Rights, and the locator, after a 6-letter call and a blank, needs 13.
            const int at = int(w->pane()->text().indexOf(select));
            test::runKeys(QStringList{"Tab", "Ctrl+Home"} + QStringList(at, QStringLiteral("Right")) +
                          QStringList(int(select.size()), QStringLiteral("Shift+Right")));
            QCOMPARE(w->Received->textCursor().selectedText(), select);
        }
        // Fills the spot dialog by keys and sends it with Invia's access key.
        ui::setModalHandler([](QWidget* window) {
            QVERIFY(qobject_cast<SpotDialog*>(window));
            window->show();
            test::activate(window);
            test::runKeys({"'14025", "Tab", "'ja1xyz", "Alt+I"});
            QTRY_VERIFY(!window->isVisible());  // a button's access key clicks after its animation
        });
        test::runKeys(keys.split(u' ', Qt::SkipEmptyParts));

        // Serial rows read the pty master, waiting 100 ms when nothing is expected and 3 s
        // otherwise; telnet rows compare what the server got, after a pause when nothing is
        // expected.
        if (serial) QCOMPARE(pty.read(int(sent.size()), sent.isEmpty() ? 100 : 3000), sent);
        else if (sent.isEmpty()) QTest::qWait(100);
        if (!serial) QTRY_COMPARE(server.got, sent);
        QStringList checked;
        // Gathers the object names of every checked checkable action, sorted, so they compare with
        // marks as a set.
        for (QAction* a : w->findChildren<QAction*>())
            if (a->isCheckable() && a->isChecked()) checked << a->objectName();
        checked.sort();
        QStringList expected = marks.split(u' ', Qt::SkipEmptyParts);
        expected.sort();
        QCOMPARE(checked, expected);
        if (written.isEmpty()) {
            QVERIFY(!HrdOpen);
        } else {
            QVERIFY(HrdOpen);
            // Compared as CallQso|Locator.
            QCOMPARE(hrd()->CallQso->text() + u'|' + hrd()->Locator->text(), written);
        }
    }

    // A check whose log another program holds locked, chosen with the mouse
    // or run for a received spot: the message once, the pointer back, the
    // window goes on; the same check works once the log is free. (A real
    // lock stops a spot at its band lookup, before its check: there the
    // worked grid's search is made to fail as it does under the lock.)
    void checkOnALockedLog_data()
    {
        QTest::addColumn<QString>("command");  // clicked in "Comandi TNC"; empty: a spot arrives
        QTest::addColumn<QString>("written");  // call|locator
        QTest::newRow("Check Call clicked") << "cmCheckCall"
                                            << "JA1XYZ|";
        QTest::newRow("Check Locator clicked") << "cmCheckLocator"
                                               << "|JN45*";
        QTest::newRow("spot checked on arrival") << ""
                                                 << "JA1XYZ|";
    }

    void checkOnALockedLog()
    {
        QFETCH(QString, command);
        QFETCH(QString, written);
        // An empty command means the spot row: the check runs on arrival, with the automatic check
        // on.
        const bool arrival = command.isEmpty();
        if (!arrival) registerWorkedGrids();  // the real worked-by-band window
        Server server;
        TNCtelnet* w = openTelnet(server);
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const QString selected =
            command == QLatin1String("cmCheckLocator") ? QStringLiteral("JN45") : QStringLiteral("JA1XYZ");
        w->pane()->append(QStringLiteral("hello JA1XYZ JN45 end\n"));
        int received = 0;
        // Runs one check. For a spot, it sends the spot and then an "after" line numbered by
        // received, and waits for that line, which shows the spot was handled; otherwise it
        // selects the text in the pane and clicks the item in the S70 menu with the mouse.
        auto run = [&] {
            if (arrival) {
                server.send("DX de K1TTT:     7001.0  JA1XYZ  CQ  1234Z\r\nafter " + QByteArray::number(++received) +
                            "\r\n");
                QTRY_VERIFY(w->pane()->text().endsWith(QStringLiteral("after %1\n").arg(received)));
                return;
            }
            QTextCursor c(w->pane()->document());
            c.setPosition(int(w->pane()->text().indexOf(selected)));
            c.setPosition(c.position() + int(selected.size()), QTextCursor::KeepAnchor);
            w->Received->setTextCursor(c);
            QMenuBar* bar = w->menuBar();
            // Clicks the menu bar at the centre of S70's title to open it, then clicks the item
            // found by its object name.
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(w->S70->menuAction()).center());
            QTRY_VERIFY(w->S70->isVisible());
            QAction* item = w->findChild<QAction*>(command);
            QTest::mouseClick(w->S70, Qt::LeftButton, {}, w->S70->actionGeometry(item).center());
            QTRY_VERIFY(!w->S70->isVisible());
        };
        if (arrival) w->cmAutoCheck->trigger();
        {
            // The other connection opens the same database file. For clicked rows it takes an
            // exclusive transaction so the check meets a locked log; the spot row leaves the file
            // free and sets FakeHrd::failing so the search throws.
            test::OtherProgram other(seams.folder->dbPath());
            QVERIFY(arrival || other.exec("BEGIN EXCLUSIVE"));
            FakeHrd::failing = arrival;
            run();
            FakeHrd::failing = false;
            // Exactly one message for the failed check.
            QCOMPARE(seams.messages->shown.size(), 1);
            // The message names the log by its native path.
            if (!arrival)
                QCOMPARE(seams.messages->texts().front(),
                         QStringLiteral("Il log è in uso da un altro programma (%1). Riprovare fra poco.")
                             .arg(QDir::toNativeSeparators(seams.folder->dbPath())));
            QVERIFY(w->isVisible());
            // The pointer is back to the arrow after the failure.
            QCOMPARE(w->cursor().shape(), Qt::ArrowCursor);
            // ROLLBACK releases the lock before the second run.
            QVERIFY(arrival || other.exec("ROLLBACK"));
        }
        // Second run with the log free: no message, and the boxes hold the expected values.
        seams.messages->shown.clear();
        run();
        QVERIFY2(seams.messages->shown.isEmpty(), qPrintable(seams.messages->texts().join(u'\n')));
        // For clicked rows this is the real window; for the spot row it is FakeHrd. Both have
        // boxes named CallQso and Locator.
        QWidget* grid = ui::WindowRegistry::instance().sharedIfLoaded(kinds::Hrd);
        QVERIFY(grid);
        const auto box = [grid](const char* name) { return grid->findChild<QLineEdit*>(name)->text(); };
        QCOMPARE(box("CallQso") + u'|' + box("Locator"), written);
    }

    // ---- serial ----

    void serialPort()
    {
        Pty pty;
        // A negative master means the pseudo-terminal was not created.
        QVERIFY(pty.master >= 0);
        TNC* w = openSerial(pty);
        QVERIFY(w);
        QVERIFY(TNCOpen);
        QCOMPARE(w->windowTitle(), QStringLiteral("TNC"));
        QSerialPort* port = w->serial()->port();
        QVERIFY(port->isOpen());
        // The port's name is the last part of the slave's path.
        QVERIFY2(pty.slaveName.endsWith(port->portName()), qPrintable(port->portName()));
        // 9600 comes from init's TNCBaud; the port is 8 data bits, no parity, one stop bit, no
        // flow control.
        QCOMPARE(port->baudRate(), 9600);
        QCOMPARE(port->dataBits(), QSerialPort::Data8);
        QCOMPARE(port->parity(), QSerialPort::NoParity);
        QCOMPARE(port->stopBits(), QSerialPort::OneStop);
        QCOMPARE(port->flowControl(), QSerialPort::NoFlowControl);
        QCOMPARE(w->Banda.size(), 19);
        // The monitor starts on Tutto.
        QVERIFY(w->cmMTutto->isChecked() && !w->cmMDX->isChecked() && !w->cmMAnnounce->isChecked());

        QTest::keyClicks(w->Sended, QStringLiteral("abcde"));
        QTest::keyClick(w->Sended, Qt::Key_Return);
        // The serial window ends a typed line with CR alone.
        QCOMPARE(pty.read(6), QByteArray("abcde\r"));
        // Monitor DX, then Connect: Connect sends the node with CR LF and puts the monitor back on
        // Tutto.
        w->cmMDX->trigger();
        QVERIFY(!w->cmMTutto->isChecked());
        w->cmConnect->trigger();
        QCOMPARE(pty.read(12), QByteArray("c IK0XYZ-7\r\n"));
        QVERIFY(w->cmMTutto->isChecked() && !w->cmMDX->isChecked());
        w->cmCommandMode->trigger();
        QCOMPARE(pty.read(1), QByteArray("\x03"));
        // A menu command goes out bare; Return on the empty input line then adds a lone CR.
        w->CMI[0]->trigger();
        QCOMPARE(pty.read(5), QByteArray("sh/dx"));
        QTest::keyClick(w->Sended, Qt::Key_Return);
        QCOMPARE(pty.read(1), QByteArray("\r"));
        // The lower-case call with a slash is upper-cased; the 20 bytes read are "DX 144300
        // OE5XYZ/P" (18) plus CR LF.
        ui::setModalHandler([](QWidget* window) {
            auto* d = qobject_cast<SpotDialog*>(window);
            test::typeInto(d->Frequenza, QStringLiteral("144300"));
            test::typeInto(d->CallQso, QStringLiteral("oe5xyz/p"));
            d->cmInvia->click();
        });
        w->cmDX->trigger();
        QCOMPARE(pty.read(20), QByteArray("DX 144300 OE5XYZ/P\r\n"));

        // Receiving: the monitor in "Announce", escapes and a beep.
        w->cmMAnnounce->trigger();
        // With the monitor on Announce, the line shows upper-cased.
        pty.write("To ALL de IK0ABC: hello\r\n");
        QTRY_COMPARE(w->pane()->text(), QStringLiteral("TO ALL DE IK0ABC: HELLO\n"));
        w->cmMTutto->trigger();
        // With Tutto, the text shows as sent, the escape before the call is removed, and the BEL
        // is dropped from the text and counted as one beep.
        pty.write("To ALL de !1xyIK0ABC: h\aello\r\n");
        QTRY_COMPARE(w->pane()->text(), QStringLiteral("TO ALL DE IK0ABC: HELLO\nTo ALL de IK0ABC: hello\n"));
        QCOMPARE(player.beeps, 1);

        QPointer<QWidget> guard(w);
        w->close();
        QTRY_VERIFY(!guard);
        QVERIFY(!TNCOpen);
        // Closing saves the window's settings under TNC.
        QVERIFY(!settings::get(QStringLiteral("TNC"), QStringLiteral("X")).isEmpty());
    }

    // A port that cannot be opened: the window says which and still offers its menus.
    void serialPortMissing()
    {
        // COM4 maps to a path that cannot exist.
        settings::save(QStringLiteral("Porte"), QStringLiteral("COM4"), QStringLiteral("/nonexistent/ttyX"));
        station(QStringLiteral("TNCPort"), QStringLiteral("COM4"));
        auto* w = qobject_cast<TNC*>(ui::WindowRegistry::instance().showShared(kinds::TNC));
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QVERIFY(!w->link()->isOpen());
        // The status names both the port and the path it maps to.
        QCOMPARE(w->statusBar()->currentMessage(),
                 QStringLiteral("Porta COM4 (/nonexistent/ttyX) non disponibile: il TNC non riceve e non invia nulla"));
        QCOMPARE(w->Banda.size(), 19);
        QCOMPARE(captions(w->CMI), (QStringList{"Show DX", "-", "Who"}));
        // Commands on the unopened port do nothing and bring up no message box.
        w->cmConnect->trigger();
        w->cmCommandMode->trigger();
        w->CMI[0]->trigger();
        QVERIFY(seams.messages->shown.isEmpty());
    }

    // ---- a flooding peer ----

    // Lines of 1 MiB, 0.4 s apart: each shows cut to its first 2000
    // characters, the pane stays within its limit and the window answers,
    // the spot dialog too while it is up.
    void floodOfLongLines_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("telnet") << false << QByteArray("To ALL de IK0ABC: ") << false;
        QTest::newRow("telnet, spots") << false << QByteArray("DX de K1TTT:  99999.0  JA1XYZ  ") << false;
        QTest::newRow("telnet, spot dialog up") << false << QByteArray("To ALL de IK0ABC: ") << true;
        QTest::newRow("serial") << true << QByteArray("To ALL de IK0ABC: ") << false;
        QTest::newRow("serial, spots") << true << QByteArray("DX de K1TTT:  99999.0  JA1XYZ  ") << false;
        QTest::newRow("serial, spot dialog up") << true << QByteArray("To ALL de IK0ABC: ") << true;
    }

    void floodOfLongLines()
    {
        QFETCH(bool, serial);
        QFETCH(QByteArray, prefix);
        QFETCH(bool, dialog);
        test::Flood peer;
        Pty pty;
        ClusterWindow* w = openFlooded(serial, peer, pty);
        QVERIFY(w);
        // 24 lines of 1 MiB (1 << 20 bytes) each, all starting with prefix, then a short last line
        // that marks the end.
        QList<QByteArray> lines = test::longLines(24, 1 << 20, prefix);
        lines << prefix + "the end\r\n";
        // 400 ms between lines; serial rows write to the pty master, while telnet rows pass -1 and
        // go over the socket.
        peer.start(lines, 400, serial ? pty.master : -1);
        // Accepts the end line either upper-cased or as sent.
        const auto caughtUp = [&] {
            return w->pane()->text().endsWith(QString::fromLatin1(prefix.toUpper()) + QStringLiteral("THE END\n")) ||
                   w->pane()->text().endsWith(QString::fromLatin1(prefix) + QStringLiteral("the end\n"));
        };
        test::FloodFigures f;
        // With the dialog up, the flood is watched from inside the handler before its fields are
        // typed and sent.
        ui::setModalHandler([&](QWidget* window) {
            auto* d = qobject_cast<SpotDialog*>(window);
            QVERIFY(d);
            d->show();
            QVERIFY(QTest::qWaitForWindowExposed(d));
            f = test::watchFlood(peer, caughtUp);
            test::typeInto(d->Frequenza, QStringLiteral("14025"));
            test::typeInto(d->CallQso, QStringLiteral("ja1xyz"));
            d->cmInvia->click();
        });
        if (dialog) w->cmDX->trigger();
        else f = test::watchFlood(peer, caughtUp);
        // f.text() is printed and passed to each check, so a failing run shows its figures.
        qInfo().noquote() << f.text();
        QVERIFY2(f.answerMs >= 0, qPrintable(f.text()));
        QVERIFY2(f.workMs < 1000, qPrintable(f.text()));

        // The pane's length stays within its limit.
        QVERIFY(w->pane()->length() <= cluster::ClusterPane::kLimit);
        // Every line between the first and last shown lines is cut to exactly kMaxLine characters.
        const QStringList shown = w->pane()->text().split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(shown.size() > 2);
        for (const QString& line : shown.mid(1, shown.size() - 2))
            QCOMPARE(line.size(), cluster::ClusterEngine::kMaxLine);
        // The operator's line goes out at once, after the spot.
        test::typeInto(w->Sended, QStringLiteral("sh/dx"));
        QTest::keyClick(w->Sended, Qt::Key_Return);
        // The dialog's spot goes out first, then the operator's line; serial ends it with CR,
        // telnet with CR LF.
        const QByteArray sent = (dialog ? QByteArray("DX 14025 JA1XYZ\r\n") : QByteArray()) + "sh/dx" +
                                (serial ? QByteArray("\r") : QByteArray("\r\n"));
        if (serial) QCOMPARE(pty.read(int(sent.size())), sent);
        else QTRY_COMPARE(peer.received(), sent);
    }

    // A peer that sends lines as fast as the window takes them: the window
    // answers all along, the pane keeps its limit and the last line shows.
    // With Check Call on, the worked-by-band window (the real one) ends on the
    // last call. VESK_FLOOD_LINES sets the number of lines.
    void floodOfLines_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::addColumn<bool>("spots");
        QTest::addColumn<QString>("mode");  // "check": Check Call on; "DX": serial monitor "DX"
        QTest::newRow("telnet, lines") << false << false << "";
        QTest::newRow("telnet, spots") << false << true << "";
        QTest::newRow("telnet, spots checked") << false << true << "check";
        QTest::newRow("serial, lines") << true << false << "";
        QTest::newRow("serial, spots") << true << true << "";
        QTest::newRow("serial, spots checked") << true << true << "check";
        QTest::newRow("serial, spots, monitor DX") << true << true << "DX";
    }

    void floodOfLines()
    {
        QFETCH(bool, serial);
        QFETCH(bool, spots);
        QFETCH(QString, mode);
        const bool check = mode == QLatin1String("check");
        // Check rows use the real worked-by-band window.
        if (check) registerWorkedGrids();
        test::Flood peer;
        Pty pty;
        ClusterWindow* w = openFlooded(serial, peer, pty);
        QVERIFY(w);
        if (check) w->cmAutoCheck->trigger();
        // With the serial monitor on DX, the pane shows the lines upper-cased, which the expected
        // last line below accounts for.
        if (mode == QLatin1String("DX")) qobject_cast<TNC*>(w)->cmMDX->trigger();
        // Spots on 40 m, which is not announced, each of its own call.
        const auto call = [](int i) { return "JA" + QByteArray::number(i % 10) + "X" + QByteArray::number(i); };
        // Chat lines, or spots on 7001.0 to 7001.9; for index 1234 the call is JA4X1234, padded to
        // 12 characters, and the time is 1000 + 1234 % 1000 = 1234Z.
        const auto line = [&](int i) {
            if (!spots) return test::chatLine("To ALL de IK2FLD: ", i);
            return "DX de IK2FLD:     7001." + QByteArray::number(i % 10) + "  " + call(i).leftJustified(12) +
                   " CQ CQ                          " + QByteArray::number(1000 + i % 1000) + "Z";
        };
        const int n = test::floodLines();
        peer.start(test::floodOf(n, line), 0, serial ? pty.master : -1);
        // The pane must end with the final line, upper-cased in the DX monitor rows.
        const QString last = QString::fromLatin1(mode == QLatin1String("DX") ? line(n - 1).toUpper() : line(n - 1));
        int longest = 0;
        qint64 waiting = 0;  // in the link and the engine
        // Waits up to 600000 ms for the last line, recording at each step the pane's longest
        // length and the most bytes waiting.
        const test::FloodFigures f = test::watchFlood(
            peer, [&] { return w->pane()->text().endsWith(last + u'\n'); }, 600000,
            [&] {
                longest = qMax(longest, w->pane()->length());
                waiting = qMax(waiting, w->link()->waiting() + w->engine()->pendingBytes());
            });
        qInfo().noquote() << n << "lines:" << f.text();
        QVERIFY2(f.answerMs >= 0, qPrintable(f.text()));
        QVERIFY2(f.workMs < 1000, qPrintable(f.text()));
        // The limit is kept before each line, which may then go past it.
        QVERIFY2(longest <= cluster::ClusterPane::kLimit + cluster::ClusterEngine::kMaxLine,
                 qPrintable(QString::number(longest)));
        // As in linkWaitsForTheSounds, waiting bytes stay within the link's buffer plus one slice.
        QVERIFY2(waiting <= link::Link::kBuffered + link::Link::kSlice, qPrintable(QString::number(waiting)));
        // Peak memory stays under 200 MiB (200 * 1024 KiB), checked only when kSanitized is false.
        if (!test::kSanitized) QVERIFY2(f.peakKb < 200 * 1024, qPrintable(f.text()));
        // The real grid's CallQso ends on the last spot's call.
        if (check) {
            QWidget* grid = ui::WindowRegistry::instance().sharedIfLoaded(kinds::Hrd);
            QVERIFY(grid);
            QTRY_COMPARE(grid->findChild<QLineEdit*>(QStringLiteral("CallQso"))->text(),
                         QString::fromLatin1(call(n - 1)));
        }
        // The operator's line goes out at once.
        test::typeInto(w->Sended, QStringLiteral("sh/dx"));
        QTest::keyClick(w->Sended, Qt::Key_Return);
        const QByteArray sent = serial ? QByteArray("sh/dx\r") : QByteArray("sh/dx\r\n");
        if (serial) QCOMPARE(pty.read(int(sent.size())), sent);
        else QTRY_COMPARE(peer.received(), sent);
    }

    // ---- the main window's items and the saved desktop ----

    void registration()
    {
        auto& registry = ui::Registry::instance();
        station(QStringLiteral("TelnetCluster"), QStringLiteral("127.0.0.1:1"));
        // Running the main window's item by name opens the telnet window, here against port 1.
        QVERIFY(registry.run(QStringLiteral("cmDXClusterTelnet")));
        QVERIFY(qobject_cast<TNCtelnet*>(ui::WindowRegistry::instance().sharedIfLoaded(kinds::TNCtelnet)));
        // COM1 maps to an unopenable path, so the TNC window opens without a device.
        settings::save(QStringLiteral("Porte"), QStringLiteral("COM1"), QStringLiteral("/nonexistent/ttyX"));
        QVERIFY(registry.run(QStringLiteral("cmTNC")));
        QVERIFY(qobject_cast<TNC*>(ui::WindowRegistry::instance().sharedIfLoaded(kinds::TNC)));
        QStringList codes;
        // Keeps only the two cluster kinds: their codes are five characters, TNC padded with two
        // blanks, in the order the registry lists them.
        for (const auto& d : registry.desktopCodes())
            if (d.kind == kinds::TNC || d.kind == kinds::TNCtelnet) codes << d.code;
        QCOMPARE(codes, (QStringList{"TNC  ", "TNCTE"}));
    }
};

// Provides main for this test class; the moc file included after it supplies the Q_OBJECT code for
// the class defined in this .cpp.
VESK_TEST_MAIN(TestClusterWindows)
#include "tst_clusterwindows.moc"
