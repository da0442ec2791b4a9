#include "contest/CheckCallContest.h"

#include "common/Routines.h"
#include "common/SharedState.h"
#include "contest/ContestKinds.h"
#include "contest/ContestQsoRecord.h"
#include "platform/ui/Guard.h"
#include "platform/ui/StatusHints.h"
#include "platform/ui/WindowRegistry.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace vesk {

namespace {
const QString kSection = QStringLiteral("CheckCall");
}

QPoint dragTarget(const QPoint& windowPos, const QPoint& pressedAt, const QPoint& pointerAt)
{
    return windowPos + (pointerAt - pressedAt);
}

CheckCallContest::CheckCallContest(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("CheckCallContest"));
    setWindowTitle(QStringLiteral("Check call"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    Panel3D1 = new QFrame(this);
    Panel3D1->setObjectName(QStringLiteral("Panel3D1"));
    Panel3D1->setFrameShape(QFrame::Panel);
    Panel3D1->setFrameShadow(QFrame::Raised);
    Panel3D1->setLineWidth(2);
    auto* grid = new QGridLayout(Panel3D1);
    CallContest = new QLineEdit;
    CallContest->setObjectName(QStringLiteral("CallContest"));
    auto* label = new QLabel(QStringLiteral("Call"));
    label->setObjectName(QStringLiteral("lblCallContest"));
    label->setBuddy(CallContest);
    cmCheck = new QPushButton(QStringLiteral("Check"));
    cmCheck->setObjectName(QStringLiteral("cmCheck"));
    Status = new QLabel;
    Status->setObjectName(QStringLiteral("Status"));
    Status->setFrameShape(QFrame::StyledPanel);
    Status->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Doppio (99999)")) + 8);
    cmOk = new QPushButton(QStringLiteral("Ok"));
    cmOk->setObjectName(QStringLiteral("cmOk"));
    cmCancel = new QPushButton(QStringLiteral("Cancel"));
    cmCancel->setObjectName(QStringLiteral("cmCancel"));
    grid->addWidget(label, 0, 0);
    grid->addWidget(CallContest, 0, 1);
    grid->addWidget(cmCheck, 0, 2);
    grid->addWidget(Status, 1, 1);
    grid->addWidget(cmOk, 2, 1);
    grid->addWidget(cmCancel, 2, 2);
    outer->addWidget(Panel3D1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    outer->addWidget(StatusBar1);

    InstallUpperKey(CallContest);
    hints = new ui::StatusHints(this, [this](const QString& h) {
        if (h.isEmpty()) StatusBar1->clearMessage();
        else StatusBar1->showMessage(h);
    });
    hints->add(cmCheck, QStringLiteral("Controlla call doppi"));
    hints->add(cmOk, QStringLiteral("Inserisce il Call nel Contest"));
    hints->add(cmCancel, QStringLiteral("Chiude il check call"));
    hints->add(Panel3D1, QString());
    Panel3D1->installEventFilter(this);

    ui::connectGuarded(cmCheck, &QPushButton::clicked, this, [this] { Check(); });
    connect(CallContest, &QLineEdit::returnPressed, cmCheck, &QPushButton::click);
    connect(cmOk, &QPushButton::clicked, this, &QWidget::close);
    connect(cmCancel, &QPushButton::clicked, this, &QWidget::close);

    resize(sizeHint());
    LoadWindowPos(this, kSection);
}

void CheckCallContest::takeContest()
{
    date_ = ContestDate;
    band_ = ContestBanda;
}

void CheckCallContest::Check()
{
    const auto serial = contest::duplicateSerial(*MainDatabase, date_, band_, CallContest->text(), std::nullopt);
    Status->setText(serial ? QStringLiteral("Doppio (") + QString::number(*serial) + QStringLiteral(")")
                           : QStringLiteral("OK"));
}

bool CheckCallContest::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != Panel3D1) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        pressedAt_ = static_cast<QMouseEvent*>(event)->position().toPoint();
        dragging_ = true;
        break;
    case QEvent::MouseMove:
        if (dragging_) move(dragTarget(pos(), pressedAt_, static_cast<QMouseEvent*>(event)->position().toPoint()));
        break;
    case QEvent::MouseButtonRelease: dragging_ = false; break;
    default: break;
    }
    return false;
}

// Escape closes the window, as Cancel does.
void CheckCallContest::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CheckCallContest::closeEvent(QCloseEvent* event)
{
    SaveWindowPos(this, kSection);
    event->accept();
}

void registerCheckCallContest()
{
    ui::WindowRegistry::instance().registerKind(kinds::CheckCallContest, [] { return new CheckCallContest; });
}

}  // namespace vesk
