#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <optional>

// The CAT link of the FT-736R: every command is five bytes, four parameter
// bytes (0x20 when unused) and the opcode last.
namespace vesk::cat {

enum class Mode { LSB, USB, FM };

QByteArray catOn();
QByteArray catOff();
QByteArray setMode(Mode m);
QByteArray readSMeter();
// The frequency f in units of 100 Hz as eight packed BCD digits, 100 MHz
// down to 10 Hz. From 1000 MHz on the frame holds the lower eight digits
// with 0xC in the first nibble, as the radio reads its 23 cm band.
// A negative f is sent as 0.
QByteArray setFrequency(qint64 f);

// The reading of an S-meter reply: the bytes waiting, accepted when there
// are at least five and the fifth is 0xF7.
std::optional<int> sMeterReading(const QByteArray& waiting);

// A mode by its display text; nullopt for any other text.
std::optional<Mode> modeOf(const QString& text);
QString modeText(Mode m);

// The frequency display: position (100 Hz units) in kHz, thousands grouped,
// one decimal ("###,###.0").
QString frequencyText(qint64 position, const QLocale& locale = QLocale());

// The number of kHz a typed text begins with: digits with "." as the
// decimal point, an optional sign before them; a "," ends the number.
// nullopt when the text begins with no number.
std::optional<double> typedKhz(const QString& text);

// Nearest whole number, halves to even.
qint64 roundHalfEven(double v);

}  // namespace vesk::cat
