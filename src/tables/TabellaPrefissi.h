#pragma once

#include <memory>

#include "tables/TableEditor.h"

#include <QSet>

class QTableView;

namespace Ui {
class TabellaPrefissi;
}

namespace vesk {

namespace ui {
class RecordsetModel;
}

// The grid's statement, sorted by orderBy ("prefisso", "[Zona CQ]"...).
QString prefixGridSql(const QString& orderBy);

// A row of Prefissi as the edit fields hold it.
struct PrefixRow {
    QString prefisso;
    QString country;
    qint64 zonaCQ = 0;
    qint64 zonaITU = 0;
    QString continente;
};

// True when a row of PrefissiTable equals all five fields (the shared
// cursor left on it).
bool prefixRowPresent(const PrefixRow& row);

// Editor of table Prefissi, and the log window's prefix picker when
// the prefix pick is requested at load.
class TabellaPrefissi : public TableEditor {
    Q_OBJECT
public:
    explicit TabellaPrefissi(QWidget* parent = nullptr);
    ~TabellaPrefissi() override;

    bool pickerMode() const { return pickerMode_; }

    std::unique_ptr<Ui::TabellaPrefissi> ui;
    QTableView* Spread1;
    ui::RecordsetModel* Data1;

protected:
    bool CheckFields() override;
    void InsertRecord() override;
    void UpdateRecord() override;
    void DeleteRecord() override;
    void FindRecord() override;
    void ExitWindow() override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectionChange();
    void ShowRecord();
    void resort(int column);
    void pick();
    void deleteSelectedRows();
    void hideDeletedRow(int row);
    // Re-reads the grid's positions after an insert, keeping its current cell.
    void refreshGrid();
    // Moves the grid's record set to the current row; false when there is none.
    bool toCurrentRow() const;
    PrefixRow typedRow() const;

    bool pickerMode_ = false;
    bool picked_ = false;
    bool quiet_ = false;          // selection changes made by code show nothing
    bool headerPressed_ = false;  // a column heading is being clicked
    QSet<int> deletedRows_;
};

// Shows the prefix picker modally; the prefix pick is then picked (PickedPrefisso
// holds it) or cancelled. An editor window already open is closed first, so the window
// loads again in picker mode.
void showPrefixPicker();

// Registers kinds::TabellaPrefissi and kinds::User.
void registerPrefixAndStationWindows();

}  // namespace vesk
