#include "tables/TabellaCountry.h"

#include "common/Geography.h"
#include "common/Routines.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "platform/db/EditGuard.h"
#include "platform/db/JetText.h"
#include "platform/db/Recordset.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowRegistry.h"
#include "ui_TabellaCountry.h"

#include <QCloseEvent>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QStatusBar>

namespace vesk {

namespace country {

namespace {
const QString kDateFormat = QStringLiteral("dd/MM/yyyy");

QString pointerText(const QVariant& v)
{
    const QString t = FieldText(v);
    return t.isEmpty() ? QStringLiteral("0") : t;
}
}  // namespace

QDate noDate() { return QDate(9999, 1, 1); }

QString dateToText(const QDate& date)
{
    if (!date.isValid() || date == noDate()) return QString();
    return date.toString(kDateFormat).trimmed();
}

QDate dateFromText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return noDate();
    const QDate d = QDate::fromString(t, kDateFormat);
    if (d.isValid()) return d;
    if (const auto dt = db::parseDateText(t)) return dt->date();
    return noDate();
}

qlonglong pointerValue(const QString& text)
{
    const QString t = text.trimmed();
    int n = 0;
    while (n < t.size() && n < 18 && t[n].isDigit() && t[n].unicode() < 128) ++n;
    return n ? t.left(n).toLongLong() : 0;
}

QString codeOfEntry(const QString& entry) { return entry.left(5).trimmed(); }

bool isBareFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/') &&
           !name.contains(u'\\') && !name.contains(QChar(0));
}

Fields readRow(db::Recordset& rs)
{
    Fields f;
    f.code = GetFieldStr(rs, QStringLiteral("Country"));
    f.descrizione = GetFieldStr(rs, QStringLiteral("Descrizione"));
    f.mappa = GetFieldStr(rs, QStringLiteral("Mappa"));
    f.flag = GetFieldStr(rs, QStringLiteral("Flag"));
    f.x = pointerText(rs.value(QStringLiteral("Pointer_X")));
    f.y = pointerText(rs.value(QStringLiteral("Pointer_Y")));
    f.locator = GetFieldStr(rs, QStringLiteral("Locator")).trimmed();
    f.from = dateFromText(GetFieldStr(rs, QStringLiteral("From")));
    f.deleted = dateFromText(GetFieldStr(rs, QStringLiteral("Deleted")));
    return f;
}

void writeRow(db::Recordset& rs, const Fields& f)
{
    // A code with blanks around it could not be found again from its list entry.
    rs.setValue(QStringLiteral("Country"), f.code.trimmed());
    rs.setValue(QStringLiteral("Descrizione"), f.descrizione);
    rs.setValue(QStringLiteral("Mappa"), f.mappa);
    rs.setValue(QStringLiteral("Flag"), f.flag);
    rs.setValue(QStringLiteral("Pointer_X"), pointerValue(f.x));
    rs.setValue(QStringLiteral("Pointer_Y"), pointerValue(f.y));
    rs.setValue(QStringLiteral("Locator"), f.locator);
    rs.setValue(QStringLiteral("From"), dateToText(f.from));
    rs.setValue(QStringLiteral("Deleted"), dateToText(f.deleted));
}

}  // namespace country

namespace {

const QString kSection = QStringLiteral("Country");
const QString kFileHint = QStringLiteral("File disponibili. Trascinarli su Mappa o Flag");

}  // namespace

TabellaCountry::TabellaCountry(QWidget* parent)
    : TableEditor({QStringLiteral("Country gia' caricato"), QStringLiteral("Inserimento country"),
                   QStringLiteral("Aggiornamento country")},
                  parent),
      ui(new Ui::TabellaCountry)
{
    setObjectName(QStringLiteral("TabellaCountry"));
    setWindowTitle(QStringLiteral("Tabella Country"));
    addButtons({QStringLiteral("cmInsert"), QStringLiteral("cmUpdate"), QStringLiteral("cmDelete"),
                QStringLiteral("cmHelp"), QStringLiteral("cmExit")});
    ui->setupUi(body());
    resize(660, 500);

    InstallUpperKey(ui->Codice);
    InstallUpperKey(ui->Locator);
    InstallOnlyDigitKey(ui->X);
    InstallOnlyDigitKey(ui->Y);
    for (QDateEdit* picker : {ui->Validita, ui->Deleted}) {
        picker->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
        picker->setDate(country::noDate());
    }
    for (QLineEdit* field : {ui->Mappa, ui->Flag}) {
        field->setAcceptDrops(true);
        field->installEventFilter(this);
    }
    ui->File1->setMouseTracking(true);
    ui->File1->viewport()->setMouseTracking(true);
    ui->File1->viewport()->installEventFilter(this);
    runDrag = [](QDrag* drag) { drag->exec(Qt::CopyAction); };

    hints->add(ui->LBCountry,
               QStringLiteral("Premi una lettera per ricercare o Click per richiamare i dati del country"));
    hints->add(ui->File1, kFileHint);
    hints->add(ui->frDate, QStringLiteral("01/01/9999 indica nessuna data impostata"));
    hints->add(body(), QString());

    ui::connectGuarded(ui->LBCountry, &QListWidget::currentRowChanged, this, [this](int row) { ShowRecord(row); });
    ui::connectGuarded(ui->LBCountry, &QListWidget::itemClicked, this,
                       [this](QListWidgetItem* item) { ShowRecord(ui->LBCountry->row(item)); });

    // The keyboard's way of the drag: Enter on a file puts it into Mappa, Shift+Enter into Flag.
    ui->File1->installEventFilter(this);
    ui->File1->setToolTip(QStringLiteral("Invio: il file scelto va in Mappa; Maiusc+Invio: va in Flag"));
    ui->Mappa->setAccessibleName(QStringLiteral("Mappa"));
    ui->LBCountry->setAccessibleName(QStringLiteral("Country"));

    LoadWindowPos(this, kSection);
    FillCountry(ui->LBCountry);
    FitListWidth(ui->LBCountry);
    ui->LBCountry->setCurrentIndex(QModelIndex());
    fillFiles();
}

TabellaCountry::~TabellaCountry() = default;

country::Fields TabellaCountry::fields() const
{
    country::Fields f;
    f.code = ui->Codice->text();
    f.descrizione = ui->Descrizione->text();
    f.mappa = ui->Mappa->text();
    f.flag = ui->Flag->text();
    f.x = ui->X->text();
    f.y = ui->Y->text();
    f.locator = ui->Locator->text();
    f.from = ui->Validita->date();
    f.deleted = ui->Deleted->date();
    return f;
}

void TabellaCountry::setFields(const country::Fields& f)
{
    ui->Codice->setText(f.code);
    ui->Descrizione->setText(f.descrizione);
    ui->Mappa->setText(f.mappa);
    ui->Flag->setText(f.flag);
    ui->X->setText(f.x);
    ui->Y->setText(f.y);
    ui->Locator->setText(f.locator);
    ui->Validita->setDate(f.from);
    ui->Deleted->setDate(f.deleted);
}

void TabellaCountry::fillFiles()
{
    ui->File1->clear();
    if (ProgramFolder.isEmpty()) return;
    ui->File1->addItems(QDir(ProgramFolder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase));
}

void TabellaCountry::ShowRecord(int row)
{
    if (row < 0 || row >= ui->LBCountry->count()) return;
    const QString code = country::codeOfEntry(ui->LBCountry->item(row)->text());
    ui->Codice->setText(code);
    ui::guarded([&] {
        CountryTable->seek(QStringLiteral("="), {code});
        if (CountryTable->noMatch()) return;
        setFields(country::readRow(*CountryTable));
    });
}

bool TabellaCountry::CheckFields()
{
    if (IsBlank(ui->Codice->text()) || IsBlank(ui->Descrizione->text())) return false;
    if (!IsBlank(ui->Locator->text()) && !CheckLocator(ui->Locator->text())) {
        ui::msgBox(QStringLiteral("Locator non valido"), ui::Buttons::Ok, ui::Icon::Exclamation);
        return false;
    }
    return true;
}

void TabellaCountry::addAndSelect(const country::Fields& f)
{
    const QString code = f.code.trimmed();
    ui->LBCountry->addItem(CodedEntry(code, f.descrizione, 6));
    SelectListItem(ui->LBCountry, code, 5);
}

void TabellaCountry::removeEntry(int row)
{
    ui->LBCountry->setCurrentIndex(QModelIndex());
    delete ui->LBCountry->takeItem(row);
}

void TabellaCountry::InsertRecord()
{
    if (!CheckFields()) return;
    const country::Fields f = fields();
    const bool saved = guardedInsert([&] {
        db::EditGuard pending(*CountryTable);
        CountryTable->addNew();
        country::writeRow(*CountryTable, f);
        CountryTable->update();
    });
    if (saved) addAndSelect(f);
}

void TabellaCountry::UpdateRecord()
{
    if (!CheckFields()) return;
    const int row = ui->LBCountry->currentRow();
    if (row < 0) return;
    const QString shown = country::codeOfEntry(ui->LBCountry->item(row)->text());
    const country::Fields f = fields();
    bool found = false;
    const bool saved = guardedUpdate([&] {
        db::EditGuard pending(*CountryTable);
        // The table is shared: position on the row shown before editing.
        CountryTable->seek(QStringLiteral("="), {shown});
        if (CountryTable->noMatch()) return;
        found = true;
        CountryTable->edit();
        country::writeRow(*CountryTable, f);
        CountryTable->update();
    });
    if (!saved || !found) return;
    removeEntry(row);
    addAndSelect(f);
}

void TabellaCountry::DeleteRecord()
{
    const int row = ui->LBCountry->currentRow();
    if (row < 0) return;
    const QString code = country::codeOfEntry(ui->LBCountry->item(row)->text());
    try {
        CountryTable->seek(QStringLiteral("="), {code});
        if (CountryTable->noMatch()) return;
        CountryTable->deleteRecord();
    } catch (const db::DbError& e) {
        ShowSaveError(e);
        return;
    }
    removeEntry(row);
}

void TabellaCountry::dropFileName(QLineEdit* field, const QString& name)
{
    dragArmed_ = false;
    if (!country::isBareFileName(name)) return;
    field->setText(name);
}

void TabellaCountry::startFileDrag()
{
    QListWidgetItem* item = ui->File1->currentItem();
    if (!item) return;
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(country::kFileNameMime), item->text().toUtf8());
    QPointer<QDrag> drag = new QDrag(ui->File1);
    drag->setMimeData(mime);
    runDrag(drag);
    if (drag) drag->deleteLater();
}

bool TabellaCountry::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->File1) {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
        QListWidgetItem* item = ui->File1->currentItem();
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || !item) return false;
        if (modifiers == Qt::NoModifier) dropFileName(ui->Mappa, item->text());
        else if (modifiers == Qt::ShiftModifier) dropFileName(ui->Flag, item->text());
        else return false;
        return true;
    }
    if (watched == ui->File1->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: dragArmed_ = true; break;
        case QEvent::MouseButtonRelease: dragArmed_ = false; break;
        case QEvent::MouseMove:
            if (dragArmed_) {
                dragArmed_ = false;
                startFileDrag();
                return true;
            }
            StatusBar1->showMessage(kFileHint);
            break;
        default: break;
        }
        return false;
    }
    if (watched == ui->Mappa || watched == ui->Flag) {
        auto* field = static_cast<QLineEdit*>(watched);
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace) {
                field->clear();
                return true;
            }
            return false;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QString format = QLatin1String(country::kFileNameMime);
            if (!drop->mimeData() || !drop->mimeData()->hasFormat(format)) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            if (event->type() == QEvent::Drop) dropFileName(field, QString::fromUtf8(drop->mimeData()->data(format)));
            return true;
        }
        default: return false;
        }
    }
    return TableEditor::eventFilter(watched, event);
}

void TabellaCountry::closeEvent(QCloseEvent* event)
{
    SaveWindowPos(this, kSection);
    event->accept();
}

void registerCountryWindow()
{
    ui::WindowRegistry::instance().registerKind(kinds::TabellaCountry, [] { return new TabellaCountry; });
}

}  // namespace vesk
