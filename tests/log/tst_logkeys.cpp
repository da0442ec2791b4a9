// The log windows by keyboard alone, offscreen: the focus and Tab order of
// the log window, its keys from every kind of field, a QSO typed and stored,
// the export menu, the search dialog opened, applied and cancelled, the rows
// of the previous-QSO windows, the QSL label window, the log window coming to
// the front with an answer; and commands clicked while another program locks
// the log.
#include "common/Routines.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "log/Adif.h"
#include "log/LogForm.h"
#include "log/LogSearchDialog.h"
#include "log/OldQsoForm.h"
#include "log/Registration.h"
#include "log/StampaQsl.h"
#include "platform/help/Help.h"
#include "platform/print/RecordingPrinter.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Registry.h"
#include "platform/ui/WindowRegistry.h"
#include "support/FaultyDisk.h"
#include "support/GridKeys.h"
#include "support/KeyScript.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"
#include "support/WindowKeys.h"
#include "ui_LogForm.h"
#include "ui_LogSearchDialog.h"
#include "ui_OldQsoForm.h"
#include "ui_StampaQsl.h"

#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace vesk;

namespace {

const QDateTime kNow(QDate(2024, 5, 10), QTime(12, 34, 56));

// QSOs 1 to 4.
const char* const kFixtureLog =
    "INSERT INTO Log (DataQso,Call,Banda,Locator,Country,Qra,Frequenza,Modo,QrkDato,QslRicevuta) VALUES "
    "('2024-01-01 10:00:00','IK2AAA','  2 m','JN45LL','I','MARIO',145.5,'FM','57',-1),"
    "('2024-01-02 10:00:00','IK2BBB','  2 m','JN45MM','I','',144.3,'SSB','59',0),"
    "('2024-01-03 10:00:00','IK2CCC',' 70cm','JN55AA','I','',432.2,'SSB','59',0),"
    "('2024-01-04 10:00:00','IK2BBB',' 70cm','JN45LL','I','',432.2,'SSB','59',-1)";

long logRows() { return MainDatabase->openSnapshot("SELECT count(*) FROM Log")->value(0).toLongLong(); }

// The named control that has the keyboard (an editable box's own editor
// counts as its box).
QString focusName()
{
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"))) return w->objectName();
    return QStringLiteral("<none>");
}

// Keys to the control that has the keyboard, as a keyboard sends them.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* to = QApplication::focusWidget();
    QVERIFY(to);
    QTest::keyClick(to, key, modifiers);
}
void typeText(const QString& text)
{
    QWidget* to = QApplication::focusWidget();
    QVERIFY(to);
    QTest::keyClicks(to, text);
}
void pressKeys(const QKeySequence& keys)
{
    QWidget* to = QApplication::focusWidget();
    QVERIFY(to);
    QTest::keySequence(to, keys);
}

// The names the focus passes through on `count` presses of Tab (or Shift+Tab).
QStringList tabWalk(int count, bool forward = true)
{
    QStringList seen;
    for (int i = 0; i < count; ++i) {
        press(forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        seen << focusName();
    }
    return seen;
}

// Runs `work` on the popup menu once it is open (a menu runs its own loop).
void onMenu(const std::function<void(QMenu*)>& work)
{
    QTimer::singleShot(0, [work] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        work(menu);
    });
}

QStringList adifLines()
{
    QFile f(adif::filePath());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

}  // namespace

class TestLogKeys : public QObject {
    Q_OBJECT

    test::Seams seams;
    std::unique_ptr<test::TempProgramFolder>& folder = seams.folder;
    std::unique_ptr<ui::ScriptedMessages>& messages = seams.messages;
    RecordingHelp help;

    static ui::WindowRegistry& registry() { return ui::WindowRegistry::instance(); }
    LogForm* openLog() { return test::showNewActive<LogForm>(kinds::Log); }

    // A new QSO typed as an operator types it: Ctrl+N, the call, Tab to the
    // next fields, the band picked by its number.
    static void typeNewQso(LogForm* w)
    {
        test::activate(w);
        pressKeys(QKeySequence(Qt::CTRL | Qt::Key_N));
        QCOMPARE(focusName(), QString("CallQso"));
        typeText("k1abc");
        press(Qt::Key_Tab);
        typeText("john");
        press(Qt::Key_Tab);
        typeText("boston");
        press(Qt::Key_Tab);
        typeText("fn42aa");
        w->ui->Banda->setFocus(Qt::TabFocusReason);
        typeText("2");
        QCOMPARE(w->ui->Banda->currentText(), QString("  2 m"));
    }

private slots:
    void init()
    {
        seams.install({test::TempProgramFolder::Starter, {}, kNow});
        ProgramFolder = folder->path();
        StationLocator = "JN61FW";
        MainDatabase->execute(kFixtureLog, true);
        registerLog(ui::Registry::instance());
        // The note picker hands back a note.
        registry().registerKind(kinds::Help, [] { return new QWidget; });
        HelpDialog = &help;
        help.shown.clear();
    }
    void cleanup()
    {
        HelpDialog = nullptr;
        ui::setModalHandler({});
        print::setPrinterFactory({});
        ui::Registry::instance().reset();
        seams.remove();
    }

    // ---- the log window ----

    // The window opens with the keyboard in Call; Tab follows the screen
    // through the fields that take typing, the date in one step.
    void focusAndTabOrder()
    {
        LogForm* w = openLog();
        QCOMPARE(focusName(), QString("CallQso"));
        const QStringList forward = {
            "Qra",         "Qth",        "Locator",      "Prefisso", "Country",      "Provincia", "Manager",
            "Banda",       "Frequenza",  "Potenza",      "Modo",     "Propagazione", "QrkDato",   "QrkRicevuto",
            "QslRicevuta", "QslInviata", "QslDaInviare", "Note",     "DataQso",      "Qtr",       "CallQso"};
        QCOMPARE(tabWalk(int(forward.size())), forward);
        const QStringList back = {"Qtr", "DataQso", "Note", "QslDaInviare"};
        QCOMPARE(tabWalk(int(back.size()), false), back);
        // Left and Right still move between the parts of the date.
        w->ui->DataQso->setFocus(Qt::TabFocusReason);
        w->ui->DataQso->setCurrentSection(QDateTimeEdit::DaySection);
        press(Qt::Key_Right);
        press(Qt::Key_Right);
        press(Qt::Key_Right);
        QCOMPARE(w->ui->DataQso->currentSection(), QDateTimeEdit::MonthSection);
        // A new QSO starts in Call wherever the keyboard was.
        w->ui->Note->setFocus(Qt::TabFocusReason);
        pressKeys(QKeySequence(Qt::CTRL | Qt::Key_N));
        QCOMPARE(focusName(), QString("CallQso"));
    }

    // Ctrl+I stores the typed QSO whichever field has the keyboard.
    void insertFromEveryField_data()
    {
        QTest::addColumn<QString>("field");
        for (const char* f :
             {"DataQso",      "Qtr",       "CallQso",     "Qra",         "Qth",        "Locator",      "Prefisso",
              "Country",      "Provincia", "Manager",     "Banda",       "Frequenza",  "Potenza",      "Modo",
              "Propagazione", "QrkDato",   "QrkRicevuto", "QslRicevuta", "QslInviata", "QslDaInviare", "Note"})
            QTest::newRow(f) << f;
    }
    void insertFromEveryField()
    {
        QFETCH(QString, field);
        LogForm* w = openLog();
        typeNewQso(w);
        w->findChild<QWidget*>(field)->setFocus(Qt::TabFocusReason);
        QCOMPARE(focusName(), field);
        pressKeys(QKeySequence(Qt::CTRL | Qt::Key_I));
        QVERIFY2(messages->shown.isEmpty(), qPrintable(messages->texts().join('\n')));
        QCOMPARE(logRows(), 5L);
        const auto row = MainDatabase->openSnapshot("SELECT Call, Qra, Locator, Banda, DataQso FROM Log WHERE QsoNr=5");
        QCOMPARE(row->value("Call").toString(), QString("K1ABC"));
        QCOMPARE(row->value("Qra").toString(), QString("JOHN"));
        QCOMPARE(row->value("Locator").toString(), QString("FN42AA"));
        QCOMPARE(row->value("Banda").toString(), QString("  2 m"));
        QCOMPARE(row->value("DataQso").toDateTime(), QDateTime(QDate(2024, 5, 10), QTime(12, 34)));
        QCOMPARE(w->ui->QsoNr->text(), QString("5"));
    }

    // A mode typed by its first letter is the first mode that begins with it,
    // in an empty box or over the mode the band put there ("s" is SSB, not
    // SSTV); the letter again at once, or more letters, find the others. The
    // QSO is stored with the mode shown.
    void modeByItsLetters_data()
    {
        QTest::addColumn<bool>("emptyBox");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("mode");
        QTest::newRow("s over the band's SSB") << false << "s"
                                               << "SSB";
        QTest::newRow("s in an empty box") << true << "s"
                                           << "SSB";
        QTest::newRow("s twice at once") << false << "ss"
                                         << "SSTV";
        QTest::newRow("sst") << true << "sst"
                             << "SSTV";
        QTest::newRow("c") << false << "c"
                           << "CW";
    }
    void modeByItsLetters()
    {
        QFETCH(bool, emptyBox);
        QFETCH(QString, typed);
        QFETCH(QString, mode);
        LogForm* w = openLog();
        typeNewQso(w);
        QCOMPARE(w->ui->Modo->currentText(), QString("SSB"));  // the band's mode
        if (emptyBox) w->ui->Modo->setCurrentIndex(-1);
        w->ui->Modo->setFocus(Qt::TabFocusReason);
        typeText(typed);
        QCOMPARE(w->ui->Modo->currentText(), mode);
        pressKeys(QKeySequence(Qt::CTRL | Qt::Key_I));
        QVERIFY2(messages->shown.isEmpty(), qPrintable(messages->texts().join('\n')));
        QCOMPARE(MainDatabase->openSnapshot("SELECT Modo FROM Log WHERE QsoNr=5")->value(0).toString(), mode);
    }

    // Alt, and Ctrl+Alt, with a letter, a digit or a sign type nothing into
    // a QSO on screen, whichever field has the keys: keys meant for a menu
    // the window has not leave the QSO as it was, and Ctrl+S then stores it
    // unchanged. AltGr types what the key shows; the window's own Alt keys
    // still move. Every key arrives through the window, as a real one does.
    void altLettersLeaveTheQsoAsItIs_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("Call") << "CallQso";
        QTest::newRow("Qra") << "Qra";
        QTest::newRow("Locator") << "Locator";
        QTest::newRow("Note") << "Note";
    }
    void altLettersLeaveTheQsoAsItIs()
    {
        QFETCH(QString, field);
        LogForm* w = openLog();
        test::windowKey(Qt::Key_End, QString(), Qt::AltModifier);
        QCOMPARE(w->ui->CallQso->text(), QString("IK2BBB"));
        auto* box = w->findChild<QWidget*>(field);
        QVERIFY(box);
        box->setFocus(Qt::TabFocusReason);
        const auto shown = [w] {
            QStringList out;
            for (QWidget* b : {static_cast<QWidget*>(w->ui->CallQso), static_cast<QWidget*>(w->ui->Qra),
                               static_cast<QWidget*>(w->ui->Locator), static_cast<QWidget*>(w->ui->Note)})
                out << b->property(qobject_cast<QLineEdit*>(b) ? "text" : "plainText").toString();
            return out;
        };
        const QStringList before = shown();
        const auto stored = [] {
            const auto row = MainDatabase->openSnapshot("SELECT Call, Qra, Locator, Note FROM Log WHERE QsoNr=4");
            QStringList out;
            for (int i = 0; i < 4; ++i) out << row->value(i).toString();
            return out;
        };
        const QStringList storedBefore = stored();
        QCOMPARE(storedBefore.first(), QString("IK2BBB"));
        const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
        for (const char c : QByteArray("sucSUC19.-'"))
            test::windowKey(Qt::Key(QChar(c).toUpper().unicode()), QString(QChar(c)), Qt::AltModifier);
        for (const char c : QByteArray("19.-'sx"))
            test::windowKey(Qt::Key(QChar(c).toUpper().unicode()), QString(QChar(c)), ctrlAlt);
        QCOMPARE(shown(), before);
        pressKeys(QKeySequence(Qt::CTRL | Qt::Key_S));
        QCOMPARE(stored(), storedBefore);
        QCOMPARE(shown(), before);
        if (field == "Note") {
            for (const QChar c : QStringLiteral("@#[]{}€"))
                test::windowKey(Qt::Key(c.unicode()), QString(c), Qt::GroupSwitchModifier);
            QVERIFY2(w->ui->Note->toPlainText().endsWith(QStringLiteral("@#[]{}€")), qPrintable(shown().join('|')));
        }
        test::windowKey(Qt::Key_PageUp, QString(), Qt::AltModifier);
        QCOMPARE(w->ui->CallQso->text(), QString("IK2CCC"));
        QVERIFY2(messages->shown.isEmpty(), qPrintable(messages->texts().join('\n')));
    }

    // Every toolbar key from the keyboard, named in its tool tip, whichever
    // kind of field has the keyboard: no field swallows a key.
    void toolbarKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("tip");
        const struct {
            const char* key;
            QKeySequence keys;
            const char* tip;
        } rows[] = {
            {"cmInsert", QKeySequence(Qt::CTRL | Qt::Key_I), "Insert qso (Ctrl+I)"},
            {"cmUpdate", QKeySequence(Qt::CTRL | Qt::Key_S), "Update qso (Ctrl+S)"},
            {"cmDelete", QKeySequence(Qt::CTRL | Qt::Key_D), "Delete qso (Ctrl+D)"},
            {"cmFirst", QKeySequence(Qt::ALT | Qt::Key_Home), "First qso (Alt+Home)"},
            {"cmPrevious", QKeySequence(Qt::ALT | Qt::Key_PageUp), "Previous qso (Alt+PgUp)"},
            {"cmNext", QKeySequence(Qt::ALT | Qt::Key_PageDown), "Next qso (Alt+PgDown)"},
            {"cmLast", QKeySequence(Qt::ALT | Qt::Key_End), "Last qso (Alt+End)"},
            {"cmWorked", QKeySequence(Qt::CTRL | Qt::Key_G), "Automatic lookup on worked (Ctrl+G)"},
            {"cmVista", QKeySequence(Qt::CTRL | Qt::Key_L), "Swap from Form/List view (Ctrl+L)"},
            {"cmSearch", QKeySequence(Qt::CTRL | Qt::Key_F), "Apply/Remove filters (Ctrl+F)"},
            {"cmClear", QKeySequence(Qt::CTRL | Qt::Key_N), "Clear fields (Ctrl+N)"},
            {"cmMappa", QKeySequence(Qt::CTRL | Qt::Key_M), "Display map (Ctrl+M)"},
            {"cmHelp", QKeySequence(Qt::Key_F1), "Help (F1)"},
            {"cmExit", QKeySequence(Qt::CTRL | Qt::Key_W), "Exit (Ctrl+W)"},
        };
        for (const auto& r : rows) QTest::newRow(r.key) << r.key << r.keys << r.tip;
    }
    void toolbarKeys()
    {
        QFETCH(QString, key);
        QFETCH(QKeySequence, keys);
        QFETCH(QString, tip);
        // The search dialog is cancelled, the delete answered No.
        ui::setModalHandler([](QWidget* dialog) { dialog->close(); });
        for (int i = 0; i < 8; ++i) messages->answer(ui::Answer::No);
        QPointer<LogForm> w = openLog();
        QAction* action = w->findChild<QAction*>(key);
        QCOMPARE(action->toolTip(), tip);
        QSignalSpy triggered(action, &QAction::triggered);
        const QStringList fields = {"CallQso", "Note", "DataQso", "Banda", "Country", "QslRicevuta", "Qtr"};
        int presses = 0;
        for (const QString& name : fields) {
            if (!w || !w->isVisible()) break;
            test::activate(w);
            QWidget* field = w->findChild<QWidget*>(name);
            field->setFocus(Qt::TabFocusReason);
            pressKeys(keys);
            ++presses;
            // The list view has the keyboard in its grid; the same key goes back.
            if (w && w->ui->cmVista->isChecked()) {
                QCOMPARE(focusName(), QString("DataGrid1"));
                pressKeys(keys);
                ++presses;
                QVERIFY(!w->ui->PanelGriglia->isVisible());
            }
            QVERIFY2(triggered.count() == presses, qPrintable(name));
        }
        if (key == "cmExit") QVERIFY(!w || !w->isVisible());
        if (key == "cmHelp") QCOMPARE(help.shown.size(), fields.size());
        if (key == "cmSearch") QVERIFY(!w->ui->cmSearch->isChecked());
    }

    // The export drop-down opens by its key; its items are chosen with the
    // arrows and Enter, and Escape closes it without a file.
    void exportMenu_data()
    {
        QTest::addColumn<QList<int>>("menuKeys");
        QTest::addColumn<int>("records");
        QTest::newRow("All qso") << QList<int>{Qt::Key_Down, Qt::Key_Return} << 4;
        QTest::newRow("Only this qso") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Return} << 1;
        QTest::newRow("Escape") << QList<int>{Qt::Key_Escape} << 0;
    }
    void exportMenu()
    {
        QFETCH(QList<int>, menuKeys);
        QFETCH(int, records);
        LogForm* w = openLog();
        QCOMPARE(w->cmKavo->toolTip(), QString("Export qsl file for Kavo (Ctrl+E)"));
        QStringList items;
        onMenu([&](QMenu* menu) {
            for (QAction* a : menu->actions()) items << a->text();
            for (int k : menuKeys) QTest::keyClick(menu, Qt::Key(k));
        });
        w->ui->CallQso->setFocus(Qt::TabFocusReason);
        pressKeys(QKeySequence(Qt::CTRL | Qt::Key_E));
        QCOMPARE(items, (QStringList{"All qso", "Only this qso"}));
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(adifLines().size(), records);
        if (records == 1) QVERIFY(adifLines().front().startsWith("<call:6>IK2BBB "));
        QVERIFY(!w->cmKavo->isDown());
    }

    // Ctrl+F opens the search dialog as a click on the filter key does: Enter
    // applies what was typed, Escape cancels; Ctrl+F again shows the whole log.
    void searchFromTheKeyboard_data()
    {
        QTest::addColumn<int>("dialogKey");
        QTest::addColumn<QString>("total");
        QTest::addColumn<bool>("filtered");
        QTest::newRow("Enter applies") << int(Qt::Key_Return) << "2" << true;
        QTest::newRow("Escape cancels") << int(Qt::Key_Escape) << "4" << false;
    }
    void searchFromTheKeyboard()
    {
        QFETCH(int, dialogKey);
        QFETCH(QString, total);
        QFETCH(bool, filtered);
        LogForm* w = openLog();
        QString opened;
        ui::setModalHandler([&](QWidget* dialog) {
            dialog->show();
            test::activate(dialog);
            opened = dialog->windowTitle();
            // The keyboard starts in the date; Call is two Tabs on.
            QCOMPARE(focusName(), QString("DataQso"));
            press(Qt::Key_Tab);
            press(Qt::Key_Tab);
            QCOMPARE(focusName(), QString("CallQso"));
            typeText("ik2bbb");
            press(Qt::Key(dialogKey));
            QVERIFY(!dialog->isVisible());
        });
        pressKeys(QKeySequence(Qt::CTRL | Qt::Key_F));
        QCOMPARE(opened, QString("Log - Ricerca"));
        QCOMPARE(w->ui->QsoTotali->text(), total);
        QCOMPARE(w->ui->cmSearch->isChecked(), filtered);
        QVERIFY(messages->shown.isEmpty());
        if (!filtered) return;
        test::activate(w);
        pressKeys(QKeySequence(Qt::CTRL | Qt::Key_F));
        QCOMPARE(w->ui->QsoTotali->text(), QString("4"));
        QVERIFY(!w->ui->cmSearch->isChecked());
    }

    // Enter on a row of the list view shows that QSO in the form view.
    void listRowByEnter()
    {
        LogForm* w = openLog();
        pressKeys(QKeySequence(Qt::CTRL | Qt::Key_L));
        QCOMPARE(focusName(), QString("DataGrid1"));
        // Newest first: the third row is QSO 2.
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        QVERIFY(!w->ui->cmVista->isChecked());
        QCOMPARE(w->ui->QsoNr->text(), QString("2"));
        QCOMPARE(focusName(), QString("CallQso"));
    }

    // F4 opens the picker a double click opens; Ctrl+T sets the time.
    void pickerAndTimeKeys()
    {
        LogForm* w = openLog();
        ui::setModalHandler([](QWidget* picker) {
            PickedNoteText = QStringLiteral("[F2]");
            picker->close();
        });
        w->ui->Note->setFocus(Qt::TabFocusReason);
        w->ui->Note->setPlainText("ABC");
        press(Qt::Key_F4);
        QCOMPARE(w->ui->Note->toPlainText(), QString("ABC[F2]"));
        int prefixPicks = 0;
        ui::Registry::instance().command(requests::PrefixPicker, [&] { ++prefixPicks; });
        w->ui->Prefisso->setFocus(Qt::TabFocusReason);
        press(Qt::Key_F4);
        QCOMPARE(prefixPicks, 1);
        QCOMPARE(w->ui->cmQtr->toolTip(), QString("Imposta l'ora attuale (Ctrl+T)"));
        w->ui->Qtr->setText("01:02");
        w->ui->CallQso->setFocus(Qt::TabFocusReason);
        pressKeys(QKeySequence(Qt::CTRL | Qt::Key_T));
        QCOMPARE(w->ui->Qtr->text(), QString("12:34"));
    }

    // A show-QSOs request brings the log window to the front, from behind
    // another window or minimised.
    void answerInFront_data()
    {
        QTest::addColumn<bool>("minimised");
        QTest::newRow("behind another window") << false;
        QTest::newRow("minimised") << true;
    }
    void answerInFront()
    {
        QFETCH(bool, minimised);
        LogForm* w = openLog();
        QWidget other;
        other.show();
        test::activate(&other);
        if (minimised) {
            w->showMinimized();
            QTRY_VERIFY(w->isMinimized());
        }
        QVERIFY(!w->isActiveWindow());
        SelectionFilter = QStringLiteral("Select * from Log where QsoNr=2");
        requestShowQsos();
        QCOMPARE(w->ui->QsoNr->text(), QString("2"));
        QVERIFY(!w->isMinimized());
        QTRY_VERIFY(w->isActiveWindow());
    }

    // ---- the search dialog ----

    // Tab reaches every field, the date button, the QSL boxes and the sort
    // options; Space works the buttons and boxes, the arrows the options.
    void searchDialogTabAndSpace()
    {
        auto* d = qobject_cast<LogSearchDialog*>(registry().showShared(kinds::LogSearch));
        test::activate(d);
        QCOMPARE(focusName(), QString("DataQso"));
        const QStringList order = {"cmTipoData",   "CallQso", "Country",      "Provincia",   "Locator",
                                   "Banda",        "Modo",    "Propagazione", "QslRicevuta", "QslInviata",
                                   "QslDaInviare", "Note",    "SortOrder_0",  "DataQso"};
        QCOMPARE(tabWalk(int(order.size())), order);
        press(Qt::Key_Tab);
        press(Qt::Key_Space);
        QCOMPARE(d->ui->cmTipoData->text(), QString(">="));
        d->ui->QslRicevuta->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        QCOMPARE(d->ui->QslRicevuta->checkState(), Qt::Checked);
        press(Qt::Key_Space);
        QCOMPARE(d->ui->QslRicevuta->checkState(), Qt::Unchecked);
        d->ui->SortOrder_0->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        QCOMPARE(d->ui->SortOrder->checkedId(), 2);
        // F4 in the note opens the note picker.
        ui::setModalHandler([](QWidget* picker) {
            PickedNoteText = QStringLiteral("[IOTA]");
            picker->close();
        });
        d->ui->Note->setFocus(Qt::TabFocusReason);
        press(Qt::Key_F4);
        QCOMPARE(d->ui->Note->toPlainText(), QString("[IOTA]"));
        QStringList tips;
        for (QAction* a : d->ui->Toolbar1->actions()) tips << a->toolTip();
        QCOMPARE(tips, (QStringList{"Apply filter (Return)", "Cancel (Esc)", "Help (F1)"}));
        press(Qt::Key_F1);
        QCOMPARE(help.shown, QList<int>{2});
        QVERIFY(d->isVisible());
    }

    // Enter applies the search and Escape cancels it, from every field.
    void searchDialogEnterAndEscape_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("applied");
        for (const char* f : {"DataQso", "cmTipoData", "CallQso", "Country", "Provincia", "Locator", "Banda", "Modo",
                              "Propagazione", "QslInviata", "Note", "SortOrder_0"}) {
            QTest::newRow(qPrintable(QStringLiteral("Enter in %1").arg(f))) << f << int(Qt::Key_Return) << true;
            QTest::newRow(qPrintable(QStringLiteral("Escape in %1").arg(f))) << f << int(Qt::Key_Escape) << false;
        }
    }
    void searchDialogEnterAndEscape()
    {
        QFETCH(QString, field);
        QFETCH(int, key);
        QFETCH(bool, applied);
        auto* d = qobject_cast<LogSearchDialog*>(registry().showShared(kinds::LogSearch));
        test::activate(d);
        SearchRecordset = MainDatabase->openDynaset("SELECT * FROM Log ORDER BY DataQso,QsoNr");
        setSearchPick(PickerState::Requested);
        d->ui->CallQso->setText("IK2B*");
        d->findChild<QWidget*>(field)->setFocus(Qt::TabFocusReason);
        press(Qt::Key(key));
        QVERIFY(!d->isVisible());
        QCOMPARE(pickers.searchState, applied ? PickerState::Picked : PickerState::Cancelled);
        if (applied) QCOMPARE(SearchSql, QString("SELECT * FROM Log WHERE Call LIKE 'IK2B*' ORDER BY DataQso"));
        QVERIFY(messages->shown.isEmpty());
        SearchRecordset.reset();
    }

    // ---- the previous-QSO windows ----

    // Enter on a row asks the log window to show that QSO, which comes to the front.
    void previousQsoRowByEnter_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("shown");
        // By call: QSOs 4 and 2, newest first; by square on 2 m: QSOs 2 and 1.
        QTest::newRow("Old Qso") << kinds::OldQso << 2 << "2";
        QTest::newRow("Old Qso with Locator") << kinds::OldQsoLocator << 2 << "1";
    }
    void previousQsoRowByEnter()
    {
        QFETCH(QString, kind);
        QFETCH(int, downs);
        QFETCH(QString, shown);
        LogForm* log = openLog();
        auto* old = qobject_cast<PreviousQsoWindow*>(registry().showShared(kind));
        test::activate(log);
        if (kind == kinds::OldQso) {
            log->ui->CallQso->clear();
            log->ui->CallQso->setFocus(Qt::TabFocusReason);
            typeText("ik2bbb");
        } else {
            log->ui->Banda->setCurrentIndex(log->ui->Banda->findText("  2 m"));
            log->ui->Locator->clear();
            log->ui->Locator->setFocus(Qt::TabFocusReason);
            typeText("jn45ll");
        }
        test::activate(old);
        QCOMPARE(focusName(), QString("DataGrid1"));
        for (int i = 0; i < downs; ++i) press(Qt::Key_Down);
        press(Qt::Key_Return);
        QCOMPARE(log->ui->QsoNr->text(), shown);
        QVERIFY(log->ui->cmSearch->isChecked());
        QTRY_VERIFY(log->isActiveWindow());
    }

    // The grids by keys: the arrows move between the cells, Tab and
    // Shift+Tab leave the grid (the only field of these windows: the cell
    // stays where it was); Escape and Ctrl+W close the previous-QSO windows.
    // "cell" is the current cell at the end, "" for a window closed.
    void gridKeys_data()
    {
        QTest::addColumn<QString>("window");  // "list": the log window's list view
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("cell");
        QTest::newRow("list view: arrows") << "list" << QStringList{"Right", "Down", "Down"} << "2,1";
        QTest::newRow("list view: Tab") << "list" << QStringList{"Down", "Tab", "@DataGrid1"} << "1,0";
        QTest::newRow("list view: Shift+Tab") << "list" << QStringList{"Right", "Shift+Tab", "@DataGrid1"} << "0,1";
        QTest::newRow("Old Qso: arrows") << kinds::OldQso << QStringList{"Down", "Right", "Up"} << "0,1";
        QTest::newRow("Old Qso: Tab and Shift+Tab")
            << kinds::OldQso << QStringList{"Down", "Tab", "@DataGrid1", "Shift+Tab", "@DataGrid1"} << "1,0";
        QTest::newRow("Old Qso: Escape") << kinds::OldQso << QStringList{"Down", "Esc"} << "";
        QTest::newRow("Old Qso: Ctrl+W") << kinds::OldQso << QStringList{"Ctrl+W"} << "";
        QTest::newRow("Old Qso with Locator: arrows and Tab")
            << kinds::OldQsoLocator << QStringList{"Right", "Tab", "Down", "@DataGrid1"} << "1,1";
        QTest::newRow("Old Qso with Locator: Escape") << kinds::OldQsoLocator << QStringList{"Esc"} << "";
        QTest::newRow("Old Qso with Locator: Ctrl+W") << kinds::OldQsoLocator << QStringList{"Ctrl+W"} << "";
    }
    void gridKeys()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, keys);
        QFETCH(QString, cell);
        LogForm* log = openLog();
        QPointer<QWidget> w = log;
        if (window == "list") {
            pressKeys(QKeySequence(Qt::CTRL | Qt::Key_L));
        } else {
            auto* old = qobject_cast<PreviousQsoWindow*>(registry().showShared(window));
            old->DataLog->setRecordSource(QStringLiteral("SELECT * FROM Log ORDER BY DataQso,QsoNr"));
            old->DataLog->requery();
            test::activate(old);
            old->ui->DataGrid1->setCurrentIndex(old->DataLog->index(0, 0));
            w = old;
        }
        QCOMPARE(focusName(), QString("DataGrid1"));
        QCOMPARE(test::currentCell(), QString("0,0"));
        test::runKeys(keys);
        QCOMPARE(w && w->isVisible(), !cell.isEmpty());
        if (!cell.isEmpty()) QCOMPARE(test::currentCell(), cell);
        QVERIFY(log->isVisible());
    }

    // ---- the QSL label window ----

    // Tab reaches the sliders, the label kinds and the buttons; each button
    // has a name, a key in its tool tip, and Escape closes the window.
    void qslLabelKeys_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("tip");
        QTest::newRow("cmUpdate") << "cmUpdate" << QKeySequence(Qt::CTRL | Qt::Key_S) << "Update (Ctrl+S)";
        QTest::newRow("cmPrint") << "cmPrint" << QKeySequence(Qt::CTRL | Qt::Key_P) << "Print (Ctrl+P)";
        QTest::newRow("cmExit") << "cmExit" << QKeySequence(Qt::Key_Escape) << "Exit (Esc)";
    }
    void qslLabelKeys()
    {
        QFETCH(QString, button);
        QFETCH(QKeySequence, keys);
        QFETCH(QString, tip);
        print::RecordingPrinter* printed = nullptr;
        print::setPrinterFactory([&printed](const QString&, const QString&) {
            auto p = std::make_unique<print::RecordingPrinter>();
            printed = p.get();
            return p;
        });
        QPointer<StampaQsl> w = qobject_cast<StampaQsl*>(registry().showShared(kinds::StampaQsl));
        test::activate(w);
        QCOMPARE(focusName(), QString("AltezzaEtichetta"));
        const QStringList order = {"LarghezzaEtichetta", "SpazOrizzontale", "SpazVerticale", "MargineSuperiore",
                                   "MargineSinistro",    "EtichXFila",      "DatiStazione",  "DatiQso",
                                   "cmUpdate",           "cmPrint",         "cmExit",        "cmHelp",
                                   "AltezzaEtichetta"};
        QCOMPARE(tabWalk(int(order.size())), order);
        // The label height by the arrows, the QSO labels by Space.
        press(Qt::Key_Right);
        QCOMPARE(w->ui->VAltezzaEtichetta->text(), QString("34") + QLocale().decimalPoint() + "0");
        w->ui->DatiQso->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        QVERIFY(w->ui->DatiQso->isChecked());

        auto* b = w->findChild<QToolButton*>(button);
        QCOMPARE(b->toolTip(), tip);
        QCOMPARE(b->accessibleName(), tip.section(' ', 0, 0));
        QSignalSpy clicked(b, &QToolButton::clicked);
        pressKeys(keys);
        QTRY_COMPARE(clicked.count(), 1);
        if (button == "cmUpdate") QCOMPARE(settings::get("StampaQsl", "AltezzaEtichette"), QString(" 340"));
        if (button == "cmExit") QTRY_VERIFY(!w || !w->isVisible());
        else QVERIFY(w->isVisible());
        if (button == "cmPrint") {
            // The labels say where they went.
            QVERIFY(printed);
            QCOMPARE(messages->shown.size(), 1);
            QCOMPARE(messages->shown.front().icon, ui::Icon::Information);
        } else {
            QVERIFY(messages->shown.isEmpty());
        }
    }

    // ---- commands clicked while another program locks the log ----

    void lockedLogClicked_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("Insert qso") << "cmInsert";
        QTest::newRow("Update qso") << "cmUpdate";
        QTest::newRow("Delete qso") << "cmDelete";
    }
    // A mouse click on a toolbar key while another program holds the log:
    // its message once, the key released, nothing written, the window goes
    // on; once the other program lets go the same click works.
    void lockedLogClicked()
    {
        QFETCH(QString, key);
        LogForm* w = openLog();
        if (key == "cmInsert") typeNewQso(w);
        w->ui->Qra->setText("TYPED");
        auto* button = qobject_cast<QToolButton*>(w->ui->Toolbar1->widgetForAction(w->findChild<QAction*>(key)));
        QVERIFY(button);
        const QString locked = QStringLiteral("Il log è in uso da un altro programma (%1). Riprovare fra poco.")
                                   .arg(QFileInfo(folder->dbPath()).absoluteFilePath());
        {
            test::WriteFault other(test::WriteFault::Locked, *MainDatabase);
            if (key == "cmDelete") messages->answer(ui::Answer::Yes);
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(messages->texts().count(locked), 1);
            QCOMPARE(messages->shown.size(), key == "cmDelete" ? 2 : 1);
            QVERIFY(!button->isDown());
            QCOMPARE(seams.ended, 0);
            QVERIFY(w->isVisible());
            QCOMPARE(w->ui->Qra->text(), QString("TYPED"));
        }
        QCOMPARE(logRows(), 4L);
        QCOMPARE(MainDatabase->openSnapshot("SELECT Qra FROM Log WHERE QsoNr=4")->value(0).toString(), QString());
        messages->shown.clear();
        if (key == "cmDelete") messages->answer(ui::Answer::Yes);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(messages->shown.size(), key == "cmDelete" ? 1 : 0);
        QCOMPARE(logRows(), key == "cmInsert" ? 5L : key == "cmDelete" ? 3L : 4L);
        if (key == "cmUpdate")
            QCOMPARE(MainDatabase->openSnapshot("SELECT Qra FROM Log WHERE QsoNr=4")->value(0).toString(),
                     QString("TYPED"));
    }
};

VESK_TEST_MAIN(TestLogKeys)
#include "tst_logkeys.moc"
