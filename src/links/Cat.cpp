#include "links/Cat.h"

#include <QLocale>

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

QString frequencyText(qint64 position)
{
    const qint64 whole = qAbs(position) / 10;
    QString digits = QString::number(whole);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, u',');
    const QString sign = position < 0 ? QStringLiteral("-") : QString();
    return sign + digits + u'.' + QString::number(qAbs(position % 10));
}

std::optional<double> typedKhz(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    QString number;
    // The whole kHz: plain digits, or groups of three after the first comma.
    int run = 0;
    bool grouped = false;
    for (; i < t.size() && t.at(i) != u'.'; ++i) {
        const QChar c = t.at(i);
        if (c >= u'0' && c <= u'9') {
            number += c;
            ++run;
            if (grouped && run > 3) return std::nullopt;
        } else if (c == u',') {
            if (run == 0 || (grouped && run != 3) || (!grouped && run > 3)) return std::nullopt;
            grouped = true;
            run = 0;
        } else {
            return std::nullopt;
        }
    }
    if (grouped && run != 3) return std::nullopt;
    QString decimals;
    if (i < t.size()) {
        for (++i; i < t.size(); ++i) {
            const QChar c = t.at(i);
            if (c < u'0' || c > u'9') return std::nullopt;
            decimals += c;
        }
    }
    if (number.isEmpty() && decimals.isEmpty()) return std::nullopt;
    return QLocale::c().toDouble((number.isEmpty() ? QStringLiteral("0") : number) + u'.' +
                                 (decimals.isEmpty() ? QStringLiteral("0") : decimals));
}

bool inRadioBands(double khz)
{
    static const double bands[][2] = {{50000, 54000}, {144000, 146000}, {220000, 225000}, {430000, 440000}};
    for (const auto& b : bands)
        if (khz >= b[0] && khz <= b[1]) return true;
    // 1300 MHz itself has no 23 cm frame: its 100 MHz digit would not fit beside the 0xC.
    return khz >= 1240000 && khz < 1300000;
}

qint64 roundHalfEven(double v) { return qint64(std::nearbyint(v)); }

}  // namespace vesk::cat
