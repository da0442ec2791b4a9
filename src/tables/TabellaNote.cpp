#include "tables/TabellaNote.h"

#include "common/Routines.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "platform/db/EditGuard.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowRegistry.h"
#include "tables/Help.h"
#include "tables/TabellaProvincie.h"
#include "ui_TabellaNote.h"

#include <QFontDatabase>
#include <QListWidget>

namespace vesk {

QString NoteEntry(const QString& type, const QString& text) { return CodedEntry(type, text, 6); }
QString NoteEntryType(const QString& entry) { return entry.left(5).trimmed(); }
QString NoteEntryText(const QString& entry) { return entry.mid(6); }

int SelectedRow(const QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    return item && item->isSelected() ? list->row(item) : -1;
}

TabellaNote::TabellaNote(QWidget* parent)
    : TableEditor({QStringLiteral("Nota gia' caricata"), QStringLiteral("Inserimento nota"),
                   QStringLiteral("Aggiornamento nota")},
                  parent),
      ui(new Ui::TabellaNote)
{
    setObjectName(QStringLiteral("TabellaNote"));
    ui->setupUi(body());
    setWindowTitle(QStringLiteral("Tabella Note"));
    resize(440, 380);
    addButtons({QStringLiteral("cmInsert"), QStringLiteral("cmUpdate"), QStringLiteral("cmDelete"),
                QStringLiteral("cmHelp"), QStringLiteral("cmExit")});
    ui->LBNote->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    InstallUpperKey(ui->Codice);
    InstallUpperKey(ui->Nota);
    hints->add(ui->LBNote, QStringLiteral("Doppio click per richiamare i dati della nota"));
    hints->add(body(), QString());

    FillNote(ui->LBNote, NoteList::All);
    ui::connectGuarded(ui->LBNote, &QListWidget::itemSelectionChanged, this, [this] { ShowRecord(); });
    ui::connectGuarded(ui->LBNote, &QListWidget::itemClicked, this, [this] { ShowRecord(); });
    ui->LBNote->setAccessibleName(QStringLiteral("Note"));
}

TabellaNote::~TabellaNote() = default;

bool TabellaNote::CheckFields() { return !IsBlank(ui->Codice->text()) && !IsBlank(ui->Nota->text()); }

void TabellaNote::ShowRecord()
{
    const int row = SelectedRow(ui->LBNote);
    if (quiet_ || row < 0) return;
    const QString entry = ui->LBNote->item(row)->text();
    ui::guarded([&] {
        NoteHelpTable->seek(QStringLiteral("="), {NoteEntryType(entry), NoteEntryText(entry)});
        if (NoteHelpTable->noMatch()) return;
        ui->Codice->setText(GetFieldStr(*NoteHelpTable, QStringLiteral("TipoNota")));
        ui->Nota->setText(GetFieldStr(*NoteHelpTable, QStringLiteral("Nota")));
    });
}

void TabellaNote::addEntry(const QString& type, const QString& text)
{
    ui->LBNote->addItem(NoteEntry(type, text));
    ui->LBNote->setCurrentRow(ui->LBNote->count() - 1);
}

// Removing the selected entry leaves no entry selected and the fields as they are.
void TabellaNote::removeEntry(int row)
{
    quiet_ = true;
    if (ui->LBNote->currentRow() == row) ui->LBNote->setCurrentRow(-1);
    delete ui->LBNote->takeItem(row);
    quiet_ = false;
}

void TabellaNote::InsertRecord()
{
    if (!CheckFields()) return;
    const QString type = ui->Codice->text(), text = ui->Nota->text();
    db::Recordset& t = *NoteHelpTable;
    const bool ok = guardedInsert([&] {
        db::EditGuard pending(t);
        t.addNew();
        t.setValue(QStringLiteral("TipoNota"), type);
        t.setValue(QStringLiteral("Nota"), text);
        t.update();
    });
    if (ok) addEntry(type, text);
}

void TabellaNote::UpdateRecord()
{
    if (!CheckFields()) return;
    const int row = SelectedRow(ui->LBNote);
    if (row < 0) return;
    const QString entry = ui->LBNote->item(row)->text();
    const QString type = ui->Codice->text(), text = ui->Nota->text();
    db::Recordset& t = *NoteHelpTable;
    bool found = false;
    const bool ok = guardedUpdate([&] {
        db::EditGuard pending(t);
        // The table is shared: position on the selected note's own row.
        t.seek(QStringLiteral("="), {NoteEntryType(entry), NoteEntryText(entry)});
        if (t.noMatch()) return;
        found = true;
        t.edit();
        t.setValue(QStringLiteral("TipoNota"), type);
        t.setValue(QStringLiteral("Nota"), text);
        t.update();
    });
    if (!ok || !found) return;
    removeEntry(row);
    addEntry(type, text);
}

void TabellaNote::DeleteRecord()
{
    db::Recordset& t = *NoteHelpTable;
    QString entry;
    try {
        t.seek(QStringLiteral("="), {ui->Codice->text(), ui->Nota->text()});
        if (t.noMatch()) return;
        entry = NoteEntry(GetFieldStr(t, QStringLiteral("TipoNota")), GetFieldStr(t, QStringLiteral("Nota")));
        t.deleteRecord();
    } catch (const db::DbError& e) {
        ShowSaveError(e);
        return;
    }
    for (int i = 0; i < ui->LBNote->count(); ++i) {
        if (ui->LBNote->item(i)->text() == entry) {
            removeEntry(i);
            break;
        }
    }
}

void registerNoteAndProvinceWindows()
{
    auto& registry = ui::WindowRegistry::instance();
    registry.registerKind(kinds::TabellaNote, [] { return new TabellaNote; });
    registry.registerKind(kinds::Help, [] { return new Help; });
    registry.registerKind(kinds::TabellaProvincie, [] { return new TabellaProvincie; });
}

}  // namespace vesk
