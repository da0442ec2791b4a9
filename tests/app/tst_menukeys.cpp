// The menus of every window by their access keys, with keys that arrive
// through the window as real ones do: each item is picked whether Alt is let
// go after the menu's key or held down through the item's, and the field that
// had the keys takes none of them.
#include "platform/ui/WindowRegistry.h"
#include "support/EveryWindow.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"
#include "support/WindowKeys.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QtTest>

using namespace vesk;

namespace {

void seedLog(const test::TempProgramFolder& folder)
{
    auto db = folder.openDb();
    db->execute(
        "INSERT INTO Contest (DataContest,Banda,Nome,Call) VALUES ('2024-05-04 00:00:00','  2 m','Marconi',"
        "'IK2XYZ')",
        true);
}

// An item reached by its access keys: the menus' letters, then its own.
struct Item {
    QString letters;
    QString path;  // "Utility > Load Desktop"
    QAction* action;
};

// Every enabled item of the menus, each with a letter of its own in its menu.
void collect(const QList<QAction*>& actions, const QString& letters, const QString& path, QList<Item>& out)
{
    for (QAction* a : actions) {
        if (a->isSeparator() || !a->isVisible() || !a->isEnabled()) continue;
        const QChar letter = test::accessLetter(a);
        if (letter.isNull()) continue;
        int sharing = 0;
        for (const QAction* other : actions)
            if (other->isVisible() && !other->isSeparator() && test::accessLetter(other) == letter) ++sharing;
        if (sharing > 1) continue;
        const QString here = path.isEmpty() ? QString(a->text()).remove(u'&') : path + " > " + a->text().remove(u'&');
        if (a->menu()) collect(a->menu()->actions(), letters + letter, here, out);
        else out.append({letters + letter, here, a});
    }
}

// The text a field of the window shows, to see that the keys typed none.
QString fieldText(QWidget* w)
{
    if (auto* line = qobject_cast<QLineEdit*>(w)) return line->text();
    if (auto* text = qobject_cast<QPlainTextEdit*>(w)) return text->toPlainText();
    return QString();
}

}  // namespace

class TestMenuKeys : public QObject {
    Q_OBJECT

    test::Seams seams;

private slots:
    void init() { test::installEveryWindow(seams, {test::TempProgramFolder::Starter, seedLog}); }
    void cleanup() { test::removeEveryWindow(seams); }

    // Every window with a menu: the main window, the award windows, the
    // contest windows, the cluster and the chat, the square map.
    void everyItemByItsKeys_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("held");  // Alt held through the item's key, or let go before it
        init();
        QStringList kinds{QString()};
        for (const QString& kind : ui::WindowRegistry::instance().kinds()) {
            QWidget* w = ui::WindowRegistry::instance().createNew(kind);
            QList<Item> items;
            if (auto* bar = w ? w->findChild<QMenuBar*>() : nullptr) collect(bar->actions(), {}, {}, items);
            if (!items.isEmpty()) kinds << kind;
            delete w;
        }
        QVERIFY(kinds.size() > 10);
        for (const QString& kind : kinds)
            for (bool held : {true, false}) {
                const QString name = kind.isEmpty() ? QStringLiteral("main window") : kind;
                QTest::newRow(qPrintable(name + (held ? ", Alt held" : ", Alt let go"))) << kind << held;
            }
        cleanup();
    }
    void everyItemByItsKeys()
    {
        QFETCH(QString, kind);
        QFETCH(bool, held);
        std::unique_ptr<Vesk> main;
        QWidget* w = test::showWindowOf(kind, main);
        QVERIFY(w);
        test::activate(w);
        auto* bar = w->findChild<QMenuBar*>();
        QVERIFY(bar);
        QList<Item> items;
        collect(bar->actions(), QString(), QString(), items);
        QVERIFY(!items.isEmpty());
        // The commands stay still: each item only tells that its keys picked it.
        QList<QAction*> picked;
        for (const Item& item : items) {
            QObject::disconnect(item.action, &QAction::triggered, nullptr, nullptr);
            QObject::disconnect(item.action, &QAction::toggled, nullptr, nullptr);
            connect(item.action, &QAction::triggered, this, [&picked, a = item.action] { picked << a; });
        }
        QWidget* field = QApplication::focusWidget();
        const QString before = fieldText(field);
        for (const Item& item : items) {
            picked.clear();
            test::menuKeys(item.letters, held);
            QVERIFY2(picked == QList<QAction*>{item.action}, qPrintable(item.path + " by " + item.letters));
            QTRY_VERIFY2(!QApplication::activePopupWidget(), qPrintable(item.path));
            QCOMPARE(fieldText(field), before);
        }
    }
};

VESK_TEST_MAIN(TestMenuKeys)
#include "tst_menukeys.moc"
