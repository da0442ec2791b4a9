#pragma once

// Shared routines of the shared module: blanks, field text, dates, settings,
// window placement, list fillers, key routines, list selection.

#include "platform/db/Recordset.h"

#include <QString>
#include <exception>

class QComboBox;
class QListWidget;
class QWidget;

namespace vesk {

bool IsBlank(const QString& text);

// A field of the current row as text ("" for Null), in the regional form.
QString GetFieldStr(db::Recordset& rs, const QString& field);
// A value as GetFieldStr writes it.
QString FieldText(const QVariant& v);
// Asks the log window, when it is open, to list the QSOs of SelectionFilter.
void requestShowQsos();

// True when the text is a date; otherwise "Data errata" and false.
bool CheckDate(const QString& text);

// The whole number stored under the key, as text ("0" when none).
QString GetSettingNum(const QString& section, const QString& key);

// Placement in twips under "X", "Y", "W", "H". With none kept, a window
// opens below the main window's menu bar, cascaded from the one opened
// before it. Either way it opens wholly on the screen that holds most of
// it, moved there, and made smaller only when larger than the screen.
constexpr int kTwipsPerPixel = 15;
void LoadWindowPos(QWidget* window, const QString& section);
void SaveWindowPos(QWidget* window, const QString& section);
// A window that keeps no placement opens as one with none kept does.
void PlaceNewWindow(QWidget* window);

// A list box or a combo box, as the fillers and SelectListItem see it. A list
// whose "Tag" property is "MULTI" takes marks instead of a current entry.
class ListRef {
public:
    ListRef(QListWidget* list) : list_(list) {}
    ListRef(QComboBox* combo) : combo_(combo) {}
    void clear();
    void add(const QString& text);
    // An entry that also holds a value (Qt::UserRole).
    void add(const QString& text, const QVariant& value);
    QVariant value(int i) const;
    int count() const;
    QString text(int i) const;
    int current() const;
    void setCurrent(int i);
    bool isMulti() const;
    void mark(int i);
    QListWidget* listWidget() const { return list_; }
    QComboBox* comboBox() const { return combo_; }

private:
    QListWidget* list_ = nullptr;
    QComboBox* combo_ = nullptr;
};

// A code padded with blanks to width (cut to it), then the description.
QString CodedEntry(const QString& code, const QString& description, int width);

void FillBande(ListRef list);
void FillBaud(ListRef list);
void FillPorte(ListRef list);
void FillCountry(ListRef list);
void FillModi(ListRef list);
void FillPropagazione(ListRef list);
// Notes of NoteHelp: every note ("ALL": type padded to 6, then the note), the
// distinct types ("TIPO": padded to 6, each holding its type as its value), or
// the notes of one type. The type is a value only, never read as a mode.
enum class NoteList { All, Types, OfType };
void FillNote(ListRef list, NoteList what, const QString& type = QString());

// Runs the note picker and returns the note picked ("" for none). Asked
// again while the picker runs, it only brings it to the front and returns "":
// the note goes to the one that asked first.
QString PickNote();
void FillProvincie(ListRef list, const QString& country);

// Key routines: a character code in, the code to type out (0 drops the key).
void OnlyDigitKey(int& keyAscii);
void NumericKey(int& keyAscii);
int UpperKey(int keyAscii);
// The same installed on a text box.
void InstallUpperKey(QWidget* box);
void InstallOnlyDigitKey(QWidget* box);
void InstallNumericKey(QWidget* box);

void SelectListItem(ListRef list, const QString& key, int width);

// Widens a list or a combo box (and its drop-down) so that its longest entry,
// among its own and the extra ones, shows whole in the list's font.
void FitListWidth(ListRef list, const QStringList& extra = {});

// A database error as the windows show it: DbErrorText, critical icon.
void ShowDbError(const db::DbError& e, const QString& title = QString());
// A database error in words: WriteFailureText for a write the disk or another
// program refused, else " n - text".
QString DbErrorText(const db::DbError& e);

// A write the disk or another program refused, in words: what happened, the
// file, what to do. "" for any other error.
QString WriteFailureText(const db::DbError& e);
// The error of a save. A refused write shows WriteFailureText and gives true:
// nothing was written and the same save can be tried again. Any other error
// shows as ShowDbError does and gives false.
bool ShowSaveError(const db::DbError& e, const QString& title = QString());

// An error a command or event handler let out (see ui::setErrorReporter): a
// database error as ShowSaveError shows it, anything else by its text.
void ReportFailure(std::exception_ptr error);

// Single quotes doubled, for values placed between quotes in SQL.
QString SqlQuote(const QString& value);

// The path of a file of the program folder named as the tables name it
// ("IT.GIF" finds "it.gif"); "" for a blank name or a file not there.
QString ProgramFile(const QString& name);

}  // namespace vesk
