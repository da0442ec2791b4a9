// What a screen reader hears of every window the program has: each window
// kind the subsystems register, the main window and the help viewer.
#include "app/Registrations.h"
#include "app/Vesk.h"
#include "platform/help/Help.h"
#include "platform/ui/WindowRegistry.h"
#include "support/EveryWindow.h"
#include "support/FieldNames.h"
#include "support/Seams.h"
#include "support/TestMain.h"

#include <QAction>
#include <QDialog>
#include <QtTest>
#include <functional>

using namespace vesk;

namespace {

void seedLog(const test::TempProgramFolder& folder)
{
    auto db = folder.openDb();
    db->execute(
        "INSERT INTO Log (DataQso,Call,Banda,QslRicevuta,Locator,Country,Provincia,Modo,Prefisso,[Zona CQ],[Zona "
        "ITU],Continente) VALUES "
        "('2024-01-01 10:00:00','IK2AAA','  2 m',-1,'JN45LL','I','MI','FM','IK2',15,28,'EU'),"
        "('2024-01-02 10:00:00','DL1BBB',' 70cm',0,'JO31AA','DL','','SSB','DL1',14,28,'EU')",
        true);
    db->execute(
        "INSERT INTO Contest (DataContest,Banda,Nome,Call) VALUES ('2024-05-04 00:00:00','  2 m','Marconi',"
        "'IK2XYZ')",
        true);
    db->execute(
        "INSERT INTO [Contest Qso] (DataContest,Banda,ProgrDato,Qtr,Call,Giorno,QrkDato,QrkRicevuto,"
        "ProgrRicevuto,Locator,Modo) VALUES ('2024-05-04 00:00:00','  2 m',1,'10:00','I1AAA',4,59,59,1,"
        "'JN45LL','CW')",
        true);
}

// How a window of the kind is brought to where the operator sees all of it.
void prepare(const QString& kind, QWidget* w)
{
    // The log window's list view, swapped in by its command.
    if (kind == QLatin1String("Log"))
        if (auto* vista = w->findChild<QAction*>(QStringLiteral("cmVista"))) vista->trigger();
}

}  // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

    test::Seams seams;

private slots:
    void init() { test::installEveryWindow(seams, {test::TempProgramFolder::Starter, seedLog}); }
    void cleanup() { test::removeEveryWindow(seams); }

    // Every kind of window: each focusable widget named, no two text entries
    // with one name, every grid's headers the headings shown.
    void everyWindowKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("rowHeadingGrids");  // grids whose first column heads their rows
        registerAll();
        const QStringList kinds = ui::WindowRegistry::instance().kinds();
        QVERIFY(kinds.size() > 30);
        const QStringList workedGrids{"Hrd", "HrdMode"};
        for (const QString& kind : kinds)
            QTest::newRow(qPrintable(kind))
                << kind << (workedGrids.contains(kind) ? QStringList{"Grid1"} : QStringList());
        QTest::newRow("main window") << QString() << QStringList();
        ui::WindowRegistry::instance().reset();
    }

    void everyWindowKind()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, rowHeadingGrids);
        std::unique_ptr<Vesk> main;
        QWidget* w = test::showWindowOf(kind, main);
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        prepare(kind, w);
        test::verifyWhatAReaderHears(w, rowHeadingGrids);
    }

    // The help viewer: a named text with a caret.
    void helpViewer()
    {
        QWidget owner;
        HelpBrowser help;
        help.showHelp(&owner, 1);
        auto* dialog = owner.findChild<QDialog*>();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        test::verifyWhatAReaderHears(dialog);
    }
};

VESK_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
