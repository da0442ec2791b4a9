// The program's own player on a machine without an audio output.
#include "platform/sound/Sound.h"
#include "support/TestMain.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QtTest>

using namespace vesk;

namespace {

QStringList logged;

void capture(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    if (QByteArray(context.category) == "vesk.ui") logged << text;
}

}  // namespace

class TestSound : public QObject {
    Q_OBJECT

private slots:
    // A spot spells its calls from dozens of files: the missing device is
    // said once a run, not once a file.
    void noDeviceIsLoggedOnce()
    {
        if (!QMediaDevices::audioOutputs().isEmpty()) QSKIP("this machine has an audio output");
        QTemporaryDir dir;
        QStringList files;
        for (const char* name : {"J.wav", "A.wav", "1.wav"}) {
            files << dir.filePath(QString::fromLatin1(name));
            QFile f(files.last());
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QLoggingCategory::setFilterRules(QStringLiteral("vesk.ui.info=true"));
        const QtMessageHandler before = qInstallMessageHandler(capture);
        QObject owner;
        sound::Player* own = sound::newPlayer(&owner);
        for (int round = 0; round < 2; ++round)
            for (const QString& f : files) {
                QVERIFY(!sound::player().play(f));
                QVERIFY(!own->play(f));
                QVERIFY(!own->isPlaying());
            }
        qInstallMessageHandler(before);
        QCOMPARE(logged.filter(QStringLiteral("sound not played")).size(), 1);
    }
};

VESK_TEST_MAIN(TestSound)
#include "tst_sound.moc"
