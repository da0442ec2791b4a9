#pragma once

#include <memory>

#include "contest/Scoring.h"

#include <QDialog>

namespace Ui {
class StatContest;
}

namespace vesk::contest {

// Window kind of the contest statistics.
inline const QString kStatContest = QStringLiteral("StatContest");

// "Statistiche Contest": the tally of the contest the hand-over names
// (ContestDate, ContestBanda and the three multiplier flags), computed once
// as the window loads.
class StatContest : public QDialog {
    Q_OBJECT
public:
    explicit StatContest(QWidget* parent = nullptr);
    ~StatContest() override;

    // False when the contest had no QSO: nothing was computed or shown.
    bool hasQsos() const { return hasQsos_; }

    std::unique_ptr<Ui::StatContest> ui;

    // Escape closes (unloads) the window, as its exit key does, rather than
    // only hiding it: the next opening computes afresh.
    void reject() override
    {
        QDialog::reject();
        close();
    }

private:
    void fill(const ContestScore& score, const Multipliers& kinds);

    bool hasQsos_ = false;
};

// Registers the window kind kStatContest.
void registerContestScoring();

// The QSO list's "&Statistiche", once it has set the hand-over: the
// statistics, modal; a contest without QSOs shows nothing.
void showStatContest();

}  // namespace vesk::contest
