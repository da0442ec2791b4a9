/*
 * Keeps a text document and a plain string copy of it in step: append, removeRange and clear
 * change both, so searches run on the string while the document is what the view shows. Text
 * enters only at the end, filtered by plainText, and leaves only through removeRange. Removal and
 * colouring clamp their ranges through select. The limit functions trim from position 1, so the
 * first character stays. A Batch wraps the edits made while it lives in one edit block of the
 * document.
 */
#include "links/ClusterPane.h"

#include <QFont>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace vesk::cluster {

QString plainText(const QString& received)
{
    QString out;
    out.reserve(received.size());
    for (QChar c : received) {
        const char16_t u = c.unicode();
        // Keeps the line feed and printable characters; drops the other C0 controls, DEL, the
        // range 0x80 to 0x9F and the Unicode line and paragraph separators, so the only break a
        // received line can add is its line feed. Example: "a\tb\r\n" gives "ab\n".
        if (u == u'\n' || (u >= 0x20 && u != 0x7F && !(u >= 0x80 && u < 0xA0) && u != 0x2028 && u != 0x2029)) out += c;
    }
    return out;
}

ClusterPane::ClusterPane(QObject* parent, int limit) : QObject(parent), doc_(new QTextDocument(this)), limit_(limit)
{
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSizeF(8.25);
    f.setBold(true);
    doc_->setDefaultFont(f);
    doc_->setUndoRedoEnabled(false);
}

ClusterPane::Batch::Batch(ClusterPane* pane) : cursor_(pane->document()) { cursor_.beginEditBlock(); }

ClusterPane::Batch::~Batch() { cursor_.endEditBlock(); }

void ClusterPane::append(const QString& text)
{
    const QString plain = plainText(text);
    if (plain.isEmpty()) return;
    QTextCursor c(doc_);
    c.movePosition(QTextCursor::End);
    // A blank format, so appended text does not take on a colour that colour() put on the
    // characters before it.
    c.setCharFormat(QTextCharFormat());
    c.insertText(plain);  // "\n" becomes a paragraph break: one character
    text_ += plain;
}

std::optional<QTextCursor> ClusterPane::select(int& pos, int& len) const
{
    // Both values are clamped to the pane: with length 10, pos 8 and len 5 give pos 8 and len 2;
    // pos -3 becomes 0.
    pos = qBound(0, pos, length());
    len = qBound(0, len, length() - pos);
    if (len == 0) return std::nullopt;
    QTextCursor c(doc_);
    c.setPosition(pos);
    c.setPosition(pos + len, QTextCursor::KeepAnchor);
    return c;
}

void ClusterPane::removeRange(int pos, int len)
{
    std::optional<QTextCursor> c = select(pos, len);
    if (!c) return;
    c->removeSelectedText();
    text_.remove(pos, len);
}

void ClusterPane::colour(int pos, int len, const QColor& colour)
{
    std::optional<QTextCursor> c = select(pos, len);
    if (!c) return;
    QTextCharFormat f;
    f.setForeground(colour);
    c->mergeCharFormat(f);
}

QColor ClusterPane::colourAt(int pos) const
{
    QTextCursor c(doc_);
    // A cursor's format is that of the character before it, hence pos + 1 to read the character at
    // pos.
    c.setPosition(qBound(0, pos + 1, length()));
    const QBrush b = c.charFormat().foreground();
    return b.style() == Qt::NoBrush ? QColor() : b.color();
}

int ClusterPane::indexOfNoCase(const QString& needle, int from) const
{
    if (needle.isEmpty()) return -1;
    return int(text_.indexOf(needle, from, Qt::CaseInsensitive));
}

void ClusterPane::applyLimit()
{
    // Removes one kTrim run only, so a pane far over its limit can stay over it; trimToLimit
    // removes as many runs as needed.
    if (length() > limit_) removeRange(1, kTrim);
}

int ClusterPane::trimToLimit()
{
    if (length() <= limit_) return 0;
    // The excess is rounded up to whole kTrim runs: length 35001 over limit 32000 is an excess of
    // 3001, (3001 + 1999) / 2000 = 2 runs, so 4000 characters go.
    const int n = (length() - limit_ + kTrim - 1) / kTrim * kTrim;
    removeRange(1, n);
    return n;
}

void ClusterPane::clear()
{
    doc_->clear();
    text_.clear();
}

}  // namespace vesk::cluster
