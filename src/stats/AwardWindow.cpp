/*
 * Builds the award statistics windows. Each one reads grouped QSO rows for its award through a
 * filter built from the shared selection, folds them into one row per entity, turns them into grid
 * rows and shows them in a read-only table whose row 0 carries the headings. load() runs
 * prepare(), the query and gridFor() through step(), which keeps only the first database error and
 * lets the later steps run on empty data. Subclasses override prepare() to read look-up tables and
 * gridFor() to add descriptions, flags or every listed entity, and they add HTML and map commands.
 * Enter or a double click on an entity hands a QSO query to the log window.
 */
#include "stats/AwardWindow.h"
#include "stats/Selection.h"
#include "stats/reports/HtmlPages.h"

#include "common/MapRequest.h"
#include "common/Routines.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/db/Statement.h"
#include "platform/diag/Diagnostics.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Guard.h"
#include "platform/ui/KeyFilters.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowKeys.h"
#include "platform/ui/WindowRegistry.h"

#include <QMap>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QStyledItemDelegate>

#include <QBrush>
#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QVBoxLayout>

namespace vesk {

namespace stats {

// Merges only adjacent rows whose keys match ignoring case, so the input must come grouped by key.
// Example: "I" unconfirmed, "i" confirmed, "F" confirmed gives "I" confirmed and "F" confirmed;
// the first row's spelling and extra cells are kept.
QVector<GroupedRow> groupEntities(const QVector<GroupedRow>& rows)
{
    QVector<GroupedRow> out;
    for (const GroupedRow& row : rows) {
        if (!out.isEmpty() && out.last().key.compare(row.key, Qt::CaseInsensitive) == 0) {
            out.last().confirmed = out.last().confirmed || row.confirmed;
            continue;
        }
        out.append(row);
    }
    return out;
}

// The cells are the key, any extra cells, then the confirmed text or blank; every row counts as
// worked. Example: three entities, one of them confirmed, give worked 3 and confirmed 1.
AwardGrid plainGrid(const QVector<GroupedRow>& entities, const QString& confirmedText,
                    const std::function<QStringList(const GroupedRow&)>& extra)
{
    AwardGrid grid;
    grid.rows.reserve(entities.size());
    for (const auto& e : entities) {
        QStringList cells{e.key};
        if (extra) cells << extra(e);
        cells << (e.confirmed ? confirmedText : QString());
        grid.rows.append({cells, e.confirmed, true, {}});
        ++grid.worked;
        if (e.confirmed) ++grid.confirmed;
    }
    return grid;
}

AwardModel::AwardModel(const QStringList& header, QObject* parent) : QAbstractTableModel(parent), header_(header) {}

void AwardModel::setRows(QVector<AwardRow> rows)
{
    // A full reset, because the row count and every cell may change.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// Row 0 is the heading row; entity rows are numbered from 1, so model row r reads rows_[r - 1].
QString AwardModel::cellText(int row, int col) const
{
    if (row == 0) return header_.value(col);
    if (row < 0 || row > rows_.size()) return {};
    return rows_[row - 1].cells.value(col);
}

// One more row than there are entities, for the heading row.
int AwardModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()) + 1; }

int AwardModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(header_.size()); }

QVariant AwardModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The headings shown in row 0, for the screen reader (the grid hides its
    // own headers); the rows have none.
    if (role != Qt::DisplayRole) return {};
    return orientation == Qt::Horizontal ? QVariant(header_.value(section)) : QVariant();
}

QVariant AwardModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    const int r = index.row(), c = index.column();
    if (r == 0) {
        if (role == Qt::DisplayRole) return header_.value(c);
        if (role == Qt::BackgroundRole) return QBrush(QColor(Qt::lightGray));
        if (role == Qt::FontRole) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    }
    // Entity rows are offset by one for the heading row.
    const AwardRow& row = rows_[r - 1];
    if (role == Qt::DisplayRole) return row.cells.value(c);
    // A picture only in the flag column, and only where one was loaded.
    if (role == Qt::DecorationRole && c == flagColumn_ && !row.flag.isNull()) return row.flag;
    if (role == Qt::BackgroundRole) {
        // Confirmed and worked always shows the confirmed colour. Otherwise only a red grid tells
        // worked from never worked, and all other rows keep the default background.
        if (row.confirmed && row.worked) return QBrush(kConfirmed);
        if (red_) return QBrush(row.worked ? kWorked : kNeverWorked);
    }
    return {};
}

}  // namespace stats

namespace {

// Draws the flag picture in the middle of its cell.
class FlagDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Paints the background itself, since the base painting is not called. The flag is fitted into
    // the cell less 4 pixels each way, keeps its aspect and is never enlarged. Example: a 60x40
    // flag in a 30x24 cell fits 26x20 and is drawn 26x17, centred.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QVariant background = index.data(Qt::BackgroundRole);
        if (background.canConvert<QBrush>()) painter->fillRect(option.rect, background.value<QBrush>());
        const QPixmap flag = index.data(Qt::DecorationRole).value<QPixmap>();
        if (flag.isNull()) return;
        const QSize size = flag.size().scaled(option.rect.size() - QSize(4, 4), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), size.boundedTo(flag.size()));
        target.moveCenter(option.rect.center());
        painter->drawPixmap(target, flag);
    }
};

// Integer division, so any remainder of a pixel is dropped.
int px(int twips) { return twips / kTwipsPerPixel; }

}  // namespace

namespace stats {

// Adds the bar's margins and panel on both sides to each visible item's styled size plus the item
// spacing.
int menuBarWidth(const QMenuBar* bar)
{
    const QStyle* style = bar->style();
    const int spacing = style->pixelMetric(QStyle::PM_MenuBarItemSpacing, nullptr, bar);
    int width = 2 * (style->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, bar) +
                     style->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, bar));
    for (QAction* action : bar->actions()) {
        if (!action->isVisible()) continue;
        QStyleOptionMenuItem option;
        option.initFrom(bar);
        option.menuItemType = QStyleOptionMenuItem::Normal;
        option.text = action->text();
        const QSize text = bar->fontMetrics().size(Qt::TextShowMnemonic, action->text());
        width += style->sizeFromContents(QStyle::CT_MenuBarItem, &option, text, bar).width() + spacing;
    }
    return width;
}

int captionWidth(const QString& caption, const QWidget* window)
{
    QFont bold = window->font();
    bold.setBold(true);
    // The title bar's icon and buttons take about five of its heights.
    const int bar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    // Bold text, as title bars commonly draw it, plus five bar heights for the icon and buttons.
    return QFontMetrics(bold).horizontalAdvance(caption) + 5 * bar;
}

}  // namespace stats

AwardWindow::AwardWindow(const QString& kind, QWidget* parent)
    : QWidget(parent), award_(*stats::findAward(kind)), model_(new stats::AwardModel(award_.header, this))
{
    setObjectName(kind);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    menuBar = new QMenuBar(this);
    layout->setMenuBar(menuBar);
    Spread1 = new ui::GridView(this);
    Spread1->setObjectName(QStringLiteral("Spread1"));
    // Uses the award's caption less its last two characters as the grid's accessible name.
    Spread1->setAccessibleName(award_.caption.chopped(2));
    Spread1->setModel(model_);
    Spread1->horizontalHeader()->hide();
    Spread1->verticalHeader()->hide();
    Spread1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Spread1->setSelectionBehavior(QAbstractItemView::SelectRows);
    Spread1->setSelectionMode(QAbstractItemView::SingleSelection);
    ui::tabLeavesGrid(Spread1);
    ui::closesByKeys(this);
    int width = 0;
    // A designed width of 0 hides the column, a positive one sets it, and a missing one keeps the
    // default; only visible columns count toward the window width.
    for (int c = 0; c < award_.header.size(); ++c) {
        const int w = award_.widths.value(c, -1);
        if (w == 0) Spread1->setColumnHidden(c, true);
        else if (w > 0) Spread1->setColumnWidth(c, w);
        width += Spread1->isColumnHidden(c) ? 0 : Spread1->columnWidth(c);
    }
    layout->addWidget(Spread1);
    // Wide enough for the columns, tall enough for a page of rows.
    resize(width + Spread1->verticalScrollBar()->sizeHint().width() + 2 * Spread1->frameWidth() + 4, 420);
    // A double click and Enter both lead to gridDoubleClick with the model row, which counts the
    // heading row.
    ui::connectGuarded(Spread1, &QTableView::doubleClicked, this,
                       [this](const QModelIndex& i) { gridDoubleClick(i.row()); });
    ui::onEnter(Spread1, [this](const QModelIndex& i) { gridDoubleClick(i.row()); });
}

AwardWindow::~AwardWindow() = default;

// A missing database fails each step the same way. Only the first error text is kept, and a failed
// step does not stop the steps after it.
void AwardWindow::step(const std::function<void()>& work)
{
    try {
        if (!MainDatabase) throw db::DbError(db::err::InvalidObject, QStringLiteral("Database non aperto"));
        work();
    } catch (const db::DbError& e) {
        qCWarning(lcStats) << objectName() << "load step failed:" << e.text();
        if (error_.isEmpty()) error_ = e.text();
    }
}

void AwardWindow::load()
{
    // Counts and error are reset, so a reload never shows the last run's figures.
    worked_ = confirmed_ = 0;
    error_.clear();
    Filtro = stats::awardFilter(award_, SelectionFilter);
    step([this] { prepare(); });
    QVector<stats::GroupedRow> rows;
    step([&] {
        const int key = award_.keyColumn, qsl = award_.qslColumn;
        // The grouped query's columns are read by position: the key column, the QSL column, and
        // every other column as an extra cell in query order.
        for (auto rs = MainDatabase->openForwardOnly(stats::groupedQuery(award_, Filtro)); !rs->eof(); rs->moveNext()) {
            stats::GroupedRow row;
            row.key = rs->value(key).toString();
            for (int i = 0, n = rs->fieldCount(); i < n; ++i)
                if (i != key && i != qsl) row.extra << rs->value(i).toString();
            // Any non-zero QSL value counts as confirmed.
            row.confirmed = rs->value(qsl).toInt() != 0;
            rows.append(std::move(row));
        }
    });
    // Rows read before a failure are dropped, so the grid never shows part of a result.
    if (!error_.isEmpty()) rows.clear();
    stats::AwardGrid grid;
    // Runs even after an error, with no rows, so the grid empties and the title shows zero counts.
    step([&] { grid = gridFor(stats::groupEntities(rows)); });
    worked_ = grid.worked;
    confirmed_ = grid.confirmed;
    model_->setRows(std::move(grid.rows));
    setWindowTitle(stats::awardCaption(award_, confirmed_, worked_));
    fitWidth();
    // Enter lists the QSOs of the first entity at once; the arrows move on.
    // Not selected: the row keeps its colour until the operator moves.
    if (model_->entityCount() > 0)
        Spread1->selectionModel()->setCurrentIndex(model_->index(1, 0), QItemSelectionModel::NoUpdate);
    // The message comes only after the grid and title are updated.
    if (!error_.isEmpty())
        ui::msgBox(QStringLiteral("Impossibile applicare la selezione:\n") + error_, ui::Buttons::Ok,
                   ui::Icon::Critical);
}

void AwardWindow::fitWidth()
{
    // Each text column as wide as its longest text, never narrower than designed.
    int columns = 0;
    for (int c = 0; c < model_->columnCount(); ++c) {
        if (Spread1->isColumnHidden(c)) continue;
        // The flag column keeps the width it was given.
        if (c != model_->flagColumn()) {
            const int designed = award_.widths.value(c, -1);
            const int least = designed > 0 ? designed : Spread1->horizontalHeader()->defaultSectionSize();
            Spread1->setColumnWidth(c, std::max(least, static_cast<QAbstractItemView*>(Spread1)->sizeHintForColumn(c)));
        }
        columns += Spread1->columnWidth(c);
    }
    const int grid = columns + Spread1->verticalScrollBar()->sizeHint().width() + 2 * Spread1->frameWidth() + 4;
    const int menu = menuBar->isVisibleTo(this) ? stats::menuBarWidth(menuBar) : 0;
    // Wide enough for the grid, the menu bar and the caption, capped at the screen's usable width.
    // Example: grid 300, menu 350 and caption 400 give 400 on a 1024-pixel screen.
    int width = std::max({grid, menu, stats::captionWidth(windowTitle(), this)});
    if (const QScreen* s = screen()) width = std::min(width, s->availableGeometry().width());
    resize(width, height());
}

stats::AwardGrid AwardWindow::gridFor(const QVector<stats::GroupedRow>& entities)
{
    return stats::plainGrid(entities, award_.confirmedText);
}

void AwardWindow::gridDoubleClick(int row)
{
    // Only entity rows, 1 through entityCount, list QSOs; the heading row does nothing.
    if (row < 1 || row > model_->entityCount()) return;
    const QString sql = stats::showQsosQuery(award_, Filtro, model_->entity(row).cells.value(0));
    if (sql.isEmpty()) return;
    // Opens the log window if its flag is clear, then checks LogWindow, which may still be
    // missing.
    if (!LogOpen) ui::WindowRegistry::instance().showShared(kinds::Log);
    if (!LogWindow) return;
    // The query travels through the shared SelectionFilter, which must be set before the request.
    SelectionFilter = sql;
    requestShowQsos();
}

void AwardWindow::addHtmlMenu(const QString& name, const QList<PageItem>& items)
{
    const QString text = QStringLiteral("&Genera HTML");
    // With a single item the menu text is a plain command: the item's own name and text are not
    // used, only its write.
    if (items.size() == 1) {
        QAction* action = menuBar->addAction(text);
        action->setObjectName(name);
        ui::connectGuarded(action, &QAction::triggered, this, items[0].write);
        return;
    }
    QMenu* menu = menuBar->addMenu(text);
    menu->setObjectName(name);
    for (const PageItem& item : items) {
        QAction* action = menu->addAction(item.text);
        action->setObjectName(item.name);
        ui::connectGuarded(action, &QAction::triggered, this, item.write);
    }
}

QAction* AwardWindow::addMapCommand(const QString& text, const QString& image, const QString& code, const QString& name)
{
    QAction* action = menuBar->addAction(text);
    action->setObjectName(name);
    // image and code are copied into the command; Filtro is read when it runs, so it always uses
    // the latest load's filter.
    ui::connectGuarded(action, &QAction::triggered, this,
                       [this, image, code] { requestStatisticsMap(image, code, Filtro); });
    return action;
}

// ---- SField ----

SField::SField(QWidget* parent) : AwardWindow(kinds::SField, parent)
{
    cmMappa =
        addMapCommand(QStringLiteral("&Mappa del mondo"), QStringLiteral("fieldmap.jpg"), QStringLiteral("FIELD"));
}

// ---- SContinenti ----

SContinenti::SContinenti(QWidget* parent) : AwardWindow(kinds::SContinenti, parent) {}

// ---- SSQuare ----

SSQuare::SSQuare(QWidget* parent) : AwardWindow(kinds::SSQuare, parent)
{
    addHtmlMenu(QStringLiteral("cmGeneraHtml"),
                {{QStringLiteral("cmByDate"), QStringLiteral("By &Date"),
                  [this] { stats::writeSquarePage(*model(), Filtro, stats::PageOrder::ByDate); }},
                 {QStringLiteral("cmBySquare"), QStringLiteral("By &Square"),
                  [this] { stats::writeSquarePage(*model(), Filtro, stats::PageOrder::Grid); }}});
    cmMappa = menuBar->addAction(QStringLiteral("Mappa d'&Europa"));
    cmMappa->setObjectName(QStringLiteral("cmMappa"));
    // The square map opens as a new window that reads SelectionFilter, so the filter is set first.
    ui::connectGuarded(cmMappa, &QAction::triggered, this, [this] {
        SelectionFilter = Filtro;
        ui::WindowRegistry::instance().showNew(kinds::MappaSquare);
    });
    cmMappaMondo = addMapCommand(QStringLiteral("&Mappa del mondo"), QStringLiteral("wm.jpg"), QStringLiteral("SQUARE"),
                                 QStringLiteral("cmMappaMondo"));
}

// ---- SZone ----

SZone::SZone(QWidget* parent) : AwardWindow(kinds::SZone, parent)
{
    addHtmlMenu(QStringLiteral("cmGeneraHTML"), {{{}, {}, [this] { stats::writeZonePage(*model(), Filtro); }}});
    cmMappa = addMapCommand(QStringLiteral("&Mappa Zone CQ"), QStringLiteral("wazmap.jpg"), QStringLiteral("WAZ"));
}

// ---- SPrefissi ----

SPrefissi::SPrefissi(QWidget* parent) : AwardWindow(kinds::SPrefissi, parent) {}

void SPrefissi::prepare()
{
    // Descriptions are keyed by the upper-case country code for a case-insensitive look-up.
    descriptions_.clear();
    for (auto rs = MainDatabase->openForwardOnly(QStringLiteral("SELECT Country,Descrizione FROM Country")); !rs->eof();
         rs->moveNext())
        descriptions_.insert(rs->value(0).toString().toUpper(), rs->value(1).toString());
}

stats::AwardGrid SPrefissi::gridFor(const QVector<stats::GroupedRow>& entities)
{
    return stats::plainGrid(entities, award().confirmedText, [this](const stats::GroupedRow& e) {
        // The description comes from the first extra cell, trimmed and upper-cased; an unknown
        // code gives a blank cell.
        return QStringList{descriptions_.value(e.extra.value(0).trimmed().toUpper())};
    });
}

// ---- SCountry ----

SCountry::SCountry(QWidget* parent) : AwardWindow(kinds::SCountry, parent)
{
    addHtmlMenu(QStringLiteral("cmGeneraHtml"),
                {{QStringLiteral("cmByCountry"), QStringLiteral("By &Country"),
                  [this] { stats::writeCountryPage(*model(), Filtro, stats::PageOrder::Grid); }},
                 {QStringLiteral("cmByDate"), QStringLiteral("By &Date"),
                  [this] { stats::writeCountryPage(*model(), Filtro, stats::PageOrder::ByDate); }}});
    // Column 3 shows the flag picture through FlagDelegate; the row height is converted from 360
    // twips.
    model()->setRedGrid(true);
    model()->setFlagColumn(3);
    Spread1->setItemDelegateForColumn(3, new FlagDelegate(Spread1));
    Spread1->verticalHeader()->setDefaultSectionSize(px(360));
}

void SCountry::prepare()
{
    // ListAll is read once per load, so a change to it shows at the next load.
    listAll_ = ListAll == 1;
    countries_.clear();
    ordered_.clear();
    for (auto rs = MainDatabase->openForwardOnly(
             QStringLiteral("SELECT Country,Descrizione,Flag FROM Country ORDER BY Country"));
         !rs->eof(); rs->moveNext()) {
        CountryRow row{rs->value(0).toString(), rs->value(1).toString(), rs->value(2).toString()};
        // countries_ looks codes up trimmed and upper-cased; ordered_ keeps the query's code order
        // for the full list.
        countries_.insert(row.code.trimmed().toUpper(), row);
        ordered_.append(row);
    }
}

stats::AwardGrid SCountry::gridFor(const QVector<stats::GroupedRow>& entities)
{
    // The flag columns of a worked country: the picture and its file name.
    auto putFlag = [this](stats::AwardRow& row, const QString& code) {
        const auto it = countries_.constFind(code.trimmed().toUpper());
        // Unknown countries and blank flags leave the flag cells empty; the picture loads only
        // when ProgramFile gives a path.
        if (it == countries_.constEnd() || IsBlank(it->flag)) return;
        row.cells[4] = it->flag;
        const QString path = ProgramFile(it->flag);
        if (!path.isEmpty()) row.flag.load(path);
    };
    stats::AwardGrid grid;
    // Listing all shows every country in code order and marks the worked ones. An entity with no
    // country row still counts as worked but gets no row. Example: three entities, one unknown,
    // give worked 3 with two rows marked. No entities falls through to an empty grid.
    if (listAll_ && !entities.isEmpty()) {
        QHash<QString, int> at;
        for (const CountryRow& c : ordered_) {
            // at matches the exact code text, not trimmed or upper-cased.
            at.insert(c.code, int(grid.rows.size()));
            grid.rows.append({{c.code, c.description, {}, {}, {}}, false, false, {}});
        }
        for (const auto& e : entities) {
            ++grid.worked;
            const auto it = at.constFind(e.key);
            if (it == at.constEnd()) continue;
            stats::AwardRow& row = grid.rows[*it];
            row.worked = true;
            row.confirmed = e.confirmed;
            row.cells[2] = e.confirmed ? award().confirmedText : QString();
            if (e.confirmed) ++grid.confirmed;
            putFlag(row, e.key);
        }
        return grid;
    }
    for (const auto& e : entities) {
        stats::AwardRow row{
            {e.key, {}, e.confirmed ? award().confirmedText : QString(), {}, {}}, e.confirmed, true, {}};
        row.cells[1] = countries_.value(e.key.trimmed().toUpper()).description;
        putFlag(row, e.key);
        grid.rows.append(std::move(row));
        ++grid.worked;
        if (e.confirmed) ++grid.confirmed;
    }
    return grid;
}

// ---- SProvincie ----

SProvincie::SProvincie(QWidget* parent) : AwardWindow(kinds::SProvincie, parent)
{
    addHtmlMenu(QStringLiteral("cmGeneraHtml"),
                {{QStringLiteral("cmByDate"), QStringLiteral("By &date"),
                  [this] { stats::writeProvincePage(*model(), Filtro, stats::PageOrder::ByDate); }},
                 {QStringLiteral("cmByProvince"), QStringLiteral("By &Province"),
                  [this] { stats::writeProvincePage(*model(), Filtro, stats::PageOrder::Grid); }}});
    model()->setRedGrid(true);
    cmMappa =
        addMapCommand(QStringLiteral("&Mappa dell' Italia"), QStringLiteral("italia.jpg"), QStringLiteral("ITALIA"));
}

void SProvincie::prepare()
{
    listAll_ = ListAll == 1;
    descriptions_.clear();
    list_.clear();
    for (auto rs = MainDatabase->openForwardOnly(QStringLiteral("SELECT Country,Provincia,Descrizione FROM Provincie"));
         !rs->eof(); rs->moveNext())
        descriptions_.insert(rs->value(0).toString().toUpper() + '|' + rs->value(1).toString().toUpper(),
                             rs->value(2).toString());
    if (!listAll_) return;
    // Every province of the selected countries (Italy's selection takes I
    // and IS0), each code once, in code order.
    QMap<QString, QString> provinces;
    // The QMap keeps each province code once, with the first description found, and sorted by
    // code.
    for (const QString& code : stats::selectionCountries(SelectionFilter)) {
        for (auto rs = MainDatabase->openForwardOnly(QStringLiteral("SELECT Provincia,Descrizione FROM Provincie "
                                                                    "WHERE Country='") +
                                                     SqlQuote(code) + QStringLiteral("' ORDER BY Provincia"));
             !rs->eof(); rs->moveNext())
            if (!provinces.contains(rs->value(0).toString()))
                provinces.insert(rs->value(0).toString(), rs->value(1).toString());
    }
    for (auto it = provinces.cbegin(); it != provinces.cend(); ++it) list_.append({it.key(), it.value()});
}

stats::AwardGrid SProvincie::gridFor(const QVector<stats::GroupedRow>& entities)
{
    stats::AwardGrid grid;
    if (listAll_) {
        // Nothing worked gives an empty grid, even when all provinces are listed.
        if (entities.isEmpty()) return grid;
        QHash<QString, int> at;
        for (const auto& [code, description] : list_) {
            // If a code repeats, only its first row is marked.
            if (!at.contains(code)) at.insert(code, int(grid.rows.size()));
            grid.rows.append({{code, description, {}}, false, false, {}});
        }
        for (const auto& e : entities) {
            ++grid.worked;
            const auto it = at.constFind(e.key);
            if (it == at.constEnd()) continue;
            stats::AwardRow& row = grid.rows[*it];
            row.worked = true;
            row.confirmed = e.confirmed;
            row.cells[2] = e.confirmed ? award().confirmedText : QString();
            if (e.confirmed) ++grid.confirmed;
        }
        return grid;
    }
    return stats::plainGrid(entities, award().confirmedText, [this](const stats::GroupedRow& e) {
        // The country comes from the first extra cell and the province from the entity key.
        return QStringList{descriptions_.value(e.extra.value(0).toUpper() + '|' + e.key.toUpper())};
    });
}

// ---- SNote ----

SNote::SNote(QWidget* parent) : AwardWindow(kinds::SNote, parent) { menuBar->hide(); }

void SNote::prepare()
{
    // The scratch table holds the references of the selected QSOs: refilled
    // in one transaction, so another window never sees it half-built.
    const QString word = stats::noteWord(Filtro);
    db::Transaction transaction(*MainDatabase);
    MainDatabase->execute(QStringLiteral("DELETE FROM SNote"));
    MainDatabase->execute(QStringLiteral("INSERT INTO SNote SELECT Note,QslRicevuta FROM Log ") + Filtro);
    // The changes are gathered first and the SELECT statement is closed at the end of its block,
    // before any row of the same table is updated or deleted.
    QVector<QPair<qint64, std::optional<QString>>> changes;
    {
        db::Statement rows = MainDatabase->prepare(QStringLiteral("SELECT rowid,Note FROM SNote"));
        while (rows.step()) changes.append({rows.integer(0), stats::noteReference(rows.text(1), word)});
    }
    db::Statement update = MainDatabase->prepare(QStringLiteral("UPDATE SNote SET Note=?1 WHERE rowid=?2"));
    db::Statement remove = MainDatabase->prepare(QStringLiteral("DELETE FROM SNote WHERE rowid=?1"));
    for (const auto& [rowid, reference] : changes) {
        // A row with a reference has its note replaced by it; a row without one is removed.
        if (reference) update.bind(1, *reference).bind(2, rowid).exec();
        else remove.bind(1, rowid).exec();
    }
    transaction.commit();
}

stats::AwardGrid SNote::gridFor(const QVector<stats::GroupedRow>& entities)
{
    stats::AwardGrid grid;
    for (const auto& e : entities) {
        // The entity key is split into code and name, which fill the first two cells.
        const auto [code, name] = stats::splitReference(e.key);
        grid.rows.append({{code, name, e.confirmed ? award().confirmedText : QString()}, e.confirmed, true, {}});
        ++grid.worked;
        if (e.confirmed) ++grid.confirmed;
    }
    return grid;
}

// ---- registration ----

namespace {

template <class W>
void registerAward(const QString& kind)
{
    // Each window is loaded before it is placed, and before any caller shows it.
    ui::WindowRegistry::instance().registerKind(kind, [] {
        auto* w = new W;
        w->load();
        PlaceNewWindow(w);
        return w;
    });
}

}  // namespace

void registerAwardWindows()
{
    // The order does not matter: kinds() returns the names sorted.
    registerAward<SField>(kinds::SField);
    registerAward<SNote>(kinds::SNote);
    registerAward<SProvincie>(kinds::SProvincie);
    registerAward<SContinenti>(kinds::SContinenti);
    registerAward<SSQuare>(kinds::SSQuare);
    registerAward<SZone>(kinds::SZone);
    registerAward<SPrefissi>(kinds::SPrefissi);
    registerAward<SCountry>(kinds::SCountry);
}

}  // namespace vesk
