#pragma once

#include "log/QsoGrid.h"
#include "log/QsoRecord.h"

#include <QMainWindow>
#include <memory>

class QLabel;
class QToolButton;

namespace Ui {
class LogForm;
}

namespace vesk {

namespace ui {
class StatusHints;
class TriggerLabel;
}  // namespace ui

// The log window: the QSO entry fields over the window's own record set, the
// lookups while typing, and a list view of the QSOs.
class LogForm : public QMainWindow {
    Q_OBJECT
public:
    explicit LogForm(QWidget* parent = nullptr);
    ~LogForm() override;

    std::unique_ptr<Ui::LogForm> ui;
    // Trigger of the show-QSOs request.
    ui::TriggerLabel* Query;
    // The export drop-down of the toolbar.
    QToolButton* cmKavo;
    // Rows of the list view.
    QsoGridModel* DataLog;
    // Hints of the controls in status-bar panel 1.
    ui::StatusHints* hints;

    // Status-bar panel 1 (hints) to 4 (square status).
    QLabel* statusPanel(int panel) const { return panels_[panel - 1]; }
    QString panelText(int panel) const;

    // Runs the procedure of a toolbar key, as a click on it does.
    void buttonClick(const QString& key);

    // The window's current QSOs: replaces the record set and the list's
    // statement with sql, then shows the last QSO of it (or clears the fields).
    // A statement the engine refuses leaves both as they were, with a message:
    // false then.
    bool setQsoSource(const QString& sql);
    db::Recordset* qsoRecordset() const { return QsoRecordset.get(); }
    // True after the fields were cleared for a new QSO.
    bool isNewEntry() const { return newEntry_; }

    // Left and top in twips, restored when the form view comes back.
    int FormViewLeft = 0, FormViewTop = 0;

    QString LastCallText, LastLocatorText, LastBandText, LastCountryText;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The keys and focus changes of the entry fields; true when taken.
    bool fieldEvent(QObject* watched, QEvent* event);

    // Record path.
    void ShowCurrentQso();
    void showFields(const qso::QsoFields& f);
    qso::QsoFields fields() const;
    void SaveNewQso();
    void SaveChangedQso();
    void DeleteCurrentQso();
    void ClearQsoFields();
    void MoveFirstQso();
    void MoveLastQso();
    void MoveNextQso();
    void MovePreviousQso();
    void DisableRecordButtons();
    void EnableRecordButtons();
    void setRecordButtons(bool enabled);
    // Throws 3167 when another window deleted the current QSO.
    void requireStoredQso();
    // The checks before a save; a refusal's reason goes to status panel 1.
    bool fieldsAccepted(const qso::QsoFields& f);

    // Frame.
    void ShowFormView();
    void ShowListView();
    void ShowLogHelp();
    void listRowAction();
    void setStatusWidth();
    void ShowCountryMap();
    // The show-QSOs request: the Query caption changed.
    void Query_Change();

    // Pickers, search.
    void NotePicker();
    void PrefixPicker();
    void ShowCountryTable();
    void SetCurrentQtr();
    void ApplyLogSearch();
    void RemoveLogSearch();
    // Opens sql and makes it the window's record set and the list's statement;
    // the grid is read again when the list view shows.
    bool replaceQsos(const QString& sql);

    // Lookups while typing.
    void callChanged();
    void callLeft();
    void locatorChanged();
    void countryChanged();
    void countryLeft();
    void provinceLeft();
    void bandPicked();
    // Status-bar panels 2 to 4 for the fields and band shown.
    void showCallStatus();
    void showCountryStatus();
    void showSquareStatus();
    void WorkedLookup(const QString* call, const QString* locator);
    void setPanel(int panel, const QString& text);
    void setCountryText(const QString& text);
    void setProvinceText(const QString& text);
    QString bandText() const;

    std::unique_ptr<db::Recordset> QsoRecordset;
    QLabel* panels_[4] = {};
    bool newEntry_ = false;
    // A stored country or province missing from its table, shown as stored:
    // leaving its box keeps it.
    QString keptCountry_, keptProvince_;
};

// Registers the log window and the previous-QSO windows with the window registry.
void registerLogWindows();

}  // namespace vesk
