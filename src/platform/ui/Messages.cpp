#include "platform/ui/Messages.h"

#include "platform/db/CommandRead.h"
#include "platform/ui/ModalScope.h"
#include "platform/ui/WindowRegistry.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <QWindow>
#include <cstdlib>

namespace vesk::ui {

namespace {

MessageService* service = nullptr;
// Texts shown by the command that runs; the depth of the command scopes.
QSet<QString> shownInCommand;
int commandDepth = 0;
// Room a title bar takes beside its title: icon, buttons and margins.
constexpr int kTitleBarRoom = 160;
std::function<void(QWidget*)> modalHandler;
std::function<void()> endHandler;

QMessageBox::Icon qtIcon(Icon i)
{
    switch (i) {
    case Icon::Critical: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Exclamation: return QMessageBox::Warning;
    case Icon::Information: return QMessageBox::Information;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

Answer realBox(const QString& text, Buttons buttons, Icon icon, const QString& title)
{
    // Centred over the window that asks, and kept in front of it.
    QMessageBox box(qtIcon(icon), title, text, QMessageBox::NoButton, modalOwner(nullptr));
    // Wide enough for its title beside the window manager's buttons.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int titleWidth = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(title);
        grid->addItem(new QSpacerItem(titleWidth + kTitleBarRoom, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    switch (buttons) {
    case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case Buttons::YesNoCancel: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    case Buttons::RetryCancel: box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel); break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    case QMessageBox::Retry: return Answer::Retry;
    default: return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
    }
}

Answer firstButton(Buttons b)
{
    switch (b) {
    case Buttons::YesNo:
    case Buttons::YesNoCancel: return Answer::Yes;
    case Buttons::RetryCancel: return Answer::Retry;
    default: return Answer::Ok;
    }
}

}  // namespace

CommandScope::CommandScope()
{
    if (commandDepth++ == 0) shownInCommand.clear();
}

CommandScope::~CommandScope()
{
    if (--commandDepth == 0) shownInCommand.clear();
}

Answer msgBox(const QString& text, Buttons buttons, Icon icon, const QString& title)
{
    if (buttons == Buttons::Ok && commandDepth > 0) {
        if (shownInCommand.contains(text)) return Answer::Ok;
        shownInCommand.insert(text);
    }
    const QString t = title.isEmpty() ? QStringLiteral("Vesk") : title;
    const ModalScope running;
    const db::ReadPause pause;  // other programs write while the operator reads
    return service ? service->show(text, buttons, icon, t) : realBox(text, buttons, icon, t);
}

void setMessageService(MessageService* s) { service = s; }

Answer ScriptedMessages::show(const QString& text, Buttons buttons, Icon icon, const QString& title)
{
    shown.append({text, buttons, icon, title});
    return script.isEmpty() ? firstButton(buttons) : script.takeFirst();
}

QStringList ScriptedMessages::texts() const
{
    QStringList out;
    for (const Shown& s : shown) out << s.text;
    return out;
}

namespace {

void bringToFront(QWidget* window)
{
    if (!window) return;
    window->raise();
    window->activateWindow();
}

}  // namespace

bool frontIfRunning(QWidget* window)
{
    if (!window || !runsModally(window)) return false;
    bringToFront(window);
    return true;
}

bool frontIfRunning(const QString& kind)
{
    if (!runsModally(kind)) return false;
    bringToFront(runningOfKind(kind));
    return true;
}

QWidget* sharedToRun(const QString& kind)
{
    return frontIfRunning(kind) ? nullptr : WindowRegistry::instance().shared(kind);
}

bool showModal(QWidget* window, const QString& kind)
{
    if (!window || frontIfRunning(window)) return false;
    const QString known = WindowRegistry::instance().kindOf(window);
    const QString runsAs = known.isEmpty() ? kind : known;
    if (frontIfRunning(runsAs)) return false;
    QWidget* owner = modalOwner(window);
    const ModalScope running(window, runsAs);
    const db::ReadPause pause;
    if (modalHandler) {
        modalHandler(window);
        return true;
    }
    QPointer<QWidget> w(window);
    // Modality takes hold as a window is shown: one on the screen already
    // is shown again, where it was.
    if (window->isVisible()) window->hide();
    window->setWindowModality(Qt::ApplicationModal);
    // Never left minimized, where the operator could not reach it.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    // A window of its own stays above the window it belongs to, as long as it
    // runs: the window manager keeps a dialog over the window it is transient
    // for. Its type and native window stay as they are.
    QPointer<QWindow> ownedBefore;
    const bool owned = owner && !window->parentWidget();
    if (owned) {
        window->createWinId();
        ownedBefore = window->windowHandle()->transientParent();
        window->windowHandle()->setTransientParent(owner->windowHandle());
    }
    window->show();
    QEventLoop loop;
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    while (w && w->isVisible()) loop.processEvents(QEventLoop::WaitForMoreEvents);
    if (!w) return true;
    w->setWindowModality(Qt::NonModal);
    if (owned && w->windowHandle()) w->windowHandle()->setTransientParent(ownedBefore);
    return true;
}

void setModalHandler(std::function<void(QWidget*)> handler) { modalHandler = std::move(handler); }

void endProgram()
{
    if (endHandler) {
        endHandler();
        return;
    }
    std::exit(1);
}

void setEndProgramHandler(std::function<void()> handler) { endHandler = std::move(handler); }

WaitCursor::WaitCursor()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::restoreOverrideCursor();
}

}  // namespace vesk::ui
