#include "links/CommandMenu.h"

#include "platform/link/Ansi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vesk::cluster {

namespace {

class Reader {
public:
    explicit Reader(const QString& text) : s_(text) {}

    bool atEnd() const { return pos_ >= s_.size(); }
    // Only blanks and line ends (or a DOS end-of-file mark) are left.
    bool onlyBlanksLeft() const
    {
        for (qsizetype i = pos_; i < s_.size(); ++i) {
            const QChar c = s_.at(i);
            if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != QChar(0x1A)) return false;
        }
        return true;
    }

    // One field; false at the end of the file.
    bool field(QString& out)
    {
        if (atEnd()) return false;
        while (pos_ < s_.size() && (s_.at(pos_) == u' ' || s_.at(pos_) == u'\t')) ++pos_;
        out.clear();
        if (pos_ < s_.size() && s_.at(pos_) == u'"') {
            const qsizetype close = s_.indexOf(u'"', pos_ + 1);
            const qsizetype end = close < 0 ? s_.size() : close;
            out = s_.mid(pos_ + 1, end - pos_ - 1);
            pos_ = close < 0 ? s_.size() : close + 1;
            while (pos_ < s_.size() && s_.at(pos_) != u',' && s_.at(pos_) != u'\r' && s_.at(pos_) != u'\n') ++pos_;
        } else {
            const qsizetype start = pos_;
            while (pos_ < s_.size() && s_.at(pos_) != u',' && s_.at(pos_) != u'\r' && s_.at(pos_) != u'\n') ++pos_;
            out = s_.mid(start, pos_ - start);
            while (out.endsWith(u' ') || out.endsWith(u'\t')) out.chop(1);
        }
        skipDelimiter();
        return true;
    }

private:
    void skipDelimiter()
    {
        if (pos_ >= s_.size()) return;
        if (s_.at(pos_) == u',') {
            ++pos_;
        } else if (s_.at(pos_) == u'\r') {
            ++pos_;
            if (pos_ < s_.size() && s_.at(pos_) == u'\n') ++pos_;
        } else if (s_.at(pos_) == u'\n') {
            ++pos_;
        }
    }

    QString s_;
    qsizetype pos_ = 0;
};

}  // namespace

CommandMenu CommandMenu::parse(const QByteArray& content)
{
    CommandMenu menu;
    Reader r(link::fromAnsi(content));
    while (!r.onlyBlanksLeft() && menu.entries.size() < kMaxEntries) {
        Entry e;
        if (!r.field(e.caption) || !r.field(e.command)) {
            menu.ok = false;
            break;
        }
        menu.entries << e;
    }
    return menu;
}

CommandMenu CommandMenu::read(const QString& folder, const QString& name)
{
    const QString path = findInFolder(folder, name);
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        CommandMenu none;
        none.ok = false;
        none.found = false;
        return none;
    }
    // An operator's menu file is small; a huge one is read only in part.
    return parse(f.read(64 * 1024));
}

QString findInFolder(const QString& folder, const QString& name)
{
    if (folder.isEmpty()) return QString();
    QString rel = name;
    rel.replace(u'\\', u'/');
    const QStringList parts = rel.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty() || rel.startsWith(u'/')) return QString();
    QDir dir(folder);
    QString path;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        if (part == QLatin1String(".") || part == QLatin1String("..") || part.contains(QChar(0))) return QString();
        const bool last = i + 1 == parts.size();
        QString found;
        if (QFileInfo::exists(dir.filePath(part))) {
            found = part;
        } else {
            const QStringList entries =
                dir.entryList(last ? QDir::Files : QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
            for (const QString& e : entries)
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    found = e;
                    break;
                }
        }
        if (found.isEmpty()) return QString();
        path = dir.filePath(found);
        if (!last) dir.setPath(path);
    }
    return QFileInfo(path).isFile() ? path : QString();
}

}  // namespace vesk::cluster
