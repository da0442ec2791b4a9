#pragma once

#include <memory>

#include "tables/TableEditor.h"

#include <QDate>
#include <QString>
#include <functional>

class QDrag;
class QLineEdit;

namespace Ui {
class TabellaCountry;
}

namespace vesk {

namespace db {
class Recordset;
}

namespace country {

// What the date pickers show for "no date".
QDate noDate();
// A picker's date as stored in From / Deleted: "" for no date, else day/month/year.
QString dateToText(const QDate& date);
// A stored date back into a picker: no date when blank or unreadable.
QDate dateFromText(const QString& text);

// The pointer coordinate of a box: its leading digits, 0 when none.
qlonglong pointerValue(const QString& text);
// The code at the head of a list entry.
QString codeOfEntry(const QString& entry);
// A file name of the program folder without any folder part.
bool isBareFileName(const QString& name);

// The edit fields of the window, as text and dates.
struct Fields {
    QString code, descrizione, mappa, flag, x, y, locator;
    QDate from = noDate(), deleted = noDate();
};
// Current row of a Country record set into the fields, and back.
Fields readRow(db::Recordset& rs);
void writeRow(db::Recordset& rs, const Fields& f);

// Drag format carrying a file name of the program folder.
inline constexpr const char* kFileNameMime = "application/x-vesk-filename";

}  // namespace country

class TabellaCountry : public TableEditor {
    Q_OBJECT
public:
    explicit TabellaCountry(QWidget* parent = nullptr);
    ~TabellaCountry() override;

    std::unique_ptr<Ui::TabellaCountry> ui;

    // The fields shown, and set from code.
    country::Fields fields() const;
    void setFields(const country::Fields& f);

    // A file name dropped on Mappa or Flag.
    void dropFileName(QLineEdit* field, const QString& name);
    bool dragArmed() const { return dragArmed_; }
    // Runs a drag from the file list (tests replace it).
    std::function<void(QDrag*)> runDrag;

protected:
    bool CheckFields() override;
    void InsertRecord() override;
    void UpdateRecord() override;
    void DeleteRecord() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowRecord(int row);
    void fillFiles();
    void startFileDrag();
    // Takes an entry out of LBCountry leaving no entry selected and the fields as they are.
    void removeEntry(int row);
    void addAndSelect(const country::Fields& f);

    bool dragArmed_ = false;
};

// Registers kind TabellaCountry with the window registry.
void registerCountryWindow();

}  // namespace vesk
