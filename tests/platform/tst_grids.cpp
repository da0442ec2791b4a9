// The windows' grids as a screen reader hears them: the focus announced only
// where the keys are, a cell being edited named by its column, headings shown
// in the first row given as the cells' headers; names of alike fields.
#include "platform/ui/AccessibleNames.h"
#include "platform/ui/GridView.h"
#include "support/AccessibleEvents.h"
#include "support/FieldNames.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

using namespace vesk;

namespace {

// A window with a field and a 3x3 grid of "a0".."c2" under the headings A, B, C.
struct GridWindow {
    explicit GridWindow(bool itemGrid)
    {
        auto* layout = new QVBoxLayout(&window);
        field = new QLineEdit;
        field->setObjectName(QStringLiteral("Field"));
        field->setAccessibleName(QStringLiteral("Field"));
        layout->addWidget(field);
        if (itemGrid) {
            auto* g = new ui::GridWidget;
            g->setRowCount(3);
            g->setColumnCount(3);
            g->setHorizontalHeaderLabels({"A", "B", "C"});
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    g->setItem(r, c, new QTableWidgetItem(QChar(u'a' + c) + QString::number(r)));
            grid = g;
        } else {
            auto* model = new QStandardItemModel(3, 3, &window);
            model->setHorizontalHeaderLabels({"A", "B", "C"});
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    model->setItem(r, c, new QStandardItem(QChar(u'a' + c) + QString::number(r)));
            auto* v = new ui::GridView;
            v->setModel(model);
            grid = v;
        }
        grid->setObjectName(QStringLiteral("Grid"));
        grid->setAccessibleName(QStringLiteral("Griglia"));
        layout->addWidget(grid);
        window.show();
        test::activate(&window);
    }
    QWidget window;
    QLineEdit* field;
    QTableView* grid;
};

}  // namespace

class TestGrids : public QObject {
    Q_OBJECT

private slots:
    // A current cell moved by code is announced as the focus only when the
    // keys are in the grid: with the keys in a field the reader stays there.
    void focusAnnouncedWhereTheKeysAre_data()
    {
        QTest::addColumn<bool>("itemGrid");
        QTest::addColumn<bool>("keysInGrid");
        QTest::addColumn<QStringList>("announced");
        QTest::newRow("view, keys in a field") << false << false << QStringList();
        QTest::newRow("view, keys in the grid") << false << true << QStringList{"Grid cell c2"};
        QTest::newRow("items, keys in a field") << true << false << QStringList();
        QTest::newRow("items, keys in the grid") << true << true << QStringList{"Grid cell c2"};
    }

    void focusAnnouncedWhereTheKeysAre()
    {
        QFETCH(bool, itemGrid);
        QFETCH(bool, keysInGrid);
        QFETCH(QStringList, announced);
        GridWindow w(itemGrid);
        QWidget* keys = keysInGrid ? static_cast<QWidget*>(w.grid) : w.field;
        keys->setFocus();
        QTRY_VERIFY(keys->hasFocus());
        test::AccessibleEvents events;
        w.grid->setCurrentIndex(w.grid->model()->index(2, 2));
        QCOMPARE(events.focus, announced);
        // With the keys in the grid its cells are announced as they move.
        w.grid->setFocus();
        QTest::keyClick(w.grid, Qt::Key_Up);
        QCOMPARE(events.focus.mid(announced.size()).filter("cell"), QStringList{"Grid cell c1"});
    }

    // A cell being edited is named by its column's heading and the grid's name.
    void editorNamedByItsColumn_data()
    {
        QTest::addColumn<bool>("itemGrid");
        QTest::addColumn<QString>("gridName");
        QTest::addColumn<QString>("name");
        QTest::newRow("view") << false << "Griglia"
                              << "B (Griglia)";
        QTest::newRow("items") << true << "Griglia"
                               << "B (Griglia)";
        QTest::newRow("grid without a name") << false << ""
                                             << "B";
    }

    void editorNamedByItsColumn()
    {
        QFETCH(bool, itemGrid);
        QFETCH(QString, gridName);
        QFETCH(QString, name);
        GridWindow w(itemGrid);
        w.grid->setAccessibleName(gridName);
        w.grid->setFocus();
        w.grid->setCurrentIndex(w.grid->model()->index(1, 1));
        QTest::keyClick(w.grid, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor && editor->parentWidget() == w.grid->viewport());
        QCOMPARE(editor->text(), QString("b1"));
        QCOMPARE(test::fieldName(editor), name);
    }

    // Headings shown in the first row (and column) are the cells' headers,
    // and follow what the grid shows as it changes; the grid's own headers
    // stay hidden.
    void headingsInFirstRow()
    {
        QWidget window;
        auto* g = new ui::GridWidget(&window);
        g->horizontalHeader()->hide();
        g->verticalHeader()->hide();
        g->setRowCount(3);
        g->setColumnCount(3);
        const auto set = [g](int r, int c, const QString& t) { g->setItem(r, c, new QTableWidgetItem(t)); };
        set(0, 1, "2 m");
        set(0, 2, "70 cm");
        set(1, 0, "Call");
        set(2, 0, "Square");
        set(1, 2, "W");
        g->headingsInFirstRow(true);
        window.show();
        QCOMPARE(test::cellHeaders(g, 1, 2), QString("70 cm|Call"));
        QCOMPARE(test::cellHeaders(g, 2, 1), QString("2 m|Square"));
        // Texts changed, a column added, a row emptied.
        g->item(0, 2)->setText("23 cm");
        g->item(2, 0)->setText("Locator");
        g->setColumnCount(4);
        set(0, 3, "6 m");
        g->item(1, 0)->setText(QString());
        QCOMPARE(test::cellHeaders(g, 1, 2), QString("23 cm|"));
        QCOMPARE(test::cellHeaders(g, 2, 3), QString("6 m|Locator"));
        // Without row headings the rows have no header text.
        g->headingsInFirstRow(false);
        QCOMPARE(test::cellHeaders(g, 2, 3), QString("6 m|"));
        QVERIFY(g->horizontalHeader()->isHidden() && g->verticalHeader()->isHidden());
        QCOMPARE(g->item(0, 2)->text(), QString("23 cm"));
    }

    // Alike fields named by their label and the title of their group, as
    // shown (access-key marks out); the label stays their buddy.
    void fieldNamedByLabelAndGroup()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        QLineEdit* fields[2];
        const char* titles[2] = {"Dati &operatore", " Dati stazione"};
        for (int i = 0; i < 2; ++i) {
            auto* box = new QGroupBox(QString::fromLatin1(titles[i]));
            auto* form = new QFormLayout(box);
            fields[i] = new QLineEdit;
            auto* label = new QLabel(QStringLiteral("&Qth"));
            label->setBuddy(fields[i]);
            form->addRow(label, fields[i]);
            layout->addWidget(box);
            ui::nameByLabelAndGroup(fields[i]);
        }
        QCOMPARE(test::fieldName(fields[0]), QString("Qth (Dati operatore)"));
        QCOMPARE(test::fieldName(fields[1]), QString("Qth (Dati stazione)"));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(fields[1]);
        const auto labels = iface->relations(QAccessible::Label);
        QVERIFY(!labels.isEmpty());
        QCOMPARE(labels.first().first->text(QAccessible::Name), QString("Qth"));
    }
};

VESK_TEST_MAIN(TestGrids)
#include "tst_grids.moc"
