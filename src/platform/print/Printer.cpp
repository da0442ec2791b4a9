#include "platform/print/Printer.h"

#include "platform/print/PdfPrinter.h"
#include "platform/ui/Messages.h"

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPrinterInfo>

namespace vesk::print {

namespace {

// Metrics are taken at this resolution whatever the device.
constexpr int kMetricsDpi = 1200;
constexpr double kMmPerInch = 25.4;

const QImage& metricsDevice()
{
    static const QImage device = [] {
        QImage img(1, 1, QImage::Format_Mono);
        const int dpm = qRound(kMetricsDpi / 0.0254);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return device;
}

QString key(const FontSpec& f) { return f.face + u'|' + QString::number(f.sizePt) + (f.bold ? u'b' : u'r'); }

const QFontMetricsF& fontMetrics(const FontSpec& f)
{
    // Kept for the life of the process: fonts must not outlive the application's font database.
    static auto* cache = new QHash<QString, QFontMetricsF>;
    const QString k = key(f);
    auto it = cache->find(k);
    if (it == cache->end()) it = cache->insert(k, QFontMetricsF(qtFont(f), &metricsDevice()));
    return *it;
}

double toMm(double px) { return px * kMmPerInch / kMetricsDpi; }

PrinterFactory& factory()
{
    static PrinterFactory f;
    return f;
}

}  // namespace

QString installedFace(const QString& face)
{
    static const QHash<QString, QString> faces = {
        {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
    };
    return faces.value(face.toLower(), face);
}

QFont qtFont(const FontSpec& f)
{
    QFont font(installedFace(f.face));
    font.setPointSizeF(f.sizePt);
    font.setBold(f.bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

namespace metrics {
double ascentMm(const FontSpec& font) { return toMm(fontMetrics(font).ascent()); }
double lineHeightMm(const FontSpec& font) { return toMm(fontMetrics(font).height()); }
double textWidthMm(const FontSpec& font, const QString& text)
{
    return toMm(fontMetrics(font).horizontalAdvance(text));
}
}  // namespace metrics

void Printer::setScaleMm() { doScaleMm(); }

void Printer::setFont(const QString& face, double sizePt, bool bold) { font_ = FontSpec{face, sizePt, bold}; }
void Printer::setFontName(const QString& face) { font_.face = face; }
void Printer::setFontSize(double sizePt) { font_.sizePt = sizePt; }
void Printer::setFontBold(bool bold) { font_.bold = bold; }

void Printer::setPos(double x, double y) { pos_ = QPointF(x, y); }

void Printer::printText(const QString& text)
{
    QPointF at = pos_;
    if (align_ == TextAlign::Right) at.rx() -= metrics::textWidthMm(font_, text);
    drawText(at, text, font_);
    pos_ = QPointF(0, pos_.y() + metrics::lineHeightMm(font_));
}

void Printer::printTextAt(double x, double y, const QString& text)
{
    setPos(x, y);
    printText(text);
}

void Printer::line(double x1, double y1, double x2, double y2) { drawLine(QPointF(x1, y1), QPointF(x2, y2)); }

void Printer::rect(double x1, double y1, double x2, double y2, bool filled)
{
    drawRect(QPointF(x1, y1), QPointF(x2, y2), filled);
}

void Printer::picture(const QImage& image, double x, double y)
{
    // An image without a resolution counts as 96 dpi, as a screen picture.
    const double dpmX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() : 96 / 0.0254;
    const double dpmY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() : 96 / 0.0254;
    drawPicture(image, QPointF(x, y), QSizeF(image.width() * 1000.0 / dpmX, image.height() * 1000.0 / dpmY));
}

void Printer::picture(const QImage& image, double x, double y, double width, double height)
{
    drawPicture(image, QPointF(x, y), QSizeF(width, height));
}

void Printer::setOrientation(Orientation orientation)
{
    if (orientation == orientation_) return;
    orientation_ = orientation;
    doOrientation(orientation);
}

void Printer::newPage() { doNewPage(); }
void Printer::endDoc() { doEndDoc(); }

QString outcomeText(const Printer& printer)
{
    if (!printer.ok()) return printer.errorString();
    const QString destination = printer.destination();
    if (destination.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return QStringLiteral("Stampa salvata nel file %1").arg(QDir::toNativeSeparators(destination));
    return QStringLiteral("Stampa inviata a %1").arg(destination);
}

bool showOutcome(const Printer& printer, const QString& title)
{
    ui::msgBox(outcomeText(printer), ui::Buttons::Ok, printer.ok() ? ui::Icon::Information : ui::Icon::Critical, title);
    return printer.ok();
}

std::unique_ptr<Printer> openPrinter(const QString& folder, const QString& document)
{
    if (factory()) return factory()(folder, document);
    const QString name = qEnvironmentVariable("VESK_PRINTER");
    if (!name.isEmpty()) return std::make_unique<PdfPrinter>(QPrinterInfo::printerInfo(name), document);
    return std::make_unique<PdfPrinter>(QDir(folder).filePath(document + QStringLiteral(".pdf")), document);
}

void setPrinterFactory(PrinterFactory f) { factory() = std::move(f); }

}  // namespace vesk::print
