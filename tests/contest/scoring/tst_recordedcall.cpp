// The recorded CQ call on a fake player: start, the pause after a complete
// playback, stop, a file that does not play, no interval, and the interval
// read from the station record.
#include "contest/RecordedCall.h"
#include "platform/sound/Sound.h"
#include "support/TestMain.h"

#include <QSignalSpy>
#include <QtTest>

using namespace vesk;
using contest::RecordedCall;

// Drives RecordedCall against a sound::FakePlayer: the player's played list and stops count show
// what the call asked for, complete() and stop() stand for the end of a playback, and elapse()
// fires the pause timer at once, so only timerPlaysAgain waits on a real timer.
class TestRecordedCall : public QObject {
    Q_OBJECT

private slots:
    // intervalMs reads the leading number in seconds and gives milliseconds, so "2.5" becomes 2.5
    // × 1000 = 2500 and "  3 s" skips the blanks and ignores the " s" tail to give 3000.
    void intervalFromTheStationRecord_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("ms");
        QTest::newRow("seconds") << "5" << 5000;
        QTest::newRow("decimals") << "2.5" << 2500;
        QTest::newRow("leading blanks and a tail") << "  3 s" << 3000;
        // 0.0005 s is exactly 0.5 ms and 0.0015 s exactly 1.5 ms, so these two rows pin half-way
        // values to the even neighbour: 0 and 2.
        QTest::newRow("tie to even, down") << "0.0005" << 0;
        QTest::newRow("tie to even, up") << "0.0015" << 2;
        // No number, an empty text and a negative value all give 0, which the call treats as no
        // repeat (see noIntervalPlaysOnce).
        QTest::newRow("no number") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("negative") << "-4" << 0;
        // 70 s would be 70000 ms; the result is clamped to 65535.
        QTest::newRow("above the timer's reach") << "70" << 65535;
    }
    void intervalFromTheStationRecord()
    {
        QFETCH(int, ms);
        QFETCH(QString, text);
        // intervalMs is static, so no player or call is needed here.
        QCOMPARE(RecordedCall::intervalMs(text), ms);
    }

    void repeatsAfterEachCompletePlayback()
    {
        sound::FakePlayer player;
        RecordedCall call("/folder/cq.wav", 5000, &player);
        // Counts captionChanged emissions across the whole sequence; only the two Stop toggles
        // that change the caption should emit, checked at the end.
        QSignalSpy captions(&call, &RecordedCall::captionChanged);
        QCOMPARE(call.caption(), QStringLiteral("&Start call"));

        call.toggle();
        QCOMPARE(call.caption(), QStringLiteral("Stop call"));
        QCOMPARE(player.played, QStringList{"/folder/cq.wav"});
        // While the file plays the pause timer is off: the pause is counted from the end of a
        // playback, not from its start.
        QVERIFY(!call.timer().isActive());

        // Only a complete playback arms the timer, with the interval given at construction.
        player.complete();
        QVERIFY(call.timer().isActive());
        QCOMPARE(call.timer().interval(), 5000);
        QCOMPARE(player.played.size(), 1);  // silence until the timer elapses

        // Firing the timer plays the file again and turns the timer off until that playback ends.
        call.elapse();
        QCOMPARE(player.played.size(), 2);
        QVERIFY(!call.timer().isActive());  // no timer while playing

        // Stop during a playback: its cut end starts nothing.
        call.toggle();
        QCOMPARE(call.caption(), QStringLiteral("Start call"));
        // Stopping while a playback runs stops the player exactly once.
        QCOMPARE(player.stops, 1);
        QVERIFY(!call.timer().isActive());
        // A stale timer firing after Stop must not start a playback: played stays at 2.
        call.elapse();
        QCOMPARE(player.played.size(), 2);
        // Two emissions: one for the first toggle and one for Stop; completing and elapsing leave
        // the caption alone.
        QCOMPARE(captions.size(), 2);

        // And it starts again.
        call.toggle();
        QCOMPARE(call.caption(), QStringLiteral("Stop call"));
        // Starting again plays at once rather than waiting for an interval.
        QCOMPARE(player.played.size(), 3);
    }

    // Stop while the call is only pausing: the timer is cancelled and the player is not told to
    // stop, since nothing is playing.
    void stopDuringThePause()
    {
        sound::FakePlayer player;
        RecordedCall call("cq.wav", 5000, &player);
        call.toggle();
        player.complete();
        QVERIFY(call.timer().isActive());
        call.toggle();
        QVERIFY(!call.timer().isActive());
        QCOMPARE(player.stops, 0);  // nothing was playing
    }

    void fileThatDoesNotPlayLeavesTheCallSilent_data()
    {
        // True makes the player refuse at once because the device is missing; false lets the
        // playback start and then end by stop() without completing.
        QTest::addColumn<bool>("refused");  // refused at once, or failed later
        QTest::newRow("refused") << true;
        QTest::newRow("failed") << false;
    }
    void fileThatDoesNotPlayLeavesTheCallSilent()
    {
        QFETCH(bool, refused);
        sound::FakePlayer player;
        player.deviceMissing = refused;
        RecordedCall call("missing.wav", 5000, &player);
        call.toggle();
        // An end through stop() is not a complete playback, so it must not arm the timer.
        if (!player.deviceMissing) player.stop();  // an end that is no complete playback
        // The call stays started after the failure: the caption still offers Stop, though nothing
        // repeats.
        QCOMPARE(call.caption(), QStringLiteral("Stop call"));
        QVERIFY(!call.timer().isActive());
    }

    void noIntervalPlaysOnce()
    {
        sound::FakePlayer player;
        // intervalMs("") is 0, so the call plays once and then stays silent.
        RecordedCall call("cq.wav", RecordedCall::intervalMs(""), &player);
        call.toggle();
        player.complete();
        QVERIFY(!call.timer().isActive());
        // Gives the event loop 20 ms to show that no deferred playback follows.
        QTest::qWait(20);
        QCOMPARE(player.played.size(), 1);
        QCOMPARE(call.caption(), QStringLiteral("Stop call"));
    }

    void timerPlaysAgain()
    {
        sound::FakePlayer player;
        // 0.02 s is 20 ms; QTRY_COMPARE spins the event loop until the real timer starts the
        // second playback.
        RecordedCall call("cq.wav", RecordedCall::intervalMs("0.02"), &player);
        call.toggle();
        player.complete();
        QTRY_COMPARE(player.played.size(), 2);
    }

    void twoListsPlayAtOnce()
    {
        QList<sound::FakePlayer*> made;
        // withOwnPlayer builds its player through this factory; the lambda records each player it
        // makes.
        sound::setPlayerFactory([&made](QObject* parent) {
            auto* p = new sound::FakePlayer(parent);
            made << p;
            return p;
        });
        QObject owner;
        RecordedCall* a = RecordedCall::withOwnPlayer("cq.wav", 5000, &owner);
        RecordedCall* b = RecordedCall::withOwnPlayer("cq.wav", 5000, &owner);
        // The factory is cleared before either call is toggled, yet two players exist, so each was
        // made when its call was created.
        sound::setPlayerFactory(nullptr);
        a->toggle();
        b->toggle();
        QCOMPARE(made.size(), 2);
        // Both players play at the same time: starting one call does not stop the other's
        // playback.
        QVERIFY(made[0]->isPlaying());
        QVERIFY(made[1]->isPlaying());
    }
};

VESK_TEST_MAIN(TestRecordedCall)
#include "tst_recordedcall.moc"
