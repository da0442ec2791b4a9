// Station settings window: opening, validation, saving, the wave-file box, the band grid.
#include "tables/User.h"

#include "common/SharedState.h"
#include "data/SharedTables.h"
#include "platform/settings/Settings.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Messages.h"
#include "support/FaultyDisk.h"
#include "support/KeyScript.h"
#include "support/OtherProgram.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"
#include "ui_User.h"

#include <sqlite3.h>
#include <QFile>
#include <QMimeData>
#include <QTableView>
#include <QtTest>

using namespace vesk;

namespace {

// One value read straight from the file, as SQLite holds it ("integer:-1").
QString raw(const QString& dbPath, const QString& sql)
{
    // Opens a separate connection to the file, so it sees only what has been committed,
    // independently of the program's MainDatabase connection.
    sqlite3* h = nullptr;
    sqlite3_open(dbPath.toUtf8().constData(), &h);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr);
    // "none" is returned when the query yields no row.
    QString out = QStringLiteral("none");
    if (sqlite3_step(st) == SQLITE_ROW) {
        // Indexed by sqlite3_column_type, whose values run from SQLITE_INTEGER (1) to SQLITE_NULL
        // (5); slot 0 is never used. A TNCEcho of -1, for example, gives "integer:-1".
        static const char* types[] = {"", "integer", "real", "text", "blob", "null"};
        out = QString::fromLatin1(types[sqlite3_column_type(st, 0)]) + u':' +
              QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

QString userRow(const QString& dbPath)
{
    // A string built with || is always text, and a NULL in any of the 14 fields makes the whole
    // concatenation NULL, which shows up as "null:" instead of matching the expected row.
    return raw(dbPath,
               "SELECT Call||'|'||Qra||'|'||Qth||'|'||Indirizzo||'|'||Provincia||'|'||Locator||'|'||TNCBaud||'|'||"
               "TNCPort||'|'||TNCEcho||'|'||CallFile||'|'||CallInterval||'|'||ClusterNode||'|'||TelnetCluster||'|'||"
               "TelnetWWConv FROM User");
}

// The User row written by init(), as userRow reads it; tests compare against it to prove nothing
// was saved. The -1 is the TNCEcho value that opens as a checked box.
const char* kUserRow =
    "text:IK2XYZ|Mario|Milano|Via Roma 1|MI|JN45LL|9600|COM2|-1|cq.wav|30|IK2DXC|dx.example.org:7300|conv.example.org";

QStringList column(const User& w, int c)
{
    QStringList out;
    // Reads the displayed text of column c on every grid row, including the trailing empty line
    // for a new band.
    for (int r = 0; r < w.Data1->rowCount(); ++r) out << w.Data1->index(r, c).data().toString();
    return out;
}

// Field positions are looked up by name in the grid's recordset rather than hard-coded.
int col(const User& w, const char* field) { return w.Data1->recordset()->fieldIndex(QLatin1String(field)); }

void sendDrop(QWidget* target, QMimeData* mime)
{
    // A drag-enter is sent before the drop, both at the centre of the widget and delivered
    // synchronously with sendEvent, so the widget sees the same pair of events a real drag would
    // produce.
    const QPointF at = target->rect().center();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &drop);
}

}  // namespace

// Each test builds the station window over a freshly seeded temp folder, edits it through its
// widgets, keys or grid model, and checks the stored User and UserRTX rows by reading the file
// directly, along with the global station values, the settings and the recorded messages.
class TestUser : public QObject {
    Q_OBJECT

    test::Seams seams;
    std::unique_ptr<test::TempProgramFolder>& folder = seams.folder;
    std::unique_ptr<ui::ScriptedMessages>& messages = seams.messages;
    int& programEnds = seams.ended;

private slots:
    // Installed once for the whole run, before the first init().
    void initTestCase() { test::FaultyDisk::install(); }

    void init()
    {
        // The Italian locale makes numbers show with a decimal comma ("14,2") and lets typed
        // values such as "50,2" be read; cleanup() restores the C locale.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        // Seeds an empty set of tables with one User row and three bands, inserted out of
        // frequency order so the grid's sorting can be checked.
        seams.install(
            {test::TempProgramFolder::EmptyTables, [](const test::TempProgramFolder& folder) {
                 auto db = folder.openDb();
                 db->execute(
                     "INSERT INTO User (Call,Qra,Qth,Indirizzo,Provincia,Locator,TNCBaud,TNCPort,TNCEcho,CallFile,"
                     "CallInterval,ClusterNode,TelnetCluster,TelnetWWConv) VALUES ('IK2XYZ','Mario','Milano',"
                     "'Via Roma 1','MI','JN45LL',9600,'COM2',-1,'cq.wav',30,'IK2DXC','dx.example.org:7300',"
                     "'conv.example.org')",
                     true);
                 db->execute(
                     "INSERT INTO UserRTX (Banda,Frequenza,RTX,Potenza,Modo,RST,FrequenzaI,FrequenzaF,AnnunceDX) "
                     "VALUES "
                     "(' 70cm',432.2,'IC-910',50,'SSB','59',430000,440000,-1),"
                     "(' 20 m',14.2,'FT-1000',100,'SSB','59',14000,14350,0),"
                     "('  2 m',144.3,'IC-910',50,'SSB','59',144000,146000,0)",
                     true);
                 // Two of the files differ in letter case and one is not a wave file; the window
                 // must list CALL.WAV and cq.wav but not note.txt.
                 for (const char* f : {"cq.wav", "CALL.WAV", "note.txt"}) {
                     QFile file(folder.file(QLatin1String(f)));
                     // On failure, QVERIFY returns from the lambda only.
                     QVERIFY(file.open(QIODevice::WriteOnly));
                 }
                 settings::save("Log", "ManagerZorvik", "C:\\qsl\\mgr.txt");
             }});
        // The globals match the seeded row and setting, so a test can tell whether a save changed
        // them.
        ProgramFolder = folder->path();
        ManagerListPath = "C:\\qsl\\mgr.txt";
    }
    void cleanup()
    {
        seams.remove();
        QLocale::setDefault(QLocale::c());
    }

    void opensWithTheStationRecord()
    {
        // Constructing the window is enough to fill every field; the window is never shown here.
        User w;
        const auto* u = w.ui.get();
        QCOMPARE(w.windowTitle(), QString("Tabella Utente"));
        QCOMPARE((QStringList{u->CallQso->text(), u->Qra->text(), u->Qth->text(), u->Indirizzo->text(),
                              u->Provincia->text(), u->Locator->text()}),
                 (QStringList{"IK2XYZ", "Mario", "Milano", "Via Roma 1", "MI", "JN45LL"}));
        QCOMPARE(u->TNCBaud->currentText(), QString("9600"));
        QCOMPARE(u->TNCPort->currentText(), QString("COM2"));
        QVERIFY(u->TNCEcho->isChecked());
        QCOMPARE(u->CallFile->text(), QString("cq.wav"));
        QCOMPARE(u->CallInterval->text(), QString("30"));
        QCOMPARE(u->ClusterNode->text(), QString("IK2DXC"));
        QCOMPARE(u->TelnetCluster->text(), QString("dx.example.org:7300"));
        QCOMPARE(u->TelnetWWConv->text(), QString("conv.example.org"));
        QCOMPARE(u->Zorvik->text(), QString("C:\\qsl\\mgr.txt"));
        QCOMPARE(u->Zorvik->maxLength(), 50);
        QCOMPARE(u->TabStrip1->currentIndex(), 0);
        QCOMPARE(u->TabStrip1->tabText(0), QString("RTX"));
        QCOMPARE(u->TabStrip1->tabText(1), QString("Multimedia"));
        QStringList wavs;
        for (int i = 0; i < u->File1->count(); ++i) wavs << u->File1->item(i)->text();
        wavs.sort(Qt::CaseInsensitive);
        QCOMPARE(wavs, (QStringList{"CALL.WAV", "cq.wav"}));
        // Bands by frequency, then the line for a new band.
        QCOMPARE(column(w, col(w, "Banda")), (QStringList{" 20 m", "  2 m", " 70cm", ""}));
        // A stored AnnunceDX of -1 shows "Yes", while 0 and the empty new line show "No".
        QCOMPARE(column(w, col(w, "AnnunceDX")), (QStringList{"No", "No", "Yes", "No"}));
        QCOMPARE(column(w, col(w, "Frequenza")).first(), QString("14,2"));
        QVERIFY(messages->shown.isEmpty());
    }

    void opensWithTheStoredLists_data()
    {
        // The baud and port values are spliced into the UPDATE as SQL literals, so "NULL" stores
        // NULL and the port literals carry their own quotes.
        QTest::addColumn<QString>("baud");  // SQL value
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("baudShown");
        QTest::addColumn<QString>("portShown");
        QTest::newRow("9600 and COM2") << "9600"
                                       << "'COM2'"
                                       << "9600"
                                       << "COM2";
        QTest::newRow("19200 and COM4") << "19200"
                                        << "'COM4'"
                                        << "19200"
                                        << "COM4";
        // Values missing from the lists (1234 baud, COM9) show as empty, while 300 is listed and
        // appears.
        QTest::newRow("speed not listed") << "1234"
                                          << "'COM1'"
                                          << ""
                                          << "COM1";
        QTest::newRow("nothing stored") << "NULL"
                                        << "NULL"
                                        << ""
                                        << "";
        QTest::newRow("port not listed") << "300"
                                         << "'COM9'"
                                         << "300"
                                         << "";
    }

    void opensWithTheStoredLists()
    {
        QFETCH(QString, baud);
        QFETCH(QString, port);
        QFETCH(QString, baudShown);
        QFETCH(QString, portShown);
        MainDatabase->execute(QString("UPDATE User SET TNCBaud=%1, TNCPort=%2").arg(baud, port), true);
        User w;
        QCOMPARE(w.ui->TNCBaud->currentText(), baudShown);
        QCOMPARE(w.ui->TNCPort->currentText(), portShown);
        // An unlisted or NULL speed leaves the combo with no current index, not with free text.
        QCOMPARE(w.ui->TNCBaud->currentIndex() >= 0, !baudShown.isEmpty());
    }

    void saveRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shownMessages");
        // A bad locator adds its own message first, followed by the general one.
        const QStringList required{"I campi sono tutti obbligatori"};
        const QStringList locator{"Locator non valido", "I campi sono tutti obbligatori"};
        QTest::newRow("empty Indirizzo") << "Indirizzo"
                                         << "" << required;
        QTest::newRow("blank Call") << "CallQso"
                                    << "   " << required;
        QTest::newRow("empty Qra") << "Qra"
                                   << "" << required;
        QTest::newRow("empty Qth") << "Qth"
                                   << "" << required;
        QTest::newRow("empty Provincia") << "Provincia"
                                         << "" << required;
        QTest::newRow("no speed chosen") << "TNCBaud"
                                         << "" << required;
        QTest::newRow("no port chosen") << "TNCPort"
                                        << "" << required;
        QTest::newRow("five-character locator") << "Locator"
                                                << "JN45L" << locator;
        QTest::newRow("empty locator") << "Locator"
                                       << "" << locator;
    }

    void saveRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QStringList, shownMessages);
        User w;
        // Fields are found by objectName: combo boxes are cleared to no selection, while line
        // edits get the row's text.
        if (auto* box = w.findChild<QComboBox*>(field)) box->setCurrentIndex(-1);
        else w.findChild<QLineEdit*>(field)->setText(text);
        // Zorvik and Qth are changed, so a refused save proves that neither the manager path nor
        // the other fields were written.
        w.ui->Zorvik->setText("D:\\other.txt");
        w.ui->Qth->setText(field == "Qth" ? text : "Como");
        w.ui->cmUpdate->click();
        QCOMPARE(messages->texts(), shownMessages);
        for (const auto& m : messages->shown) {
            QCOMPARE(m.icon, ui::Icon::Exclamation);
            QCOMPARE(m.title, QString("Vesk"));
        }
        // After a refusal, nothing changes: not the file row, not StationLocator or
        // ManagerListPath, not the stored setting.
        QCOMPARE(userRow(folder->dbPath()), QString(kUserRow));
        QCOMPARE(StationLocator, QString("JN45LL"));
        QCOMPARE(ManagerListPath, QString("C:\\qsl\\mgr.txt"));
        QCOMPARE(settings::get("Log", "ManagerZorvik"), QString("C:\\qsl\\mgr.txt"));
    }

    void blankFieldsHideTheLocatorMessage()
    {
        User w;
        w.ui->Qra->clear();
        // With a required field blank, the invalid locator "XX" produces only the general message
        // and no locator message.
        w.ui->Locator->setText("XX");
        w.ui->cmUpdate->click();
        QCOMPARE(messages->texts(), QStringList{"I campi sono tutti obbligatori"});
    }

    void saveWrites_data()
    {
        QTest::addColumn<bool>("echo");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("echoStored");
        QTest::addColumn<QString>("intervalStored");
        QTest::addColumn<QString>("pathStored");
        // The rows show that a checked echo is stored as -1 and an unchecked one as 0, that an
        // empty interval is stored as 0, that " 12 s" keeps its leading number 12, and that the
        // manager path is trimmed.
        QTest::newRow("echo on, no interval, path in blanks") << true << ""
                                                              << "  C:\\qsl\\new.txt  "
                                                              << "integer:-1"
                                                              << "integer:0"
                                                              << "C:\\qsl\\new.txt";
        QTest::newRow("echo off, interval, no path") << false << "45"
                                                     << ""
                                                     << "integer:0"
                                                     << "integer:45"
                                                     << "";
        QTest::newRow("interval with words after it") << false << " 12 s"
                                                      << "x"
                                                      << "integer:0"
                                                      << "integer:12"
                                                      << "x";
    }

    void saveWrites()
    {
        QFETCH(bool, echo);
        QFETCH(QString, interval);
        QFETCH(QString, path);
        QFETCH(QString, echoStored);
        QFETCH(QString, intervalStored);
        QFETCH(QString, pathStored);
        User w;
        // The window is shown, so the final visibility check proves that saving leaves it open.
        w.show();
        auto* u = w.ui.get();
        u->CallQso->setText("IZ2ABC");
        u->Qra->setText("Anna");
        u->Qth->setText("Como");
        u->Indirizzo->setText("Via Lago 2");
        u->Provincia->setText("CO");
        u->Locator->setText("JN45KS");
        // 4800 and COM3 are both listed values, so setCurrentText selects them.
        u->TNCBaud->setCurrentText("4800");
        u->TNCPort->setCurrentText("COM3");
        u->TNCEcho->setChecked(echo);
        u->CallInterval->setText(interval);
        // Cleared fields are stored as empty text rather than NULL; a NULL would make the
        // concatenation below read "null:".
        u->ClusterNode->clear();
        u->TelnetCluster->clear();
        u->TelnetWWConv->clear();
        u->Zorvik->setText(path);
        u->cmUpdate->click();
        QVERIFY(messages->shown.isEmpty());
        const QString db = folder->dbPath();
        QCOMPARE(raw(db, "SELECT Call||Qra||Qth||Indirizzo||Provincia||Locator FROM User"),
                 QString("text:IZ2ABCAnnaComoVia Lago 2COJN45KS"));
        QCOMPARE(raw(db, "SELECT TNCBaud FROM User"), QString("integer:4800"));
        QCOMPARE(raw(db, "SELECT TNCPort FROM User"), QString("text:COM3"));
        QCOMPARE(raw(db, "SELECT TNCEcho FROM User"), echoStored);
        QCOMPARE(raw(db, "SELECT CallInterval FROM User"), intervalStored);
        QCOMPARE(raw(db, "SELECT ClusterNode||TelnetCluster||TelnetWWConv FROM User"), QString("text:"));
        QCOMPARE(StationLocator, QString("JN45KS"));
        QCOMPARE(ManagerListPath, pathStored);
        // The "none" default tells a missing key apart from an empty one; the empty-path row
        // expects "", so an empty path is still written.
        QCOMPARE(settings::get("Log", "ManagerZorvik", "none"), pathStored);
        QVERIFY(w.isVisible());  // stays open
    }

    // A refused write: the message says what to do, the station stays as
    // typed and unsaved, and the same key saves once the cause is gone.
    void refusedSaveKeepsTheFields_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        using F = test::WriteFault;
        // The fault kind travels through the data table as an int and is cast back to
        // test::WriteFault::Kind in the test.
        QTest::newRow("disk full") << int(F::DiskFull)
                                   << "Impossibile salvare: il disco è pieno (%1). Liberare spazio e riprovare.";
        QTest::newRow("read-only file")
            << int(F::ReadOnlyFile)
            << "Impossibile salvare: il file è di sola lettura (%1). Togliere la sola lettura al file e riprovare.";
    }
    void refusedSaveKeepsTheFields()
    {
        QFETCH(int, fault);
        QFETCH(QString, message);
        User w;
        w.show();
        w.ui->Qth->setText("Como");
        w.ui->Locator->setText("JN45KS");
        {
            // The fault lasts only as long as this block; once it ends, the same window has to
            // save normally.
            test::WriteFault cause(test::WriteFault::Kind(fault), *MainDatabase);
            w.ui->cmUpdate->click();
            QCOMPARE(messages->texts(), QStringList{message.arg(QFileInfo(folder->dbPath()).absoluteFilePath())});
            QCOMPARE(messages->shown[0].icon, ui::Icon::Critical);
            QCOMPARE(programEnds, 0);
            QCOMPARE(w.ui->Qth->text(), QString("Como"));
            QCOMPARE(w.ui->Locator->text(), QString("JN45KS"));
            QCOMPARE(StationLocator, QString("JN45LL"));
            // A band edited in the grid is refused the same way.
            QVERIFY(!w.Data1->setData(w.Data1->index(0, col(w, "Potenza")), 10, Qt::EditRole));
            QCOMPARE(messages->shown.size(), 2);
            QCOMPARE(messages->shown[1].text, messages->shown[0].text);
        }
        // While the fault lasted, neither the station row nor the 20 m band power (still 100.0)
        // was written.
        QCOMPARE(userRow(folder->dbPath()), QString(kUserRow));
        QCOMPARE(raw(folder->dbPath(), "SELECT Potenza FROM UserRTX WHERE Banda=' 20 m'"), QString("real:100.0"));
        // The retry shows no new message and stores both the typed fields and the band edit.
        w.ui->cmUpdate->click();
        QVERIFY(w.Data1->setData(w.Data1->index(0, col(w, "Potenza")), 10, Qt::EditRole));
        QCOMPARE(messages->shown.size(), 2);
        QCOMPARE(raw(folder->dbPath(), "SELECT Qth||Locator FROM User"), QString("text:ComoJN45KS"));
        QCOMPARE(raw(folder->dbPath(), "SELECT Potenza FROM UserRTX WHERE Banda=' 20 m'"), QString("real:10.0"));
        // StationLocator changes only once a save really succeeds.
        QCOMPARE(StationLocator, QString("JN45KS"));
    }

    void exitDropsUnsavedEdits()
    {
        // With WA_DeleteOnClose set, closing deletes the window, and the QPointer becomes null
        // once that happens.
        auto* w = new User;
        w->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<User> guard(w);
        w->show();
        w->ui->Qth->setText("Como");
        w->ui->Locator->setText("JN46AA");
        w->ui->cmExit->click();
        QVERIFY(!w->isVisible());
        // Runs the pending deleteLater so the guard check does not depend on the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
        QCOMPARE(userRow(folder->dbPath()), QString(kUserRow));
        QCOMPARE(StationLocator, QString("JN45LL"));
    }

    void waveFileBox()
    {
        User w;
        w.show();
        QLineEdit* box = w.ui->CallFile;
        // Typed keys leave the wave-file box unchanged.
        QTest::keyClicks(box, "abc");
        QCOMPARE(box->text(), QString("cq.wav"));
        // Only a drag from the file list puts a name in, and it is the list's selected entry.
        QListWidget* list = w.ui->File1;
        list->setCurrentItem(list->findItems("CALL.WAV", Qt::MatchExactly).value(0));
        QMimeData plain;
        plain.setText("other.wav");
        // A drop that carries only plain text is ignored.
        sendDrop(box, &plain);
        QCOMPARE(box->text(), QString("cq.wav"));
        // The list model builds its own drag payload for the current item; the caller owns the
        // returned object, hence the unique_ptr.
        std::unique_ptr<QMimeData> item(list->model()->mimeData({list->currentIndex()}));
        sendDrop(box, item.get());
        QCOMPARE(box->text(), QString("CALL.WAV"));
        // Backspace does clear the box, and saving then stores empty text.
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->text(), QString());
        w.ui->cmUpdate->click();
        QCOMPARE(raw(folder->dbPath(), "SELECT CallFile FROM User"), QString("text:"));
    }

    // The window by keys alone, from the focus it opens with: each row a
    // script of keys and focus checks ("@Name"), then the User row, the
    // bands, the manager path and whether the window is still open.
    void keys_data()
    {
        // Entries that begin with an apostrophe carry text to type; the other entries are key
        // names. The bands string is the group_concat built in keys().
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("bands");  // Banda|Potenza by frequency
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("open");
        const QString bands = "text: 20 m|100.0,  2 m|50.0, 70cm|50.0";
        const QString path = "C:\\qsl\\mgr.txt";
        // Focus starts on CallQso. Arriving by Tab selects a field's text, so typing replaces it.
        // Call, province and locator are stored in upper case. Down moves COM2 to COM3 and 9600 to
        // 19200, Space unchecks echo (stored 0), typing into CallFile has no effect, Return on the
        // file list stores CALL.WAV, and Ctrl+S saves from any field.
        QTest::newRow("every field by Tab, saved by Ctrl+S")
            << QStringList{"@CallQso",
                           "Tab",
                           "Shift+Tab",
                           "'iz2abc",
                           "Tab",
                           "@Qra",
                           "'Anna",
                           "Tab",
                           "@Qth",
                           "'Como",
                           "Tab",
                           "@Indirizzo",
                           "'Via Lago 2",
                           "Tab",
                           "@Provincia",
                           "'co",
                           "Tab",
                           "@Locator",
                           "'jn45ks",
                           "Tab",
                           "@Zorvik",
                           "'C:\\mgr.txt",
                           "Tab",
                           "@qt_tabwidget_tabbar",
                           "Right",
                           "Tab",
                           "@TelnetWWConv",
                           "'conv.example.net",
                           "Tab",
                           "@TelnetCluster",
                           "'dx.example.net:7300",
                           "Tab",
                           "@TNCPort",
                           "Down",
                           "Tab",
                           "@TNCBaud",
                           "Down",
                           "Tab",
                           "@ClusterNode",
                           "'IK2ABC",
                           "Tab",
                           "@TNCEcho",
                           "Space",
                           "Tab",
                           "@CallFile",
                           "'x",
                           "Tab",
                           "@CallInterval",
                           "'45",
                           "Tab",
                           "@File1",
                           "Return",
                           "Tab",
                           "@cmUpdate",
                           "Tab",
                           "@cmExit",
                           "Tab",
                           "@CallQso",
                           "Ctrl+S"}
            << "text:IZ2ABC|Anna|Como|Via Lago 2|CO|JN45KS|19200|COM3|0|CALL.WAV|45|IK2ABC|dx.example.net:7300|"
               "conv.example.net"
            << bands << "C:\\mgr.txt" << true;
        // Shift+Tab from CallQso wraps to cmExit. From Zorvik, three Tabs pass the tab bar and the
        // grid on the first page and reach cmUpdate, where Return saves only the changed call.
        QTest::newRow("Shift+Tab back to the save button, Return saves")
            << QStringList{"Tab",
                           "Shift+Tab",
                           "'iz2abc",
                           "Shift+Tab",
                           "@cmExit",
                           "Shift+Tab",
                           "@cmUpdate",
                           "Shift+Tab",
                           "@DBGrid1",
                           "Shift+Tab",
                           "@qt_tabwidget_tabbar",
                           "Shift+Tab",
                           "@Zorvik",
                           "Tab",
                           "Tab",
                           "Tab",
                           "@cmUpdate",
                           "Return"}
            << QString(kUserRow).replace("IK2XYZ", "IZ2ABC") << bands << path << true;
        // Esc closes the window without saving the typed Qth.
        QTest::newRow("Escape drops the edits")
            << QStringList{"Tab", "Tab", "@Qth", "'Lecco", "Esc"} << kUserRow << bands << path << false;
        // Return on the close button also closes without saving.
        QTest::newRow("Return on the close button drops the edits")
            << QStringList{"Tab", "Tab", "'Lecco", "Shift+Tab", "Shift+Tab", "Shift+Tab", "@cmExit", "Return"}
            << kUserRow << bands << path << false;
        // Four Rights reach the Potenza column, where 10 is entered. Ctrl+End and Home reach the
        // new line, which gets band "  6 m" and frequency 50,2 but no power. Band edits are stored
        // even though the station row is never saved.
        QTest::newRow("a band edited and one added in the grid, left by Tab")
            << QStringList{"Shift+Tab", "Shift+Tab", "Shift+Tab", "@DBGrid1", "Right",    "Right", "Right",
                           "Right",     "'10",       "Return",    "@DBGrid1", "Ctrl+End", "Home",  "'  6 m",
                           "Return",    "Right",     "'50,2",     "Return",   "@DBGrid1", "Tab",   "@cmUpdate"}
            << kUserRow << "text: 20 m|10.0,  6 m|,  2 m|50.0, 70cm|50.0" << path << true;
        // Tab commits the open cell edit before leaving the grid.
        QTest::newRow("Tab in a cell being edited keeps the edit and leaves the grid")
            << QStringList{"Shift+Tab", "Shift+Tab", "Shift+Tab", "@DBGrid1",  "Right",     "Right",   "Right",
                           "Right",     "'10",       "Tab",       "@cmUpdate", "Shift+Tab", "@DBGrid1"}
            << kUserRow << "text: 20 m|10.0,  2 m|50.0, 70cm|50.0" << path << true;
        // F2 and End append 9 to the "  2 m" band name; Shift+Tab commits it and moves to the tab
        // bar, and the row keeps its place by frequency.
        QTest::newRow("Shift+Tab in a cell being edited keeps the edit and goes back")
            << QStringList{"Shift+Tab", "Shift+Tab", "Shift+Tab", "@DBGrid1",  "Down",
                           "F2",        "End",       "'9",        "Shift+Tab", "@qt_tabwidget_tabbar"}
            << kUserRow << "text: 20 m|100.0,  2 m9|50.0, 70cm|50.0" << path << true;
        // Esc cancels only the open cell, so the window stays open and focus stays in the grid.
        QTest::newRow("Escape in a cell drops the cell's edit only")
            << QStringList{"Shift+Tab", "Shift+Tab", "Shift+Tab", "@DBGrid1", "Right",   "Right",
                           "Right",     "Right",     "'7",        "Esc",      "@DBGrid1"}
            << kUserRow << bands << path << true;
        // Ctrl+Tab and Ctrl+Shift+Tab move focus to the tab bar and change page, as the following
        // Tab landing on TelnetWWConv shows. Ctrl+PgDown switches page but leaves focus on Zorvik,
        // so two Tabs then reach TelnetWWConv.
        QTest::newRow("Ctrl+Tab, Ctrl+PgUp and Ctrl+PgDown change tab") << QStringList{"Shift+Tab",
                                                                                       "Shift+Tab",
                                                                                       "Shift+Tab",
                                                                                       "@DBGrid1",
                                                                                       "Ctrl+Tab",
                                                                                       "@qt_tabwidget_tabbar",
                                                                                       "Tab",
                                                                                       "@TelnetWWConv",
                                                                                       "Ctrl+PgUp",
                                                                                       "@qt_tabwidget_tabbar",
                                                                                       "Tab",
                                                                                       "@DBGrid1",
                                                                                       "Shift+Tab",
                                                                                       "Shift+Tab",
                                                                                       "@Zorvik",
                                                                                       "Ctrl+PgDown",
                                                                                       "@Zorvik",
                                                                                       "Tab",
                                                                                       "Tab",
                                                                                       "@TelnetWWConv",
                                                                                       "Ctrl+Shift+Tab",
                                                                                       "@qt_tabwidget_tabbar",
                                                                                       "Tab",
                                                                                       "@DBGrid1"}
                                                                        << kUserRow << bands << path << true;
    }

    void keys()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, user);
        QFETCH(QString, bands);
        QFETCH(QString, path);
        QFETCH(bool, open);
        auto* w = new User;
        w->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<User> alive(w);
        w->show();
        // The window is activated first so that the scripted keys reach it.
        test::activate(w);
        test::runKeys(steps);
        // After a failed step the window is deleted and the checks are skipped, so no open window
        // is left behind for the next row.
        if (QTest::currentTestFailed()) {
            delete alive;
            return;
        }
        // Esc or cmExit may already have deleted the window, so alive is tested before it is used;
        // deleting a null QPointer does nothing.
        QCOMPARE(alive && alive->isVisible(), open);
        delete alive;
        QVERIFY(messages->shown.isEmpty());
        QCOMPARE(userRow(folder->dbPath()), user);
        // ifnull keeps a band without power from turning the whole group_concat into NULL; the
        // band added without power shows as "  6 m|".
        QCOMPARE(raw(folder->dbPath(),
                     "SELECT group_concat(Banda||'|'||ifnull(Potenza,''),',') FROM "
                     "(SELECT Banda,Potenza FROM UserRTX ORDER BY Frequenza)"),
                 bands);
        QCOMPARE(settings::get("Log", "ManagerZorvik"), path);
    }

    // The two icon buttons are named for the screen reader, and their tips
    // name their keys.
    void buttonsNamed()
    {
        User w;
        QCOMPARE(w.ui->cmUpdate->accessibleName(), QString("Salva"));
        QCOMPARE(w.ui->cmUpdate->toolTip(), QString("Salva (Ctrl+S)"));
        QCOMPARE(w.ui->cmExit->accessibleName(), QString("Chiudi"));
        QCOMPARE(w.ui->cmExit->toolTip(), QString("Chiudi (Esc)"));
    }

    // The save clicked while another program holds the log: one message,
    // the button comes back up, nothing is written, the next click saves.
    void saveClickedUnderALock()
    {
        User w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.ui->Qth->setText("Como");
        // A second connection holding an exclusive transaction keeps the program from writing to
        // the file.
        test::OtherProgram other(folder->dbPath());
        QVERIFY(other.exec("BEGIN EXCLUSIVE"));
        // A real mouse click, unlike click(), presses the button, so the check below proves that
        // the message does not leave it stuck down.
        QTest::mouseClick(w.ui->cmUpdate, Qt::LeftButton);
        QCOMPARE(messages->shown.size(), 1);
        QVERIFY(messages->shown[0].text.contains("altro programma"));
        QVERIFY(!w.ui->cmUpdate->isDown());
        QCOMPARE(programEnds, 0);
        // Releasing the lock leaves the row unchanged; the next click saves with no further
        // message.
        QVERIFY(other.exec("ROLLBACK"));
        QCOMPARE(userRow(folder->dbPath()), QString(kUserRow));
        QTest::mouseClick(w.ui->cmUpdate, Qt::LeftButton);
        QCOMPARE(messages->shown.size(), 1);
        QCOMPARE(raw(folder->dbPath(), "SELECT Qth FROM User"), QString("text:Como"));
    }

    void bandGridWritesEdits()
    {
        User w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // A frequency typed with more than two decimals is kept whole.
        const QModelIndex freq = w.Data1->index(0, col(w, "Frequenza"));
        w.DBGrid1->setCurrentIndex(freq);
        w.DBGrid1->edit(freq);
        // The cell editor is a QLineEdit created inside the grid's viewport.
        auto* editor = w.DBGrid1->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QString("14,2"));
        editor->setText("14,0745");
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(raw(folder->dbPath(), "SELECT Frequenza FROM UserRTX WHERE Banda=' 20 m'"),
                     QString("real:14.0745"));  // committed when queued events run
        // Setting AnnunceDX to true stores -1 and then shows "Yes".
        QVERIFY(w.Data1->setData(w.Data1->index(1, col(w, "AnnunceDX")), true, Qt::EditRole));
        QCOMPARE(raw(folder->dbPath(), "SELECT AnnunceDX FROM UserRTX WHERE Banda='  2 m'"), QString("integer:-1"));
        QCOMPARE(w.Data1->index(1, col(w, "AnnunceDX")).data().toString(), QString("Yes"));
        // Rows are not deleted from the grid.
        w.DBGrid1->selectRow(2);
        QTest::keyClick(w.DBGrid1, Qt::Key_Delete);
        // The Delete key leaves all three bands in place.
        QCOMPARE(raw(folder->dbPath(), "SELECT count(*) FROM UserRTX"), QString("integer:3"));
        QVERIFY(messages->shown.isEmpty());
    }

    void bandGridAddsRows()
    {
        User w;
        // The last row is the empty line for a new band.
        const int last = w.Data1->rowCount() - 1;
        // A frequency alone is accepted by the model, but no row is stored until the band has a
        // name.
        QVERIFY(w.Data1->setData(w.Data1->index(last, col(w, "Frequenza")), 50.15, Qt::EditRole));
        QCOMPARE(raw(folder->dbPath(), "SELECT count(*) FROM UserRTX"), QString("integer:3"));  // not without a band
        QVERIFY(w.Data1->setData(w.Data1->index(last, col(w, "Banda")), "  6 m", Qt::EditRole));
        // The new row gets the typed frequency and AnnunceDX defaults to 0.
        QCOMPARE(raw(folder->dbPath(), "SELECT Frequenza||'|'||AnnunceDX FROM UserRTX WHERE Banda='  6 m'"),
                 QString("text:50.15|0"));
        // Four bands plus a fresh empty line. The new band stays at index 3, after " 70cm", even
        // though 50.15 would sort between 14.2 and 144.3.
        QCOMPARE(w.Data1->rowCount(), 5);
        QCOMPARE(w.Data1->index(3, col(w, "Banda")).data().toString(), QString("  6 m"));
        QCOMPARE(w.Data1->index(4, col(w, "Banda")).data().toString(), QString());
        // The stored row edits like any other.
        QVERIFY(w.Data1->setData(w.Data1->index(3, col(w, "RTX")), "FT-847", Qt::EditRole));
        QCOMPARE(raw(folder->dbPath(), "SELECT RTX FROM UserRTX WHERE Banda='  6 m'"), QString("text:FT-847"));
    }

    void bandGridRefusesADuplicateBand_data()
    {
        QTest::addColumn<bool>("newRow");
        QTest::newRow("existing row renamed") << false;
        QTest::newRow("new row") << true;
    }

    void bandGridRefusesADuplicateBand()
    {
        QFETCH(bool, newRow);
        User w;
        const int row = newRow ? w.Data1->rowCount() - 1 : 0;
        // " 70CM" differs from the stored " 70cm" only in case and is still refused, both as a
        // rename and as a new row.
        QVERIFY(!w.Data1->setData(w.Data1->index(row, col(w, "Banda")), " 70CM", Qt::EditRole));
        QCOMPARE(messages->shown.size(), 1);
        // The text starts with " 3022 - "; the program goes on and no band changes.
        QVERIFY(messages->shown[0].text.startsWith(" 3022 - "));
        QCOMPARE(messages->shown[0].icon, ui::Icon::Critical);
        QCOMPARE(programEnds, 0);
        QCOMPARE(
            raw(folder->dbPath(), "SELECT group_concat(Banda,',') FROM (SELECT Banda FROM UserRTX ORDER BY Frequenza)"),
            QString("text: 20 m,  2 m, 70cm"));
        // The refusal also leaves the grid's recordset out of edit mode.
        QCOMPARE(w.Data1->recordset()->editMode(), db::EditMode::None);
        // The window goes on: another band is stored.
        const int last = w.Data1->rowCount() - 1;
        // Afterwards the new line still accepts a band, "23cm ", and the table then holds four
        // rows.
        QVERIFY(w.Data1->setData(w.Data1->index(last, col(w, "Banda")), "23cm ", Qt::EditRole));
        QCOMPARE(raw(folder->dbPath(), "SELECT count(*) FROM UserRTX"), QString("integer:4"));
    }
};

VESK_TEST_MAIN(TestUser)
#include "tst_user.moc"
