#include "app/Vesk.h"

#include "app/WindowKinds.h"
#include "common/Routines.h"
#include "common/Vesk1.h"
#include "data/SharedTables.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Triggers.h"
#include "platform/ui/WindowRegistry.h"
#include "ui_Vesk.h"

#include <QCloseEvent>
#include <QDir>
#include <QHash>
#include <QPointer>

#ifndef VESK_DEVELOPMENT_FOLDER
#define VESK_DEVELOPMENT_FOLDER ""
#endif
#ifndef VESK_INSTALLED_FOLDER
#define VESK_INSTALLED_FOLDER ""
#endif

namespace vesk {

namespace {

QPointer<Vesk> mainWindow;

QHash<QString, std::function<void()>>& commands()
{
    static QHash<QString, std::function<void()>> c;
    return c;
}

ui::WindowRegistry& registry() { return ui::WindowRegistry::instance(); }

void showModalShared(const QString& kind)
{
    if (QWidget* w = registry().shared(kind)) ui::showModal(w);
}

// The cluster-radio item: the serial cluster, else the convers chat, else nothing.
void clusterRadio()
{
    if (!TNCOpen) registry().showShared(kinds::TNC);
    else if (!WWConvOpen) registry().showShared(kinds::WWConv);
}

const QHash<QString, std::function<void()>>& builtins()
{
    static const QHash<QString, std::function<void()>> b = {
        {"cmLog", [] { registry().showNew(kinds::Log); }},
        {"cmContest", [] { registry().showNew(kinds::Contest); }},
        {"cmHrd", [] { registry().showShared(kinds::Hrd); }},
        {"cmHrdMode", [] { registry().showShared(kinds::HrdMode); }},
        {"cmOldQso", [] { registry().showShared(kinds::OldQso); }},
        {"cmOldQsoLocator", [] { registry().showShared(kinds::OldQsoLocator); }},
        {"cmQslStampa", [] { showModalShared(kinds::StampaQsl); }},
        {"cmFT736", [] { registry().showShared(kinds::FT736); }},
        {"cmTNC", clusterRadio},
        {"cmDXClusterTelnet", [] { registry().showShared(kinds::TNCtelnet); }},
        {"cmWWConv", [] { registry().showShared(kinds::WWConv); }},
        {"cmLoadDesktop", LoadDesktop},
        {"cmSaveDesktop", SaveDesktop},
        {"cmPrefissi",
         [] {
             PickedPrefisso.clear();
             registry().showShared(kinds::TabellaPrefissi);
         }},
        {"cmCountry", [] { registry().showShared(kinds::TabellaCountry); }},
        {"cmProvincie", [] { registry().showShared(kinds::TabellaProvincie); }},
        {"cmNoteHelp", [] { registry().showShared(kinds::TabellaNote); }},
        {"cmUtente", [] { showModalShared(kinds::User); }},
    };
    return b;
}

}  // namespace

namespace menu {
void setCommand(const QString& action, std::function<void()> command) { commands().insert(action, std::move(command)); }
bool hasCommand(const QString& action) { return commands().contains(action) || builtins().contains(action); }
}  // namespace menu

const QList<DesktopCode>& desktopCodes()
{
    static const QList<DesktopCode> codes = {
        {"LOG  ", &LogOpen, &kinds::Log},         {"CONTE", &ContestOpen, &kinds::Contest},
        {"FT736", &FT736Open, &kinds::FT736},     {"HRD  ", &HrdOpen, &kinds::Hrd},
        {"HRDMO", &HrdModeOpen, &kinds::HrdMode}, {"TNC  ", &TNCOpen, &kinds::TNC},
        {"TNCTE", &TNCtelnetOpen, &kinds::TNCtelnet}, {"WWCON", &WWConvOpen, &kinds::WWConv},
        {"OLDQS", &OldQsoOpen, &kinds::OldQso},   {"OLQSL", &OldQsoLocatorOpen, &kinds::OldQsoLocator},
    };
    return codes;
}

void SaveDesktop()
{
    QString text;
    for (const DesktopCode& c : desktopCodes())
        if (*c.open) text += QLatin1String(c.code);
    settings::save(QStringLiteral("Desktop"), QStringLiteral("Window"), text);
}

void LoadDesktop()
{
    const QString text = settings::get(QStringLiteral("Desktop"), QStringLiteral("Window"), QString());
    for (int i = 0; i < text.size(); i += 5) {
        const QString piece = text.mid(i, 5);
        for (const DesktopCode& c : desktopCodes())
            if (piece == QLatin1String(c.code)) registry().showShared(*c.kind);
    }
}

Vesk::Vesk(QWidget* parent) : QMainWindow(parent), ui(new Ui::Vesk)
{
    ui->setupUi(this);
    mainWindow = this;
    PicBuf1 = new QWidget(ui->centralwidget);
    PicBuf1->setObjectName(QStringLiteral("PicBuf1"));
    HDisplayMappa = new ui::TriggerBox(ui->centralwidget);
    HDisplayMappa->setObjectName(QStringLiteral("HDisplayMappa"));
    connect(HDisplayMappa, &QLineEdit::textChanged, this, &Vesk::mapRequested);
    for (QAction* a : findChildren<QAction*>()) {
        if (a->objectName().isEmpty() || a->menu()) continue;
        const QString name = a->objectName();
        connect(a, &QAction::triggered, this, [this, name] { runMenu(name); });
    }
}

Vesk::~Vesk()
{
    delete hidden_;
    delete ui;
}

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
    auto* help = new HiddenForm;
    help->cmHelp.setHelpFile(QDir(ProgramFolder).filePath(QStringLiteral("VESK.HLP")));
    try {
        data::openSharedTables(ProgramFolder);
    } catch (const db::DbError& e) {
        delete help;
        ShowDbError(e);
        return false;
    }
    hidden_ = help;
    hidden_->report1DataFile = QDir(ProgramFolder).filePath(QStringLiteral("VESK.MDB"));
    HelpDialog = &hidden_->cmHelp;
    ManagerListPath = settings::get(QStringLiteral("Log"), QStringLiteral("ManagerZorvik"), QString());
    return true;
}

void Vesk::runMenu(const QString& name)
{
    const auto c = commands().constFind(name);
    if (c != commands().constEnd()) {
        (*c)();
        return;
    }
    const auto b = builtins().constFind(name);
    if (b != builtins().constEnd()) (*b)();
}

QAction* Vesk::action(const QString& name) const { return findChild<QAction*>(name); }

void Vesk::closeEvent(QCloseEvent* event)
{
    if (!registry().closeAll({this, hidden_})) {
        event->ignore();
        return;
    }
    SaveWindowPos(this, QStringLiteral("Vesk"));
    data::closeSharedTables();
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
