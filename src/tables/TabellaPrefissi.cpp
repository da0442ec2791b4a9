#include "tables/TabellaPrefissi.h"

#include "common/Geography.h"
#include "common/Routines.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "platform/db/EditGuard.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Guard.h"
#include "platform/ui/KeyFilters.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowKeys.h"
#include "platform/ui/WindowRegistry.h"
#include "tables/User.h"
#include "ui_TabellaPrefissi.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <algorithm>

namespace vesk {

namespace {

const QString kDuplicate = QStringLiteral("Prefisso gia' caricato");

bool wholeNumber(const QString& text, qint64& out)
{
    bool ok = false;
    out = text.trimmed().toLongLong(&ok);
    return ok;
}

qint16 toInt16(const QVariant& v) { return qint16(std::clamp<qlonglong>(v.toLongLong(), -32768, 32767)); }

}  // namespace

QString prefixGridSql(const QString& orderBy)
{
    return QStringLiteral("select Prefisso,Country,[Zona CQ],[Zona ITU],Continente from Prefissi order by ") + orderBy;
}

bool prefixRowPresent(const PrefixRow& row)
{
    PrefissiTable->seek(QStringLiteral("="), {row.prefisso, row.zonaCQ, row.zonaITU, row.continente, row.country});
    return !PrefissiTable->noMatch();
}

TabellaPrefissi::TabellaPrefissi(QWidget* parent)
    // The picker runs modally: a dialog from the start.
    : TableEditor({kDuplicate, QStringLiteral("Inserimento prefisso"), QStringLiteral("Aggiornamento prefisso")},
                  parent, pickers.prefixState == PickerState::Requested ? Qt::Dialog : Qt::Widget),
      ui(new Ui::TabellaPrefissi)
{
    setObjectName(QStringLiteral("TabellaPrefissi"));
    ui->setupUi(body());
    setWindowTitle(QStringLiteral("Tabella Prefissi"));
    addButtons({"cmInsert", "cmUpdate", "cmDelete", "cmSearch", "cmHelp", "cmExit"});
    Spread1 = ui->Spread1;

    InstallUpperKey(ui->Codice);
    InstallUpperKey(ui->Continente);
    InstallUpperKey(ui->Country->lineEdit());
    InstallOnlyDigitKey(ui->ZonaCQ);
    InstallOnlyDigitKey(ui->ZonaITU);

    Data1 = new ui::RecordsetModel(this);
    Data1->onError = [](const db::DbError& e) {
        if (e.number() == db::err::Duplicate) ui::msgBox(kDuplicate, ui::Buttons::Ok, ui::Icon::Critical);
        else ShowSaveError(e);
    };
    // A prefix typed in the grid is kept as the fields keep it; a blank one is not kept.
    Data1->stored = [this](int column, const QVariant& typed) -> QVariant {
        if (Data1->recordset()->fieldName(column) != QLatin1String("Prefisso")) return typed;
        const QString prefix = storedPrefix(typed.toString());
        return prefix.isEmpty() ? QVariant() : QVariant(prefix);
    };
    Data1->setRecordset(MainDatabase->openDynaset(prefixGridSql(QStringLiteral("prefisso"))));
    Spread1->setModel(Data1);
    Spread1->verticalHeader()->setMinimumWidth(fontMetrics().height());  // the row selectors
    Spread1->installEventFilter(this);
    Spread1->horizontalHeader()->viewport()->installEventFilter(this);
    ui::connectGuarded(Spread1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                       [this] { selectionChange(); });
    ui::connectGuarded(Spread1->horizontalHeader(), &QHeaderView::sectionClicked, this,
                       [this](int column) { resort(column); });
    ui::connectGuarded(Spread1, &QTableView::doubleClicked, this, [this] { pick(); });

    FillCountry(ui->Country);
    FitListWidth(ui->Country);
    ui->Country->setCurrentIndex(-1);
    pickerMode_ = pickers.prefixState == PickerState::Requested;

    // Keys: Tab leaves the grid, the arrows move in it; Enter on a row picks it as a double click does (picker mode);
    // Ctrl+O sorts by the column of the current cell as a click on its heading does.
    ui::tabLeavesGrid(Spread1);
    if (pickerMode()) ui::onEnter(Spread1, [this](const QModelIndex&) { pick(); });
    auto* sort = new QAction(Spread1);
    sort->setObjectName(QStringLiteral("sortKey"));
    sort->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    sort->setShortcutContext(Qt::WidgetShortcut);
    Spread1->addAction(sort);
    ui::connectGuarded(sort, &QAction::triggered, this, [this] {
        const int column = Spread1->currentIndex().column();
        if (column >= 0) resort(column);
    });
    Spread1->horizontalHeader()->setToolTip(
        QStringLiteral("Click sull'intestazione (Ctrl+O sulla griglia): ordina per la colonna"));

    hints->add(Spread1, pickerMode()
                            ? QStringLiteral("Doppio click ritornare il prefisso al Log, Click per richiamare i "
                                             "dati del prefisso")
                            : QStringLiteral("Click per richiamare i dati del prefisso"));
    hints->add(body(), QString());
}

TabellaPrefissi::~TabellaPrefissi() = default;

PrefixRow TabellaPrefissi::typedRow() const
{
    PrefixRow r;
    r.prefisso = storedPrefix(ui->Codice->text());
    r.country = ui->Country->currentText().left(5).trimmed();
    wholeNumber(ui->ZonaCQ->text(), r.zonaCQ);
    wholeNumber(ui->ZonaITU->text(), r.zonaITU);
    r.continente = ui->Continente->text();
    return r;
}

bool TabellaPrefissi::CheckFields()
{
    qint64 n = 0;
    // A zone pasted as something other than a whole number is refused like a blank one.
    return !IsBlank(ui->Codice->text()) && !IsBlank(ui->ZonaCQ->text()) && !IsBlank(ui->ZonaITU->text()) &&
           !IsBlank(ui->Continente->text()) && wholeNumber(ui->ZonaCQ->text(), n) &&
           wholeNumber(ui->ZonaITU->text(), n);
}

bool TabellaPrefissi::toCurrentRow() const { return Data1->moveTo(Spread1->currentIndex().row()); }

namespace {

// The typed fields into the row being added or edited.
void writeRow(db::Recordset& rs, const PrefixRow& r)
{
    rs.setValue(QStringLiteral("Prefisso"), r.prefisso);
    rs.setValue(QStringLiteral("Country"), r.country);
    rs.setValue(QStringLiteral("Zona CQ"), r.zonaCQ);
    rs.setValue(QStringLiteral("Zona ITU"), r.zonaITU);
    rs.setValue(QStringLiteral("Continente"), r.continente);
}

}  // namespace

void TabellaPrefissi::InsertRecord()
{
    if (!CheckFields()) return;
    const PrefixRow r = typedRow();
    if (SeekPrefisso(r.prefisso)) {
        showDuplicate();
        return;
    }
    db::Recordset& rs = *Data1->recordset();
    const bool ok = guardedInsert([&] {
        db::EditGuard pending(rs);
        rs.addNew();
        writeRow(rs, r);
        rs.update();
    });
    if (ok) refreshGrid();
}

void TabellaPrefissi::UpdateRecord()
{
    if (!CheckFields()) return;
    const PrefixRow r = typedRow();
    if (prefixRowPresent(r)) {
        showDuplicate();
        return;
    }
    // Without a current row there is nothing to rewrite.
    if (!toCurrentRow()) return;
    db::Recordset& rs = *Data1->recordset();
    guardedUpdate([&] {
        db::EditGuard pending(rs);
        rs.edit();
        writeRow(rs, r);
        rs.update();
    });
    Spread1->viewport()->update();
}

void TabellaPrefissi::DeleteRecord()
{
    const QString title = QStringLiteral("Cancellazione prefisso");
    if (ui::msgBox(QStringLiteral("Confermi l'operazione ?"), ui::Buttons::YesNo, ui::Icon::Question, title) !=
        ui::Answer::Yes)
        return;
    const int row = Spread1->currentIndex().row();
    if (!Data1->moveTo(row)) return;
    try {
        Data1->recordset()->deleteRecord();
    } catch (const db::DbError& e) {
        ShowSaveError(e, title);
        return;
    }
    hideDeletedRow(row);
}

void TabellaPrefissi::FindRecord()
{
    ui::WaitCursor wait;
    db::Recordset& rs = *Data1->recordset();
    rs.findFirst(QStringLiteral("Prefisso='") + SqlQuote(ui->Codice->text()) + u'\'');
    if (rs.noMatch()) return;
    const QModelIndex found = Data1->index(int(rs.bookmark()), 0);
    quiet_ = true;
    Spread1->setCurrentIndex(found);
    quiet_ = false;
    Spread1->scrollTo(found);
    ShowRecord();
}

void TabellaPrefissi::ExitWindow()
{
    setPrefixPick(PickerState::Cancelled);
    close();
}

void TabellaPrefissi::closeEvent(QCloseEvent* event)
{
    // Whoever waits for a pick learns that none came.
    if (!picked_) setPrefixPick(PickerState::Cancelled);
    event->accept();
}

bool TabellaPrefissi::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Spread1->horizontalHeader()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) headerPressed_ = true;
        else if (event->type() == QEvent::MouseButtonRelease) headerPressed_ = false;
    } else if (watched == Spread1 && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        ui::guarded([this] { deleteSelectedRows(); });
        return true;
    }
    return TableEditor::eventFilter(watched, event);
}

void TabellaPrefissi::selectionChange()
{
    // A heading click selects its column; the re-sort follows on its release.
    if (quiet_ || headerPressed_) return;
    ShowRecord();
}

void TabellaPrefissi::ShowRecord()
{
    if (!toCurrentRow()) return;
    db::Recordset& rs = *Data1->recordset();
    const QString prefisso = GetFieldStr(rs, QStringLiteral("Prefisso"));
    const QString country = GetFieldStr(rs, QStringLiteral("Country"));
    const QString zonaCQ = GetFieldStr(rs, QStringLiteral("Zona CQ"));
    const QString zonaITU = GetFieldStr(rs, QStringLiteral("Zona ITU"));
    const QString continente = GetFieldStr(rs, QStringLiteral("Continente"));
    ui->Codice->setText(prefisso);
    SelectListItem(ui->Country, country, 5);
    ui->ZonaCQ->setText(zonaCQ);
    ui->ZonaITU->setText(zonaITU);
    ui->Continente->setText(continente);
}

void TabellaPrefissi::resort(int column)
{
    headerPressed_ = false;
    const QString caption = Data1->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    if (caption.isEmpty()) return;
    for (int row : std::as_const(deletedRows_)) Spread1->setRowHidden(row, false);
    deletedRows_.clear();
    quiet_ = true;
    Data1->setRecordset(MainDatabase->openDynaset(prefixGridSql(u'[' + caption + u']')));
    quiet_ = false;
}

void TabellaPrefissi::pick()
{
    if (!pickerMode() || !toCurrentRow()) return;
    db::Recordset& rs = *Data1->recordset();
    setPrefixPick(PickerState::Picked, GetFieldStr(rs, QStringLiteral("Prefisso")));
    PickedCountry = GetFieldStr(rs, QStringLiteral("Country"));
    PickedZonaCQ = toInt16(rs.value(QStringLiteral("Zona CQ")));
    PickedZonaITU = toInt16(rs.value(QStringLiteral("Zona ITU")));
    PickedContinente = GetFieldStr(rs, QStringLiteral("Continente"));
    picked_ = true;
    close();
}

void TabellaPrefissi::deleteSelectedRows()
{
    QList<int> rows;
    for (const QModelIndex& i : Spread1->selectionModel()->selectedRows()) rows << i.row();
    std::sort(rows.begin(), rows.end());
    for (int row : rows) {
        if (!Data1->removeRows(row, 1)) return;  // the model has shown the error
        hideDeletedRow(row);
    }
}

void TabellaPrefissi::hideDeletedRow(int row)
{
    deletedRows_.insert(row);
    Spread1->setRowHidden(row, true);
}

void TabellaPrefissi::refreshGrid()
{
    const QModelIndex current = Spread1->currentIndex();
    const int row = current.row(), column = current.column();
    quiet_ = true;
    Data1->refresh();
    for (int r : std::as_const(deletedRows_)) Spread1->setRowHidden(r, true);
    if (row >= 0) Spread1->setCurrentIndex(Data1->index(row, column));
    quiet_ = false;
}

void showPrefixPicker()
{
    // Asked again while it runs: the pick goes to the one that asked first.
    if (ui::frontIfRunning(kinds::TabellaPrefissi)) return;
    auto& registry = ui::WindowRegistry::instance();
    if (QWidget* open = registry.sharedIfLoaded(kinds::TabellaPrefissi)) {
        auto* editor = qobject_cast<TabellaPrefissi*>(open);
        // Unloaded now, not by a later deferred delete: the next window must
        // load anew. An editor whose message is up closes after the answer.
        if ((!editor || !editor->pickerMode()) && !registry.unload(open)) return;
    }
    setPrefixPick(PickerState::Requested);
    if (QWidget* w = registry.shared(kinds::TabellaPrefissi)) ui::showModal(w);
}

void registerPrefixAndStationWindows()
{
    auto& registry = ui::WindowRegistry::instance();
    registry.registerKind(kinds::TabellaPrefissi, [] { return new TabellaPrefissi; });
    registry.registerKind(kinds::User, [] { return new User; });
}

}  // namespace vesk
