#pragma once

#include <QByteArray>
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
// with 0xC in the first nibble: that is how the radio reads its 23 cm band
// (1296.2 MHz goes out as C9 62 00 00 01, as Hamlib's FT-736 backend sends
// it), not the plain leading digits 12 96 20 00, which the radio would take
// for a 100 MHz digit of 12. A negative f is sent as 0.
QByteArray setFrequency(qint64 f);

// The reading of an S-meter reply: the bytes waiting, accepted when there
// are at least five and the fifth is 0xF7.
std::optional<int> sMeterReading(const QByteArray& waiting);

// A mode by its display text; nullopt for any other text.
std::optional<Mode> modeOf(const QString& text);
QString modeText(Mode m);

// The frequency display: position (100 Hz units) in kHz, thousands grouped
// with "," and one decimal after ".", whatever the locale ("50,110.0").
QString frequencyText(qint64 position);

// The kHz of a typed frequency, in the display's own form: digits, optionally
// grouped by "," in threes, and "." before the decimals ("144300.5",
// "144,300.5"). Blanks around it are ignored. nullopt for any other text
// (a sign, a "," in another place, a second ".", letters, nothing).
std::optional<double> typedKhz(const QString& text);

// The FT-736R tunes 144-146, 430-440 and 1240-1300 MHz (1300 itself left
// out), and 50-54 and 220-225 MHz with its optional modules: whether khz
// lies in one of them.
bool inRadioBands(double khz);

// Nearest whole number, halves to even.
qint64 roundHalfEven(double v);

}  // namespace vesk::cat
