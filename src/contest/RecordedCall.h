#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace vesk::sound {
class Player;
}

namespace vesk::contest {

// The recorded CQ call of a contest QSO list: the station's wave file played
// again and again, with a pause from the end of one playback to the start of
// the next, until stopped. Only a playback that ran to its end starts the
// pause; a missing or unplayable file leaves the call running and silent.
class RecordedCall : public QObject {
    Q_OBJECT
public:
    static const QString kStartCaption;    // "&Start call", at load
    static const QString kStopCaption;     // "Stop call", while running
    static const QString kStoppedCaption;  // "Start call", after a stop

    // file: the wave file; intervalMs: the pause, 0 for none (one playback
    // per start). The player is not owned.
    RecordedCall(const QString& file, int intervalMs, sound::Player* player, QObject* parent = nullptr);
    // A call on a player of its own (each QSO list has one).
    static RecordedCall* withOwnPlayer(const QString& file, int intervalMs, QObject* parent);

    // CallInterval in whole milliseconds: its leading number of seconds
    // times 1000, to the nearest (ties to even), at most 65,535; 0 when
    // there is no number or it is not above 0.
    static int intervalMs(const QString& callInterval);

    QString file() const { return file_; }
    int interval() const { return interval_; }
    QString caption() const { return caption_; }
    bool isRunning() const { return caption_ == kStopCaption; }
    const QTimer& timer() const { return timer_; }

    // The command: starts when stopped, stops when running.
    void toggle();
    // The timer elapsing: the next playback.
    void elapse();

signals:
    void captionChanged(const QString& caption);

private:
    void setCaption(const QString& caption);
    void playback();
    void ended(bool completed);

    QString file_;
    int interval_;
    sound::Player* player_;
    QTimer timer_;
    QString caption_ = kStartCaption;
};

}  // namespace vesk::contest
