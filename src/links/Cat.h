#pragma once

#include <QByteArray>
#include <QList>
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

// The frequency display: position (100 Hz units) in kHz in the form
// "###,###.0", with the separators of the locale: "50.110,0" in an Italian
// locale, "50,110.0" in an English one.
QString frequencyText(qint64 position, const QLocale& locale = QLocale());

// A band of the radio in 100 Hz units, both ends in it.
struct Band {
    qint64 low, high;
};
// The FT-736R tunes 144-146, 430-440 and 1240-1300 MHz (1300 itself left
// out: no 23 cm frame holds it), and 50-54 and 220-225 MHz with its
// optional modules: the band a position lies in.
std::optional<Band> radioBand(qint64 position);
bool inRadioBands(double khz);

// The kHz a typed text may mean, read in the plain form (digits, grouped by
// "," in threes or not, "." before the decimals: "144300.5", "144,300.5")
// and in the locale's form ("144.300,5", "144300,5" in Italian). Blanks
// around the number are ignored; a text that is no number in either form
// gives none. Each value once.
QList<double> typedReadings(const QString& text, const QLocale& locale = QLocale());

// The frequency a typed text tunes: its one reading that lies in a band of
// the radio; nullopt when none does, or more than one.
std::optional<double> typedFrequency(const QString& text, const QLocale& locale = QLocale());

// Nearest whole number, halves to even.
qint64 roundHalfEven(double v);

}  // namespace vesk::cat
