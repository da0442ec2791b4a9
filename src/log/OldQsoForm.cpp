#include "log/OldQsoForm.h"

#include "common/Routines.h"
#include "common/SharedState.h"
#include "platform/ui/Guard.h"
#include "platform/ui/KeyFilters.h"
#include "platform/ui/WindowKeys.h"
#include "ui_OldQsoForm.h"

#include <QCloseEvent>
#include <QHeaderView>

namespace vesk {

PreviousQsoWindow::PreviousQsoWindow(const Kind& kind, QWidget* parent)
    : QWidget(parent), ui(new Ui::OldQsoForm), kind_(kind)
{
    ui->setupUi(this);
    setWindowTitle(kind.caption);
    ui->DataGrid1->setAccessibleName(kind.caption);
    DataLog = new QsoGridModel({{QStringLiteral("DataQso"), QStringLiteral("Data Qso")},
                                {QStringLiteral("Banda"), QStringLiteral("Banda")},
                                {QStringLiteral("Call"), QStringLiteral("Call")},
                                {QStringLiteral("Qra"), QStringLiteral("Qra")},
                                {QStringLiteral("Qth"), QStringLiteral("Qth")},
                                {QStringLiteral("Locator"), QStringLiteral("Locator")},
                                {QStringLiteral("QslInviata"), QStringLiteral("Qsl Inviata")},
                                {QStringLiteral("QslRicevuta"), QStringLiteral("Qsl Ricevuta")}},
                               this);
    DataLog->setObjectName(QStringLiteral("DataLog"));
    ui->DataGrid1->setModel(DataLog);
    showRowSelectors(ui->DataGrid1, 0);
    ui::tabLeavesGrid(ui->DataGrid1);
    ui::closesByKeys(this);
    // A row selector or a column heading selects: that is the row action.
    ui::connectGuarded(ui->DataGrid1->verticalHeader(), &QHeaderView::sectionClicked, this, [this] { rowSelected(); });
    ui::connectGuarded(ui->DataGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
                       [this] { rowSelected(); });
    // Enter on a row does the same.
    ui::onEnter(ui->DataGrid1, [this](const QModelIndex&) { rowSelected(); });

    LoadWindowPos(this, kind_.section);
    *kind_.window = this;
    DataLog->setRecordSource(QStringLiteral("SELECT * FROM Log where Call='YYZZYYZZ' ORDER By DataQso,QsoNr"));
    DataLog->requery();
}

PreviousQsoWindow::~PreviousQsoWindow() = default;

void PreviousQsoWindow::closeEvent(QCloseEvent* event)
{
    ui::guarded([this] { SaveWindowPos(this, kind_.section); });
    event->accept();
}

void PreviousQsoWindow::rowSelected()
{
    if (!LogOpen || !LogWindow) return;
    const int row = ui->DataGrid1->currentIndex().row();
    const QVariant nr = row >= 0 ? DataLog->fieldValue(row, QStringLiteral("QsoNr")) : QVariant();
    if (!nr.isValid() || nr.isNull()) return;
    SelectionFilter = QStringLiteral("Select * from Log where QsoNr=") + QString::number(nr.toLongLong());
    requestShowQsos();
}

OldQsoForm::OldQsoForm(QWidget* parent)
    : PreviousQsoWindow({QStringLiteral("Old Qso"), QStringLiteral("OldQso"), &OldQsoWindow}, parent)
{
    setObjectName(QStringLiteral("OldQsoForm"));
}

OldQsoLocator::OldQsoLocator(QWidget* parent)
    : PreviousQsoWindow({QStringLiteral("Old Qso with Locator"), QStringLiteral("OldQsoLocator"), &OldQsoLocatorWindow},
                        parent)
{
    setObjectName(QStringLiteral("OldQsoLocator"));
}

}  // namespace vesk
