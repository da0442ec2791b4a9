#include "links/RadioControl.h"

namespace vesk::cat {

RadioControl::RadioControl(Sink sink, QObject* parent) : QObject(parent), sink_(std::move(sink)) {}

void RadioControl::power()
{
    if (!on_) {
        on_ = true;
        send(catOn());
        vfo_ = QStringLiteral("VFO-A");
        positionOn(a_.freq);
        mode_ = cat::modeText(Mode::USB);
        send(setMode(Mode::USB));
    } else {
        on_ = false;
        send(catOff());
        vfo_.clear();
        mode_.clear();
    }
    emit changed();
}

void RadioControl::linkLost()
{
    if (!on_) return;
    on_ = false;
    vfo_.clear();
    mode_.clear();
    emit changed();
}

void RadioControl::mode(Mode m)
{
    send(setMode(m));
    mode_ = cat::modeText(m);
    emit changed();
}

void RadioControl::selectVfo(bool toA)
{
    // The memory left is taken to be the other one, whichever was shown.
    (toA ? b_ : a_).mode = mode_;
    vfo_ = toA ? QStringLiteral("VFO-A") : QStringLiteral("VFO-B");
    recentre();
    const Memory& m = toA ? a_ : b_;
    positionOn(m.freq);
    if (const auto restored = modeOf(m.mode)) mode(*restored);
    emit changed();
}

void RadioControl::sliderMoved(int position)
{
    setPosition(qBound(min_, position, max_));
    emit changed();
}

bool RadioControl::typed(const QString& text)
{
    const auto khz = typedFrequency(text);
    if (!khz) return false;
    current().freq = *khz * 10;
    recentre();
    positionOn(current().freq);
    emit changed();
    return true;
}

void RadioControl::pollRequest()
{
    if (on_) send(readSMeter());
}

void RadioControl::pollReply(const QByteArray& waiting)
{
    const auto reading = sMeterReading(waiting);
    if (!reading) return;
    sMeter_ = qBound(kBarMin, *reading, kBarMax);
    emit changed();
}

// Only while the radio is on.
void RadioControl::recentre()
{
    if (on_) centreOn(current().freq);
}

// The range keeps within the band of f.
void RadioControl::centreOn(double f)
{
    const qint64 p = roundHalfEven(f);
    qint64 low = p - kSpan, high = p + kSpan;
    if (const auto band = radioBand(p)) {
        low = qMax(low, band->low);
        high = qMin(high, band->high);
    }
    min_ = int(low);
    max_ = int(high);
    setPosition(int(p));
}

// Positioning re-centres whenever the frequency lies outside the range,
// radio on or off: a clamped position would overwrite the memory.
void RadioControl::positionOn(double f)
{
    const qint64 p = roundHalfEven(f);
    if (p < min_ || p > max_) centreOn(f);
    else setPosition(int(p));
}

// The slider's change step: the memory follows the position, the display
// the memory, and a changed display tunes the radio.
void RadioControl::setPosition(int p)
{
    if (p == pos_) return;
    pos_ = p;
    current().freq = p;
    const QString text = cat::frequencyText(p);
    if (text == freqText_) return;
    freqText_ = text;
    send(setFrequency(p));
}

}  // namespace vesk::cat
