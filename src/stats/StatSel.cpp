#include "stats/StatSel.h"

#include "common/Routines.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowRegistry.h"
#include "stats/KeyboardPopup.h"
#include "ui_StatSel.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>

namespace vesk {

namespace {

const QString kSection = QStringLiteral("StatSel");

QStringList selectedEntries(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) out << list->item(i)->text();
    return out;
}

QStringList countryEntries()
{
    QStringList entries;
    for (auto rs = MainDatabase->openForwardOnly(QStringLiteral("select Country,Descrizione from Country")); !rs->eof();
         rs->moveNext())
        entries << CodedEntry(FieldText(rs->value(0)), FieldText(rs->value(1)), 5);
    return entries;
}

}  // namespace

StatSel::StatSel(QWidget* parent) : QWidget(parent, Qt::Dialog), ui(new Ui::StatSel)
{
    ui->setupUi(this);
    ui->Toolbar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const struct {
        QAction* action;
        QStyle::StandardPixmap icon;
    } keys[] = {{ui->cmStat, QStyle::SP_DialogApplyButton},
                {ui->cmExit, QStyle::SP_DialogCancelButton},
                {ui->cmVerticale, QStyle::SP_ArrowUp},
                {ui->cmOrizzontale, QStyle::SP_ArrowRight},
                {ui->cmHelp, QStyle::SP_DialogHelpButton}};
    for (const auto& k : keys) {
        k.action->setIcon(style()->standardIcon(k.icon));
        ui::connectGuarded(k.action, &QAction::triggered, this, [this, a = k.action] { buttonClick(a->objectName()); });
    }
    // The keys take the focus by Tab after the fields.
    QWidget* previous = ui->Elenca;
    for (const auto& k : keys) {
        QWidget* button = ui->Toolbar1->widgetForAction(k.action);
        button->setFocusPolicy(Qt::TabFocus);
        setTabOrder(previous, button);
        previous = button;
    }
    auto* orientation = new QActionGroup(this);
    orientation->addAction(ui->cmVerticale);
    orientation->addAction(ui->cmOrizzontale);

    popup = new QMenu(this);
    popup->addAction(ui->cmSelezionaTutto);
    popup->addAction(ui->cmDeselezionaTutto);
    ui::connectGuarded(ui->cmSelezionaTutto, &QAction::triggered, this, [this] { selectAll(true); });
    ui::connectGuarded(ui->cmDeselezionaTutto, &QAction::triggered, this, [this] { selectAll(false); });
    for (QListWidget* list : {ui->Modo, ui->Propagazione}) {
        connect(list, &QWidget::customContextMenuRequested, this,
                [this, list](const QPoint& pos) { showPopup(list, pos); });
        stats::popupByKeyboard(list);
    }

    ui->Country->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    for (QComboBox* c : {ui->Country, ui->Banda}) c->setCompleter(nullptr);
    ui->Country->installEventFilter(this);
    ui->Note->installEventFilter(this);

    hints = new ui::StatusHints(this, [this](const QString& h) { ui->StatusBar1->showMessage(h); });
    hints->add(ui->Modo, QStringLiteral("Bottone destro per attivare il popup menu"));
    hints->add(ui->Note, QStringLiteral("Doppio Click per l' help note"));
    hints->add(ui->Panel, QString());

    // Load.
    LoadWindowPos(this, kSection);
    FillBande(ui->Banda);
    FillModi(ui->Modo);
    FillPropagazione(ui->Propagazione);
    ui->Banda->setCurrentIndex(-1);
    ui->Country->setEditText(QString());
}

StatSel::~StatSel() = default;

stats::SelectionInput StatSel::fields() const
{
    stats::SelectionInput f;
    f.dataQsoI = ui->DataQsoI->displayText();
    f.dataQsoF = ui->DataQsoF->displayText();
    f.country = ui->Country->isEnabled() ? ui->Country->currentText() : QString();
    f.banda = ui->Banda->currentText();
    f.qslDaInviare = ui->QslDaInviare->isChecked();
    f.qslRicevuta = ui->QslRicevuta->isChecked();
    f.qslInviata = ui->QslInviata->isChecked();
    f.modi = selectedEntries(ui->Modo);
    f.modiListed = ui->Modo->count();
    f.propagazioni = selectedEntries(ui->Propagazione);
    f.propagazioniListed = ui->Propagazione->count();
    f.note = ui->Note->text();
    return f;
}

void StatSel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Once per showing: the note picker's return keeps what was chosen.
    if (!activated_) {
        activated_ = true;
        ui::guarded([this] { activate(); });
    }
}

void StatSel::activate()
{
    ui->DataQsoI->clear();
    ui->DataQsoF->clear();
    const stats::KindTraits traits = stats::kindTraits(Tag);
    ui->Country->setEnabled(traits.countryEnabled);
    ui->Elenca->setEnabled(traits.elencaEnabled);
    if (traits.countryEnabled) {
        const QString typed = ui->Country->currentText();
        try {
            ui->Country->clear();
            ui->Country->addItems(countryEntries());
        } catch (const db::DbError& e) {
            ShowDbError(e, windowTitle());
        }
        ui->Country->setCurrentIndex(-1);
        ui->Country->setEditText(typed);
    }
    if (traits.preselect) {
        SelectListItem(ui->Banda, QStringLiteral("  2 m"), 5);
        SelectListItem(ui->Modo, QStringLiteral("SSB"), 10);
        ui->Propagazione->selectAll();
    }
}

void StatSel::keyPressEvent(QKeyEvent* event)
{
    // Keys the fields leave unused: Enter presses the key that has the
    // focus, otherwise confirms; Escape cancels.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        auto* key = qobject_cast<QToolButton*>(focusWidget());
        if (key && key->parentWidget() == ui->Toolbar1) key->click();
        else ui::guarded([this] { buttonClick(QStringLiteral("cmStat")); });
        return;
    }
    if (plain && event->key() == Qt::Key_Escape) {
        ui::guarded([this] { buttonClick(QStringLiteral("cmExit")); });
        return;
    }
    QWidget::keyPressEvent(event);
}

void StatSel::buttonClick(const QString& key)
{
    if (key == QLatin1String("cmStat")) BuildSelection();
    else if (key == QLatin1String("cmExit")) CancelSelection();
}

void StatSel::BuildSelection()
{
    const stats::SelectionInput f = fields();
    const QString missing = stats::missingMandatory(Tag, f);
    if (!missing.isEmpty()) {
        ui::msgBox(missing, ui::Buttons::Ok, ui::Icon::Critical);
        return;
    }
    selection_ = stats::buildSelection(f);
    close();
}

void StatSel::CancelSelection()
{
    selection_ = stats::kCancel;
    close();
}

void StatSel::closeEvent(QCloseEvent* event)
{
    SaveWindowPos(this, kSection);
    if (result_) {
        result_->selection = selection_;
        result_->listAll = ui->Elenca->isChecked() ? 1 : 0;
        result_->vertical = ui->cmVerticale->isChecked();
        result_ = nullptr;
    }
    event->accept();
}

// ---- country, note and lists ---------------------------------------------------

bool StatSel::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusOut: {
        // Switching windows or opening a popup is no leaving of the box.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) break;
        if (watched == ui->Country) ui::guarded([this] { countryLeft(); });
        break;
    }
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (watched == ui->Country && key->key() == Qt::Key_Backspace) ui->Country->setEditText(QString());
        // F4 in the note does what a double click on it does.
        if (watched == ui->Note && key->key() == Qt::Key_F4 && key->modifiers() == Qt::NoModifier) {
            ui::guarded([this] { noteDblClick(); });
            return true;
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (watched == ui->Note) {
            ui::guarded([this] { noteDblClick(); });
            return true;
        }
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void StatSel::countryLeft()
{
    const QString code = ui->Country->currentText().left(5);
    QString entry;
    if (!IsBlank(code)) {
        try {
            if (CountryTable->index() != QLatin1String("PrimaryKey"))
                CountryTable->setIndex(QStringLiteral("PrimaryKey"));
            CountryTable->seek(QStringLiteral("="), {code});
            if (!CountryTable->noMatch())
                entry = CodedEntry(FieldText(CountryTable->value("Country")),
                                   FieldText(CountryTable->value("Descrizione")), 5);
        } catch (const db::DbError& e) {
            ShowDbError(e, windowTitle());
            return;
        }
    }
    if (ui->Country->currentText() != entry) ui->Country->setEditText(entry);
}

void StatSel::noteDblClick()
{
    const QString note = PickNote();
    if (!note.isEmpty()) ui->Note->setText(ui->Note->text() + note);
}

void StatSel::showPopup(QListWidget* list, const QPoint& pos)
{
    popupList_ = list;
    popup->popup(list->viewport()->mapToGlobal(pos));
}

void StatSel::selectAll(bool select)
{
    if (!popupList_) return;
    if (select) popupList_->selectAll();
    else popupList_->clearSelection();
}

StatSelResult runStatSel(const QString& kind, bool showOrientation)
{
    StatSelResult result;
    // Asked again while it runs: the selection under way keeps its caller.
    auto* dialog = qobject_cast<StatSel*>(ui::sharedToRun(kinds::StatSel));
    if (!dialog) return result;
    dialog->Tag = kind;
    dialog->ui->cmVerticale->setVisible(showOrientation);
    dialog->ui->cmOrizzontale->setVisible(showOrientation);
    dialog->handTo(&result);
    const QPointer<StatSel> guard(dialog);
    ui::showModal(dialog);
    // Closed through the frame or not at all: cancelled.
    if (guard) {
        guard->handTo(nullptr);
        if (guard->isVisible()) guard->close();
    }
    return result;
}

void registerStatSel()
{
    ui::WindowRegistry::instance().registerKind(kinds::StatSel, [] { return new StatSel; });
}

}  // namespace vesk
