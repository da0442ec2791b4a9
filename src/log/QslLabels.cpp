#include "log/QslLabels.h"

#include "common/Routines.h"
#include "platform/settings/Settings.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace vesk::qsl {

namespace {

const QString kFace = QStringLiteral("Times New Roman");

bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

QString text(const QVariant& v) { return isNull(v) ? QString() : v.toString(); }

QString fieldText(const db::Recordset& rs, const char* field) { return text(rs.value(QLatin1String(field))); }

// The integer digits grouped by thousands; "" for 0.
QString grouped(const QString& digits, const QLocale& locale)
{
    if (digits == QLatin1String("0")) return QString();
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += locale.groupSeparator();
        out += digits[i];
    }
    return out;
}

}  // namespace

const std::array<LayoutSetting, 7>& layoutSettings()
{
    static const std::array<LayoutSetting, 7> settings{{
        {QStringLiteral("AltezzaEtichette"), 339, 700},
        {QStringLiteral("LarghezzaEtichette"), 800, 1200},
        {QStringLiteral("SpaziaturaOrizzontale"), 0, 300},
        {QStringLiteral("SpaziaturaVerticale"), 0, 300},
        {QStringLiteral("MargineSuperiore"), 0, 200},
        {QStringLiteral("MargineSinistro"), 0, 1000},
        {QStringLiteral("EtichettePerFila"), 1, 3},
    }};
    return settings;
}

LabelLayout readLayout()
{
    LabelLayout layout;
    for (std::size_t i = 0; i < layoutSettings().size(); ++i) {
        const LayoutSetting& s = layoutSettings()[i];
        const qlonglong v = GetSettingNum(kSection, s.key).toLongLong();
        layout.values[i] = int(std::clamp<qlonglong>(v, s.minimum, s.maximum));
    }
    return layout;
}

void saveLayout(const LabelLayout& layout)
{
    for (std::size_t i = 0; i < layoutSettings().size(); ++i)
        settings::save(kSection, layoutSettings()[i].key, u' ' + QString::number(layout.values[i]));
}

QString tenthsText(int tenths, const QLocale& locale)
{
    const QString sign = tenths < 0 ? QStringLiteral("-") : QString();
    const int v = std::abs(tenths);
    return sign + (v / 10 ? QString::number(v / 10) : QString()) + locale.decimalPoint() + QString::number(v % 10);
}

QString countText(int n) { return n ? QString::number(n) : QString(); }

QString frequencyText(const QVariant& mhz, const QLocale& locale)
{
    if (isNull(mhz)) return QString();
    const double v = mhz.toDouble();
    const QString plain = QString::number(std::abs(v), 'f', 3);
    const int dot = int(plain.indexOf(u'.'));
    return (v < 0 ? QStringLiteral("-") : QString()) + grouped(plain.left(dot), locale) + locale.decimalPoint() +
           plain.mid(dot + 1);
}

QString dateText(const QVariant& when, const QLocale& locale)
{
    if (when.typeId() != QMetaType::QDateTime) return text(when);
    static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
    QString format = locale.dateFormat(QLocale::ShortFormat);
    format.replace(twoDigitYear, QStringLiteral("yyyy"));
    return locale.toString(when.toDateTime().date(), format);
}

QString timeText(const QVariant& when)
{
    if (when.typeId() != QMetaType::QDateTime) return QString();
    return when.toDateTime().time().toString(QStringLiteral("HH:mm"));
}

std::optional<Satellite> satelliteOf(const QString& modo, const QString& note)
{
    if (modo != QLatin1String("Satellite")) return std::nullopt;
    const qsizetype open = note.indexOf(u'[');
    if (open < 0) return std::nullopt;
    const qsizetype first = note.indexOf(u'/', open + 1);
    if (first < 0) return std::nullopt;
    const qsizetype second = note.indexOf(u'/', first + 1);
    if (second < 0) return std::nullopt;
    // From the note's second character up to the second "/"; after it, all
    // but the note's last character (nothing when the "/" is last).
    Satellite s;
    s.name = note.mid(1, second - 1);
    const qsizetype modeLength = note.size() - second - 2;
    if (modeLength > 0) s.mode = note.mid(second + 1, modeLength);
    return s;
}

Station Station::fromRow(db::Recordset* user)
{
    Station s;
    if (!user || !user->isOpen() || user->bof() || user->eof()) return s;
    try {
        s.call = fieldText(*user, "Call");
        s.qra = fieldText(*user, "Qra");
        s.locator = fieldText(*user, "Locator");
        s.indirizzo = fieldText(*user, "Indirizzo");
        s.qth = fieldText(*user, "Qth");
        s.provincia = fieldText(*user, "Provincia");
    } catch (const db::DbError&) {
        return Station();
    }
    return s;
}

LabelSheet::LabelSheet(print::Printer& printer, const LabelLayout& layout, Kinds kinds, const Station& station,
                       const QLocale& locale)
    : printer_(printer), layout_(layout), kinds_(kinds), station_(station), locale_(locale)
{
}

void LabelSheet::font(double sizePt, bool bold)
{
    printer_.setFontSize(sizePt);
    printer_.setFontBold(bold);
}

void LabelSheet::text(int x, int y, const QString& s) { printer_.printTextAt(x / 10.0, y / 10.0, s); }

void LabelSheet::text(int x, int y, int right, const QString& s)
{
    const double room = (right - x) / 10.0;
    const double size = printer_.font().sizePt;
    print::FontSpec f = printer_.font();
    auto width = [&f](const QString& t) { return print::metrics::textWidthMm(f, t); };
    while (f.sizePt > kMinFontPt && width(s) > room) f.sizePt = std::max(kMinFontPt, f.sizePt - 0.5);
    QString shown = s;
    if (width(shown) > room) {
        const QString ellipsis(QChar(0x2026));
        while (!shown.isEmpty() && width(shown + ellipsis) > room) shown.chop(1);
        shown = shown.isEmpty() ? QString() : shown + ellipsis;
    }
    printer_.setFontSize(f.sizePt);
    text(x, y, shown);
    printer_.setFontSize(size);
}

void LabelSheet::stationLabel(int x, int y)
{
    printer_.setFontName(kFace);
    font(9, true);
    text(x + 10, y + 20, QStringLiteral("From Radio"));
    font(12, true);
    // The left column ends before the right one, the right one at the label's edge.
    const int column = x + 410, edge = x + layout_.larghezza() - 10;
    text(x + 180, y + 10, column, station_.call);
    font(9, false);
    text(x + 420, y + 10, edge, station_.qra);
    text(x + 180, y + 60, column, station_.locator);
    text(x + 420, y + 45, edge, station_.indirizzo);
    text(x + 420, y + 80, edge, station_.qth + u' ' + station_.provincia);
}

void LabelSheet::qsoLabel(int x, int y, const db::Recordset& qso)
{
    auto mm = [](int tenths) { return tenths / 10.0; };
    printer_.setFontName(kFace);
    font(9, true);
    text(x + 10, y + 20, QStringLiteral("To Radio"));
    font(12, true);
    text(x + 10, y + 80, x + 360, fieldText(qso, "Call"));
    printer_.rect(mm(x + 370), mm(y + 20), mm(x + 785), mm(y + 220));
    printer_.line(mm(x + 370), mm(y + 120), mm(x + 785), mm(y + 120));
    printer_.line(mm(x + 515), mm(y + 20), mm(x + 515), mm(y + 220));
    printer_.line(mm(x + 640), mm(y + 20), mm(x + 640), mm(y + 220));
    font(8, true);
    text(x + 380, y + 25, QStringLiteral("Date"));
    text(x + 525, y + 25, QStringLiteral("Qtr"));
    text(x + 650, y + 25, QStringLiteral("RST"));
    text(x + 380, y + 125, QStringLiteral("Mc/s"));
    text(x + 525, y + 125, QStringLiteral("Band"));
    text(x + 650, y + 125, QStringLiteral("2x"));
    font(8, false);
    // Each value ends half a millimetre before the line on its right.
    const int cell1 = x + 510, cell2 = x + 635, cell3 = x + 780;
    const QVariant when = qso.value(QStringLiteral("DataQso"));
    text(x + 380, y + 80, cell1, dateText(when, locale_));
    text(x + 525, y + 80, cell2, timeText(when).left(5));
    text(x + 650, y + 80, cell3, fieldText(qso, "QrkDato"));
    text(x + 380, y + 180, cell1, frequencyText(qso.value(QStringLiteral("Frequenza")), locale_));
    const auto sat = satelliteOf(fieldText(qso, "Modo"), fieldText(qso, "Note"));
    text(x + 525, y + 180, cell2, sat ? sat->name : fieldText(qso, "Banda"));
    text(x + 650, y + 180, cell3, sat ? sat->mode : fieldText(qso, "Modo"));
    font(8, true);
    const QVariant received = qso.value(QStringLiteral("QslRicevuta"));
    text(x + 10, y + 180,
         !isNull(received) && received.toBool() ? QStringLiteral("QSL Tnx") : QStringLiteral("QSL PSE"));
}

void LabelSheet::print(db::Recordset& due)
{
    const int height = layout_.altezza(), width = layout_.larghezza();
    const int gapX = layout_.spazOrizzontale(), gapY = layout_.spazVerticale();
    const int top = layout_.margineSuperiore(), left = layout_.margineSinistro();
    const int perRow = layout_.etichettePerFila();
    const bool both = kinds_.station && kinds_.qso;
    if (!kinds_.station && !kinds_.qso) return;
    int column = 1, x = left, y = top, rowTop = y;
    bool stationTurn = kinds_.station;
    bool pageDue = false;
    while (!due.eof()) {
        if (pageDue) {
            printer_.newPage();
            pageDue = false;
        }
        if (kinds_.station && stationTurn) stationLabel(x, y);
        else if (kinds_.qso && !stationTurn) qsoLabel(x, y, due);
        ++column;
        if (column > perRow) {
            column = 1;
            x = left;
            y += height + gapY;
            rowTop = y;
            if (y / 10.0 > printer_.printableHeightMm()) {
                pageDue = true;
                y = rowTop = top;
            }
        } else {
            x += width + gapX;
            y = rowTop;
        }
        if (!both) {
            due.moveNext();
        } else {
            if (!stationTurn) due.moveNext();
            stationTurn = !stationTurn;
        }
    }
}

bool printLabels(db::Database& db, print::Printer& printer, const LabelLayout& layout, Kinds kinds,
                 const Station& station, const QLocale& locale)
{
    auto due = db.openSnapshot(kDueSql);
    const bool any = !due->eof() && (kinds.station || kinds.qso);
    if (any) {
        printer.setScaleMm();
        LabelSheet(printer, layout, kinds, station, locale).print(*due);
    }
    due->close();
    printer.endDoc();
    return any;
}

}  // namespace vesk::qsl
