#include "tables/TableEditor.h"
#include "common/Routines.h"

#include "platform/ui/Guard.h"
#include "platform/ui/KeyFilters.h"
#include "platform/ui/Messages.h"

#include <QAction>
#include <QKeyEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace vesk {

namespace {

struct Key {
    const char* tip;
    QKeySequence keys;  // empty for cmExit: Escape closes, and leaves a cell being edited alone
};

Key keyOf(const QString& key)
{
    static const QHash<QString, Key> keys = {
        {"cmInsert", {"Insert qso", QKeySequence(Qt::CTRL | Qt::Key_I)}},
        {"cmUpdate", {"Update qso", QKeySequence(Qt::CTRL | Qt::Key_S)}},
        {"cmDelete", {"Delete qso", QKeySequence(Qt::CTRL | Qt::Key_D)}},
        {"cmSearch", {"Search", QKeySequence(Qt::CTRL | Qt::Key_F)}},
        {"cmHelp", {"Help", QKeySequence(Qt::Key_F1)}},
        {"cmExit", {"Exit", QKeySequence()}},
    };
    return keys.value(key);
}

bool plainKey(const QKeyEvent* event, int key)
{
    return event->key() == key && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

TableEditor::TableEditor(const Texts& texts, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), texts_(texts)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("Panel"));
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(Toolbar1);
    layout->addWidget(body_, 1);
    layout->addWidget(StatusBar1);
    hints = new ui::StatusHints(this, [this](const QString& h) { StatusBar1->showMessage(h); });
}

void TableEditor::addButtons(const QStringList& keys)
{
    // The toolbar takes no focus: each key has a shortcut, shown in its tool
    // tip, that wins over the fields' own editing keys.
    for (const QString& key : keys) {
        const Key k = keyOf(key);
        const QString tip = QLatin1String(k.tip);
        QAction* a = Toolbar1->addAction(tip);
        a->setObjectName(key);
        a->setShortcut(k.keys);
        a->setToolTip(ui::tipWithKeys(tip, k.keys.isEmpty() ? QKeySequence(Qt::Key_Escape) : k.keys));
        buttons_.insert(key, a);
        ui::connectGuarded(a, &QAction::triggered, this, [this, key] { buttonClick(key); });
    }
    ui::shortcutsOverFields(this);
}

void TableEditor::buttonClick(const QString& key)
{
    ui::guarded([&] {
        if (key == QLatin1String("cmInsert")) InsertRecord();
        else if (key == QLatin1String("cmUpdate")) UpdateRecord();
        else if (key == QLatin1String("cmDelete")) DeleteRecord();
        else if (key == QLatin1String("cmSearch")) FindRecord();
        else if (key == QLatin1String("cmExit")) ExitWindow();
    });
}

void TableEditor::keyPressEvent(QKeyEvent* event)
{
    // Reaches here only when the field with the focus leaves the key unused:
    // a cell being edited takes Escape back first.
    if (plainKey(event, Qt::Key_Escape)) {
        buttonClick(QStringLiteral("cmExit"));
        return;
    }
    QWidget::keyPressEvent(event);
}

void TableEditor::showDuplicate() { ui::msgBox(texts_.duplicate, ui::Buttons::Ok, ui::Icon::Critical); }

bool TableEditor::guardedSave(const QString& title, const std::function<void()>& op)
{
    try {
        op();
        return true;
    } catch (const db::DbError& e) {
        if (e.number() == db::err::Duplicate) {
            showDuplicate();
        } else if (!ShowSaveError(e, title)) {
            ui::endProgram();
        }
        return false;
    }
}

bool TableEditor::guardedInsert(const std::function<void()>& op) { return guardedSave(texts_.insertTitle, op); }

bool TableEditor::guardedUpdate(const std::function<void()>& op) { return guardedSave(texts_.updateTitle, op); }

}  // namespace vesk
