#include "platform/print/PdfPrinter.h"

#include "platform/file/WholeFile.h"

#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPen>
#include <QPrinter>
#include <QPrinterInfo>

namespace vesk::print {

namespace {
constexpr double kLineWidthMm = 0.2;
}

PdfPrinter::PdfPrinter(const QString& pdfPath, const QString& document)
    : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)), file_(std::make_unique<file::WholeFile>(pdfPath)),
      destination_(pdfPath)
{
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setCreator(QStringLiteral("Vesk"));
    printer_->setDocName(document);
    printer_->setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    printer_->setFullPage(false);
    pxPerMm_ = printer_->resolution() / 25.4;
}

PdfPrinter::PdfPrinter(const QPrinterInfo& info, const QString& document)
    : printer_(std::make_unique<QPrinter>(info, QPrinter::HighResolution)), destination_(info.printerName())
{
    printer_->setDocName(document);
    printer_->setCreator(QStringLiteral("Vesk"));
    printer_->setFullPage(false);
    pxPerMm_ = printer_->resolution() / 25.4;
    if (info.isNull()) error_ = QStringLiteral("Stampante non trovata: %1").arg(qEnvironmentVariable("VESK_PRINTER"));
}

PdfPrinter::~PdfPrinter()
{
    if (painter_ && painter_->isActive()) painter_->end();
}

double PdfPrinter::printableHeightMm() const
{
    return printer_->pageLayout().paintRect(QPageLayout::Millimeter).height();
}
double PdfPrinter::printableWidthMm() const
{
    return printer_->pageLayout().paintRect(QPageLayout::Millimeter).width();
}

void PdfPrinter::doOrientation(Orientation orientation)
{
    printer_->setPageOrientation(orientation == Orientation::Landscape ? QPageLayout::Landscape
                                                                       : QPageLayout::Portrait);
}

bool PdfPrinter::begin()
{
    if (painter_) return painter_->isActive();
    if (failed_ || !error_.isEmpty()) return false;
    painter_ = std::make_unique<QPainter>();
    if (file_) {
        if (!file_->open()) {
            failed_ = true;
            error_ = file_->errorText();
            return false;
        }
        printer_->setOutputFileName(file_->temporaryPath());
    }
    if (!painter_->begin(printer_.get())) {
        failed_ = true;
        error_ = cannotPrint();
        if (file_) file_->discard();
        return false;
    }
    pxPerMm_ = printer_->resolution() / 25.4;
    QPen pen(Qt::black);
    pen.setWidthF(kLineWidthMm * pxPerMm_);
    painter_->setPen(pen);
    painter_->setBrush(Qt::NoBrush);
    return true;
}

QPointF PdfPrinter::px(const QPointF& mm) const { return mm * pxPerMm_; }

QString PdfPrinter::cannotPrint() const
{
    // A PDF file that a full disk refused is told as such.
    if (file_ && file::diskFull(file_->target())) return file::failureText(file::Failure::DiskFull, file_->target());
    return QStringLiteral("Impossibile stampare su %1").arg(destination_);
}

void PdfPrinter::drawText(const QPointF& topLeftMm, const QString& text, const FontSpec& font)
{
    if (!begin() || text.isEmpty()) return;
    painter_->setFont(qtFont(font));
    painter_->drawText(px(topLeftMm + QPointF(0, metrics::ascentMm(font))), text);
}

void PdfPrinter::drawLine(const QPointF& a, const QPointF& b)
{
    if (begin()) painter_->drawLine(px(a), px(b));
}

void PdfPrinter::drawRect(const QPointF& a, const QPointF& b, bool filled)
{
    if (!begin()) return;
    const QRectF r = QRectF(px(a), px(b)).normalized();
    if (filled) painter_->fillRect(r, Qt::black);
    else painter_->drawRect(r);
}

void PdfPrinter::drawPicture(const QImage& image, const QPointF& topLeftMm, const QSizeF& sizeMm)
{
    if (begin()) painter_->drawImage(QRectF(px(topLeftMm), sizeMm * pxPerMm_), image);
}

void PdfPrinter::doNewPage()
{
    if (begin() && !printer_->newPage() && error_.isEmpty()) error_ = cannotPrint();
}

void PdfPrinter::doEndDoc()
{
    if (!painter_ || !painter_->isActive()) return;
    const bool ended = painter_->end();
    if (!file_) {
        if (!ended && error_.isEmpty()) error_ = cannotPrint();
        return;
    }
    if (!error_.isEmpty()) {
        file_->discard();
    } else if (!ended) {
        file_->discard();
        error_ = file::failureText(file::Failure::IoError, destination_);
    } else if (!file_->commit(QByteArrayLiteral("%%EOF"))) {
        error_ = file_->errorText();
    }
}

}  // namespace vesk::print
