#include "platform/help/Help.h"

#include <QDialog>
#include <QFile>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace vesk {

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
