/*
 * A modal dialog for picking a note: one list holds the note types, and choosing a type fills the
 * second list with that type's notes. Picking a note, by double click or Enter, stores its text in
 * brackets in PickedNoteText and closes the dialog. The window position is loaded once at
 * construction and saved on every close, so Escape, the exit button and a picked note all keep it.
 */
#include "tables/Help.h"

#include "common/Routines.h"
#include "common/SharedState.h"
#include "platform/ui/Guard.h"
#include "platform/ui/KeyFilters.h"
#include "tables/TabellaNote.h"
#include "ui_Help.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>

namespace vesk {

// Runs modally: a dialog from the start.
Help::Help(QWidget* parent) : QWidget(parent, Qt::Dialog), ui(new Ui::Help)
{
    ui->setupUi(this);
    ui->LBTipoNote->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    hints = new ui::StatusHints(this, [this](const QString& h) { ui->StatusBar1->showMessage(h); });
    hints->add(ui->LBTipoNote, QStringLiteral("Doppio click per gli elementi"));
    hints->add(ui->LBNote, QStringLiteral("Doppio click per riportare la nota nel Log"));
    hints->add(ui->cmExit, QStringLiteral("Chiude la finestra Help"));
    hints->add(ui->Panel, QString());

    LoadWindowPos(this, QStringLiteral("Help"));
    FillNote(ui->LBTipoNote, NoteList::Types);
    // Connected only after the type list is filled, so the filling itself does not reach
    // LBTipoNote_Click.
    ui::connectGuarded(ui->LBTipoNote, &QListWidget::itemSelectionChanged, this, [this] { LBTipoNote_Click(); });
    // A list's double clicks reach its viewport, not the list, so the filter watches the viewport.
    ui->LBNote->viewport()->installEventFilter(this);
    connect(ui->cmExit, &QPushButton::clicked, this, &QWidget::close);

    // Keys: Enter on a type lists its notes and goes to them, Enter on a note
    // picks it as a double click does, Enter on the close button presses it,
    // Escape closes.
    ui::onEnter(ui->LBTipoNote, [this](const QModelIndex& index) {
        ui->LBTipoNote->setCurrentRow(index.row());
        ui->LBNote->setFocus(Qt::TabFocusReason);
    });
    ui::onEnter(ui->LBNote, [this](const QModelIndex& index) {
        ui->LBNote->setCurrentRow(index.row());
        LBNote_DblClick();
    });
    ui->cmExit->setAutoDefault(true);
    ui->LBTipoNote->setAccessibleName(QStringLiteral("Tipo nota"));
    ui->LBNote->setAccessibleName(QStringLiteral("Note"));
    ui->cmExit->setToolTip(QStringLiteral("Chiude la finestra Help (Esc)"));
}

Help::~Help() = default;

void Help::LBTipoNote_Click()
{
    const int row = SelectedRow(ui->LBTipoNote);
    // A negative row means nothing is selected, and the notes list is left as it is.
    if (row < 0) return;
    // The type held by the entry, not its padded and cut text.
    FillNote(ui->LBNote, NoteList::OfType, ui->LBTipoNote->item(row)->data(Qt::UserRole).toString());
}

void Help::LBNote_DblClick()
{
    const int row = SelectedRow(ui->LBNote);
    // With no note selected the dialog still closes and PickedNoteText keeps its earlier value.
    if (row >= 0) PickedNoteText = u'[' + ui->LBNote->item(row)->text() + u']';
    close();
}

bool Help::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->LBNote->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        LBNote_DblClick();
        // Returning true consumes the double click, so the list does not handle it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Help::keyPressEvent(QKeyEvent* event)
{
    // Only a bare Escape, or Escape from the keypad, closes; Escape with any other modifier goes
    // to the base handler.
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Help::closeEvent(QCloseEvent* event)
{
    SaveWindowPos(this, QStringLiteral("Help"));
    event->accept();
}

}  // namespace vesk
