#include "stats/AwardWindow.h"

#include "common/Routines.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "platform/clock/Clock.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Triggers.h"

#include <QBrush>
#include <QFont>
#include <QHeaderView>
#include <QMenuBar>
#include <QTableView>
#include <QVBoxLayout>

namespace vesk {

namespace stats {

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

AwardModel::AwardModel(const QStringList& header, QObject* parent) : QAbstractTableModel(parent), header_(header) {}

void AwardModel::setRows(QVector<AwardRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

QString AwardModel::cellText(int row, int col) const
{
    if (row == 0) return header_.value(col);
    if (row < 0 || row > rows_.size()) return {};
    return rows_[row - 1].cells.value(col);
}

int AwardModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()) + 1; }

int AwardModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(header_.size()); }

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
    const AwardRow& row = rows_[r - 1];
    if (role == Qt::DisplayRole) return row.cells.value(c);
    if (role == Qt::BackgroundRole && row.confirmed) return QBrush(kConfirmed);
    return {};
}

}  // namespace stats

AwardWindow::AwardWindow(const Frame& frame, QWidget* parent)
    : QWidget(parent), frame_(frame), model_(new stats::AwardModel(frame.header, this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    menuBar = new QMenuBar(this);
    layout->setMenuBar(menuBar);
    if (!frame_.mapImage.isEmpty()) {
        cmMappa = menuBar->addAction(frame_.mapMenuText);
        cmMappa->setObjectName(QStringLiteral("cmMappa"));
        connect(cmMappa, &QAction::triggered, this, &AwardWindow::cmMappa_Click);
    }
    menuBar->setVisible(!menuBar->actions().isEmpty());
    Spread1 = new QTableView(this);
    Spread1->setObjectName(QStringLiteral("Spread1"));
    Spread1->setModel(model_);
    Spread1->horizontalHeader()->hide();
    Spread1->verticalHeader()->hide();
    Spread1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Spread1->setSelectionBehavior(QAbstractItemView::SelectRows);
    Spread1->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int c = 0; c < frame_.widths.size(); ++c)
        if (frame_.widths[c] >= 0) Spread1->setColumnWidth(c, frame_.widths[c]);
    layout->addWidget(Spread1);
    connect(Spread1, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { gridDoubleClick(i.row()); });
}

AwardWindow::~AwardWindow() = default;

void AwardWindow::load()
{
    worked_ = confirmed_ = 0;
    Filtro = filterFor(SelectionFilter);
    QVector<stats::GroupedRow> rows;
    try {
        if (!MainDatabase) throw db::DbError(db::err::InvalidObject, QStringLiteral("Database non aperto"));
        for (auto rs = MainDatabase->openForwardOnly(groupedQuery()); !rs->eof(); rs->moveNext()) {
            stats::GroupedRow row;
            const int n = rs->fieldCount();
            row.key = rs->value(0).toString();
            for (int i = 1; i < n - 1; ++i) row.extra << rs->value(i).toString();
            row.confirmed = rs->value(n - 1).toInt() != 0;
            rows.append(row);
        }
    } catch (const db::DbError& e) {
        rows.clear();
        ui::msgBox(QStringLiteral("Impossibile applicare la selezione:\n") + e.text(), ui::Buttons::Ok,
                   ui::Icon::Critical);
    }
    QVector<stats::AwardRow> grid = rowsFor(stats::groupEntities(rows));
    worked_ = int(grid.size());
    for (const auto& row : grid)
        if (row.confirmed) ++confirmed_;
    model_->setRows(std::move(grid));
    setWindowTitle(frame_.caption + " " + QString::number(confirmed_) + frame_.confirmedOf + " " +
                   QString::number(worked_));
}

void AwardWindow::gridDoubleClick(int row)
{
    if (row < 1 || row > model_->entityCount()) return;
    const QString sql = logQuery(model_->entity(row).cells.value(0));
    if (sql.isEmpty()) return;
    if (!LogOpen) ui::WindowRegistry::instance().showShared(kinds::Log);
    if (!LogWindow) return;
    SelectionFilter = sql;
    if (auto* query = LogWindow->findChild<ui::TriggerLabel*>(QStringLiteral("Query")))
        query->setCaption(FieldText(clock::now()));
}

void AwardWindow::cmMappa_Click()
{
    if (frame_.mapImage.isEmpty()) return;
    MapImage = frame_.mapImage;
    MapPointerX = 0;
    SelectionFilter = Filtro;
    if (MapRequest) MapRequest->setText(frame_.mapCode + clock::now().toString(QStringLiteral("HH:mm:ss")));
}

// ---- SField ----

SField::SField(QWidget* parent)
    : AwardWindow({{QStringLiteral("Square"), QStringLiteral("Qsl")},
                   {-1, 2000 / kTwipsPerPixel},
                   QStringLiteral("Fields -"),
                   QStringLiteral(" confermati su"),
                   QStringLiteral("fieldmap.jpg"),
                   QStringLiteral("FIELD"),
                   QStringLiteral("Mappa del mondo")},
                  parent)
{
    setObjectName(QStringLiteral("SField"));
}

QString SField::filterFor(const QString& selection) const
{
    if (selection.isEmpty()) return QStringLiteral("WHERE Locator<>''");
    return selection + QStringLiteral(" AND Locator<>''");
}

QString SField::groupedQuery() const
{
    return QStringLiteral("SELECT Left(Locator,2) as Field,QslRicevuta FROM Log ") + Filtro +
           QStringLiteral(" GROUP BY Left(Locator,2),QslRicevuta ORDER BY Left(Locator,2),QslRicevuta");
}

QVector<stats::AwardRow> SField::rowsFor(const QVector<stats::GroupedRow>& entities) const
{
    QVector<stats::AwardRow> out;
    out.reserve(entities.size());
    for (const auto& e : entities)
        out.append({{e.key, e.confirmed ? QStringLiteral("Confermato") : QString()}, e.confirmed});
    return out;
}

QString SField::logQuery(const QString& key) const
{
    return QStringLiteral("Select * from Log ") + Filtro + QStringLiteral(" And left(Locator,2)= '") + SqlQuote(key) +
           "'";
}

// ---- SContinenti ----

SContinenti::SContinenti(QWidget* parent)
    : AwardWindow({{QStringLiteral("Continente"), QStringLiteral("Qsl")},
                   {1000 / kTwipsPerPixel, 1200 / kTwipsPerPixel},
                   QStringLiteral("Continenti -"),
                   QStringLiteral(" confermati su"),
                   {},
                   {},
                   {}},
                  parent)
{
    setObjectName(QStringLiteral("SContinenti"));
}

QString SContinenti::filterFor(const QString& selection) const
{
    if (selection.isEmpty()) return QStringLiteral("WHERE Continente<>''");
    return selection + QStringLiteral(" AND Continente<>''");
}

QString SContinenti::groupedQuery() const
{
    return QStringLiteral("SELECT Continente,QslRicevuta FROM Log ") + Filtro +
           QStringLiteral(" GROUP BY Continente,QslRicevuta ORDER BY Continente,QslRicevuta");
}

QVector<stats::AwardRow> SContinenti::rowsFor(const QVector<stats::GroupedRow>& entities) const
{
    QVector<stats::AwardRow> out;
    out.reserve(entities.size());
    for (const auto& e : entities)
        out.append({{e.key, e.confirmed ? QStringLiteral("Confermato") : QString()}, e.confirmed});
    return out;
}

QString SContinenti::logQuery(const QString& key) const
{
    return QStringLiteral("Select * from Log ") + Filtro + QStringLiteral(" And Continente='") + SqlQuote(key) + "'";
}

// ---- registration ----

namespace {

template <class W>
void registerAward(const QString& kind)
{
    ui::WindowRegistry::instance().registerKind(kind, [] {
        auto* w = new W;
        w->load();
        return w;
    });
}

}  // namespace

void registerAwardWindows()
{
    registerAward<SField>(kinds::SField);
    registerAward<SContinenti>(kinds::SContinenti);
}

}  // namespace vesk
