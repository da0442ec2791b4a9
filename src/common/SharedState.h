#pragma once

// The state the windows share: the database and its shared tables, the
// hand-overs of the pickers and of the contest set-up, the map request and
// the window references. Each group is one struct with its starting values,
// so that going back to them is one assignment; the names the windows use
// are references into the groups.

#include "common/WindowKinds.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/ui/Triggers.h"

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

namespace vesk {

using RecordsetPtr = std::unique_ptr<db::Recordset>;

class HelpService;

// The program folder, VESK.MDB and the table record sets opened on it. The
// record sets come before the database: an assignment closes them first.
struct DatabaseState {
    QString ProgramFolder;
    RecordsetPtr LogTable, ContestTable, PrefissiTable, CountryTable, ProvincieTable, NoteHelpTable, UserTable,
        UserRTXTable, SquareTable;
    std::unique_ptr<db::Database> MainDatabase;
    QString StationLocator;
    QString ManagerListPath;

    DatabaseState() = default;
    DatabaseState(DatabaseState&&) = default;
    DatabaseState& operator=(DatabaseState&&) = default;
    ~DatabaseState();  // the record sets before the database here too
};

// Where a picker stands: asked for, answered with a pick, closed without one.
enum class PickerState { Idle, Requested, Picked, Cancelled };

// What a picker or search dialog hands back to the window that opened it.
struct PickerHandOver {
    // The prefix picker. PickedPrefisso reads "LOG" while asked and "CANCEL"
    // when the picker closed without a pick.
    PickerState prefixState = PickerState::Idle;
    QString PickedPrefisso, PickedCountry, PickedContinente;
    qint16 PickedZonaCQ = 0, PickedZonaITU = 0;
    QString PickedNoteText;
    // The log search. SearchSql reads "CANCEL" when nothing was applied.
    PickerState searchState = PickerState::Idle;
    QString SearchSql;
    RecordsetPtr SearchRecordset;
    QString SelectionFilter;
    qint16 ListAll = 0;
};

// The contest set-up handed to the contest windows.
struct ContestHandOver {
    QString ContestLocator, ContestDate, ContestBanda, ContestNome;
    bool ContestMoltSquare = false, ContestMoltCountry = false, ContestMoltExch = false;
};

// The picture and pointer of the map the main window shows.
struct MapState {
    QString MapImage;
    qint32 MapPointerX = 0, MapPointerY = 0;
    QString CurrentMapPath;
};

// Windows and services other windows reach directly.
struct WindowRefs {
    HelpService* HelpDialog = nullptr;
    // The main window: windows without a kept placement open below its menu bar.
    QPointer<QWidget> MainWindow;
    QPointer<QWidget> LogWindow, OldQsoWindow, OldQsoLocatorWindow;
    // The main window's map trigger (HDisplayMappa): a text written here is a map request.
    QPointer<QLineEdit> MapRequest;
    // The log window's show-QSOs trigger: a new caption lists SelectionFilter.
    QPointer<ui::TriggerLabel> ShowQsosRequest;
};

// One set for the program, UI thread only.
extern DatabaseState databaseState;
extern PickerHandOver pickers;
extern ContestHandOver contestHandOver;
extern MapState mapState;
extern WindowRefs windowRefs;

// ---- the shared variables under their own names ----
extern QString& ProgramFolder;
extern std::unique_ptr<db::Database>& MainDatabase;
extern RecordsetPtr &LogTable, &ContestTable, &PrefissiTable, &CountryTable, &ProvincieTable, &NoteHelpTable,
    &UserTable, &UserRTXTable, &SquareTable;
extern QString& StationLocator;
extern QString& ManagerListPath;
extern HelpService*& HelpDialog;
extern QPointer<QWidget>& MainWindow;
extern QString& SelectionFilter;
extern qint16& ListAll;
extern QString& MapImage;
extern qint32 &MapPointerX, &MapPointerY;
extern QString& CurrentMapPath;
extern QString& SearchSql;
extern RecordsetPtr& SearchRecordset;
extern QString& PickedNoteText;
extern QString &PickedPrefisso, &PickedCountry, &PickedContinente;
extern qint16 &PickedZonaCQ, &PickedZonaITU;
extern QString &ContestLocator, &ContestDate, &ContestBanda, &ContestNome;
extern bool &ContestMoltSquare, &ContestMoltCountry, &ContestMoltExch;
extern QPointer<QWidget>&LogWindow, &OldQsoWindow, &OldQsoLocatorWindow;
extern QPointer<QLineEdit>& MapRequest;
extern QPointer<ui::TriggerLabel>& ShowQsosRequest;

// Moves the prefix picker to a state and sets the text PickedPrefisso shows
// for it: "LOG" when requested, "CANCEL" when cancelled, the prefix when
// picked, nothing when idle.
void setPrefixPick(PickerState state, const QString& prefix = QString());
// Moves the log search to a state: SearchSql reads "CANCEL" when cancelled,
// the statement when picked (applied).
void setSearchPick(PickerState state, const QString& sql = QString());

// Back to the state at program start (closes the shared tables and the database).
void resetSharedState();

}  // namespace vesk
