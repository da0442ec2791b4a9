#include "contest/ContestSearch.h"

#include "common/Routines.h"
#include "common/SharedState.h"
#include "contest/ContestCondition.h"
#include "contest/ContestKinds.h"
#include "platform/db/JetText.h"
#include "platform/ui/GridView.h"
#include "platform/ui/KeyFilters.h"
#include "platform/ui/StatusHints.h"
#include "platform/ui/WindowKeys.h"
#include "platform/ui/WindowRegistry.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vesk {

namespace {

const QString kSection = QStringLiteral("ContestSearch");
constexpr int kWidths[] = {1115, 780, 2730};  // twips

// A grid cell as the picker shows it: dates in the contest's fixed d/m/y form.
QString cellOf(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return QString();
    if (v.typeId() == QMetaType::QDateTime) return contest::contestDateText(v.toDateTime().date());
    if (v.typeId() == QMetaType::QDate) return contest::contestDateText(v.toDate());
    return FieldText(v);
}

}  // namespace

ContestSearch::ContestSearch(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ContestSearch"));
    setWindowTitle(QStringLiteral("Contest - Ricerca"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* grid = new ui::GridWidget(this);
    Spread1 = grid;
    Spread1->setObjectName(QStringLiteral("Spread1"));
    Spread1->setAccessibleName(windowTitle());
    Spread1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Spread1->setSelectionBehavior(QAbstractItemView::SelectRows);
    Spread1->horizontalHeader()->hide();
    Spread1->verticalHeader()->hide();
    Spread1->setMouseTracking(true);
    // The field names over the columns; the rows have no heading.
    grid->headingsInFirstRow(false);
    layout->addWidget(Spread1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);
    hints = new ui::StatusHints(this, [this](const QString& h) {
        if (h.isEmpty()) StatusBar1->clearMessage();
        else StatusBar1->showMessage(h);
    });
    hints->add(Spread1->viewport(), QStringLiteral("Doppio Click per richiamare i dati del contest"));
    connect(Spread1, &QTableWidget::cellClicked, this, [this](int row, int) { pickRow(row); });
    // Enter picks the row the keyboard is on, as a click does.
    ui::onEnter(Spread1, [this](const QModelIndex& cell) { pickRow(cell.row()); });
    ui::tabLeavesGrid(Spread1);

    resize(4800 / kTwipsPerPixel, 3600 / kTwipsPerPixel);
    LoadWindowPos(this, kSection);
    fill();
}

void ContestSearch::fill()
{
    const auto rs = MainDatabase->openSnapshot(QStringLiteral("select * from Contest"));
    if (!rs->eof()) rs->moveLast();
    const int count = int(rs->recordCount());
    Spread1->setColumnCount(3);
    Spread1->setRowCount(count + 1);
    for (int c = 0; c < 3; ++c) {
        auto* head = new QTableWidgetItem(rs->fieldName(c));
        QFont bold = head->font();
        bold.setBold(true);
        head->setFont(bold);
        head->setBackground(palette().button());
        Spread1->setItem(0, c, head);
        Spread1->setColumnWidth(c, kWidths[c] / kTwipsPerPixel);
    }
    if (count == 0) return;
    rs->moveFirst();
    for (int r = 1; !rs->eof(); ++r, rs->moveNext())
        for (int c = 0; c < 3; ++c) Spread1->setItem(r, c, new QTableWidgetItem(cellOf(rs->value(c))));
    // The keyboard starts on the first contest, below the field names.
    Spread1->setCurrentCell(1, 0);
}

QString ContestSearch::cellText(int row, int column) const
{
    const QTableWidgetItem* item = Spread1->item(row, column);
    return item ? item->text() : QString();
}

void ContestSearch::pickRow(int row)
{
    setProperty("Tag", QStringLiteral(" ") + QString::number(row));
    hide();
}

void ContestSearch::closeEvent(QCloseEvent* event)
{
    SaveWindowPos(this, kSection);
    event->accept();
}

void registerContestSearch()
{
    ui::WindowRegistry::instance().registerKind(kinds::ContestSearch, [] { return new ContestSearch; });
}

}  // namespace vesk
