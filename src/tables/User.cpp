#include "tables/User.h"

#include "common/Geography.h"
#include "common/Routines.h"
#include "common/SharedState.h"
#include "platform/db/EditGuard.h"
#include "platform/db/JetText.h"
#include "platform/settings/Settings.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Guard.h"
#include "platform/ui/KeyFilters.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowKeys.h"
#include "ui_User.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <cmath>
#include <limits>

namespace vesk {

namespace {

// Val() of a text as a whole number for a numeric field.
qint64 wholeValue(const QString& text)
{
    const double v = std::nearbyint(db::valOf(text));
    if (!std::isfinite(v)) return 0;
    const double lo = std::numeric_limits<qint32>::min(), hi = std::numeric_limits<qint32>::max();
    return qint64(v < lo ? lo : v > hi ? hi : v);
}

QString displayText(const QVariant& v)
{
    if (!v.isValid()) return QString();
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    if (v.typeId() == QMetaType::Double) return QLocale().toString(v.toDouble(), 'g', 15);
    return v.toString();
}

// Number cells edited as text in the regional form (or with a point); an
// empty cell stores Null, a text that is no number leaves the cell as it was.
class NumberDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* e = new QLineEdit(parent);
        e->setFrame(false);
        return e;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QLineEdit*>(editor)->setText(FieldText(index.data(Qt::EditRole)));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const QString t = static_cast<QLineEdit*>(editor)->text().trimmed();
        if (t.isEmpty()) {
            model->setData(index, QVariant(), Qt::EditRole);
            return;
        }
        bool ok = false;
        double v = QLocale().toDouble(t, &ok);
        if (!ok) v = QLocale::c().toDouble(t, &ok);
        if (ok) model->setData(index, v, Qt::EditRole);
    }
};

// The band grid: the rows of its record set and a last, empty row where a
// band is added. That row is stored as soon as its band name is given.
class BandGridModel : public ui::RecordsetModel {
public:
    explicit BandGridModel(QObject* parent) : RecordsetModel(parent) {}

    void setNewRowDefault(int column, const QVariant& v)
    {
        defaults_.insert(column, v);
        pending_.insert(column, v);
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() || !recordset() ? 0 : stored() + 1;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!isNewRow(index.row())) return RecordsetModel::data(index, role);
        if (role == Qt::EditRole) return pending_.value(index.column());
        if (role == Qt::DisplayRole) return displayText(pending_.value(index.column()));
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Vertical && role == Qt::DisplayRole && isNewRow(section)) return QStringLiteral("*");
        return RecordsetModel::headerData(section, o, role);
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!isNewRow(index.row())) return RecordsetModel::setData(index, value, role);
        if (role != Qt::EditRole) return false;
        pending_.insert(index.column(), value);
        emit dataChanged(index, index);
        if (IsBlank(pending_.value(recordset()->fieldIndex(QStringLiteral("Banda"))).toString())) return true;
        return addPendingRow();
    }
    bool removeRows(int, int, const QModelIndex& = {}) override { return false; }

private:
    int stored() const { return RecordsetModel::rowCount(); }
    bool isNewRow(int row) const { return recordset() && row == stored(); }

    // A refused row stays in the last line, as typed, to be corrected.
    bool addPendingRow()
    {
        db::Recordset& rs = *recordset();
        try {
            db::EditGuard pending(rs);
            rs.addNew();
            for (auto it = pending_.cbegin(); it != pending_.cend(); ++it)
                if (it.value().isValid()) rs.setValue(rs.fieldName(it.key()), it.value());
            rs.update();
        } catch (const db::DbError& e) {
            if (onError) onError(e);
            return false;
        }
        // The line typed is now the stored row; a new empty line follows it,
        // and the cursor stays on the band just added.
        const int line = stored();
        pending_ = defaults_;
        takeAppended(line + 1);
        emit dataChanged(index(line, 0), index(line, columnCount() - 1));
        return true;
    }

    QHash<int, QVariant> defaults_, pending_;
};

}  // namespace

StationInput LoadStation()
{
    db::Recordset& t = *UserTable;
    t.moveFirst();
    StationInput in;
    in.call = GetFieldStr(t, QStringLiteral("Call"));
    in.qra = GetFieldStr(t, QStringLiteral("Qra"));
    in.qth = GetFieldStr(t, QStringLiteral("Qth"));
    in.indirizzo = GetFieldStr(t, QStringLiteral("Indirizzo"));
    in.provincia = GetFieldStr(t, QStringLiteral("Provincia"));
    in.locator = GetFieldStr(t, QStringLiteral("Locator"));
    const QVariant baud = t.value(QStringLiteral("TNCBaud"));
    in.tncBaud = baud.isValid() ? QString::number(qlonglong(std::llround(baud.toDouble()))) : QString();
    in.tncPort = GetFieldStr(t, QStringLiteral("TNCPort"));
    in.tncEcho = t.value(QStringLiteral("TNCEcho")).toBool();
    in.callFile = GetFieldStr(t, QStringLiteral("CallFile"));
    in.callInterval = GetFieldStr(t, QStringLiteral("CallInterval"));
    in.clusterNode = GetFieldStr(t, QStringLiteral("ClusterNode"));
    in.telnetCluster = GetFieldStr(t, QStringLiteral("TelnetCluster"));
    in.telnetWWConv = GetFieldStr(t, QStringLiteral("TelnetWWConv"));
    in.managerPath = settings::get(QStringLiteral("Log"), QStringLiteral("ManagerZorvik"), QString());
    return in;
}

bool CheckStation(const StationInput& in)
{
    bool valid = !IsBlank(in.call) && !IsBlank(in.qra) && !IsBlank(in.qth) && !IsBlank(in.indirizzo) &&
                 !IsBlank(in.provincia) && !IsBlank(in.tncBaud) && !IsBlank(in.tncPort);
    if (valid && !CheckLocator(in.locator)) {
        ui::msgBox(QStringLiteral("Locator non valido"), ui::Buttons::Ok, ui::Icon::Exclamation);
        valid = false;
    }
    if (!valid) ui::msgBox(QStringLiteral("I campi sono tutti obbligatori"), ui::Buttons::Ok, ui::Icon::Exclamation);
    return valid;
}

void SaveStation(const StationInput& in)
{
    db::Recordset& t = *UserTable;
    t.moveFirst();
    t.edit();
    {
        db::EditGuard pending(t);
        t.setValue(QStringLiteral("Call"), in.call);
        t.setValue(QStringLiteral("Qra"), in.qra);
        t.setValue(QStringLiteral("Qth"), in.qth);
        t.setValue(QStringLiteral("Indirizzo"), in.indirizzo);
        t.setValue(QStringLiteral("Provincia"), in.provincia);
        t.setValue(QStringLiteral("Locator"), in.locator);
        t.setValue(QStringLiteral("TNCBaud"), wholeValue(in.tncBaud));
        t.setValue(QStringLiteral("TNCPort"), in.tncPort);
        t.setValue(QStringLiteral("TNCEcho"), in.tncEcho);
        t.setValue(QStringLiteral("CallFile"), in.callFile);
        t.setValue(QStringLiteral("CallInterval"), wholeValue(in.callInterval));
        t.setValue(QStringLiteral("ClusterNode"), in.clusterNode);
        t.setValue(QStringLiteral("TelnetCluster"), in.telnetCluster);
        t.setValue(QStringLiteral("TelnetWWConv"), in.telnetWWConv);
        t.update();
    }
    StationLocator = in.locator;
    const QString path = in.managerPath.trimmed();
    settings::save(QStringLiteral("Log"), QStringLiteral("ManagerZorvik"), path);
    ManagerListPath = path;
}

// Runs modally: a dialog from the start.
User::User(QWidget* parent) : QWidget(parent, Qt::Dialog), ui(new Ui::User)
{
    ui->setupUi(this);
    DBGrid1 = ui->DBGrid1;

    auto* bands = new BandGridModel(this);
    Data1 = bands;
    Data1->onError = [](const db::DbError& e) { ShowSaveError(e); };
    Data1->setRecordset(MainDatabase->openDynaset(QStringLiteral("select * from UserRTX order by Frequenza")));
    db::Recordset& rs = *Data1->recordset();
    bands->setNewRowDefault(rs.fieldIndex(QStringLiteral("AnnunceDX")), false);
    DBGrid1->setModel(Data1);
    DBGrid1->verticalHeader()->setMinimumWidth(fontMetrics().height());  // the row selectors
    auto* numbers = new NumberDelegate(this);
    for (const char* f : {"Frequenza", "Potenza", "FrequenzaI", "FrequenzaF"})
        DBGrid1->setItemDelegateForColumn(rs.fieldIndex(QLatin1String(f)), numbers);

    FillBaud(ui->TNCBaud);
    FillPorte(ui->TNCPort);
    showStation(LoadStation());

    ui->File1->addItems(QDir(ProgramFolder).entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name));
    ui->File1->setDragEnabled(true);
    ui->File1->setDragDropMode(QAbstractItemView::DragOnly);
    ui->CallFile->setAcceptDrops(true);
    ui->CallFile->installEventFilter(this);
    ui->TabStrip1->setCurrentIndex(0);

    InstallUpperKey(ui->CallQso);
    InstallUpperKey(ui->Locator);
    InstallUpperKey(ui->Provincia);

    ui->cmUpdate->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    ui->cmExit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    ui::connectGuarded(ui->cmUpdate, &QPushButton::clicked, this, [this] { Update(); });
    connect(ui->cmExit, &QPushButton::clicked, this, &QWidget::close);
    setUpKeys();
}

void User::setUpKeys()
{
    // The buttons show only icons: their names are given for the screen reader and the tool tip.
    const QKeySequence saveKeys(Qt::CTRL | Qt::Key_S);
    ui->cmUpdate->setAccessibleName(QStringLiteral("Salva"));
    ui->cmUpdate->setToolTip(ui::tipWithKeys(QStringLiteral("Salva"), saveKeys));
    ui->cmExit->setAccessibleName(QStringLiteral("Chiudi"));
    ui->cmExit->setToolTip(ui::tipWithKeys(QStringLiteral("Chiudi"), QKeySequence(Qt::Key_Escape)));
    for (QPushButton* b : {ui->cmUpdate, ui->cmExit}) b->setAutoDefault(true);  // Enter presses the focused one

    auto* save = new QAction(this);
    save->setObjectName(QStringLiteral("saveKey"));
    save->setShortcut(saveKeys);
    connect(save, &QAction::triggered, ui->cmUpdate, &QPushButton::click);
    addAction(save);
    const auto tabKey = [this](const QString& name, QList<QKeySequence> keys, int step) {
        auto* a = new QAction(this);
        a->setObjectName(name);
        a->setShortcuts(keys);
        ui::connectGuarded(a, &QAction::triggered, this, [this, step] { stepTab(step); });
        addAction(a);
    };
    tabKey(QStringLiteral("nextTabKey"), {Qt::CTRL | Qt::Key_Tab, Qt::CTRL | Qt::Key_PageDown}, 1);
    tabKey(QStringLiteral("previousTabKey"),
           {Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, Qt::CTRL | Qt::Key_PageUp}, -1);
    ui::shortcutsOverFields(this);

    // Tab goes in screen order, the tab strip's bar in the strip's place:
    // ordering the strip itself would take its pages' fields along with it.
    // Fields on the tab not shown are passed over.
    const QList<QWidget*> order{ui->CallQso,      ui->Qra,          ui->Qth,           ui->Indirizzo,
                                ui->Provincia,    ui->Locator,      ui->Zorvik,        ui->TabStrip1->tabBar(),
                                DBGrid1,          ui->TelnetWWConv, ui->TelnetCluster, ui->TNCPort,
                                ui->TNCBaud,      ui->ClusterNode,  ui->TNCEcho,       ui->CallFile,
                                ui->CallInterval, ui->File1,        ui->cmUpdate,      ui->cmExit};
    for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
    // The bar takes the focus in the strip's place: the strip itself, which
    // stands after the last button in the chain, would hand it on to its bar.
    ui->TabStrip1->setFocusProxy(nullptr);
    ui->TabStrip1->setFocusPolicy(Qt::NoFocus);
    // Tab leaves the grid, also from a cell being edited; the arrows move between its cells.
    ui::tabLeavesGrid(DBGrid1);
    ui->File1->setToolTip(QStringLiteral("Invio: il file scelto va in \"File wav\""));
    ui::onEnter(ui->File1, [this](const QModelIndex& index) { ui->CallFile->setText(index.data().toString()); });
}

void User::stepTab(int step)
{
    QTabWidget* tabs = ui->TabStrip1;
    const bool inside = tabs->isAncestorOf(QApplication::focusWidget());
    tabs->setCurrentIndex((tabs->currentIndex() + step + tabs->count()) % tabs->count());
    // The keyboard stays in the strip rather than in a page no longer shown.
    if (inside) tabs->tabBar()->setFocus(Qt::TabFocusReason);
}

void User::keyPressEvent(QKeyEvent* event)
{
    // Keys the fields leave unused: Escape closes as the close button does.
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        ui->cmExit->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

User::~User() = default;

void User::showStation(const StationInput& in)
{
    ui->CallQso->setText(in.call);
    ui->Qra->setText(in.qra);
    ui->Qth->setText(in.qth);
    ui->Indirizzo->setText(in.indirizzo);
    ui->Provincia->setText(in.provincia);
    ui->Locator->setText(in.locator);
    ui->Zorvik->setText(in.managerPath);
    SelectListItem(ui->TNCBaud, in.tncBaud, 5);
    SelectListItem(ui->TNCPort, in.tncPort, 5);
    ui->TNCEcho->setChecked(in.tncEcho);
    ui->CallFile->setText(in.callFile);
    ui->CallInterval->setText(in.callInterval);
    ui->ClusterNode->setText(in.clusterNode);
    ui->TelnetCluster->setText(in.telnetCluster);
    ui->TelnetWWConv->setText(in.telnetWWConv);
}

StationInput User::typed() const
{
    StationInput in;
    in.call = ui->CallQso->text();
    in.qra = ui->Qra->text();
    in.qth = ui->Qth->text();
    in.indirizzo = ui->Indirizzo->text();
    in.provincia = ui->Provincia->text();
    in.locator = ui->Locator->text();
    in.tncBaud = ui->TNCBaud->currentText();
    in.tncPort = ui->TNCPort->currentText();
    in.tncEcho = ui->TNCEcho->isChecked();
    in.callFile = ui->CallFile->text();
    in.callInterval = ui->CallInterval->text();
    in.clusterNode = ui->ClusterNode->text();
    in.telnetCluster = ui->TelnetCluster->text();
    in.telnetWWConv = ui->TelnetWWConv->text();
    in.managerPath = ui->Zorvik->text();
    return in;
}

void User::Update()
{
    const StationInput in = typed();
    if (!CheckStation(in)) return;
    ui::guarded([&in] { SaveStation(in); });
}

// Item drags carry this format; the box takes the list's selected entry, not the dragged data.
bool User::fromFileList(const QMimeData* data) const
{
    return data && data->hasFormat(QStringLiteral("application/x-qabstractitemmodeldatalist")) &&
           ui->File1->currentItem();
}

bool User::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != ui->CallFile) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        // The box takes no typing; Backspace empties it.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Backspace) {
            ui->CallFile->clear();
            return true;
        }
        // Tab, Escape and the window's keys pass.
        return !key->text().isEmpty() && key->text().front().isPrint();
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (fromFileList(drag->mimeData())) drag->acceptProposedAction();
        else drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (fromFileList(drop->mimeData())) {
            ui->CallFile->setText(ui->File1->currentItem()->text());
            drop->acceptProposedAction();
        }
        return true;
    }
    default: return false;
    }
}

}  // namespace vesk
