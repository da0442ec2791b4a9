#include "contest/ContestQso.h"

#include "common/Routines.h"
#include "common/SharedState.h"
#include "contest/CheckCallContest.h"
#include "contest/ContestCondition.h"
#include "contest/ContestKinds.h"
#include "contest/ContestNewQso.h"
#include "contest/ContestQsoModel.h"
#include "contest/RecordedCall.h"
#include "contest/StatContest.h"
#include "contest/Transfer.h"
#include "platform/diag/Diagnostics.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Messages.h"
#include "platform/ui/StatusHints.h"
#include "platform/ui/WindowKeys.h"
#include "platform/ui/WindowRegistry.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QTableView>

namespace vesk {

namespace {

const QString kSection = QStringLiteral("ContestQso");

// Guards a flag for the length of a scope.
class Busy {
public:
    explicit Busy(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~Busy() { flag_ = was_; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    bool& flag_;
    bool was_;
};

// The CQ call's caption in the menu bar, with T as its access key in every
// state ("S&tart call", "S&top call"): S belongs to "&Statistiche".
QString autoCallText(QString caption)
{
    caption.remove(u'&');
    return caption.left(1) + u'&' + caption.mid(1);
}

}  // namespace

ContestQso::ContestQso(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("ContestQso"));
    // Load: the hand-over, the caption, the rows.
    date_ = ContestDate;
    band_ = ContestBanda;
    name_ = ContestNome;
    locator_ = ContestLocator;
    moltSquare_ = ContestMoltSquare;
    moltCountry_ = ContestMoltCountry;
    moltExch_ = ContestMoltExch;
    setWindowTitle(QStringLiteral("Contest Qso - ") + name_);

    auto* menu = menuBar();
    auto item = [this, menu](const char* name, const QString& caption) {
        auto* a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    cmNew = item("cmNew", QStringLiteral("&New Qso"));
    cmStatistiche = item("cmStatistiche", QStringLiteral("&Statistiche"));
    cmCheckCall = item("cmCheckCall", QStringLiteral("&Check call"));
    cmAutoCall = item("cmAutoCall", autoCallText(contest::RecordedCall::kStartCaption));

    QC = new ui::GridView(this);
    QC->setObjectName(QStringLiteral("QC"));
    QC->setAccessibleName(windowTitle());
    QC->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QC->setSelectionBehavior(QAbstractItemView::SelectRows);
    QC->setSelectionMode(QAbstractItemView::SingleSelection);
    QC->setMouseTracking(true);
    QC->setWordWrap(false);
    // Headings of two lines.
    QC->horizontalHeader()->setDefaultAlignment(Qt::Alignment::fromInt(int(Qt::AlignCenter) | int(Qt::TextWordWrap)));
    QC->horizontalHeader()->setMinimumHeight(2 * QC->fontMetrics().height() + 8);
    QC->verticalHeader()->setMinimumWidth(16);
    QC->verticalHeader()->setDefaultSectionSize(QC->fontMetrics().height() + 6);
    setCentralWidget(QC);
    StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    hints = new ui::StatusHints(this, [this](const QString& h) {
        if (h.isEmpty()) StatusBar1->clearMessage();
        else StatusBar1->showMessage(h);
    });
    hints->add(QC->viewport(), QStringLiteral("Doppio click per aggiornare"));

    Data1 = new ContestQsoModel(this);
    Data1->setObjectName(QStringLiteral("Data1"));
    source_ = QStringLiteral("SELECT * FROM [Contest Qso] WHERE ") + contest::contestCondition(date_, band_) +
              QStringLiteral(" order by ProgrDato");
    // Errors of the grid and of its data source show nothing.
    try {
        Data1->open(source_);
    } catch (const db::DbError& e) {
        qCWarning(lcContest) << "contest QSO list:" << e.what();
    }
    QC->setModel(Data1);
    // Each column as wide as its longer heading line or a typical value.
    const char* const samples[] = {"31",     "00:00", "IK2XYZ/P", "599", "9999", "599", "9999",
                                   "JN45LL", "9999",  "9999",     "USB", "Yes",  "Yes", ""};
    const QFontMetrics fm = QC->fontMetrics();
    for (int c = 0; c < Data1->columnCount(); ++c) {
        int width = fm.horizontalAdvance(QLatin1String(samples[c]));
        for (const QString& word : ContestQsoModel::caption(c).split(u' '))
            width = std::max(width, fm.horizontalAdvance(word));
        QC->setColumnWidth(c, width + 16);
    }
    QC->horizontalHeader()->setStretchLastSection(true);
    makeCurrent(-1);

    ui::connectGuarded(cmNew, &QAction::triggered, this, [this] { NewQso(); });
    ui::connectGuarded(cmStatistiche, &QAction::triggered, this, [this] { Statistiche(); });
    ui::connectGuarded(cmCheckCall, &QAction::triggered, this, [this] { CheckCall(); });
    ui::connectGuarded(cmAutoCall, &QAction::triggered, this, [this] { AutoCall(); });
    // A row selector or a column heading selects: that opens the row for update.
    ui::connectGuarded(QC->verticalHeader(), &QHeaderView::sectionClicked, this, [this](int row) { UpdateQso(row); });
    ui::connectGuarded(QC->horizontalHeader(), &QHeaderView::sectionClicked, this, [this] { UpdateQso(currentRow()); });
    ui::connectGuarded(QC, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { UpdateQso(i.row()); });
    // Enter on a row opens it for update, as a double click does.
    QC->installEventFilter(this);
    ui::tabLeavesGrid(QC);

    resize(9000 / kTwipsPerPixel, 4500 / kTwipsPerPixel);
    LoadWindowPos(this, kSection);

    // The recorded CQ call's file and interval, read once.
    try {
        callFile_ = QDir(ProgramFolder).filePath(GetFieldStr(*UserTable, QStringLiteral("CallFile")));
        callInterval_ = GetFieldStr(*UserTable, QStringLiteral("CallInterval"));
    } catch (const db::DbError& e) {
        qCWarning(lcContest) << "contest QSO list:" << e.what();
    }
}

ContestQso::~ContestQso() = default;

int ContestQso::currentRow() const
{
    const QModelIndex i = QC->currentIndex();
    return i.isValid() && i.row() < Data1->rowCount() ? i.row() : -1;
}

void ContestQso::makeCurrent(int row)
{
    const int rows = Data1->rowCount();
    if (rows == 0) return;
    if (row < 0 || row >= rows) row = rows - 1;
    const Busy busy(busy_);
    QC->setCurrentIndex(Data1->index(row, 0));
    QC->selectRow(row);
    QC->scrollTo(Data1->index(row, 0));
}

void ContestQso::NewQso() { openEntry(QStringLiteral("I"), -1); }

void ContestQso::UpdateQso(int row)
{
    if (busy_ || row < 0 || row >= Data1->rowCount()) return;
    makeCurrent(row);
    openEntry(QStringLiteral("U"), row);
}

void ContestQso::openEntry(const QString& operation, int row)
{
    // Asked again while it runs: the entry under way goes on.
    if (ui::frontIfRunning(kinds::ContestNewQso)) return;
    if (busy_) return;
    const Busy busy(busy_);
    ContestDate = date_;
    ContestBanda = band_;
    ContestNome = name_;
    ContestLocator = locator_;
    QPointer<ContestNewQso> entry =
        qobject_cast<ContestNewQso*>(ui::WindowRegistry::instance().shared(kinds::ContestNewQso));
    if (!entry) return;
    entry->Data1 = this;
    entry->Operation->setText(operation);
    entry->setRow(row);
    ui::guarded([&entry] {
        entry->activateEntry();
        ui::showModal(entry);
    });
    // The entry is unloaded when it ends: the next one reads the serial afresh.
    if (entry) ui::WindowRegistry::instance().unload(entry);
}

void ContestQso::qsoStored(int row)
{
    const Busy busy(busy_);
    Data1->reload();
    makeCurrent(row);
}

void ContestQso::CheckCall()
{
    ContestDate = date_;
    ContestBanda = band_;
    ContestNome = name_;
    auto& windows = ui::WindowRegistry::instance();
    auto* check = qobject_cast<CheckCallContest*>(windows.shared(kinds::CheckCallContest));
    if (!check) return;
    check->takeContest();
    windows.showShared(kinds::CheckCallContest);
}

void ContestQso::Statistiche()
{
    ContestDate = date_;
    ContestBanda = band_;
    ContestNome = name_;
    ContestMoltSquare = moltSquare_;
    ContestMoltCountry = moltCountry_;
    ContestMoltExch = moltExch_;
    contest::showStatContest();
}

// "&Start call" / "Stop call": the file and interval the list took when it loaded.
void ContestQso::AutoCall()
{
    auto* call = findChild<contest::RecordedCall*>();
    if (!call) {
        call = contest::RecordedCall::withOwnPlayer(callFile_, contest::RecordedCall::intervalMs(callInterval_), this);
        connect(call, &contest::RecordedCall::captionChanged, cmAutoCall,
                [this](const QString& caption) { cmAutoCall->setText(autoCallText(caption)); });
    }
    call->toggle();
}

bool ContestQso::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QC && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ui::guarded([this] { UpdateQso(currentRow()); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void ContestQso::closeEvent(QCloseEvent* event)
{
    // The list never refuses to close: each step goes on past a failure of the one before.
    SaveWindowPos(this, kSection);
    if (auto* call = findChild<contest::RecordedCall*>(); call && call->isRunning()) call->toggle();
    // The transfer into the log, while the list still holds its rows.
    ui::guarded([this] { contest::TransferContestQso(date_, band_, name_); });
    Data1->setRecordset(nullptr);
    if (QWidget* check = ui::WindowRegistry::instance().sharedIfLoaded(kinds::CheckCallContest)) check->close();
    event->accept();
}

void registerContestQso()
{
    ui::WindowRegistry::instance().registerKind(kinds::ContestQso, [] { return new ContestQso; });
}

}  // namespace vesk
