#pragma once

#include <QMainWindow>

class QAction;
class QStatusBar;
class QTableView;

namespace vesk {

class ContestQsoModel;

namespace ui {
class StatusHints;
}

// The QSO list of one contest, taken from the hand-over when it opens: the
// grid of its QSOs by serial, the QSO entry, the duplicate check, the
// statistics and the recorded CQ call.
class ContestQso : public QMainWindow {
    Q_OBJECT
public:
    explicit ContestQso(QWidget* parent = nullptr);
    ~ContestQso() override;

    // The contest's band, as copied at load.
    QString contestBanda() const { return band_; }

    // The statement of the list.
    QString recordSource() const { return source_; }
    // The grid row that is current (-1 for none).
    int currentRow() const;

    // The menu commands.
    void NewQso();
    void UpdateQso(int row);
    void CheckCall();
    void Statistiche();
    void AutoCall();
    // After the entry stored a QSO: the rows read again, the stored row current
    // (-1: the last row).
    void qsoStored(int row);

    QTableView* QC;
    ContestQsoModel* Data1;
    QStatusBar* StatusBar1;
    QAction *cmNew, *cmStatistiche, *cmCheckCall, *cmAutoCall;
    ui::StatusHints* hints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void openEntry(const QString& operation, int row);
    void makeCurrent(int row);

    // The contest as copied at load, the recorded CQ call's wave file and
    // interval text, and the list's statement.
    QString date_, band_, name_, locator_, callFile_, callInterval_, source_;
    bool moltSquare_ = false, moltCountry_ = false, moltExch_ = false;
    // Set while the entry is open or the rows are read again: no new entry then.
    bool busy_ = false;
};

void registerContestQso();

}  // namespace vesk
