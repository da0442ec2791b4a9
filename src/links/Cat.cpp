#include "links/Cat.h"

#include <cmath>

namespace vesk::cat {

namespace {

QByteArray frame(char p1, char op)
{
    QByteArray f(5, 0x20);
    f[0] = p1;
    f[4] = op;
    return f;
}

}  // namespace

QByteArray catOn() { return frame(0x20, 0x00); }
QByteArray catOff() { return frame(0x20, char(0x80)); }
QByteArray readSMeter() { return frame(0x20, char(0xF7)); }

QByteArray setMode(Mode m)
{
    const char p = m == Mode::LSB ? 0x00 : m == Mode::USB ? 0x01 : 0x08;
    return frame(p, 0x07);
}

QByteArray setFrequency(qint64 f)
{
    f = qMax<qint64>(0, f);
    // Digits down to 10 Hz: whole kHz (at least six digits), 100 Hz, 10 Hz.
    QByteArray digits = QByteArray::number(f / 10).rightJustified(6, '0');
    digits += char('0' + f % 10);
    digits += '0';
    const bool gigahertz = digits.size() > 8;
    digits = digits.right(8);
    QByteArray out(5, 0);
    for (int i = 0; i < 4; ++i) out[i] = char(((digits[2 * i] - '0') << 4) | (digits[2 * i + 1] - '0'));
    if (gigahertz) out[0] = char(0xC0 | (out[0] & 0x0F));
    out[4] = 0x01;
    return out;
}

std::optional<int> sMeterReading(const QByteArray& waiting)
{
    if (waiting.size() < 5 || quint8(waiting[4]) != 0xF7) return std::nullopt;
    return int(quint8(waiting[0]));
}

std::optional<Mode> modeOf(const QString& text)
{
    if (text == QLatin1String("USB")) return Mode::USB;
    if (text == QLatin1String("LSB")) return Mode::LSB;
    if (text == QLatin1String("FM")) return Mode::FM;
    return std::nullopt;
}

QString modeText(Mode m)
{
    return m == Mode::USB ? QStringLiteral("USB") : m == Mode::LSB ? QStringLiteral("LSB") : QStringLiteral("FM");
}

QString frequencyText(qint64 position, const QLocale& locale)
{
    const qint64 whole = position / 10;
    const int tenth = int(qAbs(position % 10));
    QString s = whole == 0 ? QString() : locale.toString(whole);
    if (position < 0 && whole == 0) s = locale.negativeSign();
    return s + locale.decimalPoint() + QString::number(tenth);
}

std::optional<double> typedKhz(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u' ') ++i;
    QString number;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) number += text.at(i++);
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= u'0' && c <= u'9') {
            digits = true;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
        number += c;
    }
    if (!digits) return std::nullopt;
    return QLocale::c().toDouble(number);
}

qint64 roundHalfEven(double v) { return qint64(std::nearbyint(v)); }

}  // namespace vesk::cat
