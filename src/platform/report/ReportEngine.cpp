#include "platform/report/ReportEngine.h"

#include "platform/db/Database.h"

#include <QDateTime>
#include <QMap>
#include <algorithm>

namespace vesk::report {

namespace {

constexpr double kA4Width = 210, kA4Height = 297;
constexpr double kGap = 2;  // between the title line, the headings and the rows
constexpr double kRowSpacing = 0.6;
constexpr double kTitleGap = 5;  // at least, between the title and the header

// A row is one line: each line break ("\r\n" too) and tab becomes a blank.
QString oneLine(const QString& text)
{
    const auto isBreak = [](QChar c) { return c == u'\n' || c == u'\r' || c == u'\t'; };
    if (std::none_of(text.begin(), text.end(), isBreak)) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
        out += isBreak(text[i]) ? QChar(u' ') : text[i];
    }
    return out;
}

QSizeF a4(print::Orientation o)
{
    return o == print::Orientation::Landscape ? QSizeF(kA4Height, kA4Width) : QSizeF(kA4Width, kA4Height);
}

}  // namespace

QStringList Page::lines() const
{
    QMap<qint64, QList<const TextRun*>> rows;
    for (const TextRun& t : texts) rows[qRound64((t.y + print::metrics::ascentMm(t.font)) * 100)].append(&t);
    QStringList out;
    for (auto& row : rows) {
        std::stable_sort(row.begin(), row.end(), [](const TextRun* a, const TextRun* b) { return a->x < b->x; });
        QStringList parts;
        for (const TextRun* t : row) parts << t->text;
        out << parts.join(QStringLiteral(" | "));
    }
    return out;
}

QSizeF PageModel::sheetMm(print::Orientation orientation) { return a4(orientation); }

QSizeF PrinterSink::sheetMm(print::Orientation orientation)
{
    printer_.setOrientation(orientation);
    return QSizeF(printer_.printableWidthMm(), printer_.printableHeightMm());
}

void PrinterSink::page(const Page& page)
{
    if (pages_ == 0) printer_.setScaleMm();
    else printer_.newPage();
    ++pages_;
    for (const Rule& r : page.rules) printer_.line(r.x1, r.y1, r.x2, r.y2);
    for (const TextRun& t : page.texts) {
        printer_.setFont(t.font.face, t.font.sizePt, t.font.bold);
        printer_.setTextAlign(t.align);
        printer_.printTextAt(t.x, t.y, t.text);
    }
    printer_.setTextAlign(print::TextAlign::Left);
}

QString formatValue(const QVariant& value, Format format)
{
    if (!value.isValid() || value.isNull()) return QString();
    switch (format) {
    case Format::Date:
    case Format::Time:
    case Format::DateTime: {
        QDateTime dt = value.toDateTime();
        if (!dt.isValid()) dt = QDateTime::fromString(value.toString(), Qt::ISODate);
        if (!dt.isValid()) return value.toString();
        if (format == Format::Date) return dt.toString(QStringLiteral("dd/MM/yyyy"));
        if (format == Format::Time) return dt.toString(QStringLiteral("HH:mm"));
        return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    }
    case Format::YesNo: {
        bool yes = false;
        if (value.typeId() == QMetaType::Bool) yes = value.toBool();
        else yes = value.toLongLong() != 0;
        return yes ? QStringLiteral("Sì") : QString();
    }
    case Format::Number:
        if (value.typeId() == QMetaType::Double) return QString::number(value.toDouble(), 'g', 12);
        return value.toString();
    case Format::Text: break;
    }
    return oneLine(value.toString());
}

QString fitText(const QString& text, const print::FontSpec& font, double widthMm)
{
    if (print::metrics::textWidthMm(font, text) <= widthMm) return text;
    static const QString ellipsis = QStringLiteral("…");
    auto fits = [&](qsizetype n) { return print::metrics::textWidthMm(font, text.left(n) + ellipsis) <= widthMm; };
    // The longest start that fits before the ellipsis: [lo] fits, [hi] does not.
    qsizetype lo = 0, hi = text.size();
    if (!fits(lo)) return QString();
    while (hi - lo > 1) {
        const qsizetype mid = lo + (hi - lo) / 2;
        (fits(mid) ? lo : hi) = mid;
    }
    if (lo > 0 && text[lo - 1].isHighSurrogate()) --lo;
    while (lo > 0 && text[lo - 1].isSpace()) --lo;
    return text.left(lo) + ellipsis;
}

print::FontSpec headingFontFor(const QString& heading, const print::FontSpec& font, double widthMm)
{
    print::FontSpec f = font;
    while (f.sizePt - 0.5 >= kSmallestHeadingPt && print::metrics::textWidthMm(f, heading) > widthMm) f.sizePt -= 0.5;
    return f;
}

ReportWriter::ReportWriter(const Layout& layout, PageSink& sink, const QDate& printed)
    : layout_(layout), sink_(sink), printed_(printed)
{
    sheet_ = sink_.sheetMm(layout_.orientation);
    const double right = sheet_.width() - layout_.marginRight;
    double x = layout_.marginLeft;
    for (const Column& c : layout_.columns) {
        x_.append(x);
        width_.append(std::max(0.0, std::min(x + c.widthMm, right) - x - 2 * kCellPadMm));
        x += c.widthMm;
    }
    rowHeight_ = print::metrics::lineHeightMm(layout_.bodyFont) + kRowSpacing;
}

double ReportWriter::textX(int i) const
{
    return layout_.columns[i].align == print::TextAlign::Right ? x_[i] + kCellPadMm + width_[i] : x_[i] + kCellPadMm;
}

QString ReportWriter::expand(const QString& text) const
{
    QString out = text;
    out.replace(QLatin1String("{page}"), QString::number(page_.number));
    out.replace(QLatin1String("{date}"), printed_.toString(QStringLiteral("dd/MM/yyyy")));
    out.replace(QLatin1String("{report}"), layout_.report);
    return out;
}

void ReportWriter::startPage()
{
    page_ = Page();
    page_.number = ++pages_;
    open_ = true;
    const double left = layout_.marginLeft;
    const double right = sheet_.width() - layout_.marginRight;
    double y = layout_.marginTop;
    if (!layout_.title.isEmpty() || !layout_.header.isEmpty()) {
        const QString header = fitText(expand(layout_.header), layout_.headingFont, right - left);
        double titleRoom = right - left;
        if (!header.isEmpty()) {
            page_.texts.append(
                {right, y + print::metrics::ascentMm(layout_.titleFont) - print::metrics::ascentMm(layout_.headingFont),
                 header, layout_.headingFont, print::TextAlign::Right});
            titleRoom -= print::metrics::textWidthMm(layout_.headingFont, header) + kTitleGap;
        }
        const QString title = fitText(expand(layout_.title), layout_.titleFont, titleRoom);
        if (!title.isEmpty()) page_.texts.prepend({left, y, title, layout_.titleFont, print::TextAlign::Left});
        y += print::metrics::lineHeightMm(layout_.titleFont) + kGap;
    }
    const double headingAscent = print::metrics::ascentMm(layout_.headingFont);
    for (int i = 0; i < layout_.columns.size(); ++i) {
        const Column& c = layout_.columns[i];
        const print::FontSpec font = headingFontFor(c.heading, layout_.headingFont, width_[i]);
        const QString heading = fitText(c.heading, font, width_[i]);
        if (heading.isEmpty()) continue;
        page_.texts.append({textX(i), y + headingAscent - print::metrics::ascentMm(font), heading, font, c.align});
    }
    y += print::metrics::lineHeightMm(layout_.headingFont) + kRowSpacing;
    const double tableRight = std::min(right, layout_.marginLeft + layout_.tableWidthMm());
    page_.rules.append({left, y, tableRight, y});
    bodyTop_ = y + kRowSpacing;
    y_ = bodyTop_;

    const double footY = sheet_.height() - layout_.marginBottom - print::metrics::lineHeightMm(layout_.footerFont);
    page_.rules.append({left, footY - kRowSpacing, tableRight, footY - kRowSpacing});
    const QString footer = fitText(expand(layout_.footer), layout_.footerFont, right - left);
    if (!footer.isEmpty()) page_.texts.append({left, footY, footer, layout_.footerFont, print::TextAlign::Left});
    bodyBottom_ = footY - kGap;
}

void ReportWriter::addRow(const QVector<QVariant>& values)
{
    if (!open_) startPage();
    // A row that does not fit goes on a new page, unless the page has none
    // yet (a page too small for one row still prints it).
    if (y_ + rowHeight_ > bodyBottom_ && y_ > bodyTop_) {
        sink_.page(page_);
        startPage();
    }
    for (int i = 0; i < layout_.columns.size(); ++i) {
        const Column& c = layout_.columns[i];
        const QString text =
            fitText(formatValue(i < values.size() ? values[i] : QVariant(), c.format), layout_.bodyFont, width_[i]);
        if (text.isEmpty()) continue;
        page_.texts.append({textX(i), y_, text, layout_.bodyFont, c.align});
    }
    y_ += rowHeight_;
}

int ReportWriter::finish()
{
    if (!open_) startPage();
    sink_.page(page_);
    open_ = false;
    page_ = Page();
    return pages_;
}

int printTable(db::Database& db, const QString& table, const Layout& layout, PageSink& sink, const QDate& printed)
{
    QString quoted = table;
    quoted.replace(u'"', QStringLiteral("\"\""));
    db::Statement st = db.prepare(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(quoted));
    QVector<int> cols;
    for (const Column& c : layout.columns) {
        const int i = st.columnIndex(c.field);
        if (i < 0)
            throw db::DbError(db::err::FieldNotFound,
                              QStringLiteral("Campo %1 non presente in %2").arg(c.field, table));
        cols.append(i);
    }
    ReportWriter writer(layout, sink, printed);
    QVector<QVariant> values(cols.size());
    while (st.step()) {
        for (int i = 0; i < cols.size(); ++i) values[i] = st.value(cols[i]);
        writer.addRow(values);
    }
    return writer.finish();
}

}  // namespace vesk::report
