#include "app/Vesk.h"

#include "app/DbUtilities.h"
#include "common/Routines.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "data/SharedTables.h"
#include "maps/MainMap.h"
#include "platform/file/WholeFile.h"
#include "platform/imageview/ImageView.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ModalScope.h"
#include "platform/ui/Registry.h"
#include "platform/ui/Triggers.h"
#include "platform/ui/WindowRegistry.h"
#include "ui_Vesk.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QPointer>
#include <QStatusBar>
#include <cerrno>

#ifndef VESK_DEVELOPMENT_FOLDER
#define VESK_DEVELOPMENT_FOLDER ""
#endif
#ifndef VESK_INSTALLED_FOLDER
#define VESK_INSTALLED_FOLDER ""
#endif

namespace vesk {

namespace {

QPointer<Vesk> mainWindow;

// Whether a process holds the lock file: the Vesk that made it keeps it
// locked for as long as it runs.
bool lockHeld(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;  // gone meanwhile, or not ours to read: leave it to its owner
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // lets go of the lock, if taken
    return held;
}

}  // namespace

void SaveDesktop()
{
    QString text;
    for (const ui::DesktopCode& c : ui::Registry::instance().desktopCodes())
        if (ui::WindowRegistry::instance().isOpen(c.kind)) text += c.code;
    settings::save(QStringLiteral("Desktop"), QStringLiteral("Window"), text);
}

void LoadDesktop()
{
    const QString text = settings::get(QStringLiteral("Desktop"), QStringLiteral("Window"), QString());
    const QList<ui::DesktopCode> codes = ui::Registry::instance().desktopCodes();
    QWidget* log = nullptr;
    QList<QWidget*> shown;
    for (int i = 0; i < text.size(); i += 5) {
        const QString piece = text.mid(i, 5);
        for (const ui::DesktopCode& c : codes) {
            if (piece != c.code) continue;
            QWidget* w = ui::WindowRegistry::instance().showShared(c.kind);
            if (w) shown << w;
            if (c.kind == kinds::Log) log = w;
        }
    }
    // The log window ends in front, ready for the next call.
    if (log) ui::WindowRegistry::instance().frontOnceShown(log, shown);
}

void registerApp(ui::Registry& registry)
{
    registry.command(QStringLiteral("cmLoadDesktop"), LoadDesktop);
    registry.command(QStringLiteral("cmSaveDesktop"), SaveDesktop);
    registerDbUtilities(registry);
}

Vesk::Vesk(QWidget* parent) : QMainWindow(parent), ui(new Ui::Vesk)
{
    ui->setupUi(this);
    mainWindow = this;
    MainWindow = this;
    ui::setMainWindow(this);
    auto* view = new imageview::ImageView(ui->centralwidget);
    view->setObjectName(QStringLiteral("PicBuf1"));
    view->setAccessibleName(QStringLiteral("Mappa"));
    PicBuf1 = view;
    auto* map = new maps::MainMap(
        *view, [this](const QString& text) { statusBar()->showMessage(text); }, this);
    // The map reads pictures and tables: what it lets out stops here.
    ui::connectGuarded(view, &imageview::ImageView::clicked, map, [map] { map->clicked(); });
    ui::connectGuarded(
        view, &imageview::ImageView::selectionDrawn, map,
        [map](int left, int top, int width, int height) { map->selectionDrawn(left, top, width, height); });
    HDisplayMappa = new ui::TriggerBox(ui->centralwidget);
    HDisplayMappa->setObjectName(QStringLiteral("HDisplayMappa"));
    connect(HDisplayMappa, &QLineEdit::textChanged, this, &Vesk::mapRequested);
    ui::connectGuarded(this, &Vesk::mapRequested, map, [map](const QString& text) { map->request(text); });
    MapRequest = HDisplayMappa;
    for (QAction* a : findChildren<QAction*>()) {
        if (a->objectName().isEmpty() || a->menu()) continue;
        const QString name = a->objectName();
        ui::connectGuarded(a, &QAction::triggered, this, [this, name] { runMenu(name); });
    }
}

Vesk::~Vesk() { delete hidden_; }

Vesk* Vesk::instance() { return mainWindow.data(); }

QString Vesk::programFolderFor(const QString& executableFolder)
{
    const QString dev = QStringLiteral(VESK_DEVELOPMENT_FOLDER);
    if (!dev.isEmpty() && executableFolder == dev) return QStringLiteral(VESK_INSTALLED_FOLDER);
    return executableFolder;
}

bool Vesk::load(const QString& executableFolder)
{
    LoadWindowPos(this, QStringLiteral("Vesk"));
    ProgramFolder = programFolderFor(executableFolder);
    if (!lockFolder()) return false;
    // Files of writes that a kill or a power cut stopped before their end.
    file::removeInterruptedWrites(ProgramFolder);
    const Repair repair = recoverInterruptedCompaction(ProgramFolder);
    if (repair.outcome == Repair::Failed) {
        folderLock_.reset();
        ui::msgBox(repair.text, ui::Buttons::Ok, ui::Icon::Critical);
        return false;
    }
    if (repair.outcome == Repair::Repaired) ui::msgBox(repair.text, ui::Buttons::Ok, ui::Icon::Information);
    const QFileInfo log(logFileOf(ProgramFolder));
    if (log.isFile() && log.size() == 0) {
        folderLock_.reset();
        ui::msgBox(QStringLiteral("Il log VESK.MDB (%1) è un file vuoto: non contiene né i QSO né le tabelle del "
                                  "programma. Rimetterlo al suo posto da una copia (per esempio VESK.BAK, se c'è) e "
                                  "riavviare Vesk.")
                       .arg(QDir::toNativeSeparators(log.filePath())),
                   ui::Buttons::Ok, ui::Icon::Critical);
        return false;
    }
    auto* help = new HiddenForm;
    help->cmHelp.setHelpFile(QDir(ProgramFolder).filePath(QStringLiteral("VESK.HLP")));
    try {
        data::openSharedTables(ProgramFolder);
    } catch (const db::DbError& e) {
        delete help;
        folderLock_.reset();
        ShowDbError(e);
        return false;
    }
    hidden_ = help;
    hidden_->report1DataFile = QDir(ProgramFolder).filePath(QStringLiteral("VESK.MDB"));
    HelpDialog = &hidden_->cmHelp;
    ManagerListPath = settings::get(QStringLiteral("Log"), QStringLiteral("ManagerZorvik"), QString());
    return true;
}

bool Vesk::lockFolder()
{
    // Beside the log: with VESK.MDB a symbolic link, beside the file it names,
    // so that no two Vesk share one log.
    const QString mdb = QFileInfo(QDir(ProgramFolder).filePath(QStringLiteral("VESK.MDB"))).absoluteFilePath();
    const QString log = logFileOf(ProgramFolder);
    const QString path = log + QStringLiteral("-lock");
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);  // stale only when its process is gone
    if (lock->tryLock(0)) {
        folderLock_ = std::move(lock);
        return true;
    }
    if (lock->error() != QLockFile::LockFailedError) return true;  // a folder without write access: the saves say so
    qint64 pid = 0;
    QString host, application;
    if (!lock->getLockInfo(&pid, &host, &application)) pid = 0;
    if (!lockHeld(path)) {
        // The process the file names lives, but holds no lock on this log: the
        // file came with a copy of the folder.
        ui::msgBox(QStringLiteral("Il file di blocco %1 indica un Vesk in funzione (processo %2), ma nessun Vesk sta "
                                  "usando il log %3: il file è rimasto da una copia della cartella. Se Vesk non è "
                                  "aperto su questo log, eliminare il file %1 e riavviare Vesk.")
                       .arg(QDir::toNativeSeparators(path))
                       .arg(pid)
                       .arg(QDir::toNativeSeparators(log)),
                   ui::Buttons::Ok, ui::Icon::Exclamation);
        return false;
    }
    if (log != mdb) {
        ui::msgBox(QStringLiteral("Vesk è già aperto sul log %1 (a cui rimanda %2). Si può usare una sola copia del "
                                  "programma per log: usare la finestra già aperta.")
                       .arg(QDir::toNativeSeparators(log), QDir::toNativeSeparators(mdb)),
                   ui::Buttons::Ok, ui::Icon::Exclamation);
        return false;
    }
    ui::msgBox(QStringLiteral("Vesk è già aperto su questa cartella (%1). Si può usare una sola copia del programma "
                              "per cartella: usare la finestra già aperta.")
                   .arg(QDir::toNativeSeparators(ProgramFolder)),
               ui::Buttons::Ok, ui::Icon::Exclamation);
    return false;
}

void Vesk::runMenu(const QString& name) { ui::Registry::instance().run(name); }

QAction* Vesk::action(const QString& name) const { return findChild<QAction*>(name); }

void Vesk::closeEvent(QCloseEvent* event)
{
    QWidget* refused = nullptr;
    if (!ui::WindowRegistry::instance().closeAll({this, hidden_}, &refused)) {
        event->ignore();
        // The operator learns which window keeps the program open, and why.
        if (refused) {
            const QString name = refused->windowTitle().isEmpty() ? refused->objectName() : refused->windowTitle();
            ui::msgBox(QStringLiteral("Vesk resta aperto: la finestra \"%1\" non si è chiusa.\n%2")
                           .arg(name, ui::WindowRegistry::whyRefused(refused)),
                       ui::Buttons::Ok, ui::Icon::Exclamation);
        }
        return;
    }
    SaveWindowPos(this, QStringLiteral("Vesk"));
    data::closeSharedTables();
    folderLock_.reset();
    HelpDialog = nullptr;
    delete hidden_;
    hidden_ = nullptr;
    event->accept();
}

void Vesk::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (!isMinimized()) PicBuf1->setGeometry(ui->centralwidget->rect());
}

}  // namespace vesk
