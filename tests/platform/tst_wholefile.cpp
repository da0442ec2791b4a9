// Files written whole or not at all: every failing step (creation, write,
// sync, rename; injected or from a real file-size limit) keeps the old file,
// leaves no temporary file and names the file in an Italian message; a
// complete write replaces the file and keeps its permissions; a symbolic
// link stays a link; the leftovers of a killed write are told from other files.
#include "platform/file/WholeFile.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"

#include <sys/resource.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <csignal>

using namespace vesk;

class TestWholeFile : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    QString path;

    QStringList files() const { return QDir(dir->path()).entryList(QDir::Files | QDir::Hidden); }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        path = dir->filePath(QStringLiteral("OUT_Zone.html"));
    }

    void cleanup()
    {
        file::setFaultForTest(file::Step::Create, 0);
        file::setWriteObserverForTest(nullptr);
    }

    void failingStep_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("message");
        const QString full = "Impossibile salvare: il disco è pieno (%1). Liberare spazio e riprovare.";
        const QString io =
            "Impossibile salvare: errore di lettura/scrittura del disco (%1). Controllare il disco e riprovare.";
        const QString folder =
            "Impossibile salvare: non si può scrivere nella cartella del file (%1). Controllare i "
            "permessi della cartella e riprovare.";
        using S = file::Step;
        QTest::newRow("folder read-only") << int(S::Create) << EACCES << folder;
        QTest::newRow("read-only file system") << int(S::Create) << EROFS << folder;
        QTest::newRow("no room for a new file") << int(S::Create) << ENOSPC << full;
        QTest::newRow("disk full while writing") << int(S::Write) << ENOSPC << full;
        QTest::newRow("disk failing while writing") << int(S::Write) << EIO << io;
        // The last buffered bytes are refused only when they reach the disk.
        QTest::newRow("disk full on the sync") << int(S::Sync) << ENOSPC << full;
        QTest::newRow("disk failing on the sync") << int(S::Sync) << EIO << io;
        QTest::newRow("rename refused") << int(S::Rename) << EACCES << folder;
    }

    // Whatever step fails, the old file stays byte for byte and nothing else
    // is left in the folder.
    void failingStep()
    {
        QFETCH(int, step);
        QFETCH(int, error);
        QFETCH(QString, message);
        const QByteArray old(4873, 'o');
        test::writeFile(path, old);
        file::setFaultForTest(file::Step(step), error);
        file::Failure failure = file::Failure::None;
        QVERIFY(!file::writeWhole(path, "new page", &failure));
        QCOMPARE(file::failureText(failure, path), message.arg(QDir::toNativeSeparators(path)));
        QCOMPARE(test::readAll(path), old);
        QCOMPARE(files(), QStringList{"OUT_Zone.html"});

        // The same write goes through once the cause is gone.
        file::setFaultForTest(file::Step::Create, 0);
        QVERIFY(file::writeWhole(path, "new page", &failure));
        QCOMPARE(failure, file::Failure::None);
        QCOMPARE(test::readAll(path), QByteArray("new page"));
        QCOMPARE(files(), QStringList{"OUT_Zone.html"});
    }

    // A real refused write: the file-size limit makes the kernel fail the
    // write part way (EFBIG), as a disk that fills up does.
    void fileSizeLimit()
    {
        test::writeFile(path, "old page");
        rlimit before{};
        getrlimit(RLIMIT_FSIZE, &before);
        rlimit limited = before;
        limited.rlim_cur = 1000;
        auto* previous = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        file::Failure failure = file::Failure::None;
        const bool written = file::writeWhole(path, QByteArray(5000, 'x'), &failure);
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previous);
        QVERIFY(!written);
        QCOMPARE(failure, file::Failure::DiskFull);
        QCOMPARE(test::readAll(path), QByteArray("old page"));
        QCOMPARE(files(), QStringList{"OUT_Zone.html"});
    }

    // Until the commit the bytes are only in a temporary file of the same
    // folder; the file is replaced at once and keeps its permissions.
    void replacedWhole()
    {
        test::writeFile(path, "old page");
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
        file::WholeFile out(path);
        QVERIFY(out.open());
        QCOMPARE(QFileInfo(out.temporaryPath()).absolutePath(), QFileInfo(path).absolutePath());
        QVERIFY(out.write("first "));
        QVERIFY(out.write(QByteArray("second")));
        QCOMPARE(test::readAll(path), QByteArray("old page"));
        QCOMPARE(test::readAll(out.temporaryPath()), QByteArray("first second"));
        QVERIFY(out.commit());
        QCOMPARE(test::readAll(path), QByteArray("first second"));
        QCOMPARE(files(), QStringList{"OUT_Zone.html"});
        QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    }

    // A writer dropped before its commit (an exception, a return) leaves the
    // file alone.
    void droppedBeforeCommit()
    {
        test::writeFile(path, "old page");
        {
            file::WholeFile out(path);
            QVERIFY(out.open());
            QVERIFY(out.write("half"));
        }
        QCOMPARE(test::readAll(path), QByteArray("old page"));
        QCOMPARE(files(), QStringList{"OUT_Zone.html"});
    }

    // A file another program writes by name (a printer) must end with its
    // closing mark: a cut one is refused and the old file stays.
    void tailChecked_data()
    {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("complete") << QByteArray("%PDF-1.4\n...\n%%EOF\n") << true;
        QTest::newRow("cut short") << QByteArray("%PDF-1.4\n...\nxref\n0 12") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void tailChecked()
    {
        QFETCH(QByteArray, written);
        QFETCH(bool, accepted);
        const QString pdf = dir->filePath(QStringLiteral("StampaQsl.pdf"));
        test::writeFile(pdf, "%PDF old %%EOF");
        file::WholeFile out(pdf);
        QVERIFY(out.open());
        test::writeFile(out.temporaryPath(), written);
        QCOMPARE(out.commit("%%EOF"), accepted);
        QCOMPARE(test::readAll(pdf), accepted ? written : QByteArray("%PDF old %%EOF"));
        QCOMPARE(files(), QStringList{"StampaQsl.pdf"});
        if (!accepted) QVERIFY(out.failure() != file::Failure::None);
    }

    // A symbolic link stays a link: the file it names is replaced whole, its
    // temporary file beside that file, and a failure leaves that file as it was.
    void throughSymbolicLinks_data()
    {
        QTest::addColumn<QString>("link");  // "absolute", "relative", "chain", "to a new file"
        QTest::addColumn<bool>("fails");
        QTest::newRow("absolute link to another folder") << "absolute" << false;
        QTest::newRow("relative link") << "relative" << false;
        QTest::newRow("link to a link") << "chain" << false;
        QTest::newRow("link to a file not there yet") << "to a new file" << false;
        QTest::newRow("disk full behind the link") << "absolute" << true;
    }

    void throughSymbolicLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, fails);
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("pagine/OUT_Zone.html"));
        QVERIFY(QDir(elsewhere.path()).mkpath(QStringLiteral("pagine")));
        if (link != "to a new file") test::writeFile(target, "old page");
        if (link == "relative") {
            QVERIFY(QFile::link(QDir(dir->path()).relativeFilePath(target), path));
        } else if (link == "chain") {
            const QString middle = elsewhere.filePath(QStringLiteral("middle.html"));
            QVERIFY(QFile::link(target, middle));
            QVERIFY(QFile::link(middle, path));
        } else {
            QVERIFY(QFile::link(target, path));
        }
        const QString named = QFileInfo(path).symLinkTarget();
        QCOMPARE(file::resolvedPath(path), target);

        file::WholeFile out(path);
        QVERIFY(out.open());
        QCOMPARE(QFileInfo(out.temporaryPath()).absolutePath(), QFileInfo(target).absolutePath());
        QVERIFY(out.write("new page"));
        if (fails) file::setFaultForTest(file::Step::Sync, ENOSPC);
        QCOMPARE(out.commit(), !fails);

        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(QFileInfo(path).symLinkTarget(), named);
        QCOMPARE(test::readAll(target), QByteArray(fails ? "old page" : "new page"));
        QCOMPARE(test::readAll(path), test::readAll(target));
        if (fails) QCOMPARE(out.errorText(), file::failureText(file::Failure::DiskFull, target));
        QCOMPARE(QDir(elsewhere.path() + "/pagine").entryList(QDir::Files), QStringList{"OUT_Zone.html"});
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::System), QStringList{"OUT_Zone.html"});
    }

    // Vesk's own temporary files, left by writes that a kill cut short, are
    // removed from the folder and from beside the files its links name; every
    // other file stays, whatever it resembles.
    void leftoversRemoved_data()
    {
        QTest::addColumn<QString>("where");  // "folder", or "beside" the files the folder's links name
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("removed");
        QTest::newRow("ADIF export") << "folder"
                                     << "Log.ADI.vesk-3fa09c.tmp" << true;
        QTest::newRow("HTML page") << "folder"
                                   << "OUT_Zone.html.vesk-000000.tmp" << true;
        QTest::newRow("hidden file") << "folder"
                                     << ".vesk.vesk-ffffff.tmp" << true;
        QTest::newRow("the file itself") << "folder"
                                         << "Log.ADI" << false;
        QTest::newRow("operator's file ending in six hex digits") << "folder"
                                                                  << "contest.2024ab.tmp" << false;
        QTest::newRow("earlier form without the mark") << "folder"
                                                       << "Log.ADI.3fa09c.tmp" << false;
        QTest::newRow("another program's .tmp") << "folder"
                                                << "appunti.tmp" << false;
        QTest::newRow("upper-case digits") << "folder"
                                           << "Log.ADI.vesk-3FA09C.tmp" << false;
        QTest::newRow("five digits") << "folder"
                                     << "Log.ADI.vesk-3fa09.tmp" << false;
        QTest::newRow("seven digits") << "folder"
                                      << "Log.ADI.vesk-3fa09c0.tmp" << false;
        QTest::newRow("no name before") << "folder"
                                        << ".vesk-3fa09c.tmp" << false;
        QTest::newRow("something after") << "folder"
                                         << "Log.ADI.vesk-3fa09c.tmp.old" << false;
        QTest::newRow("a folder") << "folder"
                                  << "dati.vesk-3fa09c.tmp/" << false;
        QTest::newRow("a symbolic link") << "folder"
                                         << "link.vesk-3fa09c.tmp@" << false;
        QTest::newRow("beside a linked file") << "beside"
                                              << "Log.ADI.vesk-3fa09c.tmp" << true;
        QTest::newRow("beside a linked file not written yet") << "beside"
                                                              << "Nuovo.html.vesk-00ff17.tmp" << true;
        QTest::newRow("beside the end of a chain of links") << "beside"
                                                            << "StampaQsl.pdf.vesk-abcdef.tmp" << true;
        QTest::newRow("of a file no link names") << "beside"
                                                 << "Altro.ADI.vesk-3fa09c.tmp" << false;
        QTest::newRow("operator's file beside a linked file") << "beside"
                                                              << "contest.2024ab.tmp" << false;
        QTest::newRow("earlier form beside a linked file") << "beside"
                                                           << "Log.ADI.3fa09c.tmp" << false;
    }

    void leftoversRemoved()
    {
        QFETCH(QString, where);
        QFETCH(QString, name);
        QFETCH(bool, removed);
        // The program folder links to files of another folder: one there, one
        // not written yet, one through a second link.
        QTemporaryDir elsewhere;
        const QDir kavo(elsewhere.filePath(QStringLiteral("kavo")));
        QVERIFY(kavo.mkpath(QStringLiteral(".")));
        test::writeFile(kavo.filePath("Log.ADI"), "<eor>");
        test::writeFile(kavo.filePath("StampaQsl.pdf"), "%PDF");
        QVERIFY(QFile::link(kavo.filePath("Log.ADI"), dir->filePath("Log.ADI")));
        QVERIFY(QFile::link(kavo.filePath("Nuovo.html"), dir->filePath("Nuovo.html")));
        QVERIFY(QFile::link(kavo.filePath("StampaQsl.pdf"), elsewhere.filePath("middle.pdf")));
        QVERIFY(QFile::link(elsewhere.filePath("middle.pdf"), dir->filePath("StampaQsl.pdf")));
        const QString kept = elsewhere.filePath(QStringLiteral("kept"));
        test::writeFile(kept, "not Vesk's");
        test::writeFile(path, "page");

        const QDir folder(where == "folder" ? dir->path() : kavo.path());
        QString entry = name;
        if (name.endsWith(u'/')) {
            entry.chop(1);
            QVERIFY(folder.mkdir(entry));
        } else if (name.endsWith(u'@')) {
            entry.chop(1);
            QVERIFY(QFile::link(kept, folder.filePath(entry)));
        } else if (entry != "Log.ADI" || where != "folder") {
            test::writeFile(folder.filePath(entry), "left behind");
        }
        const QString left = folder.filePath(entry);
        QCOMPARE(file::removeInterruptedWrites(dir->path()), removed ? QStringList{left} : QStringList{});
        QCOMPARE(QFileInfo::exists(left) || QFileInfo(left).isSymLink(), !removed);
        QCOMPARE(test::readAll(path), QByteArray("page"));
        QCOMPARE(test::readAll(dir->filePath("Log.ADI")), QByteArray("<eor>"));
        QCOMPARE(test::readAll(dir->filePath("StampaQsl.pdf")), QByteArray("%PDF"));
        QCOMPARE(test::readAll(kept), QByteArray("not Vesk's"));
    }

    // A write still running (another Vesk writing the same linked file) keeps
    // its temporary file, and ends as it should.
    void temporaryOfARunningWriteStays()
    {
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("Log.ADI"));
        test::writeFile(target, "old");
        const QString link = dir->filePath(QStringLiteral("Log.ADI"));
        QVERIFY(QFile::link(target, link));
        file::WholeFile out(link);
        QVERIFY(out.open());
        QVERIFY(out.write("new"));

        QCOMPARE(file::removeInterruptedWrites(dir->path()), QStringList{});
        QVERIFY(QFile::exists(out.temporaryPath()));
        QVERIFY(out.commit());
        QCOMPARE(test::readAll(target), QByteArray("new"));
    }

    // The names removed are the ones the writes make.
    void temporaryNamesHaveTheRemovedForm()
    {
        for (const QString& name : {QStringLiteral("Log.ADI"), QStringLiteral("OUT_Zone.html")}) {
            file::WholeFile out(dir->filePath(name));
            QVERIFY(out.open());
            QVERIFY2(file::isTemporaryName(QFileInfo(out.temporaryPath()).fileName()), qPrintable(out.temporaryPath()));
        }
    }
};

VESK_TEST_MAIN(TestWholeFile)
#include "tst_wholefile.moc"
