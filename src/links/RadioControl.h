#pragma once

#include "links/Cat.h"

#include <QObject>
#include <QString>
#include <functional>

namespace vesk::cat {

// What the FT-736R window knows of the radio and its panel: power, the two
// memories, the displays and the tuning slider. Every step writes its CAT
// frames through the sink; changed() tells the window to show the state.
class RadioControl : public QObject {
    Q_OBJECT
public:
    struct Memory {
        double freq = 501100;  // 100 Hz units
        QString mode = QStringLiteral("USB");
    };
    using Sink = std::function<void(const QByteArray&)>;

    static constexpr int kSpan = 1000;  // the slider reaches +-100 kHz, within the band
    static constexpr int kBarMin = 20, kBarMax = 175;

    explicit RadioControl(Sink sink, QObject* parent = nullptr);

    bool isOn() const { return on_; }
    const Memory& memoryA() const { return a_; }
    const Memory& memoryB() const { return b_; }
    QString vfoText() const { return vfo_; }
    QString modeText() const { return mode_; }
    QString frequencyText() const { return freqText_; }
    int sliderMin() const { return min_; }
    int sliderMax() const { return max_; }
    int sliderPos() const { return pos_; }
    int sMeter() const { return sMeter_; }

    void power();
    // The port went away: the radio is shown off, with nothing sent.
    void linkLost();
    void mode(Mode m);
    void vfoA() { selectVfo(true); }
    void vfoB() { selectVfo(false); }
    // The operator moved the slider (a position inside its range).
    void sliderMoved(int position);
    // The slider took the focus.
    void sliderFocused() { recentre(); }
    // A typed frequency in kHz; false (and nothing changed) when the text
    // tunes nothing: no reading of it in the radio's bands, or more than one.
    bool typed(const QString& text);
    // A poll tick: the S-meter request goes out, then the bytes waiting are
    // read as the reply to the tick before.
    void pollRequest();
    void pollReply(const QByteArray& waiting);

signals:
    void changed();

private:
    Memory& current() { return vfo_ == QLatin1String("VFO-A") ? a_ : b_; }
    void selectVfo(bool toA);
    void recentre();
    void centreOn(double f);
    void positionOn(double f);
    void setPosition(int p);
    void send(const QByteArray& frame) { sink_(frame); }

    Sink sink_;
    bool on_ = false;
    Memory a_, b_;
    QString vfo_, mode_, freqText_;
    int min_ = 500000, max_ = 502500, pos_ = 500001;
    int sMeter_ = kBarMin;
};

}  // namespace vesk::cat
