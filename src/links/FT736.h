#pragma once

#include "links/RadioControl.h"

#include <QAbstractButton>
#include <QMainWindow>

class QLabel;
class QLineEdit;
class QProgressBar;
class QSlider;
class QTimer;

namespace vesk {

namespace link {
class SerialLink;
}

// A key of the front panel: the picture shows it, this takes the click.
class ClickArea : public QAbstractButton {
    Q_OBJECT
public:
    using QAbstractButton::QAbstractButton;
    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent*) override;
};

// "FT-736R": the transceiver's front panel. The radio is driven over CAT on
// COM1 (4800 baud, 8N2); its S-meter is polled ten times a second while on.
class FT736 : public QMainWindow {
    Q_OBJECT
public:
    explicit FT736(QWidget* parent = nullptr);

    cat::RadioControl* control() const { return control_; }
    link::SerialLink* serial() const { return serial_; }
    // One tick of the poll.
    void pollTick();
    // Bytes the radio sent that the next tick reads.
    int waitingBytes() const { return int(waiting_.size()); }
    // Tests step the poll themselves.
    static void setAutoPoll(bool on);

    ClickArea *Accensione, *cmUSB, *cmLSB, *cmFM, *cmVFOA, *cmVFOB, *cmBand;
    QLabel *DVFO, *DModo, *DFrequenza, *LabelKhz;
    QLineEdit* Frequenza;
    QProgressBar* SMeter;
    QSlider* SliderFrequenza;
    QTimer* Timer1;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void notice(const QString& text);
    QString portText() const;
    void sync();
    void startTyping();
    void typingDone();

    cat::RadioControl* control_;
    link::SerialLink* serial_;
    QByteArray waiting_;
    bool typing_ = false;
};

void registerFT736();

}  // namespace vesk
