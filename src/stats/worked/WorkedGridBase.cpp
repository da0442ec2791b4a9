#include "stats/worked/WorkedGridBase.h"

#include "common/MapRequest.h"
#include "common/Routines.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "platform/db/Database.h"
#include "platform/diag/Diagnostics.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Guard.h"
#include "platform/ui/KeyFilters.h"
#include "platform/ui/Messages.h"
#include "platform/ui/RepaintPacer.h"
#include "platform/ui/StatusHints.h"
#include "platform/ui/Triggers.h"
#include "platform/ui/WindowKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>

namespace vesk {

using namespace worked;

namespace {

constexpr int kLabelWidth = 2500 / kTwipsPerPixel;
constexpr int kHeaderHeight = 310 / kTwipsPerPixel;
constexpr int kRepaintMs = 100;

QFont boldFont()
{
    QFont f;
    f.setBold(true);
    return f;
}

// Runs a flag up for a scope and back down, also on an exception.
struct Raised {
    explicit Raised(bool& flag) : flag_(flag) { flag_ = true; }
    ~Raised() { flag_ = false; }
    bool& flag_;
};

}  // namespace

WorkedGridBase::WorkedGridBase(const QString& section, QWidget* parent) : QMainWindow(parent), section_(section)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

WorkedGridBase::~WorkedGridBase() = default;

void WorkedGridBase::setCall(const QString& call) { c_.CallQso->setText(call); }

void WorkedGridBase::setLocator(const QString& locator) { c_.Locator->setText(locator); }

void WorkedGridBase::autoSearch(const QString& text)
{
    // The cluster asks to be shown this call or locator: the answer comes
    // to the front with the keyboard, whether or not it was searched before.
    {
        const Raised asked(asked_);
        if (AutoSearch->text() != text) AutoSearch->setText(text);
    }
    comeForward(true);
}

void WorkedGridBase::comeForward(bool takeKeyboard)
{
    QWidget* active = QApplication::activeWindow();
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    if (!isVisible()) show();
    raise();
    if (takeKeyboard || !active) {
        activateWindow();
        return;
    }
    // Fed while the operator types elsewhere: in front of every other window
    // but the one that has the keyboard, which keeps it.
    if (active != this) {
        active->raise();
        active->activateWindow();
    }
}

void WorkedGridBase::attach(const Controls& controls, const QString& gridHint)
{
    c_ = controls;
    AutoSearch = new ui::TriggerBox(this);
    AutoSearch->setObjectName(QStringLiteral("AutoSearch"));
    ui::connectGuarded(AutoSearch, &QLineEdit::textChanged, this, [this] { cmSearch_Click(); });

    InstallUpperKey(c_.CallQso);
    InstallUpperKey(c_.Locator);
    // Enter in either box searches, as the search key does.
    for (QLineEdit* box : {c_.CallQso, c_.Locator})
        ui::connectGuarded(box, &QLineEdit::returnPressed, this, [this] { cmSearch_Click(); });
    c_.Mappa->setChecked(false);
    ui::connectGuarded(c_.cmSearch, &QToolButton::clicked, this, [this] { cmSearch_Click(); });

    QFont bold = c_.Coordinate->font();
    bold.setBold(true);
    c_.Coordinate->setFont(bold);
    c_.Coordinate->clear();

    ui::GridWidget* g = c_.Grid1;
    g->setAccessibleName(windowTitle());
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    ui::tabLeavesGrid(g);
    ui::closesByKeys(this);
    g->setRowCount(kGridRows);
    g->setColumnCount(2);
    g->setRowHeight(0, kHeaderHeight);
    // The bands (or modes) over the columns, the entities at the left of the rows.
    g->headingsInFirstRow(true);
    ui::connectGuarded(g, &QTableWidget::cellDoubleClicked, this,
                       [this](int row, int col) { gridDoubleClick(row, col); });
    ui::onEnter(g, [this](const QModelIndex& i) { gridDoubleClick(i.row(), i.column()); });
    // Searches in a burst (spots from the cluster) paint the grid a few times a second.
    pacer_ = new ui::RepaintPacer(g, kRepaintMs);

    hints_ = new ui::StatusHints(this, [this](const QString& h) { c_.StatusBar1->showMessage(h); });
    hints_->add(c_.cmSearch, QStringLiteral("Attiva il controllo"));
    hints_->add(g, gridHint);
    hints_->add(c_.SSPanel1, QString());
}

void WorkedGridBase::restorePlacement()
{
    // Wide and tall enough for the whole grid, unless a placement was kept.
    QTableWidget* g = c_.Grid1;
    int width = 2 * g->frameWidth() + 4;
    for (int col = 0; col < g->columnCount(); ++col) width += g->columnWidth(col);
    int height = 2 * g->frameWidth() + 4;
    for (int row = 0; row < g->rowCount(); ++row) height += g->rowHeight(row);
    g->setMinimumHeight(height);
    adjustSize();
    resize(qMax(this->width(), width + 40), this->height());
    g->setMinimumHeight(0);
    LoadWindowPos(this, section_);
}

void WorkedGridBase::closeEvent(QCloseEvent* event)
{
    SaveWindowPos(this, section_);
    event->accept();
}

QString WorkedGridBase::cellText(int row, int col) const
{
    const QTableWidgetItem* item = c_.Grid1->item(row, col);
    return item ? item->text() : QString();
}

int WorkedGridBase::columnCount() const { return c_.Grid1->columnCount(); }

void WorkedGridBase::setHeader(int col, const QString& text, Qt::Alignment align, int width)
{
    auto* item = new QTableWidgetItem(text);
    item->setFont(boldFont());
    item->setTextAlignment(align | Qt::AlignVCenter);
    c_.Grid1->setItem(0, col, item);
    // The width asked for, or the header's whole text when it needs more.
    const int needed = QFontMetrics(boldFont()).horizontalAdvance(text) + 10;
    if (width > 0) c_.Grid1->setColumnWidth(col, qMax(width, needed));
}

void WorkedGridBase::setCorner(const QString& text)
{
    setHeader(0, text, Qt::AlignLeft, kLabelWidth);
    c_.Grid1->setRowHeight(0, kHeaderHeight);
}

void WorkedGridBase::forgetSearch()
{
    SearchedCall.clear();
    SearchedLocator.clear();
}

void WorkedGridBase::cmSearch_Click()
{
    if (searching_) {
        pending_ = true;
        return;
    }
    Raised busy(searching_);
    do {
        pending_ = false;
        search();
    } while (pending_);
}

void WorkedGridBase::stage(int row, int col, const QString& text)
{
    const int cols = c_.Grid1->columnCount();
    if (staged_.size() != size_t(kGridRows * cols)) staged_.assign(size_t(kGridRows * cols), std::nullopt);
    staged_[size_t(row * cols + col)] = text;
}

void WorkedGridBase::flushStaged()
{
    QTableWidget* g = c_.Grid1;
    const int cols = g->columnCount();
    if (staged_.size() != size_t(kGridRows * cols)) {
        staged_.clear();
        return;
    }
    // Only the cells whose text changes, and one repaint for them all.
    const bool updates = g->updatesEnabled();
    bool changed = false;
    auto changing = [&] {
        if (!changed) g->setUpdatesEnabled(false);
        changed = true;
    };
    for (int row = 0; row < kGridRows; ++row)
        for (int col = 0; col < cols; ++col) {
            std::optional<QString>& text = staged_[size_t(row * cols + col)];
            if (!text) continue;
            QTableWidgetItem* item = g->item(row, col);
            if (item) {
                if (item->text() != *text) {
                    changing();
                    item->setText(*text);
                }
            } else if (!text->isEmpty()) {
                changing();
                item = new QTableWidgetItem(*text);
                if (col == 0) {
                    item->setFont(boldFont());
                    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                } else {
                    item->setTextAlignment(Qt::AlignCenter);
                }
                g->setItem(row, col, item);
            }
            text.reset();
        }
    if (!changed) return;
    g->setUpdatesEnabled(updates);
    pacer_->changed();
}

void WorkedGridBase::clearRow(int row)
{
    for (int col = 0; col < c_.Grid1->columnCount(); ++col) stage(row, col, QString());
}

void WorkedGridBase::setLabel(int row, const QString& text) { stage(row, 0, text); }

void WorkedGridBase::countRow(Row row, const QString& key)
{
    for (int col = 1; col < c_.Grid1->columnCount(); ++col) {
        const Cell cell = cellFor(row, key, cellText(0, col));
        if (cell != Cell::None) stage(row, col, worked::cellText(cell));
    }
}

void WorkedGridBase::search()
{
    // The texts of this search: a search that runs inside it changes nothing here.
    const QString call = c_.CallQso->text();
    const QString locator = c_.Locator->text();
    if (IsBlank(call) && IsBlank(locator)) return;
    ui::WaitCursor wait;

    const bool callChanged = call != SearchedCall;
    const bool locatorChanged = locator != SearchedLocator;
    // A blank call clears the call's rows whatever was searched before.
    const bool callRows = callChanged || IsBlank(call);
    if (callRows)
        for (int row : {RowCall, RowCountry, RowPrefix, RowZonaCQ, RowZonaITU, RowContinent}) clearRow(row);
    if (locatorChanged) clearRow(RowSquare);

    QString countryLocator;
    try {
        // One read transaction for all the counts: no lock taken per statement.
        db::Transaction reads(*MainDatabase);
        const WorkedCounter::Batch batch(counter_);
        if (callRows) {
            SearchedCall = call;
            Found = CallEntities();
            if (!IsBlank(call)) Found = lookupCall(call);
            countryLocator = Found.countryLocator;
            if (!Found.prefisso.isEmpty()) {
                setLabel(RowPrefix, QStringLiteral("Prefisso ") + Found.prefisso);
                setLabel(RowZonaCQ, QStringLiteral("Zona CQ") + Found.zonaCQ);
                setLabel(RowZonaITU, QStringLiteral("Zona ITU") + Found.zonaITU);
                setLabel(RowContinent, QStringLiteral("Continente ") + Found.continente);
            }
            setLabel(RowCall, call);
            setLabel(RowSquare, locator.left(4));
            setLabel(RowCountry, Found.countryLabel);
            if (!IsBlank(call)) countRow(RowCall, call);
            if (!Found.country.isEmpty()) countRow(RowCountry, countKey(RowCountry, Found, call, locator));
            if (!Found.prefisso.isEmpty()) countRow(RowPrefix, Found.prefisso);
            if (!Found.zonaCQ.isEmpty()) countRow(RowZonaCQ, Found.zonaCQ);
            if (!Found.zonaITU.isEmpty()) countRow(RowZonaITU, Found.zonaITU);
            if (!Found.continente.isEmpty()) countRow(RowContinent, Found.continente);
        }
        if (locatorChanged) {
            SearchedLocator = locator;
            setLabel(RowSquare, locator.left(4));
            if (!IsBlank(locator)) countRow(RowSquare, locator.left(4));
            const QString target = IsBlank(locator) ? countryLocator : locator;
            c_.Coordinate->setText(coordinateLine(StationLocator, target));
        }
        reads.commit();
        flushStaged();
        // A new call or locator another window asked about comes to the front.
        if ((callChanged || locatorChanged) && !asked_) comeForward(false);
        // Last: the request lets events through, and with them other searches.
        if (callChanged && c_.Mappa->isChecked() && !Found.country.isEmpty()) requestCountryMap(Found.country);
    } catch (const db::DbError& e) {
        flushStaged();
        // Not counted: the same call and locator are searched again next time.
        forgetSearch();
        qCWarning(lcStats) << "worked grid search:" << e.number() << e.text();
        ShowDbError(e, windowTitle());
    }
}

void WorkedGridBase::gridDoubleClick(int row, int col)
{
    if (!LogOpen) ui::WindowRegistry::instance().showShared(kinds::Log);
    if (row < RowCall || row > RowContinent) return;
    const QString header = cellText(0, col);
    QString key;
    switch (Row(row)) {
    case RowCall:
    case RowSquare:
        key = cellText(row, 0);
        c_.Grid1->setCurrentCell(row, 0);
        break;
    case RowCountry: key = Found.country; break;
    case RowPrefix: key = Found.prefisso; break;
    case RowZonaCQ: key = Found.zonaCQ; break;
    case RowZonaITU: key = Found.zonaITU; break;
    case RowContinent: key = Found.continente; break;
    }
    if (IsBlank(key)) return;
    SelectionFilter = showQsosFor(Row(row), key, header);
    if (!LogWindow) return;
    requestShowQsos();
}

}  // namespace vesk
