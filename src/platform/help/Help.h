#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace vesk {

// Shows the help file at a help context. The help file VESK.HLP is HTML with
// an anchor named after each context number.
class HelpService {
public:
    virtual ~HelpService() = default;
    void setHelpFile(const QString& path) { helpFile_ = path; }
    QString helpFile() const { return helpFile_; }
    virtual void showHelp(QWidget* parent, int context) = 0;

private:
    QString helpFile_;
};

class HelpBrowser : public HelpService {
public:
    void showHelp(QWidget* parent, int context) override;
};

// What the help window finds in a help file: the anchors pages start at, the
// headings, and the targets of the links between pages ("#20" gives "20").
struct HelpContents {
    QStringList anchors, headings, links;
};
HelpContents helpContents(const QString& html);

// For tests: remembers what was asked.
class RecordingHelp : public HelpService {
public:
    void showHelp(QWidget*, int context) override { shown << context; }
    QList<int> shown;
};

}  // namespace vesk
