#pragma once

#include "platform/print/Printer.h"

#include <QList>
#include <QSizeF>
#include <utility>

namespace vesk::print {

// Test printer: keeps every drawing call with its page and position (text
// positions as drawn: the top-left corner, after right alignment).
class RecordingPrinter : public Printer {
public:
    enum class Kind { Scale, Text, Line, Rect, FilledRect, Picture, NewPage, EndDoc };
    struct Call {
        Kind kind;
        int page;   // from 1
        QPointF a;  // text and picture: top-left corner
        QPointF b;  // line and box: the other end; picture: width and height
        QString text;
        FontSpec font;
    };

    explicit RecordingPrinter(double printableHeightMm = 100.0, double printableWidthMm = 210.0)
        : height_(printableHeightMm), width_(printableWidthMm)
    {
    }

    double printableHeightMm() const override { return height_; }
    double printableWidthMm() const override { return width_; }
    QString destination() const override { return QStringLiteral("recording"); }

    QList<Call> calls;
    int page = 1;

    // The calls of one kind, in order.
    QList<Call> of(Kind kind) const;
    // Texts as "page x y text" lines (positions in millimetres, %g): for
    // comparing a whole layout at once.
    QStringList textLines() const;

protected:
    void doScaleMm() override { add(Kind::Scale); }
    // Turning the sheet swaps the printable width and height.
    void doOrientation(Orientation) override { std::swap(height_, width_); }
    void drawText(const QPointF& at, const QString& text, const FontSpec& font) override;
    void drawLine(const QPointF& a, const QPointF& b) override;
    void drawRect(const QPointF& a, const QPointF& b, bool filled) override;
    void drawPicture(const QImage& image, const QPointF& at, const QSizeF& size) override;
    void doNewPage() override;
    void doEndDoc() override { add(Kind::EndDoc); }

private:
    void add(Kind kind, const QPointF& a = {}, const QPointF& b = {}, const QString& text = {},
             const FontSpec& font = {});

    double height_, width_;
};

}  // namespace vesk::print
