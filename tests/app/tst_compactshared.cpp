// Compatta Database beside other programs that write the log: every row they
// commit, before, during or after the compaction, is in VESK.MDB afterwards,
// whether the compaction went through or was refused, and the log is whole.
// The other programs are real processes: the sqlite3 program, and this test
// program started again as a helper.
#include "app/DbUtilities.h"
#include "app/Vesk.h"
#include "common/SharedState.h"
#include "platform/db/Recordset.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Messages.h"
#include "support/LoadedProgram.h"
#include "support/TestMain.h"

#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace vesk;

namespace {

// QSOs of the log before the compaction: enough that copying and checking it
// take seconds here, so that the other programs run while it does.
const int kQsos = 60000;

// The QSO another program adds, told apart by its call.
std::string insertSql(const std::string& call)
{
    return "INSERT INTO Log (DataQso,Call,Banda,Modo,Country) VALUES ('2025-01-01 12:00:00','" + call +
           "','  2 m','SSB','I')";
}

// This test program run again as another program on the log, with a busy
// timeout of five seconds. "--write" says "inserting" just before its INSERT;
// "--hold-then-write" opens and reads the log, says "ready" and inserts once
// it reads a line. Either then closes the log and prints "ok" or SQLite's
// error.
int runWriter(const char* mode, const char* path, const char* call)
{
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(path, &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::printf("%s\n", h ? sqlite3_errmsg(h) : "cannot open");
        return 2;
    }
    sqlite3_busy_timeout(h, 5000);
    if (std::strcmp(mode, "--hold-then-write") == 0) {
        if (sqlite3_exec(h, "SELECT count(*) FROM Log", nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::printf("%s\n", sqlite3_errmsg(h));
            return 2;
        }
        std::puts("ready");
        std::fflush(stdout);
        char line[64];
        if (!std::fgets(line, sizeof line, stdin)) return 2;
    } else {
        std::puts("inserting");
        std::fflush(stdout);
    }
    char* error = nullptr;
    const int rc = sqlite3_exec(h, insertSql(call).c_str(), nullptr, nullptr, &error);
    const std::string said = rc == SQLITE_OK ? "ok" : error ? error : sqlite3_errstr(rc);
    sqlite3_free(error);
    sqlite3_close(h);
    std::printf("%s\n", said.c_str());
    std::fflush(stdout);
    return rc == SQLITE_OK ? 0 : 1;
}

// A helper process of runWriter.
class Writer {
public:
    Writer() = default;
    ~Writer()
    {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(10000);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void start(const char* mode, const QString& log, const QString& call)
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationFilePath(), {QLatin1String(mode), log, call});
    }
    // The next line it prints; "" when none comes within ms.
    QString line(int ms)
    {
        const QDeadlineTimer deadline(ms);
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 0)))) break;
        }
        return process_.canReadLine() ? QString::fromLocal8Bit(process_.readLine()).trimmed() : QString();
    }
    void go()
    {
        process_.write("go\n");
        process_.waitForBytesWritten(5000);
    }
    bool finished() { return process_.waitForFinished(15000); }

private:
    QProcess process_;
};

// The compaction with a writer started once the copy is made: it lets the
// compaction go on when the writer is at its INSERT and a moment more, so
// that the writer meets the compaction between the copy and the log's own
// compaction.
class WriterAfterTheCopy : public CompactionFiles {
public:
    WriterAfterTheCopy(const QString& log, const QString& call) : log_(log), call_(call) {}
    void check(const QString& path) override
    {
        if (!started) {
            started = true;
            writer.start("--write", log_, call_);
            atInsert = writer.line(20000) == QLatin1String("inserting");
            // Done at once where nothing holds the log; held where the compaction locks it.
            if (atInsert) result = writer.line(150);
        }
        CompactionFiles::check(path);
    }

    Writer writer;
    bool started = false;
    bool atInsert = false;
    QString result;

private:
    QString log_, call_;
};

// The compaction with a writer that starts its INSERT while the log is
// locked just before the log's own compaction, which then takes the lock:
// the writer waits through it.
class WriterHeldByTheCompaction : public CompactionFiles {
public:
    WriterHeldByTheCompaction(const QString& log, const QString& call) : log_(log), call_(call) {}
    void compactInPlace(const QString& path) override
    {
        sqlite3* lock = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &lock, SQLITE_OPEN_READWRITE, nullptr);
        locked = sqlite3_exec(lock, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
        writer.start("--write", log_, call_);
        atInsert = writer.line(20000) == QLatin1String("inserting");
        waiting = atInsert && writer.line(150).isEmpty();
        sqlite3_exec(lock, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(lock);
        CompactionFiles::compactInPlace(path);
    }

    Writer writer;
    bool locked = false, atInsert = false, waiting = false;

private:
    QString log_, call_;
};

// sqlite3 programs started one after another, each inserting one QSO, from
// start() until stop(); each waits up to five seconds for the log.
class OneShotWriters {
public:
    struct Run {
        std::string call;
        int status = -1;  // wait status
        std::string errorFile;
    };

    OneShotWriters(const QString& program, const QString& log, const QString& errors)
        : program_(QFile::encodeName(program).toStdString()), log_(QFile::encodeName(log).toStdString()),
          errors_(QFile::encodeName(errors).toStdString())
    {
    }
    ~OneShotWriters() { stop(); }
    OneShotWriters(const OneShotWriters&) = delete;
    OneShotWriters& operator=(const OneShotWriters&) = delete;

    void start()
    {
        thread_ = std::thread([this] { drive(); });
    }
    void stop()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    int ended() const { return ended_; }
    // Waits until n of them have ended; false after 30 s or when they stopped.
    bool waitUntilEnded(int n) const
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (ended_ < n) {
            if (failed_ || std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // After stop().
    const std::vector<Run>& runs() const { return runs_; }
    const std::string& failure() const { return failure_; }

private:
    void drive()
    {
        for (int i = 1; !stop_; ++i) {
            char call[16];
            std::snprintf(call, sizeof call, "WR%05d", i);
            Run run;
            run.call = call;
            run.errorFile = errors_ + "/" + call + ".err";
            const std::string sql = insertSql(call);
            const char* argv[] = {program_.c_str(), "-init",      "/dev/null", "-bail", "-cmd",
                                  ".timeout 5000",  log_.c_str(), sql.c_str(), nullptr};
            posix_spawn_file_actions_t files;
            posix_spawn_file_actions_init(&files);
            posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
            posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&files, 2, run.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            pid_t pid = 0;
            const int rc =
                posix_spawn(&pid, program_.c_str(), &files, nullptr, const_cast<char* const*>(argv), environ);
            posix_spawn_file_actions_destroy(&files);
            if (rc != 0) {
                failure_ = std::string("cannot start sqlite3: ") + std::strerror(rc);
                failed_ = true;
                return;
            }
            while (::waitpid(pid, &run.status, 0) < 0 && errno == EINTR) {
            }
            runs_.push_back(run);
            ++ended_;
        }
    }

    std::string program_, log_, errors_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> failed_{false};
    std::atomic<int> ended_{0};
    std::vector<Run> runs_;
    std::string failure_;
};

// A statement's rows on a connection of its own, fields joined by "|"; error
// holds SQLite's text when the file cannot be read.
QStringList rowsOf(const QString& path, const char* sql, QString* error = nullptr)
{
    QStringList out;
    sqlite3* h = nullptr;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_busy_timeout(h, 5000);
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        QStringList fields;
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            fields << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
        out << fields.join(u'|');
        rc = SQLITE_OK;
    }
    if (rc != SQLITE_DONE && error) *error = QString::fromUtf8(h ? sqlite3_errmsg(h) : sqlite3_errstr(rc));
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

// Every row of every table, each table's rows sorted (a compaction may number
// the rows of a table without a key of its own afresh); "" when the file
// cannot be read.
QByteArray contentDigest(const QString& path)
{
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        return {};
    }
    sqlite3_busy_timeout(h, 5000);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    bool whole = true;
    auto each = [&](const std::string& sql, const std::function<void(sqlite3_stmt*)>& row) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) row(st);
        }
        if (rc != SQLITE_DONE) whole = false;
        sqlite3_finalize(st);
    };
    std::vector<std::string> tables;
    each("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name",
         [&](sqlite3_stmt* st) { tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))); });
    for (const std::string& table : tables) {
        std::vector<std::string> rows;
        each("SELECT * FROM \"" + table + '"', [&](sqlite3_stmt* st) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                row += std::to_string(sqlite3_column_type(st, i));
                row += ':';
                if (text) row.append(text, size_t(sqlite3_column_bytes(st, i)));
                row += '\x1f';
            }
            rows.push_back(std::move(row));
        });
        std::sort(rows.begin(), rows.end());
        hash.addData(QByteArray::fromStdString(table + '\n'));
        for (const std::string& row : rows) hash.addData(QByteArrayView(row.data(), qsizetype(row.size())));
    }
    sqlite3_close(h);
    return whole ? hash.result().toHex() : QByteArray();
}

QStringList writerCalls(const QString& path)
{
    return rowsOf(path, "SELECT Call FROM Log WHERE Call LIKE 'WR%' ORDER BY Call");
}

}  // namespace

class TestCompactShared : public QObject {
    Q_OBJECT

    test::LoadedProgram program;
    test::Seams& seams = program.seams;
    std::unique_ptr<test::TempProgramFolder>& folder = seams.folder;
    std::unique_ptr<ui::ScriptedMessages>& messages = seams.messages;
    std::unique_ptr<Vesk>& main = program.mainWindow;
    QTemporaryDir made;  // the large log, made once

    QString bigLog() const { return made.filePath(QStringLiteral("VESK.MDB")); }
    QString file(const char* name) const { return folder->file(QLatin1String(name)); }

    QString refusedText() const
    {
        return QStringLiteral("Compattazione non eseguita: il log (%1) è aperto da un altro programma")
            .arg(QDir::toNativeSeparators(folder->dbPath()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(made.isValid());
        QVERIFY(QFile::copy(QStringLiteral(VESK_STARTER_DB), bigLog()));
        QFile(bigLog()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        sqlite3* h = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(bigLog()).constData(), &h, SQLITE_OPEN_READWRITE, nullptr),
                 SQLITE_OK);
        // Distinct calls, dates spread over a year, one transaction.
        const QByteArray sql = "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" +
                               QByteArray::number(kQsos) + R"()
            INSERT INTO Log (DataQso,Call,Banda,Locator,Country,Prefisso,"Zona CQ","Zona ITU",Continente,Modo,
                             Frequenza,QrkDato,Note)
            SELECT printf('2024-%02d-%02d %02d:%02d:00',1+i%12,1+i%28,i%24,i%60), printf('I%dQ%05d',i%10,i),
                   '  2 m', printf('JN%02dAA',i%100), 'I', 'I'||(i%10), 15, 28, 'EU', 'SSB', 144.3, '59',
                   printf('nota %d',i) FROM n;
            COMMIT;)";
        char* error = nullptr;
        const int rc = sqlite3_exec(h, sql.constData(), nullptr, nullptr, &error);
        const QString said = QString::fromUtf8(error ? error : "");
        sqlite3_free(error);
        sqlite3_close(h);
        QVERIFY2(rc == SQLITE_OK, qPrintable(said));
    }

    void init()
    {
        const QString log = bigLog();
        program.start([log](const test::TempProgramFolder& f) {
            QFile::remove(f.dbPath());
            QFile::copy(log, f.dbPath());
        });
        QCOMPARE(QFileInfo(folder->dbPath()).size(), QFileInfo(log).size());
    }
    void cleanup() { program.stop(); }

    void everyCommittedRowIsKept_data()
    {
        QTest::addColumn<QString>("other");
        // No one else: the compaction goes through and the backup holds the log as it was.
        QTest::newRow("nobody else") << "nobody";
        // sqlite3 programs one after another, from before the compaction to after it.
        QTest::newRow("one-shot writers throughout") << "one-shot";
        // A program with the log open across the compaction, writing after it.
        QTest::newRow("holder writes afterwards") << "holder";
        // A program that starts its INSERT between the copy and the log's own compaction.
        QTest::newRow("writer between the copy and the compaction") << "after the copy";
        // A program whose INSERT waits for the lock as the log's own compaction takes it.
        QTest::newRow("writer held by the compaction") << "held";
    }
    void everyCommittedRowIsKept()
    {
        QFETCH(QString, other);
        const QString log = folder->dbPath();
        const QString bak = file("VESK.BAK");
        const QByteArray before = other == "nobody" ? contentDigest(log) : QByteArray();
        QStringList committed;  // calls of rows another program committed
        QStringList notes;      // how the others fared, for the record
        // Every fault found, told together: the rows lost, the outcome, what the writers were told.
        QStringList faults;
        // A writer that did not commit must have been kept out by the lock.
        auto lockedOut = [&](const QString& call, const QString& said) {
            if (!said.contains(QLatin1String("database is locked")))
                faults << QStringLiteral("%1 failed with: %2").arg(call, said);
        };

        if (other == "nobody") {
            QVERIFY(!before.isEmpty());
            main->runMenu("cmCompatta");
        } else if (other == "one-shot") {
            const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
            QVERIFY2(!sqlite3.isEmpty(), "no sqlite3 program (tools/deps.sh installs it)");
            QTemporaryDir errors;
            QVERIFY(errors.isValid());
            OneShotWriters writers(sqlite3, log, errors.path());
            writers.start();
            QVERIFY2(writers.waitUntilEnded(3), "the sqlite3 programs do not run");
            // Refused, the operator tries again, as the message asks, a few times.
            int tries = 0, endedDuring = 0;
            for (;;) {
                const int endedBefore = writers.ended();
                main->runMenu("cmCompatta");
                endedDuring = writers.ended() - endedBefore;
                const QStringList shown = messages->texts();
                if (++tries == 5 || shown.size() != 1 || !shown.front().startsWith(refusedText())) break;
                messages->shown.clear();
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            QVERIFY(writers.waitUntilEnded(writers.ended() + 3));
            writers.stop();
            QVERIFY2(writers.failure().empty(), writers.failure().c_str());
            int failed = 0;
            for (const auto& run : writers.runs()) {
                const QString call = QString::fromStdString(run.call);
                if (WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) {
                    committed << call;
                    continue;
                }
                QFile f(QString::fromStdString(run.errorFile));
                const QString said = f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()).trimmed() : "";
                lockedOut(call, QStringLiteral("%1 (status %2)").arg(said).arg(run.status));
                ++failed;
            }
            notes << QStringLiteral(
                         "try %1 of 5; %2 sqlite3 programs, %3 ended during that try, %4 committed, %5 failed")
                         .arg(tries)
                         .arg(writers.runs().size())
                         .arg(endedDuring)
                         .arg(committed.size())
                         .arg(failed);
        } else if (other == "holder") {
            Writer holder;
            holder.start("--hold-then-write", log, QStringLiteral("WR00001"));
            QCOMPARE(holder.line(20000), QString("ready"));
            main->runMenu("cmCompatta");
            holder.go();
            const QString said = holder.line(20000);
            QVERIFY(holder.finished());
            if (said == QLatin1String("ok")) committed << "WR00001";
            else lockedOut("WR00001", said);
            notes << QStringLiteral("the holder's INSERT: %1").arg(said);
        } else if (other == "held") {
            WriterHeldByTheCompaction files(log, QStringLiteral("WR00001"));
            CompattaDatabase(files);
            QVERIFY(files.locked);
            QVERIFY2(files.atInsert, "the writer did not reach its INSERT");
            QVERIFY2(files.waiting, "the writer did not wait for the lock");
            const QString said = files.writer.line(20000);
            QVERIFY(files.writer.finished());
            if (said == QLatin1String("ok")) committed << "WR00001";
            else lockedOut("WR00001", said);
            notes << QStringLiteral("the writer's INSERT: %1").arg(said);
        } else {
            WriterAfterTheCopy files(log, QStringLiteral("WR00001"));
            CompattaDatabase(files);
            QVERIFY(files.started);
            QVERIFY2(files.atInsert, "the writer did not reach its INSERT");
            const QString said = files.result.isEmpty() ? files.writer.line(20000) : files.result;
            QVERIFY(files.writer.finished());
            if (said == QLatin1String("ok")) committed << "WR00001";
            else lockedOut("WR00001", said);
            notes << QStringLiteral("the writer's INSERT: %1 (%2)")
                         .arg(said, files.result.isEmpty() ? QStringLiteral("ended after the compaction went on")
                                                           : QStringLiteral("ended before the compaction went on"));
        }

        // Went through, or refused because the log is open elsewhere; nothing else.
        const QStringList shown = messages->texts();
        const bool refused = !shown.isEmpty();
        if (refused && (shown.size() != 1 || !shown.front().startsWith(refusedText()))) {
            faults << QStringLiteral("unexpected message: ") + shown.join(QStringLiteral(" / "));
            notes.prepend(QStringLiteral("not compacted, another message"));
        } else {
            notes.prepend(refused ? QStringLiteral("refused: open elsewhere") : QStringLiteral("compacted"));
        }
        qInfo("%s", qPrintable(notes.join(QStringLiteral("; "))));
        if (seams.ended != 0) faults << QStringLiteral("the program ended");

        QString error;
        const QStringList integrity = rowsOf(log, "PRAGMA integrity_check", &error);
        if (integrity != QStringList{"ok"} || !error.isEmpty())
            faults << QStringLiteral("integrity of VESK.MDB: %1 %2").arg(integrity.mid(0, 5).join(u' '), error);
        const QStringList qsos = rowsOf(log, "SELECT count(*) FROM Log WHERE Call NOT LIKE 'WR%'");
        if (qsos != QStringList{QString::number(kQsos)})
            faults << QStringLiteral("QSOs of the log before: %1 of %2").arg(qsos.join(u' ')).arg(kQsos);

        const QStringList kept = writerCalls(log);
        const QSet<QString> keptSet(kept.begin(), kept.end());
        QStringList lost;
        for (const QString& call : committed)
            if (!keptSet.contains(call)) lost << call;
        if (!lost.isEmpty()) {
            const QStringList inBak = QFile::exists(bak) ? writerCalls(bak) : QStringList();
            const auto onlyInBak =
                std::count_if(lost.begin(), lost.end(), [&](const QString& c) { return inBak.contains(c); });
            faults << QStringLiteral("%1 of %2 committed rows are not in VESK.MDB (%3 of them only in VESK.BAK): %4")
                          .arg(lost.size())
                          .arg(committed.size())
                          .arg(onlyInBak)
                          .arg(lost.mid(0, 10).join(u' '));
        }
        // Nothing but what was committed: a locked-out writer left no row.
        QStringList extra = kept;
        for (const QString& call : committed) extra.removeOne(call);
        if (!extra.isEmpty()) faults << QStringLiteral("rows of writers told they failed: ") + extra.join(u' ');
        if (QFile::exists(file("VESKNEW.MDB"))) faults << QStringLiteral("VESKNEW.MDB left behind");

        if (other == "nobody") {
            if (refused) faults << QStringLiteral("refused with nobody else on the log");
            if (contentDigest(bak) != before) faults << QStringLiteral("VESK.BAK is not the log as it was");
            if (contentDigest(log) != before) faults << QStringLiteral("VESK.MDB does not hold the log as it was");
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
        // The program goes on with its log.
        QVERIFY(MainDatabase && MainDatabase->isOpen());
        LogTable->moveFirst();
    }
};

int main(int argc, char** argv)
{
    if (argc == 4 && (std::strcmp(argv[1], "--write") == 0 || std::strcmp(argv[1], "--hold-then-write") == 0))
        return runWriter(argv[1], argv[2], argv[3]);
    ui::GuardedApplication app(argc, argv);
    test::failOnEscapedErrors();
    int result = 0;
    {
        TestCompactShared test;
        QTEST_SET_MAIN_SOURCE_PATH
        result = QTest::qExec(&test, argc, argv);
    }
    return result != 0 ? result : (test::escapedOutsideTests() ? 1 : 0);
}

#include "tst_compactshared.moc"
