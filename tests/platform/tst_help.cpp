// The help file as the program ships it: every context the code asks for
// opens a page, every window that is built has a page under its title, and
// the links between pages lead to pages.
#include "app/Registrations.h"
#include "app/Vesk.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "data/SharedTables.h"
#include "log/LogSearchDialog.h"
#include "platform/help/Help.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowRegistry.h"
#include "stats/Awards.h"
#include "stats/StatSel.h"
#include "support/Fixture.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"

#include <QAccessible>
#include <QAction>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

using namespace vesk;

namespace {

QString shippedHtml()
{
    QFile f(QStringLiteral(VESK_HELP_FILE));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The help as the reader sees it, without its markup.
QString shippedText()
{
    QTextDocument doc;
    doc.setHtml(shippedHtml());
    return doc.toPlainText();
}

// A menu entry as shown, without its access-key mark.
QString shownText(const QAction* a) { return QString(a->text()).remove(u'&'); }

// Help contexts written in the sources: the constants the windows pass and
// numbers given to showHelp directly.
QSet<QString> contextsInSources()
{
    static const QRegularExpression constant(QStringLiteral(R"(kHelpContext\s*=\s*(\d+))"));
    static const QRegularExpression literal(QStringLiteral(R"(showHelp\s*\([^;]*?,\s*(\d+)\s*\))"));
    QSet<QString> found;
    QDirIterator it(QStringLiteral(VESK_SOURCE_DIR), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (const QRegularExpression* re : {&constant, &literal})
            for (auto m = re->globalMatch(text); m.hasNext();) found << m.next().captured(1);
    }
    return found;
}

}  // namespace

class TestHelp : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempProgramFolder> folder;
    std::unique_ptr<ui::ScriptedMessages> messages;
    RecordingHelp recorder;
    HelpContents help;

    static ui::WindowRegistry& registry() { return ui::WindowRegistry::instance(); }

private slots:
    void initTestCase()
    {
        help = helpContents(shippedHtml());
        QVERIFY2(!help.anchors.isEmpty(), VESK_HELP_FILE " missing or without pages");
    }

    void init()
    {
        folder = std::make_unique<test::TempProgramFolder>();
        messages = std::make_unique<ui::ScriptedMessages>();
        data::openSharedTables(folder->path());
        registerAll();
        recorder.shown.clear();
        HelpDialog = &recorder;
    }
    void cleanup()
    {
        registry().reset();
        resetSharedState();
        messages.reset();
        folder.reset();
    }

    void helpKeyOpensAPage_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("log") << kinds::Log;
        QTest::newRow("log search") << kinds::LogSearch;
    }
    void helpKeyOpensAPage()
    {
        QFETCH(QString, kind);
        QWidget* w = registry().shared(kind);
        QVERIFY(w);
        auto* key = w->findChild<QAction*>(QStringLiteral("cmHelp"));
        QVERIFY(key);
        key->trigger();
        QCOMPARE(recorder.shown.size(), 1);
        const QString context = QString::number(recorder.shown.first());
        QVERIFY2(help.anchors.contains(context), qPrintable("no page for context " + context));
        // The scan of the sources below sees this context too.
        QVERIFY(contextsInSources().contains(context));
    }

    void everyContextInTheSourcesHasAPage()
    {
        const QSet<QString> contexts = contextsInSources();
        QVERIFY(!contexts.isEmpty());
        for (const QString& c : contexts) QVERIFY2(help.anchors.contains(c), qPrintable("no page for context " + c));
    }

    // Kinds not built yet are not registered: their rows skip.
    void everyWindowHasItsPage_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString& k : {kinds::Log,
                                 kinds::Contest,
                                 kinds::FT736,
                                 kinds::Hrd,
                                 kinds::HrdMode,
                                 kinds::TNC,
                                 kinds::TNCtelnet,
                                 kinds::WWConv,
                                 kinds::OldQso,
                                 kinds::OldQsoLocator,
                                 kinds::StampaQsl,
                                 kinds::TabellaPrefissi,
                                 kinds::TabellaCountry,
                                 kinds::TabellaProvincie,
                                 kinds::TabellaNote,
                                 kinds::User,
                                 kinds::Help,
                                 kinds::LogSearch,
                                 kinds::StatSel,
                                 kinds::MappaSquare,
                                 kinds::SField,
                                 kinds::SSQuare,
                                 kinds::SPrefissi,
                                 kinds::SContinenti,
                                 kinds::SZone,
                                 kinds::SCountry,
                                 kinds::SProvincie,
                                 kinds::SNote})
            QTest::newRow(qPrintable(k)) << k;
    }
    void everyWindowHasItsPage()
    {
        QFETCH(QString, kind);
        if (!registry().hasKind(kind)) QSKIP("window not built");
        QWidget* w = registry().shared(kind);
        QVERIFY(w);
        // An award window's page is headed by its title without the counts.
        static const QRegularExpression counts(QStringLiteral(" - \\d+ confermat[ie] su \\d+$"));
        const QString title = QString(w->windowTitle()).remove(counts);
        QVERIFY2(help.headings.contains(title), qPrintable("no page headed " + title));
    }

    // Every item of the main window's menus, and every menu, is named in the help.
    void everyMenuItemIsNamed()
    {
        Vesk main;
        const QString text = shippedText();
        QStringList missing;
        for (QAction* a : main.menuBar()->actions()) {
            if (!a->isVisible()) continue;
            QList<QAction*> items{a};
            if (a->menu()) items << a->menu()->actions();
            for (QAction* item : items)
                if (item->isVisible() && !item->isSeparator() && !text.contains(shownText(item)))
                    missing << shownText(item);
        }
        QVERIFY2(missing.isEmpty(), qPrintable("not in the help: " + missing.join(", ")));
    }

    void noWordOfMissingFeatures()
    {
        static const QRegularExpression missing(QStringLiteral("ancora disponibil|in questa versione|non fanno nulla"),
                                                QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = missing.match(shippedText());
        QVERIFY2(!m.hasMatch(), qPrintable("the help says: " + m.captured()));
    }

    void mainWindowHasItsPage()
    {
        Vesk main;
        QVERIFY(help.headings.contains(main.windowTitle()));
    }

    void linksLeadToPages()
    {
        QVERIFY(!help.links.isEmpty());
        for (const QString& l : std::as_const(help.links))
            QVERIFY2(help.anchors.contains(l), qPrintable("link to no page: #" + l));
    }

    // The viewer as a screen reader reads it: a named text that takes the
    // keys, whose caret starts at the page asked for and moves line by line
    // with the arrows, the view following the caret.
    void viewerReadsLineByLine()
    {
        QWidget owner;
        HelpBrowser viewer;
        viewer.setHelpFile(QStringLiteral(VESK_HELP_FILE));
        viewer.showHelp(&owner, 20);
        auto* dialog = owner.findChild<QDialog*>();
        QVERIFY(dialog);
        test::activate(dialog);
        auto* text = dialog->findChild<QTextBrowser*>();
        QVERIFY(text);
        QTRY_COMPARE(QApplication::focusWidget(), text);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(text);
        QCOMPARE(iface->text(QAccessible::Name), QString("Help"));
        QAccessibleTextInterface* reading = iface->textInterface();
        QVERIFY(reading);
        // At the page: the caret on its anchor.
        QTextCursor atCaret = text->textCursor();
        atCaret.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        QVERIFY(atCaret.charFormat().anchorNames().contains("20"));
        QCOMPARE(reading->cursorPosition(), text->textCursor().position());
        // Down reads the next lines, the view going along; Up comes back.
        int start = 0, end = 0;
        const int first = reading->cursorPosition();
        const QString firstLine = reading->textAtOffset(first, QAccessible::LineBoundary, &start, &end);
        QStringList lines;
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(text, Qt::Key_Down);
            lines << reading->textAtOffset(reading->cursorPosition(), QAccessible::LineBoundary, &start, &end);
        }
        QVERIFY(reading->cursorPosition() > first);
        QVERIFY(QSet<QString>(lines.cbegin(), lines.cend()).size() >= 10);
        QVERIFY(text->viewport()->rect().contains(text->cursorRect()));
        for (int i = 0; i < 40; ++i) QTest::keyClick(text, Qt::Key_Up);
        QCOMPARE(reading->textAtOffset(reading->cursorPosition(), QAccessible::LineBoundary, &start, &end), firstLine);
    }
};

VESK_TEST_MAIN(TestHelp)
#include "tst_help.moc"
