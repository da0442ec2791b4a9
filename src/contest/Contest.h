#pragma once

#include "contest/ContestRecord.h"

#include <QMainWindow>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QStatusBar;
class QToolBar;

namespace vesk {

namespace ui {
class StatusHints;
}

// The contest header window: create, edit, delete and browse the contest
// headers on the shared ContestTable, and open a contest's QSO list.
class Contest : public QMainWindow {
    Q_OBJECT
public:
    explicit Contest(QWidget* parent = nullptr);

    // Runs the procedure of a toolbar key, as a click on it does.
    void buttonClick(const QString& key);

    // The contest the window shows (its key when it was last shown or stored).
    bool isShowing() const { return showing_; }
    // The fields on screen.
    contest::HeaderValues fields() const;
    // The band whose station data were filled in last, or of the contest shown.
    QString rememberedBand() const { return rememberedBand_; }

    QDateEdit* DataContest;
    QLineEdit *NomeContest, *Frequenza, *Categoria;
    QComboBox* Banda;
    QRadioButton *Fisso, *Portatile, *Singolo, *Multi;
    QGroupBox* Moltiplicatori;
    QCheckBox *Square, *Country, *Exch;
    QLineEdit *CallContest, *Qra, *Qth, *Indirizzo, *Provincia;
    QLineEdit *SQTH, *SProvincia, *Altezza, *Locator, *RTX, *Antenna, *Potenza;
    QPlainTextEdit* Note;
    QGroupBox* PanelNote;
    QToolBar* Toolbar1;
    QStatusBar* StatusBar1;
    QLabel *Logo, *Sign;
    QAction *cmInsert, *cmUpdate, *cmDelete, *cmFirst, *cmPrevious, *cmNext, *cmLast, *cmQso, *cmSearch, *cmClear,
        *cmExport, *cmPrint, *cmHelp, *cmExit;
    ui::StatusHints* hints;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildFace();
    void InsertContest();
    void UpdateContest();
    void DeleteContest();
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    void moveToEdge(bool last);
    void moveBy(const QString& op);
    void SearchContest();
    void ClearFields();
    void OpenContestQso();
    void ShowHelp();
    void PrintSheets();
    contest::HeaderValues sheetHeader() const;
    void bandChosen();
    // Shows the current row of ContestTable; a failure ends the program.
    void ShowContest();
    void showFields(const contest::HeaderValues& f);
    bool ValidContest();
    void setRecordKeys(bool enabled);

    QString rememberedBand_;
    contest::ContestKey shown_;
    bool showing_ = false;
};

void registerContestHeader();

}  // namespace vesk
