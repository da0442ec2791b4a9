#include "platform/help/Help.h"

#include <QDialog>
#include <QFile>
#include <QTextBlock>
#include <QTextBrowser>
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

void HelpBrowser::showHelp(QWidget* parent, int context)
{
    auto* dlg = new QDialog(parent);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowTitle(QStringLiteral("Vesk - Help"));
    auto* browser = new QTextBrowser(dlg);
    auto* layout = new QVBoxLayout(dlg);
    layout->addWidget(browser);
    QFile f(helpFile());
    if (f.open(QIODevice::ReadOnly)) browser->setHtml(QString::fromUtf8(f.readAll()));
    browser->scrollToAnchor(QString::number(context));
    dlg->resize(600, 450);
    dlg->show();
}

}  // namespace vesk
