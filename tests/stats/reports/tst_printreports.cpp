// The print menu: SLog after each report on a small log (one QSO per
// entity, a confirmed one first), the notes report's references, the log
// report, empty and repeated runs; then the menu items through the
// selection dialog: cancel, orientation, a missing report file, the PDF,
// and every report of a log at its widest printed with the shipped files.
#include "common/SharedState.h"
#include "platform/db/Database.h"
#include "platform/file/WholeFile.h"
#include "platform/print/RecordingPrinter.h"
#include "platform/report/ReportEngine.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Registry.h"
#include "stats/StatSel.h"
#include "stats/reports/PrintReports.h"
#include "support/FaultyDisk.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"
#include "ui_StatSel.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace vesk;
using namespace vesk::stats;

namespace {

// Fixed moment handed to the seams as the third option in init, so every test starts from the same
// instant.
const QDateTime kNow(QDate(2024, 5, 10), QTime(12, 0, 0));

// One Log row as these tests write it, holding only the columns insert binds; any field left unset
// goes in empty, zero or false.
struct Qso {
    QString call;
    QString date;  // yyyy-MM-dd
    QString locator, prefisso, continente;
    int zona = 0;
    QString country, provincia, note;
    bool qsl = false;
    // The leading space is part of the band text, which is why selections in these tests compare
    // against Banda=' 20 m'.
    QString banda = QStringLiteral(" 20 m");
};
using Qsos = QList<Qso>;

// Prepares the INSERT once and reuses it for every QSO, so rows reach Log in list order and the
// rowid order follows that list.
void insert(const Qsos& qsos)
{
    db::Statement st = MainDatabase->prepare(
        QStringLiteral("INSERT INTO Log (DataQso, Call, Banda, Locator, Prefisso, Continente, \"Zona CQ\", Country, "
                       "Provincia, Note, QslRicevuta) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"));
    for (const Qso& q : qsos) {
        // Each QSO gets the time 10:00:00, so only the date tells two QSOs apart in time. A QSO
        // dated 2004-01-05 is stored as "2004-01-05 10:00:00".
        st.bind(1, q.date + QStringLiteral(" 10:00:00"))
            .bind(2, q.call)
            .bind(3, q.banda)
            .bind(4, q.locator)
            .bind(5, q.prefisso)
            .bind(6, q.continente)
            .bind(7, q.zona)
            .bind(8, q.country)
            .bind(9, q.provincia)
            .bind(10, q.note)
            .bind(11, q.qsl);
        st.exec();
        // Reset returns the statement to its start so the next row's binds and exec run it again
        // instead of acting on the finished previous execution.
        st.reset();
    }
}

// The log of the award cases.
Qsos awardLog()
{
    // Fills every column but note and banda, which keep their defaults: an empty note and " 20 m".
    auto q = [](const char* call, const char* date, const char* loc, const char* pfx, const char* cont, int zona,
                const char* country, const char* prov, bool qsl) {
        Qso o;
        o.call = call;
        o.date = date;
        o.locator = loc;
        o.prefisso = pfx;
        o.continente = cont;
        o.zona = zona;
        o.country = country;
        o.provincia = prov;
        o.qsl = qsl;
        return o;
    };
    return {
        q("IK2AAA", "2004-01-05", "JN45AB", "IK2", "EU", 15, "I", "MI", false),
        q("IK2BBB", "2003-02-01", "JN45CD", "IK2", "EU", 15, "I", "MI", true),
        q("IK2CCC", "2003-03-01", "jn45ef", "IK2", "EU", 15, "I", "CO", false),
        q("DL1AAA", "2005-06-01", "JO31AA", "DL1", "EU", 14, "DL", "", false),
        q("DL1BBB", "2005-07-01", "JO31BB", "DL1", "EU", 14, "DL", "", false),
        q("K1AAA", "2006-01-01", "", "K1", "NA", 5, "K", "", true),
        q("ZZ0ZZ", "2006-02-01", "", "", "", 0, "", "", true),
    };
}

// SLog in the order its rows stand, the columns joined by "|".
QStringList slog(const QString& columns)
{
    // The columns go into the SQL as given, so callers may pass expressions such as
    // Left(Locator,4) or [Zona CQ]. Prepared with db::Sql::Dialect, the same option the walk below
    // uses for its key.
    QStringList out;
    db::Statement st =
        MainDatabase->prepare(QStringLiteral("SELECT %1 FROM SLog ORDER BY rowid").arg(columns), db::Sql::Dialect);
    while (st.step()) {
        QStringList fields;
        for (int i = 0; i < st.columnCount(); ++i) fields << st.text(i);
        // Empty fields still keep their separators, so a row with only Call set reads "BEFORE||",
        // and QslRicevuta reads -1 when confirmed and 0 when not.
        out << fields.join(u'|');
    }
    return out;
}

// A test printer that leaves its texts and sheet behind when it goes.
struct KeptPrinter : print::RecordingPrinter {
    // Snapshot of what one printer saw, kept in the test after the printer itself is destroyed.
    struct Seen {
        int opened = 0;
        QString document, folder;
        QStringList texts;
        QList<Call> drawn;
        double width = 0;  // printable, the sheet turned
        print::Orientation orientation = print::Orientation::Portrait;
        bool ended = false;
    };
    // The recording printer is built on a 297 by 210 sheet, and the widest-log test uses its
    // printable width as the right edge of the page.
    explicit KeptPrinter(Seen* seen) : RecordingPrinter(297, 210), seen_(seen) {}
    // The printer factory hands ownership to the printing code, which destroys the printer before
    // the test can look at it. This destructor copies the recorded lines, text calls, width and
    // orientation into Seen first.
    ~KeptPrinter() override
    {
        seen_->texts = textLines();
        seen_->drawn = of(Kind::Text);
        seen_->width = printableWidthMm();
        seen_->orientation = orientation();
        // Counts as ended only when at least one EndDoc call was recorded.
        seen_->ended = !of(Kind::EndDoc).isEmpty();
    }
    // Points at the test class's seen member, which outlives every printer the factory makes.
    Seen* seen_;
};

// Portrait report file written as logv.rpt in init. Its title lets a test tell which file was
// printed.
const QString kPortrait = QStringLiteral(
    "[page]\ntitle = VERTICALE\n[column]\nfield = Call\nwidth = 40\n"
    "[column]\nfield = Note\nwidth = 60\n");
// Landscape counterpart written as logo.rpt. It differs from kPortrait only in the orientation key
// and the title.
const QString kLandscape = QStringLiteral(
    "[page]\norientation = landscape\ntitle = ORIZZONTALE\n[column]\n"
    "field = Call\nwidth = 40\n[column]\nfield = Note\nwidth = 60\n");

// A log at its widest: calls of 15 and 13 characters, six-character
// locators, the widest codes of the starter tables, a country written out
// in full, a long town and notes longer than any column.
void insertWidest()
{
    // One varying set of values. The QTH, band, mode and both reports are fixed in the INSERT
    // itself.
    struct Row {
        const char *call, *locator, *prefisso, *continente;
        int zona;
        const char *country, *provincia, *note;
        bool qsl;
    };
    // The third note holds a CRLF, which wholeOrCut turns into a space. The second row's country
    // name is long enough to need cutting in narrow columns. Confirmation is mixed so the award
    // reductions keep rows of both kinds.
    const Row rows[] = {
        {"WWWWWWWWWWWWWWW", "MM99WW", "NLD99", "OC", 40, "I", "MO",
         "[IOTA EU-001] qsl via bureau, grazie per il collegamento e 73 a tutti", true},
        {"VP2MWW/IK2WWW", "JO62QM", "VP2M", "NA", 8, "Sovereign Military Order of Malta", "",
         "[IOTA NA-021 Isola di Anguilla, Piccole Antille britanniche] via W1AW", false},
        {"IK2WWW/MM", "IO91WV", "IK2", "EU", 15, "I", "MI", "[IOTA EU-005]\r\ntnx QSO", false},
        {"DL1ABC/P", "PM95VQ", "DL1", "EU", 14, "HK0/M", "", "CQ WW DX", true},
    };
    db::Statement st = MainDatabase->prepare(QStringLiteral(
        "INSERT INTO Log (DataQso, Call, Qth, Locator, Prefisso, Continente, \"Zona CQ\", Country, Provincia, Banda, "
        "Modo, QrkDato, QrkRicevuto, Note, QslRicevuta) VALUES (?1, ?2, 'SAN GIOVANNI IN PERSICETO', ?3, ?4, ?5, ?6, "
        "?7, ?8, ' 70cm', 'MSK144', '599001', '599999', ?9, ?10)"));
    // Gives each row its own minute: 23:00, 23:01, 23:02, 23:03, with arg padding the number to
    // two digits with '0'.
    int minute = 0;
    for (const Row& r : rows) {
        st.bind(1, QStringLiteral("2023-12-28 23:%1:00").arg(minute++, 2, 10, QLatin1Char('0')))
            .bind(2, QString::fromUtf8(r.call))
            .bind(3, QString::fromUtf8(r.locator))
            .bind(4, QString::fromUtf8(r.prefisso))
            .bind(5, QString::fromUtf8(r.continente))
            .bind(6, r.zona)
            .bind(7, QString::fromUtf8(r.country))
            .bind(8, QString::fromUtf8(r.provincia))
            .bind(9, QString::fromUtf8(r.note))
            .bind(10, r.qsl);
        st.exec();
        st.reset();
    }
}

// Whole among the printed texts, or its start followed by "…".
bool wholeOrCut(const QStringList& texts, const QString& value)
{
    // Compares the value with each CRLF turned into one space, so "[IOTA EU-005]\r\ntnx QSO" is
    // looked for as "[IOTA EU-005] tnx QSO".
    const QString line = QString(value).replace(QLatin1String("\r\n"), QLatin1String(" "));
    if (texts.contains(line)) return true;
    for (const QString& t : texts)
        if (t.size() > 1 && t.endsWith(u'…') && line.startsWith(t.chopped(1))) return true;
    return false;
}

void writeFile(const QString& path, const QString& text)
{
    QFile f(path);
    // QVERIFY inside this helper returns only from the helper. A file that cannot be opened
    // records the failure, but the calling test goes on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

}  // namespace

// Runs the print reports both directly and through the registered menu commands. Every test gets a
// fresh program folder, registry and printer factory from init.
class TestPrintReports : public QObject {
    Q_OBJECT

    test::Seams seams;
    // References into the seams' owning pointers, so they follow whatever seams.install puts there
    // for each test.
    std::unique_ptr<test::TempProgramFolder>& folder = seams.folder;
    std::unique_ptr<ui::ScriptedMessages>& messages = seams.messages;
    // Filled by the printer factory and by KeptPrinter's destructor, and reset in init before
    // every test.
    KeptPrinter::Seen seen;

    using Work = std::function<void(StatSel*)>;

    // Works the selection dialog of a menu item, then cancels it if still open.
    void onDialog(const Work& work)
    {
        // The handler receives each modal widget the program opens and captures work by value,
        // because onDialog's argument is gone by the time the dialog opens. The dialog is shown
        // and activated before work runs so visibility checks inside work hold. If work has not
        // closed it, cmExit cancels it, so an empty work is a plain cancel.
        ui::setModalHandler([work](QWidget* w) {
            auto* dialog = qobject_cast<StatSel*>(w);
            QVERIFY(dialog);
            w->show();
            test::activate(w);
            work(dialog);
            if (dialog->isVisible()) dialog->ui->cmExit->trigger();
        });
    }

    // Runs a menu command as a click does, the closed dialog then deleted.
    static bool run(const QString& command)
    {
        // Returns whether the registry knew the command, and the tests assert it. The modal
        // handler is cleared so a dialog opened later without onDialog is not worked by a stale
        // closure.
        const bool found = ui::Registry::instance().run(command);
        ui::setModalHandler({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return found;
    }

    // Confirms with nothing selected (and the note text when given).
    static Work confirm(bool vertical = true, const QString& note = QString())
    {
        // Clears band, mode and propagation so the built selection holds nothing but the optional
        // note condition. The orientation action is triggered before cmStat so the confirmation
        // carries the chosen orientation.
        return [vertical, note](StatSel* d) {
            QVERIFY(d->ui->cmVerticale->isVisible());
            QVERIFY(d->ui->cmOrizzontale->isVisible());
            d->ui->Banda->setEditText(QString());
            d->ui->Modo->clearSelection();
            d->ui->Propagazione->clearSelection();
            if (!note.isEmpty()) d->ui->Note->setText(note);
            (vertical ? d->ui->cmVerticale : d->ui->cmOrizzontale)->trigger();
            d->ui->cmStat->trigger();
        };
    }

private slots:
    // Installed once for the whole run, so refusedWrites can inject disk faults later.
    void initTestCase() { test::FaultyDisk::install(); }
    void init()
    {
        // Every test starts with a new starter program folder and ProgramFolder pointing at it.
        // Both registrations are redone because cleanup removes the seams.
        seams.install(test::Seams::Options(test::TempProgramFolder::Starter, {}, kNow));
        ProgramFolder = folder->path();
        registerStatSel();
        registerReports(ui::Registry::instance());
        seen = KeptPrinter::Seen();
        // The factory counts how many printers the code opens and records the folder and document
        // name of the last one.
        print::setPrinterFactory([this](const QString& f, const QString& document) {
            ++seen.opened;
            seen.folder = f;
            seen.document = document;
            return std::make_unique<KeptPrinter>(&seen);
        });
        // Both report files are overwritten with the short test layouts. widestLogInEveryReport
        // and pdfInProgramFolder replace them with the shipped files.
        writeFile(folder->file(QStringLiteral("logv.rpt")), kPortrait);
        writeFile(folder->file(QStringLiteral("logo.rpt")), kLandscape);
    }
    // Removes the seams after each test, so no folder, message script or fault setting carries
    // over.
    void cleanup() { seams.remove(); }

    void menu()
    {
        QStringList commands, kinds;
        // Checks the order of printReports as well as its contents, and that each command is
        // registered. Both the square and the zone reports use the kind ZONE.
        for (const PrintReport& r : printReports()) {
            commands << r.command;
            kinds << r.kind;
            QVERIFY(ui::Registry::instance().hasCommand(r.command));
        }
        QCOMPARE(commands, (QStringList{"cmPLog", "cmPSquare", "cmPPrefissi", "cmPContinenti", "cmPZone", "cmPCountry",
                                        "cmPProvincie", "cmPNote"}));
        QCOMPARE(kinds,
                 (QStringList{"PLOG", "ZONE", "PREFISSO", "CONTINENTE", "ZONE", "COUNTRY", "PROVINCIE", "NOTE"}));
    }

    // reportSelection adds the report's own non-empty condition: <>0 for the zone and <>'' for
    // text fields. A selection of spaces counts as empty, an existing WHERE gets it joined with
    // AND, and the log and notes reports add nothing.
    void selectionWithCondition_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("result");
        QTest::newRow("empty") << "cmPZone"
                               << ""
                               << "WHERE [Zona CQ]<>0";
        QTest::newRow("blank") << "cmPSquare"
                               << "  "
                               << "WHERE Locator<>''";
        QTest::newRow("added") << "cmPCountry"
                               << "WHERE Banda=' 20 m'"
                               << "WHERE Banda=' 20 m' AND Country<>''";
        QTest::newRow("log has none") << "cmPLog"
                                      << "WHERE Banda=' 20 m'"
                                      << "WHERE Banda=' 20 m'";
        QTest::newRow("notes have none") << "cmPNote"
                                         << "WHERE Note LIKE '*x*'"
                                         << "WHERE Note LIKE '*x*'";
    }
    void selectionWithCondition()
    {
        QFETCH(QString, command);
        QFETCH(QString, selection);
        QFETCH(QString, result);
        QCOMPARE(reportSelection(*printReport(command), selection), result);
    }

    // One row per entity in the order of the entities, confirmed where the
    // entity has a confirmed QSO; QSOs without the entity left out.
    void awardReports_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("squares") << "cmPSquare"
                                 << ""
                                 << "Left(Locator,4), QslRicevuta" << QStringList{"JN45|-1", "JO31|0"};
        QTest::newRow("prefixes") << "cmPPrefissi"
                                  << ""
                                  << "Prefisso, QslRicevuta" << QStringList{"DL1|0", "IK2|-1", "K1|-1"};
        QTest::newRow("continents") << "cmPContinenti"
                                    << ""
                                    << "Continente, QslRicevuta" << QStringList{"EU|-1", "NA|-1"};
        QTest::newRow("zones") << "cmPZone"
                               << ""
                               << "[Zona CQ], QslRicevuta" << QStringList{"5|-1", "14|0", "15|-1"};
        QTest::newRow("countries") << "cmPCountry"
                                   << ""
                                   << "Country, QslRicevuta" << QStringList{"DL|0", "I|-1", "K|-1"};
        QTest::newRow("provinces") << "cmPProvincie"
                                   << ""
                                   << "Provincia, Call, QslRicevuta" << QStringList{"CO|IK2CCC|0", "MI|IK2BBB|-1"};
        QTest::newRow("selection narrows") << "cmPCountry"
                                           << "WHERE QslRicevuta=False"
                                           << "Country, QslRicevuta" << QStringList{"DL|0", "I|0"};
        QTest::newRow("nothing selected") << "cmPZone"
                                          << "WHERE Call='NOBODY'"
                                          << "[Zona CQ]" << QStringList{};
        // The log report orders by date, not by insertion: IK2BBB (2003-02) comes before IK2AAA
        // (2004), and ZZ0ZZ and K1AAA fall outside EU.
        QTest::newRow("log in date order")
            << "cmPLog"
            << "WHERE Continente='EU'"
            << "Call, Country, QslRicevuta"
            << QStringList{"IK2BBB|I|-1", "IK2CCC|I|0", "IK2AAA|I|0", "DL1AAA|DL|0", "DL1BBB|DL|0"};
    }
    void awardReports()
    {
        QFETCH(QString, command);
        QFETCH(QString, selection);
        QFETCH(QString, key);
        QFETCH(QStringList, rows);
        insert(awardLog());
        // A row put in SLog beforehand must not appear in the result, which shows that fillSLog
        // replaces SLog's contents instead of adding to them.
        MainDatabase->execute(QStringLiteral("INSERT INTO SLog (Call) VALUES ('LEFTOVER')"));
        const PrintReport& report = *printReport(command);
        // fillSLog returns the number of rows it left, which must match the expected list.
        QCOMPARE(fillSLog(*MainDatabase, report, selection), rows.size());
        QCOMPARE(slog(key), rows);
        // A second run gives the same rows.
        fillSLog(*MainDatabase, report, selection);
        QCOMPARE(slog(key), rows);
    }

    // On a log full of ties (entities in several letter cases, many confirmed
    // and unconfirmed QSOs of one entity, empty values) each award report
    // leaves exactly the rows, in the same order, that copying every selected
    // QSO and then walking SLog by entity and QslRicevuta leaves, the walk
    // taking ties in the order they were appended.
    void reductionMatchesWalk_data()
    {
        // Each award report runs on the whole log, on one band and on unconfirmed QSOs only. The
        // notes report needs a note condition for its text, so it gets only IOTA selections.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("selection");
        for (const char* command :
             {"cmPSquare", "cmPPrefissi", "cmPContinenti", "cmPZone", "cmPCountry", "cmPProvincie"}) {
            QTest::addRow("%s, whole log", command) << command << "";
            QTest::addRow("%s, one band", command) << command << "WHERE Banda='  2 m'";
            QTest::addRow("%s, unconfirmed only", command) << command << "WHERE QslRicevuta=False";
        }
        QTest::newRow("cmPNote, IOTA") << "cmPNote"
                                       << "WHERE Note LIKE '*IOTA*'";
        QTest::newRow("cmPNote, IOTA on one band") << "cmPNote"
                                                   << "WHERE Banda='  2 m' AND Note LIKE '*IOTA*'";
    }
    void reductionMatchesWalk()
    {
        QFETCH(QString, command);
        QFETCH(QString, selection);
        // Value lists with case variants, duplicates and empty strings, so ties and
        // case-insensitive grouping occur many times.
        const QStringList locators = {"JN45AB", "jn45cd", "JN45", "JN", "jn", "", "JO31AA", "Jo31Bb", "JN45AB"};
        const QStringList prefixes = {"IK2", "ik2", "DL1", "", "K1", "Ik2"};
        const QStringList continents = {"EU", "eu", "NA", ""};
        const QStringList countries = {"I", "i", "DL", "", "K"};
        const QStringList provinces = {"MI", "mi", "CO", "", "Co"};
        const QStringList notes = {"[IOTA EU-001]", "x [iota EU-001] y", "[IOTA EU-001] tnx", "IOTA open", "",
                                   "[IOTA eu-001]", "[IOTA EU-005]"};
        Qsos log;
        // Fixed seed, so the 400 QSOs are the same on every run. next(n) takes bits from position
        // 16 upward of the state, modulo n.
        quint32 r = 12345;
        auto next = [&r](int n) {
            r = r * 1103515245u + 12345u;
            return int((r >> 16) % quint32(n));
        };
        for (int i = 0; i < 400; ++i) {
            Qso q;
            q.call = QStringLiteral("C%1").arg(next(7));
            q.date = QDate(2000, 1, 1).addDays(i).toString(Qt::ISODate);
            q.locator = locators[next(locators.size())];
            q.prefisso = prefixes[next(prefixes.size())];
            q.continente = continents[next(continents.size())];
            // Zones come out as 0, 7, 14 or 21. Zero-zone QSOs are kept out by the zone report's
            // <>0 condition.
            q.zona = next(4) * 7;
            q.country = countries[next(countries.size())];
            q.provincia = provinces[next(provinces.size())];
            q.note = notes[next(notes.size())];
            // One in three QSOs is confirmed: next(3) yields 0, 1 or 2.
            q.qsl = next(3) == 0;
            q.banda = next(2) ? QStringLiteral("  2 m") : QStringLiteral(" 70cm");
            log << q;
        }
        insert(log);
        const PrintReport& report = *printReport(command);
        const QString all = QStringLiteral(
            "QsoNr, DataQso, Call, Locator, Prefisso, Continente, [Zona CQ], Country, "
            "Provincia, Note, QslRicevuta, Banda");

        // The walk: copy, rewrite the notes to their references, then delete
        // each row whose entity equals that of the row kept before it.
        MainDatabase->execute(QStringLiteral("DELETE FROM SLog"));
        // Copies the selected QSOs in the report's own order with QsoNr as a tiebreak, so SLog's
        // rowids record the order in which ties were appended.
        MainDatabase->execute(QStringLiteral("INSERT INTO SLog SELECT * FROM Log ") +
                              reportSelection(report, selection) + QStringLiteral(" ORDER BY ") + report.order +
                              QStringLiteral(",QsoNr"));
        QString key = report.field;
        // Squares group by the first four characters of the locator, so JN45AB, jn45cd and JN45
        // are one entity.
        if (report.reduction == Reduction::Square) key = QStringLiteral("Left(Locator,4)");
        // For the notes report, each copied note is replaced by its reference, or the row is
        // deleted when noteReference finds none. Grouping then runs on the reference.
        if (report.reduction == Reduction::Note) {
            const QString text = noteTextOf(selection);
            QVERIFY(!text.isEmpty());
            std::vector<std::pair<qint64, QString>> notesOf;
            {
                // The reading statement closes at the end of this block, before the UPDATEs and
                // DELETEs below change the same table.
                db::Statement st = MainDatabase->prepare(QStringLiteral("SELECT rowid, Note FROM SLog"));
                while (st.step()) notesOf.emplace_back(st.integer(0), st.text(1));
            }
            for (const auto& [id, note] : notesOf) {
                QString reference;
                if (noteReference(note, text, &reference))
                    MainDatabase->execute(
                        QStringLiteral("UPDATE SLog SET Note='%1' WHERE rowid=%2").arg(reference).arg(id));
                else MainDatabase->execute(QStringLiteral("DELETE FROM SLog WHERE rowid=%1").arg(id));
            }
        }
        std::vector<qint64> drop;
        {
            db::Statement st = MainDatabase->prepare(
                QStringLiteral("SELECT rowid, %1 FROM SLog ORDER BY %1,QslRicevuta,rowid").arg(key), db::Sql::Dialect);
            // Starts empty, so a row whose entity is empty text would also be dropped. The
            // selection's non-empty condition already keeps such rows out of SLog.
            QString last;
            while (st.step()) {
                const QString entity = st.text(1);
                // Case-insensitive comparison, so "ik2" and "Ik2" are dropped after a kept "IK2".
                if (entity.compare(last, Qt::CaseInsensitive) == 0) drop.push_back(st.integer(0));
                else last = entity;
            }
        }
        // Rows are deleted only after the reading statement has closed.
        for (qint64 id : drop) MainDatabase->execute(QStringLiteral("DELETE FROM SLog WHERE rowid=%1").arg(id));
        const QStringList walked = slog(all);
        // Both checks make sure the case really reduced something. Without them an empty or
        // untouched SLog would compare equal and prove nothing.
        QVERIFY(walked.size() > 1);
        QVERIFY(drop.size() > 10);

        // fillSLog must leave the same rows, with every column equal and in the same rowid order,
        // as the walk did.
        QCOMPARE(fillSLog(*MainDatabase, report, selection), walked.size());
        QCOMPARE(slog(all), walked);
    }

    void logReportWholeLog()
    {
        insert(awardLog());
        fillSLog(*MainDatabase, *printReport(QStringLiteral("cmPLog")), QString());
        QCOMPARE(slog(QStringLiteral("QsoNr")).size(), awardLog().size());
        // Reads through the database file on disk rather than the open connection. IK2BBB has the
        // earliest date (2003-02-01) and ZZ0ZZ the latest (2006-02-01).
        QCOMPARE(test::fileRows(folder->dbPath(), "SELECT Call FROM SLog ORDER BY rowid").first(),
                 QStringLiteral("IK2BBB"));
        QCOMPARE(test::fileRows(folder->dbPath(), "SELECT Call FROM SLog ORDER BY rowid").last(),
                 QStringLiteral("ZZ0ZZ"));
    }

    void noteText_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("text");
        // noteTextOf takes the text between the asterisks of the Note LIKE condition, even after
        // other conditions. It turns a doubled quote back into one and '[[]' into '['. Without a
        // note condition it gives an empty string.
        QTest::newRow("alone") << "WHERE Note LIKE '*IOTA*'"
                               << "IOTA";
        QTest::newRow("after others") << "WHERE Banda=' 20 m' AND Note LIKE '*SOTA I/LO*'"
                                      << "SOTA I/LO";
        QTest::newRow("quote") << "WHERE Note LIKE '*O''Brien*'"
                               << "O'Brien";
        QTest::newRow("bracket") << "WHERE Note LIKE '*[[]IOTA*'"
                                 << "[IOTA";
        QTest::newRow("none") << "WHERE Banda=' 20 m'"
                              << "";
    }
    void noteText()
    {
        QFETCH(QString, selection);
        QFETCH(QString, text);
        QCOMPARE(noteTextOf(selection), text);
    }

    // References: from the note text to the next "]"; a note without one,
    // or holding the text only in another letter case, is dropped.
    void notesReport_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rows");
        // A and B share the reference IOTA EU-001, and the confirmed B is kept. C's reference is
        // found in the middle of its note. D has no "]", E has the text only in lower case, and F
        // lacks it, so those three are dropped. With "[IOTA" as the text, the bracket becomes part
        // of the reference.
        QTest::newRow("IOTA") << "IOTA" << QStringList{"B|IOTA EU-001|-1", "C|IOTA EU-005|0"};
        QTest::newRow("bracket in the text") << "[IOTA" << QStringList{"B|[IOTA EU-001|-1", "C|[IOTA EU-005|0"};
    }
    void notesReport()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, rows);
        auto note = [](const char* call, const char* date, const char* n, bool qsl) {
            Qso q;
            q.call = call;
            q.date = date;
            q.note = n;
            q.qsl = qsl;
            return q;
        };
        insert({note("A", "2004-01-01", "[IOTA EU-001]", false), note("B", "2004-01-02", "[IOTA EU-001]", true),
                note("C", "2004-01-03", "qsl via bureau [IOTA EU-005] ok", false),
                note("D", "2004-01-04", "IOTA no bracket", true), note("E", "2004-01-05", "[iota EU-009]", true),
                note("F", "2004-01-06", "SOTA only", true)});
        SelectionInput in;
        in.note = text;
        // Clears the modes so the built selection carries the note condition alone.
        in.modi.clear();
        const QString selection = buildSelection(in);
        QCOMPARE(fillSLog(*MainDatabase, *printReport(QStringLiteral("cmPNote")), selection), rows.size());
        QCOMPARE(slog(QStringLiteral("Call, Note, QslRicevuta")), rows);
    }

    // Cancel: SLog as it was, nothing printed, nothing set, no message.
    void cancel()
    {
        insert(awardLog());
        // SLog, SelectionFilter and the message list are set up before cancelling every report.
        // All must come out untouched, showing that nothing is filled or printed before
        // confirmation.
        MainDatabase->execute(QStringLiteral("INSERT INTO SLog (Call) VALUES ('BEFORE')"));
        SelectionFilter = QStringLiteral("WHERE Call='X'");
        for (const PrintReport& r : printReports()) {
            // An empty work leaves the dialog open, so onDialog cancels it through cmExit.
            onDialog([](StatSel*) {});
            QVERIFY(run(r.command));
        }
        QCOMPARE(slog(QStringLiteral("Call, Note, QslRicevuta")), QStringList{"BEFORE||"});
        QCOMPARE(seen.opened, 0);
        QCOMPARE(SelectionFilter, QStringLiteral("WHERE Call='X'"));
        QVERIFY(messages->shown.isEmpty());
    }

    // The report file follows the orientation key; the sheet turns with it.
    void orientation_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::newRow("Stampa verticale") << true;
        QTest::newRow("Stampa orizzontale") << false;
    }
    void orientation()
    {
        QFETCH(bool, vertical);
        insert(awardLog());
        // The vertical key picks logv.rpt and the horizontal one logo.rpt, told apart by their
        // titles.
        onDialog(confirm(vertical));
        QVERIFY(run(QStringLiteral("cmPCountry")));
        QCOMPARE(seen.opened, 1);
        QCOMPARE(seen.document, QStringLiteral("StampaCountry"));
        QCOMPARE(seen.folder, folder->path());
        QVERIFY(seen.ended);
        QCOMPARE(seen.orientation, vertical ? print::Orientation::Portrait : print::Orientation::Landscape);
        const QString title = vertical ? QStringLiteral("VERTICALE") : QStringLiteral("ORIZZONTALE");
        QVERIFY2(seen.texts.first().endsWith(title), qPrintable(seen.texts.join('\n')));
        QCOMPARE(seen.texts.filter(QRegularExpression(" (DL1[A-Z]{3}|IK2BBB|K1AAA)$")).size(), 3);
        QCOMPARE(reportFile(vertical),
                 folder->file(vertical ? QStringLiteral("logv.rpt") : QStringLiteral("logo.rpt")));
        // A completed print shows exactly one information message.
        QCOMPARE(messages->texts(), QStringList{"Stampa inviata a recording"});
        QCOMPARE(messages->shown[0].icon, ui::Icon::Information);
    }

    // Each print command's title names what it prints.
    void titleNamesTheReport_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("title");
        QTest::newRow("log") << "cmPLog"
                             << "Vesk - Elenco QSO";
        QTest::newRow("squares") << "cmPSquare"
                                 << "Vesk - Square";
        QTest::newRow("prefixes") << "cmPPrefissi"
                                  << "Vesk - Prefissi (WPX)";
        QTest::newRow("continents") << "cmPContinenti"
                                    << "Vesk - Continenti (WAC)";
        QTest::newRow("zones") << "cmPZone"
                               << "Vesk - Zone (WAZ)";
        QTest::newRow("countries") << "cmPCountry"
                                   << "Vesk - Country (DXCC)";
        QTest::newRow("provinces") << "cmPProvincie"
                                   << "Vesk - Provincie";
        QTest::newRow("notes") << "cmPNote"
                               << "Vesk - Personalizzata con Note (IOTA)";
    }
    void titleNamesTheReport()
    {
        QFETCH(QString, command);
        QFETCH(QString, title);
        // A layout whose title holds {report}, so the first printed line shows the report's name
        // after "Vesk - ".
        writeFile(folder->file(QStringLiteral("logv.rpt")),
                  QStringLiteral("[page]\ntitle = Vesk - {report}\n[column]\nfield = Call\nwidth = 40\n"));
        insert(awardLog());
        onDialog([command](StatSel* d) {
            // The notes report needs a note text. The provinces report stays open after the first
            // confirmation (pdfInProgramFolder shows it asks for a Country), so a country is set
            // and it is confirmed again.
            confirm(true, command == QLatin1String("cmPNote") ? QStringLiteral("IOTA") : QString())(d);
            if (d->isVisible()) {  // the provinces of a country
                d->ui->Country->setEditText(QStringLiteral("I    Italy"));
                d->ui->cmStat->trigger();
            }
        });
        QVERIFY(run(command));
        QCOMPARE(seen.opened, 1);
        QVERIFY(!seen.texts.isEmpty());
        QVERIFY2(seen.texts.first().endsWith(QStringLiteral(" ") + title), qPrintable(seen.texts.join('\n')));
    }

    // The log report sets SelectionFilter; an empty selection still prints.
    void logReportThroughTheMenu()
    {
        insert(awardLog());
        // The log report overwrites SelectionFilter with the selection it built, empty here
        // because confirm selects nothing.
        SelectionFilter = QStringLiteral("WHERE Call='X'");
        onDialog(confirm());
        QVERIFY(run(QStringLiteral("cmPLog")));
        QCOMPARE(SelectionFilter, QString());
        QCOMPARE(slog(QStringLiteral("QsoNr")).size(), awardLog().size());
        QCOMPARE(seen.document, QStringLiteral("StampaLog"));

        // With Log empty and a start date, the report still opens a printer and prints its title.
        // The second dialog picks no orientation and prints the VERTICALE title. The typed digits
        // become a DateValue condition on 01/01/2030.
        MainDatabase->execute(QStringLiteral("DELETE FROM Log"));
        onDialog([](StatSel* d) {
            QTest::keyClicks(d->ui->DataQsoI, "01012030");
            d->ui->cmStat->trigger();
        });
        QVERIFY(run(QStringLiteral("cmPLog")));
        QCOMPARE(SelectionFilter, QStringLiteral("WHERE DateValue(DataQso)>=DateValue('01/01/2030')"));
        QVERIFY(slog(QStringLiteral("QsoNr")).isEmpty());
        QCOMPARE(seen.opened, 2);
        QVERIFY(seen.texts.first().endsWith(QStringLiteral("VERTICALE")));
    }

    void notesThroughTheMenu()
    {
        Qso q;
        q.call = QStringLiteral("IA5X");
        q.date = QStringLiteral("2004-01-01");
        q.note = QStringLiteral("[IOTA EU-028]");
        insert({q});
        onDialog(confirm(true, QStringLiteral("IOTA")));
        QVERIFY(run(QStringLiteral("cmPNote")));
        // A QSO inserted without QslRicevuta reads back as 0. The reference is printed exactly
        // once.
        QCOMPARE(slog(QStringLiteral("Call, Note, QslRicevuta")), QStringList{"IA5X|IOTA EU-028|0"});
        QVERIFY(seen.texts.filter(QStringLiteral("IOTA EU-028")).size() == 1);
    }

    // A report file that cannot be read: one message naming it; SLog and the
    // printer untouched.
    void missingReportFile()
    {
        // Only the landscape file is removed, and confirm(false) asks for landscape. The report
        // file is read before SLog is filled, so SLog keeps its BEFORE row and no printer opens.
        QFile::remove(folder->file(QStringLiteral("logo.rpt")));
        MainDatabase->execute(QStringLiteral("INSERT INTO SLog (Call) VALUES ('BEFORE')"));
        insert(awardLog());
        onDialog(confirm(false));
        QVERIFY(run(QStringLiteral("cmPZone")));
        // The message names the path in the platform's native separators.
        QCOMPARE(messages->texts(), QStringList{"Impossibile leggere il report " +
                                                QDir::toNativeSeparators(folder->file(QStringLiteral("logo.rpt")))});
        QCOMPARE(messages->shown[0].icon, ui::Icon::Critical);
        QCOMPARE(slog(QStringLiteral("Call, Note, QslRicevuta")), QStringList{"BEFORE||"});
        QCOMPARE(seen.opened, 0);
    }

    // A refused write, of the log's work table or of the PDF: the Italian
    // message of the log window's saves, naming the file; an older PDF stays.
    void refusedWrites_data()
    {
        QTest::addColumn<bool>("database");
        QTest::addColumn<QString>("file");
        QTest::newRow("log's disk full") << true << "VESK.MDB";
        QTest::newRow("PDF's disk full") << false << "StampaLog.pdf";
    }
    void refusedWrites()
    {
        QFETCH(bool, database);
        QFETCH(QString, file);
        // Clearing the factory and VESK_PRINTER sends printing to the real printer, which writes a
        // PDF in the program folder.
        print::setPrinterFactory(nullptr);
        qunsetenv("VESK_PRINTER");
        insert(awardLog());
        const QString pdf = folder->file(QStringLiteral("StampaLog.pdf"));
        // An older PDF that must survive the refused write byte for byte.
        writeFile(pdf, "%PDF older %%EOF");
        onDialog(confirm());
        std::unique_ptr<test::WriteFault> fault;
        // Either the database's writes fail with a full disk, or the file layer fails the PDF at
        // its Sync step with ENOSPC. The expected message names VESK.MDB or StampaLog.pdf to
        // match.
        if (database) fault = std::make_unique<test::WriteFault>(test::WriteFault::DiskFull, *MainDatabase);
        else file::setFaultForTest(file::Step::Sync, ENOSPC);
        QVERIFY(run(QStringLiteral("cmPLog")));
        // Both injections are undone right after the run and before the checks read the files.
        fault.reset();
        file::setFaultForTest(file::Step::Create, 0);
        QCOMPARE(messages->texts(),
                 QStringList{"Impossibile salvare: il disco è pieno (" + QDir::toNativeSeparators(folder->file(file)) +
                             "). Liberare spazio e riprovare."});
        QCOMPARE(messages->shown[0].icon, ui::Icon::Critical);
        QFile kept(pdf);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("%PDF older %%EOF"));
        // Only StampaLog.pdf may match, so the failed write leaves no other StampaLog file beside
        // it.
        QCOMPARE(QDir(folder->path()).entryList({QStringLiteral("StampaLog*")}, QDir::Files),
                 QStringList{"StampaLog.pdf"});
    }

    // Every report, with each shipped file, of a log at its widest: every
    // text inside its column and the page, the title clear of the header;
    // calls, locators and dates whole; notes and country names whole or
    // ended with "…".
    void widestLogInEveryReport_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("vertical");
        for (const PrintReport& r : printReports()) {
            // Every report is printed once with each shipped report file.
            QTest::addRow("%s, logv.rpt", qPrintable(r.command)) << r.command << true;
            QTest::addRow("%s, logo.rpt", qPrintable(r.command)) << r.command << false;
        }
    }
    void widestLogInEveryReport()
    {
        QFETCH(QString, command);
        QFETCH(bool, vertical);
        const QString file = vertical ? QStringLiteral("logv.rpt") : QStringLiteral("logo.rpt");
        QFile::remove(folder->file(file));
        // The shipped file replaces the test layout written in init, and the same file is loaded
        // below for its margins and columns.
        QVERIFY(QFile::copy(QStringLiteral(VESK_RESOURCES_DIR "/") + file, folder->file(file)));
        insertWidest();
        // Same dialog handling as titleNamesTheReport: a note text for the notes report, and a
        // country for the provinces report.
        onDialog([command, vertical](StatSel* d) {
            confirm(vertical, command == QLatin1String("cmPNote") ? QStringLiteral("IOTA") : QString())(d);
            if (d->isVisible()) {  // the provinces of a country
                d->ui->Country->setEditText(QStringLiteral("I    Italy"));
                d->ui->cmStat->trigger();
            }
        });
        QVERIFY(run(command));
        QCOMPARE(seen.opened, 1);
        QVERIFY(seen.ended);
        report::Layout l;
        QString error;
        QVERIFY2(report::loadLayout(folder->file(file), &l, &error), qPrintable(error));

        // slack absorbs floating-point rounding in the width sums. pad is the space a text must
        // keep from each column edge.
        const double pad = report::kCellPadMm, slack = 1e-6;
        const double right = seen.width - l.marginRight;
        // Column boundaries from the left margin. With a 10 mm margin and widths 40 and 60, edges
        // are 10, 50 and 110.
        QList<double> edges{l.marginLeft};
        for (const report::Column& c : l.columns) edges << edges.last() + c.widthMm;
        QStringList texts;
        double titleEnd = 0;
        // Each text's extent is its x plus its measured width in its font. Every text must lie
        // between the margins before any column check.
        for (const print::RecordingPrinter::Call& c : seen.drawn) {
            texts << c.text;
            const double from = c.a.x(), to = from + print::metrics::textWidthMm(c.font, c.text);
            const QString where = QStringLiteral("\"%1\" from %2 to %3 mm").arg(c.text).arg(from).arg(to);
            QVERIFY2(from >= l.marginLeft - slack && to <= right + slack, qPrintable(where));
            // The title records where it ends. The "Stampato il" header is then required to start
            // right of it, and page numbers are checked only against the margins.
            if (c.text.startsWith(QLatin1String("Vesk - "))) {
                titleEnd = to;
                continue;
            }
            if (c.text.startsWith(QLatin1String("Stampato il "))) {
                QVERIFY2(titleEnd < from, qPrintable(where));
                continue;
            }
            if (c.text.startsWith(QLatin1String("Pagina "))) continue;
            int column = 0;
            while (column + 1 < l.columns.size() && edges[column + 1] <= from) ++column;
            QVERIFY2(from >= edges[column] + pad - slack && to <= edges[column + 1] - pad + slack, qPrintable(where));
        }

        db::Statement st =
            MainDatabase->prepare(QStringLiteral("SELECT Call, Locator, DataQso, Note, Country FROM SLog"));
        int rows = 0;
        while (st.step()) {
            ++rows;
            QVERIFY2(texts.contains(st.text(0)), qPrintable(st.text(0)));
            QVERIFY2(texts.contains(st.text(1)), qPrintable(st.text(1)));
            // The date is expected in the report's date format, not as stored.
            QVERIFY(texts.contains(report::formatValue(st.value(2), report::Format::Date)));
            QVERIFY2(wholeOrCut(texts, st.text(3)), qPrintable(st.text(3)));
            QVERIFY2(wholeOrCut(texts, st.text(4)), qPrintable(st.text(4)));
        }
        // At least two rows must have been checked, so a report that printed almost nothing cannot
        // pass.
        QVERIFY(rows >= 2);
    }

    // The real printer: a PDF named after the report in the program folder,
    // and the operator told where it is.
    void pdfInProgramFolder()
    {
        // The PDF text is read back with the external pdftotext tool, so the test is skipped where
        // it is not found.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        print::setPrinterFactory(nullptr);
        qunsetenv("VESK_PRINTER");
        for (const char* f : {"logv.rpt", "logo.rpt"}) {
            QFile::remove(folder->file(f));
            QVERIFY(QFile::copy(QStringLiteral(VESK_RESOURCES_DIR "/") + f, folder->file(f)));
        }
        insert(awardLog());
        // A landscape confirmation without a country first yields "Country obbligatorio" and
        // leaves the dialog open. Setting Italy and confirming again prints.
        onDialog([](StatSel* d) {
            confirm(false)(d);
            d->ui->Country->setEditText(QStringLiteral("I    Italy"));  // the provinces of a country
            d->ui->cmStat->trigger();
        });
        QVERIFY(run(QStringLiteral("cmPProvincie")));
        const QString pdf = folder->file(QStringLiteral("StampaProvincie.pdf"));
        QCOMPARE(messages->texts(),
                 (QStringList{"Country obbligatorio", "Stampa salvata nel file " + QDir::toNativeSeparators(pdf)}));
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        // pdftotext -layout writes the page text to standard output ("-"), read once the process
        // has finished, with up to 60 seconds allowed.
        QVERIFY(p.waitForFinished(60000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(text.contains(QStringLiteral("Vesk - Provincie")), qPrintable(text));
        // One row per province: IK2BBB for MI and IK2CCC for CO. IK2AAA loses MI to the confirmed
        // IK2BBB, and DL1AAA is outside Italy.
        QVERIFY(text.contains(QStringLiteral("IK2BBB")));
        QVERIFY(text.contains(QStringLiteral("IK2CCC")));
        QVERIFY(!text.contains(QStringLiteral("IK2AAA")));
        QVERIFY(!text.contains(QStringLiteral("DL1AAA")));
    }
};

VESK_TEST_MAIN(TestPrintReports)
#include "tst_printreports.moc"
