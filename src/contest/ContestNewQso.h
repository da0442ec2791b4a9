#pragma once

#include "contest/ContestQsoRecord.h"

#include <QDialog>
#include <QPointer>

class QAction;
class QCheckBox;
class QLineEdit;
class QMenuBar;
class QPushButton;

namespace vesk {

class ContestQso;

// The contest QSO entry: a new QSO ("I") or the list's current one ("U"),
// stored through the list's record set.
class ContestNewQso : public QDialog {
    Q_OBJECT
public:
    explicit ContestNewQso(QWidget* parent = nullptr);

    // The list whose record set the entry shares, and the grid row to update.
    QPointer<ContestQso> Data1;
    void setRow(int row) { row_ = row; }

    // Fills the fields for the mode in Operation, from the hand-over.
    void activateEntry();
    // Checks and stores the QSO shown; false when it was refused or not written,
    // the fields then stay as typed.
    bool InsertQso();
    // The boxes as typed.
    contest::QsoEntry entry() const;
    int serialCounter() const { return counter_; }

    QLineEdit *Giorno, *Qtr, *CallQso, *QrkD, *ProgrD, *QrkR, *ProgrR, *Locator, *Qrb, *Modo, *Note, *Exc;
    QPushButton* cmQtr;
    QCheckBox *InLog, *Qsl;
    QLineEdit* Operation;
    QMenuBar* menu;
    QAction *cmInsertE, *cmInsertR;

    // Escape closes the window, as its close box does.
    void reject() override { close(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildFace();
    void SetCurrentQtr();
    void callLeft();
    void locatorLeft();
    void insertAndExit();
    void insertAndStay();

    QString date_, band_, name_, locator_;
    qint32 counter_ = 0;
    int row_ = -1;
};

void registerContestNewQso();

}  // namespace vesk
