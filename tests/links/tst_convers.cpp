// The convers chat window against a local TCP server: what it sends, how it
// sorts and colours what arrives, its panes and its menu file.
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "links/ClusterWindow.h"
#include "links/Convers.h"
#include "links/Peers.h"
#include "links/Registration.h"
#include "links/WWConv.h"
#include "platform/link/Link.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Registry.h"
#include "support/KeyScript.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QtTest>

using namespace vesk;
using test::Server;

namespace {

// Menu file content that init writes for each test: one quoted caption and command per CRLF-ended
// line. The "-" caption becomes a separator. The "Msg" command holds a "#" to be filled in by
// hand. The single "&" in "R&R" is read back as "R&&R", so it is shown literally rather than taken
// as an access key.
const QByteArray kMenu = "\"Who\",\"/who\"\r\n\"-\",\"\"\r\n\"Msg\",\"/m IK0ABC #\"\r\n\"R&R\",\"/topic r&r\"\r\n";

// The pane's text with the header-coloured runs in braces.
QString marked(const cluster::ClusterPane* pane)
{
    // Characters drawn in this colour count as a message header. Each change between header and
    // other colour opens or closes a brace, so "<A>: one\n" comes out as "{<A>}: one\n".
    const QColor header(128, 0, 0);
    QString out;
    bool in = false;
    for (int i = 0; i < pane->length(); ++i) {
        // A line break takes no colour of its own.
        const bool red = pane->text().at(i) == u'\n' ? in : pane->colourAt(i) == header;
        // Braces go in only where the colour state changes. A run of header characters therefore
        // gets one pair of braces, not one per character.
        if (red != in) out += red ? u'{' : u'}';
        in = red;
        out += pane->text().at(i);
    }
    // Closes a run that reaches the end of the pane, as with a partial "<IK0ABC>" still waiting
    // for the rest of its line.
    if (in) out += u'}';
    return out;
}

// Separators come out as "-" and other items as their text, so a whole menu can be compared with
// one string list.
QStringList captions(const QVector<QAction*>& actions)
{
    QStringList out;
    for (QAction* a : actions) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

}  // namespace

class TestConvers : public QObject {
    Q_OBJECT

    test::Seams seams;

    // Writes one field of the shared UserTable record through an edit, set and update sequence.
    // Every opener below calls this before opening the window, which connects to the address
    // stored in "TelnetWWConv".
    static void station(const QString& field, const QVariant& value)
    {
        UserTable->edit();
        UserTable->setValue(field, value);
        UserTable->update();
    }

    static WWConv* openConv()
    {
        // Yields null when the shared window is missing or is not a WWConv, so callers only need
        // one null check.
        return qobject_cast<WWConv*>(ui::WindowRegistry::instance().showShared(kinds::WWConv));
    }

    // The window against a peer that will flood it.
    WWConv* openFlooded(test::Flood& peer)
    {
        // A port of zero means the flooding peer could not listen, and the test then fails on the
        // null window.
        const quint16 port = peer.listen();
        if (!port) return nullptr;
        station(QStringLiteral("TelnetWWConv"), QStringLiteral("127.0.0.1:") + QString::number(port));
        WWConv* w = openConv();
        return w && QTest::qWaitForWindowExposed(w) ? w : nullptr;
    }

    WWConv* openConnected(Server& server)
    {
        station(QStringLiteral("TelnetWWConv"), QStringLiteral("127.0.0.1:") + QString::number(server.serverPort()));
        WWConv* w = openConv();
        if (!w) return nullptr;
        // Both the server's accepted peer and the window's open link are required, so every test
        // starts from a live connection in both directions. Gives up after 5 s.
        if (!QTest::qWaitFor([&] { return server.peer && w->tcp()->isOpen(); }, 5000)) return nullptr;
        return w;
    }

private slots:
    void init()
    {
        // Each test gets freshly installed seams and its own program folder. That folder is where
        // the window looks for its menu file.
        seams.install();
        ProgramFolder = seams.folder->path();
        registerLinks(ui::Registry::instance());
        // The menu is written under the exact name "WWConv.mnu". menuFile and shippedMenuFile
        // delete it to supply their own.
        test::writeFile(seams.folder->file(QStringLiteral("WWConv.mnu")), kMenu);
    }

    // Removes the seams again, so no shared state or file carries over between tests.
    void cleanup() { seams.remove(); }

    // ---- the pure parts ----

    void layout_data()
    {
        // Sizes are in twips. In "both panes" the input line takes 635 of h = 5635, leaving 5000.
        // That splits into two halves of 2500, each pane 2475 tall with a 25-twip gap.
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QRect>("channel");
        // When the personal pane is hidden its rectangle is not checked, since the channel pane
        // alone fills the space.
        QTest::addColumn<QRect>("personal");  // only when shown
        QTest::newRow("both panes") << 6000 << 5635 << true << QRect(0, 0, 6000, 2475) << QRect(0, 2500, 6000, 2475);
        QTest::newRow("channel alone") << 6000 << 5635 << false << QRect(0, 0, 6000, 5000) << QRect();
        // An odd remainder rounds down: 1636 - 635 = 1001, half is 500, and each pane gets 500 -
        // 25 = 475.
        QTest::newRow("odd height") << 3000 << 1636 << true << QRect(0, 0, 3000, 475) << QRect(0, 500, 3000, 475);
    }

    void layout()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(bool, shown);
        QFETCH(QRect, channel);
        QFETCH(QRect, personal);
        const convers::Layout l = convers::layout(w, h, shown);
        QCOMPARE(l.channel, channel);
        if (shown) QCOMPARE(l.personal, personal);
        // Whatever the pane split, the input line is always 634 twips tall along the bottom,
        // starting at h - 634.
        QCOMPARE(l.input, QRect(0, h - 634, w, 634));
    }

    void drag_data()
    {
        // The sign carries the button state: a negative y is the same position with no button
        // held. The test passes qAbs(y) and y > 0 to drag.
        QTest::addColumn<QList<int>>("moves");  // y of each move; negative: without the button
        QTest::addColumn<int>("channelHeight");
        QTest::addColumn<int>("personalTop");
        // Panes of 2475 twips, the personal one from 2500, bottom 4974.
        QTest::newRow("first move only takes the position") << QList<int>{2490} << 2475 << 2500;
        // 2990 - 2490 = 500, so the channel grows from 2475 to 2975 and the personal pane's top
        // moves from 2500 to 3000. The personal pane's bottom stays put.
        QTest::newRow("down") << QList<int>{2490, 2990} << 2975 << 3000;
        QTest::newRow("up") << QList<int>{2490, 1490} << 1475 << 1500;
        // Only moves with the button held take the position.
        QTest::newRow("moves without the button") << QList<int>{2490, -2990, 3090} << 3075 << 3100;
        // The test is made on the height before the move: the shrinking pane ends below 500.
        QTest::newRow("down to the edge") << QList<int>{2490, 4390, 4590, 4690} << 4575 << 4600;
        // The same rule applied to the channel pane going up: 575 then 375, and the move to 290 is
        // refused.
        QTest::newRow("up to the edge") << QList<int>{2490, 590, 390, 290} << 375 << 400;
    }

    void drag()
    {
        QFETCH(QList<int>, moves);
        QFETCH(int, channelHeight);
        QFETCH(int, personalTop);
        // Starts from the both-panes layout of layout_data. last starts at 0, so the first move
        // only records its position.
        convers::Layout l = convers::layout(6000, 5635, true);
        const int bottom = l.personal.bottom();
        int last = 0;
        for (int y : moves) convers::drag(l, last, qAbs(y), y > 0);
        QCOMPARE(l.channel.height(), channelHeight);
        QCOMPARE(l.personal.top(), personalTop);
        // A drag only moves the boundary between the panes. The outer edges and the width must
        // stay the same.
        QCOMPARE(l.personal.bottom(), bottom);
        QCOMPARE(l.channel.top(), 0);
        QCOMPARE(l.personal.width(), 6000);
    }

    // Long lines are cut at kMaxLine characters wherever the chunks end.
    void lineCut_data()
    {
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<QStringList>("lines");  // with their line ends
        QTest::addColumn<QString>("pending");
        // All cases are built from a run of exactly kMaxLine 'a' characters, so they hold whatever
        // that limit is.
        const int max = convers::LineSplitter::kMaxLine;
        const QByteArray a(max, 'a');
        // A kept line keeps its own ending ("\r\n" in later rows). A line that was cut ends in a
        // bare "\n".
        QTest::newRow("just fits") << QByteArrayList{a + "\n"} << QStringList{QString(max, u'a') + u'\n'} << "";
        // The characters past the limit, "b\r\n", are dropped. Their line end only closes the cut
        // line and does not start another one.
        QTest::newRow("one over") << QByteArrayList{a + "b\r\n"} << QStringList{QString(max, u'a') + u'\n'} << "";
        // The cut falls inside the second chunk. Everything up to the "\r\n" in the fourth chunk
        // is discarded, and the next line then comes out whole.
        QTest::newRow("cut inside a chunk, end in a later one")
            << QByteArrayList{a.left(10), a + "bbb", "bbb", "bb\r\n<X>: next\r\n"}
            << QStringList{QString(max, u'a') + u'\n', "<X>: next\r\n"} << "";
        // Three times the limit with no line end yields no line yet. Only kMaxLine characters are
        // held, so the pending text stays bounded however much arrives.
        QTest::newRow("cut line waits, bounded") << QByteArrayList{a + a + a} << QStringList{} << QString(max, u'a');
        QTest::newRow("end of a cut line starts the next")
            << QByteArrayList{a + "b", "b\nc"} << QStringList{QString(max, u'a') + u'\n'} << "c";
    }

    void lineCut()
    {
        QFETCH(QByteArrayList, chunks);
        QFETCH(QStringList, lines);
        QFETCH(QString, pending);
        convers::LineSplitter splitter;
        QStringList got;
        for (const QByteArray& chunk : chunks)
            for (const convers::Line& l : splitter.take(chunk)) got << l.text;
        QCOMPARE(got, lines);
        QCOMPARE(QString::fromLatin1(splitter.pending()), pending);
    }

    // ---- the window against a server ----

    void routing_data()
    {
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<QString>("channel");  // headers in braces
        QTest::addColumn<QString>("personal");
        // A header in the "<*...*>" form routes the line to the personal pane. Its header is
        // coloured up to the closing ">".
        QTest::newRow("personal") << QByteArrayList{"<*IK0ABC*>: ciao\r\n"} << ""
                                  << "{<*IK0ABC*>}: ciao\n";
        QTest::newRow("channel") << QByteArrayList{"<IK0ABC>: hello all\r\n"} << "{<IK0ABC>}: hello all\n"
                                 << "";
        // With no closing ">", nothing is coloured, but the "<*" at the line's start still sends
        // it to the personal pane.
        QTest::newRow("personal without end") << QByteArrayList{"<*IK0ABC: no end\r\n"} << ""
                                              << "<*IK0ABC: no end\n";
        QTest::newRow("channel without end") << QByteArrayList{"<IK0ABC: no end\r\n"} << "<IK0ABC: no end\n"
                                             << "";
        QTest::newRow("no header") << QByteArrayList{"*** IK0ABC signed on\r\n"} << "*** IK0ABC signed on\n"
                                   << "";
        // A header is recognised only at the start of a line. Here the "<" comes after "x ", so
        // the line is plain channel text.
        QTest::newRow("header further on") << QByteArrayList{"x <IK0ABC>: hi\r\n"} << "x <IK0ABC>: hi\n"
                                           << "";
        QTest::newRow("several lines in one chunk")
            << QByteArrayList{"<A>: one\r\n<*B*>: two\r\n*** C joined\r\n<D>: four\n"}
            << "{<A>}: one\n*** C joined\n{<D>}: four\n"
            << "{<*B*>}: two\n";
        QTest::newRow("split personal message") << QByteArrayList{"<*IK0A", "BC*>: ci", "ao\r\n"} << ""
                                                << "{<*IK0ABC*>}: ciao\n";
        // A CR at the end of one chunk and its LF at the start of the next still make one line
        // end. The pane gets a single "\n".
        QTest::newRow("split between CR and LF") << QByteArrayList{"<A>: one\r", "\n<*B*>: two\r\n"} << "{<A>}: one\n"
                                                 << "{<*B*>}: two\n";
        QTest::newRow("a partial line waits") << QByteArrayList{"<A>: one\r\n<*B*>: tw"} << "{<A>}: one\n"
                                              << "";
        // Text is shown literally, not as markup. Only the leading "<b>" is coloured, because it
        // has the form of a header.
        QTest::newRow("text that looks like tags") << QByteArrayList{"<b>bold</b> &amp;\r\n"} << "{<b>}bold</b> &amp;\n"
                                                   << "";
        // Bytes above 127 are decoded as ANSI text, as the expected result shows: 0xE0 becomes à
        // and 0x80 becomes €.
        QTest::newRow("ANSI text") << QByteArrayList{"<I5XYZ>: citt\xe0 \x80\r\n"} << "{<I5XYZ>}: citt\u00e0 \u20ac\n"
                                   << "";
    }

    void routing()
    {
        QFETCH(QByteArrayList, chunks);
        QFETCH(QString, channel);
        QFETCH(QString, personal);
        Server server;
        WWConv* w = openConnected(server);
        QVERIFY(w);
        qsizetype arrived = 0, sent = 0;
        // Counts the bytes the window's link has received. The loop waits for each chunk to be
        // handled before sending the next, so TCP cannot merge chunks and each split case really
        // arrives split.
        connect(w->tcp(), &link::Link::received, this, [&](const QByteArray& b) { arrived += b.size(); });
        // One chunk at a time: each arrives on its own.
        for (const QByteArray& chunk : chunks) {
            server.send(chunk);
            sent += chunk.size();
            QTRY_COMPARE(arrived, sent);
        }
        QCOMPARE(marked(w->channel()), channel);
        QCOMPARE(marked(w->personal()), personal);
        // The channel widget shows the same text as the channel pane, without the colour markers.
        QCOMPARE(w->Received->toPlainText(), QString(channel).remove(u'{').remove(u'}'));
        // Shows that the window sends nothing on its own when it connects.
        QVERIFY(server.got.isEmpty());  // nothing sent on connect
    }

    // New lines bring the pane they go to to its end; the other pane, which
    // the operator may have scrolled back to read, stays where it is.
    void scrolledBackPaneStays()
    {
        Server server;
        WWConv* w = openConnected(server);
        QVERIFY(w);
        // A fixed size makes 200 lines overflow the personal pane, so its scroll bar has a real
        // range.
        w->resize(420, 380);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        qsizetype arrived = 0, sent = 0;
        connect(w->tcp(), &link::Link::received, this, [&](const QByteArray& b) { arrived += b.size(); });
        auto send = [&](const QByteArray& bytes) {
            server.send(bytes);
            sent += bytes.size();
            // send returns only after the window has received every byte. This lets the check
            // after a send be direct instead of a wait.
            QTRY_COMPARE(arrived, sent);
        };
        QByteArray many;
        for (int i = 0; i < 200; ++i) many += "<*IK0ABC*>: line " + QByteArray::number(i) + "\r\n";
        send(many);
        QScrollBar* personal = w->ReceivedPersonal->verticalScrollBar();
        // At the end: the last line in view (the empty one after it may not be).
        auto atEnd = [personal] { return personal->maximum() > 0 && personal->value() >= personal->maximum() - 1; };
        QTRY_VERIFY(atEnd());
        personal->setValue(0);
        send("<IK0XYZ>: on the channel\r\n");
        // A channel line must not move the personal pane, which was scrolled back to the top.
        QCOMPARE(personal->value(), 0);
        send("<*IK0ABC*>: one more\r\n");
        // A new personal line brings its own pane back to the end.
        QTRY_VERIFY(atEnd());
    }

    void sending()
    {
        Server server;
        WWConv* w = openConnected(server);
        QVERIFY(w);
        // The title names the telnet kind of connection. WWConvOpen is the shared flag saying the
        // chat window is open.
        QCOMPARE(w->windowTitle(), QStringLiteral("WWConv (telnet)"));
        QVERIFY(WWConvOpen);
        QTest::keyClicks(w->Sended, QStringLiteral("hello"));
        QTest::keyClick(w->Sended, Qt::Key_Return);
        QTRY_COMPARE(server.got, QByteArray("hello\r\n"));
        // Sending clears the input line and echoes the text into the channel pane, without a
        // header colour.
        QCOMPARE(w->Sended->text(), QString());
        QCOMPARE(w->channel()->text(), QStringLiteral("hello\n"));

        // The menu file: items as captions; "#" goes to the input line.
        QCOMPARE(captions(w->CMI), (QStringList{"Who", "-", "Msg", "R&&R"}));
        server.got.clear();
        // CMI holds the menu items in file order, with the separator at index 1. Item 0's command
        // has no "#", so it goes out at once.
        w->CMI[0]->trigger();
        QTRY_COMPARE(server.got, QByteArray("/who\r\n"));
        w->CMI[2]->trigger();
        // An item whose command holds "#" is not sent. It is put in the input line for the
        // operator to complete.
        QCOMPARE(w->Sended->text(), QStringLiteral("/m IK0ABC #"));
        w->Sended->setText(QStringLiteral("/m IK0ABC citt\u00e0"));
        // Enter sends the same way Return does. The à leaves as the single byte 0xE0, matching how
        // incoming text is decoded.
        QTest::keyClick(w->Sended, Qt::Key_Enter);
        w->CMI[3]->trigger();
        // Each command goes out in order, with CRLF appended to each.
        QTRY_COMPARE(server.got, QByteArray("/who\r\n/m IK0ABC citt\xe0\r\n/topic r&r\r\n"));
        QCOMPARE(w->channel()->text(), QStringLiteral("hello\n/who\n/m IK0ABC citt\u00e0\n/topic r&r\n"));
        // A received message after the echo: the echo keeps no colour.
        server.send("<IK0ABC>: hi\r\n");
        QTRY_COMPARE(marked(w->channel()),
                     QStringLiteral("hello\n/who\n/m IK0ABC citt\u00e0\n/topic r&r\n{<IK0ABC>}: hi\n"));

        // Closing sends "/q", shows it, and hangs up.
        server.got.clear();
        QPointer<QWidget> guard(w);
        w->close();
        // Closing sends "/q" with no line end. The window then waits for the server to drop the
        // connection before it goes away.
        QTRY_VERIFY(server.peerClosed);
        QCOMPARE(server.got, QByteArray("/q"));
        // The window deletes itself on close. The guard becomes null only once that has happened.
        QTRY_VERIFY(!guard);
        QVERIFY(!WWConvOpen);
        // Closing stores the window's geometry in the "WWConv" settings section, here its "H"
        // value.
        QVERIFY(!settings::get(QStringLiteral("WWConv"), QStringLiteral("H")).isEmpty());
        // No message box was shown at any point in the test.
        QVERIFY(seams.messages->shown.isEmpty());
    }

    void serverHangsUp()
    {
        Server server;
        WWConv* w = openConnected(server);
        QVERIFY(w);
        QPointer<QWidget> guard(w);
        server.send("*** bye\r\n");
        // The server drops the connection on its side. The window must then close by itself, clear
        // the flag and still save its geometry.
        server.peer->disconnectFromHost();
        QTRY_VERIFY(!guard);
        QVERIFY(!WWConvOpen);
        QVERIFY(!settings::get(QStringLiteral("WWConv"), QStringLiteral("W")).isEmpty());
        // Gives any late write time to reach the server before checking that nothing was sent.
        QTest::qWait(50);
        QCOMPARE(server.got, QByteArray());  // no "/q" to a server that went away
    }

    void menuFile_data()
    {
        // "none" is a marker for "write no file at all", which an empty content could not express
        // since it means an empty file.
        QTest::addColumn<QByteArray>("content");  // "none": no file
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<bool>("connects");
        // With no menu file there is one empty item, and the window does not connect.
        QTest::newRow("no file") << QByteArray("none") << QStringList{""} << false;
        // The second entry has only a caption, so items stop before it and the window does not
        // connect.
        QTest::newRow("broken file") << QByteArray("\"A\",\"a\"\r\n\"B\"\r\n") << QStringList{"A"} << false;
        // An empty file also gives the single empty item, but unlike a missing file the window
        // connects.
        QTest::newRow("empty file") << QByteArray() << QStringList{""} << true;
        QTest::newRow("trailing blank line") << QByteArray("\"A\",\"a\"\r\n\r\n") << QStringList{"A"} << true;
        QByteArray twelve;
        QStringList eleven;
        for (int i = 0; i < 12; ++i) {
            twelve += "\"C" + QByteArray::number(i) + "\",\"c\"\n";
            if (i < 11) eleven << "C" + QString::number(i);
        }
        // Twelve entries are written but only the first eleven become menu items.
        QTest::newRow("twelve entries") << twelve << eleven << true;
    }

    void menuFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, items);
        QFETCH(bool, connects);
        // init's menu file is removed. The test's own file is written under a differently cased
        // name, which the window still finds.
        QFile::remove(seams.folder->file(QStringLiteral("WWConv.mnu")));
        if (content != "none") test::writeFile(seams.folder->file(QStringLiteral("wwconv.MNU")), content);
        Server server;
        station(QStringLiteral("TelnetWWConv"), QStringLiteral("127.0.0.1:") + QString::number(server.serverPort()));
        WWConv* w = openConv();
        QVERIFY(w);
        QCOMPARE(captions(w->CMI), items);
        if (connects) QTRY_VERIFY(w->tcp()->isOpen());
        else QTest::qWait(100);
        // Counts the server's accepted connections. It must be exactly one when the menu loads and
        // zero when it does not.
        QCOMPARE(server.connections, connects ? 1 : 0);
        // Item 0 of an empty menu sends an empty line; unconnected it says so.
        w->CMI[0]->trigger();
        if (connects && items == QStringList{""}) QTRY_COMPARE(server.got, QByteArray("\r\n"));
        if (!connects) {
            QVERIFY(w->statusBar()->currentMessage().startsWith(QStringLiteral("Non connesso")));
            QCOMPARE(w->channel()->text(), QString());
            QPointer<QWidget> guard(w);
            // With no connection, closing must not try to send "/q" and need not wait for a
            // hang-up.
            w->close();  // nothing to say goodbye to
            QTRY_VERIFY(!guard);
            QVERIFY(!WWConvOpen);
            QCOMPARE(server.connections, 0);
        }
        QVERIFY(seams.messages->shown.isEmpty());
    }

    void channelPaneLimit()
    {
        Server server;
        WWConv* w = openConnected(server);
        QVERIFY(w);
        // The filler is 1 + 2000 + 30000 = 32001 characters, and its first character is the "A"
        // kept through every trim.
        const QString filler = QStringLiteral("A") + QString(2000, u'b') + QString(30000, u'c');
        w->channel()->append(filler);
        server.send("<*X*>: hi\r\n");
        QTRY_COMPARE(w->personal()->text(), QStringLiteral("<*X*>: hi\n"));
        // After the personal line has shown, the channel pane holds 30001. That is 2000 fewer than
        // appended, with the "A" still first.
        QCOMPARE(w->channel()->length(), 30001);  // not over the limit yet
        w->channel()->append(QStringLiteral("d"));
        server.send("<*X*>: again\r\n");
        QTRY_COMPARE(w->personal()->text(), QStringLiteral("<*X*>: hi\n<*X*>: again\n"));
        QCOMPARE(w->channel()->length(), 30002);
        // Over it: the personal message still trims the channel pane, keeping its first character.
        w->channel()->append(QString(2000, u'e'));
        server.send("*** Y\r\n");
        QTRY_VERIFY(w->channel()->text().endsWith(QLatin1String("*** Y\n")));
        // 30002 + 2000 gives 32002. Adding the 6 characters of "*** Y\n" and removing 2000 leaves
        // 30008.
        QCOMPARE(w->channel()->length(), 32002 - 2000 + 6);
        // The 2000 removed are those right after the first character, so "A" is now followed by
        // the c's.
        QCOMPARE(w->channel()->text().left(3), QStringLiteral("Acc"));
    }

    // One chunk of many lines: the channel pane is trimmed back within its
    // limit, keeping its first character and the newest lines.
    void channelPaneAfterABurst()
    {
        Server server;
        WWConv* w = openConnected(server);
        QVERIFY(w);
        QByteArray burst;
        // 1500 lines of about 90 bytes each, sent in one write so the window receives far more
        // than the pane limit at once.
        for (int i = 0; i < 1500; ++i)
            burst += "<IK0ABC>: line " + QByteArray::number(i) +
                     " of a long burst of chat text on the channel, as a busy evening brings\r\n";
        QVERIFY(burst.size() > 3 * cluster::ClusterPane::kLimit);
        server.send("*** first\r\n");
        // This first line is what must survive the trim: its "*" stays the pane's first character.
        QTRY_COMPARE(w->channel()->text(), QStringLiteral("*** first\n"));
        server.send(burst);
        QTRY_VERIFY(w->channel()->text().endsWith(
            QLatin1String("line 1499 of a long burst of chat text on the channel, as a busy evening brings\n")));
        // After the burst the pane is at most kLimit but no more than two kTrim below it. Trimming
        // keeps the newest lines and does not empty the pane.
        QVERIFY2(w->channel()->length() <= cluster::ClusterPane::kLimit,
                 qPrintable(QString::number(w->channel()->length())));
        QVERIFY(w->channel()->length() > cluster::ClusterPane::kLimit - 2 * cluster::ClusterPane::kTrim);
        QCOMPARE(w->channel()->text().at(0), u'*');
        // A text document counts one character more than the text it holds. Subtracting one checks
        // that the widget matches the pane exactly.
        QCOMPARE(w->Received->document()->characterCount() - 1, w->channel()->length());
        // The echo of what is sent keeps the pane within it too.
        for (int i = 0; i < 40; ++i) w->send(QString(100, u'x') + QStringLiteral("\r\n"));
        QVERIFY(w->channel()->length() <= cluster::ClusterPane::kLimit);
    }

    // A server that floods the window with lines of 1 MiB: each shows cut to
    // its first characters, the window keeps answering, and neither pane nor
    // the line waiting for its end grows with what the server sends.
    void floodOfLongLines_data()
    {
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<bool>("personal");
        QTest::newRow("channel") << QByteArray("<IK0ABC>: ") << false;
        QTest::newRow("personal") << QByteArray("<*IK0ABC*>: ") << true;
        QTest::newRow("no header") << QByteArray("*** ") << false;
    }

    void floodOfLongLines()
    {
        QFETCH(QByteArray, prefix);
        QFETCH(bool, personal);
        test::Flood peer;
        WWConv* w = openFlooded(peer);
        QVERIFY(w);
        // 24 lines of 1 MiB each, then one short last line whose arrival ends the watch.
        QList<QByteArray> lines = test::longLines(24, 1 << 20, prefix);
        lines << prefix + "the end\r\n";
        peer.start(lines, 400);
        cluster::ClusterPane* pane = personal ? w->personal() : w->channel();
        const test::FloodFigures f =
            test::watchFlood(peer, [&] { return pane->text().endsWith(QLatin1String("the end\n")); });
        qInfo().noquote() << f.text();
        // The watch figures must show that the window answered (answerMs is not negative), and
        // workMs must be under a second.
        QVERIFY2(f.answerMs >= 0, qPrintable(f.text()));
        QVERIFY2(f.workMs < 1000, qPrintable(f.text()));

        // Each long line is cut where a cluster line is, its header still
        // coloured (the first line shown may have lost its start to the limit).
        const QStringList shown = pane->text().split(u'\n', Qt::SkipEmptyParts);
        // The first line shown is skipped because the limit may have removed its start. The last
        // is skipped because it is the short closing line. Every line between must be exactly
        // kMaxLine long.
        QVERIFY(shown.size() > 2);
        for (const QString& line : shown.mid(1, shown.size() - 2))
            QCOMPARE(line.size(), convers::LineSplitter::kMaxLine);
        QCOMPARE(shown.last(), QString::fromLatin1(prefix) + QStringLiteral("the end"));
        // Index of the first character of the last line: the pane length minus that line and its
        // trailing "\n".
        const int last = pane->length() - int(shown.last().size()) - 1;
        // Only "<" prefixes form a header. For "<IK0ABC>: ", last is coloured, and last + 10 is
        // the first character after ": ", which is black.
        if (prefix.startsWith('<')) {
            QCOMPARE(pane->colourAt(last), QColor(128, 0, 0));
            QCOMPARE(pane->colourAt(last + int(prefix.size())), QColor(0, 0, 0));
        }
        QVERIFY(w->channel()->length() <= cluster::ClusterPane::kLimit);
        // Channel lines and the short personal lines of the "personal" row are expected to leave
        // the other pane empty.
        QVERIFY(personal || w->personal()->length() == 0);
        QVERIFY(w->Received->document()->characterCount() - 1 == w->channel()->length());

        // The window answers the operator at once.
        QTest::keyClicks(w->Sended, QStringLiteral("still here"));
        QTest::keyClick(w->Sended, Qt::Key_Return);
        // The echo is checked at once, not with a wait. Sending must not be held up behind the
        // flood.
        QVERIFY(w->channel()->text().endsWith(QLatin1String("still here\n")));
    }

    // A peer that sends lines of some 220 characters as fast as the window
    // takes them, to the operator or to the channel: the window answers all
    // along, each pane keeps its limit and the last line shows whole and
    // coloured. VESK_FLOOD_LINES sets the number of lines.
    void floodOfLines_data()
    {
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<bool>("personal");
        QTest::newRow("personal") << QByteArray("<*IK2FLD*> ") << true;
        QTest::newRow("channel") << QByteArray("<IK2FLD> ") << false;
    }

    void floodOfLines()
    {
        QFETCH(QByteArray, prefix);
        QFETCH(bool, personal);
        test::Flood peer;
        WWConv* w = openFlooded(peer);
        QVERIFY(w);
        // test::floodLines gives the line count, which can be set through VESK_FLOOD_LINES.
        const int n = test::floodLines();
        peer.start(test::floodOf(n, [&](int i) { return test::chatLine(prefix, i); }), 0);
        cluster::ClusterPane* pane = personal ? w->personal() : w->channel();
        // The last line sent, as it should end the pane once it has arrived whole.
        const QString last = QString::fromLatin1(test::chatLine(prefix, n - 1)) + u'\n';
        int longest = 0;
        qint64 waiting = 0;  // in the link
        const test::FloodFigures f = test::watchFlood(
            peer, [&] { return pane->text().endsWith(last); }, 600000,
            [&] {
                // Sampled while the flood runs, keeping the highest pane length and the highest
                // backlog waiting in the link.
                longest = qMax(longest, pane->length());
                waiting = qMax(waiting, w->tcp()->waiting());
            });
        qInfo().noquote() << n << "lines:" << f.text();
        QVERIFY2(f.answerMs >= 0, qPrintable(f.text()));
        QVERIFY2(f.workMs < 1000, qPrintable(f.text()));
        // The personal pane has its own limit, kPersonalLimit, while the channel pane uses the
        // cluster pane's kLimit.
        QVERIFY2(longest <= (personal ? WWConv::kPersonalLimit : cluster::ClusterPane::kLimit),
                 qPrintable(QString::number(longest)));
        QVERIFY2(waiting <= link::Link::kBuffered, qPrintable(QString::number(waiting)));
        QCOMPARE(w->Received->document()->characterCount() - 1, w->channel()->length());
        QCOMPARE(w->ReceivedPersonal->document()->characterCount() - 1, w->personal()->length());
        // The trailing space is trimmed off the prefix to get the header. With its two braces
        // added, the marked text is two characters longer than the line, hence the + 2.
        QCOMPARE(marked(pane).right(int(last.size()) + 2),
                 u'{' + QString::fromLatin1(prefix.trimmed()) + u'}' + last.mid(prefix.trimmed().size()));
        // Peak memory must stay under 200 MiB, except in sanitized builds.
        if (!test::kSanitized) QVERIFY2(f.peakKb < 200 * 1024, qPrintable(f.text()));

        // The operator's line goes out at once.
        QTest::keyClicks(w->Sended, QStringLiteral("still here"));
        QTest::keyClick(w->Sended, Qt::Key_Return);
        // Waits for the peer to receive the operator's line while it may still be flooding.
        QTRY_COMPARE(peer.received(), QByteArray("still here\r\n"));
    }

    // A line without its line feed (a prompt) shows after a pause and is
    // completed where it stands when the rest comes.
    void promptWithoutLineFeed()
    {
        Server server;
        WWConv* w = openConnected(server);
        QVERIFY(w);
        QElapsedTimer t;
        t.start();
        // The first line ends, but "login: " has no line end after it.
        server.send("*** Welcome\r\nlogin: ");
        QTRY_VERIFY(!w->channel()->text().isEmpty());
        // At first only the complete line shows. The partial "login: " is held back.
        QCOMPARE(w->channel()->text(), QStringLiteral("*** Welcome\n"));
        QTRY_COMPARE(w->channel()->text(), QStringLiteral("*** Welcome\nlogin: "));
        // The partial line appears only after kPartialMs, with 20 ms of slack for timer precision.
        QVERIFY(t.elapsed() >= WWConv::kPartialMs - 20);
        server.send("\r\n<IK0AB");
        // The line end completes "login: " where it already stands, rather than adding it again.
        // The new partial "<IK0AB" shows uncoloured.
        QTRY_COMPARE(w->channel()->text(), QStringLiteral("*** Welcome\nlogin: \n<IK0AB"));
        server.send("C>: hel");
        // Once its ">" arrives, the partial line already shown gets its header coloured.
        QTRY_COMPARE(marked(w->channel()), QStringLiteral("*** Welcome\nlogin: \n{<IK0ABC>}: hel"));
        server.send("lo\r\n<*IK0ABC*>: psst");
        // A partial personal line shows in the personal pane, while the channel line before it is
        // completed with "lo".
        QTRY_COMPARE(marked(w->personal()), QStringLiteral("{<*IK0ABC*>}: psst"));
        QCOMPARE(marked(w->channel()), QStringLiteral("*** Welcome\nlogin: \n{<IK0ABC>}: hello\n"));
        server.send("\r\n");
        QTRY_COMPARE(marked(w->personal()), QStringLiteral("{<*IK0ABC*>}: psst\n"));
    }

    // A server whose name does not resolve: the window says so.
    void hostNotFound()
    {
        // The ".invalid" top-level name never resolves, so the lookup fails without depending on
        // any real host.
        station(QStringLiteral("TelnetWWConv"), QStringLiteral("convers.invalid:3600"));
        WWConv* w = openConv();
        QVERIFY(w);
        QTRY_COMPARE_WITH_TIMEOUT(w->statusBar()->currentMessage(), QStringLiteral("Host non trovato: convers.invalid"),
                                  20000);
        // A failed lookup is reported in the status bar only. The window stays open and no message
        // box appears.
        QVERIFY(w->isVisible());
        QVERIFY(seams.messages->shown.isEmpty());
    }

    // The shipped menu file: every command goes out whole, or waits in the input line for its "#".
    void shippedMenuFile()
    {
        QFile::remove(seams.folder->file(QStringLiteral("WWConv.mnu")));
        // The shipped file is copied under a lower-case name in place of init's menu.
        QVERIFY(QFile::copy(QStringLiteral(VESK_RESOURCES_DIR "/wwconv.mnu"),
                            seams.folder->file(QStringLiteral("wwconv.mnu"))));
        Server server;
        WWConv* w = openConnected(server);
        QVERIFY(w);
        QVERIFY(w->CMI.size() > 1);
        for (QAction* item : w->CMI) {
            server.got.clear();
            w->Sended->clear();
            item->trigger();
            // An item that filled the input line must contain a "#" for the operator to replace.
            if (!w->Sended->text().isEmpty()) {
                QVERIFY(w->Sended->text().contains(u'#'));
                continue;
            }
            QTRY_VERIFY(server.got.endsWith("\r\n"));
            // Any other item sends exactly one line, ending in CRLF.
            QCOMPARE(server.got.count('\n'), 1);
        }
    }

    // Every command by keyboard alone: the input line by its label, the
    // menus by their access keys, the panes by Tab.
    void keys_data()
    {
        QTest::addColumn<QString>("keys");
        // Keys are space-separated tokens for test::runKeys. A token starting with "'" types its
        // text.
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("input");  // the input line afterwards
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("personalShown");
        QTest::newRow("input line") << "Alt+I 'hello Return" << QByteArray("hello\r\n") << ""
                                    << "Sended" << true;
        QTest::newRow("command item") << "Alt+M Return" << QByteArray("/who\r\n") << ""
                                      << "Sended" << true;
        // Down moves to the third entry, the "Msg" item, skipping the separator. It only fills the
        // input line and sends nothing.
        QTest::newRow("command item to edit") << "Alt+M Down Return" << QByteArray() << "/m IK0ABC #"
                                              << "Sended" << true;
        QTest::newRow("edited and sent") << "Alt+M Down Return End Backspace 'ciao Return"
                                         << QByteArray("/m IK0ABC ciao\r\n") << ""
                                         << "Sended" << true;
        // Alt+O then M toggles the personal pane off. Focus stays in the input line.
        QTest::newRow("Messaggi personali") << "Alt+O M" << QByteArray() << ""
                                            << "Sended" << false;
        QTest::newRow("and back") << "Alt+O M Alt+O M" << QByteArray() << ""
                                  << "Sended" << true;
        QTest::newRow("channel pane") << "Tab" << QByteArray() << ""
                                      << "Received" << true;
        QTest::newRow("personal pane") << "Tab Tab" << QByteArray() << ""
                                       << "ReceivedPersonal" << true;
    }

    void keys()
    {
        QFETCH(QString, keys);
        QFETCH(QByteArray, sent);
        QFETCH(QString, input);
        QFETCH(QString, focus);
        QFETCH(bool, personalShown);
        Server server;
        WWConv* w = openConnected(server);
        QVERIFY(w);
        // No two controls in the window may share an access key, or the Alt shortcuts would be
        // ambiguous.
        QVERIFY(test::accessKeyClashes(w).isEmpty());
        test::activate(w);
        w->Sended->setFocus();
        test::runKeys(keys.split(u' ', Qt::SkipEmptyParts));
        // When nothing should be sent, waits briefly so that a stray send would show up in
        // server.got.
        if (sent.isEmpty()) QTest::qWait(100);
        QTRY_COMPARE(server.got, sent);
        QCOMPARE(w->Sended->text(), input);
        QCOMPARE(w->focusWidget()->objectName(), focus);
        QCOMPARE(w->cmMessaggiPersonali->isChecked(), personalShown);
        QCOMPARE(w->ReceivedPersonal->isVisible(), personalShown);
    }

    void personalPaneToggle()
    {
        // No port after the colon, so the window opens without a connection.
        station(QStringLiteral("TelnetWWConv"), QStringLiteral("127.0.0.1:"));
        WWConv* w = openConv();
        QVERIFY(w);
        w->resize(420, 380);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QWidget* surface = w->centralWidget();
        // Pixels are converted to twips at 15 twips per pixel, matching the factor in the checks
        // below.
        const int W = surface->width() * 15, H = surface->height() * 15;
        QVERIFY(w->cmMessaggiPersonali->isChecked());
        // Same rule as layout_data: the panes split what the 635-twip input area leaves, minus 25
        // each.
        QCOMPARE(w->paneLayout().channel.height(), (H - 635) / 2 - 25);
        w->cmMessaggiPersonali->trigger();
        QVERIFY(!w->cmMessaggiPersonali->isChecked());
        QVERIFY(!w->ReceivedPersonal->isVisible());
        QCOMPARE(w->paneLayout().channel, QRect(0, 0, W, H - 635));
        // A lone channel pane fills all the space above the input area.
        QCOMPARE(w->Received->height(), (H - 635) / 15);
        w->cmMessaggiPersonali->trigger();
        QVERIFY(w->ReceivedPersonal->isVisible());
        QCOMPARE(w->paneLayout().channel.height(), (H - 635) / 2 - 25);
        QCOMPARE(w->paneLayout().personal.height(), (H - 635) / 2 - 25);
        QCOMPARE(w->Received->height(), w->ReceivedPersonal->height());
        // The input line along the bottom, under both panes.
        QVERIFY(w->Sended->mapTo(surface, QPoint(0, 0)).y() > w->ReceivedPersonal->geometry().bottom());

        // Dragging the gap between the panes with the left button.
        const int gapY = (w->Received->geometry().bottom() + w->ReceivedPersonal->geometry().top()) / 2 + 1;
        const convers::Layout before = w->paneLayout();
        // A move with no button only records where the pointer is, like the first move in
        // drag_data.
        QTest::mouseMove(surface, QPoint(50, gapY));
        // The event is sent directly with the left button held. 30 pixels down are 450 twips.
        QMouseEvent drag(QEvent::MouseMove, QPointF(50, gapY + 30), surface->mapToGlobal(QPointF(50, gapY + 30)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(surface, &drag);
        QCOMPARE(w->paneLayout().channel.height(), before.channel.height() + 450);
        QCOMPARE(w->paneLayout().personal.top(), before.personal.top() + 450);
        QCOMPARE(w->paneLayout().personal.bottom(), before.personal.bottom());
        // The widgets follow the layout to within one pixel, since twips do not always divide
        // evenly by 15.
        QVERIFY(qAbs(w->Received->height() - w->paneLayout().channel.height() / 15) <= 1);
        QVERIFY(qAbs(w->ReceivedPersonal->height() - w->paneLayout().personal.height() / 15) <= 1);
    }

    // ---- the main window's items ----

    void registration()
    {
        auto& registry = ui::Registry::instance();
        station(QStringLiteral("TelnetWWConv"), QStringLiteral("127.0.0.1:"));
        // Running the "cmWWConv" command opens the shared chat window.
        QVERIFY(registry.run(QStringLiteral("cmWWConv")));
        QVERIFY(qobject_cast<WWConv*>(ui::WindowRegistry::instance().sharedIfLoaded(kinds::WWConv)));
        QPointer<QWidget> conv = ui::WindowRegistry::instance().sharedIfLoaded(kinds::WWConv);
        conv->close();
        // The flag is cleared at once on close, while the widget itself goes away later.
        QVERIFY(!WWConvOpen);
        QTRY_VERIFY(!conv);
        // The cluster-radio item opens the chat once the serial cluster is open.
        settings::save(QStringLiteral("Porte"), QStringLiteral("COM1"), QStringLiteral("/nonexistent/ttyX"));
        station(QStringLiteral("TNCPort"), QStringLiteral("COM1"));
        QVERIFY(registry.run(QStringLiteral("cmTNC")));
        // The first "cmTNC" opens the cluster window without the chat. The second opens the chat.
        QVERIFY(TNCOpen && !WWConvOpen);
        QVERIFY(registry.run(QStringLiteral("cmTNC")));
        QVERIFY(WWConvOpen);
        QStringList codes;
        for (const auto& d : registry.desktopCodes())
            if (d.kind == kinds::WWConv || d.kind == kinds::FT736) codes << d.code;
        // Of the desktop codes, only those of these two kinds are collected, in the registry's
        // order.
        QCOMPARE(codes, (QStringList{"FT736", "WWCON"}));
    }
};

// Builds the test runner for this class.
VESK_TEST_MAIN(TestConvers)
#include "tst_convers.moc"
