#include "stats/worked/Hrd.h"

#include "common/Routines.h"
#include "common/SharedState.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/ui/Guard.h"
#include "ui_Hrd.h"

#include <QSignalBlocker>

namespace vesk {

using namespace worked;

namespace {
constexpr int kBandWidth = 700 / kTwipsPerPixel;
const QString kAllModes = QStringLiteral("Misto");
}  // namespace

Hrd::Hrd(QWidget* parent) : WorkedGridBase(QStringLiteral("Hrd"), parent), ui(new Ui::Hrd)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Hrd"));
    attach({ui->CallQso, ui->Locator, ui->Mappa, ui->cmSearch, ui->Coordinate, ui->Grid1, ui->StatusBar1, ui->SSPanel1},
           QStringLiteral("Doppio click su una cella per visualizzare i Qso corrispondenti"));

    // One column per band, in frequency order; without bands one column
    // without a header.
    QStringList bands;
    for (auto rs = MainDatabase->openSnapshot(QStringLiteral("Select Banda from UserRTX Order By Frequenza"));
         !rs->eof(); rs->moveNext())
        bands << GetFieldStr(*rs, QStringLiteral("Banda"));
    ui->Grid1->setColumnCount(bands.isEmpty() ? 2 : int(bands.size()) + 1);
    for (int i = 0; i < bands.size(); ++i) setHeader(i + 1, bands[i], Qt::AlignLeft, kBandWidth);
    setCorner(kAllModes);
    restorePlacement();

    {
        const QSignalBlocker block(ui->Modo);
        FillModi(ui->Modo);
        ui->Modo->addItem(kAllModes);
        ui->Modo->setCurrentIndex(ui->Modo->count() - 1);
    }
    ui::connectGuarded(ui->Modo, &QComboBox::currentIndexChanged, this, [this] { Modo_Click(); });
    Modo_Click();  // a choice made by code counts as one
}

Hrd::~Hrd() = default;

void Hrd::Modo_Click()
{
    forgetSearch();
    cmSearch_Click();
}

Cell Hrd::cellFor(Row row, const QString& key, const QString& header)
{
    const QString modo = ui->Modo->currentText();
    return counter_.cell(row, key, header, modo == kAllModes ? std::nullopt : std::optional<QString>(modo));
}

QString Hrd::showQsosFor(Row row, const QString& key, const QString& header) const
{
    return showQsosSql(row, key, header, modeClause(ui->Modo->currentText()));
}

}  // namespace vesk
