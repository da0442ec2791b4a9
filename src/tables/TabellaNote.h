#pragma once

#include <memory>

#include "platform/db/Recordset.h"
#include "tables/TableEditor.h"

class QListWidget;

namespace Ui {
class TabellaNote;
}

namespace vesk {

// An entry of the note editor's list: the type padded with blanks to six
// characters, then the note text; read back as five characters of type and
// the text from the seventh character on.
QString NoteEntry(const QString& type, const QString& text);
QString NoteEntryType(const QString& entry);
QString NoteEntryText(const QString& entry);

// The row of a list that is current and selected; -1 when none.
int SelectedRow(const QListWidget* list);

// Editor of the predefined notes (table NoteHelp).
class TabellaNote : public TableEditor {
    Q_OBJECT
public:
    explicit TabellaNote(QWidget* parent = nullptr);
    ~TabellaNote() override;

    std::unique_ptr<Ui::TabellaNote> ui;

protected:
    bool CheckFields() override;
    void InsertRecord() override;
    void UpdateRecord() override;
    void DeleteRecord() override;

private:
    void ShowRecord();
    void addEntry(const QString& type, const QString& text);
    void removeEntry(int row);

    bool quiet_ = false;  // no ShowRecord while entries are removed
};

// Registers the note editor, the note picker and the province editor.
void registerNoteAndProvinceWindows();

}  // namespace vesk
