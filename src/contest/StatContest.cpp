#include "contest/StatContest.h"

#include "common/SharedState.h"
#include "platform/db/Database.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowRegistry.h"
#include "ui_StatContest.h"

#include <QStyle>

namespace vesk::contest {

StatContest::StatContest(QWidget* parent) : QDialog(parent), ui(new Ui::StatContest)
{
    ui->setupUi(this);
    ui->cmExit->setIcon(
        QIcon::fromTheme(QStringLiteral("application-exit"), style()->standardIcon(QStyle::SP_DialogCloseButton)));
    connect(ui->cmExit, &QToolButton::clicked, this, &QWidget::close);

    const QString date = ContestDate, band = ContestBanda;
    const Multipliers kinds{ContestMoltSquare, ContestMoltCountry, ContestMoltExch};
    if (!MainDatabase) return;
    ui::WaitCursor wait;
    try {
        hasQsos_ = countContestQsos(*MainDatabase, date, band) > 0;
        if (hasQsos_) fill(ScoreContest(*MainDatabase, date, band, kinds), kinds);
    } catch (const db::DbError& e) {
        hasQsos_ = false;
        ui::msgBox(QStringLiteral(" %1 - %2").arg(e.number()).arg(e.text()), ui::Buttons::Ok, ui::Icon::Critical,
                   windowTitle());
    }
}

StatContest::~StatContest() = default;

void StatContest::fill(const ContestScore& s, const Multipliers& kinds)
{
    ui->TotaleQso->setText(QString::number(s.TotaleQso));
    ui->QrbTotale->setText(plainNumber(s.QrbTotale));
    ui->NrSquare->setText(kinds.squares ? QString::number(s.NrSquare) : QString());
    ui->NrCountry->setText(kinds.countries ? QString::number(s.NrCountry) : QString());
    ui->NrExch->setText(kinds.exchanges ? QString::number(s.NrExch) : QString());
    ui->PunteggioTotale->setText(plainNumber(s.PunteggioTotale));
    ui->MediaPunti->setText(QString::number(averagePoints(s)));
    ui->QrbMax->setText(plainNumber(s.QrbMax));
    ui->QsoMaxQrb->setText(QString::number(s.QsoMaxQrb));
}

void registerContestScoring()
{
    ui::WindowRegistry::instance().registerKind(kStatContest, [] { return new StatContest; });
}

void showStatContest()
{
    // Asked again while they are up: they come to the front.
    auto* w = qobject_cast<StatContest*>(ui::sharedToRun(kStatContest));
    if (!w) return;
    if (!w->hasQsos()) {
        w->close();
        return;
    }
    ui::showModal(w);
}

}  // namespace vesk::contest
