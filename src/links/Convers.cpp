#include "links/Convers.h"

#include "platform/link/Ansi.h"

namespace vesk::convers {

Line route(const QString& text)
{
    Line l;
    l.text = text;
    if (text.startsWith(QLatin1String("<*"))) {
        l.personal = true;
        const qsizetype end = text.indexOf(QLatin1String("*>"));
        if (end >= 0) l.header = int(end + 2);
    } else if (text.startsWith(u'<')) {
        const qsizetype end = text.indexOf(u'>');
        if (end >= 0) l.header = int(end + 1);
    }
    return l;
}

QList<Line> LineSplitter::take(const QByteArray& bytes)
{
    QList<Line> out;
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', from);
        const qsizetype end = lf < 0 ? bytes.size() : lf;
        if (!cut_) {
            const qsizetype room = kMaxLine - partial_.size();
            cut_ = end - from > room;
            partial_.append(bytes.constData() + from, qMin(end - from, room));
        }
        if (lf < 0) break;
        partial_ += '\n';
        out << route(link::fromAnsi(partial_));
        partial_.clear();
        cut_ = false;
        from = lf + 1;
    }
    return out;
}

Layout layout(int w, int h, bool personalShown)
{
    Layout l;
    const int panes = h - kInputHeight - 1;  // H - 635
    if (personalShown) {
        const int half = panes / 2;
        l.channel = QRect(0, 0, w, half - kGap);
        l.personal = QRect(0, half, w, half - kGap);
    } else {
        l.channel = QRect(0, 0, w, panes);
        // Hidden where it would show again.
        l.personal = QRect(0, panes / 2, w, panes / 2 - kGap);
    }
    l.input = QRect(0, h - kInputHeight, w, kInputHeight);
    return l;
}

bool drag(Layout& l, int& last, int y, bool leftOnly)
{
    if (last == 0) last = y;
    if (!leftOnly) return false;
    const int d = y - last;
    const bool moved = (l.personal.height() > kMinPane && y > last) || (l.channel.height() > kMinPane && y < last);
    if (moved) {
        l.channel.setHeight(l.channel.height() + d);
        l.personal.setTop(l.personal.top() + d);  // the bottom stays
    }
    last = y;
    return moved;
}

}  // namespace vesk::convers
