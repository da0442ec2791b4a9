#include "tables/TableEditor.h"
#include "common/Routines.h"

#include "platform/ui/Messages.h"

#include <QAction>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace vesk {

namespace {

QString toolTipOf(const QString& key)
{
    static const QHash<QString, QString> tips = {
        {"cmInsert", "Insert qso"}, {"cmUpdate", "Update qso"}, {"cmDelete", "Delete qso"},
        {"cmSearch", "Search"},     {"cmHelp", "Help"},         {"cmExit", "Exit"},
    };
    return tips.value(key);
}

}  // namespace

TableEditor::TableEditor(const Texts& texts, QWidget* parent) : QWidget(parent), texts_(texts)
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
    for (const QString& key : keys) {
        QAction* a = Toolbar1->addAction(toolTipOf(key));
        a->setObjectName(key);
        a->setToolTip(toolTipOf(key));
        buttons_.insert(key, a);
        connect(a, &QAction::triggered, this, [this, key] { buttonClick(key); });
    }
}

void TableEditor::buttonClick(const QString& key)
{
    if (key == QLatin1String("cmInsert")) InsertRecord();
    else if (key == QLatin1String("cmUpdate")) UpdateRecord();
    else if (key == QLatin1String("cmDelete")) DeleteRecord();
    else if (key == QLatin1String("cmSearch")) FindRecord();
    else if (key == QLatin1String("cmExit")) ExitWindow();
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
