// The window registry, the command registry, open flags, triggers, key
// filters and the report of failures.
#include "platform/diag/Diagnostics.h"
#include "platform/ui/Guard.h"
#include "platform/ui/KeyFilters.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ModalScope.h"
#include "platform/ui/Registry.h"
#include "platform/ui/RepaintPacer.h"
#include "platform/ui/Triggers.h"
#include "platform/ui/WindowRegistry.h"
#include "support/RunningMessages.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"
#include "support/WindowKeys.h"
#include "support/WindowSystem.h"

#include <QAccessible>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>

using namespace vesk;

namespace {

QStringList closed;

// Messages that run a step while each is up, and are answered Ok.
struct StepWhileUp : ui::MessageService {
    explicit StepWhileUp(std::function<void()> step_) : step(std::move(step_)) {}
    std::function<void()> step;
    ui::Answer show(const QString&, ui::Buttons, ui::Icon, const QString&) override
    {
        step();
        return ui::Answer::Ok;
    }
};

// A window that records its closing and may refuse it.
class Probe : public QWidget {
public:
    explicit Probe(const QString& name, Qt::WindowFlags flags = {}) : QWidget(nullptr, flags) { setObjectName(name); }
    bool refuse = false;
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        if (refuse) return e->ignore();
        closed << objectName();
        if (onClose) onClose();
        e->accept();
    }
};

// A window that records being brought to the front, and whether the windows
// shown with it were all on the screen by then.
class FrontProbe : public QWidget {
public:
    int fronts = 0;
    bool othersShownFirst = false;
    QList<QPointer<QWidget>> others;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != ui::WindowRegistry::frontEvent()) return QWidget::event(e);
        ++fronts;
        othersShownFirst = std::all_of(others.begin(), others.end(), [](const QPointer<QWidget>& w) {
            return !w || !w->isVisible() || w->windowHandle()->isExposed();
        });
        return true;
    }
};

// A widget that counts its paintings.
class Painted : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// An object whose handler of user events lets an error out.
class Thrower : public QObject {
    Q_OBJECT
public:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User) throw std::runtime_error("escaped");
        return QObject::event(e);
    }
};

// The program's reporter keeps the errors' texts in list.
void reportInto(QStringList& list)
{
    ui::setErrorReporter([&list](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            list << QString::fromLatin1(x.what());
        }
    });
}

ui::OpenFlag AlphaOpen{"Alpha"}, BetaOpen{"Beta"};

QStringList names(const QList<QWidget*>& ws)
{
    QStringList out;
    for (QWidget* w : ws) out << w->objectName();
    return out;
}

}  // namespace

class TestUi : public QObject {
    Q_OBJECT

    static ui::WindowRegistry& windows() { return ui::WindowRegistry::instance(); }
    int made = 0;

private slots:
    void init()
    {
        closed.clear();
        made = 0;
        for (const char* kind : {"Alpha", "Beta"})
            windows().registerKind(kind, [this, kind] {
                ++made;
                return new Probe(QStringLiteral("%1%2").arg(QLatin1String(kind)).arg(made));
            });
    }
    void cleanup()
    {
        ui::Registry::instance().reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        diag::setFailureHandler(nullptr);
    }

    // ---- window registry ----

    void sharedWindowIsMadeOnceAndAgainAfterClosing()
    {
        QWidget* a = windows().shared("Alpha");
        QVERIFY(a);
        QCOMPARE(windows().shared("Alpha"), a);
        QCOMPARE(windows().sharedIfLoaded("Alpha"), a);
        QVERIFY(!windows().sharedIfLoaded("Beta"));
        QCOMPARE(windows().kindOf(a), QString("Alpha"));
        QVERIFY(!windows().shared("Nobody"));
        QVERIFY(a->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // deleted on close
        QVERIFY(!windows().sharedIfLoaded("Alpha"));
        QWidget* again = windows().shared("Alpha");
        QCOMPARE(again->objectName(), QString("Alpha2"));
    }

    // A shared window asked for again right after its close was accepted, in
    // the same batch of events (before its deferred delete): a new window
    // loads and stays on the screen; the closing one is not shown again.
    void sharedWindowAskedForAgainRightAfterItsClose()
    {
        QPointer<QWidget> first = windows().showShared("Alpha");
        QVERIFY(QTest::qWaitForWindowExposed(first));
        QPointer<QWidget> again;
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                QVERIFY(first->close());
                again = windows().showShared("Alpha");
            },
            Qt::QueuedConnection);
        QTRY_VERIFY(!first);
        QVERIFY2(again, "the window asked for again was the closing one, deleted since");
        QCOMPARE(again->objectName(), QString("Alpha2"));
        QVERIFY(again->isVisible());
        QCOMPARE(windows().sharedIfLoaded("Alpha"), again.data());
        QTest::qWait(50);
        QVERIFY(again && again->isVisible());
    }

    void newWindowsAreSeparateAndLoadOrderIsKept()
    {
        QWidget* b = windows().createNew("Beta");
        QWidget* a = windows().shared("Alpha");
        QWidget* b2 = windows().createNew("Beta");
        QVERIFY(b != b2 && a != b);
        QWidget other;
        other.setObjectName("Other");
        windows().track(&other);
        windows().track(&other);  // once only
        QCOMPARE(names(windows().loaded()), QStringList({"Beta1", "Alpha2", "Beta3", "Other"}));
        QCOMPARE(windows().kindOf(&other), QString());
    }

    void closeAllStopsAtTheFirstRefusal()
    {
        windows().shared("Alpha");
        auto* b = static_cast<Probe*>(windows().createNew("Beta"));
        windows().createNew("Alpha");
        b->refuse = true;
        QVERIFY(!windows().closeAll());
        QCOMPARE(closed, QStringList{"Alpha1"});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(names(windows().loaded()), QStringList({"Beta2", "Alpha3"}));
        b->refuse = false;
        QVERIFY(windows().closeAll({windows().loaded().last()}));
        QCOMPARE(closed, QStringList({"Alpha1", "Beta2"}));
    }

    void openFlagFollowsTheWindowsOfItsKind()
    {
        QVERIFY(!AlphaOpen);
        auto* first = static_cast<Probe*>(windows().createNew("Alpha"));
        QWidget* second = windows().createNew("Alpha");
        QVERIFY(AlphaOpen);
        QVERIFY(!BetaOpen);
        // A refused close keeps the flag.
        first->refuse = true;
        QVERIFY(!first->close());
        QVERIFY(AlphaOpen);
        // Any window of the kind closing clears it, though another is still loaded.
        QVERIFY(second->close());
        QVERIFY(!AlphaOpen);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(windows().loaded(), QList<QWidget*>{first});
    }

    void openFlagAssignment()
    {
        AlphaOpen = true;
        QVERIFY(windows().isOpen("Alpha"));
        BetaOpen = AlphaOpen;
        QVERIFY(BetaOpen);
        AlphaOpen = false;
        QVERIFY(!windows().isOpen("Alpha"));
        QVERIFY(BetaOpen);
        QCOMPARE(BetaOpen.kind(), QString("Beta"));
    }

    // Load Desktop's front window comes to the front once the windows shown
    // with it are on the screen (a window manager puts each one it maps in
    // front); one closed or deleted meanwhile holds it back no longer, one
    // the screen never shows (minimized) only for a while.
    void frontOnceTheOthersAreShown_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("fronted");
        QTest::newRow("all shown") << "" << true;
        QTest::newRow("already on the screen") << "exposed" << true;
        QTest::newRow("one closed") << "close" << true;
        QTest::newRow("one deleted") << "delete" << true;
        QTest::newRow("one never on the screen") << "minimized" << true;
        QTest::newRow("the front window closed") << "close front" << false;
    }
    void frontOnceTheOthersAreShown()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, fronted);
        QWidget main;  // the window that had the keyboard
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        FrontProbe front;
        auto* second = new QWidget;
        auto* third = new QWidget;
        third->setAttribute(Qt::WA_DeleteOnClose);
        front.others = {second, third};
        for (QWidget* w : std::initializer_list<QWidget*>{&front, second, third}) {
            w->resize(200, 100);
            if (meanwhile == "minimized" && w == third) w->showMinimized();
            else w->show();
            w->activateWindow();
        }
        if (meanwhile == "exposed")
            for (QWidget* w : std::initializer_list<QWidget*>{&front, second, third})
                QVERIFY(QTest::qWaitForWindowExposed(w));
        windows().frontOnceShown(&front, {&front, second, third});
        QCOMPARE(front.fronts, meanwhile == "exposed" ? 1 : 0);
        if (meanwhile == "close") third->close();
        if (meanwhile == "delete") delete second;
        if (meanwhile == "close front") front.close();
        if (fronted) {
            QTRY_COMPARE(front.fronts, 1);
            if (meanwhile != "minimized") QVERIFY(front.othersShownFirst);
            QTRY_COMPARE(QApplication::activeWindow(), &front);
        } else {
            QTest::qWait(100);
            QCOMPARE(front.fronts, 0);
        }
        QTest::qWait(50);
        QCOMPARE(front.fronts, fronted ? 1 : 0);
        delete front.others.value(0).data();
        delete front.others.value(1).data();
    }

    // ---- command registry ----

    void commandsRunAndAreReplaced()
    {
        auto& r = ui::Registry::instance();
        QStringList ran;
        QVERIFY(!r.run("cmMissing"));
        r.command("cmOne", [&] { ran << "one"; });
        QVERIFY(r.hasCommand("cmOne"));
        QVERIFY(r.run("cmOne"));
        r.command("cmOne", [&] { ran << "one again"; });
        QVERIFY(r.run("cmOne"));
        r.command("cmOne", nullptr);
        QVERIFY(!r.hasCommand("cmOne"));
        QVERIFY(!r.run("cmOne"));
        QCOMPARE(ran, QStringList({"one", "one again"}));
        // A command may replace itself while it runs.
        r.command("cmSelf", [&] {
            r.command("cmSelf", [&] { ran << "second"; });
            ran << "first";
        });
        QVERIFY(r.run("cmSelf"));
        QVERIFY(r.run("cmSelf"));
        QCOMPARE(ran.mid(2), QStringList({"first", "second"}));
    }

    void desktopCodesByRank()
    {
        auto& r = ui::Registry::instance();
        r.desktopCode("CCCCC", "Gamma", 30);
        r.desktopCode("AAAAA", "Alpha", 10);
        r.desktopCode("BBBBB", "Beta", 20);
        r.desktopCode("AAAAA", "Alpha", 40);  // replaces the code, with its new rank
        QStringList order;
        for (const ui::DesktopCode& c : r.desktopCodes()) order << c.code + ':' + c.kind;
        QCOMPARE(order, QStringList({"BBBBB:Beta", "CCCCC:Gamma", "AAAAA:Alpha"}));
        r.window("Delta", [] { return new Probe("Delta"); });
        QVERIFY(windows().hasKind("Delta"));
        r.reset();
        QVERIFY(r.desktopCodes().isEmpty());
        QVERIFY(!windows().hasKind("Delta"));
    }

    // ---- triggers ----

    void triggerLabelFiresOnChangeOnly()
    {
        ui::TriggerLabel label;
        QSignalSpy spy(&label, &ui::TriggerLabel::changed);
        label.setCaption("A");
        label.setCaption("A");
        label.setCaption("B");
        label.setCaption("");
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.at(1).at(0).toString(), QString("B"));
        QCOMPARE(label.caption(), QString());
        QCOMPARE(label.text(), QString());
    }

    void triggerBoxFiresOnChangeOnlyAndIsHidden()
    {
        QWidget parent;
        auto* box = new ui::TriggerBox(&parent);
        parent.show();
        QVERIFY(!box->isVisible());
        QSignalSpy spy(box, &QLineEdit::textChanged);
        box->setText("x");
        box->setText("x");
        box->setText("y");
        QCOMPARE(spy.count(), 2);
    }

    // ---- key filters ----

    void keyFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("changed to capitals") << "ab1"
                                             << "AB1";
        QTest::newRow("dropped") << "a-b"
                                 << "AB";
        QTest::newRow("backspace passes") << "ab\b"
                                          << "A";
    }
    void keyFilter()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QLineEdit box;
        QList<int> seen;
        ui::KeyFilter::install(&box, [&](int code) {
            seen << code;
            if (code == '-') return 0;
            return int(QChar(code).toUpper().unicode());
        });
        for (QChar c : typed) {
            if (c == u'\b') QTest::keyClick(&box, Qt::Key_Backspace);
            else QTest::keyClicks(&box, QString(c));
        }
        QCOMPARE(box.text(), expected);
        if (typed.endsWith(u'\b')) QCOMPARE(seen.last(), 8);
        // Keys without a character do not reach the routine.
        const int before = seen.size();
        QTest::keyClick(&box, Qt::Key_Left);
        QCOMPARE(seen.size(), before);
    }

    // A command's key reaches the command from any field of its window, also
    // a key the field has a use of its own for (Ctrl+A selects all in every
    // line edit); a disabled command leaves the key to the field.
    void shortcutsOverFields_data()
    {
        QTest::addColumn<bool>("helped");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("triggered");
        QTest::newRow("field takes the key") << false << true << 0;
        QTest::newRow("command takes the key") << true << true << 2;
        QTest::newRow("disabled command") << true << false << 0;
    }
    void shortcutsOverFields()
    {
        QFETCH(bool, helped);
        QFETCH(bool, enabled);
        QFETCH(int, triggered);
        QWidget window;
        auto* line = new QLineEdit(QStringLiteral("abc"), &window);
        auto* text = new QPlainTextEdit(QStringLiteral("abc"), &window);
        text->move(0, 40);
        auto* command = new QAction(&window);
        command->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
        command->setEnabled(enabled);
        window.addAction(command);
        if (helped) ui::shortcutsOverFields(&window);
        QSignalSpy spy(command, &QAction::triggered);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        for (QWidget* field : {static_cast<QWidget*>(line), static_cast<QWidget*>(text)}) {
            field->setFocus();
            QTest::keySequence(field, QKeySequence(Qt::CTRL | Qt::Key_A));
        }
        QCOMPARE(spy.count(), triggered);
        QCOMPARE(text->textCursor().hasSelection(), triggered == 0);
        // A key no command has stays with the field.
        line->setFocus();
        line->setCursorPosition(0);
        QTest::keyClick(line, Qt::Key_End);
        QCOMPARE(line->cursorPosition(), 3);
    }

    // Alt, and Ctrl+Alt, with a letter, a digit or a sign type nothing in any
    // kind of input, as on the system the program comes from; a character
    // typed with AltGr (on X11 a level shift of its own, never Ctrl+Alt)
    // types as usual. The keys arrive through the window, as real ones do.
    void altLettersTypeNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("afterAltGr");  // what the input shows after AltGr "@#[]{}€"
        QTest::newRow("line edit") << "line"
                                   << "ab@#[]{}€";
        QTest::newRow("line edit with a key routine") << "routine"
                                                      << "AB@#[]{}€";
        QTest::newRow("editable combo box") << "editable"
                                            << "ab@#[]{}€";
        QTest::newRow("plain text") << "plain"
                                    << "ab@#[]{}€";
        QTest::newRow("rich text") << "rich"
                                   << "ab@#[]{}€";
        QTest::newRow("combo box") << "combo"
                                   << "@x";
        QTest::newRow("list") << "list"
                              << "@x";
        QTest::newRow("grid") << "grid"
                              << "@";
        QTest::newRow("grid cell being edited") << "cell"
                                                << "ab@#[]{}€";
    }
    void altLettersTypeNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, afterAltGr);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        QWidget* input = nullptr;
        std::function<QString()> shown;
        const QStringList items{"ab", "s1", "S2", "1a", "@x"};
        if (kind == "line" || kind == "routine") {
            auto* line = new QLineEdit(QStringLiteral("ab"));
            if (kind == "routine") {
                line->setText(QStringLiteral("AB"));
                ui::KeyFilter::install(line, [](int c) { return int(QChar(c).toUpper().unicode()); });
            }
            input = line;
            shown = [line] { return line->text(); };
        } else if (kind == "editable" || kind == "combo") {
            auto* combo = new QComboBox;
            combo->addItems(items);
            combo->setEditable(kind == "editable");
            input = combo;
            shown = [combo] { return combo->currentText(); };
        } else if (kind == "plain") {
            auto* text = new QPlainTextEdit(QStringLiteral("ab"));
            text->moveCursor(QTextCursor::End);
            input = text;
            shown = [text] { return text->toPlainText(); };
        } else if (kind == "rich") {
            auto* text = new QTextEdit;
            text->setPlainText(QStringLiteral("ab"));
            text->moveCursor(QTextCursor::End);
            input = text;
            shown = [text] { return text->toPlainText(); };
        } else if (kind == "list") {
            auto* list = new QListWidget;
            list->addItems(items);
            list->setCurrentRow(0);
            input = list;
            shown = [list] { return list->currentItem()->text(); };
        } else {
            auto* grid = new QTableWidget(2, 2);
            grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
            grid->setItem(0, 0, new QTableWidgetItem(QStringLiteral("ab")));
            grid->setCurrentCell(0, 0);
            input = grid;
            // The cell's text, or the editor's while one is open.
            shown = [grid] {
                auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                return editor ? editor->text() : grid->item(0, 0)->text();
            };
        }
        layout->addWidget(input);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        input->setFocus();
        if (kind == "cell") {
            auto* grid = static_cast<QTableWidget*>(input);
            grid->editItem(grid->item(0, 0));
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            QVERIFY(editor);
            editor->deselect();
            editor->end(false);
        }
        const QString before = shown();
        const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
        const struct {
            Qt::Key key;
            const char* text;
            Qt::KeyboardModifiers mods;
        } chords[] = {
            {Qt::Key_S, "s", Qt::AltModifier},  {Qt::Key_S, "S", Qt::AltModifier | Qt::ShiftModifier},
            {Qt::Key_1, "1", Qt::AltModifier},  {Qt::Key_Space, " ", Qt::AltModifier},
            {Qt::Key_1, "1", ctrlAlt},          {Qt::Key_9, "9", ctrlAlt},
            {Qt::Key_Period, ".", ctrlAlt},     {Qt::Key_Minus, "-", ctrlAlt},
            {Qt::Key_Apostrophe, "'", ctrlAlt}, {Qt::Key_S, "s", ctrlAlt},
            {Qt::Key_Space, " ", ctrlAlt},      {Qt::Key_1, "!", ctrlAlt | Qt::ShiftModifier},
        };
        for (const auto& chord : chords) {
            test::windowKey(chord.key, QString::fromUtf8(chord.text), chord.mods);
            QVERIFY2(shown() == before, qPrintable(QKeySequence(chord.key | chord.mods).toString() + ": " + shown()));
        }
        // AltGr, as an Italian keyboard gives it: a text kind takes them all,
        // a list or a box searches the first.
        const bool text = kind != "list" && kind != "combo" && kind != "grid";
        const QString altGr = text ? QStringLiteral("@#[]{}€") : QStringLiteral("@");
        for (const QChar c : altGr) test::windowKey(Qt::Key(c.unicode()), QString(c), Qt::GroupSwitchModifier);
        QCOMPARE(shown(), afterAltGr);
    }

    // Whatever answers an Alt key itself still does, with the focus in a
    // field: a command's key, an access key of a label, a button and a menu.
    // The field is left as it was.
    void altKeysOfCommandsStillWork()
    {
        QMainWindow window;
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        auto* call = new QLineEdit(QStringLiteral("IK2ABC"));
        auto* label = new QLabel(QStringLiteral("&Nome"));
        auto* name = new QLineEdit;
        label->setBuddy(name);
        auto* save = new QPushButton(QStringLiteral("Sal&va"));
        for (QWidget* w : {static_cast<QWidget*>(call), static_cast<QWidget*>(label), static_cast<QWidget*>(name),
                           static_cast<QWidget*>(save)})
            layout->addWidget(w);
        window.setCentralWidget(central);
        QMenu* menu = window.menuBar()->addMenu(QStringLiteral("&Utility"));
        menu->addAction(QStringLiteral("&Compatta"));
        auto* next = new QAction(&window);
        next->setShortcut(QKeySequence(Qt::ALT | Qt::Key_PageDown));
        auto* own = new QAction(&window);
        own->setShortcut(QKeySequence(Qt::ALT | Qt::Key_K));
        window.addAction(next);
        window.addAction(own);
        QSignalSpy nexts(next, &QAction::triggered), owns(own, &QAction::triggered), saves(save, &QPushButton::clicked);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        call->setFocus();
        test::windowKey(Qt::Key_PageDown, QString(), Qt::AltModifier);
        test::windowKey(Qt::Key_K, "k", Qt::AltModifier);
        test::windowKey(Qt::Key_V, "v", Qt::AltModifier);
        QCOMPARE(nexts.count(), 1);
        QCOMPARE(owns.count(), 1);
        QTRY_COMPARE(saves.count(), 1);  // a button's access key clicks it a moment later
        QCOMPARE(call->text(), QString("IK2ABC"));
        test::windowKey(Qt::Key_N, "n", Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), name);
        test::windowKey(Qt::Key_U, "u", Qt::AltModifier);
        QTRY_COMPARE(QApplication::activePopupWidget(), menu);
        test::windowKey(Qt::Key_Escape, QString());
        QCOMPARE(name->text(), QString());
        QCOMPARE(call->text(), QString("IK2ABC"));
    }

    // An item of an open menu is picked by its letter whether Alt is let go
    // first or held through the menu's key and the item's; in a submenu too,
    // and in a menu that pops up with no menu bar. The field that had the keys takes none of them.
    void altHeldThroughMenus_data()
    {
        QTest::addColumn<QString>("keys");  // "+" Alt pressed, "-" let go, "#" the menu popped up; letters typed
        QTest::addColumn<QString>("picked");
        QTest::newRow("Alt let go before the item") << "+u-l"
                                                    << "Load Desktop";
        QTest::newRow("Alt held through") << "+ul-"
                                          << "Load Desktop";
        QTest::newRow("Alt held, other item") << "+us-"
                                              << "Save Desktop";
        QTest::newRow("Alt held into a submenu") << "+utp-"
                                                 << "Tabella Prefissi";
        QTest::newRow("Alt held in a menu without a bar") << "+#l-"
                                                          << "Load Desktop";
    }
    void altHeldThroughMenus()
    {
        QFETCH(QString, keys);
        QFETCH(QString, picked);
        QMainWindow window;
        auto* call = new QLineEdit(QStringLiteral("IK2ABC"));
        window.setCentralWidget(call);
        QMenu* utility = window.menuBar()->addMenu(QStringLiteral("&Utility"));
        utility->addAction(QStringLiteral("&Load Desktop"));
        utility->addAction(QStringLiteral("&Save Desktop"));
        utility->addMenu(QStringLiteral("&Tabelle"))->addAction(QStringLiteral("Tabella &Prefissi"));
        window.menuBar()->addMenu(QStringLiteral("&Stampe"))->addAction(QStringLiteral("&Log"));
        QStringList ran;
        for (QAction* a : window.findChildren<QAction*>())
            if (!a->menu())
                connect(a, &QAction::triggered, &window, [&ran, a] { ran << QString(a->text()).remove(u'&'); });
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        call->setFocus();
        Qt::KeyboardModifiers held;
        for (const QChar k : keys) {
            if (k == u'#') {
                utility->popup(window.mapToGlobal(QPoint(10, 10)));
                QTRY_COMPARE(QApplication::activePopupWidget(), utility);
            } else if (k == u'+' || k == u'-') {
                test::modifierKey(Qt::Key_Alt, k == u'+', held);
                held = k == u'+' ? Qt::AltModifier : Qt::NoModifier;
            } else {
                test::windowKey(Qt::Key(k.toUpper().unicode()), QString(k), held);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            }
        }
        QTRY_COMPARE(ran, QStringList{picked});
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(call->text(), QString("IK2ABC"));
    }

    // Typing in a list of band names finds the band whatever its leading
    // blanks, in a closed box, an editable one and a list, and keeps them.
    void typeAheadIgnoresLeadingBlanks_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");  // empty: no entry begins so
        QTest::newRow("2") << "2"
                           << "  2 m";
        QTest::newRow("20") << "20"
                            << " 20 m";
        QTest::newRow("70") << "70"
                            << " 70cm";
        QTest::newRow("23c") << "23c"
                             << " 23cm";
        QTest::newRow("6c lower case") << "6c"
                                       << "  6cm";
        QTest::newRow("unknown") << "9x"
                                 << "";
    }
    void typeAheadIgnoresLeadingBlanks()
    {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        const QStringList bands = {"160 m", " 20 m", " 10 m", "  6 m", "  2 m", " 70cm", " 23cm", "  6cm"};

        QComboBox closedBox;
        closedBox.addItems(bands);
        ui::typeAheadIgnoringBlanks(&closedBox);
        ui::typeAheadIgnoringBlanks(&closedBox);  // once is enough
        QSignalSpy activated(&closedBox, &QComboBox::activated);
        QTest::keyClicks(&closedBox, typed);
        QCOMPARE(closedBox.currentText(), chosen.isEmpty() ? bands[0] : chosen);
        QCOMPARE(activated.isEmpty(), chosen.isEmpty());

        QComboBox editable;
        editable.setEditable(true);
        editable.addItems(bands);
        editable.setCurrentIndex(-1);
        editable.setEditText(QString());
        ui::typeAheadIgnoringBlanks(&editable);
        QTest::keyClicks(editable.lineEdit(), typed);
        QCOMPARE(editable.currentText(), chosen.isEmpty() ? typed : chosen);

        QListWidget list;
        list.addItems(bands);
        list.setCurrentRow(0);
        ui::typeAheadIgnoringBlanks(&list);
        QTest::keyClicks(&list, typed);
        QCOMPARE(list.currentItem()->text(), chosen.isEmpty() ? bands[0] : chosen);
    }

    // A first key finds the first entry it begins, whatever the box shows;
    // the same key again at once, a digit as a letter, walks on to the next,
    // and after the keyboard interval a search starts anew.
    void typeAheadRepeatsAndRestarts()
    {
        const QStringList bands = {"160 m", " 20 m", "  6 m", "  2 m", " 23cm"};
        QCOMPARE(ui::typeAheadRow(bands, "2"), 3);
        QCOMPARE(ui::typeAheadRow(bands, "2", 4), 3);
        QCOMPARE(ui::typeAheadRow(bands, "2", 4, false), 4);
        QCOMPARE(ui::typeAheadRow(bands, "m"), -1);
        QCOMPARE(ui::typeAheadRow(bands, ""), -1);
        QComboBox box;
        box.addItems(bands);
        ui::typeAheadIgnoringBlanks(&box);
        QTest::keyClick(&box, Qt::Key_2);
        QCOMPARE(box.currentIndex(), 3);
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        QTest::keyClick(&box, Qt::Key_2);
        QCOMPARE(box.currentIndex(), 3);  // "  2 m" again: the whole number first
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        QTest::keyClick(&box, Qt::Key_6);
        QCOMPARE(box.currentIndex(), 2);

        // "2" again at once: " 23cm", " 20 m", then "  2 m" again; in a list too.
        QListWidget list;
        list.addItems(bands);
        ui::typeAheadIgnoringBlanks(&list);
        for (QWidget* w : {static_cast<QWidget*>(&box), static_cast<QWidget*>(&list)}) {
            QTest::qWait(QApplication::keyboardInputInterval() + 50);
            QStringList walked;
            for (int i = 0; i < 4; ++i) {
                QTest::keyClick(w, Qt::Key_2);
                walked << (w == &box ? box.currentText() : list.currentItem()->text());
            }
            QCOMPARE(walked, (QStringList{"  2 m", " 23cm", " 20 m", "  2 m"}));
        }

        // Modes: "s" is SSB over any mode, "s" again at once SSTV, then SSB.
        QComboBox modes;
        modes.addItems({"SSB", "CW", "FM", "SSTV", "RTTY"});
        ui::typeAheadIgnoringBlanks(&modes);
        for (int shown : {-1, 0, 1, 3, 4}) {
            modes.setCurrentIndex(shown);
            QTest::qWait(QApplication::keyboardInputInterval() + 50);
            QTest::keyClick(&modes, Qt::Key_S);
            QCOMPARE(modes.currentText(), QString("SSB"));
        }
        QTest::keyClick(&modes, Qt::Key_S);
        QCOMPARE(modes.currentText(), QString("SSTV"));
        QTest::keyClick(&modes, Qt::Key_S);
        QCOMPARE(modes.currentText(), QString("SSB"));
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        QTest::keyClicks(&modes, "sst");
        QCOMPARE(modes.currentText(), QString("SSTV"));
    }

    // ---- failures ----

    // One command shows a text once, however many of its steps meet the same
    // failure; questions are always asked, and the next command shows it again.
    void oneMessageOfAKindPerCommand()
    {
        ui::ScriptedMessages messages;
        const auto command = [] {
            ui::msgBox("Il log è in uso");
            ui::guarded([] { ui::msgBox("Il log è in uso", ui::Buttons::Ok, ui::Icon::Critical, "Get Qso"); });
            ui::msgBox("Altro");
            ui::msgBox("Il log è in uso", ui::Buttons::YesNo);
        };
        ui::guarded(command);
        QCOMPARE(messages.texts(), QStringList({"Il log è in uso", "Altro", "Il log è in uso"}));
        messages.shown.clear();
        ui::guarded(command);
        QCOMPARE(messages.texts().size(), 3);
        messages.shown.clear();
        ui::msgBox("Fuori");
        ui::msgBox("Fuori");
        QCOMPARE(messages.texts().size(), 2);
    }

    // ---- closes under a running message or modal dialog ----

    // While a window's command waits on its message, the window is asked to
    // close, unloaded, closed with every window as the main window does, or
    // deleted later: nothing closes under the command, which sees its window
    // to its end (through events it lets run and a second message); what was
    // asked is made once the command has returned.
    void closeWaitsForTheCommand_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QStringList>("closes");  // the window's own close runs
        QTest::newRow("close") << "close" << QStringList{"Alpha1"};
        QTest::newRow("unload") << "unload" << QStringList{"Alpha1"};
        QTest::newRow("close all") << "close all" << QStringList{"Alpha1"};
        QTest::newRow("delete later") << "delete later" << QStringList{};
    }
    void closeWaitsForTheCommand()
    {
        QFETCH(QString, request);
        QFETCH(QStringList, closes);
        ui::ScriptedMessages scripted;
        test::RunningMessages running(scripted);
        QPointer<QWidget> w = windows().showNew("Alpha");  // deleted on close
        auto* key = new QPushButton(w);
        QStringList seen;
        // What the command sees of its window: name, shown, closes so far.
        const auto look = [self = w.data()] {
            const QString shown = self->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden");
            return QStringLiteral("%1 %2 %3").arg(self->objectName(), shown).arg(closed.size());
        };
        connect(key, &QPushButton::clicked, w, [&seen, look] {
            ui::msgBox("Confermi ?", ui::Buttons::YesNo);
            seen << "answered: " + look();
            QCoreApplication::processEvents();
            seen << "after events: " + look();
            ui::msgBox("Fatto");
            seen << "done: " + look();
        });
        bool requested = false, result = true;
        running.whileUp = [&] {
            if (requested) return;
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    if (request == "close") result = w->close();
                    else if (request == "unload") result = windows().unload(w);
                    else if (request == "close all") result = windows().closeAll();
                    else {
                        w->deleteLater();
                        result = false;  // nothing to refuse: the window outlives the command all the same
                    }
                    requested = true;
                },
                Qt::QueuedConnection);
        };
        running.answerWhen = [&] { return requested; };
        // A click, as the event loop delivers it.
        QMetaObject::invokeMethod(key, &QPushButton::click, Qt::QueuedConnection);
        QTRY_COMPARE(seen.size(), 3);
        QCOMPARE(scripted.texts(), (QStringList{"Confermi ?", "Fatto"}));
        QVERIFY2(!result, "not refused while the message was up");
        QCOMPARE(seen,
                 (QStringList{"answered: Alpha1 shown 0", "after events: Alpha1 shown 0", "done: Alpha1 shown 0"}));
        QTRY_VERIFY(!w);
        QCOMPARE(closed, closes);
    }

    // The window run modally closes at once, as do windows opened while it
    // runs and a window run modally from it; a window that was there waits.
    void modalWindowsCloseAtOnce()
    {
        QWidget before, dialog, inner;
        before.show();
        inner.show();
        ui::setModalHandler([&](QWidget* modal) {
            if (modal == &inner) {
                QVERIFY(inner.close());
                return;
            }
            QWidget opened;
            opened.show();
            QVERIFY(opened.close());
            QVERIFY(!before.close());
            ui::showModal(&inner);
            QVERIFY(dialog.close());
        });
        dialog.show();
        ui::showModal(&dialog);
        ui::setModalHandler({});
        QVERIFY(!dialog.isVisible() && !inner.isVisible());
        QVERIFY(before.isVisible());
        QTRY_VERIFY(!before.isVisible());
    }

    // A modal window on the screen as the operator has it: above the window
    // it belongs to, for the window manager too, every other window blocked.
    // The close boxes of the windows it blocks do nothing, while it runs and
    // after it has ended. Asked to run again while it runs, it only comes to
    // the front; the first call runs it to its end. A window that was shown
    // already is shown again, modal.
    void modalWindowBlocksTheCloseBoxes_data()
    {
        QTest::addColumn<bool>("shownBefore");
        QTest::addColumn<bool>("active");  // the owner is the active window, or none is
        QTest::newRow("new window") << false << true;
        QTest::newRow("window shown already") << true << true;
        QTest::newRow("no window active") << false << false;
    }
    void modalWindowBlocksTheCloseBoxes()
    {
        QFETCH(bool, shownBefore);
        QFETCH(bool, active);
        Probe main(QStringLiteral("main")), owner(QStringLiteral("owner")), other(QStringLiteral("other")),
            dialog(QStringLiteral("dialog"), Qt::Dialog);
        ui::setMainWindow(&main);
        for (QWidget* w : {&main, &owner, &other}) w->show();
        if (shownBefore) dialog.show();
        for (QWidget* w : {&main, &owner, &other}) QVERIFY(QTest::qWaitForWindowExposed(w));
        if (active) test::activate(&owner);
        else QApplication::setActiveWindow(nullptr);
        QWidget* belongsTo = active ? &owner : &main;
        struct {
            bool modal = false, again = true, dialogUp = false;
            WId above = 0;
            QStringList upAtItsEnd;
            int returned = 0;
            bool result = false;
        } seen;
        dialog.onClose = [&] {
            for (QWidget* w : {&main, &owner, &other})
                if (w->isVisible()) seen.upAtItsEnd << w->objectName();
        };
        const auto underTheDialog = [&] {
            seen.modal = QApplication::activeModalWidget() == &dialog && dialog.isVisible();
            seen.above = test::transientFor(&dialog);
            seen.again = ui::showModal(&dialog);  // runs already: back at once
            seen.dialogUp = dialog.isVisible();
            for (QWidget* w : {&other, &main, &owner}) test::windowManagerClose(w);
            test::windowManagerClose(&dialog);
        };
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                QTimer::singleShot(0, &dialog, underTheDialog);
                seen.result = ui::showModal(&dialog);
                ++seen.returned;
            },
            Qt::QueuedConnection);
        QTRY_COMPARE(seen.returned, 1);
        QVERIFY(seen.result);
        QVERIFY(seen.modal);
        QCOMPARE(seen.above, belongsTo->winId());
        QVERIFY(!seen.again);
        QVERIFY(seen.dialogUp);
        QCOMPARE(seen.upAtItsEnd, (QStringList{"main", "owner", "other"}));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.windowModality(), Qt::NonModal);
        // Nothing of the close boxes comes later either.
        QTest::qWait(100);
        QCOMPARE(closed, QStringList{"dialog"});
        QVERIFY(main.isVisible() && owner.isVisible() && other.isVisible());
        ui::setMainWindow(nullptr);
    }

    // A window keeps what it is across modal runs: its place and size, its
    // type and flags, and in every run it is above the window it belongs to
    // (for the window manager too, as a dialog). A run ended by hiding the
    // window (a pick) keeps its native window too; one ended by its close box
    // lets it go, as every close does in Qt, and the next run makes it anew
    // in the same place. The window may be new, or on the screen already.
    void modalRunsKeepTheWindow_data()
    {
        QTest::addColumn<bool>("shownBefore");
        QTest::addColumn<bool>("closeBox");
        QTest::addColumn<bool>("dialogType");
        QTest::newRow("not shown yet, picks") << false << false << true;
        QTest::newRow("shown already, picks") << true << false << true;
        QTest::newRow("not shown yet, close box") << false << true << true;
        QTest::newRow("shown already, close box") << true << true << true;
        QTest::newRow("plain window, shown already, picks") << true << false << false;
    }
    void modalRunsKeepTheWindow()
    {
        QFETCH(bool, shownBefore);
        QFETCH(bool, closeBox);
        QFETCH(bool, dialogType);
        Probe owner(QStringLiteral("owner")), dialog(QStringLiteral("dialog"), dialogType ? Qt::Dialog : Qt::Window);
        ui::setMainWindow(&owner);
        owner.setGeometry(40, 60, 400, 300);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        test::activate(&owner);
        dialog.move(300, 250);
        dialog.resize(320, 200);
        const Qt::WindowFlags flags = dialog.windowFlags();
        struct Look {
            QRect frame, geometry;
            Qt::WindowFlags flags;
            WId id;
        };
        const auto look = [&dialog] {
            return Look{dialog.frameGeometry(), dialog.geometry(), dialog.windowFlags(), dialog.internalWinId()};
        };
        const auto samePlace = [](const Look& a, const Look& b) {
            return a.frame == b.frame && a.geometry == b.geometry && a.flags == b.flags;
        };
        const auto text = [](const Look& l) {
            return QStringLiteral("frame %1,%2 %3x%4, at %5,%6, flags %7, window %8")
                .arg(l.frame.x())
                .arg(l.frame.y())
                .arg(l.frame.width())
                .arg(l.frame.height())
                .arg(l.geometry.x())
                .arg(l.geometry.y())
                .arg(int(l.flags), 0, 16)
                .arg(l.id);
        };
        std::optional<Look> first;
        if (shownBefore) {
            dialog.show();
            QVERIFY(test::awaitFramed(&dialog));
            first = look();
        }
        for (int run = 0; run < 4; ++run) {
            WId above = 0;
            QWindow* ownerInQt = nullptr;
            std::optional<Look> during;
            bool framed = false;
            QTimer::singleShot(0, &dialog, [&] {
                framed = test::awaitFramed(&dialog);
                ownerInQt = dialog.windowHandle()->transientParent();
                if (dialogType) above = test::transientFor(&dialog);
                during = look();
                if (closeBox) test::windowManagerClose(&dialog);
                else dialog.hide();
            });
            QVERIFY(ui::showModal(&dialog));
            QVERIFY2(framed, "not shown in its frame in time");
            QCOMPARE(ownerInQt, owner.windowHandle());
            if (dialogType) QCOMPARE(above, owner.winId());
            QVERIFY(during && during->id);
            if (!first) first = during;
            const Look after = look();
            QVERIFY2(samePlace(*during, *first) && samePlace(after, *first),
                     qPrintable(QStringLiteral("run %1: %2; after %3; first %4")
                                    .arg(run)
                                    .arg(text(*during), text(after), text(*first))));
            // The close box lets the native window go: each run has a new one.
            if (closeBox) {
                QCOMPARE(after.id, WId(0));
            } else {
                QCOMPARE(during->id, first->id);
                QCOMPARE(after.id, first->id);
            }
        }
        QCOMPARE(dialog.windowFlags(), flags);
        if (!shownBefore) QCOMPARE(first->frame.topLeft(), QPoint(300, 250));
        ui::setMainWindow(nullptr);
    }

    // A window run modally is above the window it belongs to for as long as
    // it runs; then it is transient for what it was before the run again.
    void modalRunPutsBackTheTransientParent_data()
    {
        QTest::addColumn<bool>("ownedBefore");
        QTest::newRow("transient for another window") << true;
        QTest::newRow("transient for none") << false;
    }
    void modalRunPutsBackTheTransientParent()
    {
        QFETCH(bool, ownedBefore);
        QWidget before, owner;
        Probe dialog(QStringLiteral("dialog"), Qt::Dialog);
        ui::setMainWindow(&owner);
        for (QWidget* w : {&before, &owner}) {
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w));
        }
        test::activate(&owner);
        dialog.createWinId();
        QWindow* was = ownedBefore ? before.windowHandle() : nullptr;
        dialog.windowHandle()->setTransientParent(was);
        QWindow* during = nullptr;
        QTimer::singleShot(0, &dialog, [&] {
            during = dialog.windowHandle()->transientParent();
            dialog.hide();  // a pick
        });
        QVERIFY(ui::showModal(&dialog));
        QCOMPARE(during, owner.windowHandle());
        QVERIFY(dialog.windowHandle());
        QCOMPARE(dialog.windowHandle()->transientParent(), was);
        ui::setMainWindow(nullptr);
    }

    // Whether a window of a kind runs modally is asked of the runs: it holds
    // from the start of the run until the run returns, also once the pick has
    // closed the window (and the registry has let it go) or deleted it. No
    // second window of the kind runs meanwhile; the kinds of other windows,
    // and windows of no kind, are not taken for it.
    void modalRunIsKnownByItsKind_data()
    {
        QTest::addColumn<QString>("pick");
        QTest::newRow("closed") << "close";
        QTest::newRow("hidden") << "hide";
        QTest::newRow("deleted") << "delete";
    }
    void modalRunIsKnownByItsKind()
    {
        QFETCH(QString, pick);
        QWidget owner;
        ui::setMainWindow(&owner);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        QPointer<QWidget> alpha = windows().shared("Alpha");
        Probe plain(QStringLiteral("plain"));
        struct {
            bool during = false, running = false, beta = true, plainKind = true;
            bool afterPick = false, frontAfterPick = false, runningAfterPick = false;
            bool secondRan = true, secondLoaded = false;
        } seen;
        QTimer::singleShot(0, alpha, [&] {
            seen.during = ui::runsModally(QStringLiteral("Alpha"));
            seen.running = ui::runningOfKind(QStringLiteral("Alpha")) == alpha;
            seen.beta = ui::runsModally(QStringLiteral("Beta")) || ui::frontIfRunning(QStringLiteral("Beta"));
            seen.plainKind = ui::runsModally(QString());
            // The pick, and a request for the kind in the same batch of events.
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    if (pick == "close") alpha->close();
                    else if (pick == "hide") alpha->hide();
                    else delete alpha.data();
                },
                Qt::QueuedConnection);
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    seen.afterPick = ui::runsModally(QStringLiteral("Alpha"));
                    seen.frontAfterPick = ui::frontIfRunning(QStringLiteral("Alpha"));
                    // The window while it is there, none once deleted.
                    seen.runningAfterPick = ui::runningOfKind(QStringLiteral("Alpha")) == alpha.data();
                    QWidget* second = windows().shared("Alpha");
                    seen.secondLoaded = second != alpha;
                    QTimer::singleShot(100, second, &QWidget::hide);  // ends a run that should not be
                    seen.secondRan = ui::showModal(second);
                },
                Qt::QueuedConnection);
        });
        QVERIFY(ui::showModal(alpha));
        QVERIFY(seen.during);
        QVERIFY(seen.running);
        QVERIFY(!seen.beta);
        QVERIFY(!seen.plainKind);
        QVERIFY2(seen.afterPick, "the run was forgotten before it returned");
        QVERIFY(seen.frontAfterPick);
        QVERIFY(seen.runningAfterPick);
        QCOMPARE(seen.secondLoaded, pick != "hide");  // a window closed or deleted is let go at once
        QVERIFY2(!seen.secondRan, "a second window of the kind ran inside the first run");
        QVERIFY(!ui::runsModally(QStringLiteral("Alpha")));
        QVERIFY(!ui::frontIfRunning(QStringLiteral("Alpha")));
        // The window of no kind is known by the kind it is run as.
        QTimer::singleShot(0, &plain, [&] {
            seen.plainKind = ui::runsModally(QStringLiteral("Plain")) && ui::runningOfKind("Plain") == &plain;
            plain.hide();
        });
        QVERIFY(ui::showModal(&plain, QStringLiteral("Plain")));
        QVERIFY(seen.plainKind);
        QVERIFY(!ui::runsModally(QStringLiteral("Plain")));
        ui::setMainWindow(nullptr);
    }

    // A message box belongs to the window that asks, else to the main
    // window; the close boxes of the windows it blocks do nothing, while it
    // is up and after it is answered, by a button or by Escape.
    void messageBoxBlocksTheCloseBoxes_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("escape");
        QTest::newRow("answered by a button") << true << false;
        QTest::newRow("answered by Escape") << true << true;
        QTest::newRow("no window active") << false << false;
    }
    void messageBoxBlocksTheCloseBoxes()
    {
        QFETCH(bool, active);
        QFETCH(bool, escape);
        ui::setMessageService(nullptr);  // real boxes
        Probe main(QStringLiteral("main")), owner(QStringLiteral("owner")), other(QStringLiteral("other"));
        ui::setMainWindow(&main);
        for (QWidget* w : {&main, &owner, &other}) w->show();
        for (QWidget* w : {&main, &owner, &other}) QVERIFY(QTest::qWaitForWindowExposed(w));
        if (active) test::activate(&owner);
        else QApplication::setActiveWindow(nullptr);
        QPointer<QWidget> parent;
        QStringList upWhenAnswered;
        ui::Answer answer = ui::Answer::Ok;
        int answered = 0;
        const auto underTheBox = [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QVERIFY(QTest::qWaitForWindowExposed(box));
            parent = box->parentWidget();
            for (QWidget* w : {&other, &main, &owner}) test::windowManagerClose(w);
            for (QWidget* w : {&main, &owner, &other})
                if (w->isVisible()) upWhenAnswered << w->objectName();
            if (escape) {
                QApplication::setActiveWindow(box);
                test::windowKey(Qt::Key_Escape, QString());
            } else {
                box->button(QMessageBox::Yes)->click();
            }
        };
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                QTimer::singleShot(0, &owner, underTheBox);
                answer = ui::msgBox(QStringLiteral("Confermi ?"), ui::Buttons::YesNo);
                ++answered;
            },
            Qt::QueuedConnection);
        QTRY_COMPARE(answered, 1);
        QCOMPARE(answer, escape ? ui::Answer::No : ui::Answer::Yes);
        QCOMPARE(parent.data(), active ? &owner : &main);
        QCOMPARE(upWhenAnswered, (QStringList{"main", "owner", "other"}));
        QTest::qWait(100);
        QCOMPARE(closed, QStringList{});
        QVERIFY(main.isVisible() && owner.isVisible() && other.isVisible());
        ui::setMainWindow(nullptr);
    }

    // A handler connected guarded keeps its error: the reporter gets it once
    // and the signal returns; the handler takes the signal's arguments or none.
    void connectGuardedStopsErrors()
    {
        QList<QString> reported;
        ui::setErrorReporter([&](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& x) {
                reported << QString::fromLatin1(x.what());
            }
        });
        QComboBox box;
        box.addItems({"a", "b"});
        int seen = -1;
        ui::connectGuarded(&box, &QComboBox::currentIndexChanged, &box, [&](int i) {
            seen = i;
            throw std::runtime_error("index");
        });
        ui::connectGuarded(&box, &QComboBox::currentIndexChanged, &box, [] { throw std::runtime_error("bare"); });
        box.setCurrentIndex(1);
        QCOMPARE(seen, 1);
        QCOMPARE(reported, (QList<QString>{"index", "bare"}));
        ui::setErrorReporter({});
    }

    // The keys of a window that a modal window or a message blocks do not
    // run, from when it begins until the call that runs it has returned (the
    // moment after its pick too), and a key that turns goes back; the keys of
    // the modal window and of the windows it owns run, and so do all keys
    // once the run is over.
    void keysUnderAModalWindow_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("when");
        QTest::addColumn<bool>("runs");
        QTest::newRow("the modal window's") << "modal"
                                            << "running" << true;
        QTest::newRow("an owned window's") << "owned"
                                           << "running" << true;
        QTest::newRow("another window's") << "other"
                                          << "running" << false;
        QTest::newRow("another window's, after the pick") << "other"
                                                          << "picked" << false;
        QTest::newRow("another window's, after the run") << "other"
                                                         << "returned" << true;
        QTest::newRow("the modal window's, under its message") << "modal"
                                                               << "message" << false;
        QTest::newRow("another window's, under a message") << "other"
                                                           << "message" << false;
    }
    void keysUnderAModalWindow()
    {
        QFETCH(QString, key);
        QFETCH(QString, when);
        QFETCH(bool, runs);
        QWidget other, modal(nullptr, Qt::Dialog);
        auto* owned = new QWidget(&modal, Qt::Dialog);
        QHash<QString, QPushButton*> buttons{
            {"other", new QPushButton(&other)}, {"modal", new QPushButton(&modal)}, {"owned", new QPushButton(owned)}};
        QAction turn(&other);
        turn.setCheckable(true);
        other.addAction(&turn);
        int ran = 0;
        for (auto it = buttons.cbegin(); it != buttons.cend(); ++it)
            ui::connectGuarded(*it, &QPushButton::clicked, it.value()->window(), [&] { ++ran; });
        ui::connectGuarded(&turn, &QAction::triggered, &other, [&] { ++ran; });
        const auto press = [&] {
            buttons.value(key)->click();
            if (key == "other") turn.trigger();
        };
        StepWhileUp messages(press);
        ui::setMessageService(&messages);
        ui::setModalHandler([&](QWidget* w) {
            if (when == "message") ui::msgBox("?");
            if (when == "picked") w->hide();
            if (when != "message" && when != "returned") press();
        });
        ui::showModal(&modal);
        if (when == "returned") press();
        ui::setModalHandler({});
        ui::setMessageService(nullptr);
        QCOMPARE(ran, runs ? (key == "other" ? 2 : 1) : 0);
        QCOMPARE(turn.isChecked(), runs && key == "other");
    }

    // A screen reader's Toggle of a key of a checkable action is a click: the
    // action is triggered, its command runs once and the key and its action
    // say what it did (in a group of keys one stays down, as a click leaves
    // it). Under a modal window or a message the command does not run and
    // key and action stay as they were. A check box keeps its own Toggle.
    void toggleOfACheckableKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("before");  // the key's state; in the group, Verticale is down
        QTest::addColumn<QString>("under");
        QTest::addColumn<QStringList>("ran");
        QTest::addColumn<bool>("after");
        const QStringList none;
        QTest::newRow("turned on") << "Worked" << false << "" << QStringList{"Worked on"} << true;
        QTest::newRow("turned off") << "Worked" << true << "" << QStringList{"Worked off"} << false;
        QTest::newRow("under a modal window") << "Worked" << false << "modal" << none << false;
        QTest::newRow("down, under a modal window") << "Worked" << true << "modal" << none << true;
        QTest::newRow("under a message") << "Worked" << false << "message" << none << false;
        QTest::newRow("the other key of a group")
            << "Orizzontale" << false << "" << QStringList{"Orizzontale on"} << true;
        QTest::newRow("the key down in a group") << "Verticale" << true << "" << QStringList{"Verticale on"} << true;
        QTest::newRow("group, under a modal window") << "Orizzontale" << false << "modal" << none << false;
        QTest::newRow("check box") << "Qsl" << false << "" << none << true;
        QTest::newRow("check box, under a modal window") << "Qsl" << false << "modal" << none << true;
    }
    void toggleOfACheckableKey()
    {
        QFETCH(QString, key);
        QFETCH(bool, before);
        QFETCH(QString, under);
        QFETCH(QStringList, ran);
        QFETCH(bool, after);
        QMainWindow window;
        QToolBar* bar = window.addToolBar(QStringLiteral("Toolbar1"));
        QHash<QString, QAction*> actions;
        for (const char* name : {"Worked", "Verticale", "Orizzontale"}) {
            QAction* a = bar->addAction(QLatin1String(name));
            a->setObjectName(QLatin1String(name));
            a->setCheckable(true);
            actions.insert(QLatin1String(name), a);
        }
        auto* orientation = new QActionGroup(&window);
        orientation->addAction(actions.value("Verticale"));
        orientation->addAction(actions.value("Orizzontale"));
        actions.value("Verticale")->setChecked(true);
        actions.value("Worked")->setChecked(key == "Worked" && before);
        auto* qsl = new QCheckBox(QStringLiteral("Qsl"));
        qsl->setChecked(key == "Qsl" && before);
        window.setCentralWidget(qsl);
        QStringList commands;
        for (QAction* a : actions)
            ui::connectGuarded(a, &QAction::triggered, &window, [&commands, a](bool checked) {
                commands << a->objectName() + (checked ? " on" : " off");
            });
        window.show();
        QAbstractButton* target = key == "Qsl"
                                      ? static_cast<QAbstractButton*>(qsl)
                                      : qobject_cast<QAbstractButton*>(bar->widgetForAction(actions.value(key)));
        QVERIFY(target);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(target);
        QVERIFY(accessible && accessible->actionInterface());
        QVERIFY(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        bool during = !after;  // the key right after the toggle
        const auto toggle = [&] {
            accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            during = target->isChecked();
        };
        StepWhileUp messages(toggle);
        QWidget modal(nullptr, Qt::Dialog);
        if (under == "modal") {
            ui::setModalHandler([&](QWidget*) { toggle(); });
            ui::showModal(&modal);
            ui::setModalHandler({});
        } else if (under == "message") {
            ui::setMessageService(&messages);
            ui::msgBox(QStringLiteral("?"));
            ui::setMessageService(nullptr);
        } else {
            toggle();
        }
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(commands, ran);
        QCOMPARE(during, after);
        QCOMPARE(target->isChecked(), after);
        QCOMPARE(accessible->state().checked, after);
        if (QAction* action = actions.value(key)) QCOMPARE(action->isChecked(), after);
        // A group keeps one key down.
        if (key == "Orizzontale" || key == "Verticale") {
            const QString other = key == "Orizzontale" ? "Verticale" : "Orizzontale";
            QCOMPARE(actions.value(other)->isChecked(), !after);
            QCOMPARE(qobject_cast<QAbstractButton*>(bar->widgetForAction(actions.value(other)))->isChecked(), !after);
        }
    }

    // A menu bar item without a drop-down whose command opens a message or a
    // modal window (by its key or a click) lets go of its highlight as the
    // run begins: it no longer says it has the focus. The bar works on after
    // the run, and the keys go back to the field that had them.
    void menuBarLetsGoUnderAModalRun_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<bool>("click");
        for (const char* run : {"message", "modal"})
            for (bool click : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(run, click ? "click" : "Alt+N"))) << run << click;
    }
    void menuBarLetsGoUnderAModalRun()
    {
        QFETCH(QString, run);
        QFETCH(bool, click);
        QMainWindow window;
        auto* call = new QLineEdit;
        window.setCentralWidget(call);
        QAction* utility = window.menuBar()->addMenu(QStringLiteral("&Utility"))->menuAction();
        utility->menu()->addAction(QStringLiteral("&Load Desktop"));
        QAction* item = window.menuBar()->addAction(QStringLiteral("&Nuovo"));
        QWidget modal(nullptr, Qt::Dialog);
        int runs = 0;
        QAction* highlighted = nullptr;
        bool focused = true;
        QAccessibleInterface* shownItem =
            QAccessible::queryAccessibleInterface(window.menuBar())->child(window.menuBar()->actions().indexOf(item));
        QVERIFY(shownItem);
        const auto seen = [&] {
            ++runs;
            highlighted = window.menuBar()->activeAction();
            focused = shownItem->state().focused;
        };
        StepWhileUp messages(seen);
        ui::setMessageService(&messages);
        ui::setModalHandler([&](QWidget*) { seen(); });
        ui::connectGuarded(item, &QAction::triggered, &window, [&] {
            if (run == "message") ui::msgBox(QStringLiteral("?"));
            else ui::showModal(&modal);
        });
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        call->setFocus();
        if (click)
            QTest::mouseClick(window.menuBar(), Qt::LeftButton, {}, window.menuBar()->actionGeometry(item).center());
        else test::menuKeys(QStringLiteral("n"), false);
        QCOMPARE(runs, 1);
        QCOMPARE(highlighted, nullptr);
        QVERIFY(!focused);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_COMPARE(QApplication::focusWidget(), call);
        // The pointer moved from the item to a menu's title drops nothing
        // without a click (a window system that tells the pointer's moves).
        const QRect from = window.menuBar()->actionGeometry(item), to = window.menuBar()->actionGeometry(utility);
        for (int x = from.center().x(); x > to.center().x(); x -= 5)
            QTest::mouseMove(window.menuBar(), QPoint(x, from.center().y()));
        QTest::qWait(100);
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        test::menuKeys(QStringLiteral("n"), false);
        QCOMPARE(runs, 2);
        ui::setModalHandler({});
        ui::setMessageService(nullptr);
    }

    // Enter on a grid runs its handler guarded: the error is reported there
    // and goes no further.
    void onEnterRunsGuarded()
    {
        QStringList reported;
        reportInto(reported);
        QListWidget list;
        list.addItems({"a", "b"});
        list.setCurrentRow(1);
        int opened = -1;
        ui::onEnter(&list, [&](const QModelIndex& i) {
            opened = i.row();
            throw std::runtime_error("open");
        });
        QTest::keyClick(&list, Qt::Key_Return);
        QCOMPARE(opened, 1);
        QCOMPARE(reported, QStringList{"open"});
        ui::setErrorReporter({});
    }

    // An error a handler lets out is caught by GuardedApplication::notify,
    // which gives it, with the receiver and the event, to the escaped-error
    // handler, or else reports it; the event counts as not handled. The tests'
    // handler fails the running test.
    void escapedErrorReachesTheNet()
    {
        Thrower thrower;
        thrower.setObjectName("thrower");
        QEvent user(QEvent::User);
        const QRegularExpression logged("an error reached the event loop \\(Thrower, event 1000\\)");

        QByteArray text;
        ui::GuardedApplication::setEscapedErrorHandler([&](QObject* receiver, QEvent* event, std::exception_ptr error) {
            text = test::escapedErrorText(receiver, event, error);
        });
        QTest::ignoreMessage(QtCriticalMsg, logged);
        QVERIFY(!QCoreApplication::sendEvent(&thrower, &user));
        QCOMPARE(text,
                 QByteArray("An error reached the event loop: escaped (receiver Thrower \"thrower\", event User)"));

        QStringList reported;
        reportInto(reported);
        ui::GuardedApplication::setEscapedErrorHandler({});
        QTest::ignoreMessage(QtCriticalMsg, logged);
        QVERIFY(!QCoreApplication::sendEvent(&thrower, &user));
        QCOMPARE(reported, QStringList{"escaped"});
        ui::setErrorReporter({});

        test::failOnEscapedErrors();
        QTest::ignoreMessage(QtCriticalMsg, logged);
        QEXPECT_FAIL("", "an error that reaches the event loop fails the test", Continue);
        QCoreApplication::sendEvent(&thrower, &user);
        QVERIFY(text.contains("thrower"));  // an expected pass: the failure above was taken
    }

    void failureGoesToTheHandler()
    {
        QList<diag::Failure> got;
        diag::setFailureHandler([&](const diag::Failure& f) { got << f; });
        ui::ScriptedMessages messages;
        QTest::ignoreMessage(QtWarningMsg, "Collegamento interrotto - Connection refused");
        diag::reportFailure(lcLinks(), "Collegamento interrotto", "Connection refused");
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].category, QString("vesk.links"));
        QCOMPARE(got[0].what, QString("Collegamento interrotto"));
        QCOMPARE(got[0].detail, QString("Connection refused"));
        QVERIFY(messages.shown.isEmpty());
    }

    // A burst of changes paints once at its start and once per interval.
    void repaintPacer()
    {
        QWidget window;
        window.resize(80, 60);
        Painted& w = *new Painted;
        w.setParent(&window);
        w.setGeometry(10, 10, 60, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        ui::RepaintPacer pacer(&w, 80);
        const int before = w.paints;
        auto change = [&] {
            w.update();
            pacer.changed();
            QCoreApplication::processEvents();
        };
        change();
        QCOMPARE(w.paints, before + 1);
        QVERIFY(!pacer.held());
        for (int i = 0; i < 20; ++i) change();
        QCOMPARE(w.paints, before + 1);
        QVERIFY(pacer.held());
        QTRY_VERIFY(!pacer.held());
        QTRY_COMPARE(w.paints, before + 2);
        QVERIFY(w.updatesEnabled());
        // Quiet again after an interval without changes: the next change paints at once.
        QTRY_VERIFY(pacer.quiet());
        const int quiet = w.paints;
        change();
        QCOMPARE(w.paints, quiet + 1);
    }

    void failureWithoutHandlerIsShown_data()
    {
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("shown");
        QTest::newRow("with detail") << "disk full"
                                     << "File non scritto\ndisk full";
        QTest::newRow("without detail") << ""
                                        << "File non scritto";
    }
    void failureWithoutHandlerIsShown()
    {
        QFETCH(QString, detail);
        QFETCH(QString, shown);
        ui::ScriptedMessages messages;
        QTest::ignoreMessage(QtWarningMsg, qPrintable("File non scritto - " + detail));
        diag::reportFailure(lcPrint(), "File non scritto", detail);
        QCOMPARE(messages.texts(), QStringList{shown});
        QCOMPARE(messages.shown[0].icon, ui::Icon::Exclamation);
    }
};

VESK_TEST_MAIN(TestUi)
#include "tst_ui.moc"
