#include "links/WWConv.h"

#include "common/Routines.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "links/CommandMenu.h"
#include "links/LinkSupport.h"
#include "platform/diag/Diagnostics.h"
#include "platform/link/Ansi.h"
#include "platform/link/Link.h"
#include "platform/ui/Guard.h"
#include "platform/ui/RepaintPacer.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextDocument>
#include <QTimer>

namespace vesk {

namespace {

// Convers servers listen here when the address names no port.
constexpr quint16 kConversPort = 3600;
const QColor kHeader(128, 0, 0);
const QColor kText(0, 0, 0);
constexpr int kRepaintMs = 100;

// A plain-text view: a line added is laid out when it comes into sight, not
// as it arrives.
QPlainTextEdit* paneView(QWidget* parent, cluster::ClusterPane* pane, const QString& name, const QString& accessible)
{
    pane->document()->setDocumentLayout(new QPlainTextDocumentLayout(pane->document()));
    auto* e = new QPlainTextEdit(parent);
    e->setObjectName(name);
    e->setAccessibleName(accessible);
    e->setReadOnly(true);
    e->setUndoRedoEnabled(false);
    e->setDocument(pane->document());
    // A burst of lines paints the pane a few times a second, not once per line.
    auto* pacer = new ui::RepaintPacer(e, kRepaintMs);
    QObject::connect(pane->document(), &QTextDocument::contentsChanged, pacer, &ui::RepaintPacer::changed);
    return e;
}

QRect toPixels(const QRect& twips)
{
    return QRect(twips.x() / kTwipsPerPixel, twips.y() / kTwipsPerPixel, qMax(0, twips.width() / kTwipsPerPixel),
                 qMax(0, twips.height() / kTwipsPerPixel));
}

}  // namespace

WWConv::WWConv(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("WWConv"));
    setWindowTitle(QStringLiteral("WWConv (telnet)"));
    resize(560, 420);
    channel_ = new cluster::ClusterPane(this);
    personal_ = new cluster::ClusterPane(this, kPersonalLimit);

    // The panes lie on a surface of their own: the gap between them is the
    // boundary the operator drags.
    surface_ = new QWidget(this);
    surface_->setObjectName(QStringLiteral("Surface"));
    surface_->setMouseTracking(true);
    surface_->setCursor(Qt::SplitVCursor);
    surface_->installEventFilter(this);
    setCentralWidget(surface_);
    Received = paneView(surface_, channel_, QStringLiteral("Received"), QStringLiteral("Canale"));
    ReceivedPersonal =
        paneView(surface_, personal_, QStringLiteral("ReceivedPersonal"), QStringLiteral("Messaggi personali"));
    for (QPlainTextEdit* e : {Received, ReceivedPersonal}) e->viewport()->setCursor(Qt::IBeamCursor);
    inputRow_ = new QWidget(surface_);
    inputRow_->setCursor(Qt::ArrowCursor);
    auto* row = new QHBoxLayout(inputRow_);
    row->setContentsMargins(2, 0, 2, 0);
    auto* label = new QLabel(QStringLiteral("&Invia:"), inputRow_);
    Sended = new QLineEdit(inputRow_);
    Sended->setObjectName(QStringLiteral("Sended"));
    label->setBuddy(Sended);
    Sended->setAccessibleName(QStringLiteral("Invia"));  // the label's word, without its colon
    row->addWidget(label);
    row->addWidget(Sended, 1);
    Sended->installEventFilter(this);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));

    cmCM = menuBar()->addMenu(QStringLiteral("&Menu configurabile"));
    cmCM->setObjectName(QStringLiteral("cmCM"));
    CMI << cmCM->addAction(QString());
    CMI[0]->setObjectName(QStringLiteral("CMI0"));
    ui::connectGuarded(CMI[0], &QAction::triggered, this, [this] { commandItem(0); });
    CMO = menuBar()->addMenu(QStringLiteral("&Opzioni"));
    CMO->setObjectName(QStringLiteral("CMO"));
    cmMessaggiPersonali = CMO->addAction(QStringLiteral("&Messaggi personali"));
    cmMessaggiPersonali->setObjectName(QStringLiteral("cmMessaggiPersonali"));
    cmMessaggiPersonali->setCheckable(true);
    cmMessaggiPersonali->setChecked(true);
    ui::connectGuarded(cmMessaggiPersonali, &QAction::toggled, this, [this](bool shown) {
        ReceivedPersonal->setVisible(shown);
        relayout();
    });
    commands_ = QStringList(cluster::CommandMenu::kSlots, QString());

    tcp_ = new link::TcpLink(this);
    ui::connectGuarded(tcp_, &link::Link::received, this, [this](const QByteArray& bytes) { receive(bytes); });
    partialTimer_ = new QTimer(this);
    partialTimer_->setSingleShot(true);
    partialTimer_->setInterval(kPartialMs);
    connect(partialTimer_, &QTimer::timeout, this, &WWConv::showPartialLine);
    connect(tcp_, &link::TcpLink::failed, this, [this](const QString& text) { statusBar()->showMessage(text); });
    // The server hung up: the window goes too.
    connect(tcp_, &link::Link::closed, this, [this] { QTimer::singleShot(0, this, &QWidget::close); });

    LoadWindowPos(this, QStringLiteral("WWConv"));
    relayout();
    loadMenu();
}

WWConv::~WWConv()
{
    // The panes' documents go with the panes; the edits must let go first.
    Received->setDocument(nullptr);
    ReceivedPersonal->setDocument(nullptr);
}

void WWConv::loadMenu()
{
    const cluster::CommandMenu menu = cluster::CommandMenu::read(ProgramFolder, QStringLiteral("wwconv.mnu"));
    links::fillCommandItems(menu, cmCM, CMI, commands_, [this](int i) { commandItem(i); });
    // Without its menu the window stays unconnected.
    if (!menu.ok) {
        qCInfo(lcLinks) << "wwconv.mnu" << (menu.found ? "ends inside an entry" : "not found");
        return;
    }
    tcp_->connectTo(link::parseHostPort(links::stationField(QStringLiteral("TelnetWWConv")), kConversPort));
}

void WWConv::send(const QString& text)
{
    if (!tcp_->isOpen()) {
        statusBar()->showMessage(QStringLiteral("Non connesso al server convers: il testo non è stato inviato"));
        return;
    }
    tcp_->write(link::toAnsi(text));
    channel_->append(text);
    settle(true, false);
}

void WWConv::commandItem(int i)
{
    const QString command = commands_.value(i);
    if (command.contains(u'#')) {
        Sended->setText(command);
        Sended->setFocus();
        return;
    }
    send(command + QStringLiteral("\r\n"));
}

void WWConv::receive(const QByteArray& bytes)
{
    const QList<convers::Line> lines = lines_.take(bytes);
    bool toChannel = false, toPersonal = false;
    {
        const cluster::ClusterPane::Batch channel(channel_), personal(personal_);
        for (const convers::Line& l : lines) {
            show(l, true);
            (l.personal ? toPersonal : toChannel) = true;
        }
    }
    settle(toChannel, toPersonal);
    if (lines_.pending().isEmpty()) partialTimer_->stop();
    else partialTimer_->start();
}

void WWConv::showPartialLine()
{
    if (lines_.pending().isEmpty()) return;
    const convers::Line line = convers::route(link::fromAnsi(lines_.pending()));
    show(line, false);
    settle(!line.personal, line.personal);
}

// After new lines: each pane within its limit, the last lines in view of
// those that got some (a pane the operator scrolled back stays put).
void WWConv::settle(bool channel, bool personal)
{
    channel_->trimToLimit();
    personal_->trimToLimit();
    if (shownPane_) shownEnd_ = shownPane_->length();
    if (channel) Received->ensureCursorVisible();
    if (personal) ReceivedPersonal->ensureCursorVisible();
}

// Adds what the pane does not show yet of the line: a line shown in part
// goes on from there, and its header is coloured whole while nothing came
// between its parts.
void WWConv::show(const convers::Line& l, bool complete)
{
    cluster::ClusterPane* pane = l.personal ? personal_ : channel_;
    if (shownPane_ != pane) shownChars_ = 0;
    const bool joined = shownChars_ > 0 && pane->length() == shownEnd_;
    const QString text = cluster::plainText(l.text);
    const int start = pane->length();
    pane->append(text.mid(shownChars_));
    const int added = pane->length() - start;
    if (l.header > 0) {
        const int from = joined ? start - shownChars_ : start;
        const int offset = joined ? 0 : shownChars_;  // of `from` in the line
        const int len = pane->length() - from;
        const int header = qBound(0, int(cluster::plainText(l.text.left(l.header)).size()) - offset, len);
        pane->colour(from, header, kHeader);
        pane->colour(from + header, len - header, kText);
    }
    shownPane_ = complete ? nullptr : pane;
    shownChars_ = complete ? 0 : shownChars_ + added;
}

void WWConv::relayout()
{
    if (isMinimized()) return;
    layout_ = convers::layout(surface_->width() * kTwipsPerPixel, surface_->height() * kTwipsPerPixel,
                              cmMessaggiPersonali->isChecked());
    applyLayout();
}

void WWConv::applyLayout()
{
    Received->setGeometry(toPixels(layout_.channel));
    ReceivedPersonal->setGeometry(toPixels(layout_.personal));
    inputRow_->setGeometry(toPixels(layout_.input));
}

bool WWConv::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Sended && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ui::guarded([this] { send(Sended->text() + QStringLiteral("\r\n")); });
            Sended->clear();
            return true;
        }
    } else if (watched == surface_) {
        if (event->type() == QEvent::Resize) {
            relayout();
        } else if (event->type() == QEvent::MouseMove) {
            const auto* m = static_cast<QMouseEvent*>(event);
            const int y = int(m->position().y()) * kTwipsPerPixel;
            if (convers::drag(layout_, lastY_, y, m->buttons() == Qt::LeftButton)) applyLayout();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void WWConv::closeEvent(QCloseEvent* event)
{
    ui::guarded([this] {
        SaveWindowPos(this, QStringLiteral("WWConv"));
        if (!tcp_->isOpen()) return;
        send(QStringLiteral("/q"));
        tcp_->close(800);
    });
    event->accept();
}

void registerWWConv()
{
    ui::WindowRegistry::instance().registerKind(kinds::WWConv, [] { return new WWConv; });
}

}  // namespace vesk
