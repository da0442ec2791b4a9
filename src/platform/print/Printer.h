#pragma once

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>

class QFont;

namespace vesk::print {

// Font of the printed texts. The face is the name the documents use; the
// printer maps it to an installed metric-compatible face (see qtFont).
struct FontSpec {
    QString face = QStringLiteral("Times New Roman");
    double sizePt = 10;
    bool bold = false;
    bool operator==(const FontSpec& o) const { return face == o.face && sizePt == o.sizePt && bold == o.bold; }
};

enum class TextAlign { Left, Right };
enum class Orientation { Portrait, Landscape };

// Text metrics in millimetres, computed one way for every back end (at a
// fixed high resolution), so that layouts do not depend on the device.
namespace metrics {
double ascentMm(const FontSpec& font);
double lineHeightMm(const FontSpec& font);
double textWidthMm(const FontSpec& font, const QString& text);
}  // namespace metrics

// The installed face for a document face ("Times New Roman" -> "Liberation Serif").
QString installedFace(const QString& face);
// The Qt font for a FontSpec, its size in points.
QFont qtFont(const FontSpec& font);

// A printer drawing in millimetres. Positions are measured from the top-left
// corner of the printable area, x to the right and y downwards. A text's
// position is the top-left corner of the text, or its top-right corner while
// the alignment is right. Lines and boxes are black.
class Printer {
public:
    virtual ~Printer() = default;

    // Millimetres are the only scale; the call marks the start of the drawing.
    void setScaleMm();
    // The sheet's orientation, set before the first drawing; the printable
    // width and height follow it.
    void setOrientation(Orientation orientation);
    Orientation orientation() const { return orientation_; }

    void setFont(const QString& face, double sizePt, bool bold);
    void setFontName(const QString& face);
    void setFontSize(double sizePt);
    void setFontBold(bool bold);
    const FontSpec& font() const { return font_; }

    // The current position; printText prints there and then moves to the
    // start of the next line (x = 0, y one line lower).
    void setPos(double x, double y);
    QPointF pos() const { return pos_; }
    void setTextAlign(TextAlign align) { align_ = align; }
    void printText(const QString& text);
    // The same at a given position.
    void printTextAt(double x, double y, const QString& text);

    void line(double x1, double y1, double x2, double y2);
    // Outlined box between two corners, or filled with black.
    void rect(double x1, double y1, double x2, double y2, bool filled = false);
    // A picture with its top-left corner at (x, y): at its own size (from the
    // resolution the image carries), or scaled to width x height.
    void picture(const QImage& image, double x, double y);
    void picture(const QImage& image, double x, double y, double width, double height);

    virtual double printableHeightMm() const = 0;
    virtual double printableWidthMm() const = 0;

    void newPage();
    // Ends the document: the output is complete (or sent) after this.
    void endDoc();

    // After endDoc: false when the output could not be written or sent.
    virtual bool ok() const { return true; }
    virtual QString errorString() const { return QString(); }
    // The document's output, as the operator would look for it (a file path
    // or a printer name).
    virtual QString destination() const { return QString(); }

protected:
    virtual void doScaleMm() {}
    virtual void doOrientation(Orientation) {}
    virtual void drawText(const QPointF& topLeftMm, const QString& text, const FontSpec& font) = 0;
    virtual void drawLine(const QPointF& a, const QPointF& b) = 0;
    virtual void drawRect(const QPointF& a, const QPointF& b, bool filled) = 0;
    virtual void drawPicture(const QImage& image, const QPointF& topLeftMm, const QSizeF& sizeMm) = 0;
    virtual void doNewPage() = 0;
    virtual void doEndDoc() = 0;

private:
    FontSpec font_;
    QPointF pos_;
    TextAlign align_ = TextAlign::Left;
    Orientation orientation_ = Orientation::Portrait;
};

// The operator's word on an ended document: where the file went ("Stampa
// salvata nel file ...") or which printer got it ("Stampa inviata a ..."),
// or else what went wrong.
QString outcomeText(const Printer& printer);
// Shows it in a message under the title: information, or critical on failure.
// True when the document was printed.
bool showOutcome(const Printer& printer, const QString& title);

// The printer the windows print on: a system printer when the environment
// variable VESK_PRINTER names one, otherwise a PDF file named after the
// document in the given folder. Tests install a factory of their own.
using PrinterFactory = std::function<std::unique_ptr<Printer>(const QString& folder, const QString& document)>;
std::unique_ptr<Printer> openPrinter(const QString& folder, const QString& document);
// nullptr restores the real printer.
void setPrinterFactory(PrinterFactory factory);

}  // namespace vesk::print
