// ADIF export: record bytes, the keep-or-replace question, the whole record
// set, and failures of the disk (the file changes only when an export is
// complete).
#include "common/SharedState.h"
#include "log/Adif.h"
#include "platform/file/WholeFile.h"
#include "platform/ui/Messages.h"
#include "support/Fixture.h"
#include "support/TestMain.h"

#include <sys/resource.h>
#include <QRegularExpression>
#include <QtTest>
#include <csignal>

using namespace vesk;

namespace {

// The statement every log record set here is opened with; ordering by DataQso and then QsoNr is
// the order the full export writes in, as allQsos checks.
const QString kLogSql = QStringLiteral("SELECT * FROM Log ORDER BY DataQso,QsoNr");
// The exact keep-or-replace question that keepOrReplace expects whenever Log.ADI already exists;
// both export kinds show the same text and differ only in title.
const QString kQuestion = QStringLiteral("Alcuni Qso sono gia' presenti nel file per Kavo, vuoi lasciarli ?");

// One log row whose defaults produce kGolden, so each data row changes only the field it tests; a
// QVariant field set to QVariant() is stored as Null, and the default manager is already null,
// giving <qsl_via:0>.
struct Qso {
    QString call = QStringLiteral("N0CALL");
    QDateTime when = QDateTime(QDate(2024, 3, 3), QTime(14, 5));
    QVariant banda = QStringLiteral("  2 m");
    QVariant modo = QStringLiteral("SSB");
    QVariant qrkDato = QStringLiteral("59"), qrkRicevuto = QStringLiteral("57");
    bool qslInviata = true, qslRicevuta = false;
    QVariant qra = QStringLiteral("NAME");
    QVariant frequenza = 144.3;
    QVariant manager;
};

}  // namespace

// Lets Qso be a QTest data column and be read back with QFETCH in record().
Q_DECLARE_METATYPE(Qso)

namespace {

// Writes every column the export reads and passes QVariant fields through unchanged, so a null
// QVariant becomes a Null column; addNew and update bracket the write so the row is saved before
// the export runs.
void addQso(db::Recordset& rs, const Qso& q)
{
    rs.addNew();
    rs.setValue(QStringLiteral("Call"), q.call);
    rs.setValue(QStringLiteral("DataQso"), q.when);
    rs.setValue(QStringLiteral("Banda"), q.banda);
    rs.setValue(QStringLiteral("Modo"), q.modo);
    rs.setValue(QStringLiteral("QrkDato"), q.qrkDato);
    rs.setValue(QStringLiteral("QrkRicevuto"), q.qrkRicevuto);
    rs.setValue(QStringLiteral("QslInviata"), q.qslInviata);
    rs.setValue(QStringLiteral("QslRicevuta"), q.qslRicevuta);
    rs.setValue(QStringLiteral("Qra"), q.qra);
    rs.setValue(QStringLiteral("Frequenza"), q.frequenza);
    rs.setValue(QStringLiteral("Manager"), q.manager);
    rs.update();
}

// An unopenable or missing file reads as empty, so "no file" and "empty file" compare the same;
// emptyRecordset uses QFile::exists where the difference matters.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncate replaces any earlier contents; a failed QVERIFY here only returns from this helper, but
// the failure is still recorded for the test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The line for a default Qso: each item is <name:length>value plus one blank, the date carries the
// :d type, 14:05 becomes 1405, "  2 m" keeps its leading blanks (length 5), 144.3 is written as
// 144.300 (length 7), and the record ends <eor> CR LF.
const QByteArray kGolden =
    "<call:6>N0CALL <qso_date:8:d>20240303 <time_on:4>1405 <band:5>  2 m <mode:3>SSB "
    "<rst_sent:2>59 <rst_rcvd:2>57 <qsl_sent:1>Y <qsl_rcvd:1>N <comment:4>NAME "
    "<freq:7>144.300 <qsl_via:0> <eor>\r\n";

// An independent reading of one line: the items as name -> value, taking
// exactly the declared number of bytes and one blank after each value.
QList<QPair<QByteArray, QByteArray>> parseLine(const QByteArray& line, QString* error)
{
    QList<QPair<QByteArray, QByteArray>> items;
    // A lowercase name, a decimal length and an optional one-letter type after a second colon,
    // anchored at the current position.
    static const QRegularExpression tag(QStringLiteral("^<([a-z_]+):(\\d+)(?::[a-zA-Z])?>"));
    qsizetype at = 0;
    while (at < line.size()) {
        // <eor> must be the whole rest of the line, so bytes trailing it are not accepted.
        if (line.mid(at) == "<eor>") return items;
        // Latin-1 maps each byte to one character, so captured lengths are byte counts; 40 bytes
        // are more than any tag in these tests.
        const auto m = tag.match(QString::fromLatin1(line.mid(at, 40)));
        if (!m.hasMatch()) {
            *error = QStringLiteral("no tag at %1").arg(at);
            return items;
        }
        at += m.capturedLength(0);
        const int n = m.captured(2).toInt();
        // The value is cut by its declared byte count, not by searching for the next '<', so
        // values holding blanks, quotes or brackets still parse; a short line gives fewer bytes
        // and the blank check below then fails.
        items.append({m.captured(1).toLatin1(), line.mid(at, n)});
        at += n;
        if (line.mid(at, 1) != " ") {
            *error = QStringLiteral("no blank after %1").arg(m.captured(1));
            return items;
        }
        ++at;
    }
    *error = QStringLiteral("no <eor>");
    return items;
}

// The lines of a file, each checked: CR LF ended, items well formed.
QList<QByteArray> checkedLines(const QByteArray& file)
{
    QList<QByteArray> lines;
    // An empty file is zero lines without a failure, which emptyRecordset and missingDateSkipped
    // rely on.
    if (file.isEmpty()) return lines;
    if (!file.endsWith("\r\n")) {
        QTest::qFail("the file does not end with CR LF", __FILE__, __LINE__);
        return lines;
    }
    // Dropping the final CR LF and adding back a CR makes every piece end in CR after splitting on
    // LF: "A\r\nB\r\n" becomes "A\r\nB\r", then "A\r" and "B\r"; a piece without its CR shows a
    // bare LF.
    for (QByteArray l : (file.chopped(2) + '\r').split('\n')) {
        if (!l.endsWith('\r')) {
            QTest::qFail("a line without CR LF", __FILE__, __LINE__);
            return {};
        }
        l.chop(1);
        QString error;
        const auto items = parseLine(l, &error);
        // Each record has 12 items, from call to qsl_via; on any failure an empty list is
        // returned, so the caller's size comparison fails as well.
        if (!error.isEmpty() || items.size() != 12) {
            QTest::qFail(qPrintable(QStringLiteral("bad line %1: %2").arg(QString::fromLatin1(l), error)), __FILE__,
                         __LINE__);
            return {};
        }
        lines << l;
    }
    return lines;
}

}  // namespace

class TestAdif : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempProgramFolder> folder;
    // Borrowed from MainDatabase; cleared in cleanup before the folder is removed.
    db::Database* db = nullptr;  // MainDatabase
    QString adiPath;

    // The bookmark is moved to the added row so ExportCurrentQsoAdif exports that row.
    std::unique_ptr<db::Recordset> logWithOne(const Qso& q)
    {
        auto rs = db->openDynaset(kLogSql);
        addQso(*rs, q);
        rs->setBookmark(rs->lastModified());
        return rs;
    }

    // The export's files in the program folder: Log.ADI and any temporary file beside it.
    QStringList exportFiles() const
    {
        // Hidden is included so a dot-named temporary left beside Log.ADI would still be listed.
        return QDir(ProgramFolder).entryList({QStringLiteral("Log.ADI*")}, QDir::Files | QDir::Hidden);
    }

private slots:
    // Under the Italian locale the decimal separator is a comma, yet the expected frequencies use
    // a dot, so these rows show the export does not follow the locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy)); }

    // MainDatabase and ProgramFolder are the globals the export reads, so they are set anew for
    // every test.
    void init()
    {
        folder = std::make_unique<test::TempProgramFolder>(test::TempProgramFolder::EmptyTables);
        MainDatabase = folder->openDb();
        db = MainDatabase.get();
        ProgramFolder = folder->path();
        adiPath = folder->file(QStringLiteral("Log.ADI"));
    }

    // Fault injection and the write observer are reset first so a failed test does not leak them
    // into the next; the shared state and db pointer are cleared before the folder is deleted.
    void cleanup()
    {
        file::setFaultForTest(file::Step::Create, 0);
        file::setWriteObserverForTest(nullptr);
        resetSharedState();
        db = nullptr;
        folder.reset();
    }

    void record_data()
    {
        QTest::addColumn<Qso>("qso");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("golden line") << Qso() << kGolden;
        Qso q;
        // É is one Latin-1 byte (0xC9), so the comment item is 4 bytes long.
        q.qra = QStringLiteral("JOS\u00c9");
        q.manager = QStringLiteral("IK2ABC");
        QTest::newRow("accented name, manager")
            << q
            << QByteArray(
                   "<call:6>N0CALL <qso_date:8:d>20240303 <time_on:4>1405 <band:5>  2 m <mode:3>SSB "
                   "<rst_sent:2>59 <rst_rcvd:2>57 <qsl_sent:1>Y <qsl_rcvd:1>N <comment:4>JOS\xc9 "
                   "<freq:7>144.300 <qsl_via:6>IK2ABC <eor>\r\n");
        q = Qso();
        q.call = QStringLiteral("SP9XYZ");
        // Each character outside Latin-1 is written as '?', and the length counts the written
        // bytes: 10 characters give <comment:10>.
        q.qra = QStringLiteral("\u0141UKASZ \u201cL\u201d");  // outside Latin-1
        q.qslInviata = false;
        q.qslRicevuta = true;
        QTest::newRow("characters outside Latin-1")
            << q
            << QByteArray(
                   "<call:6>SP9XYZ <qso_date:8:d>20240303 <time_on:4>1405 <band:5>  2 m <mode:3>SSB "
                   "<rst_sent:2>59 <rst_rcvd:2>57 <qsl_sent:1>N <qsl_rcvd:1>Y <comment:10>?UKASZ ?L? "
                   "<freq:7>144.300 <qsl_via:0> <eor>\r\n");
        q = Qso();
        // Quotes and angle brackets are written raw, with no escaping; the length of 15 counts
        // them.
        q.qra = QStringLiteral("O'NEIL \"JJ\" <X>");
        // An empty manager is written the same as a Null one.
        q.manager = QStringLiteral("");
        QTest::newRow("quotes and brackets raw, empty manager")
            << q
            << QByteArray(
                   "<call:6>N0CALL <qso_date:8:d>20240303 <time_on:4>1405 <band:5>  2 m <mode:3>SSB "
                   "<rst_sent:2>59 <rst_rcvd:2>57 <qsl_sent:1>Y <qsl_rcvd:1>N <comment:15>O'NEIL \"JJ\" <X> "
                   "<freq:7>144.300 <qsl_via:0> <eor>\r\n");
        q = Qso();
        // Seconds are dropped, not rounded: 00:07:59 is written as 0007.
        q.when = QDateTime(QDate(2023, 1, 5), QTime(0, 7, 59));
        // Null text and number fields become zero-length items; the two QSL flags are not nulled,
        // so they keep Y and N.
        q.banda = q.modo = q.qrkDato = q.qrkRicevuto = q.qra = q.frequenza = QVariant();
        QTest::newRow("Null fields, minutes only")
            << q
            << QByteArray(
                   "<call:6>N0CALL <qso_date:8:d>20230105 <time_on:4>0007 <band:0> <mode:0> "
                   "<rst_sent:0> <rst_rcvd:0> <qsl_sent:1>Y <qsl_rcvd:1>N <comment:0> "
                   "<freq:0> <qsl_via:0> <eor>\r\n");

        const QByteArray head =
            "<call:6>N0CALL <qso_date:8:d>20240303 <time_on:4>1405 <band:5>  2 m <mode:3>SSB "
            "<rst_sent:2>59 <rst_rcvd:2>57 <qsl_sent:1>Y <qsl_rcvd:1>N <comment:4>NAME ";
        // Three decimals always; below 1 the leading zero is dropped (0.136 to .136, 0 to .000,
        // -0.5 to -.500, length 5 with the sign); 144.0625 rounds up to 144.063 and 50.1124 down
        // to 50.112.
        const struct {
            const char* name;
            double mhz;
            const char* item;
        } freqs[] = {
            {"1296.2", 1296.2, "<freq:8>1296.200"},
            {"0.136", 0.136, "<freq:4>.136"},
            {"0", 0, "<freq:4>.000"},
            {"10368.1", 10368.1, "<freq:9>10368.100"},
            {"-0.5", -0.5, "<freq:5>-.500"},
            {"half a thousandth up", 144.0625, "<freq:7>144.063"},
            {"below half", 50.1124, "<freq:6>50.112"},
            {"whole", 145, "<freq:7>145.000"},
        };
        for (const auto& f : freqs) {
            q = Qso();
            q.frequenza = f.mhz;
            QTest::newRow(f.name) << q << head + f.item + " <qsl_via:0> <eor>\r\n";
        }
    }

    // For a one-row record set both exports must give the same bytes; the file is removed in
    // between so the second export asks nothing. checkedLines also checks the hand-written
    // expectation itself.
    void record()
    {
        QFETCH(Qso, qso);
        QFETCH(QByteArray, expected);
        ui::ScriptedMessages messages;
        auto rs = logWithOne(qso);
        ExportCurrentQsoAdif(*rs);
        QCOMPARE(readAll(adiPath), expected);
        QVERIFY(QFile::remove(adiPath));
        ExportAllQsoAdif(*rs);
        QCOMPARE(readAll(adiPath), expected);
        QVERIFY(messages.shown.isEmpty());
        QCOMPARE(checkedLines(expected).size(), 1);
    }

    void keepOrReplace_data()
    {
        // An answer of -1 means nothing is scripted, because no question is expected when there is
        // no file.
        QTest::addColumn<bool>("fileBefore");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QString>("title");

        const QByteArray old = "<call:3>OLD <eor>\r\n";
        QTest::newRow("no file: created, nothing asked") << false << -1 << false << kGolden << QString();
        QTest::newRow("Yes keeps and appends")
            << true << int(ui::Answer::Yes) << false << old + kGolden << QStringLiteral("Esporta questo Qso");
        QTest::newRow("No starts afresh")
            << true << int(ui::Answer::No) << false << kGolden << QStringLiteral("Esporta questo Qso");
        QTest::newRow("all: Yes keeps and appends")
            << true << int(ui::Answer::Yes) << true << old + kGolden << QStringLiteral("Esporta tutti i Qso");
        QTest::newRow("all: No starts afresh")
            << true << int(ui::Answer::No) << true << kGolden << QStringLiteral("Esporta tutti i Qso");
    }

    void keepOrReplace()
    {
        QFETCH(bool, fileBefore);
        QFETCH(int, answer);
        QFETCH(bool, all);
        QFETCH(QByteArray, expected);
        QFETCH(QString, title);
        if (fileBefore) writeFile(adiPath, "<call:3>OLD <eor>\r\n");
        ui::ScriptedMessages messages;
        // Only rows that expect the question script a reply.
        if (answer >= 0) messages.answer(ui::Answer(answer));
        auto rs = logWithOne(Qso());
        all ? ExportAllQsoAdif(*rs) : ExportCurrentQsoAdif(*rs);
        QCOMPARE(readAll(adiPath), expected);
        // With no file before, nothing is asked; otherwise exactly one Yes/No question, titled by
        // the export that asked it.
        if (title.isEmpty()) {
            QVERIFY(messages.shown.isEmpty());
        } else {
            QCOMPARE(messages.shown.size(), 1);
            QCOMPARE(messages.shown[0].text, kQuestion);
            QCOMPARE(messages.shown[0].title, title);
            QCOMPARE(messages.shown[0].buttons, ui::Buttons::YesNo);
            QCOMPARE(messages.shown[0].icon, ui::Icon::Question);
        }
    }

    // Every QSO of the record set's statement in its order, as the log holds
    // them now; the record set stays on the QSO it showed.
    void allQsos()
    {
        auto rs = db->openDynaset(kLogSql);
        // Dates are out of insertion order, and I4DEL is deleted below, so the export must follow
        // the statement's order and skip deleted rows.
        const char* calls[] = {"I2CCC", "I1AAA", "I3BBB", "I4DEL"};
        const int days[] = {3, 1, 2, 4};
        for (int i = 0; i < 4; ++i) {
            Qso q;
            q.call = QLatin1String(calls[i]);
            q.when = QDateTime(QDate(2024, 5, days[i]), QTime(10, 0));
            addQso(*rs, q);
        }
        // Inserted behind the record set's back, yet expected first in the file (2020 is the
        // earliest date), so the export reads the log as it is now.
        db->execute(QStringLiteral("INSERT INTO Log (DataQso, Call) VALUES ('2020-01-01 08:00:00', 'I0ZZZ')"));
        rs->findFirst(QStringLiteral("Call='I4DEL'"));
        rs->deleteRecord();
        rs->findFirst(QStringLiteral("Call='I3BBB'"));
        // Kept to show that the export returns the record set to the QSO it was on.
        const db::Bookmark shown = rs->bookmark();

        ui::ScriptedMessages messages;
        ExportAllQsoAdif(*rs);
        QVERIFY(messages.shown.isEmpty());

        QStringList exported;
        for (const QByteArray& line : checkedLines(readAll(adiPath))) {
            QString error;
            exported << QString::fromLatin1(parseLine(line, &error).value(0).second);
        }
        // Sorted by date: 2020 I0ZZZ, then 1, 2 and 3 May for I1AAA, I3BBB and I2CCC.
        QCOMPARE(exported, QStringList({"I0ZZZ", "I1AAA", "I3BBB", "I2CCC"}));

        QCOMPARE(rs->bookmark(), shown);
        QCOMPARE(rs->value("Call").toString(), QStringLiteral("I3BBB"));
        // Editing after the export must change I3BBB's row, proving the position is really
        // restored and not just reported.
        rs->edit();
        rs->setValue(QStringLiteral("Qra"), QStringLiteral("CHANGED"));
        rs->update();
        auto check = db->openSnapshot(QStringLiteral("SELECT Call FROM Log WHERE Qra='CHANGED'"));
        QCOMPARE(check->value("Call").toString(), QStringLiteral("I3BBB"));
    }

    // A record set that lacks an exported field: one message, nothing written.
    void fieldMissing()
    {
        db->execute(QStringLiteral("INSERT INTO Log (DataQso, Call) VALUES ('2020-01-01 08:00:00', 'I0ZZZ')"));
        // The statement selects only Call and DataQso, so the fields the export reads next are
        // missing.
        auto rs = db->openDynaset(QStringLiteral("SELECT Call, DataQso FROM Log"));
        ui::ScriptedMessages messages;
        ExportAllQsoAdif(*rs);
        // One error message, in the export's title, and no file bytes at all.
        QCOMPARE(messages.texts(), QStringList{QStringLiteral(" 3265 - Elemento non trovato nell'insieme.")});
        QCOMPARE(messages.shown[0].title, QStringLiteral("Esporta tutti i Qso"));
        QCOMPARE(readAll(adiPath), QByteArray());
    }

    void emptyRecordset()
    {
        auto rs = db->openDynaset(kLogSql);
        ui::ScriptedMessages messages;
        ExportAllQsoAdif(*rs);
        // With no rows the full export still creates Log.ADI, empty.
        QVERIFY(QFile::exists(adiPath));
        QCOMPARE(readAll(adiPath), QByteArray());
        QVERIFY(QFile::remove(adiPath));
        // With no current row, the single export writes nothing.
        ExportCurrentQsoAdif(*rs);
        QCOMPARE(readAll(adiPath), QByteArray());
        QVERIFY(messages.shown.isEmpty());
    }

    // A row without a date is left out, never written as a broken record.
    void missingDateSkipped()
    {
        // The record set opens on QsoNr 1, whose Null date makes the single export write nothing.
        db->execute(QStringLiteral("INSERT INTO SLog (QsoNr, DataQso, Call) VALUES (1, NULL, 'I1NUL')"));
        db->execute(
            QStringLiteral("INSERT INTO SLog (QsoNr, DataQso, Call, QslInviata, QslRicevuta) "
                           "VALUES (2, '2024-03-03 14:05:00', 'I2OK', True, False)"));
        // Read day first: 5/1/2023 7:09 is exported as 20230105 and 0709; with no QSL values, both
        // flags become N.
        db->execute(QStringLiteral("INSERT INTO SLog (QsoNr, DataQso, Call) VALUES (3, '5/1/2023 7:09', 'I3DMY')"));
        auto rs = db->openDynaset(QStringLiteral("SELECT * FROM SLog ORDER BY QsoNr"));
        ui::ScriptedMessages messages;
        ExportCurrentQsoAdif(*rs);
        QCOMPARE(readAll(adiPath), QByteArray());
        ExportAllQsoAdif(*rs);
        QCOMPARE(readAll(adiPath), QByteArray("<call:4>I2OK <qso_date:8:d>20240303 <time_on:4>1405 <band:0> <mode:0> "
                                              "<rst_sent:0> <rst_rcvd:0> <qsl_sent:1>Y <qsl_rcvd:1>N <comment:0> "
                                              "<freq:0> <qsl_via:0> <eor>\r\n"
                                              "<call:5>I3DMY <qso_date:8:d>20230105 <time_on:4>0709 <band:0> <mode:0> "
                                              "<rst_sent:0> <rst_rcvd:0> <qsl_sent:1>N <qsl_rcvd:1>N <comment:0> "
                                              "<freq:0> <qsl_via:0> <eor>\r\n"));
    }

    void cannotOpen_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("program folder is a file") << QStringLiteral("file");
        QTest::newRow("Log.ADI is a folder") << QStringLiteral("folder");
    }

    void cannotOpen()
    {
        QFETCH(QString, what);
        if (what == QLatin1String("file")) {
            // The program folder path is pointed at a regular file, so Log.ADI cannot be created
            // below it.
            ProgramFolder = folder->file(QStringLiteral("notafolder"));
            writeFile(ProgramFolder, "x");
        } else {
            // A folder named Log.ADI blocks opening the file itself.
            QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("Log.ADI")));
        }
        auto rs = logWithOne(Qso());
        ui::ScriptedMessages messages;
        ExportCurrentQsoAdif(*rs);
        QCOMPARE(messages.texts(),
                 QStringList{QStringLiteral("Impossibile salvare: non si può scrivere nella cartella del file (%1). "
                                            "Controllare i permessi della cartella e riprovare.")
                                 .arg(QDir::toNativeSeparators(adif::filePath()))});
        QCOMPARE(messages.shown[0].icon, ui::Icon::Critical);
        QCOMPARE(messages.shown[0].title, QStringLiteral("Esporta questo Qso"));
        // A failed open leaves no temporary behind.
        QCOMPARE(QDir(folder->path()).entryList({QStringLiteral("Log.ADI.*")}, QDir::Files), QStringList());
    }

    // Answer No and the old file cannot be replaced: say so and leave it.
    void replaceRefused()
    {
        writeFile(adiPath, "<call:3>OLD <eor>\r\n");
        // Rename is the step that replaces Log.ADI, so failing it with EACCES hits only after all
        // records are written.
        file::setFaultForTest(file::Step::Rename, EACCES);
        auto rs = logWithOne(Qso());
        ui::ScriptedMessages messages;
        messages.answer(ui::Answer::No);
        ExportAllQsoAdif(*rs);
        // The question first, then the error.
        QCOMPARE(messages.shown.size(), 2);
        QVERIFY(messages.shown[1].text.startsWith(
            QStringLiteral("Impossibile salvare: non si può scrivere nella cartella del file (")));
        QCOMPARE(messages.shown[1].icon, ui::Icon::Critical);
        QCOMPARE(messages.shown[1].title, QStringLiteral("Esporta tutti i Qso"));
        QCOMPARE(readAll(adiPath), QByteArray("<call:3>OLD <eor>\r\n"));
        QCOMPARE(exportFiles(), QStringList{"Log.ADI"});
    }

    // Cut short (the program killed) part way, the export has touched only a
    // temporary file in the same folder: Log.ADI holds its old records until
    // the last one is written.
    void cutShort()
    {
        const QByteArray old = "<call:3>OLD <eor>\r\n";
        writeFile(adiPath, old);
        {
            // One transaction so the 3000 inserts are committed together.
            db::Transaction t(*db);
            auto rs = db->openDynaset(kLogSql);
            for (int i = 0; i < 3000; ++i) {
                Qso q;
                // A minute apart, so the order by DataQso is fixed.
                q.when = QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(60LL * i);
                addQso(*rs, q);
            }
            t.commit();
        }
        auto rs = db->openDynaset(kLogSql);
        QStringList temporaries;
        int seenPartWay = 0;
        // Called with the temporary's path and the bytes written so far; under 300000 bytes the
        // export is part way, and Log.ADI must still hold only the old record.
        file::setWriteObserverForTest([&](const QString& temporary, qint64 written) {
            temporaries << temporary;
            if (written < 300000) {
                ++seenPartWay;
                QCOMPARE(readAll(adiPath), old);
                QVERIFY(QFileInfo(temporary).size() >= written);
            }
        });
        ui::ScriptedMessages messages;
        messages.answer(ui::Answer::Yes);
        ExportAllQsoAdif(*rs);
        QVERIFY(seenPartWay > 0);
        temporaries.removeDuplicates();
        // The whole export writes to one temporary, in the same folder as Log.ADI.
        QCOMPARE(temporaries.size(), 1);
        QCOMPARE(QFileInfo(temporaries[0]).absolutePath(), QFileInfo(adiPath).absolutePath());
        QCOMPARE(exportFiles(), QStringList{"Log.ADI"});
        const QByteArray file = readAll(adiPath);
        QVERIFY(file.startsWith(old));
        // After Yes, the old record stays at the head and the 3000 new ones follow it.
        QCOMPARE(checkedLines(file.mid(old.size())).size(), 3000);
        QCOMPARE(messages.shown.size(), 1);
    }

    // The disk fills up part way (a file-size limit makes the writes fail):
    // one message, the file as it was, the record set back in place.
    void diskFull_data()
    {
        // 100 bytes fail within the first record; 400 KiB fail part way through.
        QTest::addColumn<int>("room");  // bytes the file may still grow
        QTest::newRow("in the first records") << 100;
        QTest::newRow("well into the export") << 400 * 1024;
    }

    void diskFull()
    {
        QFETCH(int, room);
        const QByteArray old = "<call:3>OLD <eor>\r\n";
        writeFile(adiPath, old);
        constexpr int kQsos = 4000;  // some 600 KB
        {
            db::Transaction t(*db);
            auto rs = db->openDynaset(kLogSql);
            for (int i = 0; i < kQsos; ++i) {
                Qso q;
                // A zero-padded four-digit number, e.g. i = 7 gives I0007AA.
                q.call = QStringLiteral("I%1AA").arg(i, 4, 10, QLatin1Char('0'));
                q.when = QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(60LL * i);
                addQso(*rs, q);
            }
            t.commit();
        }
        auto rs = db->openDynaset(kLogSql);
        // The last row is shown so its bookmark can be checked after the failed export.
        rs->moveLast();
        const db::Bookmark shown = rs->bookmark();

        ui::ScriptedMessages messages;
        messages.answer(ui::Answer::Yes);
        rlimit before{};
        getrlimit(RLIMIT_FSIZE, &before);
        rlimit limited = before;
        // The limit is counted beyond the old file's size, so room is what the new writes may add.
        limited.rlim_cur = rlim_t(old.size() + room);
        // Ignoring SIGXFSZ makes an over-limit write fail with an error instead of killing the
        // process.
        auto* previous = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        ExportAllQsoAdif(*rs);
        // The limit and signal are restored straight after the export, before any QCOMPARE can
        // return early and leave them set.
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previous);

        QCOMPARE(messages.shown.size(), 2);
        // The disk-full message names Log.ADI's path with native separators.
        QCOMPARE(messages.shown[1].text,
                 QStringLiteral("Impossibile salvare: il disco è pieno (%1). Liberare spazio e riprovare.")
                     .arg(QDir::toNativeSeparators(adiPath)));
        QCOMPARE(messages.shown[1].icon, ui::Icon::Critical);
        QCOMPARE(messages.shown[1].title, QStringLiteral("Esporta tutti i Qso"));
        QCOMPARE(readAll(adiPath), old);
        QCOMPARE(exportFiles(), QStringList{"Log.ADI"});

        QCOMPARE(rs->bookmark(), shown);
    }
};

VESK_TEST_MAIN(TestAdif)
#include "tst_adif.moc"
