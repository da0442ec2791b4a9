#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QTextCursor>
#include <optional>

class QTextDocument;

namespace vesk::cluster {

// The received-text pane of a cluster window: a text document that only grows
// at its end, as plain text, and is kept near its limit (kLimit characters
// unless told otherwise). A line break counts as one character. Positions
// count from 0.
class ClusterPane : public QObject {
    Q_OBJECT
public:
    static constexpr int kLimit = 32000;
    static constexpr int kTrim = 2000;

    // Changes made while a batch is open are laid out once, as it closes,
    // instead of once each.
    class Batch {
    public:
        explicit Batch(ClusterPane* pane);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        QTextCursor cursor_;
    };

    explicit ClusterPane(QObject* parent = nullptr, int limit = kLimit);
    QTextDocument* document() const { return doc_; }
    int limit() const { return limit_; }

    int length() const { return int(text_.size()); }
    const QString& text() const { return text_; }
    // Adds text at the end, whatever is selected; "\n" is a line break and
    // every other control character is dropped.
    void append(const QString& text);
    void removeRange(int pos, int len);
    void colour(int pos, int len, const QColor& colour);
    QColor colourAt(int pos) const;
    int indexOfNoCase(const QString& needle, int from = 0) const;
    bool contains(const QString& needle) const { return indexOfNoCase(needle) >= 0; }
    // Over the limit: the characters after the first are removed (kTrim of them).
    void applyLimit();
    // Over the limit: as many kTrim runs after the first character as bring
    // the pane back within it. The number of characters removed.
    int trimToLimit();
    void clear();

private:
    // The characters pos..pos+len, both kept within the pane; none when empty.
    std::optional<QTextCursor> select(int& pos, int& len) const;

    QTextDocument* doc_;
    int limit_;
    QString text_;  // what the document holds, for searching
};

// The text a received line may put into the pane: control characters other
// than the line break are left out.
QString plainText(const QString& received);

}  // namespace vesk::cluster
