#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

namespace vesk::convers {

// A received line and where it goes: personal lines ("<*call*>") to the
// personal pane, the rest to the channel pane. The first `header`
// characters are the sender's header (0: the line has none).
struct Line {
    bool personal = false;
    QString text;  // with its line end
    int header = 0;
};

// Where one line goes, by its own first characters.
Line route(const QString& line);

// Cuts the bytes of the server into lines: a line ends with LF; a partial
// line waits for the rest. As in the cluster windows, a line keeps its first
// kMaxLine characters and the rest of it, up to its LF, is dropped: no line
// the server sends grows a pane's paragraph or the waiting part without end.
class LineSplitter {
public:
    static constexpr int kMaxLine = 2000;
    QList<Line> take(const QByteArray& bytes);
    const QByteArray& pending() const { return partial_; }

private:
    QByteArray partial_;
    bool cut_ = false;  // the waiting line was cut: its rest goes
};

// The panes and the input line in twips, in a client area w x h twips.
struct Layout {
    QRect channel, personal, input;
};
constexpr int kInputHeight = 634;
constexpr int kGap = 25;
constexpr int kMinPane = 500;
Layout layout(int w, int h, bool personalShown);

// The boundary between the panes follows a mouse move at y twips. last is the
// position of the move before (0 at first); leftOnly: the left button, alone,
// is held. False when the panes kept their heights.
bool drag(Layout& l, int& last, int y, bool leftOnly);

}  // namespace vesk::convers
