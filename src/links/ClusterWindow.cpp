/*
 * Builds the two cluster windows, a serial TNC and a telnet one, on a shared base that owns the
 * received pane, its engine, the send line and the menus. Bytes from the link go to the engine's
 * receive; the window is the engine's ClusterHost, answering band lookups, call checks and beeps,
 * and the engine's busyChanged holds the link while sounds play. Typed lines and menu commands go
 * out through send, which writes only while the link is open. Checks feed the worked-by-band
 * window. Each subclass constructor opens its link and then runs loadMenus, which adds the tnc.mnu
 * commands and the band items; marksChanged keeps the check marks in step through syncMarks.
 */
#include "links/ClusterWindow.h"

#include "common/Routines.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "common/WorkedGrid.h"
#include "links/CommandMenu.h"
#include "links/LinkSupport.h"
#include "links/SpotDialog.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/diag/Diagnostics.h"
#include "platform/link/Ansi.h"
#include "platform/link/Link.h"
#include "platform/sound/Sound.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Messages.h"
#include "platform/ui/RepaintPacer.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace vesk {

using links::stationField;

namespace {

// Milliseconds handed to the repaint pacer of the received pane.
constexpr int kRepaintMs = 100;
const QString kCheckHint = QStringLiteral("Selezionare il Call o il Locator ed eseguire il check");
const QString kMenuHint = QStringLiteral("Comandi personalizzabili tramite tnc.mnu");

// Writes text into a box of the worked-by-band window, then into its search
// trigger, which searches when its text changes.
void feedHrd(void (WorkedGrid::*box)(const QString&), const QString& text)
{
    auto& windows = ui::WindowRegistry::instance();
    QWidget* hrd = nullptr;
    // A loaded worked-by-band window is used first when HrdOpen is set; otherwise, or when none is
    // loaded, showShared is asked for it, and without one nothing is fed.
    if (HrdOpen) hrd = windows.sharedIfLoaded(kinds::Hrd);
    if (!hrd) hrd = windows.showShared(kinds::Hrd);
    if (!hrd) return;
    // Filling the box may close the window; the guard turns null then, so autoSearch is not called
    // on a deleted window.
    QPointer<QWidget> guard(hrd);
    // A shared window that is not a WorkedGrid gets nothing.
    auto* grid = dynamic_cast<WorkedGrid*>(hrd);
    if (!grid) return;
    (grid->*box)(text);
    if (!guard) return;
    grid->autoSearch(text);
}

}  // namespace

ClusterWindow::ClusterWindow(cluster::ClusterEngine::Kind kind, const QString& caption, const QString& section,
                             QWidget* parent)
    : QMainWindow(parent), section_(section)
{
    setWindowTitle(caption);
    resize(640, 420);
    // The pane comes before the engine, which is built on it and on this window as its host.
    pane_ = new cluster::ClusterPane(this);
    engine_ = new cluster::ClusterEngine(kind, pane_, this, this);
    engine_->setSoundFolder(ProgramFolder);

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // A plain-text view: lines append without laying the whole pane out again.
    pane_->document()->setDocumentLayout(new QPlainTextDocumentLayout(pane_->document()));
    Received = new QPlainTextEdit(central);
    Received->setObjectName(QStringLiteral("Received"));
    Received->setAccessibleName(QStringLiteral("Testo ricevuto"));
    Received->setReadOnly(true);
    // A call or locator can be selected with the keys too, for the checks.
    Received->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Received->setUndoRedoEnabled(false);
    // The view shows the pane's own document, so what the engine appends appears here; the
    // destructor detaches it before the pane goes.
    Received->setDocument(pane_->document());
    Received->setLineWrapMode(QPlainTextEdit::NoWrap);
    column->addWidget(Received, 1);
    // A burst of lines paints the pane a few times a second, not once per line.
    auto* pacer = new ui::RepaintPacer(Received, kRepaintMs);
    connect(pane_->document(), &QTextDocument::contentsChanged, pacer, &ui::RepaintPacer::changed);
    // The view follows the lines as they arrive, unless the operator scrolled back to read.
    QScrollBar* bar = Received->verticalScrollBar();
    // Following is on only while the bar sits at its maximum; when appended lines raise the
    // maximum, the range handler moves the bar there, so a reader scrolled back stays where they
    // are.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) { followEnd_ = value >= bar->maximum(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (followEnd_) bar->setValue(maximum);
    });
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("&Invia:"), central);
    Sended = new QLineEdit(central);
    Sended->setObjectName(QStringLiteral("Sended"));
    // The typed line is kept to 250 characters.
    Sended->setMaxLength(250);
    label->setBuddy(Sended);
    Sended->setAccessibleName(QStringLiteral("Invia"));  // the label's word, without its colon
    row->addWidget(label);
    row->addWidget(Sended, 1);
    column->addLayout(row);
    setCentralWidget(central);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    // The filters turn Return or Enter in the send line into a send, and a mouse release in the
    // pane into the check hint.
    Sended->installEventFilter(this);
    Received->viewport()->installEventFilter(this);
    connect(Received, &QPlainTextEdit::selectionChanged, this, [this] {
        if (Received->textCursor().hasSelection()) showHint(kCheckHint);
    });

    auto action = [this](QMenu* menu, const QString& name, const QString& text, bool checkable = false) {
        auto* a = menu->addAction(text);
        a->setObjectName(name);
        a->setCheckable(checkable);
        return a;
    };
    S70 = menuBar()->addMenu(QStringLiteral("Comandi &TNC"));
    S70->setObjectName(QStringLiteral("S70"));
    cmConnect = action(S70, QStringLiteral("cmConnect"), QStringLiteral("&Connect"));
    cmCM = S70->addMenu(QStringLiteral("&Menu configurabile"));
    cmCM->setObjectName(QStringLiteral("cmCM"));
    // The configurable menu starts with one item, CMI0, a separator whose trigger runs command 0;
    // loadMenus hands this list to fillCommandItems.
    CMI << cmCM->addAction(QString());
    CMI[0]->setObjectName(QStringLiteral("CMI0"));
    CMI[0]->setSeparator(true);
    ui::connectGuarded(CMI[0], &QAction::triggered, this, [this] { commandItem(0); });
    cmCommandMode = action(S70, QStringLiteral("cmCommandMode"), QStringLiteral("C&ommand Mode"));
    cmCheckCall = action(S70, QStringLiteral("cmCheckCall"), QStringLiteral("Check C&all"));
    cmCheckLocator = action(S70, QStringLiteral("cmCheckLocator"), QStringLiteral("Check &Locator"));
    cmDX = action(S70, QStringLiteral("cmDX"), QStringLiteral("&DX"));
    cmCheckCall->setStatusTip(kCheckHint);
    cmCheckLocator->setStatusTip(kCheckHint);
    cmCM->menuAction()->setStatusTip(kMenuHint);

    S54 = menuBar()->addMenu(QStringLiteral("&Automatismi"));
    S54->setObjectName(QStringLiteral("S54"));
    cmAutoSpelling = action(S54, QStringLiteral("cmAutoSpelling"), QStringLiteral("&Spelling Call"), true);
    cmAutoCheck = action(S54, QStringLiteral("cmAutoCheck"), QStringLiteral("&Check Call"), true);

    MB = menuBar()->addMenu(QStringLiteral("&Bande"));
    MB->setObjectName(QStringLiteral("MB"));
    // Banda0, "Tutte", is band index 0 of the engine; the items loadMenus adds take i + 1, so menu
    // index and engine index match.
    Banda << action(MB, QStringLiteral("Banda0"), QStringLiteral("&Tutte"), true);
    ui::connectGuarded(Banda[0], &QAction::triggered, this, [this] { engine_->clickBand(0); });

    // The checks search the log; the rest write to the link.
    ui::connectGuarded(cmCheckCall, &QAction::triggered, this, [this] { manualCheckCall(); });
    ui::connectGuarded(cmCheckLocator, &QAction::triggered, this, [this] { manualCheckLocator(); });
    ui::connectGuarded(cmDX, &QAction::triggered, this, [this] { spotDialog(); });
    ui::connectGuarded(cmConnect, &QAction::triggered, this, [this] {
        // Sends "c ", the ClusterNode station field and a CR LF; the TNC window also sets the
        // monitor back to everything on the same action.
        send(QStringLiteral("c ") + stationField(QStringLiteral("ClusterNode")) + QStringLiteral("\r\n"));
    });
    ui::connectGuarded(cmAutoSpelling, &QAction::triggered, this, [this] {
        // The flag lives in the engine; syncMarks then puts the check mark in step with it.
        engine_->autoSpelling = !engine_->autoSpelling;
        syncMarks();
    });
    ui::connectGuarded(cmAutoCheck, &QAction::triggered, this, [this] {
        engine_->autoCheck = !engine_->autoCheck;
        syncMarks();
    });
    connect(engine_, &cluster::ClusterEngine::marksChanged, this, &ClusterWindow::syncMarks);

    // One empty command per slot, so commandItem finds an entry for each slot before tnc.mnu is
    // read.
    commands_ = QStringList(cluster::CommandMenu::kSlots, QString());
    // Marks start from the engine's defaults.
    syncMarks();
}

ClusterWindow::~ClusterWindow()
{
    // The pane's document goes with the pane; the edit must let go of it first.
    Received->setDocument(nullptr);
}

void ClusterWindow::setLink(link::Link* l)
{
    link_ = l;
    // Each received block goes to the engine as it arrives.
    ui::connectGuarded(l, &link::Link::received, engine_, [this](const QByteArray& bytes) { engine_->receive(bytes); });
    // While sounds play, what arrives waits in the link.
    connect(engine_, &cluster::ClusterEngine::busyChanged, l, &link::Link::hold);
}

bool ClusterWindow::loadMenus()
{
    // The command items are filled even when tnc.mnu is missing or ends inside an entry; the band
    // items are then not added.
    const cluster::CommandMenu menu = cluster::CommandMenu::read(ProgramFolder, QStringLiteral("tnc.mnu"));
    links::fillCommandItems(menu, cmCM, CMI, commands_, [this](int i) { commandItem(i); });
    if (!menu.ok) {
        qCInfo(lcLinks) << "tnc.mnu" << (menu.found ? "ends inside an entry" : "not found");
        return false;
    }
    QStringList bands;
    try {
        // Each row of UserRTX gives one band, a null Banda giving an empty name; row order is menu
        // order and the engine's band order.
        auto rs = MainDatabase->openSnapshot(QStringLiteral("select * from UserRTX"));
        for (; !rs->eof(); rs->moveNext()) {
            const QVariant v = rs->value(QStringLiteral("Banda"));
            bands << (v.isNull() ? QString() : v.toString());
        }
    } catch (const db::DbError& e) {
        qCWarning(lcLinks) << "band table:" << e.what();
        return false;
    }
    for (int i = 0; i < bands.size(); ++i) {
        auto* a = MB->addAction(links::menuCaption(bands.at(i)));
        a->setObjectName(QStringLiteral("Banda") + QString::number(i + 1));
        // The item's data holds the band name as read.
        a->setData(bands.at(i));
        a->setCheckable(true);
        ui::connectGuarded(a, &QAction::triggered, this, [this, i] { engine_->clickBand(i + 1); });
        Banda << a;
    }
    // The engine gets the same list, so engine index i + 1 is item Banda(i + 1).
    engine_->setBands(bands);
    return true;
}

void ClusterWindow::syncMarks()
{
    // Menu item i takes the engine's mark for band index i, 0 being "Tutte".
    for (int i = 0; i < Banda.size(); ++i) Banda[i]->setChecked(engine_->bandChecked(i));
    cmAutoSpelling->setChecked(engine_->autoSpelling);
    cmAutoCheck->setChecked(engine_->autoCheck);
    // Only the TNC window has the monitor menu.
    if (auto* tnc = qobject_cast<TNC*>(this)) {
        using M = cluster::ClusterEngine::Monitor;
        tnc->cmMDX->setChecked(engine_->monitor(M::DX));
        tnc->cmMAnnounce->setChecked(engine_->monitor(M::Announce));
        tnc->cmMTutto->setChecked(engine_->monitor(M::Tutto));
    }
}

void ClusterWindow::send(const QString& text)
{
    // Text is turned into bytes by toAnsi; with no link, or a closed one, it is dropped.
    if (link_ && link_->isOpen()) link_->write(link::toAnsi(text));
}

void ClusterWindow::commandItem(int i)
{
    // value() gives an empty command for an index outside the list.
    send(commands_.value(i));
    showHint(kMenuHint);
}

void ClusterWindow::spotDialog()
{
    // Asked again while one is up, here or in the other cluster window: the
    // spot under way goes on.
    if (ui::frontIfRunning(kSpotDialog)) return;
    auto* dlg = new SpotDialog(this);
    dlg->setWindowFlag(Qt::Window);
    dlg->move(frameGeometry().topLeft() + QPoint(1, 1));
    // spot_ shows whether the dialog is still up, which the telnet close handler waits for, and
    // whether it outlived showModal.
    spot_ = dlg;
    ui::showModal(dlg, kSpotDialog);
    // The dialog may be gone by now: one deleted on the way sends nothing.
    const auto* done = qobject_cast<SpotDialog*>(spot_.data());
    const QString tag = done ? done->tag() : QStringLiteral("CANCEL");
    // Deleting a dialog already gone deletes nothing.
    delete spot_.data();
    // "CANCEL" sends nothing; any other tag goes out with a CR LF.
    if (tag != QLatin1String("CANCEL")) send(tag + QStringLiteral("\r\n"));
    // A close asked for while the dialog was up, as when the telnet node went away, runs now from
    // the event loop.
    if (closeRequested_) QTimer::singleShot(0, this, &QWidget::close);
}

void ClusterWindow::showHint(const QString& text) { statusBar()->showMessage(text); }

void ClusterWindow::manualCheckCall()
{
    // selectedText gives paragraph breaks as U+2029; they are turned back into line feeds before
    // the blank test.
    const QString s = Received->textCursor().selectedText().replace(QChar(0x2029), u'\n');
    if (IsBlank(s)) {
        showHint(kCheckHint);
        return;
    }
    checkCall(s.toUpper());
}

void ClusterWindow::manualCheckLocator()
{
    QString s = Received->textCursor().selectedText().replace(QChar(0x2029), u'\n');
    // A selection longer than six characters or blank is refused with the hint.
    if (s.size() > 6 || IsBlank(s)) {
        showHint(kCheckHint);
        return;
    }
    // A shorter locator is trimmed and gets a "*" after it, so "JN61" is searched as "JN61*"; a
    // six-character one goes as selected.
    if (s.size() < 6) s = s.trimmed() + u'*';
    withHourglass([&] { checkLocatorInHrd(s.toUpper()); });
}

void ClusterWindow::withHourglass(const std::function<void()>& work)
{
    // The wait cursor shows while work runs inside ui::guarded, and is unset once that call
    // returns.
    setCursor(Qt::WaitCursor);
    ui::guarded(work);
    unsetCursor();
}

void ClusterWindow::checkCallInHrd(const QString& call) { feedHrd(&WorkedGrid::setCall, call); }

void ClusterWindow::checkLocatorInHrd(const QString& locator) { feedHrd(&WorkedGrid::setLocator, locator); }

std::optional<cluster::BandRow> ClusterWindow::lookupBand(double freq)
{
    // With no database open there is no band row.
    if (!MainDatabase) return std::nullopt;
    try {
        // The first row of the lookup, read as a statement: no record set to build per spot.
        db::Statement st = MainDatabase->prepare(cluster::bandLookupSql(freq));
        // No row for this frequency gives no band.
        if (!st.step()) return std::nullopt;
        cluster::BandRow row;
        // Column 0 is the band, column 1 the announce flag (any nonzero value), column 2 the wave
        // file, trimmed; a null column leaves the default.
        if (!st.isNull(0)) row.banda = st.text(0);
        row.announce = !st.isNull(1) && st.value(1).toLongLong() != 0;
        if (!st.isNull(2)) row.file = st.text(2).trimmed();
        return row;
    } catch (const db::DbError& e) {
        // A lookup error is logged and the spot gets no band.
        qCWarning(lcLinks) << "band lookup:" << e.what();
        return std::nullopt;
    }
}

// Also run for received spots: a check that fails is reported, and the
// lines that follow are shown and checked as ever.
void ClusterWindow::checkCall(const QString& call)
{
    withHourglass([&] { checkCallInHrd(call.toUpper()); });
}

void ClusterWindow::beep() { sound::player().beep(); }

bool ClusterWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Sended && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Return and Enter send the line with lineEnd() and clear it; the key is consumed, so the
        // line edit never sees it.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ui::guarded([this] { send(Sended->text() + lineEnd()); });
            Sended->clear();
            return true;
        }
    } else if (watched == Received->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // Releasing the mouse in the pane, as after selecting a call, shows how to run a check.
        showHint(kCheckHint);
    }
    return QMainWindow::eventFilter(watched, event);
}

void ClusterWindow::closeEvent(QCloseEvent* event)
{
    // The position is saved under the window's section, which the constructors read back with
    // LoadWindowPos.
    ui::guarded([this] { SaveWindowPos(this, section_); });
    event->accept();
}

// ---- TNC ----

TNC::TNC(QWidget* parent)
    : ClusterWindow(cluster::ClusterEngine::Kind::Serial, QStringLiteral("TNC"), QStringLiteral("TNC"), parent)
{
    setObjectName(QStringLiteral("TNC"));
    CMMF = new QMenu(QStringLiteral("&Monitor"), this);
    CMMF->setObjectName(QStringLiteral("CMMF"));
    // The Monitor menu sits before "Bande".
    menuBar()->insertMenu(MB->menuAction(), CMMF);
    using M = cluster::ClusterEngine::Monitor;
    auto item = [this](const QString& name, const QString& text, M m) {
        auto* a = CMMF->addAction(text);
        a->setObjectName(name);
        a->setCheckable(true);
        ui::connectGuarded(a, &QAction::triggered, this, [this, m] { engine()->clickMonitor(m); });
        return a;
    };
    cmMDX = item(QStringLiteral("cmMDX"), QStringLiteral("&DX"), M::DX);
    cmMAnnounce = item(QStringLiteral("cmMAnnounce"), QStringLiteral("&Announce"), M::Announce);
    cmMTutto = item(QStringLiteral("cmMTutto"), QStringLiteral("&Tutto"), M::Tutto);
    // The monitor shows everything from the start and again after each Connect, which also sends
    // the connect command through the base handler.
    engine()->monitorAll();
    ui::connectGuarded(cmConnect, &QAction::triggered, this, [this] { engine()->monitorAll(); });
    // Command Mode sends the single control character 3 (Ctrl+C) to the TNC.
    ui::connectGuarded(cmCommandMode, &QAction::triggered, this, [this] { send(QString(QChar(3))); });

    LoadWindowPos(this, section_);
    serial_ = new link::SerialLink(this);
    setLink(serial_);
    link::SerialSettings s;
    // A baud that is not a number reads as 0, which the failure message below reports as invalid.
    s.baud = stationField(QStringLiteral("TNCBaud")).trimmed().toInt();
    const QString port = stationField(QStringLiteral("TNCPort")).trimmed();
    // Without its port the window still offers its menus; the status bar says why nothing comes.
    if (!serial_->open(port, s)) {
        const QString device = link::serialDevice(port);
        // The hint names the first cause found: no port, then a baud not above zero, then a port
        // that could not be opened, with its device or "?".
        if (port.isEmpty()) showHint(QStringLiteral("Porta del TNC non indicata nella tabella Utente"));
        else if (s.baud <= 0)
            showHint(QStringLiteral("Velocità del TNC non valida nella tabella Utente: porta %1 non aperta").arg(port));
        else
            showHint(QStringLiteral("Porta %1 (%2) non disponibile: il TNC non riceve e non invia nulla")
                         .arg(port, device.isEmpty() ? QStringLiteral("?") : device));
    }
    // The menus load whether or not the port opened.
    loadMenus();
}

// ---- TNCtelnet ----

TNCtelnet::TNCtelnet(QWidget* parent)
    : ClusterWindow(cluster::ClusterEngine::Kind::Telnet, QStringLiteral("TNC telnet"), QStringLiteral("TNCTelnet"),
                    parent)
{
    setObjectName(QStringLiteral("TNCtelnet"));
    // No TNC to put into command mode.
    cmCommandMode->setEnabled(false);
    LoadWindowPos(this, section_);
    tcp_ = new link::TcpLink(this);
    setLink(tcp_);
    // The node went away: the window closes (after a dialog that is up).
    connect(tcp_, &link::Link::closed, this, [this] {
        // Marked so that spotDialog closes the window once its dialog ends.
        closeRequested_ = true;
        // Deferred to the event loop; while a spot dialog is up the close is left to spotDialog.
        QTimer::singleShot(0, this, [this] {
            if (spot_) return;
            close();
        });
    });
    // A connection failure shows its text in the status bar.
    connect(tcp_, &link::TcpLink::failed, this, [this](const QString& text) { statusBar()->showMessage(text); });
    // When the connection cannot be started, loadMenus does not run: no tnc.mnu commands and no
    // band items.
    if (!tcp_->connectTo(link::parseHostPort(stationField(QStringLiteral("TelnetCluster"))))) return;
    loadMenus();
}

void TNCtelnet::closeEvent(QCloseEvent* event)
{
    ClusterWindow::closeEvent(event);
    ui::guarded([this] {
        // Only an open link is told "quit" before it is closed.
        if (!tcp_->isOpen()) return;
        tcp_->write("quit");
        tcp_->close(800);
    });
}

void registerClusterWindows()
{
    auto& windows = ui::WindowRegistry::instance();
    // The registry builds each window kind through these factories.
    windows.registerKind(kinds::TNC, [] { return new TNC; });
    windows.registerKind(kinds::TNCtelnet, [] { return new TNCtelnet; });
}

}  // namespace vesk
