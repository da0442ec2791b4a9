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

    // The contest, as copied at load.
    QString contestDate() const { return date_; }
    QString contestBanda() const { return band_; }
    QString contestNome() const { return name_; }
    QString contestLocator() const { return locator_; }
    bool moltSquare() const { return moltSquare_; }
    bool moltCountry() const { return moltCountry_; }
    bool moltExch() const { return moltExch_; }
    // The recorded CQ call: the wave file's path and the station's interval text.
    QString callFile() const { return callFile_; }
    QString callInterval() const { return callInterval_; }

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

    QString date_, band_, name_, locator_, callFile_, callInterval_, source_;
    bool moltSquare_ = false, moltCountry_ = false, moltExch_ = false;
    // Set while the entry is open or the rows are read again: no new entry then.
    bool busy_ = false;
};

void registerContestQso();

}  // namespace vesk
