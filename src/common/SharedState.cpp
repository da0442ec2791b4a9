#include "common/SharedState.h"

namespace vesk {

DatabaseState::~DatabaseState()
{
    for (RecordsetPtr* t : {&LogTable, &ContestTable, &PrefissiTable, &CountryTable, &ProvincieTable, &NoteHelpTable,
                            &UserTable, &UserRTXTable, &SquareTable})
        t->reset();
}

// Destroyed in the reverse order: the search set before the database.
DatabaseState databaseState;
PickerHandOver pickers;
ContestHandOver contestHandOver;
MapState mapState;
WindowRefs windowRefs;

QString& ProgramFolder = databaseState.ProgramFolder;
std::unique_ptr<db::Database>& MainDatabase = databaseState.MainDatabase;
RecordsetPtr& LogTable = databaseState.LogTable;
RecordsetPtr& ContestTable = databaseState.ContestTable;
RecordsetPtr& PrefissiTable = databaseState.PrefissiTable;
RecordsetPtr& CountryTable = databaseState.CountryTable;
RecordsetPtr& ProvincieTable = databaseState.ProvincieTable;
RecordsetPtr& NoteHelpTable = databaseState.NoteHelpTable;
RecordsetPtr& UserTable = databaseState.UserTable;
RecordsetPtr& UserRTXTable = databaseState.UserRTXTable;
RecordsetPtr& SquareTable = databaseState.SquareTable;
QString& StationLocator = databaseState.StationLocator;
QString& ManagerListPath = databaseState.ManagerListPath;
HelpService*& HelpDialog = windowRefs.HelpDialog;
QString& SelectionFilter = pickers.SelectionFilter;
qint16& ListAll = pickers.ListAll;
QString& MapImage = mapState.MapImage;
qint32& MapPointerX = mapState.MapPointerX;
qint32& MapPointerY = mapState.MapPointerY;
QString& CurrentMapPath = mapState.CurrentMapPath;
QString& SearchSql = pickers.SearchSql;
RecordsetPtr& SearchRecordset = pickers.SearchRecordset;
QString& PickedNoteText = pickers.PickedNoteText;
QString& PickedPrefisso = pickers.PickedPrefisso;
QString& PickedCountry = pickers.PickedCountry;
QString& PickedContinente = pickers.PickedContinente;
qint16& PickedZonaCQ = pickers.PickedZonaCQ;
qint16& PickedZonaITU = pickers.PickedZonaITU;
QString& ContestLocator = contestHandOver.ContestLocator;
QString& ContestDate = contestHandOver.ContestDate;
QString& ContestBanda = contestHandOver.ContestBanda;
QString& ContestNome = contestHandOver.ContestNome;
bool& ContestMoltSquare = contestHandOver.ContestMoltSquare;
bool& ContestMoltCountry = contestHandOver.ContestMoltCountry;
bool& ContestMoltExch = contestHandOver.ContestMoltExch;
QPointer<QWidget>& MainWindow = windowRefs.MainWindow;
QPointer<QWidget>& LogWindow = windowRefs.LogWindow;
QPointer<QWidget>& OldQsoWindow = windowRefs.OldQsoWindow;
QPointer<QWidget>& OldQsoLocatorWindow = windowRefs.OldQsoLocatorWindow;
QPointer<QLineEdit>& MapRequest = windowRefs.MapRequest;
QPointer<ui::TriggerLabel>& ShowQsosRequest = windowRefs.ShowQsosRequest;

void setPrefixPick(PickerState state, const QString& prefix)
{
    pickers.prefixState = state;
    switch (state) {
    case PickerState::Idle: pickers.PickedPrefisso.clear(); break;
    case PickerState::Requested: pickers.PickedPrefisso = QStringLiteral("LOG"); break;
    case PickerState::Picked: pickers.PickedPrefisso = prefix; break;
    case PickerState::Cancelled: pickers.PickedPrefisso = QStringLiteral("CANCEL"); break;
    }
}

void setSearchPick(PickerState state, const QString& sql)
{
    pickers.searchState = state;
    switch (state) {
    case PickerState::Idle: pickers.SearchSql.clear(); break;
    case PickerState::Requested: break;
    case PickerState::Picked: pickers.SearchSql = sql; break;
    case PickerState::Cancelled: pickers.SearchSql = QStringLiteral("CANCEL"); break;
    }
}

void resetSharedState()
{
    // The search set and the windows before the database they read.
    pickers = PickerHandOver{};
    windowRefs = WindowRefs{};
    mapState = MapState{};
    contestHandOver = ContestHandOver{};
    databaseState = DatabaseState{};
}

}  // namespace vesk
