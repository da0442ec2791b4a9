#include "log/StampaQsl.h"

#include "common/Routines.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "platform/print/Printer.h"
#include "platform/ui/Guard.h"
#include "platform/ui/KeyFilters.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowRegistry.h"
#include "ui_StampaQsl.h"

#include <QStyle>

namespace vesk {

// Runs modally: a dialog from the start.
StampaQsl::StampaQsl(QWidget* parent) : QWidget(parent, Qt::Dialog), ui(new Ui::StampaQsl)
{
    ui->setupUi(this);
    ui->cmUpdate->setIcon(
        QIcon::fromTheme(QStringLiteral("document-save"), style()->standardIcon(QStyle::SP_DialogSaveButton)));
    ui->cmPrint->setIcon(
        QIcon::fromTheme(QStringLiteral("document-print"), style()->standardIcon(QStyle::SP_FileIcon)));
    ui->cmExit->setIcon(
        QIcon::fromTheme(QStringLiteral("application-exit"), style()->standardIcon(QStyle::SP_DialogCloseButton)));
    ui->cmHelp->setIcon(
        QIcon::fromTheme(QStringLiteral("help-contents"), style()->standardIcon(QStyle::SP_DialogHelpButton)));

    // The picture buttons: a name, and a key named in the tool tip.
    const struct {
        QToolButton* button;
        const char* name;
        QKeySequence keys;
    } buttons[] = {{ui->cmUpdate, "Update", QKeySequence(Qt::CTRL | Qt::Key_S)},
                   {ui->cmPrint, "Print", QKeySequence(Qt::CTRL | Qt::Key_P)},
                   {ui->cmExit, "Exit", QKeySequence(Qt::Key_Escape)},
                   {ui->cmHelp, "Help", QKeySequence()}};
    for (const auto& b : buttons) {
        const QString name = QString::fromLatin1(b.name);
        b.button->setAccessibleName(name);
        b.button->setShortcut(b.keys);
        b.button->setToolTip(b.keys.isEmpty() ? name : ui::tipWithKeys(name, b.keys));
    }

    for (int i = 0; i < 7; ++i) connect(slider(i), &QSlider::valueChanged, this, [this, i] { refreshValue(i); });
    ui::connectGuarded(ui->cmUpdate, &QToolButton::clicked, this, [this] { SaveLabelLayout(); });
    ui::connectGuarded(ui->cmPrint, &QToolButton::clicked, this, [this] { PrintLabels(); });
    connect(ui->cmExit, &QToolButton::clicked, this, &QWidget::close);

    const qsl::LabelLayout stored = qsl::readLayout();
    for (int i = 0; i < 7; ++i) {
        slider(i)->setValue(stored.values[std::size_t(i)]);
        refreshValue(i);
    }
    ui->DatiStazione->setChecked(false);
    ui->DatiQso->setChecked(false);
}

StampaQsl::~StampaQsl() = default;

QSlider* StampaQsl::slider(int i) const
{
    QSlider* const sliders[] = {ui->AltezzaEtichetta, ui->LarghezzaEtichetta, ui->SpazOrizzontale, ui->SpazVerticale,
                                ui->MargineSuperiore, ui->MargineSinistro,    ui->EtichXFila};
    return sliders[i];
}

QLabel* StampaQsl::valueLabel(int i) const
{
    QLabel* const labels[] = {ui->VAltezzaEtichetta, ui->VLarghezzaEtichetta, ui->VSpazOrizzontale, ui->VSpazVerticale,
                              ui->VMargineSuperiore, ui->VMargineSinistro,    ui->VEtichXFila};
    return labels[i];
}

void StampaQsl::refreshValue(int i)
{
    const int v = slider(i)->value();
    valueLabel(i)->setText(i == 6 ? qsl::countText(v) : qsl::tenthsText(v));
}

qsl::LabelLayout StampaQsl::layout() const
{
    qsl::LabelLayout l;
    for (int i = 0; i < 7; ++i) l.values[std::size_t(i)] = slider(i)->value();
    return l;
}

void StampaQsl::SaveLabelLayout() { qsl::saveLayout(layout()); }

void StampaQsl::PrintLabels()
{
    const qsl::Kinds kinds{ui->DatiStazione->isChecked(), ui->DatiQso->isChecked()};
    if (!kinds.station && !kinds.qso) {
        ui::msgBox(QStringLiteral("Selezionare il tipo di stampa"));
        return;
    }
    if (!MainDatabase) return;
    QString failure, outcome;
    {
        ui::WaitCursor wait;
        auto printer = print::openPrinter(ProgramFolder, QStringLiteral("StampaQsl"));
        bool printed = false;
        try {
            printed =
                qsl::printLabels(*MainDatabase, *printer, layout(), kinds, qsl::Station::fromRow(UserTable.get()));
        } catch (const db::DbError& e) {
            printer->endDoc();
            failure = DbErrorText(e);
        }
        if (failure.isEmpty() && !printer->ok()) failure = printer->errorString();
        // Where the labels went; no QSO due prints nothing and says nothing.
        else if (failure.isEmpty() && printed) outcome = print::outcomeText(*printer);
    }
    if (!failure.isEmpty()) ui::msgBox(failure, ui::Buttons::Ok, ui::Icon::Critical, windowTitle());
    else if (!outcome.isEmpty()) ui::msgBox(outcome, ui::Buttons::Ok, ui::Icon::Information, windowTitle());
}

void registerQslLabelWindow()
{
    ui::WindowRegistry::instance().registerKind(kinds::StampaQsl, [] { return new StampaQsl; });
}

}  // namespace vesk
