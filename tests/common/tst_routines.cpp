// Shared routines: blanks, field text, dates, settings, placement, fillers, keys, lists.
#include "common/MapRequest.h"
#include "common/Placement.h"
#include "common/Routines.h"
#include "common/SharedState.h"
#include "platform/clock/Clock.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Messages.h"
#include "platform/ui/StatusHints.h"
#include "platform/ui/Triggers.h"
#include "support/Fixture.h"
#include "support/TestMain.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>

using namespace vesk;

namespace {

// Gathers each row's text in row order, so a whole fill can be checked against one expected list;
// an empty widget gives an empty list.
QStringList entries(QListWidget& l)
{
    QStringList out;
    for (int i = 0; i < l.count(); ++i) out << l.item(i)->text();
    return out;
}

}  // namespace

// Qt Test runs init before each test function and cleanup after it, so every function starts from
// a fresh folder, freshly seeded tables and an Italian locale.
class TestRoutines : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempProgramFolder> folder;

private slots:
    // Rows are inserted out of their expected order, so the fillers' checks show that each list is
    // sorted rather than returned as stored.
    void init()
    {
        // The Italian locale gives the decimal comma and day/month/year dates that fieldText
        // expects, such as "144,3".
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        folder = std::make_unique<test::TempProgramFolder>(test::TempProgramFolder::EmptyTables);
        MainDatabase = folder->openDb();
        // There are two IOTA notes and one SOTA note, so a list of note types must fold the
        // duplicate IOTA into one entry.
        MainDatabase->execute(
            "INSERT INTO NoteHelp (TipoNota,Nota) VALUES ('IOTA','EU-001'),('SOTA','I/LO-001'),('IOTA','EU-002');"
            "",
            true);
        // The doubled quote stores the code O'K, which checks that FillProvincie quotes its
        // argument. The 'IS' row checks that a search for 'I' is an exact match and not a prefix
        // match.
        MainDatabase->execute(
            "INSERT INTO Provincie (Country,Provincia,Descrizione) VALUES ('I','MI','Milano'),"
            "('I','RM','Roma'),('IS','CA','Cagliari'),('O''K','X','Quote')",
            true);
        MainDatabase->execute(
            "INSERT INTO Country (Country,Descrizione) VALUES ('IS','Sardegna'),('I','Italia'),('DL','Germania')",
            true);
        // The band names carry leading blanks. By text, "  2 m" would sort first, so the expected
        // order " 20 m", "  2 m", " 70cm" shows the sort is by Frequenza (14.2, 144.3, 432.2).
        MainDatabase->execute(
            "INSERT INTO UserRTX (Banda,Frequenza) VALUES (' 70cm',432.2),('  2 m',144.3),(' 20 m',14.2)", true);
        // CW has code 2 and SSB has code 1, so the expected order SSB, CW shows sorting by Codice.
        // Propagazione on the next line works the same way.
        MainDatabase->execute("INSERT INTO Modi (Codice,Modo) VALUES (2,'CW'),(1,'SSB')", true);
        MainDatabase->execute("INSERT INTO Propagazione (Codice,Propagazione) VALUES (1,'TEP'),(0,'F2')", true);
        // The shared Country table is opened on its primary key. mapRequests later clears that
        // index to show that the lookup does not depend on it.
        CountryTable = MainDatabase->openTable("Country");
        CountryTable->setIndex("PrimaryKey");
    }
    // Shared state is reset before the folder that init opened the database from is removed. Then
    // the default locale goes back to C, so no later test inherits Italian formatting.
    void cleanup()
    {
        resetSharedState();
        folder.reset();
        QLocale::setDefault(QLocale::c());
    }

    // Only an empty string or one made only of spaces counts as blank. A single letter among
    // spaces does not.
    void isBlank_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("blank");
        QTest::newRow("three blanks") << "   " << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("letter between blanks") << " a " << false;
    }
    void isBlank()
    {
        QFETCH(QString, text);
        QFETCH(bool, blank);
        QCOMPARE(IsBlank(text), blank);
    }

    // A null value gives empty text and a boolean gives "True". A date at midnight prints as a
    // two-digit-year date only, and any other time is appended as hh:mm:ss.
    void fieldText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("null") << QVariant() << "";
        QTest::newRow("text") << QVariant("IK2ABC") << "IK2ABC";
        QTest::newRow("whole") << QVariant(qlonglong(1200)) << "1200";
        QTest::newRow("decimal in the regional form") << QVariant(144.3) << "144,3";
        // No thousands separators are added: 1296200.5 becomes "1296200,5", not "1.296.200,5".
        QTest::newRow("large decimal") << QVariant(1296200.5) << "1296200,5";
        QTest::newRow("yes") << QVariant(true) << "True";
        QTest::newRow("date") << QVariant(QDateTime(QDate(2024, 5, 1), QTime(0, 0))) << "01/05/24";
        QTest::newRow("date and time") << QVariant(QDateTime(QDate(2024, 5, 1), QTime(10, 20, 5)))
                                       << "01/05/24 10:20:05";
    }
    void fieldText()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(FieldText(value), text);
    }

    // Only a real calendar date in day/month/year form passes. The masked empty input "__/__/____"
    // fails like any other bad date.
    void checkDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("day/month/year") << "01/05/2024" << true;
        QTest::newRow("31 February") << "31/02/2024" << false;
        QTest::newRow("masked empty") << "__/__/____" << false;
    }
    // ScriptedMessages records the messages the routine would show. A valid date shows none, and
    // an invalid one shows a single critical "Data errata" box titled Vesk.
    void checkDate()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        ui::ScriptedMessages msgs;
        QCOMPARE(CheckDate(text), ok);
        QCOMPARE(msgs.texts(), ok ? QStringList{} : QStringList{"Data errata"});
        if (!ok) {
            QCOMPARE(msgs.shown.front().icon, ui::Icon::Critical);
            QCOMPARE(msgs.shown.front().title, QString("Vesk"));
        }
    }

    void getSettingNum_data()
    {
        QTest::addColumn<QString>("stored");  // "<none>" = missing
        QTest::addColumn<QString>("number");
        QTest::newRow("missing") << "<none>"
                                 << "0";
        QTest::newRow("leading blank") << " 350"
                                       << "350";
        QTest::newRow("half to even down") << "2.5"
                                           << "2";
        QTest::newRow("half to even up") << "3.5"
                                         << "4";
        QTest::newRow("not a number") << "abc"
                                      << "0";
        QTest::newRow("number then text") << "12mm"
                                          << "12";
        QTest::newRow("negative") << "-7"
                                  << "-7";
    }
    void getSettingNum()
    {
        QFETCH(QString, stored);
        QFETCH(QString, number);
        if (stored != "<none>") settings::save("StampaQsl", "AltezzaEtichette", stored);
        QCOMPARE(GetSettingNum("StampaQsl", "AltezzaEtichette"), number);
    }

    // Saving writes the frame corner and size scaled by a fixed factor. Loading puts a saved frame
    // back onto the screen.
    void placement()
    {
        QWidget w;
        w.setGeometry(100, 80, 400, 300);
        // With nothing stored under the key, LoadWindowPos leaves the designed geometry unchanged.
        LoadWindowPos(&w, "OldQso");  // nothing stored: stays as designed
        QCOMPARE(w.geometry(), QRect(100, 80, 400, 300));
        w.move(-4, 20);
        SaveWindowPos(&w, "OldQso");
        // Per these expectations, stored numbers are fifteen times the pixel values (-4 → -60, 20
        // → 300, 400 → 6000). A non-negative number carries a leading blank and a negative one a
        // minus sign.
        QCOMPARE(settings::get("OldQso", "X"), QString("-60"));
        QCOMPARE(settings::get("OldQso", "Y"), QString(" 300"));
        QCOMPARE(settings::get("OldQso", "W"), QString(" 6000"));
        // Read back onto the screen: the frame may not stand off its left edge.
        QWidget other;
        // The stored x of -4 would leave the frame off the left edge, so it is pulled to 0, while
        // y and the 400x300 size are kept.
        LoadWindowPos(&other, "OldQso");
        QCOMPARE(other.pos(), QPoint(0, 20));
        QCOMPARE(other.size(), QSize(400, 300));
        // Only the normal state is written.
        for (Qt::WindowState state : {Qt::WindowMaximized, Qt::WindowMinimized}) {
            QWidget s;
            s.setGeometry(50, 50, 200, 100);
            s.setWindowState(state);
            // This check makes sure the state really took, so the unchanged "-60" proves that
            // saving was skipped and not that the window stayed normal.
            QVERIFY(s.isMaximized() || s.isMinimized());
            SaveWindowPos(&s, "OldQso");
            QCOMPARE(settings::get("OldQso", "X"), QString("-60"));
        }
    }

    // The first place of a window with no kept placement.
    void cascade_data()
    {
        // Each row gives the free area, the first place (origin), an optional place of the window
        // opened before, the frame size and the expected top-left corner.
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("origin");
        QTest::addColumn<bool>("hasPrevious");
        QTest::addColumn<QPoint>("previous");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QPoint>("at");
        const QRect screen(0, 0, 1000, 700);
        const int step = placement::kCascadeStep;
        QTest::newRow("first") << screen << QPoint(10, 40) << false << QPoint() << QSize(300, 200) << QPoint(10, 40);
        // The next window steps one cascade step right and down from the window before it, not
        // from the origin. The row after this one shows the same from a window that has been
        // moved.
        QTest::newRow("next") << screen << QPoint(10, 40) << true << QPoint(10, 40) << QSize(300, 200)
                              << QPoint(10 + step, 40 + step);
        QTest::newRow("next to one moved since") << screen << QPoint(10, 40) << true << QPoint(400, 300)
                                                 << QSize(300, 200) << QPoint(400 + step, 300 + step);
        // Stepping from here gives y = 700 - 200 + 1 = 501, and 501 + 200 = 701 passes the 700
        // bottom by one pixel. So the cascade starts again at the origin.
        QTest::newRow("past the bottom: again from the top")
            << screen << QPoint(10, 40) << true << QPoint(10, 700 - 200 - step + 1) << QSize(300, 200)
            << QPoint(10, 40);
        // Likewise, x would be 701, and 701 + 300 = 1001 passes the 1000 right edge, so placement
        // returns to the origin.
        QTest::newRow("past the right edge: again from the top")
            << screen << QPoint(10, 40) << true << QPoint(1000 - 300 - step + 1, 100) << QSize(300, 200)
            << QPoint(10, 40);
        // A 980-wide frame cannot take a whole step to the right, so x stops at 1000 - 980 = 20
        // while y still steps down.
        QTest::newRow("no room for a whole step from the first place")
            << screen << QPoint(10, 40) << true << QPoint(10, 40) << QSize(980, 400) << QPoint(20, 40 + step);
        // From (12,42), x is again held at 20, and y steps from 42 instead of restarting at the
        // origin.
        QTest::newRow("no room, the one before a frame's width off the first place")
            << screen << QPoint(10, 40) << true << QPoint(12, 42) << QSize(980, 400) << QPoint(20, 42 + step);
        // With no window before it, the origin itself is pulled left: 900 + 300 > 1000, so x
        // becomes 1000 - 300 = 700.
        QTest::newRow("origin near the right edge")
            << screen << QPoint(900, 40) << false << QPoint() << QSize(300, 200) << QPoint(700, 40);
        // A frame larger than the area goes to the area's top-left corner. The check below bounds
        // its size to the area before testing containment.
        QTest::newRow("larger than the screen")
            << screen << QPoint(10, 40) << false << QPoint() << QSize(1200, 900) << QPoint(0, 0);
        // An origin above the free area's top (10 < 30) is pushed down to the area's top, y = 30.
        QTest::newRow("panel above the free area")
            << QRect(0, 30, 1000, 670) << QPoint(0, 10) << false << QPoint() << QSize(300, 200) << QPoint(0, 30);
        // Coordinates are absolute, so a free area starting at x = 1000 cascades from the previous
        // window on that screen in the same way.
        QTest::newRow("second screen") << QRect(1000, 0, 800, 600) << QPoint(1100, 40) << true << QPoint(1100, 40)
                                       << QSize(300, 200) << QPoint(1100 + step, 40 + step);
    }
    void cascade()
    {
        QFETCH(QRect, available);
        QFETCH(QPoint, origin);
        QFETCH(bool, hasPrevious);
        QFETCH(QPoint, previous);
        QFETCH(QSize, frame);
        QFETCH(QPoint, at);
        const QPoint got =
            placement::cascade(available, origin, hasPrevious ? std::optional(previous) : std::nullopt, frame);
        QCOMPARE(got, at);
        // Whatever the row, the resulting frame, cut to the area's size when larger, lies wholly
        // inside the free area.
        QVERIFY(available.contains(QRect(got, frame.boundedTo(available.size()))));
    }

    // The one rule of every window's place, on two screens side by side
    // (the second one shorter): wholly on the screen that holds most of the
    // frame, or the nearest; moved, and made smaller only where larger.
    void onScreen_data()
    {
        // The screens are 0..1000 x 0..700 and 1000..1800 x 0..600. In the row after this one, 595
        // + 420 = 1015 passes 700, so y becomes 700 - 420 = 280.
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("shown");
        QTest::newRow("inside") << QRect(100, 100, 400, 300) << QRect(100, 100, 400, 300);
        QTest::newRow("off the bottom") << QRect(100, 595, 292, 420) << QRect(100, 280, 292, 420);
        // The frame ends at 2000 and the second screen at 1800, so x becomes 1800 - 400 = 1400.
        QTest::newRow("off the right of the second screen") << QRect(1600, 100, 400, 300) << QRect(1400, 100, 400, 300);
        QTest::newRow("partly off the left edge") << QRect(-60, 20, 400, 300) << QRect(0, 20, 400, 300);
        QTest::newRow("above") << QRect(100, -400, 400, 300) << QRect(100, 0, 400, 300);
        QTest::newRow("far left") << QRect(-3000, 100, 400, 300) << QRect(0, 100, 400, 300);
        // The frame is moved to the nearest screen, the first, and cut to its 1000x700. The next
        // row cuts only the height, 650 to the second screen's 600, and keeps the width.
        QTest::newRow("larger than its screen") << QRect(-5000, 0, 1200, 900) << QRect(0, 0, 1000, 700);
        QTest::newRow("taller than the second screen only") << QRect(1100, 50, 400, 650) << QRect(1100, 0, 400, 600);
        // The span 900..1300 has 100 pixels on the first screen and 300 on the second, so the
        // frame moves to the second screen at x = 1000. The next row is the mirror case: 300 on
        // the first, so x = 1000 - 400 = 600.
        QTest::newRow("across both, most on the second") << QRect(900, 100, 400, 300) << QRect(1000, 100, 400, 300);
        QTest::newRow("across both, most on the first") << QRect(700, 100, 400, 300) << QRect(600, 100, 400, 300);
        QTest::newRow("below the second screen") << QRect(1200, 650, 400, 300) << QRect(1200, 300, 400, 300);
        // x = 2500 lies beyond both screens, and the nearest is the second, so the frame is held
        // at its right edge, 1400.
        QTest::newRow("a screen taken away") << QRect(2500, 100, 400, 300) << QRect(1400, 100, 400, 300);
    }
    void onScreen()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, shown);
        const QList<QRect> screens{QRect(0, 0, 1000, 700), QRect(1000, 0, 800, 600)};
        QCOMPARE(placement::onScreen(frame, screens), shown);
        // With no screens known, the frame is returned unchanged.
        QCOMPARE(placement::onScreen(frame, {}), frame);
    }

    // A kept placement through LoadWindowPos on this screen, rows as frames
    // against its free area: the window opens wholly on it, its size kept
    // unless larger.
    void keptPlacementOnTheScreen_data()
    {
        QTest::addColumn<QRect>("kept");
        QTest::addColumn<QRect>("shown");
        // The rows use the real primary screen's free area, so the expected frames follow whatever
        // screen the test runs on.
        const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint o = a.topLeft();
        QTest::newRow("inside") << QRect(o + QPoint(100, 80), QSize(300, 200))
                                << QRect(o + QPoint(100, 80), QSize(300, 200));
        // QRect's bottom() is inclusive: a 200-high frame with its top at bottom() - 199 ends
        // exactly on bottom(). The kept frame, with its top at bottom() - 99, overflows by 100.
        QTest::newRow("off the bottom") << QRect(a.left() + 100, a.bottom() - 99, 300, 200)
                                        << QRect(a.left() + 100, a.bottom() - 199, 300, 200);
        QTest::newRow("off the right") << QRect(a.right() - 99, a.top() + 80, 300, 200)
                                       << QRect(a.right() - 299, a.top() + 80, 300, 200);
        QTest::newRow("off the bottom right")
            << QRect(a.right() - 99, a.bottom() - 99, 300, 200) << QRect(a.right() - 299, a.bottom() - 199, 300, 200);
        QTest::newRow("off the left") << QRect(a.left() - 60, a.top() + 80, 300, 200)
                                      << QRect(a.left(), a.top() + 80, 300, 200);
        QTest::newRow("above") << QRect(a.left() + 100, a.top() - 50, 300, 200)
                               << QRect(a.left() + 100, a.top(), 300, 200);
        QTest::newRow("larger than the screen") << QRect(o + QPoint(10, 10), a.size() + QSize(200, 100)) << a;
    }
    void keptPlacementOnTheScreen()
    {
        QFETCH(QRect, kept);
        QFETCH(QRect, shown);
        QWidget main;  // its decorations are the guess for windows not shown yet
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // LoadWindowPos reads the main window's decorations from this global. It is cleared again
        // at the end of the function.
        MainWindow = &main;
        // Kept as SaveWindowPos keeps it: the frame's corner, the client's size.
        const QRect f = main.frameGeometry(), g = main.geometry();
        // The stored width and height are the client's size: the kept frame size minus the main
        // window's frame-to-client difference. The loop below stores each value scaled by
        // kTwipsPerPixel.
        const QSize client = kept.size() - (f.size() - g.size());
        for (const auto& [key, value] :
             {std::pair{"X", kept.x()}, {"Y", kept.y()}, {"W", client.width()}, {"H", client.height()}})
            settings::save("Hrd", key, QString::number(value * kTwipsPerPixel));
        QWidget w;
        LoadWindowPos(&w, "Hrd");
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // QTRY_COMPARE retries until its timeout, because the window system may settle the frame
        // after the window is exposed.
        QTRY_COMPARE(w.frameGeometry(), shown);
        MainWindow = nullptr;
    }

    // Loaded, shown and saved again, twice over, as Load Desktop and Save
    // Desktop do: a kept placement on the screen comes back where it was,
    // the frame's corner at X and Y, and so does the size once the window
    // has its own. Under a window manager, a window whose layout grows it as
    // it is shown was put there by its client area, a title bar lower at
    // each turn.
    void placementComesBack_data()
    {
        QTest::addColumn<QPoint>("at");  // from the free area's top-left corner
        // A growing window gets an inner widget with a 360x260 minimum, so its layout enlarges the
        // stored 300x200 as it is shown.
        QTest::addColumn<bool>("grows");
        QTest::addColumn<Qt::WindowType>("type");
        QTest::newRow("inside") << QPoint(300, 400) << false << Qt::Window;
        QTest::newRow("near the top") << QPoint(100, 39) << false << Qt::Window;
        QTest::newRow("top-left corner") << QPoint(0, 0) << false << Qt::Window;
        QTest::newRow("grown as it is shown") << QPoint(300, 400) << true << Qt::Window;
        QTest::newRow("grown, near the top") << QPoint(100, 39) << true << Qt::Window;
        QTest::newRow("dialog grown as it is shown") << QPoint(100, 200) << true << Qt::Dialog;
    }
    void placementComesBack()
    {
        QFETCH(QPoint, at);
        QFETCH(bool, grows);
        QFETCH(Qt::WindowType, type);
        QWidget main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        MainWindow = &main;
        const QRect area = main.screen()->availableGeometry();
        const QPoint place = area.topLeft() + at;
        // The helper trims the leading blank and divides by kTwipsPerPixel to read a stored value
        // back in pixels.
        auto kept = [](const char* key) { return settings::get("OldQso", key).trimmed().toInt() / kTwipsPerPixel; };
        settings::save("OldQso", "X", QString::number(place.x() * kTwipsPerPixel));
        settings::save("OldQso", "Y", QString::number(place.y() * kTwipsPerPixel));
        settings::save("OldQso", "W", QString::number(300 * kTwipsPerPixel));
        settings::save("OldQso", "H", QString::number(200 * kTwipsPerPixel));
        QSize size;
        // There are two load-show-save turns. The second must place the window where the first did
        // and keep the size the first one saved.
        for (int turn = 0; turn < 2; ++turn) {
            QWidget w(nullptr, type);
            if (grows) {
                auto* inner = new QWidget;
                inner->setMinimumSize(360, 260);
                (new QVBoxLayout(&w))->addWidget(inner);
            }
            LoadWindowPos(&w, "OldQso");
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            // For a top-level widget, pos() is the frame's corner, so this checks that X and Y
            // name the frame's top-left corner.
            QTRY_COMPARE(w.pos(), place);
            QVERIFY(area.contains(w.frameGeometry()));
            SaveWindowPos(&w, "OldQso");
            QCOMPARE(QPoint(kept("X"), kept("Y")), place);
            // W and H hold the client size, not the frame size, so a window that grew saves its
            // grown size.
            QCOMPARE(QSize(kept("W"), kept("H")), w.size());
            if (turn > 0) QCOMPARE(w.size(), size);
            size = w.size();
        }
        MainWindow = nullptr;
    }

    // Decorations guessed too small (a main window without any): the real
    // frame, known once the window is on the screen, is brought onto it.
    void realFrameBroughtOntoTheScreen()
    {
        QWidget main;
        main.setWindowFlag(Qt::FramelessWindowHint);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QCOMPARE(main.frameGeometry(), main.geometry());
        MainWindow = &main;
        const QRect area = main.screen()->availableGeometry();
        settings::save("Hrd", "X", QString::number(100 * kTwipsPerPixel));
        settings::save("Hrd", "Y", QString::number((area.bottom() - 50) * kTwipsPerPixel));
        QWidget w;
        w.resize(300, 200);
        LoadWindowPos(&w, "Hrd");
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // This makes sure the test window really has decorations, without which nothing would need
        // correcting.
        QVERIFY(w.frameGeometry() != w.geometry());
        QTRY_VERIFY2(area.contains(w.frameGeometry()), qPrintable(QDebug::toString(w.frameGeometry())));
        // The real frame is moved up until its bottom lies on the area's bottom, and the 300x200
        // client size is kept.
        QCOMPARE(w.frameGeometry().bottom(), area.bottom());
        QCOMPARE(w.size(), QSize(300, 200));
        MainWindow = nullptr;
    }

    // LoadWindowPos on this screen: a window with no kept placement opens
    // below the main window's menu bar, the next one cascaded from it, and
    // one opened after both closed at the top again; a kept placement off
    // the screen comes back onto it.
    void placementOnTheScreen()
    {
        QMainWindow main;
        main.menuBar()->addMenu(QStringLiteral("&File"));
        main.setGeometry(20, 10, 600, 400);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        MainWindow = &main;
        // Below the menu bar, with room for a title bar like the main window's.
        const int below = main.menuBar()->mapToGlobal(QPoint(0, main.menuBar()->height())).y() +
                          (main.geometry().top() - main.frameGeometry().top());
        QVERIFY(below > main.y());
        const QRect area = main.screen()->availableGeometry();

        QWidget a, b;
        a.resize(300, 200);
        b.resize(300, 200);
        // "Log" and "Hrd" have nothing stored. The first window opens at the main window's x below
        // the menu bar, and the second is cascaded at least one step right and down.
        LoadWindowPos(&a, "Log");
        a.show();
        LoadWindowPos(&b, "Hrd");
        b.show();
        QCOMPARE(a.pos(), QPoint(main.x(), below));
        QVERIFY(b.x() >= a.x() + placement::kCascadeStep && b.y() >= a.y() + placement::kCascadeStep);
        QCOMPARE(b.size(), QSize(300, 200));
        // Once both are closed, no earlier window is left to cascade from, so the next one opens
        // at the first place again.
        b.close();
        a.close();
        QWidget c;
        c.resize(300, 200);
        LoadWindowPos(&c, "HrdMode");
        QCOMPARE(c.pos(), QPoint(main.x(), below));

        // This stores a place far beyond the bottom right. Loading it brings the window wholly
        // into the free area and keeps its 300x200 size.
        settings::save("HrdMode", "X", QString::number((area.right() + 2000) * kTwipsPerPixel));
        settings::save("HrdMode", "Y", QString::number((area.bottom() + 500) * kTwipsPerPixel));
        QWidget d;
        d.resize(300, 200);
        LoadWindowPos(&d, "HrdMode");
        QCOMPARE(d.size(), QSize(300, 200));
        QVERIFY(area.contains(d.geometry()));
        MainWindow = nullptr;
    }

    // Each list fill replaces the earlier contents, since only the new entries appear each time.
    // The combo fills append instead.
    void fillers()
    {
        QListWidget l;
        FillBande(&l);
        QCOMPARE(entries(l), (QStringList{" 20 m", "  2 m", " 70cm"}));
        FillModi(&l);
        QCOMPARE(entries(l), (QStringList{"SSB", "CW"}));
        FillPropagazione(&l);
        QCOMPARE(entries(l), (QStringList{"F2", "TEP"}));
        FillCountry(&l);
        // Codes are left-aligned in a six-character column, "DL" plus four blanks. Provinces use a
        // four-character column, and note types use six, with the note text after them when
        // listing all notes.
        QCOMPARE(entries(l), (QStringList{"DL    Germania", "I     Italia", "IS    Sardegna"}));
        // The country argument is trimmed and matched exactly, so " I " lists MI and RM but not
        // Cagliari, whose country is IS.
        FillProvincie(&l, " I ");
        QCOMPARE(entries(l), (QStringList{"MI  Milano", "RM  Roma"}));
        FillProvincie(&l, "O'K");
        QCOMPARE(entries(l), (QStringList{"X   Quote"}));
        FillNote(&l, NoteList::Types);
        QCOMPARE(entries(l), (QStringList{"IOTA  ", "SOTA  "}));
        FillNote(&l, NoteList::OfType, "IOTA");
        QCOMPARE(entries(l), (QStringList{"EU-001", "EU-002"}));
        FillNote(&l, NoteList::All);
        QCOMPARE(l.count(), 3);
        QVERIFY(entries(l).contains("SOTA  I/LO-001"));
        // A quote inside the note type gives an empty list rather than an error.
        FillNote(&l, NoteList::OfType, "x'y");
        QCOMPARE(l.count(), 0);
        QComboBox c;
        FillBaud(&c);
        FillBaud(&c);  // appends
        // Each FillBaud call adds six rates, the first being 300. Two calls make 12, and the
        // second batch starts at index 6. FillPorte then appends COM1 at index 12, so COM4 is at
        // index 15.
        QCOMPARE(c.count(), 12);
        QCOMPARE(c.itemText(6), QString("300"));
        FillPorte(&c);
        QCOMPARE(c.itemText(15), QString("COM4"));
    }

    void selectListItem()
    {
        QListWidget l;
        l.addItems({"IS0  Sardegna", "I    Italia", "DL   Germania"});
        // The width argument sets how much of the row's start is compared. "I" selects row 1 and
        // not row 0, whose text also starts with I, and a miss clears the current row to -1.
        SelectListItem(&l, "I", 5);
        QCOMPARE(l.currentRow(), 1);
        SelectListItem(&l, "ZZ", 5);
        QCOMPARE(l.currentRow(), -1);
        SelectListItem(&l, "i", 5);  // case counts
        QCOMPARE(l.currentRow(), -1);

        QListWidget multi;
        // With Tag MULTI, each found item is added to the selection. A miss clears the current row
        // but leaves earlier selections in place.
        multi.setProperty("Tag", "MULTI");
        multi.setSelectionMode(QAbstractItemView::MultiSelection);
        multi.addItems({"SSB", "CW", "FM"});
        multi.setCurrentRow(2);
        SelectListItem(&multi, "SSB", 10);
        SelectListItem(&multi, "CW", 10);
        QVERIFY(multi.item(0)->isSelected() && multi.item(1)->isSelected());
        SelectListItem(&multi, "RTTY", 10);
        QCOMPARE(multi.currentRow(), -1);
        QVERIFY(multi.item(0)->isSelected());
    }

    // An expected 0 means the key is swallowed. Digit keys allow only digits and backspace,
    // numeric keys also allow minus, point and comma, and upper-casing also maps accented letters
    // (0xE8 → 0xC8).
    void keyRoutines_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("digit");
        QTest::addColumn<int>("numeric");
        QTest::addColumn<int>("upper");
        QTest::newRow("digit") << int('7') << int('7') << int('7') << int('7');
        QTest::newRow("letter") << int('a') << 0 << 0 << int('A');
        QTest::newRow("accented") << 0xE8 << 0 << 0 << 0xC8;
        QTest::newRow("backspace") << 8 << 8 << 8 << 8;
        QTest::newRow("minus") << int('-') << 0 << int('-') << int('-');
        QTest::newRow("point") << int('.') << 0 << int('.') << int('.');
        QTest::newRow("comma") << int(',') << 0 << int(',') << int(',');
        QTest::newRow("slash") << int('/') << 0 << 0 << int('/');
    }
    void keyRoutines()
    {
        QFETCH(int, key);
        QFETCH(int, digit);
        QFETCH(int, numeric);
        QFETCH(int, upper);
        int k = key;
        // The digit and numeric routines change the key through the reference, so k is reset from
        // key before each call.
        OnlyDigitKey(k);
        QCOMPARE(k, digit);
        k = key;
        NumericKey(k);
        QCOMPARE(k, numeric);
        QCOMPARE(UpperKey(key), upper);
    }

    void keyFiltersOnBoxes()
    {
        QLineEdit call, power, freq;
        InstallUpperKey(&call);
        InstallOnlyDigitKey(&power);
        InstallNumericKey(&freq);
        QTest::keyClicks(&call, "ik2abc/p");
        QTest::keyClicks(&power, "1a0w0");
        // The numeric filter judges each character alone: it drops 'x' but keeps a second
        // separator and a trailing minus, giving "144,3.5-".
        QTest::keyClicks(&freq, "144,3x.5-");
        QCOMPARE(call.text(), QString("IK2ABC/P"));
        QCOMPARE(power.text(), QString("100"));
        QCOMPARE(freq.text(), QString("144,3.5-"));
        // Backspace passes the digit filter, so editing still works and "100" becomes "10".
        QTest::keyClick(&power, Qt::Key_Backspace);
        QCOMPARE(power.text(), QString("10"));
    }

    void hintsAndTriggers()
    {
        QWidget window;
        QLineEdit box(&window);
        // The hint starts as "x", so the empty result after leaving shows that leaving actively
        // clears it.
        QString hint = "x";
        ui::StatusHints hints(&window, [&](const QString& h) { hint = h; });
        hints.add(&box, "Doppio Click per tabella country");
        QEvent enter(QEvent::Enter), leave(QEvent::Leave);
        QCoreApplication::sendEvent(&box, &enter);
        QCOMPARE(hint, QString("Doppio Click per tabella country"));
        QCoreApplication::sendEvent(&box, &leave);
        QCOMPARE(hint, QString());

        // changed fires only when the caption differs from the current one. Three calls with two
        // distinct texts give two signals.
        ui::TriggerLabel query;
        QSignalSpy spy(&query, &ui::TriggerLabel::changed);
        query.setCaption("14/12/2026 10:00:00");
        query.setCaption("14/12/2026 10:00:00");
        query.setCaption("14/12/2026 10:00:01");
        QCOMPARE(spy.count(), 2);
    }

    // A map request is the time of day written into the trigger: a country's
    // picture with its pointer, or a statistics picture with its word and
    // selection. The same text twice (a second request within the second) is
    // not handled.
    void mapRequests()
    {
        // Italy gets a picture and a fractional pointer. Germany gets a picture made only of
        // blanks, which must count as no picture.
        MainDatabase->execute(
            "UPDATE Country SET Mappa='it.jpg',Pointer_X=120,Pointer_Y=340.5 WHERE Country='I';"
            "UPDATE Country SET Mappa='  ',Pointer_X=1,Pointer_Y=2 WHERE Country='DL'",
            true);
        QLineEdit trigger;
        // The line edit is the shared trigger: each request writes text into it, and the spy
        // counts the changes.
        MapRequest = &trigger;
        QSignalSpy requests(&trigger, &QLineEdit::textChanged);
        // The clock is fixed at 12:34:56, so the trigger text is known. It is released at the end
        // of the function.
        clock::setFixed(QDateTime(QDate(2024, 5, 1), QTime(12, 34, 56)));
        CountryTable->setIndex("");  // another reader left it elsewhere

        // Only the code before the blanks is looked up. Pointer Y 340.5 rounds half to even, to
        // 340.
        QVERIFY(requestCountryMap("I    Italia"));
        QCOMPARE(trigger.text(), QString("12:34:56"));
        QCOMPARE(MapImage, QString("it.jpg"));
        QCOMPARE(MapPointerX, 120);
        QCOMPARE(MapPointerY, 340);  // half to even
        // A blank picture, an unknown or empty code: nothing is asked.
        for (const char* country : {"DL   Germania", "ZZ", ""}) QVERIFY(!requestCountryMap(country));
        QCOMPARE(requests.count(), 1);
        QCOMPARE(MapImage, QString("it.jpg"));
        // The same second gives the same text, so the trigger does not change and the count stays
        // 1, although the call still reports success.
        QVERIFY(requestCountryMap("I"));
        QCOMPARE(requests.count(), 1);

        // A statistics request writes its word before the time, resets the pointer and stores the
        // selection filter. Repeating it within the same second leaves the count at 2.
        requestStatisticsMap("wm.jpg", "SQUARE", "WHERE Locator<>''");
        QCOMPARE(trigger.text(), QString("SQUARE12:34:56"));
        QCOMPARE(MapImage, QString("wm.jpg"));
        QCOMPARE(MapPointerX, 0);
        QCOMPARE(SelectionFilter, QString("WHERE Locator<>''"));
        requestStatisticsMap("wm.jpg", "SQUARE", "WHERE Locator<>''");
        QCOMPARE(requests.count(), 2);

        // One second later the text becomes 12:34:57, so the request reaches the trigger again and
        // the count becomes 3.
        clock::advance(1);
        QVERIFY(requestCountryMap("I"));
        QCOMPARE(trigger.text(), QString("12:34:57"));
        QCOMPARE(requests.count(), 3);
        clock::clearFixed();
    }
};

VESK_TEST_MAIN(TestRoutines)
#include "tst_routines.moc"
