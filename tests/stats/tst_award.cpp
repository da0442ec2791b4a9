// The award windows driven offscreen: the grouping of the locator-field
// window on a small log, its captions and counts, the show-QSOs and map
// requests, a statement the engine refuses and the statistics menu item.
#include "common/Routines.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Registry.h"
#include "platform/ui/Triggers.h"
#include "platform/ui/WindowRegistry.h"
#include "stats/AwardWindow.h"
#include "stats/Registration.h"
#include "stats/StatSel.h"
#include "support/Seams.h"
#include "support/TestUtil.h"
#include "ui_StatSel.h"

#include <QMenuBar>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

using namespace vesk;

namespace {

const QDateTime kNow(QDate(2024, 5, 10), QTime(12, 34, 56));

using Qso = QPair<QString, int>;  // locator, QslRicevuta
using QsoList = QList<Qso>;

void insertQsos(const QsoList& qsos, const QString& banda = QStringLiteral("  2 m"))
{
    int n = 0;
    for (const auto& [locator, qsl] : qsos) {
        ++n;
        MainDatabase->execute(QStringLiteral("INSERT INTO Log (DataQso,Call,Banda,Locator,QslRicevuta) VALUES "
                                             "('2024-01-0%1 10:00:00','IK2A%2','%3','%4',%5)")
                                  .arg(n % 9 + 1)
                                  .arg(n)
                                  .arg(banda, locator)
                                  .arg(qsl));
    }
}

// The grid as "cell|cell" per row after the header, green rows marked "+".
QStringList gridRows(const AwardWindow* w)
{
    QStringList out;
    const auto* m = w->model();
    for (int r = 1; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c) cells << m->index(r, c).data().toString().toUpper();
        const bool green = m->index(r, 0).data(Qt::BackgroundRole).value<QBrush>().color() == QColor(0, 255, 0);
        out << cells.join('|') + (green ? "+" : "");
    }
    return out;
}

AwardWindow* openField(const QString& selection = QString())
{
    SelectionFilter = selection;
    return qobject_cast<AwardWindow*>(ui::WindowRegistry::instance().showNew(kinds::SField));
}

// The log window as the award windows reach it: its hidden Query trigger.
QWidget* makeLogStandIn()
{
    auto* w = new QWidget;
    auto* query = new ui::TriggerLabel(w);
    query->setObjectName(QStringLiteral("Query"));
    LogWindow = w;
    return w;
}

}  // namespace

class TestAward : public QObject {
    Q_OBJECT

    test::Seams seams;
    std::unique_ptr<ui::ScriptedMessages>& messages = seams.messages;

private slots:
    void init()
    {
        seams.install(test::Seams::Options(test::TempProgramFolder::Starter, {}, kNow));
        registerAwardWindows();
        ui::WindowRegistry::instance().registerKind(kinds::Log, makeLogStandIn);
    }
    void cleanup()
    {
        ui::Registry::instance().reset();
        seams.remove();
    }

    void fieldGrouping_data()
    {
        QTest::addColumn<QsoList>("qsos");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("caption");
        QTest::newRow("no QSO") << QsoList{} << QStringList{} << "Fields - 0 confermati su 0";
        QTest::newRow("confirmed first") << QsoList{{"JN45AA", -1}, {"JN45BB", 0}, {"JN55CC", 0}}
                                         << QStringList{"JN|CONFERMATO+"} << "Fields - 1 confermati su 1";
        QTest::newRow("confirmed last") << QsoList{{"JN45AA", 0}, {"JN55BB", 0}, {"JN45CC", -1}}
                                        << QStringList{"JN|CONFERMATO+"} << "Fields - 1 confermati su 1";
        QTest::newRow("never confirmed") << QsoList{{"JN45AA", 0}, {"JN55BB", 0}} << QStringList{"JN|"}
                                         << "Fields - 0 confermati su 1";
        QTest::newRow("empty locators left out")
            << QsoList{{"", -1}, {"JO20AA", 0}, {"", 0}} << QStringList{"JO|"} << "Fields - 0 confermati su 1";
        QTest::newRow("mixed case is one field")
            << QsoList{{"jn45aa", 0}, {"JN45BB", -1}, {"Jn55cc", 0}, {"io91aa", 0}}
            << QStringList{"IO|", "JN|CONFERMATO+"} << "Fields - 1 confermati su 2";
        QTest::newRow("fields in order")
            << QsoList{{"KN05AA", 0}, {"JN45AA", 0}, {"IO91AA", -1}, {"JN45BB", 0}, {"KN05BB", -1}}
            << QStringList{"IO|CONFERMATO+", "JN|", "KN|CONFERMATO+"} << "Fields - 2 confermati su 3";
    }
    void fieldGrouping()
    {
        QFETCH(QsoList, qsos);
        QFETCH(QStringList, rows);
        QFETCH(QString, caption);
        insertQsos(qsos);
        AwardWindow* w = openField();
        QVERIFY(w);
        QCOMPARE(gridRows(w), rows);
        QCOMPARE(w->windowTitle(), caption);
        QCOMPARE(w->model()->index(0, 0).data().toString(), QStringLiteral("Square"));
        QCOMPARE(w->model()->index(0, 1).data().toString(), QStringLiteral("Qsl"));
        QCOMPARE(w->workedCount(), rows.size());
        QVERIFY(messages->shown.isEmpty());
    }

    // The selection narrows the grouping; the window keeps its filter after
    // SelectionFilter changes.
    void fieldFilter_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("whole log") << ""
                                   << "WHERE Locator<>''" << QStringList{"IO|", "JN|CONFERMATO+"};
        QTest::newRow("one band") << "WHERE Banda=' 70cm'"
                                  << "WHERE Banda=' 70cm' AND Locator<>''" << QStringList{"IO|"};
    }
    void fieldFilter()
    {
        QFETCH(QString, selection);
        QFETCH(QString, filtro);
        QFETCH(QStringList, rows);
        insertQsos({{"JN45AA", -1}, {"JN45BB", 0}});
        insertQsos({{"IO91AA", 0}}, QStringLiteral(" 70cm"));
        AwardWindow* w = openField(selection);
        QCOMPARE(w->Filtro, filtro);
        QCOMPARE(gridRows(w), rows);
        SelectionFilter = QStringLiteral("WHERE Banda='6 m'");
        QCOMPARE(w->Filtro, filtro);
    }

    void doubleClickListsTheField()
    {
        insertQsos({{"JN45AA", -1}, {"IO91AA", 0}, {"JN55BB", 0}});
        insertQsos({{"JN45CC", 0}}, QStringLiteral(" 70cm"));
        AwardWindow* w = openField(QStringLiteral("WHERE Banda='  2 m'"));
        QVERIFY(!LogWindow);
        QCOMPARE(gridRows(w), (QStringList{"IO|", "JN|CONFERMATO+"}));
        const QRect cell = w->Spread1->visualRect(w->model()->index(2, 0));
        QTest::mouseClick(w->Spread1->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(w->Spread1->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(LogWindow);
        auto* query = LogWindow->findChild<ui::TriggerLabel*>(QStringLiteral("Query"));
        QCOMPARE(query->caption(), FieldText(kNow));
        QCOMPARE(SelectionFilter,
                 QStringLiteral("Select * from Log WHERE Banda='  2 m' AND Locator<>'' And left(Locator,2)= 'JN'"));
        // The statement runs and finds the field's QSOs of the selection.
        auto rs = MainDatabase->openSnapshot(SelectionFilter);
        rs->moveLast();
        QCOMPARE(rs->recordCount(), 2L);

        // Within the same second the trigger does not fire again.
        QSignalSpy fired(query, &ui::TriggerLabel::changed);
        w->gridDoubleClick(1);
        QCOMPARE(fired.count(), 0);
    }

    void doubleClickOutsideEntities_data()
    {
        QTest::addColumn<bool>("withQsos");
        QTest::addColumn<int>("row");
        QTest::newRow("header") << true << 0;
        QTest::newRow("below the rows") << true << 5;
        QTest::newRow("empty grid") << false << 0;
    }
    void doubleClickOutsideEntities()
    {
        QFETCH(bool, withQsos);
        QFETCH(int, row);
        if (withQsos) insertQsos({{"JN45AA", -1}});
        AwardWindow* w = openField();
        w->gridDoubleClick(row);
        const QRect cell = w->Spread1->visualRect(w->model()->index(0, 0));
        QTest::mouseClick(w->Spread1->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(w->Spread1->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(!LogWindow);
        QCOMPARE(SelectionFilter, QString());
        QCOMPARE(seams.ended, 0);
    }

    void mapRequest()
    {
        insertQsos({{"JN45AA", -1}});
        QLineEdit trigger;
        MapRequest = &trigger;
        QSignalSpy sent(&trigger, &QLineEdit::textChanged);
        AwardWindow* w = openField(QStringLiteral("WHERE Banda='  2 m'"));
        QVERIFY(w->cmMappa);
        QCOMPARE(w->cmMappa->text(), QStringLiteral("Mappa del mondo"));
        MapPointerX = 55;
        w->cmMappa->trigger();
        QCOMPARE(trigger.text(), QStringLiteral("FIELD12:34:56"));
        QCOMPARE(MapImage, QStringLiteral("fieldmap.jpg"));
        QCOMPARE(MapPointerX, 0);
        QCOMPARE(SelectionFilter, w->Filtro);
        QCOMPARE(sent.count(), 1);
        MapRequest = nullptr;
    }

    void refusedStatement_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::newRow("unknown field") << "WHERE Nonesiste='x'";
        QTest::newRow("date typed in part") << "WHERE DateValue(DataQso)>=DateValue('1_/__/____')";
    }
    void refusedStatement()
    {
        QFETCH(QString, selection);
        insertQsos({{"JN45AA", -1}});
        AwardWindow* w = openField(selection);
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(seams.ended, 0);
        QCOMPARE(w->model()->rowCount(), 1);
        QCOMPARE(w->windowTitle(), QStringLiteral("Fields - 0 confermati su 0"));
        QCOMPARE(messages->shown.size(), 1);
        QVERIFY(messages->shown[0].text.startsWith(QStringLiteral("Impossibile applicare la selezione")));
        QVERIFY(messages->shown[0].text.size() > QStringLiteral("Impossibile applicare la selezione:\n").size());
        w->gridDoubleClick(1);
        QVERIFY(!LogWindow);
    }

    void continentGrouping()
    {
        MainDatabase->execute(QStringLiteral(
            "INSERT INTO Log (DataQso,Call,Banda,Continente,QslRicevuta) VALUES "
            "('2024-01-01 10:00:00','IK2AAA','  2 m','eu',0),('2024-01-02 10:00:00','F1AAA','  2 m','EU',-1),"
            "('2024-01-03 10:00:00','K1AAA','  2 m','NA',0),('2024-01-04 10:00:00','VK1AA','  2 m','',-1),"
            "('2024-01-05 10:00:00','ZS1AA',' 70cm','AF',-1)"));
        SelectionFilter = QStringLiteral("WHERE Banda='  2 m'");
        auto* w = qobject_cast<AwardWindow*>(ui::WindowRegistry::instance().showNew(kinds::SContinenti));
        QVERIFY(w);
        QCOMPARE(w->Filtro, QStringLiteral("WHERE Banda='  2 m' AND Continente<>''"));
        QCOMPARE(gridRows(w), (QStringList{"EU|CONFERMATO+", "NA|"}));
        QCOMPARE(w->model()->index(0, 0).data().toString(), QStringLiteral("Continente"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Continenti - 1 confermati su 2"));
        QVERIFY(!w->cmMappa);

        w->gridDoubleClick(2);
        QVERIFY(LogWindow);
        QCOMPARE(LogWindow->findChild<ui::TriggerLabel*>(QStringLiteral("Query"))->caption(), FieldText(kNow));
        QCOMPARE(SelectionFilter,
                 QStringLiteral("Select * from Log WHERE Banda='  2 m' AND Continente<>'' And Continente='NA'"));
    }

    // A menu item: the selection dialog with its kind, then a new window
    // per confirmed click; Cancel opens nothing and keeps SelectionFilter.
    void menuItem_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("window");
        QTest::newRow("fields") << "cmSField"
                                << "FIELD" << kinds::SField;
        QTest::newRow("continents") << "cmContinenti"
                                    << "CONTINENTI" << kinds::SContinenti;
    }
    void menuItem()
    {
        QFETCH(QString, command);
        QFETCH(QString, kind);
        QFETCH(QString, window);
        insertQsos({{"JN45AA", -1}});
        registerStats(ui::Registry::instance());
        ui::WindowRegistry::instance().registerKind(kinds::Log, makeLogStandIn);
        QString shownKind;
        bool confirm = true;
        ui::setModalHandler([&](QWidget* w) {
            auto* dialog = qobject_cast<StatSel*>(w);
            QVERIFY(dialog);
            shownKind = dialog->Tag;
            w->show();
            (confirm ? dialog->ui->cmStat : dialog->ui->cmExit)->trigger();
            if (w->isVisible()) w->close();
        });
        auto fieldWindows = [&window] {
            int n = 0;
            for (QWidget* w : ui::WindowRegistry::instance().loaded())
                if (ui::WindowRegistry::instance().kindOf(w) == window && w->isVisible()) ++n;
            return n;
        };
        QVERIFY(ui::Registry::instance().run(command));
        QCOMPARE(shownKind, kind);
        QCOMPARE(fieldWindows(), 1);
        const QString chosen = SelectionFilter;
        QVERIFY(chosen.startsWith(QStringLiteral("WHERE Banda='  2 m'")));
        ui::Registry::instance().run(command);
        QCOMPARE(fieldWindows(), 2);

        confirm = false;
        SelectionFilter = QStringLiteral("kept");
        ui::Registry::instance().run(command);
        QCOMPARE(fieldWindows(), 2);
        QCOMPARE(SelectionFilter, QStringLiteral("kept"));
        ui::setModalHandler({});
    }
};

QTEST_MAIN(TestAward)
#include "tst_award.moc"
