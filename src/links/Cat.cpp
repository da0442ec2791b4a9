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

QString frequencyText(qint64 position, const QLocale& locale)
{
    // "#" shows no leading zero: below 1 kHz the text begins at the point.
    const qint64 whole = qAbs(position) / 10;
    QString digits = whole == 0 ? QString() : QString::number(whole);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, locale.groupSeparator());
    const QString sign = position < 0 ? QStringLiteral("-") : QString();
    return sign + digits + locale.decimalPoint() + QString::number(qAbs(position % 10));
}

namespace {

// A number of kHz with this group separator and decimal point: digits,
// grouped in threes after a first group of one to three or not grouped at
// all, then the point and digits, or the point alone, or nothing.
std::optional<double> readKhz(const QString& text, const QString& group, const QString& point)
{
    const QString t = text.trimmed();
    QString whole, decimals;
    qsizetype i = 0;
    int run = 0;
    bool grouped = false;
    auto at = [&](const QString& mark) { return !mark.isEmpty() && QStringView(t).mid(i).startsWith(mark); };
    for (; i < t.size() && !at(point);) {
        const QChar c = t.at(i);
        if (c >= u'0' && c <= u'9') {
            whole += c;
            ++run;
            if (grouped && run > 3) return std::nullopt;
            ++i;
        } else if (at(group)) {
            if (run == 0 || (grouped && run != 3) || (!grouped && run > 3)) return std::nullopt;
            grouped = true;
            run = 0;
            i += group.size();
        } else {
            return std::nullopt;
        }
    }
    if (grouped && run != 3) return std::nullopt;
    if (i < t.size()) {
        for (i += point.size(); i < t.size(); ++i) {
            const QChar c = t.at(i);
            if (c < u'0' || c > u'9') return std::nullopt;
            decimals += c;
        }
    }
    if (whole.isEmpty() && decimals.isEmpty()) return std::nullopt;
    return QLocale::c().toDouble((whole.isEmpty() ? QStringLiteral("0") : whole) + u'.' +
                                 (decimals.isEmpty() ? QStringLiteral("0") : decimals));
}

const Band kBands[] = {
    {500000, 540000}, {1440000, 1460000}, {2200000, 2250000}, {4300000, 4400000}, {12400000, 12999999}};

}  // namespace

std::optional<Band> radioBand(qint64 position)
{
    for (const Band& b : kBands)
        if (position >= b.low && position <= b.high) return b;
    return std::nullopt;
}

bool inRadioBands(double khz) { return radioBand(roundHalfEven(khz * 10)).has_value(); }

QList<double> typedReadings(const QString& text, const QLocale& locale)
{
    QList<double> out;
    for (const auto& reading : {readKhz(text, QStringLiteral(","), QStringLiteral(".")),
                                readKhz(text, locale.groupSeparator(), locale.decimalPoint())})
        if (reading && !out.contains(*reading)) out << *reading;
    return out;
}

std::optional<double> typedFrequency(const QString& text, const QLocale& locale)
{
    QList<double> tuned;
    for (double khz : typedReadings(text, locale))
        if (inRadioBands(khz)) tuned << khz;
    if (tuned.size() != 1) return std::nullopt;
    return tuned.front();
}

qint64 roundHalfEven(double v) { return qint64(std::nearbyint(v)); }

}  // namespace vesk::cat
