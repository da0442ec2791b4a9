#include "stats/worked/HrdMode.h"

#include "common/Routines.h"
#include "common/SharedState.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Guard.h"
#include "stats/KeyboardPopup.h"
#include "ui_HrdMode.h"

#include <QAction>
#include <QMenu>
#include <QSignalBlocker>

namespace vesk {

using namespace worked;

namespace {
constexpr int kModeWidth = 800 / kTwipsPerPixel;
const QString kSection = QStringLiteral("HrdMode");
const QString kModon = QStringLiteral("Modon");
}  // namespace

HrdMode::HrdMode(QWidget* parent) : WorkedGridBase(kSection, parent), ui(new Ui::HrdMode)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("HrdMode"));
    attach({ui->CallQso, ui->Locator, ui->Mappa, ui->cmSearch, ui->Coordinate, ui->Grid1, ui->StatusBar1, ui->SSPanel1},
           QStringLiteral("Doppio click su una cella per visualizzare i Qso corrispondenti, bottone destro per menu "
                          "Modi"));

    cmModi = new QMenu(QStringLiteral("Modi"), this);
    cmModi->setObjectName(QStringLiteral("cmModi"));
    auto* first = cmModi->addAction(kModon);
    first->setObjectName(QStringLiteral("Modon"));
    first->setCheckable(true);
    ui::connectGuarded(first, &QAction::triggered, this, [this] { Modon_Click(); });
    Modon << first;
    ui->Grid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->Grid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { cmModi->popup(ui->Grid1->viewport()->mapToGlobal(pos)); });
    stats::popupByKeyboard(ui->Grid1);

    FormattoGrid(true);
    setCorner(QStringLiteral("  2 m"));
    restorePlacement();

    bool chosen = false;
    {
        const QSignalBlocker block(ui->Banda);
        FillBande(ui->Banda);
        SelectListItem(ui->Banda, settings::get(kSection, QStringLiteral("BandaUsata")), 5);
        chosen = ui->Banda->currentIndex() >= 0;
    }
    ui::connectGuarded(ui->Banda, &QComboBox::currentIndexChanged, this, [this] { Banda_Click(); });
    if (chosen) Banda_Click();  // a choice made by code counts as one
}

HrdMode::~HrdMode() = default;

void HrdMode::FormattoGrid(bool menu)
{
    const QString usati = settings::get(kSection, QStringLiteral("ModiUsati"));
    QStringList modes;
    for (auto rs = MainDatabase->openSnapshot(QStringLiteral("Select Modo from Modi Order By Codice")); !rs->eof();
         rs->moveNext())
        modes << GetFieldStr(*rs, QStringLiteral("Modo"));

    // Column 1 keeps its cells; the columns after it start empty.
    ui->Grid1->setColumnCount(2);
    int col = 1;
    for (int i = 0; i < modes.size(); ++i) {
        const QString& mode = modes[i];
        const bool inUse = modeInUse(usati, mode);
        if (menu) {
            QAction* item;
            if (i == 0 && Modon.front()->text() == kModon) {
                item = Modon.front();
                item->setText(mode);
            } else {
                item = cmModi->addAction(mode);
                item->setObjectName(QStringLiteral("Modon"));
                item->setCheckable(true);
                ui::connectGuarded(item, &QAction::triggered, this, [this] { Modon_Click(); });
                Modon << item;
            }
            item->setChecked(inUse);
        }
        if (inUse) {
            setHeader(col, mode, Qt::AlignHCenter, kModeWidth);
            ui->Grid1->setColumnCount(++col + 1);
        }
    }
    if (!modes.isEmpty()) ui->Grid1->setColumnCount(col);
    setCorner(cellText(0, 0));
}

void HrdMode::Modon_Click()
{
    QStringList checked;
    for (QAction* item : Modon)
        if (item->isChecked()) checked << item->text();
    settings::save(kSection, QStringLiteral("ModiUsati"), joinModes(checked));
    FormattoGrid(false);
    forgetSearch();
    cmSearch_Click();
}

void HrdMode::Banda_Click()
{
    settings::save(kSection, QStringLiteral("BandaUsata"), ui->Banda->currentText());
    setCorner(ui->Banda->currentText());
    forgetSearch();
    cmSearch_Click();
}

Cell HrdMode::cellFor(Row row, const QString& key, const QString& header)
{
    return counter_.cell(row, key, ui->Banda->currentText(), header);
}

QString HrdMode::showQsosFor(Row row, const QString& key, const QString& header) const
{
    return showQsosSql(row, key, ui->Banda->currentText(), QStringLiteral(" and Modo='") + SqlQuote(header) + u'\'');
}

}  // namespace vesk
