#include "platform/help/Help.h"

#include <QDialog>
#include <QFile>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace vesk {

HelpContents helpContents(const QString& html)
{
    HelpContents c;
    QTextDocument doc;
    doc.setHtml(html);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b.blockFormat().headingLevel() > 0) c.headings << b.text().trimmed();
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            c.anchors << f.anchorNames();
            const QString href = f.anchorHref();
            if (href.startsWith(u'#')) c.links << href.mid(1);
        }
    }
    return c;
}

namespace {

// Where the anchor of that name starts in the document (0 when there is none).
int anchorPosition(const QTextDocument* doc, const QString& name)
{
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorNames().contains(name)) return it.fragment().position();
    return 0;
}

}  // namespace

void HelpBrowser::showHelp(QWidget* parent, int context)
{
    auto* dlg = new QDialog(parent);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowTitle(QStringLiteral("Vesk - Help"));
    auto* browser = new QTextBrowser(dlg);
    browser->setObjectName(QStringLiteral("HelpText"));
    browser->setAccessibleName(QStringLiteral("Help"));
    // The arrows move a caret through the text, so that a screen reader
    // reads it line by line; the view follows the caret.
    browser->setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
    auto* layout = new QVBoxLayout(dlg);
    layout->addWidget(browser);
    QFile f(helpFile());
    if (f.open(QIODevice::ReadOnly)) browser->setHtml(QString::fromUtf8(f.readAll()));
    // The caret starts at the topic, where the view shows it.
    QTextCursor caret(browser->document());
    caret.setPosition(anchorPosition(browser->document(), QString::number(context)));
    browser->setTextCursor(caret);
    browser->scrollToAnchor(QString::number(context));
    dlg->resize(600, 450);
    dlg->show();
}

}  // namespace vesk
