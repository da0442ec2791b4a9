/*
 * Collects the log search fields into logsearch::SearchFields, turns them into a statement and
 * applies it to the log. Only a successful apply sets applied_ before closing; any other close
 * records a cancelled search pick. The constructor wires the toolbar actions to their shortcuts,
 * numbers the sort buttons and fills the combos with their signals blocked. When focus leaves the
 * country and province boxes, their text is matched against the tables, and a DbError keeps the
 * typed text. A country change refills the province list. QslCheckBox starts grayed, and clicks
 * move it only between ticked and cleared.
 */
#include "log/LogSearchDialog.h"

#include "common/Routines.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "log/Lookups.h"
#include "platform/help/Help.h"
#include "platform/ui/AccessibleNames.h"
#include "platform/ui/Guard.h"
#include "platform/ui/KeyFilters.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowRegistry.h"
#include "ui_LogSearchDialog.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>

namespace vesk {

namespace {

const QString kSection = QStringLiteral("LogSearch");
constexpr int kHelpContext = 2;

// Refills a combo without running its handlers; the typed text stays.
template <class Fill>
void refill(QComboBox* combo, Fill fill)
{
    // Blocking the combo's signals keeps handlers such as countryChanged from running during the
    // clear, the fill and the restore of the text.
    const QSignalBlocker block(combo);
    const QString text = combo->currentText();
    combo->clear();
    fill();
    // Index -1 leaves no entry selected, so the restored edit text is the only content shown.
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}

void setEntries(QComboBox* combo, const QStringList& entries)
{
    refill(combo, [&] { combo->addItems(entries); });
}

// Sets a box's text; its change handler runs only when the text differs.
void setBoxText(QComboBox* combo, const QString& text)
{
    // For example, leaving the country box on text that already matches its entry does not refill
    // or clear the province.
    if (combo->currentText() != text) combo->setEditText(text);
}

logsearch::Qsl qslOf(const QCheckBox* box)
{
    switch (box->checkState()) {
    case Qt::Checked: return logsearch::Qsl::Ticked;
    case Qt::Unchecked: return logsearch::Qsl::Cleared;
    // The partial state maps to Grayed, which a box keeps until it is first clicked.
    default: return logsearch::Qsl::Grayed;
    }
}

}  // namespace

QslCheckBox::QslCheckBox(QWidget* parent) : QCheckBox(parent)
{
    setTristate(true);
    setCheckState(Qt::PartiallyChecked);
}

// Clicks cycle only between Checked and Unchecked: a grayed box becomes Checked on its first click
// and never returns to grayed.
void QslCheckBox::nextCheckState() { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }

LogSearchDialog::LogSearchDialog(QWidget* parent) : QWidget(parent, Qt::Dialog), ui(new Ui::LogSearchDialog)
{
    ui->setupUi(this);
    ui->Toolbar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Enter applies the search from any field, Escape cancels it; each key
    // is named in its tool tip and wins over the editing keys of the fields.
    const struct {
        QAction* action;
        QStyle::StandardPixmap icon;
        QList<QKeySequence> keys;
    } keys[] = {
        {ui->cmSearch, QStyle::SP_DialogApplyButton, {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}},
        {ui->cmExit, QStyle::SP_DialogCancelButton, {QKeySequence(Qt::Key_Escape)}},
        {ui->cmHelp, QStyle::SP_DialogHelpButton, {QKeySequence(Qt::Key_F1)}}};
    for (const auto& k : keys) {
        k.action->setIcon(style()->standardIcon(k.icon));
        k.action->setShortcuts(k.keys);
        // The tool tip names the first key of each action.
        k.action->setToolTip(ui::tipWithKeys(k.action->toolTip(), k.keys.front()));
        ui::connectGuarded(k.action, &QAction::triggered, this, [this, a = k.action] { buttonClick(a->objectName()); });
    }
    ui::shortcutsOverFields(this);
    // The ids 0 to 7 come from the buttons named SortOrder_0 to SortOrder_7; fields() reads them
    // as the sort order.
    for (int i = 0; i < 8; ++i)
        ui->SortOrder->setId(findChild<QAbstractButton*>(QStringLiteral("SortOrder_%1").arg(i)), i);

    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (QComboBox* c : {ui->Country, ui->Provincia, ui->Banda, ui->Modo, ui->Propagazione}) c->setCompleter(nullptr);
    for (QComboBox* c : {ui->Country, ui->Provincia}) {
        c->setFont(fixed);
        c->installEventFilter(this);
    }
    InstallUpperKey(ui->CallQso);
    InstallUpperKey(ui->Locator);
    // Mouse events of a QPlainTextEdit arrive at its viewport, so double clicks are filtered
    // there; key presses are filtered on the widget itself.
    ui->Note->viewport()->installEventFilter(this);
    ui->Note->installEventFilter(this);

    hints = new ui::StatusHints(this, [this](const QString& h) { ui->StatusBar1->showMessage(h); });
    hints->add(ui->Note, QStringLiteral("Doppio Click per l' help note"));
    hints->add(ui->Panel, QString());

    // The comparison button is named with the label of its row: "= (Data)".
    const auto nameTipoData = [this] {
        // The name is rebuilt after each click, because the click changes the button text.
        ui->cmTipoData->setAccessibleName(ui::nameWithin(ui->cmTipoData->text(), ui->LData->text()));
    };
    nameTipoData();
    ui::connectGuarded(ui->cmTipoData, &QPushButton::clicked, this, [this, nameTipoData] {
        ui->cmTipoData->setText(logsearch::nextTipoData(ui->cmTipoData->text()));
        nameTipoData();
    });
    ui::connectGuarded(ui->Country, &QComboBox::editTextChanged, this, [this] { countryChanged(); });

    // Load.
    setFixedSize(sizeHint());
    LoadWindowPos(this, kSection);
    ui->DataQso->clear();
    ui->SortOrder_0->setChecked(true);
    // Before a country is chosen the province list is empty.
    setEntries(ui->Provincia, {});
    setEntries(ui->Country, lookups::countryEntries());
    refill(ui->Banda, [this] { FillBande(ui->Banda); });
    refill(ui->Modo, [this] { FillModi(ui->Modo); });
    refill(ui->Propagazione, [this] { FillPropagazione(ui->Propagazione); });
    ui->Country->setEditText(QString());
}

LogSearchDialog::~LogSearchDialog() = default;

logsearch::SearchFields LogSearchDialog::fields() const
{
    logsearch::SearchFields f;
    f.dataQso = ui->DataQso->displayText();
    f.tipoData = ui->cmTipoData->text();
    f.callQso = ui->CallQso->text();
    f.country = ui->Country->currentText();
    f.provincia = ui->Provincia->currentText();
    f.locator = ui->Locator->text();
    f.banda = ui->Banda->currentText();
    f.qslDaInviare = qslOf(ui->QslDaInviare);
    f.qslRicevuta = qslOf(ui->QslRicevuta);
    f.qslInviata = qslOf(ui->QslInviata);
    f.modo = ui->Modo->currentText();
    f.propagazione = ui->Propagazione->currentText();
    f.note = ui->Note->toPlainText();
    // With no button checked, checkedId returns -1, which becomes sort order 0.
    f.sortOrder = std::max(0, ui->SortOrder->checkedId());
    return f;
}

void LogSearchDialog::buttonClick(const QString& key)
{
    if (key == QLatin1String("cmSearch")) ApplyFilter();
    else if (key == QLatin1String("cmExit")) CancelSearch();
    else if (key == QLatin1String("cmHelp")) ShowSearchHelp();
}

void LogSearchDialog::ApplyFilter()
{
    try {
        // On a DbError the dialog stays open with applied_ false, so the operator can correct the
        // fields and try again.
        logsearch::applySearch(logsearch::searchStatement(fields()));
    } catch (const db::DbError& e) {
        // The log window keeps its record set; the operator may correct the fields.
        ui::msgBox(QStringLiteral("Ricerca non applicabile: ") + e.text(), ui::Buttons::Ok, ui::Icon::Exclamation,
                   windowTitle());
        return;
    }
    // applied_ is set before close(), so closeEvent does not record the search as cancelled.
    applied_ = true;
    close();
}

void LogSearchDialog::CancelSearch() { close(); }

void LogSearchDialog::ShowSearchHelp()
{
    if (HelpDialog) HelpDialog->showHelp(this, kHelpContext);
}

void LogSearchDialog::closeEvent(QCloseEvent* event)
{
    // The window position is saved on every close, whether the search was applied or cancelled.
    if (!applied_) setSearchPick(PickerState::Cancelled);
    ui::guarded([this] { SaveWindowPos(this, kSection); });
    event->accept();
}

// ---- country, province and note boxes ------------------------------------------

bool LogSearchDialog::eventFilter(QObject* watched, QEvent* event)
{
    bool taken = false;
    ui::guarded([&] { taken = fieldEvent(watched, event); });
    return taken || QWidget::eventFilter(watched, event);
}

bool LogSearchDialog::fieldEvent(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusOut: {
        // Switching windows or opening a popup is no leaving of the box.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) break;
        if (watched == ui->Country) countryLeft();
        else if (watched == ui->Provincia) provinceLeft();
        break;
    }
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // F4 (or Alt+Down, as on a list) opens the note picker a double click opens.
        if (watched == ui->Note && ((key->key() == Qt::Key_F4 && key->modifiers() == Qt::NoModifier) ||
                                    (key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier))) {
            noteDblClick();
            return true;
        }
        if (key->key() == Qt::Key_Backspace) {
            // Backspace empties the whole box; the event is still passed on to the now empty box.
            if (watched == ui->Country) ui->Country->setEditText(QString());
            else if (watched == ui->Provincia) ui->Provincia->setEditText(QString());
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (watched == ui->Note->viewport()) {
            // Taking the double click keeps the text edit from also handling it, for example by
            // selecting a word.
            noteDblClick();
            return true;
        }
        break;
    default: break;
    }
    return false;
}

void LogSearchDialog::countryChanged()
{
    try {
        // If the province lookup fails, the list is left empty; the province text is cleared in
        // both cases.
        setEntries(ui->Provincia, lookups::provinceEntries(ui->Country->currentText()));
    } catch (const db::DbError&) {
        setEntries(ui->Provincia, {});
    }
    ui->Provincia->setEditText(QString());
}

void LogSearchDialog::countryLeft()
{
    try {
        // An unknown code stays as typed.
        if (const auto entry = lookups::countryEntry(ui->Country->currentText())) setBoxText(ui->Country, *entry);
    } catch (const db::DbError&) {
    }
    // The province is cleared only when the country differs from the one last seen by this dialog.
    if (ui->Country->currentText() != LastCountryText) {
        ui->Provincia->setEditText(QString());
        LastCountryText = ui->Country->currentText();
    }
}

void LogSearchDialog::provinceLeft()
{
    try {
        const auto entry = lookups::provinceEntry(ui->Country->currentText(), ui->Provincia->currentText());
        // A province with no match becomes empty; a DbError leaves the typed text.
        setBoxText(ui->Provincia, entry.value_or(QString()));
    } catch (const db::DbError&) {
    }
}

void LogSearchDialog::noteDblClick()
{
    const QString note = PickNote();
    // The picked note is appended to the existing text; an empty pick leaves the note unchanged.
    if (!note.isEmpty()) ui->Note->setPlainText(ui->Note->toPlainText() + note);
}

void registerLogSearchDialog()
{
    // The registry creates a new dialog each time its factory is called.
    ui::WindowRegistry::instance().registerKind(kinds::LogSearch, [] { return new LogSearchDialog; });
}

}  // namespace vesk
