#include "links/SpotDialog.h"

#include "common/Routines.h"
#include "platform/ui/Guard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vesk {

namespace {

// Room a title bar takes beside its title: icon, buttons and margins.
constexpr int kTitleBarRoom = 160;

}  // namespace

QString spotCommand(const QString& frequenza, const QString& call, const QString& note)
{
    if (IsBlank(call) || IsBlank(frequenza)) return QString();
    QString tag = QStringLiteral("DX ") + frequenza + u' ' + call;
    if (!IsBlank(note)) tag += u' ' + note.trimmed();
    return tag;
}

SpotDialog::SpotDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DX"));
    setWindowTitle(QStringLiteral("DX announcement"));
    auto* grid = new QGridLayout(this);
    auto field = [&](const QString& name, const QString& caption, int row) {
        auto* box = new QLineEdit(this);
        box->setObjectName(name);
        auto* label = new QLabel(caption, this);
        label->setBuddy(box);
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
        return box;
    };
    Frequenza = field(QStringLiteral("Frequenza"), QStringLiteral("&Frequenza"), 0);
    CallQso = field(QStringLiteral("CallQso"), QStringLiteral("&Call"), 1);
    Note = field(QStringLiteral("Note"), QStringLiteral("&Note"), 2);
    Frequenza->setMaxLength(20);
    CallQso->setMaxLength(20);
    Note->setMaxLength(60);
    InstallNumericKey(Frequenza);
    InstallUpperKey(CallQso);

    cmInvia = new QPushButton(QStringLiteral("&Invia"), this);
    cmInvia->setObjectName(QStringLiteral("cmInvia"));
    cmCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmCancel->setObjectName(QStringLiteral("cmCancel"));
    for (QPushButton* b : {cmInvia, cmCancel}) b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmInvia);
    buttons->addWidget(cmCancel);
    grid->addLayout(buttons, 3, 0, 1, 2);

    // Wide enough for its title beside the window manager's buttons.
    setMinimumWidth(QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(windowTitle()) +
                    kTitleBarRoom);

    ui::connectGuarded(cmInvia, &QPushButton::clicked, this, [this] { invia(); });
    ui::connectGuarded(cmCancel, &QPushButton::clicked, this, [this] {
        tag_ = QStringLiteral("CANCEL");
        hide();
    });
}

void SpotDialog::invia()
{
    const QString tag = spotCommand(Frequenza->text(), CallQso->text(), Note->text());
    if (tag.isEmpty()) return;
    tag_ = tag;
    hide();
}

void SpotDialog::closeEvent(QCloseEvent* event)
{
    // Closed from the frame: no command, no "CANCEL".
    event->ignore();
    hide();
}

void SpotDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape is the cancel key; Enter does nothing.
    if (event->key() == Qt::Key_Escape) {
        cmCancel->click();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    QDialog::keyPressEvent(event);
}

}  // namespace vesk
