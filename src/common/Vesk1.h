#pragma once

// The shared module: state and routines every window uses.

#include "common/WindowKinds.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"

#include <QPointer>
#include <QString>
#include <QLineEdit>
#include <QWidget>
#include <memory>

namespace vesk {

using RecordsetPtr = std::unique_ptr<db::Recordset>;

class HelpService;

// ---- shared variables (one set for the program, UI thread only) ----
extern QString ProgramFolder;
extern std::unique_ptr<db::Database> MainDatabase;
extern RecordsetPtr LogTable, ContestTable, PrefissiTable, CountryTable, ProvincieTable, NoteHelpTable, UserTable,
    UserRTXTable, SquareTable;
extern HelpService* HelpDialog;
extern QString StationLocator;
extern QString ManagerListPath;
extern QString SelectionFilter;
extern qint16 ListAll;
extern QString MapImage;
extern qint32 MapPointerX, MapPointerY;
extern QString CurrentMapPath;
extern QString SearchSql;
extern RecordsetPtr SearchRecordset;
extern QString PickedNoteText;
extern QString PickedPrefisso, PickedCountry, PickedContinente;
extern qint16 PickedZonaCQ, PickedZonaITU;
extern QString ContestLocator, ContestDate, ContestBanda, ContestNome;
extern bool ContestMoltSquare, ContestMoltCountry, ContestMoltExch;
extern QPointer<QWidget> LogWindow, OldQsoWindow, OldQsoLocatorWindow;
// The main window's map trigger (HDisplayMappa): a text written here is a map request.
extern QPointer<QLineEdit> MapRequest;

// Back to the state at program start (closes the shared tables and the database).
void resetSharedState();

}  // namespace vesk
