#include "contest/Contest.h"

#include "common/Routines.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "contest/ContestCondition.h"
#include "contest/ContestKinds.h"
#include "contest/ContestSearch.h"
#include "contest/ContestSheets.h"
#include "contest/Edi.h"
#include "platform/clock/Clock.h"
#include "platform/db/EditGuard.h"
#include "platform/db/JetText.h"
#include "platform/help/Help.h"
#include "platform/ui/AccessibleNames.h"
#include "platform/ui/Guard.h"
#include "platform/ui/KeyFilters.h"
#include "platform/ui/Messages.h"
#include "platform/ui/StatusHints.h"
#include "platform/ui/WindowRegistry.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

namespace vesk {

namespace {

const QString kSection = QStringLiteral("Contest");
constexpr int kHelpContext = 3;

// A labelled box in a form, its label as its buddy.
template <class W>
W* addRow(QFormLayout* form, const QString& caption, W* field, const QString& name)
{
    field->setObjectName(name);
    auto* label = new QLabel(caption);
    label->setObjectName(QStringLiteral("lbl") + name);
    label->setBuddy(field);
    form->addRow(label, field);
    return field;
}

QLineEdit* addBox(QFormLayout* form, const QString& caption, const QString& name)
{
    return addRow(form, caption, new QLineEdit, name);
}

// A date box that Tab leaves at once, rather than going from day to month to
// year: the parts fill in turn as the digits are typed, and the arrow keys
// move between them.
class DateBox : public QDateEdit {
protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

}  // namespace

Contest::Contest(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Contest"));
    setWindowTitle(QStringLiteral("Contest"));
    buildFace();

    // Load: placement, the sheets' logo, band list, the last header.
    LoadWindowPos(this, kSection);
    if (const QString logo = ProgramFile(QStringLiteral("Logo.bmp")); !logo.isEmpty()) Logo->setPixmap(QPixmap(logo));
    {
        const QSignalBlocker block(Banda);
        FillBande(Banda);
        Banda->setCurrentIndex(-1);
        Banda->setEditText(QString());
    }
    MoveLast();
}

void Contest::buildFace()
{
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* grid = new QGridLayout(central);

    // Dati contest.
    auto* dati = new QGroupBox(QStringLiteral("Dati contest"));
    dati->setObjectName(QStringLiteral("PanelContest"));
    auto* datiLayout = new QHBoxLayout(dati);
    auto* datiForm = new QFormLayout;
    datiLayout->addLayout(datiForm);
    DataContest = addRow(datiForm, QStringLiteral("Data"), new DateBox, QStringLiteral("DataContest"));
    DataContest->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    DataContest->setCalendarPopup(true);
    NomeContest = addBox(datiForm, QStringLiteral("Descrizione"), QStringLiteral("NomeContest"));
    Banda = addRow(datiForm, QStringLiteral("Banda"), new QComboBox, QStringLiteral("Banda"));
    Banda->setEditable(true);
    Banda->setInsertPolicy(QComboBox::NoInsert);
    Banda->setCompleter(nullptr);
    Frequenza = addBox(datiForm, QStringLiteral("Frequenza"), QStringLiteral("Frequenza"));
    Categoria = addBox(datiForm, QStringLiteral("Categoria"), QStringLiteral("Categoria"));
    auto* frames = new QVBoxLayout;
    datiLayout->addLayout(frames);
    auto pair = [frames](const QString& caption, const QString& frameName, QRadioButton*& a, const QString& aText,
                         const QString& aName, QRadioButton*& b, const QString& bText, const QString& bName) {
        auto* frame = new QGroupBox(caption);
        frame->setObjectName(frameName);
        auto* l = new QHBoxLayout(frame);
        a = new QRadioButton(aText);
        a->setObjectName(aName);
        b = new QRadioButton(bText);
        b->setObjectName(bName);
        l->addWidget(a);
        l->addWidget(b);
        frames->addWidget(frame);
    };
    pair(QStringLiteral("Postazione"), QStringLiteral("Postazione"), Fisso, QStringLiteral("Fisso"),
         QStringLiteral("Fisso"), Portatile, QStringLiteral("Portatile"), QStringLiteral("Portatile"));
    pair(QStringLiteral("Operatore"), QStringLiteral("Operatore"), Singolo, QStringLiteral("Singolo"),
         QStringLiteral("Singolo"), Multi, QStringLiteral("Multi"), QStringLiteral("Multi"));
    Moltiplicatori = new QGroupBox(QStringLiteral("Moltiplicatori"));
    Moltiplicatori->setObjectName(QStringLiteral("Moltiplicatori"));
    auto* molt = new QHBoxLayout(Moltiplicatori);
    Square = new QCheckBox(QStringLiteral("Square"));
    Square->setObjectName(QStringLiteral("Square"));
    Country = new QCheckBox(QStringLiteral("Country"));
    Country->setObjectName(QStringLiteral("Country"));
    Exch = new QCheckBox(QStringLiteral("Exch"));
    Exch->setObjectName(QStringLiteral("Exch"));
    for (QCheckBox* c : {Square, Country, Exch}) molt->addWidget(c);
    frames->addWidget(Moltiplicatori);
    grid->addWidget(dati, 0, 0, 1, 2);

    // The operator.
    auto* operatore = new QGroupBox(QStringLiteral("Dati operatore"));
    operatore->setObjectName(QStringLiteral("PanelOperatore"));
    auto* opForm = new QFormLayout(operatore);
    CallContest = addBox(opForm, QStringLiteral("Call"), QStringLiteral("CallContest"));
    Qra = addBox(opForm, QStringLiteral("Qra"), QStringLiteral("Qra"));
    Qth = addBox(opForm, QStringLiteral("Qth"), QStringLiteral("Qth"));
    Indirizzo = addBox(opForm, QStringLiteral("Indirizzo"), QStringLiteral("Indirizzo"));
    Provincia = addBox(opForm, QStringLiteral("Provincia"), QStringLiteral("Provincia"));
    grid->addWidget(operatore, 1, 0);

    // The station.
    auto* stazione = new QGroupBox(QStringLiteral("Dati stazione"));
    stazione->setObjectName(QStringLiteral("PanelStazione"));
    auto* stForm = new QFormLayout(stazione);
    SQTH = addBox(stForm, QStringLiteral("Qth"), QStringLiteral("SQTH"));
    SProvincia = addBox(stForm, QStringLiteral("Provincia"), QStringLiteral("SProvincia"));
    Altezza = addBox(stForm, QStringLiteral("Alt."), QStringLiteral("Altezza"));
    Locator = addBox(stForm, QStringLiteral("Locator"), QStringLiteral("Locator"));
    RTX = addBox(stForm, QStringLiteral("RTX"), QStringLiteral("RTX"));
    Antenna = addBox(stForm, QStringLiteral("Antenna"), QStringLiteral("Antenna"));
    Potenza = addBox(stForm, QStringLiteral("Potenza"), QStringLiteral("Potenza"));
    grid->addWidget(stazione, 1, 1);
    // The operator's and the station's Qth and Provincia, named with their panel: "Qth (Dati stazione)".
    for (QWidget* b : {Qth, Provincia, SQTH, SProvincia}) ui::nameByLabelAndGroup(b);

    // Note.
    PanelNote = new QGroupBox(QStringLiteral(" Note"));
    PanelNote->setObjectName(QStringLiteral("PanelNote"));
    auto* noteForm = new QFormLayout(PanelNote);
    // Several lines of remarks; Tab goes on to the next control.
    Note = addRow(noteForm, QStringLiteral("Note"), new QPlainTextEdit, QStringLiteral("Note"));
    Note->setTabChangesFocus(true);
    Note->setFixedHeight(Note->fontMetrics().lineSpacing() * 4 + 2 * Note->frameWidth() + 8);
    grid->addWidget(PanelNote, 2, 0, 1, 2);

    // Pictures the printed sheets use.
    Logo = new QLabel(this);
    Logo->setObjectName(QStringLiteral("Logo"));
    Logo->hide();
    Sign = new QLabel(this);
    Sign->setObjectName(QStringLiteral("Sign"));
    Sign->hide();

    // Toolbar.
    Toolbar1 = addToolBar(QStringLiteral("Toolbar1"));
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    // Each key has a shortcut, shown in its tool tip: the toolbar takes no
    // focus, and Tab keeps to the fields.
    const struct {
        QAction** action;
        const char* name;
        const char* tip;
        QStyle::StandardPixmap icon;
        QKeySequence keys;
    } keys[] = {
        {&cmInsert, "cmInsert", "Insert qso", QStyle::SP_FileDialogNewFolder, QKeySequence(Qt::CTRL | Qt::Key_I)},
        {&cmUpdate, "cmUpdate", "Update qso", QStyle::SP_DialogSaveButton, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {&cmDelete, "cmDelete", "Delete qso", QStyle::SP_TrashIcon, QKeySequence(Qt::CTRL | Qt::Key_D)},
        {&cmFirst, "cmFirst", "First qso", QStyle::SP_MediaSkipBackward, QKeySequence(Qt::ALT | Qt::Key_Home)},
        {&cmPrevious, "cmPrevious", "Previous qso", QStyle::SP_MediaSeekBackward,
         QKeySequence(Qt::ALT | Qt::Key_PageUp)},
        {&cmNext, "cmNext", "Next qso", QStyle::SP_MediaSeekForward, QKeySequence(Qt::ALT | Qt::Key_PageDown)},
        {&cmLast, "cmLast", "Last qso", QStyle::SP_MediaSkipForward, QKeySequence(Qt::ALT | Qt::Key_End)},
        {&cmQso, "cmQso", "Qso details", QStyle::SP_FileDialogDetailedView, QKeySequence(Qt::CTRL | Qt::Key_L)},
        {&cmSearch, "cmSearch", "Search", QStyle::SP_FileDialogContentsView, QKeySequence(Qt::CTRL | Qt::Key_F)},
        {&cmClear, "cmClear", "Clear fields", QStyle::SP_DialogResetButton, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {&cmExport, "cmExport", "Export log in STD format", QStyle::SP_DriveFDIcon, QKeySequence(Qt::CTRL | Qt::Key_E)},
        {&cmPrint, "cmPrint", "Print log", QStyle::SP_FileIcon, QKeySequence(Qt::CTRL | Qt::Key_P)},
        {&cmHelp, "cmHelp", "Help", QStyle::SP_DialogHelpButton, QKeySequence(Qt::Key_F1)},
        {&cmExit, "cmExit", "Exit", QStyle::SP_DialogCloseButton, QKeySequence(Qt::CTRL | Qt::Key_W)},
    };
    for (const auto& k : keys) {
        auto* a = Toolbar1->addAction(style()->standardIcon(k.icon), QLatin1String(k.tip));
        a->setObjectName(QLatin1String(k.name));
        a->setShortcut(k.keys);
        a->setToolTip(ui::tipWithKeys(QLatin1String(k.tip), k.keys));
        *k.action = a;
        const QString key = QLatin1String(k.name);
        ui::connectGuarded(a, &QAction::triggered, this, [this, key] { buttonClick(key); });
    }
    ui::shortcutsOverFields(this);

    StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));

    // Keys, band choice, hints.
    InstallUpperKey(CallContest);
    InstallUpperKey(Locator);
    ui::connectGuarded(Banda, &QComboBox::activated, this, [this] { bandChosen(); });
    hints = new ui::StatusHints(this, [this](const QString& h) {
        if (h.isEmpty()) StatusBar1->clearMessage();
        else StatusBar1->showMessage(h);
    });
    hints->add(Exch, QStringLiteral("Moltiplicatore definito di volta in volta (es. Provincia), da indicare nel campo "
                                    "note del Qso [Exch=MI]"));
    hints->add(Moltiplicatori, QString());
    hints->add(PanelNote, QString());
}

void Contest::closeEvent(QCloseEvent* event)
{
    SaveWindowPos(this, kSection);
    event->accept();
}

// ---- toolbar --------------------------------------------------------------

void Contest::buttonClick(const QString& key)
{
    if (key == QLatin1String("cmInsert")) InsertContest();
    else if (key == QLatin1String("cmUpdate")) UpdateContest();
    else if (key == QLatin1String("cmDelete")) DeleteContest();
    else if (key == QLatin1String("cmFirst")) MoveFirst();
    else if (key == QLatin1String("cmPrevious")) MovePrevious();
    else if (key == QLatin1String("cmNext")) MoveNext();
    else if (key == QLatin1String("cmLast")) MoveLast();
    else if (key == QLatin1String("cmQso")) OpenContestQso();
    else if (key == QLatin1String("cmSearch")) SearchContest();
    else if (key == QLatin1String("cmClear")) ClearFields();
    else if (key == QLatin1String("cmExport")) contest::ExportContest(sheetHeader());
    else if (key == QLatin1String("cmPrint")) PrintSheets();
    else if (key == QLatin1String("cmHelp")) ShowHelp();
    else if (key == QLatin1String("cmExit")) close();
}

void Contest::setRecordKeys(bool enabled)
{
    for (QAction* a : {cmNext, cmPrevious, cmUpdate, cmDelete, cmQso}) a->setEnabled(enabled);
}

// ---- fields ---------------------------------------------------------------

contest::HeaderValues Contest::fields() const
{
    contest::HeaderValues f;
    f.date = DataContest->date();
    f.name = NomeContest->text();
    f.band = Banda->currentText();
    f.category = Categoria->text();
    f.frequency = Frequenza->text();
    f.fixed = Fisso->isChecked();
    f.single = Singolo->isChecked();
    f.call = CallContest->text();
    f.qra = Qra->text();
    f.qth = Qth->text();
    f.address = Indirizzo->text();
    f.province = Provincia->text();
    f.stationQth = SQTH->text();
    f.stationProvince = SProvincia->text();
    f.height = Altezza->text();
    f.locator = Locator->text();
    f.rtx = RTX->text();
    f.antenna = Antenna->text();
    f.power = Potenza->text();
    f.note = Note->toPlainText();
    f.moltSquare = Square->isChecked();
    f.moltCountry = Country->isChecked();
    f.moltExch = Exch->isChecked();
    return f;
}

// The header as the window shows it, unsaved edits and the logo included.
contest::HeaderValues Contest::sheetHeader() const
{
    contest::HeaderValues h = fields();
    if (Logo) h.logo = Logo->pixmap().toImage();
    return h;
}

void Contest::PrintSheets()
{
    const contest::SheetsOutcome outcome = contest::PrintContest(sheetHeader());
    if (!outcome.sign.isNull() && Sign) Sign->setPixmap(QPixmap::fromImage(outcome.sign));
}

void Contest::showFields(const contest::HeaderValues& f)
{
    DataContest->setDate(f.date);
    NomeContest->setText(f.name);
    // The remembered band first: showing the stored band fills nothing.
    rememberedBand_ = f.band;
    SelectListItem(Banda, f.band, 5);
    // A band not in the list keeps its text, so that an Update stores it again.
    if (Banda->currentIndex() < 0) Banda->setEditText(f.band);
    Frequenza->setText(f.frequency);
    Categoria->setText(f.category);
    (f.fixed ? Fisso : Portatile)->setChecked(true);
    (f.single ? Singolo : Multi)->setChecked(true);
    CallContest->setText(f.call);
    Qra->setText(f.qra);
    Qth->setText(f.qth);
    Indirizzo->setText(f.address);
    Provincia->setText(f.province);
    SQTH->setText(f.stationQth);
    SProvincia->setText(f.stationProvince);
    Altezza->setText(f.height);
    Locator->setText(f.locator);
    RTX->setText(f.rtx);
    Antenna->setText(f.antenna);
    Potenza->setText(f.power);
    Note->setPlainText(f.note);
    Square->setChecked(f.moltSquare);
    Country->setChecked(f.moltCountry);
    Exch->setChecked(f.moltExch);
}

void Contest::ShowContest()
{
    try {
        const contest::HeaderValues f = contest::readHeader(*ContestTable);
        showFields(f);
        shown_ = contest::keyOf(*ContestTable);
        showing_ = true;
    } catch (const db::DbError& e) {
        ShowDbError(e, QStringLiteral("Get Contest"));
        // A log another program holds is only busy: the command can be run again.
        if (e.writeFailure() != db::WriteFailure::Locked) ui::endProgram();
    }
}

bool Contest::ValidContest()
{
    if (!CheckDate(contest::contestDateText(DataContest->date()))) return false;
    return !IsBlank(CallContest->text());
}

void Contest::ClearFields()
{
    DataContest->setDate(clock::today());
    NomeContest->setText(QStringLiteral("0"));
    Banda->setCurrentIndex(-1);
    Banda->setEditText(QString());
    rememberedBand_.clear();
    Frequenza->setText(QStringLiteral("0"));
    Categoria->setText(QString());
    Fisso->setChecked(true);
    Singolo->setChecked(true);
    for (QLineEdit* box : {CallContest, Qra, Qth, Indirizzo, Provincia, SQTH, SProvincia}) box->setText(QString());
    Altezza->setText(QStringLiteral("0"));
    for (QLineEdit* box : {Locator, RTX, Antenna}) box->setText(QString());
    Potenza->setText(QStringLiteral("0"));
    Note->setPlainText(QString());
    showing_ = false;
    setRecordKeys(false);
}

// ---- record path ----------------------------------------------------------

void Contest::InsertContest()
{
    if (!ValidContest()) return;
    const contest::HeaderValues f = fields();
    try {
        db::EditGuard pending(*ContestTable);
        ContestTable->addNew();
        contest::storeHeader(*ContestTable, f);
        ContestTable->update();
    } catch (const db::DbError& e) {
        if (e.number() == db::err::Duplicate) {
            ui::msgBox(QStringLiteral("Qso gia' caricato"), ui::Buttons::Ok, ui::Icon::Critical);
            return;
        }
        // A refused write keeps the fields for another try.
        if (!ShowSaveError(e, QStringLiteral("Insert Qso"))) ui::endProgram();
        return;
    }
    shown_ = {f.date, f.band};
    showing_ = true;
    setRecordKeys(true);
}

// The header shown is found by its key: other windows move the shared table.
void Contest::UpdateContest()
{
    if (!ValidContest()) return;
    const contest::HeaderValues f = fields();
    const contest::ContestKey to{f.date, f.band};
    try {
        db::Transaction trans(*MainDatabase);
        db::EditGuard pending(*ContestTable);
        if (!showing_ || !contest::seekHeader(*ContestTable, shown_)) throw db::DbError(db::err::RecordDeleted);
        const contest::ContestKey from = contest::keyOf(*ContestTable);
        ContestTable->edit();
        contest::storeHeader(*ContestTable, f);
        ContestTable->update();
        // A new date or band takes the contest's QSOs along.
        if (from != to) contest::moveContestQsos(*MainDatabase, from, to);
        trans.commit();
    } catch (const db::DbError& e) {
        if (e.number() == db::err::Duplicate) {
            ui::msgBox(QStringLiteral("Qso gia' caricato"), ui::Buttons::Ok, ui::Icon::Critical);
            return;
        }
        if (!ShowSaveError(e, QStringLiteral("Update Qso")) && e.number() != db::err::RecordDeleted) ui::endProgram();
        return;
    }
    shown_ = to;
    setRecordKeys(true);
}

void Contest::DeleteContest()
{
    if (ui::msgBox(QStringLiteral("Confermi l'operazione ?"), ui::Buttons::YesNo, ui::Icon::Question,
                   QStringLiteral("Cancellazione Qso")) != ui::Answer::Yes)
        return;
    try {
        db::Transaction trans(*MainDatabase);
        if (!showing_ || !contest::seekHeader(*ContestTable, shown_)) throw db::DbError(db::err::RecordDeleted);
        // The stored date and band, whatever the boxes hold now.
        contest::deleteContestQsos(*MainDatabase, contest::keyOf(*ContestTable));
        ContestTable->deleteRecord();
        trans.commit();
    } catch (const db::DbError& e) {
        if (!ShowSaveError(e, QStringLiteral("Delete Qso")) && e.number() != db::err::RecordDeleted) ui::endProgram();
        return;
    }
    MoveNext();
}

// ---- moves ----------------------------------------------------------------

// MoveFirst and MoveLast go on past a failing move.
void Contest::moveToEdge(bool last)
{
    bool empty = true;
    try {
        if (last) {
            ContestTable->moveLast();
            empty = ContestTable->bof();
        } else {
            ContestTable->moveFirst();
            empty = ContestTable->eof();
        }
    } catch (const db::DbError&) {
    }
    if (empty) {
        ClearFields();
        return;
    }
    ShowContest();
    setRecordKeys(true);
}

// From the header shown, by its key: the one after (">") or before ("<") it,
// or else the last or the first.
void Contest::moveBy(const QString& op)
{
    const bool forward = op == QLatin1String(">");
    if (!showing_ || !contest::seekHeader(*ContestTable, shown_, op)) {
        moveToEdge(forward);
        return;
    }
    ShowContest();
    setRecordKeys(true);
}

void Contest::MoveFirst() { moveToEdge(false); }
void Contest::MoveLast() { moveToEdge(true); }
void Contest::MoveNext() { moveBy(QStringLiteral(">")); }
void Contest::MovePrevious() { moveBy(QStringLiteral("<")); }

// ---- picker, list, help ---------------------------------------------------

void Contest::SearchContest()
{
    // Asked again while it runs: the run under way takes the pick.
    QPointer<ContestSearch> picker = qobject_cast<ContestSearch*>(ui::sharedToRun(kinds::ContestSearch));
    if (!picker) return;
    if (!ui::showModal(picker) || !picker) return;
    const int row = int(db::valOf(picker->property("Tag").toString()));
    QString dateText, band;
    if (row > 0) {
        dateText = picker->cellText(row, 0);
        band = picker->cellText(row, 1);
    }
    // Unloaded now: the next search reads the table afresh.
    ui::WindowRegistry::instance().unload(picker);
    if (row <= 0) return;
    const contest::ContestKey key{contest::contestDateFromText(dateText), band};
    if (!contest::seekHeader(*ContestTable, key)) return;
    ShowContest();
}

// The hand-over from the screen, then a new list.
void Contest::OpenContestQso()
{
    ContestDate = contest::contestDateText(DataContest->date());
    ContestBanda = Banda->currentText();
    ContestNome = NomeContest->text();
    ContestLocator = Locator->text();
    ContestMoltSquare = Square->isChecked();
    ContestMoltCountry = Country->isChecked();
    ContestMoltExch = Exch->isChecked();
    ui::WindowRegistry::instance().showNew(kinds::ContestQso);
}

void Contest::ShowHelp()
{
    if (HelpDialog) HelpDialog->showHelp(this, kHelpContext);
}

// The station data for a band chosen from the list.
void Contest::bandChosen()
{
    const QString band = Banda->currentText();
    if (band == rememberedBand_) return;
    CallContest->setText(GetFieldStr(*UserTable, QStringLiteral("Call")));
    Qra->setText(GetFieldStr(*UserTable, QStringLiteral("Qra")));
    Qth->setText(GetFieldStr(*UserTable, QStringLiteral("Qth")));
    Indirizzo->setText(GetFieldStr(*UserTable, QStringLiteral("Indirizzo")));
    Provincia->setText(GetFieldStr(*UserTable, QStringLiteral("Provincia")));
    SQTH->setText(Qth->text());
    SProvincia->setText(Provincia->text());
    Locator->setText(GetFieldStr(*UserTable, QStringLiteral("Locator")));
    UserRTXTable->seek(QStringLiteral("="), {band});
    if (!UserRTXTable->noMatch()) {
        Frequenza->setText(contest::numberText(UserRTXTable->value(QStringLiteral("Frequenza"))));
        Potenza->setText(contest::numberText(UserRTXTable->value(QStringLiteral("Potenza"))));
        RTX->setText(GetFieldStr(*UserRTXTable, QStringLiteral("RTX")));
        Antenna->setText(GetFieldStr(*UserRTXTable, QStringLiteral("Antenna")));
    }
    rememberedBand_ = band;
}

void registerContestHeader()
{
    ui::WindowRegistry::instance().registerKind(kinds::Contest, [] { return new Contest; });
}

}  // namespace vesk
