#include "log/LogForm.h"

#include "log/Adif.h"
#include "log/ComboLists.h"

#include "common/Geography.h"
#include "common/MapRequest.h"
#include "common/Routines.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "log/LogSearchDialog.h"
#include "log/Lookups.h"
#include "log/OldQsoForm.h"
#include "platform/clock/Clock.h"
#include "platform/db/EditGuard.h"
#include "platform/db/JetText.h"
#include "platform/help/Help.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Guard.h"
#include "platform/ui/KeyFilters.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Registry.h"
#include "platform/ui/StatusHints.h"
#include "platform/ui/Triggers.h"
#include "platform/ui/WindowKeys.h"
#include "platform/ui/WindowRegistry.h"
#include "ui_LogForm.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <functional>

namespace vesk {

namespace {

const QString kSection = QStringLiteral("Log");
constexpr int kHelpContext = 20;
// Form view size: 7755 x 6345 twips.
constexpr int kFormWidth = 7755 / kTwipsPerPixel;
constexpr int kFormHeight = 6345 / kTwipsPerPixel;
// Status panels 2 to 4 take 4500 twips of the window width.
constexpr int kStatusPanelsWidth = 4500 / kTwipsPerPixel;

QList<QsoGridModel::Column> listColumns()
{
    QList<QsoGridModel::Column> c;
    for (const char* f : {"QsoNr", "DataQso", "Call", "Qra", "Qth", "Prefisso", "Zona CQ", "Zona ITU", "Continente",
                          "Country", "Provincia", "Locator", "Qrb", "Banda", "Frequenza", "Modo", "Potenza"})
        c.append({QLatin1String(f), QLatin1String(f)});
    c.append({QStringLiteral("QrkDato"), QStringLiteral("Qrk Dato")});
    c.append({QStringLiteral("QrkRicevuto"), QStringLiteral("Qrk Ricevuto")});
    c.append({QStringLiteral("QslDaInviare"), QStringLiteral("Qsl Da Inviare")});
    c.append({QStringLiteral("QslRicevuta"), QStringLiteral("Qsl Ricevuta")});
    c.append({QStringLiteral("QslInviata"), QStringLiteral("Qsl Inviata")});
    c.append({QStringLiteral("Note"), QStringLiteral("Note")});
    return c;
}

// Runs an action on a double click of a control, in place of the control's own.
class DoubleClickAction : public QObject {
public:
    DoubleClickAction(QWidget* control, std::function<void()> action) : QObject(control), action_(std::move(action))
    {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonDblClick) return false;
        action_();
        return true;
    }

private:
    std::function<void()> action_;
};

}  // namespace

LogForm::LogForm(QWidget* parent) : QMainWindow(parent), ui(new Ui::LogForm)
{
    ui->setupUi(this);
    ui->PanelGriglia->hide();

    // Toolbar pictures and keys, the export drop-down before cmMappa. Each key
    // is named in its tool tip and wins over the editing keys of the fields.
    const struct {
        QAction* action;
        QStyle::StandardPixmap icon;
        QKeySequence keys;
    } toolbar[] = {
        {ui->cmInsert, QStyle::SP_FileDialogNewFolder, QKeySequence(Qt::CTRL | Qt::Key_I)},
        {ui->cmUpdate, QStyle::SP_DialogSaveButton, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {ui->cmDelete, QStyle::SP_TrashIcon, QKeySequence(Qt::CTRL | Qt::Key_D)},
        {ui->cmFirst, QStyle::SP_MediaSkipBackward, QKeySequence(Qt::ALT | Qt::Key_Home)},
        {ui->cmPrevious, QStyle::SP_MediaSeekBackward, QKeySequence(Qt::ALT | Qt::Key_PageUp)},
        {ui->cmNext, QStyle::SP_MediaSeekForward, QKeySequence(Qt::ALT | Qt::Key_PageDown)},
        {ui->cmLast, QStyle::SP_MediaSkipForward, QKeySequence(Qt::ALT | Qt::Key_End)},
        {ui->cmWorked, QStyle::SP_FileDialogContentsView, QKeySequence(Qt::CTRL | Qt::Key_G)},
        {ui->cmVista, QStyle::SP_FileDialogDetailedView, QKeySequence(Qt::CTRL | Qt::Key_L)},
        {ui->cmSearch, QStyle::SP_FileDialogStart, QKeySequence(Qt::CTRL | Qt::Key_F)},
        {ui->cmClear, QStyle::SP_DialogResetButton, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {ui->cmMappa, QStyle::SP_DriveNetIcon, QKeySequence(Qt::CTRL | Qt::Key_M)},
        {ui->cmHelp, QStyle::SP_DialogHelpButton, QKeySequence(Qt::Key_F1)},
        {ui->cmExit, QStyle::SP_DialogCloseButton, QKeySequence(Qt::CTRL | Qt::Key_W)},
    };
    for (const auto& k : toolbar) {
        k.action->setIcon(style()->standardIcon(k.icon));
        k.action->setShortcut(k.keys);
        k.action->setToolTip(ui::tipWithKeys(k.action->toolTip(), k.keys));
    }
    // The export drop-down: its key opens the menu, as its arrow does. It
    // takes no focus, as the other toolbar keys.
    const QKeySequence exportKeys(Qt::CTRL | Qt::Key_E);
    cmKavo = new QToolButton(this);
    cmKavo->setObjectName(QStringLiteral("cmKavo"));
    cmKavo->setToolTip(ui::tipWithKeys(QStringLiteral("Export qsl file for Kavo"), exportKeys));
    cmKavo->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    cmKavo->setPopupMode(QToolButton::MenuButtonPopup);
    cmKavo->setFocusPolicy(Qt::NoFocus);
    auto* exportMenu = new QMenu(cmKavo);
    exportMenu->addAction(ui->cmAllQso);
    exportMenu->addAction(ui->cmOnlyThisQso);
    cmKavo->setMenu(exportMenu);
    ui::connectGuarded(ui->cmAllQso, &QAction::triggered, this, [this] {
        if (QsoRecordset) ExportAllQsoAdif(*QsoRecordset);
    });
    ui::connectGuarded(ui->cmOnlyThisQso, &QAction::triggered, this, [this] {
        if (QsoRecordset) ExportCurrentQsoAdif(*QsoRecordset);
    });
    ui->Toolbar1->insertWidget(ui->cmMappa, cmKavo);
    auto* exportKey = new QAction(this);
    exportKey->setShortcut(exportKeys);
    addAction(exportKey);
    ui::connectGuarded(exportKey, &QAction::triggered, this, [this] {
        // Disabled with the toolbar in the list view.
        if (cmKavo->isEnabled()) cmKavo->showMenu();
    });
    for (QAction* a : ui->Toolbar1->actions()) {
        if (a->objectName().isEmpty()) continue;
        const QString key = a->objectName();
        ui::connectGuarded(a, &QAction::triggered, this, [this, key] { buttonClick(key); });
    }
    // The time button's key.
    const QKeySequence qtrKeys(Qt::CTRL | Qt::Key_T);
    ui->cmQtr->setToolTip(ui::tipWithKeys(QStringLiteral("Imposta l'ora attuale"), qtrKeys));
    auto* qtrKey = new QAction(this);
    qtrKey->setShortcut(qtrKeys);
    addAction(qtrKey);
    ui::connectGuarded(qtrKey, &QAction::triggered, this, [this] {
        if (ui->cmQtr->isVisible()) SetCurrentQtr();
    });
    ui::shortcutsOverFields(this);

    // Panels 2 to 4 fit their longest status; panel 1 takes the rest.
    const char* const longest[] = {"", "Call Worked", "Country Worked", "Square Worked"};
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        panels_[i]->setFrameShape(QFrame::Panel);
        panels_[i]->setFrameShadow(QFrame::Sunken);
        if (i == 0) {
            ui->StatusBar1->addWidget(panels_[i], 1);
        } else {
            panels_[i]->setMinimumWidth(panels_[i]->fontMetrics().horizontalAdvance(QLatin1String(longest[i])) + 4);
            ui->StatusBar1->addPermanentWidget(panels_[i]);
        }
    }

    Query = new ui::TriggerLabel(this);
    Query->setObjectName(QStringLiteral("Query"));
    Query->hide();
    ShowQsosRequest = Query;
    ui::connectGuarded(Query, &ui::TriggerLabel::changed, this, [this] { Query_Change(); });

    DataLog = new QsoGridModel(listColumns(), this);
    DataLog->setObjectName(QStringLiteral("DataLog"));
    ui->DataGrid1->setModel(DataLog);
    showRowSelectors(ui->DataGrid1, 1);
    ui::tabLeavesGrid(ui->DataGrid1);
    // A row selector or a column heading selects: that is the row action.
    ui::connectGuarded(ui->DataGrid1->verticalHeader(), &QHeaderView::sectionClicked, this,
                       [this] { listRowAction(); });
    ui::connectGuarded(ui->DataGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
                       [this] { listRowAction(); });
    // Enter on a row does the same.
    ui::onEnter(ui->DataGrid1, [this](const QModelIndex&) { listRowAction(); });

    // Keys and focus of the entry fields.
    for (QLineEdit* box : {ui->CallQso, ui->Locator, ui->Qra, ui->Qth}) InstallUpperKey(box);
    InstallOnlyDigitKey(ui->Potenza);
    InstallNumericKey(ui->Frequenza);
    for (QLineEdit* box : {ui->CallQso, ui->Locator, ui->Qra, ui->Qth, ui->Potenza, ui->QrkDato, ui->QrkRicevuto,
                           ui->Frequenza, ui->Qtr})
        box->installEventFilter(this);
    for (QComboBox* c : {ui->Country, ui->Provincia}) {
        c->installEventFilter(this);
        c->setCompleter(nullptr);
    }
    // Tab leaves the date whole; F4 opens the picker of the note and the prefix.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->DataQso, ui->Note, ui->Prefisso}) w->installEventFilter(this);

    // Change handlers run for typed and for code-set texts alike.
    ui::connectGuarded(ui->CallQso, &QLineEdit::textChanged, this, [this] { callChanged(); });
    ui::connectGuarded(ui->Locator, &QLineEdit::textChanged, this, [this] { locatorChanged(); });
    ui::connectGuarded(ui->Country, &QComboBox::editTextChanged, this, [this] { countryChanged(); });
    ui::connectGuarded(ui->Banda, &QComboBox::currentIndexChanged, this, [this] { bandPicked(); });

    // Pickers, time button and hints.
    new DoubleClickAction(ui->Note->viewport(), [this] { ui::guarded([this] { NotePicker(); }); });
    new DoubleClickAction(ui->Prefisso, [this] { ui::guarded([this] { PrefixPicker(); }); });
    new DoubleClickAction(ui->Country->lineEdit(), [this] { ui::guarded([this] { ShowCountryTable(); }); });
    ui::connectGuarded(ui->cmQtr, &QPushButton::clicked, this, [this] { SetCurrentQtr(); });
    hints = new ui::StatusHints(this, [this](const QString& h) { setPanel(1, h); });
    hints->add(ui->cmQtr, QStringLiteral("Imposta l'ora attuale"));
    hints->add(ui->Note, QStringLiteral("Doppio Click per l' help note"));
    hints->add(ui->Prefisso, QStringLiteral("Doppio Click per la tabella prefissi"));
    hints->add(ui->Country, QStringLiteral("Doppio Click per tabella country"));
    for (QWidget* panel :
         std::initializer_list<QWidget*>{ui->Panel3D1_0, ui->Panel3D1_1, ui->Panel3D1_2, ui->Panel3D1_3})
        hints->add(panel, QString());

    // Load.
    resize(kFormWidth, kFormHeight);
    LoadWindowPos(this, kSection);
    FormViewLeft = x() * kTwipsPerPixel;
    FormViewTop = y() * kTwipsPerPixel;
    LogWindow = this;
    if (settings::get(kSection, QStringLiteral("DisplayMappa"), QStringLiteral("N")) == QLatin1String("Y"))
        ui->cmMappa->setChecked(true);
    if (settings::get(kSection, QStringLiteral("LookupWorked"), QStringLiteral("N")) == QLatin1String("Y"))
        ui->cmWorked->setChecked(true);
    fillEntries(ui->Country, lookups::countryEntries());
    fillEntries(ui->Provincia, {});
    fillQuietly(ui->Banda, [this] { FillBande(ui->Banda); });
    fillQuietly(ui->Modo, [this] { FillModi(ui->Modo); });
    fillQuietly(ui->Propagazione, [this] { FillPropagazione(ui->Propagazione); });
    // Boxes wide enough for their longest entry; provinces of any country.
    for (QComboBox* c : {ui->Country, ui->Banda, ui->Modo, ui->Propagazione}) FitListWidth(c);
    FitListWidth(ui->Provincia, lookups::allProvinceEntries());
    QsoRecordset = MainDatabase->openDynaset(qso::kLogOrderSql);
    ui->Qtr->setInputMask(QStringLiteral("99:99"));
    MoveLastQso();
    // The grid is hidden in the form view: its rows are read when the list view opens.
    DataLog->setRecordSource(qso::kLogListSql);
    setStatusWidth();
    // A QSO begins with its call.
    ui->CallQso->setFocus();
}

LogForm::~LogForm() = default;

QString LogForm::panelText(int panel) const { return panels_[panel - 1]->text(); }

void LogForm::setPanel(int panel, const QString& text) { panels_[panel - 1]->setText(text); }

void LogForm::setStatusWidth() { panels_[0]->setMinimumWidth(std::max(0, width() - kStatusPanelsWidth)); }

bool LogForm::event(QEvent* event)
{
    // Brought to the front (Load Desktop): ready for the next call.
    if (event->type() == ui::WindowRegistry::frontEvent()) {
        if (ui->CallQso->isVisible()) ui->CallQso->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return QMainWindow::event(event);
}

void LogForm::closeEvent(QCloseEvent* event)
{
    // Unload never refuses.
    ui::guarded([this] {
        if (QsoRecordset) QsoRecordset->close();
        if (!ui->cmVista->isChecked()) SaveWindowPos(this, kSection);
    });
    event->accept();
}

// ---- toolbar --------------------------------------------------------------

void LogForm::buttonClick(const QString& key)
{
    // The search dialog holds the QSOs while it runs: the keys on them wait.
    static const QStringList onTheQsos = {
        QStringLiteral("cmInsert"),   QStringLiteral("cmUpdate"), QStringLiteral("cmDelete"), QStringLiteral("cmFirst"),
        QStringLiteral("cmPrevious"), QStringLiteral("cmNext"),   QStringLiteral("cmLast")};
    if (!QsoRecordset && onTheQsos.contains(key)) return;
    if (key == QLatin1String("cmInsert")) SaveNewQso();
    else if (key == QLatin1String("cmUpdate")) SaveChangedQso();
    else if (key == QLatin1String("cmDelete")) DeleteCurrentQso();
    else if (key == QLatin1String("cmFirst")) MoveFirstQso();
    else if (key == QLatin1String("cmPrevious")) MovePreviousQso();
    else if (key == QLatin1String("cmNext")) MoveNextQso();
    else if (key == QLatin1String("cmLast")) MoveLastQso();
    else if (key == QLatin1String("cmWorked")) {
        const bool down = ui->cmWorked->isChecked();
        settings::save(kSection, QStringLiteral("LookupWorked"), down ? QStringLiteral("Y") : QStringLiteral("N"));
        if (down) {
            const QString call = ui->CallQso->text().trimmed(), locator = ui->Locator->text().trimmed();
            WorkedLookup(&call, &locator);
        }
    } else if (key == QLatin1String("cmVista")) {
        if (ui->cmVista->isChecked()) ShowListView();
        else ShowFormView();
    } else if (key == QLatin1String("cmSearch")) {
        // Pressed while the search dialog runs (for this log window or
        // another): the dialog comes to the front, the key is as it was.
        if (ui::frontIfRunning(kinds::LogSearch)) ui->cmSearch->setChecked(!ui->cmSearch->isChecked());
        else if (ui->cmSearch->isChecked()) ApplyLogSearch();
        else RemoveLogSearch();
    } else if (key == QLatin1String("cmClear")) {
        ClearQsoFields();
        // A new QSO begins with its call.
        ui->CallQso->setFocus();
    } else if (key == QLatin1String("cmMappa")) {
        const bool down = ui->cmMappa->isChecked();
        settings::save(kSection, QStringLiteral("DisplayMappa"), down ? QStringLiteral("Y") : QStringLiteral("N"));
        if (down) ShowCountryMap();
    } else if (key == QLatin1String("cmHelp")) ShowLogHelp();
    else if (key == QLatin1String("cmExit")) close();
}

void LogForm::DisableRecordButtons() { setRecordButtons(false); }
void LogForm::EnableRecordButtons() { setRecordButtons(true); }

void LogForm::setRecordButtons(bool enabled)
{
    for (QAction* a : {ui->cmNext, ui->cmPrevious, ui->cmUpdate, ui->cmDelete, ui->cmMappa}) a->setEnabled(enabled);
}

// ---- record path ----------------------------------------------------------

qso::QsoFields LogForm::fields() const
{
    qso::QsoFields f;
    f.qsoNr = ui->QsoNr->text();
    f.date = ui->DataQso->date();
    f.qtr = ui->Qtr->text();
    f.call = ui->CallQso->text();
    f.manager = ui->Manager->text();
    f.qra = ui->Qra->text();
    f.qth = ui->Qth->text();
    f.prefisso = ui->Prefisso->text();
    f.zonaCQ = ui->ZonaCQ->text();
    f.zonaITU = ui->ZonaITU->text();
    f.continente = ui->Continente->text();
    f.country = ui->Country->currentText();
    f.provincia = ui->Provincia->currentText();
    f.locator = ui->Locator->text();
    f.qrb = ui->Qrb->text();
    f.banda = bandText();
    f.frequenza = ui->Frequenza->text();
    f.potenza = ui->Potenza->text();
    f.modo = ui->Modo->currentIndex() >= 0 ? ui->Modo->currentText() : QString();
    f.propagazione = ui->Propagazione->currentIndex() >= 0 ? ui->Propagazione->currentText() : QString();
    f.qrkDato = ui->QrkDato->text();
    f.qrkRicevuto = ui->QrkRicevuto->text();
    f.qslDaInviare = ui->QslDaInviare->isChecked();
    f.qslRicevuta = ui->QslRicevuta->isChecked();
    f.qslInviata = ui->QslInviata->isChecked();
    f.note = ui->Note->toPlainText();
    return f;
}

QString LogForm::bandText() const { return ui->Banda->currentIndex() >= 0 ? ui->Banda->currentText() : QString(); }

void LogForm::ShowCurrentQso()
{
    try {
        showFields(qso::shownFields(*QsoRecordset));
        newEntry_ = false;
    } catch (const db::DbError& e) {
        ShowDbError(e, QStringLiteral("Get Qso"));
        // A log another program holds is only busy: the command can be run again.
        if (e.writeFailure() != db::WriteFailure::Locked) ui::endProgram();
    }
}

// Each tracker is set before the field whose handler compares with it.
void LogForm::showFields(const qso::QsoFields& f)
{
    ui->QsoNr->setText(f.qsoNr);
    ui->QsoTotali->setText(QString::number(QsoRecordset->recordCount()));
    // A QSO without a date shows today and no time: it cannot be saved unchanged.
    ui->DataQso->setDate(f.date.isValid() ? f.date : clock::today());
    ui->Qtr->setText(f.qtr);
    LastBandText = f.banda;
    showListValue(ui->Banda, f.banda, 5);
    LastCallText = f.call;
    ui->CallQso->setText(f.call);
    ui->Manager->setText(f.manager);
    ui->Qra->setText(f.qra);
    ui->Qth->setText(f.qth);
    ui->Prefisso->setText(f.prefisso);
    ui->ZonaCQ->setText(f.zonaCQ);
    ui->ZonaITU->setText(f.zonaITU);
    ui->Continente->setText(f.continente);
    ui->Prefisso->setText(
        qso::checkedPrefix(ui->Prefisso->text(), ui->ZonaCQ->text(), ui->ZonaITU->text(), ui->Continente->text()));
    // A country or province missing from its table is shown as stored.
    const qso::CountryBoxes boxes = qso::countryBoxes(f.country, f.provincia);
    keptCountry_ = boxes.countryFound ? QString() : f.country;
    keptProvince_ = boxes.provincia.isEmpty() ? f.provincia : QString();
    const QString countryText = boxes.countryFound ? boxes.country : f.country;
    setCountryText(countryText);
    LastCountryText = countryText;
    setProvinceText(boxes.provincia.isEmpty() ? f.provincia : boxes.provincia);
    LastLocatorText = f.locator;
    ui->Locator->setText(f.locator);
    ui->Qrb->setText(f.qrb);
    ui->Frequenza->setText(f.frequenza);
    ui->Potenza->setText(f.potenza);
    showListValue(ui->Modo, f.modo, 10);
    showListValue(ui->Propagazione, f.propagazione, 15);
    ui->QrkDato->setText(f.qrkDato);
    ui->QrkRicevuto->setText(f.qrkRicevuto);
    ui->QslDaInviare->setChecked(f.qslDaInviare);
    ui->QslRicevuta->setChecked(f.qslRicevuta);
    ui->QslInviata->setChecked(f.qslInviata);
    ui->Note->setPlainText(f.note);
    if (ui->cmMappa->isChecked() && !IsBlank(ui->Country->currentText())) ShowCountryMap();
}

void LogForm::requireStoredQso()
{
    const QVariant nr = QsoRecordset->value(QStringLiteral("QsoNr"));
    if (MainDatabase
            ->openForwardOnly(QStringLiteral("SELECT QsoNr FROM Log WHERE QsoNr=") + QString::number(nr.toLongLong()))
            ->eof())
        throw db::DbError(db::err::RecordDeleted);
}

// A refused save says why in panel 1; it shows nothing else but the
// messages of the checks themselves.
bool LogForm::fieldsAccepted(const qso::QsoFields& f)
{
    const qso::Refusal r = qso::checkFields(f);
    setPanel(1, qso::refusalText(r));
    return r == qso::Refusal::None;
}

void LogForm::SaveNewQso()
{
    const qso::QsoFields f = fields();
    if (!fieldsAccepted(f)) return;
    try {
        db::EditGuard pending(*QsoRecordset);
        QsoRecordset->addNew();
        qso::store(*QsoRecordset, f);
        QsoRecordset->update();
        QsoRecordset->setBookmark(QsoRecordset->lastModified());
    } catch (const db::DbError& e) {
        if (e.number() == db::err::Duplicate) {
            ui::msgBox(QStringLiteral("Qso gia' caricato"), ui::Buttons::Ok, ui::Icon::Critical);
            return;
        }
        // A refused write leaves the fields as typed for another try.
        if (!ShowSaveError(e, QStringLiteral("Insert Qso"))) ui::endProgram();
        return;
    }
    newEntry_ = false;
    ui->QsoNr->setText(QsoRecordset->value(QStringLiteral("QsoNr")).toString());
    ui->QsoTotali->setText(QString::number(QsoRecordset->recordCount()));
    EnableRecordButtons();
}

void LogForm::SaveChangedQso()
{
    const qso::QsoFields f = fields();
    if (!fieldsAccepted(f)) return;
    try {
        db::EditGuard pending(*QsoRecordset);
        requireStoredQso();
        QsoRecordset->edit();
        qso::store(*QsoRecordset, f);
        QsoRecordset->update();
    } catch (const db::DbError& e) {
        if (e.number() == db::err::Duplicate) {
            ui::msgBox(QStringLiteral("Qso gia' caricato"), ui::Buttons::Ok, ui::Icon::Critical);
            return;
        }
        // A refused write, or a QSO another window deleted: the save is
        // abandoned, the program goes on.
        if (!ShowSaveError(e, QStringLiteral("Update Qso")) && e.number() != db::err::RecordDeleted) ui::endProgram();
        return;
    }
    EnableRecordButtons();
}

void LogForm::DeleteCurrentQso()
{
    if (ui::msgBox(QStringLiteral("Confermi l'operazione ?"), ui::Buttons::YesNo, ui::Icon::Question,
                   QStringLiteral("Cancellazione Qso")) != ui::Answer::Yes)
        return;
    try {
        requireStoredQso();
        QsoRecordset->deleteRecord();
    } catch (const db::DbError& e) {
        if (!ShowSaveError(e, QStringLiteral("Delete Qso")) && e.number() != db::err::RecordDeleted) ui::endProgram();
        return;
    }
    MoveNextQso();
}

void LogForm::ClearQsoFields()
{
    ui->DataQso->setDate(clock::today());
    ui->Qtr->setText(qso::qtrText(clock::now().time()));
    ui->CallQso->setText(QString());
    ui->Manager->setText(QString());
    LastCallText.clear();
    for (QLineEdit* box : {ui->Qra, ui->Qth, ui->Prefisso, ui->ZonaCQ, ui->ZonaITU, ui->Continente})
        box->setText(QString());
    setCountryText(QString());
    LastCountryText.clear();
    setProvinceText(QString());
    keptCountry_.clear();
    keptProvince_.clear();
    ui->Locator->setText(QString());
    LastLocatorText.clear();
    ui->Qrb->setText(QStringLiteral("0"));
    LastBandText.clear();
    ui->Banda->setCurrentIndex(-1);
    ui->Frequenza->setText(QStringLiteral("0"));
    ui->Potenza->setText(QStringLiteral("0"));
    ui->Modo->setCurrentIndex(-1);
    ui->Propagazione->setCurrentIndex(-1);
    for (QComboBox* list : {ui->Banda, ui->Modo, ui->Propagazione}) dropKeptEntry(list);
    ui->QrkDato->setText(QString());
    ui->QrkRicevuto->setText(QString());
    for (QCheckBox* c : {ui->QslDaInviare, ui->QslRicevuta, ui->QslInviata}) c->setChecked(false);
    ui->Note->setPlainText(QString());
    newEntry_ = true;
    DisableRecordButtons();
}

// MoveFirstQso and MoveLastQso go on past a failing step.
void LogForm::MoveFirstQso()
{
    try {
        QsoRecordset->moveFirst();
    } catch (const db::DbError&) {
    }
    if (QsoRecordset->bof()) {
        DisableRecordButtons();
        try {
            ClearQsoFields();
        } catch (const db::DbError&) {
        }
    } else {
        ShowCurrentQso();
        EnableRecordButtons();
    }
}

void LogForm::MoveLastQso()
{
    try {
        QsoRecordset->moveLast();
    } catch (const db::DbError&) {
    }
    if (QsoRecordset->eof()) {
        try {
            ClearQsoFields();
        } catch (const db::DbError&) {
        }
        DisableRecordButtons();
    } else {
        ShowCurrentQso();
        EnableRecordButtons();
    }
}

void LogForm::MoveNextQso()
{
    try {
        const bool rows = QsoRecordset->recordCount() > 0;
        if (rows && !QsoRecordset->eof()) QsoRecordset->moveNext();
        if (!rows || QsoRecordset->eof()) {
            MoveLastQso();
            return;
        }
    } catch (const db::DbError&) {
        return;
    }
    ShowCurrentQso();
    EnableRecordButtons();
}

void LogForm::MovePreviousQso()
{
    try {
        const bool rows = QsoRecordset->recordCount() > 0;
        if (rows && !QsoRecordset->bof()) QsoRecordset->movePrevious();
        if (!rows || QsoRecordset->bof()) {
            MoveFirstQso();
            return;
        }
    } catch (const db::DbError&) {
        return;
    }
    ShowCurrentQso();
    EnableRecordButtons();
}

bool LogForm::setQsoSource(const QString& sql)
{
    if (!replaceQsos(sql)) return false;
    if (ui->PanelGriglia->isVisible()) DataLog->requery();
    return true;
}

bool LogForm::replaceQsos(const QString& sql)
{
    RecordsetPtr found;
    try {
        found = MainDatabase->openDynaset(sql);
        // Moving last runs the condition over every row: one the engine
        // refuses on some row fails here, while the window still has its QSOs.
        found->moveLast();
    } catch (const db::DbError& e) {
        ui::msgBox(QStringLiteral("Ricerca non applicabile: ") + e.text(), ui::Buttons::Ok, ui::Icon::Exclamation,
                   windowTitle());
        return false;
    }
    if (QsoRecordset) QsoRecordset->close();
    QsoRecordset = std::move(found);
    DataLog->setRecordSource(sql);
    MoveLastQso();
    // An empty set shows no QSO, and so no count: say it holds none.
    if (QsoRecordset->recordCount() == 0) ui->QsoTotali->setText(QStringLiteral("0"));
    return true;
}

void LogForm::Query_Change()
{
    // The answer shows in front, also from behind other windows or minimised.
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    if (!replaceQsos(SelectionFilter)) return;
    if (ui->cmVista->isChecked()) ShowListView();
    // The next press of cmSearch returns to the whole log.
    ui->cmSearch->setChecked(true);
}

// ---- pickers and search ---------------------------------------------------------

void LogForm::NotePicker()
{
    const QString note = PickNote();
    if (!note.isEmpty()) ui->Note->setPlainText(ui->Note->toPlainText() + note);
}

void LogForm::PrefixPicker()
{
    if (!ui::Registry::instance().run(requests::PrefixPicker)) return;
    // Still requested: the picker did not run.
    if (pickers.prefixState != PickerState::Picked) return;
    ui->Prefisso->setText((PickedPrefisso + QString(5, u' ')).left(5));
    ui->ZonaCQ->setText(QString::number(PickedZonaCQ));
    ui->ZonaITU->setText(QString::number(PickedZonaITU));
    ui->Continente->setText(PickedContinente);
    if (SeekPrefisso(ui->Prefisso->text().trimmed(), db::valOf(ui->ZonaCQ->text()), db::valOf(ui->ZonaITU->text()),
                     ui->Continente->text())) {
        setCountryText(PickedCountry);
        countryLeft();
    }
}

void LogForm::ShowCountryTable() { ui::WindowRegistry::instance().showShared(kinds::TabellaCountry); }

void LogForm::SetCurrentQtr() { ui->Qtr->setText(qso::qtrText(clock::now().time())); }

void LogForm::ApplyLogSearch()
{
    QWidget* dialog = ui::WindowRegistry::instance().shared(kinds::LogSearch);
    if (!dialog) {
        ui->cmSearch->setChecked(false);
        return;
    }
    // The dialog opens the new set before it closes the one handed in, and
    // hands back the old one when it applies nothing.
    setSearchPick(PickerState::Cancelled);  // until the dialog applies a search
    SearchRecordset = std::move(QsoRecordset);
    ui::showModal(dialog);
    QsoRecordset = std::move(SearchRecordset);
    if (pickers.searchState != PickerState::Picked) {
        ui->cmSearch->setChecked(false);
        return;
    }
    DataLog->setRecordSource(SearchSql);
    MoveLastQso();
}

void LogForm::RemoveLogSearch()
{
    // When the whole log cannot be read, the search result stays with its key down.
    if (!replaceQsos(qso::kLogOrderSql)) ui->cmSearch->setChecked(true);
}

// ---- views ------------------------------------------------------------------

void LogForm::ShowListView()
{
    DataLog->requery();
    ui->DataGrid1->scrollToTop();
    if (DataLog->rowCount() > 0) ui->DataGrid1->setCurrentIndex(DataLog->index(0, 0));
    ui->FormArea->hide();
    ui->PanelGriglia->show();
    ui->DataGrid1->setFocus();
    for (QAction* a : ui->Toolbar1->actions())
        if (a != ui->cmVista) a->setEnabled(false);
    FormViewLeft = x() * kTwipsPerPixel;
    FormViewTop = y() * kTwipsPerPixel;
    const QRect screenArea = screen() ? screen()->availableGeometry() : QRect(0, 0, width(), height());
    move(screenArea.left(), y());
    // The frame as wide as the screen, the window's borders on it.
    resize(screenArea.width() - (frameGeometry().width() - width()), height());
    setStatusWidth();
}

void LogForm::ShowFormView()
{
    ui->PanelGriglia->hide();
    ui->FormArea->show();
    // The list had the keyboard.
    if (!focusWidget() || !focusWidget()->isVisible()) ui->CallQso->setFocus();
    for (QAction* a : ui->Toolbar1->actions())
        if (a != ui->cmVista) a->setEnabled(true);
    if (newEntry_) DisableRecordButtons();
    // The list view's minimum size must not hold the form view back.
    panels_[0]->setMinimumWidth(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    layout()->activate();
    move(FormViewLeft / kTwipsPerPixel, FormViewTop / kTwipsPerPixel);
    resize(kFormWidth, kFormHeight);
    setStatusWidth();
}

void LogForm::listRowAction()
{
    if (QsoRecordset->eof()) return;
    const int row = ui->DataGrid1->currentIndex().row();
    const QVariant nr = row >= 0 ? DataLog->fieldValue(row, QStringLiteral("QsoNr")) : QVariant();
    if (!nr.isValid() || nr.isNull()) return;
    try {
        QsoRecordset->findFirst(QStringLiteral("QsoNr = ") + QString::number(nr.toLongLong()));
    } catch (const db::DbError&) {
        return;
    }
    // A QSO added by another window is not in this record set: show the last one.
    if (QsoRecordset->noMatch()) MoveLastQso();
    else ShowCurrentQso();
    ui->cmVista->setChecked(false);
    ShowFormView();
}

void LogForm::ShowLogHelp()
{
    if (HelpDialog) HelpDialog->showHelp(this, kHelpContext);
}

void LogForm::ShowCountryMap() { requestCountryMap(ui->Country->currentText()); }

// ---- registration ---------------------------------------------------------------

void registerLogWindows()
{
    auto& registry = ui::WindowRegistry::instance();
    registry.registerKind(kinds::Log, [] { return new LogForm; });
    registry.registerKind(kinds::OldQso, [] { return new OldQsoForm; });
    registry.registerKind(kinds::OldQsoLocator, [] { return new OldQsoLocator; });
}

}  // namespace vesk
