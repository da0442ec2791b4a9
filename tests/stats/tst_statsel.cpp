// The statistics selection dialog driven offscreen: what each kind enables
// and pre-selects, the mandatory fields, the result handed back, the country
// box, the lists' pop-up menu, the note picker and the placement.
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowRegistry.h"
#include "stats/StatSel.h"
#include "support/FieldNames.h"
#include "support/KeyScript.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"
#include "tables/TabellaNote.h"
#include "ui_StatSel.h"

#include <QMenu>
#include <QToolBar>
#include <QtTest>
#include <functional>

using namespace vesk;

namespace {

// The pre-selection confirmed: every propagation kind marked adds no condition.
QString preselected() { return "Banda='  2 m' AND Modo in ('SSB')"; }

// Texts of the selected items, in list order.
QStringList selected(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) out << list->item(i)->text();
    return out;
}

}  // namespace

class TestStatSel : public QObject {
    Q_OBJECT

    test::Seams seams;
    // Bound to the seams' messages pointer; seams is declared first, so the reference is valid,
    // and it sees whatever the install puts there.
    std::unique_ptr<ui::ScriptedMessages>& messages = seams.messages;

    using Work = std::function<void(StatSel*)>;

    // Runs the dialog as the menus do; `work` drives it while it is shown
    // modal, `picker` the note picker when the dialog opens it.
    StatSelResult run(const QString& kind, const Work& work, bool orientation = false,
                      const std::function<void(QWidget*)>& picker = {})
    {
        // Every modal widget opened during the run comes here: the dialog is shown, activated and
        // driven by `work`; any other widget is taken as the note picker and driven by `picker`,
        // which must be set.
        ui::setModalHandler([&](QWidget* w) {
            if (auto* dialog = qobject_cast<StatSel*>(w)) {
                w->show();
                test::activate(w);
                work(dialog);
                // If `work` left the dialog open it is cancelled, so runStatSel returns.
                if (dialog->isVisible()) dialog->ui->cmExit->trigger();
            } else {
                QVERIFY(picker);
                picker(w);
                if (w->isVisible()) w->close();
            }
        });
        // runStatSel returns only after the handler above has finished with the dialog.
        const StatSelResult result = runStatSel(kind, orientation);
        // The handler captures `work` and `picker` by reference, so it is cleared before they go
        // out of scope.
        ui::setModalHandler({});
        // Pending deferred deletions run now, so widgets scheduled for deletion during this run
        // are gone before the next one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return result;
    }

    // Moves the focus from one field to another; countryBox uses it to have the country box act on
    // leaving.
    static void leave(QWidget* from, QWidget* to) { test::leaveFocus(from, to); }

private slots:
    void init()
    {
        // Seams first, then the dialog and the note and province windows are registered, before
        // every test function.
        seams.install();
        registerStatSel();
        registerNoteAndProvinceWindows();
    }
    void cleanup() { seams.remove(); }

    // FIELD opens with empty masked dates, the toolbar keys in order with their tips, and the two
    // print-orientation keys hidden.
    void opensAsDesigned()
    {
        run("FIELD", [](StatSel* w) {
            QCOMPARE(w->objectName(), QString("StatSel"));
            QCOMPARE(w->windowTitle(), QString("Selezione statistiche"));
            QCOMPARE(w->ui->DataQsoI->displayText(), QString("__/__/____"));
            QCOMPARE(w->ui->DataQsoF->displayText(), QString("__/__/____"));
            QStringList keys, tips;
            for (QAction* a : w->ui->Toolbar1->actions()) {
                keys << a->objectName();
                tips << a->toolTip();
            }
            QCOMPARE(keys, (QStringList{"cmStat", "cmExit", "cmVerticale", "cmOrizzontale", "cmHelp"}));
            QCOMPARE(tips, (QStringList{"Confirm", "Cancel", "Stampa verticale", "Stampa orizzontale", "Help"}));
            QVERIFY(!w->ui->cmVerticale->isVisible());
            QVERIFY(!w->ui->cmOrizzontale->isVisible());
            // Every field is named by its label, the note's without its leading blank.
            test::verifyFieldNames(w, {{"DataQsoI", "Iniziale"},
                                       {"DataQsoF", "Finale"},
                                       {"Country", "Country"},
                                       {"Banda", "Banda"},
                                       {"Modo", "Modo"},
                                       {"Propagazione", "Propagazione"},
                                       {"Note", "Note"}});
            QCOMPARE(w->ui->Elenca->text(), QString("Elenca tutto"));
            QCOMPARE(w->hints->hintFor(w->ui->Modo), QString("Bottone destro per attivare il popup menu"));
            QCOMPARE(w->hints->hintFor(w->ui->Note), QString("Doppio Click per l' help note"));
            QCOMPARE(w->hints->hintFor(w->ui->Panel), QString());
            // The mask takes digits only: "x" is dropped and "1" fills the first place.
            QTest::keyClicks(w->ui->DataQsoI, "x1");  // digits only
            QCOMPARE(w->ui->DataQsoI->displayText(), QString("1_/__/____"));
        });
    }

    // Confirming at once ("%P": the pre-selection), and what the kind enables; a kind with a mandatory
    // field shows its message and stays open until the field is given.
    void kinds_data()
    {
        // %P in the expected selection stands for preselected(); PLOG expects an empty selection.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("countryEnabled");
        QTest::addColumn<bool>("elencaEnabled");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("selection");
        QTest::newRow("COUNTRY") << "COUNTRY" << false << true << ""
                                 << "WHERE %P";
        QTest::newRow("PREFISSO") << "PREFISSO" << false << true << ""
                                  << "WHERE %P";
        QTest::newRow("PROVINCIE") << "PROVINCIE" << true << true << "Country obbligatorio"
                                   << "WHERE Country='DL' AND %P";
        QTest::newRow("NOTE") << "NOTE" << true << false << "Note obbligatorio"
                              << "WHERE %P AND Note LIKE '*EU*'";
        QTest::newRow("PLOG") << "PLOG" << true << false << ""
                              << "";
        for (const char* k : {"FIELD", "SQUARE", "PREFISSI", "CONTINENTI", "ZONE", "CONTINENTE"})
            QTest::newRow(k) << k << true << false << ""
                             << "WHERE %P";
    }
    void kinds()
    {
        QFETCH(QString, kind);
        QFETCH(bool, countryEnabled);
        QFETCH(bool, elencaEnabled);
        QFETCH(QString, message);
        const StatSelResult r = run(kind, [&](StatSel* w) {
            QCOMPARE(w->ui->Country->isEnabled(), countryEnabled);
            // A disabled country box is not filled either, so "I    Italy" is not found in it.
            QCOMPARE(w->ui->Country->findText("I    Italy") >= 0, countryEnabled);
            QCOMPARE(w->ui->Elenca->isEnabled(), elencaEnabled);
            QVERIFY(!w->ui->Elenca->isChecked());
            w->ui->cmStat->trigger();
            // A kind without a mandatory field closes on the first confirm with no message.
            if (message.isEmpty()) {
                QVERIFY(messages->shown.isEmpty());
                return;
            }
            QCOMPARE(messages->texts(), QStringList{message});
            QCOMPARE(messages->shown[0].icon, ui::Icon::Critical);
            QCOMPARE(messages->shown[0].buttons, ui::Buttons::Ok);
            QVERIFY(w->isVisible());
            // The missing field is given, then confirm is pressed again; the note "  EU " goes in
            // trimmed as '*EU*', after the pre-selection.
            if (kind == "PROVINCIE") w->ui->Country->setEditText("DL    Fed. Rep. of Germany");
            else w->ui->Note->setText("  EU ");
            w->ui->cmStat->trigger();
            QVERIFY(!w->isVisible());
        });
        QFETCH(QString, selection);
        QCOMPARE(r.selection, selection.replace("%P", preselected()));
    }

    void preselectionWithoutTheBand()
    {
        // Without a 2 m row in UserRTX the band box starts empty and the pre-selection has only
        // the mode condition.
        MainDatabase->execute("DELETE * FROM UserRTX WHERE Banda='  2 m'", true);
        const StatSelResult r = run("FIELD", [](StatSel* w) {
            QCOMPARE(w->ui->Banda->currentText(), QString());
            w->ui->cmStat->trigger();
        });
        QCOMPARE(r.selection, QString("WHERE Modo in ('SSB')"));
    }

    void fieldsAsChosen()
    {
        // SSB is pre-selected, so clicking it unselects it; FM and CW are added, and the clause
        // lists them as ('CW','FM'), not in click order.
        const StatSelResult r = run("FIELD", [](StatSel* w) {
            QTest::keyClicks(w->ui->DataQsoI, "01012020");
            // Only the day and month are typed, so the end date reaches the clause as
            // '31/12/____'.
            QTest::keyClicks(w->ui->DataQsoF, "3112");  // in part: goes in as typed
            w->ui->Country->setEditText("I    Italy");
            w->ui->Banda->setEditText(" 70cm");
            w->ui->QslInviata->click();
            // Sent is clicked before to-send, yet the clause puts QsldaInviare first.
            w->ui->QslDaInviare->click();
            test::clickItem(w->ui->Modo, "SSB");  // a click toggles
            test::clickItem(w->ui->Modo, "FM");
            test::clickItem(w->ui->Modo, "CW");
            w->ui->Propagazione->clearSelection();
            test::clickItem(w->ui->Propagazione, "F2");
            w->ui->Note->setText("O'Brien");
            w->ui->cmStat->trigger();
        });
        QCOMPARE(
            r.selection,
            QString("WHERE DateValue(DataQso)>=DateValue('01/01/2020') AND DateValue(DataQso)<=DateValue('31/12/____') "
                    "AND (Country='I' OR Country='IS0') AND Banda=' 70cm' AND QsldaInviare=True AND QslInviata=True "
                    "AND Modo in ('CW','FM') AND Propagazione in ('F2') AND Note LIKE '*O''Brien*'"));
    }

    // Both the Cancel key and the window's close box must hand back "Cancel".
    void cancelHandsBackCancel_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Cancel key") << false;
        QTest::newRow("close box") << true;
    }
    void cancelHandsBackCancel()
    {
        QFETCH(bool, closeBox);
        const StatSelResult r = run("COUNTRY", [closeBox](StatSel* w) {
            // Elenca is checked before cancelling; the FIELD run below must not find it checked.
            w->ui->Elenca->setChecked(true);
            if (closeBox) w->close();
            else w->ui->cmExit->trigger();
            QVERIFY(!w->isVisible());
        });
        QCOMPARE(r.selection, QString("Cancel"));
        // The next showing starts from the design.
        run("FIELD", [](StatSel* w) {
            QVERIFY(!w->ui->Elenca->isChecked());
            QVERIFY(!w->ui->Elenca->isEnabled());
        });
    }

    // By keyboard: Enter from a field confirms, Escape cancels, and a key
    // needs no mouse. Neither changes what the fields build.
    void keyboard_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("selection");
        // %P is replaced by the whole pre-selection with its WHERE, %M by its mode condition
        // alone.
        QTest::newRow("Enter in a date") << "DataQsoI" << int(Qt::Key_Return) << "%P";
        QTest::newRow("keypad Enter in the band") << "Banda" << int(Qt::Key_Enter) << "%P";
        QTest::newRow("Enter in a list") << "Modo" << int(Qt::Key_Return) << "%P";
        // With received checked, its condition sits between the band and the modes.
        QTest::newRow("Enter on a QSL box")
            << "QslRicevuta" << int(Qt::Key_Return) << "WHERE Banda='  2 m' AND QslRicevuta=True AND %M";
        QTest::newRow("Escape in a date") << "DataQsoF" << int(Qt::Key_Escape) << "Cancel";
        QTest::newRow("Escape in the note") << "Note" << int(Qt::Key_Escape) << "Cancel";
    }
    void keyboard()
    {
        QFETCH(QString, field);
        QFETCH(int, key);
        QFETCH(QString, selection);
        const StatSelResult r = run("FIELD", [&](StatSel* w) {
            if (field == "QslRicevuta") w->ui->QslRicevuta->setChecked(true);
            auto* box = w->findChild<QWidget*>(field);
            box->setFocus();
            // The keypad Enter is sent with KeypadModifier, as the keypad gives it.
            QTest::keyClick(box, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            QVERIFY(!w->isVisible());
        });
        // section(" AND ", 1) drops the band term, leaving "Modo in ('SSB')".
        const QString modes = preselected().section(" AND ", 1);
        QCOMPARE(r.selection, selection.replace("%P", "WHERE " + preselected()).replace("%M", modes));
    }

    // Tab goes from the last field to the keys, in the toolbar's order; Enter
    // or Space presses the key that has the focus.
    void tabReachesTheKeys_data()
    {
        // Tabs counted from the note: one reaches Confirm, two reach Cancel, because Elenca is
        // disabled for FIELD.
        QTest::addColumn<int>("tabs");  // after the note
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("selection");
        QTest::newRow("Confirm by Space") << 1 << int(Qt::Key_Space) << "%P";
        QTest::newRow("Cancel by Enter") << 2 << int(Qt::Key_Return) << "Cancel";
    }
    void tabReachesTheKeys()
    {
        QFETCH(int, tabs);
        QFETCH(int, key);
        QFETCH(QString, selection);
        const StatSelResult r = run("FIELD", [&](StatSel* w) {
            QCOMPARE(QApplication::focusWidget(), w->ui->DataQsoI);
            w->ui->Note->setFocus();  // "Elenca tutto" after it is disabled for this kind
            for (int i = 0; i < tabs; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            const QList<QAction*> keys{w->ui->cmStat, w->ui->cmExit};
            // keys[tabs - 1] is the action whose toolbar button should hold the focus.
            QCOMPARE(QApplication::focusWidget(), w->ui->Toolbar1->widgetForAction(keys[tabs - 1]));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            QVERIFY(!w->isVisible());
        });
        QCOMPARE(r.selection, selection.replace("%P", "WHERE " + preselected()));
    }

    // Keys alone: a band by typing its number (its leading blanks ignored),
    // the lists' pop-up menu by Shift+F10 and its access keys, the note
    // picker by F4, the lists left by Tab; Enter then confirms what the keys
    // chose.
    void keysChooseWithoutTheMouse_data()
    {
        // Rows give the field first focused, the keys run in turn, and the expected selection.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("selection");
        const QString pre = "WHERE " + preselected();
        // Digits pick a band ignoring its leading blanks: "70" picks " 70cm", "20" " 20 m", "16"
        // "160 m".
        QTest::newRow("70 from the country")
            << "Country" << QStringList{"Tab", "7", "0", "Return"} << QString(pre).replace("  2 m", " 70cm");
        QTest::newRow("20") << "Country" << QStringList{"Tab", "2", "0", "Return"}
                            << QString(pre).replace("  2 m", " 20 m");
        // Ctrl+A selects the text typed so far, so "2" then picks "  2 m" and the pre-selection
        // comes back.
        QTest::newRow("2 after 70") << "Country" << QStringList{"Tab", "7", "0", "Ctrl+A", "2", "Return"} << pre;
        QTest::newRow("160") << "Country" << QStringList{"Tab", "1", "6", "Return"}
                             << QString(pre).replace("  2 m", "160 m");
        // Selecting or unselecting every mode through the pop-up menu both leave no mode
        // condition.
        QTest::newRow("every mode") << "Modo" << QStringList{"Shift+F10", "S", "Return"} << "WHERE Banda='  2 m'";
        QTest::newRow("no mode") << "Modo" << QStringList{"Shift+F10", "D", "Return"} << "WHERE Banda='  2 m'";
        // F4 opens the note picker; the pick is added escaped as '*[[]IOTA]*'.
        QTest::newRow("note picked") << "Note" << QStringList{"F4", "Return"} << pre + " AND Note LIKE '*[[]IOTA]*'";
        // The arrows move within the lists and the selection stays the pre-selection; Tab and
        // Shift+Tab move out of a list.
        QTest::newRow("lists: the arrows move, Tab and Shift+Tab leave")
            << "Modo" << QStringList{"Down",      "Up",    "Tab",       "@Propagazione", "Down",
                                     "Shift+Tab", "@Modo", "Shift+Tab", "@Banda",        "Return"}
            << pre;
    }
    void keysChooseWithoutTheMouse()
    {
        QFETCH(QString, field);
        QFETCH(QStringList, keys);
        QFETCH(QString, selection);
        QStringList pickers;
        const StatSelResult r = run(
            "FIELD",
            [&](StatSel* w) {
                w->findChild<QWidget*>(field)->setFocus();
                test::runKeys(keys);  // a pop-up menu, when one is open, takes the keys
                // Keys must close whatever pop-up they opened, and Enter must have closed the
                // dialog.
                QVERIFY(!QApplication::activePopupWidget());
                QVERIFY(!w->isVisible());
            },
            false,
            [&](QWidget* picker) {
                pickers << picker->metaObject()->className();
                // The picked text is handed back through PickedNoteText.
                PickedNoteText = "[IOTA]";
            });
        QCOMPARE(r.selection, selection);
        // The picker opens once, as a vesk::Help, only when F4 was pressed.
        QCOMPARE(pickers, keys.contains("F4") ? QStringList{"vesk::Help"} : QStringList{});
    }

    // PREFISSO is run with the orientation keys shown; the test checks what Elenca and the
    // orientation hand back.
    void listAllAndOrientationHandedBack_data()
    {
        QTest::addColumn<bool>("elenca");
        QTest::addColumn<bool>("horizontal");
        QTest::newRow("listed, vertical") << true << false;
        QTest::newRow("not listed, horizontal") << false << true;
    }
    void listAllAndOrientationHandedBack()
    {
        QFETCH(bool, elenca);
        QFETCH(bool, horizontal);
        const StatSelResult r = run(
            "PREFISSO",
            [&](StatSel* w) {
                QVERIFY(w->ui->cmVerticale->isVisible());
                QVERIFY(w->ui->cmOrizzontale->isVisible());
                QVERIFY(w->ui->cmVerticale->isChecked());
                w->ui->Elenca->setChecked(elenca);
                // Choosing horizontal unchecks vertical; vertical is checked on opening.
                if (horizontal) w->ui->cmOrizzontale->trigger();
                QCOMPARE(w->ui->cmVerticale->isChecked(), !horizontal);
                w->ui->cmStat->trigger();
            },
            true);
        // Elenca is handed back as 1 or 0.
        QCOMPARE(r.listAll, elenca ? 1 : 0);
        QCOMPARE(r.vertical, !horizontal);
    }

    void countryBox_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // On leaving the box, a known code is completed with its description, a typed description
        // is replaced by the registered one, and an unknown code empties the box.
        QTest::newRow("code completed") << "I"
                                        << "I    Italy";
        QTest::newRow("code with description typed") << "DL   whatever"
                                                     << "DL   Fed. Rep. of Germany";
        QTest::newRow("unknown code emptied") << "ZZZ"
                                              << "";
    }
    void countryBox()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        run("PROVINCIE", [&](StatSel* w) {
            w->ui->Country->setFocus();
            QTest::keyClicks(w->ui->Country, typed);
            leave(w->ui->Country, w->ui->Note);
            QTEST(w->ui->Country->currentText(), "shown");
            w->ui->Country->setFocus();
            QTest::keyClick(w->ui->Country, Qt::Key_End);
            // One Backspace at the end of a completed entry empties the whole box.
            QTest::keyClick(w->ui->Country, Qt::Key_Backspace);
            QCOMPARE(w->ui->Country->currentText(), QString());
        });
    }

    // The pop-up's select-all and unselect-all act only on the list it was opened on; the other
    // list keeps its selection.
    void popupActsOnTheListClicked()
    {
        run("FIELD", [](StatSel* w) {
            const QStringList propagations = selected(w->ui->Propagazione);
            // More than one propagation is pre-selected, so an unchanged selection can be told
            // from one emptied.
            QVERIFY(propagations.size() > 1);
            w->showPopup(w->ui->Modo, QPoint(5, 5));
            QVERIFY(w->popup->isVisible());
            w->ui->cmSelezionaTutto->trigger();
            w->popup->hide();
            QCOMPARE(selected(w->ui->Modo), test::entries(w->ui->Modo));
            QCOMPARE(selected(w->ui->Propagazione), propagations);
            w->showPopup(w->ui->Propagazione, QPoint(5, 5));
            w->ui->cmDeselezionaTutto->trigger();
            w->popup->hide();
            QCOMPARE(selected(w->ui->Propagazione), QStringList());
            QCOMPARE(selected(w->ui->Modo), test::entries(w->ui->Modo));
        });
    }

    // The pick is appended; what was chosen before stays as it was.
    void notePickerKeepsTheChoices()
    {
        QStringList shown;
        const StatSelResult r = run(
            "NOTE",
            [](StatSel* w) {
                QTest::keyClicks(w->ui->DataQsoI, "01012020");
                w->ui->Banda->setEditText(" 70cm");
                w->ui->Modo->clearSelection();
                test::clickItem(w->ui->Modo, "CW");
                w->ui->Propagazione->clearSelection();
                test::clickItem(w->ui->Propagazione, "F2");
                w->ui->QslRicevuta->click();
                w->ui->Note->setText("EU ");
                // A double click opens the picker; the pick is appended to the typed "EU ", and
                // every other field keeps what was set.
                QTest::mouseDClick(w->ui->Note, Qt::LeftButton);
                QCOMPARE(w->ui->Note->text(), QString("EU [IOTA]"));
                QCOMPARE(w->ui->DataQsoI->displayText(), QString("01/01/2020"));
                w->ui->cmStat->trigger();
            },
            false,
            [&](QWidget* picker) {
                shown << picker->metaObject()->className();
                // PickedNoteText is empty when the picker opens, so an earlier pick is not reused.
                QCOMPARE(PickedNoteText, QString());
                PickedNoteText = "[IOTA]";
            });
        QCOMPARE(shown, QStringList{"vesk::Help"});
        QCOMPARE(r.selection, QString("WHERE DateValue(DataQso)>=DateValue('01/01/2020') AND Banda=' 70cm' AND "
                                      "QslRicevuta=True AND Modo in ('CW') AND Propagazione in ('F2') AND "
                                      "Note LIKE '*EU [[]IOTA]*'"));
    }

    void placementKeptInStatSel()
    {
        // Stored as 1500 and 3000, the position is read as 100 and 200, fifteen units per pixel.
        settings::save("StatSel", "X", "1500");
        settings::save("StatSel", "Y", "3000");
        run("FIELD", [](StatSel* w) {
            QCOMPARE(w->pos(), QPoint(100, 200));
            w->move(150, 250);
            w->ui->cmStat->trigger();
        });
        // Moved to 150 and 250, the position is saved as 2250 and 3750 on confirming; the stored
        // text is trimmed before comparing.
        QCOMPARE(settings::get("StatSel", "X").trimmed(), QString("2250"));
        QCOMPARE(settings::get("StatSel", "Y").trimmed(), QString("3750"));
    }
};

VESK_TEST_MAIN(TestStatSel)
#include "tst_statsel.moc"
