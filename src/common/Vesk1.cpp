#include "common/Vesk1.h"

namespace vesk {

QString ProgramFolder;
std::unique_ptr<db::Database> MainDatabase;
RecordsetPtr LogTable, ContestTable, PrefissiTable, CountryTable, ProvincieTable, NoteHelpTable, UserTable,
    UserRTXTable, SquareTable;
HelpService* HelpDialog = nullptr;
QString StationLocator;
QString ManagerListPath;
QString SelectionFilter;
qint16 ListAll = 0;
QString MapImage;
qint32 MapPointerX = 0, MapPointerY = 0;
QString CurrentMapPath;
QString SearchSql;
RecordsetPtr SearchRecordset;
QString PickedNoteText;
QString PickedPrefisso, PickedCountry, PickedContinente;
qint16 PickedZonaCQ = 0, PickedZonaITU = 0;
QString ContestLocator, ContestDate, ContestBanda, ContestNome;
bool ContestMoltSquare = false, ContestMoltCountry = false, ContestMoltExch = false;
QPointer<QWidget> LogWindow, OldQsoWindow, OldQsoLocatorWindow;
QPointer<QLineEdit> MapRequest;

void resetSharedState()
{
    SearchRecordset.reset();
    for (RecordsetPtr* t : {&LogTable, &ContestTable, &PrefissiTable, &CountryTable, &ProvincieTable, &NoteHelpTable,
                            &UserTable, &UserRTXTable, &SquareTable})
        t->reset();
    MainDatabase.reset();
    ProgramFolder.clear();
    HelpDialog = nullptr;
    StationLocator.clear();
    ManagerListPath.clear();
    SelectionFilter.clear();
    ListAll = 0;
    MapImage.clear();
    MapPointerX = MapPointerY = 0;
    CurrentMapPath.clear();
    SearchSql.clear();
    PickedNoteText.clear();
    PickedPrefisso.clear();
    PickedCountry.clear();
    PickedContinente.clear();
    PickedZonaCQ = PickedZonaITU = 0;
    ContestLocator.clear();
    ContestDate.clear();
    ContestBanda.clear();
    ContestNome.clear();
    ContestMoltSquare = ContestMoltCountry = ContestMoltExch = false;
    LogWindow.clear();
    OldQsoWindow.clear();
    OldQsoLocatorWindow.clear();
    MapRequest.clear();
}

}  // namespace vesk
