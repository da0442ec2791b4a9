#include "tables/TabellaProvincie.h"

#include "common/Routines.h"
#include "common/SharedState.h"
#include "platform/db/EditGuard.h"
#include "platform/ui/Guard.h"
#include "tables/TabellaNote.h"
#include "ui_TabellaProvincie.h"

#include <QFontDatabase>
#include <QListWidget>

namespace vesk {

namespace {

QString countryText(const QListWidget* list)
{
    const int row = SelectedRow(list);
    return row < 0 ? QString() : list->item(row)->text();
}

}  // namespace

TabellaProvincie::TabellaProvincie(QWidget* parent)
    : TableEditor({QStringLiteral("Provincia gia' caricata"), QStringLiteral("Inserimento provincia"),
                   QStringLiteral("Aggiornamento provincia")},
                  parent),
      ui(new Ui::TabellaProvincie)
{
    setObjectName(QStringLiteral("TabellaProvincie"));
    ui->setupUi(body());
    setWindowTitle(QStringLiteral("Tabella Provincie"));
    resize(560, 400);
    addButtons({QStringLiteral("cmInsert"), QStringLiteral("cmUpdate"), QStringLiteral("cmDelete"),
                QStringLiteral("cmHelp"), QStringLiteral("cmExit")});
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    ui->LBCountry->setFont(fixed);
    ui->LBProv->setFont(fixed);
    InstallUpperKey(ui->Codice);
    hints->add(ui->LBCountry, QStringLiteral("Premi una lettera per ricercare o Click per visualizzare le provincie"));
    hints->add(ui->LBProv,
               QStringLiteral("Premi una lettera per ricercare o Click per richiamare i dati della provincia"));
    hints->add(body(), QString());

    FillCountry(ui->LBCountry);
    FitListWidth(ui->LBCountry);
    ui::connectGuarded(ui->LBCountry, &QListWidget::itemSelectionChanged, this, [this] { CountryClick(); });
    ui::connectGuarded(ui->LBProv, &QListWidget::itemSelectionChanged, this, [this] { ShowRecord(); });
    ui::connectGuarded(ui->LBProv, &QListWidget::itemClicked, this, [this] { ShowRecord(); });
    ui->LBCountry->setAccessibleName(QStringLiteral("Country"));
    ui->LBProv->setAccessibleName(QStringLiteral("Provincie"));
}

TabellaProvincie::~TabellaProvincie() = default;

QString TabellaProvincie::countryCode() const { return countryText(ui->LBCountry).left(5).trimmed(); }

bool TabellaProvincie::CheckFields()
{
    return !IsBlank(countryText(ui->LBCountry)) && !IsBlank(ui->Codice->text()) && !IsBlank(ui->Descrizione->text());
}

void TabellaProvincie::CountryClick()
{
    if (SelectedRow(ui->LBCountry) < 0) return;
    quiet_ = true;
    FillProvincie(ui->LBProv, countryCode());
    ui->LBProv->setCurrentRow(-1);
    quiet_ = false;
}

void TabellaProvincie::ShowRecord()
{
    const int row = SelectedRow(ui->LBProv);
    if (quiet_ || row < 0) return;
    ui->Codice->setText(ui->LBProv->item(row)->text().left(4).trimmed());
    ui::guarded([&] {
        ProvincieTable->seek(QStringLiteral("="), {countryCode(), ui->Codice->text()});
        if (ProvincieTable->noMatch()) return;
        ui->Codice->setText(GetFieldStr(*ProvincieTable, QStringLiteral("Provincia")));
        ui->Descrizione->setText(GetFieldStr(*ProvincieTable, QStringLiteral("Descrizione")));
    });
}

void TabellaProvincie::addEntry(const QString& code, const QString& description)
{
    ui->LBProv->addItem(CodedEntry(code, description, 4));
    SelectListItem(ui->LBProv, code, 3);
}

// Removing the selected entry leaves no entry selected and the fields as they are.
void TabellaProvincie::removeEntry(int row)
{
    quiet_ = true;
    if (ui->LBProv->currentRow() == row) ui->LBProv->setCurrentRow(-1);
    delete ui->LBProv->takeItem(row);
    quiet_ = false;
}

void TabellaProvincie::InsertRecord()
{
    if (!CheckFields()) return;
    const QString country = countryCode(), code = ui->Codice->text(), description = ui->Descrizione->text();
    db::Recordset& t = *ProvincieTable;
    const bool ok = guardedInsert([&] {
        db::EditGuard pending(t);
        t.addNew();
        t.setValue(QStringLiteral("Country"), country);
        t.setValue(QStringLiteral("Provincia"), code);
        t.setValue(QStringLiteral("Descrizione"), description);
        t.update();
    });
    if (ok) addEntry(code, description);
}

void TabellaProvincie::UpdateRecord()
{
    if (!CheckFields()) return;
    const int row = SelectedRow(ui->LBProv);
    if (row < 0) return;
    const QString shown = ui->LBProv->item(row)->text().left(4).trimmed();
    const QString country = countryCode(), code = ui->Codice->text(), description = ui->Descrizione->text();
    db::Recordset& t = *ProvincieTable;
    bool found = false;
    const bool ok = guardedUpdate([&] {
        db::EditGuard pending(t);
        // The table is shared with the log window: position on the selected province's own row.
        t.seek(QStringLiteral("="), {country, shown});
        if (t.noMatch()) return;
        found = true;
        t.edit();
        t.setValue(QStringLiteral("Country"), country);
        t.setValue(QStringLiteral("Provincia"), code);
        t.setValue(QStringLiteral("Descrizione"), description);
        t.update();
    });
    if (!ok || !found) return;
    removeEntry(row);
    addEntry(code, description);
}

void TabellaProvincie::DeleteRecord()
{
    const int row = SelectedRow(ui->LBProv);
    if (row < 0) return;
    db::Recordset& t = *ProvincieTable;
    try {
        t.seek(QStringLiteral("="), {countryCode(), ui->LBProv->item(row)->text().left(3).trimmed()});
        if (t.noMatch()) return;
        t.deleteRecord();
    } catch (const db::DbError& e) {
        ShowSaveError(e);
        return;
    }
    removeEntry(row);
}

}  // namespace vesk
