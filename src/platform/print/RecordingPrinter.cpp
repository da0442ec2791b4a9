#include "platform/print/RecordingPrinter.h"

#include <QStringList>

namespace vesk::print {

void RecordingPrinter::add(Kind kind, const QPointF& a, const QPointF& b, const QString& text, const FontSpec& font)
{
    calls.append(Call{kind, page, a, b, text, font});
}

void RecordingPrinter::drawText(const QPointF& at, const QString& text, const FontSpec& font)
{
    add(Kind::Text, at, {}, text, font);
}

void RecordingPrinter::drawLine(const QPointF& a, const QPointF& b) { add(Kind::Line, a, b); }

void RecordingPrinter::drawRect(const QPointF& a, const QPointF& b, bool filled)
{
    add(filled ? Kind::FilledRect : Kind::Rect, a, b);
}

void RecordingPrinter::drawPicture(const QImage&, const QPointF& at, const QSizeF& size)
{
    add(Kind::Picture, at, QPointF(size.width(), size.height()));
}

void RecordingPrinter::doNewPage()
{
    add(Kind::NewPage);
    ++page;
}

QList<RecordingPrinter::Call> RecordingPrinter::of(Kind kind) const
{
    QList<Call> out;
    for (const Call& c : calls)
        if (c.kind == kind) out.append(c);
    return out;
}

QStringList RecordingPrinter::textLines() const
{
    QStringList out;
    for (const Call& c : calls)
        if (c.kind == Kind::Text)
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(c.page)
                       .arg(c.a.x(), 0, 'g', 10)
                       .arg(c.a.y(), 0, 'g', 10)
                       .arg(c.text);
    return out;
}

}  // namespace vesk::print
