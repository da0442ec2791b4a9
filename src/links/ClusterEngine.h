#pragma once

#include "links/ClusterPane.h"
#include "links/Spot.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <optional>

namespace vesk::cluster {

// The row of the band table a spot frequency falls in.
struct BandRow {
    QString banda;
    bool announce = false;
    QString file;  // wave file, relative to the sound folder
};

// What the engine asks of its window.
class ClusterHost {
public:
    virtual ~ClusterHost() = default;
    virtual std::optional<BandRow> lookupBand(double freq) = 0;
    // The worked check of a spotted call (upper case).
    virtual void checkCall(const QString& call) = 0;
    virtual void beep() = 0;
};

// The receive side of a cluster window: collects received bytes into lines,
// shows them in the pane, takes spot lines apart, filters them by band,
// announces and spells them and has their calls checked.
//
// A line's sounds play one after the other before the next received byte is
// handled: bytes that arrive meanwhile wait, in order (busyChanged() tells
// the link to hold them). Of the spots that arrive together, before the
// worked-by-band window could show a check, only the latest call is checked.
class ClusterEngine : public QObject {
    Q_OBJECT
public:
    // Serial: TNC escapes, beeps, a monitor mode, upper case, a duplicate
    // test and a red marker. Telnet: every line as received.
    enum class Kind { Serial, Telnet };
    enum class Monitor { DX, Announce, Tutto };
    static constexpr int kMaxLine = 2000;  // longer received lines are cut
    // Telnet: a line without its line feed (a prompt) shows after this pause.
    static constexpr int kPartialMs = 300;

    ClusterEngine(Kind kind, ClusterPane* pane, ClusterHost* host, QObject* parent = nullptr);
    ~ClusterEngine() override;

    Kind kind() const { return kind_; }
    void setSoundFolder(const QString& folder) { soundFolder_ = folder; }

    void receive(const QByteArray& bytes);
    const QString& lineBuffer() const { return line_; }
    // Telnet: shows the line received so far at the end of the pane (in
    // place of what an earlier call showed); the completed line takes its
    // place. Runs by itself when no byte comes for kPartialMs.
    void showPartialLine();
    // Sounds or a check wait to run; received bytes wait for them.
    bool busy() const { return checking_ || !steps_.empty(); }
    int pendingBytes() const { return int(pending_.size() - pendingPos_); }

    // ---- menus (check marks) ----
    void setBands(const QStringList& bands);  // items 1..N of "Bande"
    const QStringList& bands() const { return bands_; }
    bool allBands() const { return allBands_; }
    bool bandChecked(int index) const;  // 0 = "Tutte"
    void clickBand(int index);

    bool monitor(Monitor m) const;
    void clickMonitor(Monitor m);
    // "Connect": the monitor shows everything again.
    void monitorAll();

    bool autoSpelling = false;
    bool autoCheck = false;

signals:
    // A check mark changed (menus follow).
    void marksChanged();
    // Sounds began or ended: while busy, received bytes are better left waiting in the link.
    void busyChanged(bool busy);

private:
    struct Step {
        enum Type { Play, Check } type;
        QString text;
    };

    void pump();
    void handleSerial(char byte);
    void handleTelnet(char byte);
    void appendToLine(QChar c);
    void completeSerial();
    void completeTelnet();
    bool bandPasses(const QString& banda) const;
    void announce(const BandRow& row, const Spot& spot);
    void check(const QString& call);
    void checkLatest();
    void checkNow(const QString& call);
    void tellBusy();
    void limit();
    void flushEcho();
    void removePartialLine();
    void runSteps();
    void playbackEnded();

    Kind kind_;
    ClusterPane* pane_;
    ClusterHost* host_;
    QString soundFolder_;

    QByteArray pending_;
    qsizetype pendingPos_ = 0;
    bool pumping_ = false;
    bool checking_ = false;                    // a call's check runs
    std::optional<ClusterPane::Batch> batch_;  // while pumping
    QString line_;
    int lineStart_ = -1;  // where the echoed part of the line begins in the pane
    QString echo_;        // characters of the line still to be added to the pane
    QTimer partialTimer_;
    int partialShown_ = 0;  // characters of the line shown at the end of the pane

    QStringList bands_;
    QList<bool> bandChecks_;
    bool allBands_ = true;
    bool monDx_ = false, monAnnounce_ = false, monTutto_ = true;

    std::deque<Step> steps_;
    QString latestCheck_;  // the call to check once the bytes that came with it are handled
    bool toldBusy_ = false;
    bool waiting_ = false;  // for the end of a playback
    QTimer watchdog_;
};

}  // namespace vesk::cluster
