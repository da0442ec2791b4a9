#include "contest/ContestNewQso.h"

#include "common/Geography.h"
#include "common/Routines.h"
#include "common/SharedState.h"
#include "contest/ContestCondition.h"
#include "contest/ContestKinds.h"
#include "contest/ContestQso.h"
#include "contest/ContestQsoModel.h"
#include "platform/clock/Clock.h"
#include "platform/db/EditGuard.h"
#include "platform/ui/AccessibleNames.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Messages.h"
#include "platform/ui/TypedAhead.h"
#include "platform/ui/WindowRegistry.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

namespace {

const QString kSection = QStringLiteral("ContestNewQso");

QLineEdit* box(const QString& name)
{
    auto* b = new QLineEdit;
    b->setObjectName(name);
    return b;
}

QLabel* labelFor(const QString& caption, QWidget* buddy)
{
    auto* l = new QLabel(caption);
    l->setObjectName(QStringLiteral("lbl") + buddy->objectName());
    l->setBuddy(buddy);
    return l;
}

}  // namespace

ContestNewQso::ContestNewQso(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ContestNewQso"));
    setWindowTitle(QStringLiteral("Contest - Nuovo Qso"));
    buildFace();
    resize(sizeHint());
    LoadWindowPos(this, kSection);
}

void ContestNewQso::buildFace()
{
    auto* layout = new QVBoxLayout(this);
    menu = new QMenuBar(this);
    menu->setObjectName(QStringLiteral("menu"));
    cmInsertE = menu->addAction(QStringLiteral("&Inserisci ed esci"));
    cmInsertE->setObjectName(QStringLiteral("cmInsertE"));
    cmInsertR = menu->addAction(QStringLiteral("Inserisci e &resta"));
    cmInsertR->setObjectName(QStringLiteral("cmInsertR"));
    layout->setMenuBar(menu);

    Giorno = box(QStringLiteral("Giorno"));
    Giorno->setMaxLength(2);
    Qtr = box(QStringLiteral("Qtr"));
    Qtr->setInputMask(QStringLiteral("00:00;_"));
    cmQtr = new QPushButton(QStringLiteral("Qtr"));
    cmQtr->setObjectName(QStringLiteral("cmQtr"));
    cmQtr->setToolTip(QStringLiteral("Imposta l'ora attuale"));
    // Return in a box does not press it: only Space on the key itself sets the time.
    cmQtr->setAutoDefault(false);
    CallQso = box(QStringLiteral("CallQso"));
    QrkD = box(QStringLiteral("QrkD"));
    ProgrD = box(QStringLiteral("ProgrD"));
    QrkR = box(QStringLiteral("QrkR"));
    ProgrR = box(QStringLiteral("ProgrR"));
    Locator = box(QStringLiteral("Locator"));
    Locator->setMaxLength(6);
    Qrb = box(QStringLiteral("Qrb"));
    Qrb->setReadOnly(true);
    Modo = box(QStringLiteral("Modo"));
    Note = box(QStringLiteral("Note"));
    Exc = box(QStringLiteral("Exc"));
    InLog = new QCheckBox(QStringLiteral("In Log"));
    InLog->setObjectName(QStringLiteral("InLog"));
    Qsl = new QCheckBox(QStringLiteral("Qsl"));
    Qsl->setObjectName(QStringLiteral("Qsl"));
    Operation = box(QStringLiteral("Operation"));
    Operation->setParent(this);
    Operation->hide();

    auto* top = new QGridLayout;
    top->addWidget(labelFor(QStringLiteral("Giorno"), Giorno), 0, 0);
    top->addWidget(Giorno, 0, 1);
    top->addWidget(labelFor(QStringLiteral("Qtr"), Qtr), 0, 2);
    top->addWidget(Qtr, 0, 3);
    top->addWidget(cmQtr, 0, 4);
    top->addWidget(labelFor(QStringLiteral("Call"), CallQso), 1, 0);
    top->addWidget(CallQso, 1, 1, 1, 4);
    layout->addLayout(top);

    auto report = [](const QString& caption, const QString& name, QLineEdit* qrk, QLineEdit* progr) {
        auto* frame = new QGroupBox(caption);
        frame->setObjectName(name);
        auto* form = new QFormLayout(frame);
        form->addRow(labelFor(QStringLiteral("Qrk"), qrk), qrk);
        form->addRow(labelFor(QStringLiteral("Progr"), progr), progr);
        return frame;
    };
    auto* reports = new QHBoxLayout;
    reports->addWidget(report(QStringLiteral("Dato"), QStringLiteral("FrameDato"), QrkD, ProgrD));
    reports->addWidget(report(QStringLiteral("Ricevuto"), QStringLiteral("FrameRicevuto"), QrkR, ProgrR));
    layout->addLayout(reports);
    // The two reports' boxes, named with their frame: "Qrk (Dato)".
    for (QWidget* b : {QrkD, ProgrD, QrkR, ProgrR}) ui::nameByLabelAndGroup(b);

    auto* rest = new QGridLayout;
    rest->addWidget(labelFor(QStringLiteral("Locator"), Locator), 0, 0);
    rest->addWidget(Locator, 0, 1);
    rest->addWidget(labelFor(QStringLiteral("Qrb"), Qrb), 0, 2);
    rest->addWidget(Qrb, 0, 3);
    rest->addWidget(labelFor(QStringLiteral("Modo"), Modo), 1, 0);
    rest->addWidget(Modo, 1, 1);
    rest->addWidget(labelFor(QStringLiteral("Exchange"), Exc), 1, 2);
    rest->addWidget(Exc, 1, 3);
    rest->addWidget(labelFor(QStringLiteral("Note"), Note), 2, 0);
    rest->addWidget(Note, 2, 1, 1, 3);
    auto* checks = new QHBoxLayout;
    checks->addWidget(InLog);
    checks->addWidget(Qsl);
    checks->addStretch();
    rest->addLayout(checks, 3, 1, 1, 3);
    layout->addLayout(rest);
    layout->addStretch();

    // What the operator types in a contest comes first.
    const QList<QWidget*> order = {CallQso, ProgrR, Locator, Giorno, Qtr, QrkD, ProgrD, QrkR,
                                   Modo,    Qsl,    InLog,   Note,   Qrb, Exc,  cmQtr};
    for (int i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

    for (QLineEdit* b : {Giorno, QrkD, ProgrD, QrkR, ProgrR}) InstallOnlyDigitKey(b);
    for (QLineEdit* b : {CallQso, Locator, Exc}) InstallUpperKey(b);
    for (QLineEdit* b : {CallQso, Locator, ProgrR}) b->installEventFilter(this);

    ui::connectGuarded(cmQtr, &QPushButton::clicked, this, [this] { SetCurrentQtr(); });
    ui::connectGuarded(cmInsertE, &QAction::triggered, this, [this] { insertAndExit(); });
    ui::connectGuarded(cmInsertR, &QAction::triggered, this, [this] { insertAndStay(); });
}

void ContestNewQso::SetCurrentQtr() { Qtr->setText(clock::now().time().toString(QStringLiteral("HH:mm"))); }

contest::QsoEntry ContestNewQso::entry() const
{
    contest::QsoEntry e;
    e.giorno = Giorno->text();
    e.qtr = Qtr->text();
    e.call = CallQso->text();
    e.qrkD = QrkD->text();
    e.progrD = ProgrD->text();
    e.qrkR = QrkR->text();
    e.progrR = ProgrR->text();
    e.locator = Locator->text();
    e.modo = Modo->text();
    e.note = Note->text();
    e.exc = Exc->text();
    e.inLog = InLog->isChecked();
    e.qsl = Qsl->isChecked();
    return e;
}

void ContestNewQso::activateEntry()
{
    date_ = ContestDate;
    band_ = ContestBanda;
    name_ = ContestNome;
    locator_ = ContestLocator;
    if (Operation->text() == QLatin1String("I")) {
        // The highest serial is read once per loading; then counted here.
        if (counter_ == 0) {
            const auto last = contest::lastQso(*MainDatabase, date_, band_);
            if (!last) {
                Giorno->setText(QString::number(contest::contestDateFromText(date_).day()));
                Modo->setText(QStringLiteral("USB"));
            } else {
                counter_ = qint32(last->serial);
                Giorno->setText(last->giorno);
                Modo->setText(last->modo);
            }
        }
        ++counter_;
        ProgrD->setText(QString::number(counter_));
        SetCurrentQtr();
        QrkD->setText(QStringLiteral("59"));
        QrkR->setText(QStringLiteral("59"));
        for (QLineEdit* b : {CallQso, Locator, Qrb, ProgrR, Note}) b->clear();
        InLog->setChecked(false);
        Qsl->setChecked(false);
    } else if (Data1 && Data1->Data1->moveTo(row_)) {
        // The stored exchange shows in Exc, the note without its tags.
        const contest::QsoEntry e = contest::readQso(*Data1->Data1->recordset());
        Giorno->setText(e.giorno);
        Qtr->setText(e.qtr);
        CallQso->setText(e.call);
        QrkD->setText(e.qrkD);
        ProgrD->setText(e.progrD);
        QrkR->setText(e.qrkR);
        ProgrR->setText(e.progrR);
        Locator->setText(e.locator);
        Qrb->setText(Data1->Data1->fieldValue(row_, QStringLiteral("Qrb")).toString());
        Qsl->setChecked(e.qsl);
        InLog->setChecked(e.inLog);
        Modo->setText(e.modo);
        Note->setText(e.note);
        Exc->setText(e.exc);
    }
    CallQso->setFocus();
}

bool ContestNewQso::InsertQso()
{
    const contest::QsoEntry e = entry();
    const QString refusal = contest::entryRefusal(e, contest::contestDateFromText(date_));
    if (!refusal.isEmpty()) {
        ui::msgBox(refusal, ui::Buttons::Ok, ui::Icon::Critical);
        return false;
    }
    if (!Data1 || !Data1->Data1->recordset()) return false;
    const bool adding = Operation->text() == QLatin1String("I");
    db::Recordset& rs = *Data1->Data1->recordset();
    try {
        const contest::QsoOutcome outcome = contest::qsoOutcome(*MainDatabase, date_, band_, locator_, e);
        Qrb->setText(QString::number(outcome.qrb));
        db::Transaction trans(*MainDatabase);
        db::EditGuard pending(rs);
        if (adding) {
            rs.addNew();
        } else {
            if (!Data1->Data1->moveTo(row_)) throw db::DbError(db::err::RecordDeleted);
            rs.edit();
        }
        contest::storeQso(rs, date_, band_, e, outcome);
        rs.update();
        trans.commit();
    } catch (const db::DbError& err) {
        // Nothing was written: the QSO stays on screen for another try.
        ShowSaveError(err, adding ? QStringLiteral("Insert Qso") : QStringLiteral("Update Qso"));
        return false;
    }
    Data1->qsoStored(adding ? -1 : row_);
    return true;
}

void ContestNewQso::insertAndExit()
{
    if (InsertQso()) close();
}

void ContestNewQso::insertAndStay()
{
    if (!InsertQso()) return;
    Operation->setText(QStringLiteral("I"));
    activateEntry();
}

// Leaving the call box: a call already worked in the contest is confirmed or emptied.
void ContestNewQso::callLeft()
{
    const auto serial = contest::wholeNumber(ProgrD->text());
    if (!serial || IsBlank(CallQso->text())) return;
    const auto dup = contest::duplicateSerial(*MainDatabase, date_, band_, CallQso->text(), serial);
    if (!dup) return;
    ui::Answer answer;
    {
        // The operator may type on past the call: those keys neither answer
        // the question nor land in a field.
        const ui::TypedAheadGuard typedAhead;
        answer = ui::msgBox(QStringLiteral("Confermi call ?"), ui::Buttons::YesNo, ui::Icon::Question,
                            QStringLiteral("Qso doppio (") + QString::number(*dup) + QStringLiteral(")"));
    }
    if (answer != ui::Answer::Yes) CallQso->clear();
}

void ContestNewQso::locatorLeft()
{
    const QString loc = Locator->text().trimmed();
    Qrb->setText(CheckLocator(loc) ? QString::number(CalcQrb(locator_, loc)) : QStringLiteral("0"));
}

bool ContestNewQso::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        // Focus that goes to another window or to a menu leaves no box.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason)
            return false;
        ui::guarded([this, watched] {
            if (watched == CallQso) callLeft();
            else if (watched == Locator) locatorLeft();
        });
    } else if (event->type() == QEvent::FocusIn && watched == ProgrR && IsBlank(CallQso->text())) {
        CallQso->setFocus();
    }
    return false;
}

void ContestNewQso::closeEvent(QCloseEvent* event)
{
    SaveWindowPos(this, kSection);
    counter_ = 0;
    event->accept();
}

void registerContestNewQso()
{
    ui::WindowRegistry::instance().registerKind(kinds::ContestNewQso, [] { return new ContestNewQso; });
}

}  // namespace vesk
