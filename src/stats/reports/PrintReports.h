#pragma once

// The print menu "Stampe": each item asks for a selection, rebuilds the
// scratch table SLog from the selected QSOs, keeps one QSO per award entity
// (a confirmed one when there is one) and prints SLog with logv.rpt or
// logo.rpt of the program folder.

#include <QString>
#include <QVector>

namespace vesk {

namespace db {
class Database;
}
namespace ui {
class Registry;
}

namespace stats {

// How SLog is reduced to one row per entity.
enum class Reduction { None, Field, Square, Note };

struct PrintReport {
    QString command;    // main-menu action
    QString kind;       // statistics selection kind
    QString condition;  // added to the selection ("" for none)
    QString order;      // order in which the QSOs are copied into SLog
    Reduction reduction;
    QString field;     // the entity field of a Field reduction
    QString document;  // name of the printed document (and of its PDF)
    QString title;     // what it prints, for {report} in the report file
};

// The eight items of the print menu, in menu order.
const QVector<PrintReport>& printReports();
const PrintReport* printReport(const QString& command);

// The selection with the report's condition added.
QString reportSelection(const PrintReport& report, const QString& selection);
// The note text a notes selection searches for: what follows "Note LIKE '*"
// up to the next "*", with the quoting and the "[" escaping undone.
QString noteTextOf(const QString& selection);
// The reference of a note for a note text: from the text (same letter case)
// up to, not including, the next "]". False when the note holds no such
// reference.
bool noteReference(const QString& note, const QString& text, QString* reference);

// Empties SLog, copies the selected QSOs into it and reduces it, in one
// transaction. Returns the rows left.
int fillSLog(db::Database& db, const PrintReport& report, const QString& selection);

// What a run of the report prints, as {report} of the report file shows it:
// the award, and for the notes report the note text searched.
QString reportTitle(const PrintReport& report, const QString& selection);

// The report file for the orientation chosen in the selection dialog.
QString reportFile(bool vertical);

// The menu item: the selection dialog with the orientation keys, SLog, the
// printout. False when cancelled or when it failed (with a message).
bool runPrintReport(const PrintReport& report);

}  // namespace stats

// Registers the print menu commands.
void registerReports(ui::Registry& registry);

}  // namespace vesk
