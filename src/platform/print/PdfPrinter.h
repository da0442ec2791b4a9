#pragma once

#include "platform/print/Printer.h"

#include <memory>

class QPainter;
class QPrinter;
class QPrinterInfo;

namespace vesk::file {
class WholeFile;
}

namespace vesk::print {

// Qt's printer: a PDF file (A4, the whole sheet printable) or a system
// printer with its own set-up. The document starts with the first drawing;
// a document ended before any drawing writes or sends nothing. A PDF file is
// written under a temporary name in its folder and takes its own name only
// once complete: a failed print leaves the older file as it was.
class PdfPrinter : public Printer {
public:
    PdfPrinter(const QString& pdfPath, const QString& document);
    PdfPrinter(const QPrinterInfo& printer, const QString& document);
    ~PdfPrinter() override;

    double printableHeightMm() const override;
    double printableWidthMm() const override;
    bool ok() const override { return error_.isEmpty(); }
    QString errorString() const override { return error_; }
    QString destination() const override { return destination_; }

protected:
    void doOrientation(Orientation orientation) override;
    void drawText(const QPointF& topLeftMm, const QString& text, const FontSpec& font) override;
    void drawLine(const QPointF& a, const QPointF& b) override;
    void drawRect(const QPointF& a, const QPointF& b, bool filled) override;
    void drawPicture(const QImage& image, const QPointF& topLeftMm, const QSizeF& sizeMm) override;
    void doNewPage() override;
    void doEndDoc() override;

private:
    // Starts the document on the first drawing; false when it cannot start.
    bool begin();
    QPointF px(const QPointF& mm) const;
    // The message for a document the printer or the file refused.
    QString cannotPrint() const;

    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<file::WholeFile> file_;  // the PDF file, none for a system printer
    QString destination_;
    QString error_;
    double pxPerMm_ = 1;
    bool failed_ = false;
};

}  // namespace vesk::print
