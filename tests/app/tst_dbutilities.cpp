// Database utilities: prefix reassignment, clearing, QSL bookkeeping,
// propagation migration and compaction (its refusals, full disks, the folder
// synced after the backup's rename, failures once the log is compacted, a log
// another program takes as the windows reopen it, the repair at start).
#include "app/DbUtilities.h"
#include "app/Vesk.h"
#include "common/SharedState.h"
#include "data/SharedTables.h"
#include "platform/db/Database.h"
#include "platform/db/RawHandle.h"
#include "platform/db/Recordset.h"
#include "platform/file/WholeFile.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Registry.h"
#include "support/FaultyDisk.h"
#include "support/Fixture.h"
#include "support/OtherProgram.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>
#include <functional>

using namespace vesk;

namespace {

// The exact question every confirming utility is expected to ask; verifyOneBox compares it
// character for character, including the blank before the question mark.
const QString kConfirm = QStringLiteral("Confermi l'operazione ?");

// Runs SQL straight on the main database's SQLite handle, not through the Database wrapper.
// sqlite3_exec runs every statement in the string, so one call can hold several statements
// separated by semicolons. Any error stops the whole run with qFatal, because a fixture or trigger
// that was never made would make the test prove nothing.
void exec(const QString& sql)
{
    char* err = nullptr;
    const int rc = sqlite3_exec(vesk::db::rawHandle(*MainDatabase), sql.toUtf8().constData(), nullptr, nullptr, &err);
    // The error text is copied into a QString before sqlite3_free releases SQLite's buffer. When
    // there is no error, err stays null and the copy is empty.
    const QString msg = QString::fromUtf8(err ? err : "");
    sqlite3_free(err);
    if (rc != SQLITE_OK) qFatal("%s: %s", qPrintable(sql), qPrintable(msg));
}

// Rows of a query on a connection, fields joined by "|", Null as "NULL".
QStringList dumpOn(sqlite3* h, const QString& sql)
{
    QStringList out;
    sqlite3_stmt* s = nullptr;
    // sqlite3_prepare_v2 with length -1 reads up to the terminating NUL and compiles only the
    // first statement. A query that does not compile is fatal, just as in exec.
    if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK)
        qFatal("%s: %s", qPrintable(sql), sqlite3_errmsg(h));
    // Stepping stops at the first result other than SQLITE_ROW, so an error partway through simply
    // ends the list with the rows read so far.
    while (sqlite3_step(s) == SQLITE_ROW) {
        QStringList fields;
        // A NULL column is written as the word NULL rather than as empty text, so a missing value
        // and an empty string give different dumps. For example, the row (1, NULL, 'I1') becomes
        // "1|NULL|I1".
        for (int i = 0; i < sqlite3_column_count(s); ++i)
            fields << (sqlite3_column_type(s, i) == SQLITE_NULL
                           ? QStringLiteral("NULL")
                           : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i))));
        out << fields.join(u'|');
    }
    sqlite3_finalize(s);
    return out;
}

// dumpOn bound to the connection the program itself uses, so it sees that connection's open
// transaction and its temp triggers.
QStringList dump(const QString& sql) { return dumpOn(vesk::db::rawHandle(*MainDatabase), sql); }

// Rows of a database file that is not open.
QStringList dumpFile(const QString& path, const QString& sql)
{
    // The file is opened read-only, so reading a backup or a closed log neither creates nor
    // changes it. sqlite3_open_v2 can hand back a handle even when it fails, which is why the
    // handle is closed on that path too.
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        // A one-row answer instead of qFatal, so a comparison against the expected rows fails with
        // a readable difference.
        return {QStringLiteral("cannot open")};
    }
    const QStringList rows = dumpOn(h, sql);
    sqlite3_close(h);
    return rows;
}

// The Log columns the utilities read or write, ordered by QsoNr so that two dumps can be compared
// row by row. DataQso and Banda are left out; addQso always gives them the same values.
const char* const kLogFields =
    "SELECT QsoNr, Call, Prefisso, \"Zona CQ\", \"Zona ITU\", Continente, Country, Propagazione, Note, "
    "QslDaInviare, QslRicevuta, QslInviata FROM Log ORDER BY QsoNr";

// A snapshot of the log and both contest tables. The tests compare it before and after a run to
// show that the run changed nothing, or that it changed something.
QStringList everything()
{
    return dump(QLatin1String(kLogFields)) + dump(QStringLiteral("SELECT * FROM Contest")) +
           dump(QStringLiteral("SELECT * FROM \"Contest Qso\""));
}

// A QSO with the given fields set (cols and values as in an INSERT).
void addQso(int nr, const QString& call, const QString& cols = QString(), const QString& values = QString())
{
    // Every QSO gets the same date and the band ' 20 m'. The extra columns and values are each
    // preceded by a comma only when they are given. For example, addQso(3, "I1XYZ", "QslDaInviare,
    // Note", "-1, '[M.S.]'") inserts (QsoNr, DataQso, Call, Banda,QslDaInviare, Note) with the
    // values (3, '2020-01-01 10:00:00', 'I1XYZ', ' 20 m',-1, '[M.S.]'). The call is pasted inside
    // quotes, so it must not contain an apostrophe.
    exec(QStringLiteral(
             "INSERT INTO Log (QsoNr, DataQso, Call, Banda%1) VALUES (%2, '2020-01-01 10:00:00', '%3', ' 20 m'%4)")
             .arg(cols.isEmpty() ? QString() : u',' + cols)
             .arg(nr)
             .arg(call, values.isEmpty() ? QString() : u',' + values));
}

// A log, contests and notes for every utility to work on.
void fillFixture()
{
    // One transaction for the whole fixture, so it is either fully in place or the test run stops.
    exec(QStringLiteral("BEGIN"));
    // Tables are emptied first, so every test starts from exactly these rows, whatever the freshly
    // opened database held before.
    exec(QStringLiteral("DELETE FROM Log; DELETE FROM Contest; DELETE FROM \"Contest Qso\"; DELETE FROM Prefissi"));
    // UA9 appears twice with different zones, and the prefixReassignment data expect the 17/30
    // row, the first in key order. The lowercase 'k6' checks matching by letter case, and the
    // six-character '9A1234' checks how stored prefixes are cut.
    exec(
        QStringLiteral("INSERT INTO Prefissi VALUES ('I1','I',15,28,'EU'), ('IK2','I',15,28,'EU'), "
                       "('9A1234','9A',15,28,'EU'), ('RA123','UA',17,30,'AS'), ('UA9','UA',18,31,'AS'), "
                       "('UA9','UA',17,30,'AS'), ('k6','K',3,6,'NA')"));
    // QSOs 1, 3 and 5 start with no prefix data. QSO 2 has wrong data and an [F2] note. QSO 3 is
    // due a QSL and carries [M.S.]. QSO 4 has its QSL received and carries [E.S.]. The menu test
    // and prefixReassignmentWalksTheWholeLog depend on exactly these rows.
    addQso(1, "I1ABC");
    addQso(2, "IK2XYZ", "Prefisso, \"Zona CQ\", \"Zona ITU\", Continente, Country, Note",
           "'OLD', 1, 1, 'AF', 'I', '[F2] apertura'");
    addQso(3, "I1XYZ", "QslDaInviare, Note", "-1, '[M.S.]'");
    addQso(4, "UA9AA", "QslRicevuta, Note", "-1, 'x [E.S.]'");
    addQso(5, "I1ZZZ");
    // One contest with two QSOs, so the contest tables hold 3 rows in all. The clearing data for
    // the log expect exactly this count to survive.
    exec(QStringLiteral(
        "INSERT INTO Contest (DataContest, Banda, Nome) VALUES ('2021-03-06 00:00:00', '  2 m', 'Marconi')"));
    exec(
        QStringLiteral("INSERT INTO \"Contest Qso\" (DataContest, Banda, ProgrDato, Call) VALUES "
                       "('2021-03-06 00:00:00', '  2 m', 1, 'I1AAA'), ('2021-03-06 00:00:00', '  2 m', 2, 'I1BBB')"));
    exec(QStringLiteral("COMMIT"));
}

// Records the hourglass seen from inside a statement through probe().
QList<bool> busySeen;
// A SQL function that the tests' temp triggers call inside the utility's own statements. At each
// call it notes whether the override cursor is the wait cursor, then returns NULL so the trigger
// body has no effect on the data.
void probe(sqlite3_context* ctx, int, sqlite3_value**)
{
    busySeen << (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
    sqlite3_result_null(ctx);
}

// A process killed at that point: nothing of the compaction cleans up.
struct Killed {};

// Compaction steps that fail on demand, or where the process is killed.
class FailingFiles : public CompactionFiles {
public:
    // "sync" matches any step named sync:<folder>. Every other value must equal a step name
    // exactly, and an empty value matches none, since every step name has text.
    QString failStep;  // "compact", "check", "remove:<file>", "in place", "rename:<file>", "sync"
    // The error number carried by each injected DbError. The expected messages show it as "75 -
    // injected".
    int number = 75;
    // Runs at a step, before it fails or runs: as another program would act then.
    std::function<void(const QString& step)> atStep;
    // Killed, unlike DbError, is something the tests expect to pass out of compactFiles untouched,
    // as if the process had died at that moment.
    bool kill = false;           // killed just before failStep
    bool halfWritten = false;    // killed halfway through writing the new file
    bool killedInPlace = false;  // killed halfway through compacting the log where it is
    // The step is recorded before the real copy runs, so failing at "compact" stops before
    // anything is written. With halfWritten, the full copy is made and then cut to half its size
    // before Killed is thrown, leaving a torn VESKNEW.MDB like a process dying while writing it.
    void compact(const QString& src, const QString& dst) override
    {
        step(QStringLiteral("compact"));
        CompactionFiles::compact(src, dst);
        if (halfWritten) {
            QFile f(dst);
            if (!f.resize(f.size() / 2)) qFatal("cannot cut %s", qPrintable(dst));
            throw Killed{};
        }
    }
    void check(const QString& path) override
    {
        step(QStringLiteral("check"));
        CompactionFiles::check(path);
    }
    // With killedInPlace, the real compaction runs in a forked child that FaultyDisk makes end
    // during a database write. The log is thus left half written with its journal, like a real
    // crash, while the test process goes on and throws Killed itself.
    void compactInPlace(const QString& path) override
    {
        step(QStringLiteral("in place"));
        if (!killedInPlace) {
            CompactionFiles::compactInPlace(path);
            return;
        }
        // In a process of its own, which ends halfway through writing the log.
        const pid_t child = fork();
        if (child == 0) {
            test::FaultyDisk::dieAtDatabaseWrite(3);
            try {
                // Exceptions are swallowed so the child never unwinds into the test framework's
                // code.
                CompactionFiles::compactInPlace(path);
            } catch (...) {
            }
            // Reaching this exit means the compaction ended without the process dying. Its status
            // 1 makes the parent stop the run, since the parent accepts only a status of 0, which
            // can only come from the child ending inside the compaction.
            _exit(1);
        }
        int status = 0;
        // A failed fork (child < 0), a failed wait, or a child that was not ending normally with
        // status 0 all stop the run. The case must not go on with a log that was not really cut
        // short.
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            qFatal("the compaction did not end halfway");
        throw Killed{};
    }
    void remove(const QString& path) override
    {
        // Only the file name goes into the step, so tests can name "remove:VESKNEW.MDB" whatever
        // the temporary folder is.
        step(QStringLiteral("remove:") + QFileInfo(path).fileName());
        CompactionFiles::remove(path);
    }
    void rename(const QString& from, const QString& to, bool replace) override
    {
        step(QStringLiteral("rename:") + QFileInfo(from).fileName());
        CompactionFiles::rename(from, to, replace);
    }
    void syncFolder(const QString& folder) override
    {
        // The step keeps the folder's full path, so a test can check which folder was synced.
        // failStep "sync" matches this name whatever the path.
        step(QStringLiteral("sync:") + folder);
        CompactionFiles::syncFolder(folder);
    }
    // Every step the compaction ran, in order, including the one that failed.
    // folderSyncedAfterTheRename checks the last few entries.
    QStringList steps;  // the steps run, in their order

private:
    // The order is: record, then let atStep act as another program would, then fail only at the
    // chosen step. A hook that takes the log thus acts before the step itself runs. For example,
    // with failStep "sync", the step "sync:/tmp/x" throws, while "rename:VESKNEW.MDB" returns and
    // runs normally.
    void step(const QString& name)
    {
        steps << name;
        if (atStep) atStep(name);
        if (name != failStep && !(failStep == QLatin1String("sync") && name.startsWith(QLatin1String("sync:")))) return;
        if (kill) throw Killed{};
        throw db::DbError(number, QStringLiteral("injected"));
    }
};

// A copy of a database file cut to half its size.
void writeHalf(const QString& from, const QString& to)
{
    // Reads the whole source and writes only its first half, so the copy starts like the database
    // but lacks the rest.
    QFile in(from), out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) qFatal("cannot copy %s", qPrintable(from));
    const QByteArray bytes = in.readAll();
    out.write(bytes.left(bytes.size() / 2));
}

}  // namespace

using Utility = void (*)();
// Lets plain function pointers to the utilities be data columns, so one test body can run each
// utility in turn.
Q_DECLARE_METATYPE(Utility)

class TestDbUtilities : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempProgramFolder> folder;
    // Records every message box in shown, and gives the answer a test sets with answer().
    std::unique_ptr<ui::ScriptedMessages> messages;
    // Counts calls of the end-program handler. Every test expects it to stay 0: no failure here
    // may end the program.
    int ended = 0;

    // Exactly one box must have been shown, and its text, buttons, icon and title must all match.
    // A second, unexpected box fails the check.
    void verifyOneBox(const QString& text, ui::Buttons buttons, ui::Icon icon, const QString& title)
    {
        QCOMPARE(messages->shown.size(), 1);
        const auto& m = messages->shown.first();
        QCOMPARE(m.text, text);
        QCOMPARE(m.buttons, buttons);
        QCOMPARE(m.icon, icon);
        QCOMPARE(m.title, title);
    }

    // Both names sit in the temporary program folder beside the log; the compaction tests and the
    // start repair test look for them there.
    QString backupPath() const { return folder->file(QStringLiteral("VESK.BAK")); }
    QString newPath() const { return folder->file(QStringLiteral("VESKNEW.MDB")); }

private slots:
    // FaultyDisk is installed once for the whole run. Later tests only switch its fault on and off
    // with set().
    void initTestCase() { test::FaultyDisk::install(); }

    // Each test gets its own folder and message recorder. ProgramFolder is set before the shared
    // tables open, and fillFixture needs MainDatabase, which openSharedTables provides.
    void init()
    {
        folder = std::make_unique<test::TempProgramFolder>();
        messages = std::make_unique<ui::ScriptedMessages>();
        ended = 0;
        // The handler only counts. It is cleared in cleanup, before the test object that the
        // lambda captures could go away.
        ui::setEndProgramHandler([this] { ++ended; });
        ProgramFolder = folder->path();
        data::openSharedTables(folder->path());
        fillFixture();
        busySeen.clear();
    }
    // The hourglass is noted first, then every pushed override cursor is restored. The check comes
    // last because a failing QVERIFY returns at once, and by then the state must already be reset
    // for the next test.
    void cleanup()
    {
        const bool hourglassLeft = QApplication::overrideCursor();
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        // Shared state is reset before the temporary folder is deleted, and the end handler is
        // cleared before the recorder goes.
        resetSharedState();
        ui::setEndProgramHandler(nullptr);
        messages.reset();
        folder.reset();
        QVERIFY2(!hourglassLeft, "the hourglass stayed on");
    }

    // ---- prefix reassignment ----

    void prefixReassignment_data()
    {
        QTest::addColumn<QString>("call");
        // Five fields separated by "|": Prefisso, Zona CQ, Zona ITU, Continente, Country. NULL
        // stands for an SQL NULL.
        QTest::addColumn<QString>("before");  // Prefisso, zones, continent, country
        QTest::addColumn<QString>("after");

        // The country is never expected to change: XX typed by hand survives. Only the prefix, the
        // zones and the continent are expected to take the table's values.
        QTest::newRow("fields empty, country typed by hand") << "I1ABC"
                                                             << "NULL|NULL|NULL|NULL|XX"
                                                             << "I1|15|28|EU|XX";
        QTest::newRow("wrong prefix and zones") << "IK2XYZ"
                                                << "OLD|1|1|AF|I"
                                                << "IK2|15|28|EU|I";
        QTest::newRow("portable suffix") << "IK2XYZ/P"
                                         << "NULL|NULL|NULL|NULL|I"
                                         << "IK2|15|28|EU|I";
        // RA123XX is looked up and stored as RA123, the five characters the table holds.
        QTest::newRow("five characters stored whole") << "RA123XX"
                                                      << "NULL|NULL|NULL|NULL|NULL"
                                                      << "RA123|17|30|AS|NULL";
        // The lookup finds the six-character table prefix 9A1234, but the expected stored prefix
        // is its first five characters, 9A123.
        QTest::newRow("six characters cut to five") << "9A1234XY"
                                                    << "NULL|NULL|NULL|NULL|NULL"
                                                    << "9A123|15|28|EU|NULL";
        QTest::newRow("first row of the prefix in key order") << "UA9XX"
                                                              << "UA9|18|31|AS|UA"
                                                              << "UA9|17|30|AS|UA";
        // Prefissi holds only 'k6', so K6AB is expected to find nothing and keep its old values.
        // The lookup is expected to respect letter case.
        QTest::newRow("prefix only in other letter case") << "K6AB"
                                                          << "ZZ|9|9|OC|K"
                                                          << "ZZ|9|9|OC|K";
        QTest::newRow("prefix not in the table") << "W1AW"
                                                 << "W|5|8|NA|K"
                                                 << "W|5|8|NA|K";
        // Calls with no digits, ending in their digits, or empty are all expected to be left
        // exactly as they were.
        QTest::newRow("call without digits") << "ABCDE"
                                             << "Q|1|2|EU|I"
                                             << "Q|1|2|EU|I";
        QTest::newRow("call ending in its digits") << "IK2"
                                                   << "Q|1|2|EU|I"
                                                   << "Q|1|2|EU|I";
        QTest::newRow("empty call") << ""
                                    << "Q|1|2|EU|I"
                                    << "Q|1|2|EU|I";
    }
    void prefixReassignment()
    {
        QFETCH(QString, call);
        QFETCH(QString, before);
        QFETCH(QString, after);
        exec(QStringLiteral("DELETE FROM Log"));
        // Fields are quoted unless they are NULL or a nonzero number. For example, "W|5|8|NA|K"
        // becomes 'W',5,8,'NA','K'. A field reading 0 would be quoted as text, but no row uses
        // one.
        QStringList v = before.split(u'|');
        for (QString& s : v)
            if (s != QLatin1String("NULL") && s.toInt() == 0) s = u'\'' + s + u'\'';
        addQso(7, call, QStringLiteral("Prefisso, \"Zona CQ\", \"Zona ITU\", Continente, Country"), v.join(u','));

        // No answer is scripted, so the box gets the recorder's default reply; the expected rows
        // show that the utility is expected to go ahead with it.
        AssegnaPrefissi();

        verifyOneBox(kConfirm, ui::Buttons::YesNo, ui::Icon::Question, "Assegnazione Prefissi");
        QCOMPARE(dump("SELECT Prefisso, \"Zona CQ\", \"Zona ITU\", Continente, Country FROM Log"), QStringList{after});
    }

    void prefixReassignmentWalksTheWholeLog()
    {
        AssegnaPrefissi();
        // QSO 4, UA9AA, gets 17/30 from the first UA9 row. QSO 2 keeps its country I, and the
        // others keep a NULL country.
        QCOMPARE(dump("SELECT QsoNr, Prefisso, \"Zona CQ\", \"Zona ITU\", Continente, Country FROM Log ORDER BY QsoNr"),
                 QStringList({"1|I1|15|28|EU|NULL", "2|IK2|15|28|EU|I", "3|I1|15|28|EU|NULL", "4|UA9|17|30|AS|NULL",
                              "5|I1|15|28|EU|NULL"}));
    }

    // Whether the rewrite touches most of the log or a few QSOs, and whether
    // it goes through or fails, Log keeps its indexes, and they answer what
    // the rows hold.
    void prefixReassignmentKeepsIndexes_data()
    {
        // Extra QSOs that already hold IK2 and its values. With 40 of them, only the fixture's 5
        // out of 45 change; with 0, every QSO changes.
        QTest::addColumn<int>("unchanged");  // QSOs added that already hold their prefix
        QTest::addColumn<bool>("fails");
        QTest::newRow("most QSOs change") << 0 << false;
        QTest::newRow("few QSOs change") << 40 << false;
        QTest::newRow("most QSOs change, failing") << 0 << true;
        QTest::newRow("few QSOs change, failing") << 40 << true;
    }
    void prefixReassignmentKeepsIndexes()
    {
        QFETCH(int, unchanged);
        QFETCH(bool, fails);
        for (int i = 0; i < unchanged; ++i)
            addQso(100 + i, QStringLiteral("IK2A%1").arg(i),
                   QStringLiteral("Prefisso, \"Zona CQ\", \"Zona ITU\", Continente"),
                   QStringLiteral("'IK2', 15, 28, 'EU'"));
        // sqlite_master lists the Log table and each of its indexes. More than five rows ensures
        // there are indexes that could be lost.
        const QString indexes =
            QStringLiteral("SELECT name, sql FROM sqlite_master WHERE tbl_name='Log' ORDER BY name");
        const QStringList schema = dump(indexes);
        QVERIFY(schema.size() > 5);
        // A temp trigger that aborts on any update to Log, so the rewrite fails on its first
        // changed row.
        if (fails)
            exec(QStringLiteral(
                "CREATE TEMP TRIGGER failing AFTER UPDATE ON main.Log BEGIN SELECT RAISE(ABORT, 'x'); END"));
        const QStringList before = dump(QLatin1String(kLogFields));
        // What the rewrite changes on the connection for a while.
        auto pragmas = [] {
            QStringList values;
            for (const char* name : {"secure_delete", "threads", "cache_size"}) {
                db::Statement st = MainDatabase->prepare(QStringLiteral("PRAGMA ") + QLatin1String(name));
                values << (st.step() ? st.text(0) : QString());
            }
            return values;
        };
        const QStringList settings = pragmas();

        AssegnaPrefissi();

        QCOMPARE(pragmas(), settings);
        QCOMPARE(dump(indexes), schema);
        QCOMPARE(dump(QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
        if (fails) QCOMPARE(dump(QLatin1String(kLogFields)), before);
        // INDEXED BY forces the named index, so a missing index stops the run at prepare, and the
        // rows returned are what the index itself holds. After a failure no QSO has I1 (1, 3 and 5
        // were NULL), and the EU count is only the unchanged QSOs. After success, QSOs 1, 2, 3 and
        // 5 become EU while 4 becomes AS, so the count is unchanged + 4.
        QCOMPARE(dump(QStringLiteral(
                     "SELECT QsoNr FROM Log INDEXED BY \"Log.PrefissoBanda\" WHERE Prefisso='I1' ORDER BY QsoNr")),
                 fails ? QStringList{} : QStringList({"1", "3", "5"}));
        QCOMPARE(
            dump(QStringLiteral("SELECT count(*) FROM Log INDEXED BY \"Log.ContinenteBanda\" WHERE Continente='EU'")),
            QStringList{QString::number(unchanged + (fails ? 0 : 4))});
    }

    // ---- the other utilities ----

    void clearing_data()
    {
        QTest::addColumn<Utility>("utility");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("logRows");
        QTest::addColumn<int>("contestRows");
        // Clearing the log leaves the 1 contest and its 2 QSOs (3 rows). Clearing the contests
        // leaves the 5 QSOs.
        QTest::newRow("log") << Utility(AzzeraLog) << "Azzeramento Log" << 0 << 3;
        QTest::newRow("contest") << Utility(AzzeraContest) << "Azzeramento Contest" << 5 << 0;
    }
    void clearing()
    {
        QFETCH(Utility, utility);
        QFETCH(QString, title);
        QFETCH(int, logRows);
        QFETCH(int, contestRows);
        utility();
        verifyOneBox(kConfirm, ui::Buttons::YesNo, ui::Icon::Question, title);
        QCOMPARE(dump("SELECT count(*) FROM Log"), QStringList{QString::number(logRows)});
        QCOMPARE(dump("SELECT (SELECT count(*) FROM Contest) + (SELECT count(*) FROM \"Contest Qso\")"),
                 QStringList{QString::number(contestRows)});
        // The shared log table sees the change.
        LogTable->moveFirst();
        QCOMPARE(LogTable->eof(), logRows == 0);
    }

    void qslBookkeeping()
    {
        exec(QStringLiteral("DELETE FROM Log"));
        // Every combination of due, received, sent.
        for (int i = 0; i < 8; ++i)
            addQso(i + 1, QStringLiteral("I1Q%1").arg(i), QStringLiteral("QslDaInviare, QslRicevuta, QslInviata"),
                   QStringLiteral("%1, %2, %3").arg(i & 1 ? -1 : 0).arg(i & 2 ? -1 : 0).arg(i & 4 ? -1 : 0));
        AggiornaLogQsl();
        verifyOneBox(kConfirm, ui::Buttons::YesNo, ui::Icon::Question, "Aggiornamento Log per Qsl");
        // Expected rule: due is always cleared, received is kept, and sent becomes -1 when any of
        // the three was set. For example, i = 1 (due only, QSO 2) gives 0|0|-1, and i = 2
        // (received only, QSO 3) gives 0|-1|-1. typeof checks that sent is stored as an integer.
        QCOMPARE(
            dump("SELECT QsoNr, QslDaInviare, QslRicevuta, QslInviata, typeof(QslInviata) FROM Log ORDER BY QsoNr"),
            QStringList({"1|0|0|0|integer", "2|0|0|-1|integer", "3|0|-1|-1|integer", "4|0|-1|-1|integer",
                         "5|0|0|-1|integer", "6|0|0|-1|integer", "7|0|-1|-1|integer", "8|0|-1|-1|integer"}));
    }

    void propagationMigration_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("noteAfter");
        QTest::addColumn<QString>("propagationAfter");
        // Each tag maps to a propagation name: [F2] to F2, [E.S.] to E sporadico, [T.E.P.] to TEP,
        // [M.S.] to Meteor Scatter. Only the first occurrence of one tag is taken out of the note,
        // and the note's ends are trimmed.
        QTest::newRow("tag then comment") << "[F2] bella apertura"
                                          << "bella apertura"
                                          << "F2";
        // Tags are tried in a fixed order, not by position in the note: [F2] is found before
        // [M.S.] although it comes later in the text.
        QTest::newRow("table order wins over position") << "[M.S.] e [F2]"
                                                        << "[M.S.] e"
                                                        << "F2";
        // Only the ends are trimmed. "  prima " + "  dopo " becomes "prima   dopo", keeping the
        // blanks on both sides of the removed tag.
        QTest::newRow("tag inside, blanks trimmed") << "  prima [E.S.]  dopo "
                                                    << "prima   dopo"
                                                    << "E sporadico";
        QTest::newRow("tag alone") << "[T.E.P.]"
                                   << ""
                                   << "TEP";
        QTest::newRow("meteor scatter") << "ms [M.S.]"
                                        << "ms"
                                        << "Meteor Scatter";
        QTest::newRow("first occurrence only") << "[F2] [F2]"
                                               << "[F2]"
                                               << "F2";
        QTest::newRow("one tag per row") << "[E.S.][M.S.]"
                                         << "[M.S.]"
                                         << "E sporadico";
        // The lowercase [t.e.p.] matches no tag, so both the note and Tropo stay.
        QTest::newRow("other letter case") << "[t.e.p.] x"
                                           << "[t.e.p.] x"
                                           << "Tropo";
        QTest::newRow("no tag") << "nessun tag"
                                << "nessun tag"
                                << "Tropo";
        QTest::newRow("empty note") << ""
                                    << ""
                                    << "Tropo";
    }
    void propagationMigration()
    {
        QFETCH(QString, note);
        QFETCH(QString, noteAfter);
        QFETCH(QString, propagationAfter);
        exec(QStringLiteral("DELETE FROM Log"));
        addQso(1, "I1ABC", "Propagazione, Note", QStringLiteral("'Tropo', '%1'").arg(note));
        // A second QSO with a NULL note must keep both its NULL note and its Tropo.
        addQso(2, "I1XYZ", "Propagazione, Note", "'Tropo', NULL");

        MigraPropagazione();

        // The migration asks nothing and reports nothing when it succeeds.
        QVERIFY(messages->shown.isEmpty());
        QCOMPARE(dump("SELECT Propagazione, Note FROM Log ORDER BY QsoNr"),
                 QStringList({propagationAfter + u'|' + noteAfter, "Tropo|NULL"}));
    }

    void answerNoChangesNothing_data()
    {
        QTest::addColumn<Utility>("utility");
        QTest::addColumn<QString>("title");
        QTest::newRow("prefixes") << Utility(AssegnaPrefissi) << "Assegnazione Prefissi";
        QTest::newRow("contest") << Utility(AzzeraContest) << "Azzeramento Contest";
        QTest::newRow("log") << Utility(AzzeraLog) << "Azzeramento Log";
        QTest::newRow("qsl") << Utility(AggiornaLogQsl) << "Aggiornamento Log per Qsl";
    }
    void answerNoChangesNothing()
    {
        QFETCH(Utility, utility);
        QFETCH(QString, title);
        // Only the four utilities that ask are listed; the compaction and the migration go ahead
        // without a question.
        const QStringList before = everything();
        messages->answer(ui::Answer::No);
        utility();
        verifyOneBox(kConfirm, ui::Buttons::YesNo, ui::Icon::Question, title);
        QCOMPARE(everything(), before);
    }

    // A statement failing part-way: nothing of the utility stays, and the error is shown.
    void failureRollsBack_data()
    {
        QTest::addColumn<Utility>("utility");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("title");
        // No QSO has zone 15 or 17 before the run, so the count reaches 5 only at the update of
        // the last QSO, and the failure comes after every other row has been rewritten.
        QTest::newRow("prefixes, last row") << Utility(AssegnaPrefissi)
                                            << "AFTER UPDATE ON main.Log WHEN (SELECT count(*) FROM main.Log "
                                               "WHERE \"Zona CQ\" IN (15, 17)) = 5"
                                            << "Assegnazione Prefissi";
        QTest::newRow("contest, second table") << Utility(AzzeraContest) << "BEFORE DELETE ON main.\"Contest Qso\""
                                               << "Azzeramento Contest";
        QTest::newRow("log, second row") << Utility(AzzeraLog) << "BEFORE DELETE ON main.Log WHEN OLD.QsoNr = 2"
                                         << "Azzeramento Log";
        QTest::newRow("qsl, second statement") << Utility(AggiornaLogQsl) << "AFTER UPDATE OF QslDaInviare ON main.Log"
                                               << "Aggiornamento Log per Qsl";
        QTest::newRow("migration, second row")
            << Utility(MigraPropagazione) << "AFTER UPDATE ON main.Log WHEN NEW.QsoNr = 3"
            << "Vesk";
    }
    void failureRollsBack()
    {
        QFETCH(Utility, utility);
        QFETCH(QString, trigger);
        QFETCH(QString, title);
        const QStringList before = everything();
        // A temp trigger lives only on this connection but fires on the main tables, so the
        // utility's own statements hit it.
        exec(QStringLiteral("CREATE TEMP TRIGGER failing %1 BEGIN SELECT RAISE(ABORT, 'injected'); END").arg(trigger));

        utility();

        QCOMPARE(everything(), before);
        QVERIFY(!messages->shown.isEmpty());
        const auto& m = messages->shown.last();
        // The shown text is expected to begin with a blank and end with " - " followed by the
        // trigger's RAISE text.
        QVERIFY2(m.text.startsWith(u' ') && m.text.endsWith(QLatin1String(" - injected")), qPrintable(m.text));
        QCOMPARE(m.icon, ui::Icon::Critical);
        QCOMPARE(m.title, title);
        // No transaction may stay open after the failure, or the next utility would run inside it.
        QCOMPARE(MainDatabase->transactionDepth(), 0);
        QCOMPARE(ended, 0);

        // Without the failure the same run goes through.
        exec(QStringLiteral("DROP TRIGGER failing"));
        messages->shown.clear();
        utility();
        QVERIFY(everything() != before);
        QCOMPARE(messages->shown.size(), title == QLatin1String("Vesk") ? 0 : 1);
    }

    // The disk or another program refusing the writes: the message says what
    // to do, the transaction is rolled back, the program goes on, and the
    // same run goes through once the cause is gone.
    void refusedWriteRollsBack_data()
    {
        QTest::addColumn<Utility>("utility");
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        using F = test::WriteFault;
        QTest::newRow("prefixes, read-only file")
            << Utility(AssegnaPrefissi) << int(F::ReadOnlyFile)
            << "Impossibile salvare: il file è di sola lettura (%1). Togliere la sola lettura al file e riprovare."
            << "Assegnazione Prefissi";
        QTest::newRow("contest, locked") << Utility(AzzeraContest) << int(F::Locked)
                                         << "Il log è in uso da un altro programma (%1). Riprovare fra poco."
                                         << "Azzeramento Contest";
        QTest::newRow("log, disk full") << Utility(AzzeraLog) << int(F::DiskFull)
                                        << "Impossibile salvare: il disco è pieno (%1). Liberare spazio e riprovare."
                                        << "Azzeramento Log";
        QTest::newRow("qsl, I/O error")
            << Utility(AggiornaLogQsl) << int(F::IoError)
            << "Impossibile salvare: errore di lettura/scrittura del disco (%1). Controllare il disco e riprovare."
            << "Aggiornamento Log per Qsl";
        QTest::newRow("migration, no journal") << Utility(MigraPropagazione) << int(F::CantCreate)
                                               << "Impossibile salvare: non si può scrivere nella cartella del "
                                                  "database (%1). Controllare i permessi della "
                                                  "cartella e riprovare."
                                               << "Vesk";
    }
    void refusedWriteRollsBack()
    {
        QFETCH(Utility, utility);
        QFETCH(int, fault);
        QFETCH(QString, message);
        QFETCH(QString, title);
        const QStringList before = everything();
        {
            // The fault holds only while cause exists. The block's end removes it before the data
            // are compared and the utility runs again.
            test::WriteFault cause(test::WriteFault::Kind(fault), *MainDatabase);
            utility();
            QVERIFY(!messages->shown.isEmpty());
            const auto& m = messages->shown.last();
            // %1 becomes the log's absolute path.
            QCOMPARE(m.text, message.arg(QFileInfo(folder->dbPath()).absoluteFilePath()));
            QCOMPARE(m.icon, ui::Icon::Critical);
            QCOMPARE(m.title, title);
            QCOMPARE(MainDatabase->transactionDepth(), 0);
            QCOMPARE(ended, 0);
        }
        // Compared after the fault is gone, so that reading the data cannot meet the fault.
        QCOMPARE(everything(), before);

        messages->shown.clear();
        utility();
        QVERIFY(everything() != before);
        QCOMPARE(messages->shown.size(), title == QLatin1String("Vesk") ? 0 : 1);
        QCOMPARE(MainDatabase->transactionDepth(), 0);
    }

    void hourglassWhileWorking_data()
    {
        QTest::addColumn<Utility>("utility");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<bool>("busy");
        QTest::newRow("prefixes") << Utility(AssegnaPrefissi) << "AFTER UPDATE ON main.Log" << true;
        QTest::newRow("contest") << Utility(AzzeraContest) << "AFTER DELETE ON main.Contest" << true;
        QTest::newRow("log") << Utility(AzzeraLog) << "AFTER DELETE ON main.Log" << true;
        QTest::newRow("qsl") << Utility(AggiornaLogQsl) << "AFTER UPDATE ON main.Log" << true;
        // The migration is expected to run with no hourglass at all, while each of the others
        // keeps it on for every statement.
        QTest::newRow("migration") << Utility(MigraPropagazione) << "AFTER UPDATE ON main.Log" << false;
    }
    void hourglassWhileWorking()
    {
        QFETCH(Utility, utility);
        QFETCH(QString, trigger);
        QFETCH(bool, busy);
        // Registering probe on the raw handle lets the temp trigger call it inside the utility's
        // own statements.
        sqlite3_create_function(vesk::db::rawHandle(*MainDatabase), "probe", 0, SQLITE_UTF8, nullptr, probe, nullptr,
                                nullptr);
        exec(QStringLiteral("CREATE TEMP TRIGGER probing %1 BEGIN SELECT probe(); END").arg(trigger));
        utility();
        QVERIFY(!busySeen.isEmpty());
        // Either every probe saw the hourglass or none did. An hourglass that comes on late, or
        // goes off partway, fails the check.
        QCOMPARE(busySeen.count(true), busy ? busySeen.size() : 0);
    }

    // ---- compaction ----

    void compactionKeepsDataAndBackup()
    {
        const QStringList before = everything();
        // A value in the User table that the program must read again from the compacted file, as
        // StationLocator later shows.
        exec(QStringLiteral("UPDATE User SET Locator='JN45AB'"));
        // A record set opened before the compaction. It must still read rows afterwards and move
        // on to the second QSO.
        auto held = MainDatabase->openDynaset(QStringLiteral("select * from Log"));

        CompattaDatabase();

        QVERIFY(messages->shown.isEmpty());
        QCOMPARE(ended, 0);
        QVERIFY(!QFile::exists(newPath()));
        // The backup must hold the same log rows as the compacted log.
        QCOMPARE(dumpFile(backupPath(), QLatin1String(kLogFields)), dump(QLatin1String(kLogFields)));
        QCOMPARE(everything(), before);
        QCOMPARE(MainDatabase->path(), folder->dbPath());
        QCOMPARE(StationLocator, QString("JN45AB"));
        // The shared tables are open again with their indexes.
        QCOMPARE(PrefissiTable->index(), QString("PrimaryKey"));
        PrefissiTable->seek("=", {"IK2"});
        QVERIFY(!PrefissiTable->noMatch());
        LogTable->moveFirst();
        QCOMPARE(LogTable->value("Call").toString(), QString("I1ABC"));
        // A record set opened before goes on with the new file.
        QCOMPARE(held->value("Call").toString(), QString("I1ABC"));
        held->moveNext();
        QCOMPARE(held->value("Call").toString(), QString("IK2XYZ"));
    }

    void secondCompactionReplacesBackup()
    {
        CompattaDatabase();
        // Deleting QSOs between two compactions shows that the second backup replaced the first.
        // The first backup still held 5 rows, and only QSOs 1 and 2 are expected now.
        exec(QStringLiteral("DELETE FROM Log WHERE QsoNr > 2"));
        CompattaDatabase();
        QVERIFY(messages->shown.isEmpty());
        QCOMPARE(dumpFile(backupPath(), "SELECT QsoNr FROM Log ORDER BY QsoNr"), QStringList({"1", "2"}));
        QCOMPARE(dump("SELECT QsoNr FROM Log ORDER BY QsoNr"), QStringList({"1", "2"}));
    }

    void staleNewFileIsReplaced()
    {
        // A leftover VESKNEW.MDB that is not a database. The compaction must replace it and not
        // report it.
        QFile stale(newPath());
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("left by a failed compaction");
        stale.close();
        const QStringList before = everything();

        CompattaDatabase();

        QVERIFY(messages->shown.isEmpty());
        QCOMPARE(ended, 0);
        QVERIFY(!QFile::exists(newPath()));
        QCOMPARE(everything(), before);
        QVERIFY(QFile::exists(backupPath()));
    }

    // A missing file skips its step; the database still ends up in its place.
    void missingFileIsSkipped()
    {
        FailingFiles files;
        // A failure numbered FileNotFound at the copy step is expected to be passed over: no
        // message, and the same data in the log.
        files.failStep = "compact";
        files.number = db::err::FileNotFound;
        const QStringList before = everything();

        CompattaDatabase(files);

        QVERIFY(messages->shown.isEmpty());
        QCOMPARE(ended, 0);
        QVERIFY(MainDatabase && LogTable);
        QCOMPARE(everything(), before);
    }

    // Once the copy is the backup the folder is synced, so that a power cut
    // after the compaction said nothing cannot undo it; so is the start's
    // repair.
    void folderSyncedAfterTheRename()
    {
        FailingFiles files;
        CompattaDatabase(files);
        QVERIFY(messages->shown.isEmpty());
        const QString synced = "sync:" + folder->path();
        // The last three steps must be the in-place compaction, the rename of the copy, and then
        // the sync of the program folder, in that order.
        QCOMPARE(files.steps.mid(files.steps.size() - 3), (QStringList{"in place", "rename:VESKNEW.MDB", synced}));

        data::closeSharedTables();
        // With the shared tables closed, renaming the log to VESKNEW.MDB leaves only the copy in
        // the folder. The start's repair must then rename it back and sync the same folder.
        QVERIFY(QFile::rename(folder->dbPath(), newPath()));
        files.steps.clear();
        QCOMPARE(recoverInterruptedCompaction(folder->path(), files).outcome, Repair::Repaired);
        QCOMPARE(files.steps.mid(files.steps.size() - 2), (QStringList{"rename:VESKNEW.MDB", synced}));
    }

    // A folder where no new file can be made: a read-only disk, or the log
    // linked into one. The compaction says so and changes nothing; the log
    // goes on.
    void compactionOnAReadOnlyFolder_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::newRow("read-only disk") << false;
        QTest::newRow("log linked into a read-only disk") << true;
    }
    void compactionOnAReadOnlyFolder()
    {
        QFETCH(bool, linked);
        // The disk's size in MiB is the log's size in whole MiB plus 2: room for the log, but a
        // disk that will be read-only anyway. If mounting is not allowed, the case is skipped.
        test::SmallDisk disk(int(QFileInfo(folder->dbPath()).size() / (1024 * 1024)) + 2);
        if (!disk.mounted()) QSKIP("no right to mount a small disk");
        data::closeSharedTables();
        const QString log = QDir(disk.path()).filePath("VESK.MDB");
        QVERIFY(QFile::copy(folder->dbPath(), log));
        if (linked) {
            QVERIFY(QFile::remove(folder->dbPath()));
            // In the linked case the program folder stays writable; only the symbolic link leads
            // into the read-only disk.
            QVERIFY(QFile::link(log, folder->dbPath()));
        } else {
            ProgramFolder = disk.path();
        }
        QVERIFY(disk.setReadOnly(true));
        data::openSharedTables(ProgramFolder);
        const QStringList before = dump(QLatin1String(kLogFields));

        CompattaDatabase();

        // Both cases expect the message to name the disk's folder, where the log really lives, not
        // the folder that holds the link.
        verifyOneBox(QStringLiteral("Compattazione non eseguita: non si può scrivere nella cartella del log (%1). "
                                    "Controllare i permessi della cartella e riprovare.")
                         .arg(QDir::toNativeSeparators(disk.path())),
                     ui::Buttons::Ok, ui::Icon::Exclamation, "Compact Database");
        QCOMPARE(ended, 0);
        QCOMPARE(dump(QLatin1String(kLogFields)), before);
        // Only the log may be on the disk: no copy, journal or backup was made.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files), QStringList{"VESK.MDB"});
        QCOMPARE(QFileInfo(folder->dbPath()).isSymLink(), linked);
        data::closeSharedTables();
        // The disk is made writable again at the end.
        QVERIFY(disk.setReadOnly(false));
    }

    // A compaction that stops before the log is compacted, whatever the
    // cause, says so, takes its VESKNEW.MDB away and goes on: the log and its
    // backup stay byte for byte, the shared tables read and write, and once
    // the cause is gone the next compaction goes through. A folder in the way
    // is named.
    void failureBeforeTheLogIsCompactedChangesNothing_data()
    {
        QTest::addColumn<QString>("cause");
        // The message; {log}, {new} and {bak} stand for the files' paths.
        QTest::addColumn<QString>("expected");
        const QString notCompacted = QStringLiteral("Compattazione non eseguita: il log ({log}) è rimasto com'era.\n");
        const QString full = notCompacted + file::failureText(file::Failure::DiskFull, "{new}");
        const QString folder = QStringLiteral(
            "Compattazione non eseguita: %1 ({%2}) è una cartella e prende il posto di un file della compattazione. "
            "Il log ({log}) è rimasto com'era: spostare o rinominare la cartella e riprovare.");
        QTest::newRow("small disk filled up") << "filled disk" << full;
        QTest::newRow("small disk filled part way, large log") << "filled part way" << full;
        QTest::newRow("disk refusing every write") << "full" << full;
        QTest::newRow("disk failing") << "io" << notCompacted + file::failureText(file::Failure::IoError, "{new}");
        QTest::newRow("stale new file that cannot be removed")
            << "remove:VESKNEW.MDB" << notCompacted + "75 - injected";
        QTest::newRow("new file found damaged") << "check" << notCompacted + "75 - injected";
        QTest::newRow("backup is a folder") << "backup folder" << folder.arg("VESK.BAK", "bak");
        QTest::newRow("new file's name is a folder") << "new file folder" << folder.arg("VESKNEW.MDB", "new");
        QTest::newRow("log cannot be compacted where it is") << "in place" << notCompacted + "75 - injected";
    }
    void failureBeforeTheLogIsCompactedChangesNothing()
    {
        QFETCH(QString, cause);
        QFETCH(QString, expected);
        std::unique_ptr<test::SmallDisk> disk;
        if (cause == "filled disk" || cause == "filled part way") {
            // A log whose copy outgrows SQLite's page cache: the copy spills
            // pages to its file, which takes a journal then.
            if (cause == "filled part way")
                exec(
                    QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                                   "INSERT INTO Log (QsoNr, DataQso, Call, Banda, Note) SELECT 1000 + i, "
                                   "'2024-01-01 10:00:00', 'IK' || i, '  2 m', printf('%0300d', i) FROM n"));
            // Room for the log, its backup, a compacted copy and the journal
            // of the log's compaction.
            disk = std::make_unique<test::SmallDisk>(4 * int(QFileInfo(folder->dbPath()).size() >> 20) + 3);
            if (!disk->mounted()) QSKIP("no right to mount a small disk");
            data::closeSharedTables();
            QVERIFY(QFile::copy(folder->dbPath(), QDir(disk->path()).filePath("VESK.MDB")));
            ProgramFolder = disk->path();
            data::openSharedTables(ProgramFolder);
        }
        const QDir dir(ProgramFolder);
        const QString log = dir.filePath("VESK.MDB"), bak = dir.filePath("VESK.BAK"),
                      fresh = dir.filePath("VESKNEW.MDB");
        // The backup folder holds a file, so that it is not an empty folder. In every other case a
        // first compaction makes a real backup, which must then stay byte for byte.
        if (cause == "backup folder") QVERIFY(QDir().mkpath(bak + "/inside"));
        else CompattaDatabase();  // a backup that must stay as it is
        if (cause == "new file folder") QVERIFY(QDir().mkpath(fresh + "/inside"));
        // Removing QSO 5 makes the log differ from its backup, so a compaction that did go through
        // would show.
        exec(QStringLiteral("DELETE FROM Log WHERE QsoNr = 5"));
        // Hidden and system files are listed too, so a leftover journal of the copy would be seen.
        const QStringList filesBefore = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        // The stale copy is written after the listing, so the check below also proves it was taken
        // away.
        if (cause == "remove:VESKNEW.MDB") test::writeFile(fresh, "left by a failed compaction");
        const QByteArray logBytes = test::readAll(log), bakBytes = test::readAll(bak);
        const QStringList before = everything();
        messages->shown.clear();
        FailingFiles files;
        // Faults come from the disk or from FaultyDisk. A cause ending in " folder" needs no
        // injected step, because the folder made above is itself the obstacle.
        if (cause == "filled disk") disk->fill();
        else if (cause == "filled part way") disk->fill(1 << 20);
        else if (cause == "full") test::FaultyDisk::set(test::FaultyDisk::Full);
        else if (cause == "io") test::FaultyDisk::set(test::FaultyDisk::IoError);
        else if (!cause.endsWith(" folder")) files.failStep = cause;

        CompattaDatabase(files);
        // FaultyDisk is switched off at once, so the checks and the later compaction write
        // normally.
        test::FaultyDisk::set(test::FaultyDisk::None);

        verifyOneBox(QString(expected)
                         .replace("{log}", QDir::toNativeSeparators(log))
                         .replace("{new}", QDir::toNativeSeparators(fresh))
                         .replace("{bak}", QDir::toNativeSeparators(bak)),
                     ui::Buttons::Ok, ui::Icon::Exclamation, "Compact Database");
        QCOMPARE(ended, 0);
        QCOMPARE(QFileInfo::exists(fresh), cause == "new file folder");
        // Nothing of the new file is left beside the log: not its journal either.
        QCOMPARE(dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)
                     .filter(QRegularExpression("^(?!filler$)")),
                 filesBefore);
        QCOMPARE(test::readAll(log), logBytes);
        QCOMPARE(test::readAll(bak), bakBytes);
        QVERIFY(MainDatabase && !MainDatabase->isSuspended());
        QCOMPARE(MainDatabase->path(), log);
        QCOMPARE(everything(), before);
        LogTable->moveFirst();
        QCOMPARE(LogTable->value("Call").toString(), QString("I1ABC"));

        // The cause gone, the log takes a QSO and compacts as usual.
        if (disk) disk->free();
        if (cause == "backup folder") QVERIFY(QDir(bak).removeRecursively());
        if (cause == "new file folder") QVERIFY(QDir(fresh).removeRecursively());
        addQso(6, "I1NEW");
        messages->shown.clear();
        CompattaDatabase();
        QVERIFY(messages->shown.isEmpty());
        QCOMPARE(ended, 0);
        QVERIFY(!QFile::exists(fresh));
        QCOMPARE(dumpFile(bak, "SELECT Call FROM Log WHERE QsoNr = 6"), QStringList{"I1NEW"});
        QCOMPARE(dump("SELECT Call FROM Log WHERE QsoNr = 6"), QStringList{"I1NEW"});
        data::closeSharedTables();
    }

    // Once the log is compacted, a failure to keep its copy as VESK.BAK (a
    // folder or a rename in the way, the copy taken away, the folder not
    // synced) says that the log is compacted and whole, names the file in
    // the way and which VESK.BAK the folder holds; the program and the
    // shared tables go on, and the next compaction goes through.
    void failureAfterTheLogIsCompactedGoesOn_data()
    {
        QTest::addColumn<QString>("cause");
        // What follows "Il database è stato compattato: il log ({log}) è integro. "
        QTest::addColumn<QString>("expected");
        // Text that follows the fixed opening stating that the log is compacted and whole;
        // {bakTime} becomes the old backup's time as dd/MM/yyyy HH:mm.
        const QString notRenamed = QStringLiteral("La sua copia di prima non ha potuto prendere il nome VESK.BAK: ");
        const QString oldBak = QStringLiteral(
            "VESK.BAK ({bak}, del {bakTime}) è ancora la copia lasciata dalla compattazione precedente.");
        const QString copyKept = QStringLiteral(" La copia del log fatta prima di questa compattazione è {new}.");
        QTest::newRow("backup made a folder meanwhile")
            << "backup folder"
            << notRenamed + "VESK.BAK ({bak}) è una cartella.\nNella cartella non c'è una copia VESK.BAK." + copyKept;
        QTest::newRow("copy taken away meanwhile")
            << "copy removed"
            << notRenamed + "{new} non c'è più: un altro programma l'ha spostata o rimossa.\n" + oldBak;
        QTest::newRow("rename refused") << "rename:VESKNEW.MDB"
                                        << notRenamed + "{new} non si è potuta rinominare (75 - injected).\n" + oldBak +
                                               copyKept;
        QTest::newRow("folder not synced")
            << "sync"
            << "La sua copia di prima è ora VESK.BAK ({bak}), ma la cartella {folder} non si è potuta scrivere sul "
               "disco (75 - injected): dopo un'interruzione di corrente VESK.BAK potrebbe essere ancora la copia "
               "precedente.";
    }
    void failureAfterTheLogIsCompactedGoesOn()
    {
        QFETCH(QString, cause);
        QFETCH(QString, expected);
        // An earlier backup with a known time. QSO 6 is added after it, so that backup lacks QSO
        // 6, while one made by this compaction would have it.
        CompattaDatabase();  // the backup of an earlier compaction
        QVERIFY(QFile::exists(backupPath()));
        const QDateTime bakTime = QFileInfo(backupPath()).lastModified();
        addQso(6, "I1SIX");
        const QStringList before = dump(QLatin1String(kLogFields));
        messages->shown.clear();
        FailingFiles files;
        if (cause == "backup folder" || cause == "copy removed") {
            // Acts just before the copy is renamed: it either removes the copy or replaces
            // VESK.BAK with a folder that has a file inside.
            files.atStep = [&](const QString& step) {
                if (step != QLatin1String("rename:VESKNEW.MDB")) return;
                if (cause == "copy removed") QVERIFY(QFile::remove(newPath()));
                else QVERIFY(QFile::remove(backupPath()) && QDir().mkpath(backupPath() + "/inside"));
            };
        } else {
            files.failStep = cause;
        }

        CompattaDatabase(files);

        const auto native = [](const QString& path) { return QDir::toNativeSeparators(path); };
        verifyOneBox(
            QStringLiteral("Il database è stato compattato: il log (%1) è integro. ").arg(native(folder->dbPath())) +
                QString(expected)
                    .replace("{new}", native(newPath()))
                    .replace("{bak}", native(backupPath()))
                    .replace("{folder}", native(folder->path()))
                    .replace("{bakTime}", bakTime.toString("dd/MM/yyyy HH:mm")),
            ui::Buttons::Ok, ui::Icon::Exclamation, "Compact Database");
        QCOMPARE(ended, 0);
        QCOMPARE(dumpFile(folder->dbPath(), "PRAGMA integrity_check"), QStringList{"ok"});
        // The log file must pass the integrity check and hold the same rows, QSO 6 included.
        QCOMPARE(dumpFile(folder->dbPath(), QLatin1String(kLogFields)), before);
        // The shared tables go on with the compacted log.
        QVERIFY(MainDatabase && !MainDatabase->isSuspended());
        LogTable->moveFirst();
        QCOMPARE(LogTable->value("Call").toString(), QString("I1ABC"));
        // A QSO added afterwards must reach the file, showing that the connection still writes to
        // the compacted log.
        addQso(7, "I1SEVEN");
        QCOMPARE(dumpFile(folder->dbPath(), "SELECT Call FROM Log WHERE QsoNr = 7"), QStringList{"I1SEVEN"});
        // Which VESK.BAK the folder holds, as told.
        if (cause == "sync") {
            QCOMPARE(dumpFile(backupPath(), "SELECT count(*) FROM Log WHERE QsoNr = 6"), QStringList{"1"});
        } else if (cause != "backup folder") {
            QCOMPARE(QFileInfo(backupPath()).lastModified(), bakTime);
            QCOMPARE(dumpFile(backupPath(), "SELECT count(*) FROM Log WHERE QsoNr = 6"), QStringList{"0"});
        }

        // What the failure left behind does not stop the next compaction.
        if (cause == "backup folder") QVERIFY(QDir(backupPath()).removeRecursively());
        messages->shown.clear();
        CompattaDatabase();
        // The shown texts are printed if the check fails, to tell which message got in the way.
        QVERIFY2(messages->shown.isEmpty(), qPrintable(messages->texts().join('\n')));
        QVERIFY(!QFile::exists(newPath()));
        QCOMPARE(dumpFile(backupPath(), QLatin1String(kLogFields)), dump(QLatin1String(kLogFields)));
    }

    // Another program takes the log as the compaction lets go of it, and
    // holds it past the windows' wait, after a compaction that went through
    // or one that was refused: the operator is told, nothing ends, the
    // shared tables keep their rows and a pending new row, and once the log
    // is free they go on with it, the other program's row included.
    void logTakenAsTheTablesReopen_data()
    {
        // A step-name prefix: "sync" matches sync:<folder>, and "in place" is both where the lock
        // is taken and, when not compacted, the step that fails.
        QTest::addColumn<QString>("step");  // the step at which the other program takes the log
        QTest::addColumn<bool>("compacted");
        QTest::newRow("compacted") << "sync" << true;
        QTest::newRow("compaction refused") << "in place" << false;
    }
    void logTakenAsTheTablesReopen()
    {
        QFETCH(QString, step);
        QFETCH(bool, compacted);
        // A QSO under way in the log's table, not stored yet.
        LogTable->addNew();
        LogTable->setValue("QsoNr", 8);
        LogTable->setValue("DataQso", QDateTime(QDate(2024, 5, 1), QTime(10, 0)));
        LogTable->setValue("Call", QStringLiteral("I1TYPED"));
        LogTable->setValue("Banda", QStringLiteral(" 20 m"));
        test::OtherProgram other(folder->dbPath());
        FailingFiles files;
        if (!compacted) files.failStep = step;
        files.atStep = [&](const QString& at) {
            // The other program takes an exclusive lock as the step begins, before the step runs,
            // and keeps it until its COMMIT.
            if (at.startsWith(step)) QVERIFY(other.exec("BEGIN EXCLUSIVE"));
        };

        CompattaDatabase(files);

        const QString log = QDir::toNativeSeparators(folder->dbPath());
        const QString taken = QStringLiteral(
                                  "Il log (%1) è ora in uso da un altro programma. Le finestre restano come sono, con "
                                  "quanto vi è scritto, e riprendono il log appena è libero: riprovare fra poco.")
                                  .arg(log);
        // When the compaction is refused, the expected text is its own failure message, then a
        // blank line, then the notice that the log is taken.
        verifyOneBox(compacted ? taken
                               : QStringLiteral("Compattazione non eseguita: il log (%1) è rimasto com'era.\n"
                                                "75 - injected\n\n")
                                         .arg(log) +
                                     taken,
                     ui::Buttons::Ok, ui::Icon::Exclamation, "Compact Database");
        QCOMPARE(ended, 0);
        QVERIFY(MainDatabase && MainDatabase->isSuspended());
        // While the other program holds it, a use of the log says so.
        try {
            // While the other program holds the lock, storing must fail as Locked, and the row
            // must stay in AddNew mode, ready to be stored again.
            LogTable->update();
            QFAIL("stored under the other program's lock");
        } catch (const db::DbError& e) {
            QCOMPARE(e.writeFailure(), db::WriteFailure::Locked);
        }
        QCOMPARE(LogTable->editMode(), db::EditMode::AddNew);
        // The other program adds QSO 9 and its COMMIT frees the log. The next update must then
        // store QSO 8 and see 9.
        QVERIFY(
            other.exec("INSERT INTO Log (QsoNr, DataQso, Call, Banda) VALUES (9, '2024-05-02 10:00:00', "
                       "'I1OTHER', ' 20 m'); COMMIT"));

        LogTable->update();

        QVERIFY(!MainDatabase->isSuspended());
        QCOMPARE(dump("SELECT QsoNr, Call FROM Log WHERE QsoNr > 7 ORDER BY QsoNr"),
                 (QStringList{"8|I1TYPED", "9|I1OTHER"}));
        LogTable->moveFirst();
        QCOMPARE(LogTable->value("Call").toString(), QString("I1ABC"));
        QCOMPARE(dump("PRAGMA integrity_check"), QStringList{"ok"});
        // No compaction went through earlier in this test, so a backup exists only when this one
        // did.
        QCOMPARE(QFile::exists(backupPath()), compacted);
        QVERIFY(!QFile::exists(newPath()));
    }

    // Killed at any step, the compaction leaves a whole log that the next
    // start opens, and the next compaction goes through.
    void interruptedCompactionAndNextStart_data()
    {
        QTest::addColumn<QString>("killedAt");
        QTest::addColumn<bool>("halfWritten");
        QTest::addColumn<bool>("killedInPlace");
        QTest::newRow("before the copy") << "compact" << false << false;
        // An empty killedAt matches no step, so in these two rows only halfWritten or
        // killedInPlace stop the run.
        QTest::newRow("halfway through the copy") << "" << true << false;
        QTest::newRow("before the check") << "check" << false << false;
        QTest::newRow("before the log's compaction") << "in place" << false << false;
        QTest::newRow("halfway through the log's compaction") << "" << false << true;
        QTest::newRow("before the copy becomes the backup") << "rename:VESKNEW.MDB" << false << false;
    }
    void interruptedCompactionAndNextStart()
    {
        QFETCH(QString, killedAt);
        QFETCH(bool, halfWritten);
        QFETCH(bool, killedInPlace);
        test::useSettingsIn(folder->path());
        // Rows enough that the log's compaction writes it in several steps.
        exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                           "INSERT INTO Log (QsoNr, DataQso, Call, Banda, Note) SELECT 1000 + i, "
                           "'2024-01-01 10:00:00', 'IK' || i, '  2 m', printf('%0300d', i) FROM n"));
        CompattaDatabase();  // a first backup, which must stay until a new one replaces it
        // Deleting the even QSOs makes the log differ from its backup and leaves free pages for
        // the compaction to take away.
        exec(QStringLiteral("DELETE FROM Log WHERE QsoNr % 2 = 0"));
        const QStringList before = everything();
        const QByteArray bakBytes = test::readAll(backupPath());
        // The shared tables are closed before the log's bytes are read and compactFiles runs on
        // the folder itself, so no connection of the program has the log open.
        data::closeSharedTables();
        const QByteArray logBytes = test::readAll(folder->dbPath());
        FailingFiles files;
        files.failStep = killedAt;
        files.kill = true;
        files.halfWritten = halfWritten;
        files.killedInPlace = killedInPlace;
        bool killed = false;
        try {
            compactFiles(folder->path(), files);
        } catch (const Killed&) {
            killed = true;
        }
        QVERIFY(killed);
        QVERIFY(QFile::exists(folder->dbPath()));
        // The earlier backup must be byte for byte the same at every kill point, including just
        // before the copy would have replaced it.
        QCOMPARE(test::readAll(backupPath()), bakBytes);
        if (killedInPlace) {
            // Stopped with the log half written: its journal holds the rest.
            QVERIFY(QFile::exists(folder->dbPath() + "-journal"));
            QVERIFY(test::readAll(folder->dbPath()) != logBytes);
        }

        {
            // A new start, whose load must succeed without showing any message; the object is
            // destroyed at the end of the block.
            Vesk next;
            QVERIFY(next.load(folder->path()));
        }
        QVERIFY2(messages->shown.isEmpty(), qPrintable(messages->texts().join('\n')));
        QCOMPARE(everything(), before);

        // A compaction after that start must go through and leave a backup equal to the log, with
        // no copy left behind.
        CompattaDatabase();
        QVERIFY(messages->shown.isEmpty());
        QCOMPARE(everything(), before);
        QCOMPARE(dumpFile(backupPath(), QLatin1String(kLogFields)), dump(QLatin1String(kLogFields)));
        QVERIFY(!QFile::exists(newPath()));
    }

    // A folder without VESK.MDB: the newest whole copy becomes the log.
    void startRepairsAFolderWithoutLog_data()
    {
        QTest::addColumn<QString>("newFile");  // VESKNEW.MDB: "whole", "damaged" or "none"
        QTest::addColumn<QString>("bakFile");  // VESK.BAK: "whole", "damaged", "none"
        QTest::addColumn<bool>("bakNewer");
        QTest::addColumn<QString>("source");  // "" when nothing is repaired
        // When both copies are whole, the newer one by modification time is expected to become the
        // log. A damaged copy is never used, and with no usable copy the start fails.
        QTest::newRow("both whole, new file newer") << "whole"
                                                    << "whole" << false << "VESKNEW.MDB";
        QTest::newRow("both whole, backup newer") << "whole"
                                                  << "whole" << true << "VESK.BAK";
        QTest::newRow("new file damaged") << "damaged"
                                          << "whole" << false << "VESK.BAK";
        QTest::newRow("backup only") << "none"
                                     << "whole" << false << "VESK.BAK";
        QTest::newRow("new file only") << "whole"
                                       << "none" << false << "VESKNEW.MDB";
        QTest::newRow("backup damaged") << "whole"
                                        << "damaged" << true << "VESKNEW.MDB";
        QTest::newRow("both damaged") << "damaged"
                                      << "damaged" << false << "";
        QTest::newRow("new file only, damaged") << "damaged"
                                                << "none" << false << "";
        QTest::newRow("no copy at all") << "none"
                                        << "none" << false << "";
    }
    void startRepairsAFolderWithoutLog()
    {
        QFETCH(QString, newFile);
        QFETCH(QString, bakFile);
        QFETCH(bool, bakNewer);
        QFETCH(QString, source);
        test::useSettingsIn(folder->path());
        // Each copy tells which it is by its QSOs: VESK.BAK lacks QSO 5.
        const QStringList all = dump(QLatin1String(kLogFields));
        data::closeSharedTables();
        const QString log = folder->dbPath();
        auto place = [&](const QString& kind, const QString& path) {
            if (kind == "whole") QVERIFY(QFile::copy(log, path));
            else if (kind == "damaged") writeHalf(log, path);
        };
        place(newFile, newPath());
        {
            auto db = db::Database::open(log);
            db->execute("DELETE FROM Log WHERE QsoNr = 5");
        }
        place(bakFile, backupPath());
        QVERIFY(QFile::remove(log));
        // Both copies date from an hour ago, and the one meant to be newer is one minute later.
        // isBak == bakNewer picks the backup when bakNewer is true, and the new file otherwise.
        const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
        for (const QString& path : {newPath(), backupPath()}) {
            QFile f(path);
            if (!f.exists()) continue;
            QVERIFY(f.open(QIODevice::ReadWrite));
            const bool isBak = path == backupPath();
            QVERIFY(f.setFileTime(isBak == bakNewer ? old.addSecs(60) : old, QFileDevice::FileModificationTime));
        }
        const QStringList filesBefore = QDir(folder->path()).entryList(QDir::Files);

        bool started = false;
        {
            Vesk next;
            started = next.load(folder->path());
        }
        if (source.isEmpty()) {
            // Nothing to repair from: what is wrong, and the damaged copies left as they were.
            QVERIFY(!started);
            QCOMPARE(messages->texts().size(), 1);
            QCOMPARE(messages->shown.front().icon, ui::Icon::Critical);
            QStringList damaged;
            if (newFile == "damaged") damaged << QDir::toNativeSeparators(newPath());
            if (bakFile == "damaged") damaged << QDir::toNativeSeparators(backupPath());
            // With no copy at all, the expected message begins with " 53 - " rather than naming a
            // damaged copy.
            if (damaged.isEmpty()) QVERIFY(messages->texts().front().startsWith(" 53 - "));
            else
                QCOMPARE(messages->texts().front(),
                         QStringLiteral("Manca il log VESK.MDB (%1). Una compattazione del database era stata "
                                        "interrotta, ma la copia rimasta (%2) è danneggiata e non può sostituirlo. "
                                        "Ripristinare il log da una copia di sicurezza e riavviare Vesk.")
                             .arg(QDir::toNativeSeparators(log), damaged.join(", ")));
            QCOMPARE(QDir(folder->path()).entryList(QDir::Files), filesBefore);
            return;
        }
        QVERIFY(started);
        QCOMPARE(messages->shown.size(), 1);
        QCOMPARE(messages->shown.front().text,
                 QStringLiteral("Una compattazione del database era stata interrotta: il log è stato ripristinato da "
                                "%1 (copia completa e verificata) come VESK.MDB (%2).")
                     .arg(source, QDir::toNativeSeparators(log)));
        // The copy used must no longer exist under its old name.
        QVERIFY(!QFile::exists(folder->file(source)));
        // QSO 5 is the last row ordered by QsoNr, so dropping the last row gives what VESK.BAK
        // holds.
        const QStringList expected = source == "VESK.BAK" ? all.mid(0, all.size() - 1) : all;
        QCOMPARE(dump(QLatin1String(kLogFields)), expected);
    }

    void menuCommands_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("title");
        QTest::newRow("cmAssegnaPrefissi") << "cmAssegnaPrefissi"
                                           << "Assegnazione Prefissi";
        QTest::newRow("cmAzzeraContest") << "cmAzzeraContest"
                                         << "Azzeramento Contest";
        QTest::newRow("cmAzzeraLog") << "cmAzzeraLog"
                                     << "Azzeramento Log";
        QTest::newRow("cmQslAggiorna") << "cmQslAggiorna"
                                       << "Aggiornamento Log per Qsl";
        // The compaction and the migration ask nothing, so the No answer does not stop them. The
        // compaction must leave a backup, and the migration must turn QSO 2's [F2] note into F2.
        QTest::newRow("cmCompatta") << "cmCompatta"
                                    << "";
        QTest::newRow("propagazione") << "propagazione"
                                      << "";
    }
    void menuCommands()
    {
        QFETCH(QString, action);
        QFETCH(QString, title);
        // The utilities' menu commands are registered before the window is made, so runMenu can
        // find them by name.
        registerDbUtilities(ui::Registry::instance());
        Vesk w;
        messages->answer(ui::Answer::No);
        w.runMenu(action);
        if (!title.isEmpty()) {
            verifyOneBox(kConfirm, ui::Buttons::YesNo, ui::Icon::Question, title);
        } else {
            QVERIFY(messages->shown.isEmpty());
            if (action == QLatin1String("cmCompatta")) QVERIFY(QFile::exists(backupPath()));
            else QCOMPARE(dump("SELECT Propagazione FROM Log WHERE QsoNr = 2"), QStringList{"F2"});
        }
    }
};

// The run's entry point, under the macro's own setup.
VESK_TEST_MAIN(TestDbUtilities)
#include "tst_dbutilities.moc"
