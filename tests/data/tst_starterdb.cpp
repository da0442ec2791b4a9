// The starter database the build puts in the program folder.
#include "common/Routines.h"
#include "common/SharedState.h"
#include "data/DbBuilder.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "support/Fixture.h"

#include <QImage>
#include <QtTest>

using namespace vesk;

class TestStarterDb : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempProgramFolder> folder;
    std::unique_ptr<db::Database> d;

private slots:
    void initTestCase()
    {
        folder = std::make_unique<test::TempProgramFolder>();
        d = folder->openDb();
    }
    void cleanupTestCase()
    {
        d.reset();
        folder.reset();
    }

    void tablesAndIndexesExist()
    {
        const QStringList tables = {"Log",       "SLog",     "SNote",        "qmgr",       "User",
                                    "UserRTX",   "Modi",     "Propagazione", "NoteHelp",   "Country",
                                    "Provincie", "Prefissi", "Field",        "ZoneCQ",     "ProvincieItaliane",
                                    "Square",    "Contest",  "Contest Qso",  "ContestWWL", "ContestDXC",
                                    "ContestExc"};
        for (const QString& t : tables) QVERIFY2(d->hasTable(t), qPrintable(t));
        const QStringList primary = {"Prefissi", "Country", "Provincie", "NoteHelp",
                                     "Contest",  "UserRTX", "Square",    "Contest Qso"};
        for (const QString& t : primary) QVERIFY2(d->hasIndex(t, "PrimaryKey"), qPrintable(t));
        QVERIFY(d->hasIndex("Log", "Call"));
    }

    void slogHasLogFieldsInOrder()
    {
        auto log = d->openSnapshot("SELECT * FROM Log");
        auto slog = d->openSnapshot("SELECT * FROM SLog");
        QCOMPARE(log->fieldCount(), 25);
        QCOMPARE(slog->fieldCount(), 25);
        for (int i = 0; i < 25; ++i) QCOMPARE(slog->fieldName(i), log->fieldName(i));
    }

    void seedData()
    {
        auto user = d->openTable("User");
        QVERIFY(!user->eof());
        auto bands = d->openSnapshot("Select Banda from UserRTX Order By Frequenza");
        QCOMPARE(bands->value(0).toString(), QString("160 m"));
        QCOMPARE(d->openSnapshot(
                      "SELECT count(*) FROM UserRTX WHERE Banda='  2 m' AND FrequenzaI<=144300 AND FrequenzaF>=144300")
                     ->value(0)
                     .toInt(),
                 1);
        QVERIFY(d->openSnapshot("SELECT count(*) FROM Modi")->value(0).toInt() > 5);
        // The propagation kinds a VHF/UHF station logs, Tropo first.
        QStringList kinds;
        for (auto rs = d->openSnapshot("select Propagazione from Propagazione order by Codice"); !rs->eof();
             rs->moveNext())
            kinds << rs->value(0).toString();
        QCOMPARE(kinds, QStringList({"Tropo", "Aurora", "Meteor Scatter", "E sporadico", "EME", "Rain Scatter",
                                     "Satellite", "F2", "TEP"}));
        QCOMPARE(d->openSnapshot("SELECT count(*) FROM Provincie WHERE Country='IS0'")->value(0).toInt(), 5);
        QVERIFY(d->openSnapshot("SELECT count(*) FROM Provincie WHERE Country='I'")->value(0).toInt() > 100);
        QCOMPARE(d->openSnapshot("SELECT count(*) FROM Log")->value(0).toInt(), 0);
    }

    // Every province the map of Italy places is an Italian province of the
    // table, Aosta included; only the retired Sardinian codes are not.
    void italianProvincesOfTheMapAreInTheTable()
    {
        auto rs = d->openSnapshot("SELECT Descrizione FROM Provincie WHERE Country='I' AND Provincia='AO'");
        QVERIFY(!rs->eof());
        QCOMPARE(rs->value(0).toString(), QString("Aosta"));
        QStringList missing;
        for (auto p =
                 d->openSnapshot("SELECT Provincia FROM ProvincieItaliane WHERE Provincia NOT IN (SELECT Provincia "
                                 "FROM Provincie WHERE Country='I') ORDER BY Provincia");
             !p->eof(); p->moveNext())
            missing << p->value(0).toString();
        QCOMPARE(missing, (QStringList{"CI", "OG", "OT", "VS"}));
    }

    // Every flag a country names is a picture of the built program folder.
    void flagsInProgramFolder()
    {
        struct Restore {
            QString saved = ProgramFolder;
            ~Restore() { ProgramFolder = saved; }
        } restore;
        ProgramFolder = QStringLiteral(VESK_PROGRAM_DIR);
        QString italy;
        int named = 0;
        for (auto rs = d->openSnapshot("SELECT Country,Flag FROM Country"); !rs->eof(); rs->moveNext()) {
            const QString flag = rs->value(1).toString();
            if (rs->value(0).toString() == "I") italy = flag;
            if (IsBlank(flag)) continue;
            ++named;
            const QString path = ProgramFile(flag);
            QVERIFY2(!path.isEmpty(), qPrintable(flag));
            QVERIFY2(!QImage(path).isNull(), qPrintable(path));
        }
        QCOMPARE(italy, QString("flags/it.png"));
        QVERIFY(named > 300);
    }

    // Prefixes as the log window looks them up: Seek ">=" (prefix, 0, 0, "", "").
    void prefixLookup_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("country");
        QTest::addColumn<int>("cq");
        QTest::addColumn<QString>("continent");
        QTest::newRow("Italy") << "IK2"
                               << "I" << 15 << "EU";
        QTest::newRow("Sardinia") << "IS0"
                                  << "IS0" << 15 << "EU";
        QTest::newRow("USA east") << "K1"
                                  << "K" << 5 << "NA";
        QTest::newRow("USA west") << "W6"
                                  << "K" << 3 << "NA";
        QTest::newRow("Germany") << "DL1"
                                 << "DL" << 14 << "EU";
        QTest::newRow("leading digit") << "4X4"
                                       << "4X" << 20 << "AS";
    }

    void prefixLookup()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, country);
        QFETCH(int, cq);
        QFETCH(QString, continent);
        auto rs = d->openTable("Prefissi");
        rs->setIndex("PrimaryKey");
        rs->seek(">=", {prefix, 0, 0, "", ""});
        QVERIFY(!rs->noMatch());
        QCOMPARE(rs->value("Prefisso").toString(), prefix);
        QCOMPARE(rs->value("Country").toString(), country);
        QCOMPARE(rs->value("Zona CQ").toInt(), cq);
        QCOMPARE(rs->value("Continente").toString(), continent);
        auto c = d->openTable("Country");
        c->setIndex("PrimaryKey");
        c->seek("=", {country});
        QVERIFY(!c->noMatch());
    }

    // A bad seed file stops the build with the layer's error number and the
    // line at fault; the database built before stays as it was.
    void seedErrors_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("where");
        QTest::newRow("duplicate key") << "ContestWWL.csv"
                                       << "WWL\nJN45\njn45\n"
                                       << int(db::err::Duplicate) << "line 3";
        QTest::newRow("unknown field") << "ContestWWL.csv"
                                       << "Square\nJN45\n"
                                       << int(db::err::FieldNotFound) << "Square";
        QTest::newRow("fields missing") << "ContestWWL.csv"
                                        << "WWL\nJN45,JN46\n"
                                        << int(db::err::InvalidArgument) << "line 2";
        QTest::newRow("unknown table") << "Nothing.csv"
                                       << "A\n1\n"
                                       << int(db::err::NoSuchTable) << "Nothing";
    }

    void seedErrors()
    {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QFETCH(int, error);
        QFETCH(QString, where);
        QTemporaryDir dir;
        const QString seed = dir.filePath("seed");
        QVERIFY(QDir().mkpath(seed));
        QFile f(QDir(seed).filePath(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        f.close();
        const QString out = dir.filePath("built.mdb");
        data::buildDatabase(out);
        const QByteArray before = [&] {
            QFile b(out);
            return b.open(QIODevice::ReadOnly) ? b.readAll() : QByteArray();
        }();
        try {
            data::buildDatabase(out, seed);
            QFAIL("the build went through");
        } catch (const db::DbError& e) {
            QCOMPARE(e.number(), error);
            QVERIFY2(e.text().contains(where), qPrintable(e.text()));
        }
        QFile after(out);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before);
    }

    void csvParser_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("last");
        QTest::newRow("plain") << "a,b\n1,2\n" << 2 << QStringList{"1", "2"};
        QTest::newRow("quoted blanks and comma") << "a,b\n\"  2 m\",\"x,y\"\r\n" << 2 << QStringList{"  2 m", "x,y"};
        QTest::newRow("doubled quote, no final newline") << "a\n\"say \"\"hi\"\"\"" << 2 << QStringList{"say \"hi\""};
        QTest::newRow("empty fields") << "a,b,c\n,,\n" << 2 << QStringList{"", "", ""};
    }

    void csvParser()
    {
        QFETCH(QString, text);
        QFETCH(int, rows);
        QFETCH(QStringList, last);
        const auto parsed = data::parseCsv(text);
        QCOMPARE(int(parsed.size()), rows);
        QCOMPARE(parsed.back(), last);
    }
};

QTEST_GUILESS_MAIN(TestStarterDb)
#include "tst_starterdb.moc"
