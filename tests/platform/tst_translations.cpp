// Qt's own texts in Italian: the standard buttons of message boxes and dialogs.
#include "platform/ui/Translations.h"
#include "support/TestMain.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

class TestTranslations : public QObject {
    Q_OBJECT
private slots:
    // The English text is checked before the translations are installed, so the Italian texts
    // compared later can only come from that install; if the install returns false, the test case
    // fails and no row runs.
    void initTestCase()
    {
        QMessageBox english;
        english.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(english.button(QMessageBox::Yes)->text(), QStringLiteral("&Yes"));
        QVERIFY(vesk::ui::installQtTranslations(*qApp));
    }

    void messageBoxButtons_data()
    {
        // The button goes in as an int so that one value serves both classes: Qt gives
        // QMessageBox::StandardButton and QDialogButtonBox::StandardButton the same numbers.
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("yes") << int(QMessageBox::Yes) << QStringLiteral("&Sì");
        QTest::newRow("no") << int(QMessageBox::No) << QStringLiteral("&No");
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << QStringLiteral("Annulla");
        QTest::newRow("retry") << int(QMessageBox::Retry) << QStringLiteral("Riprova");
        QTest::newRow("close") << int(QMessageBox::Close) << QStringLiteral("Chiudi");
    }
    void messageBoxButtons()
    {
        QFETCH(int, button);
        QFETCH(QString, text);
        const auto standard = QMessageBox::StandardButton(button);
        QMessageBox box(QMessageBox::Question, QStringLiteral("Cancellazione Qso"),
                        QStringLiteral("Confermi l'operazione ?"), standard);
        QCOMPARE(box.button(standard)->text(), text);
        // Each row checks the same text twice, once in a message box and once in a plain button
        // box.
        QDialogButtonBox buttons{QDialogButtonBox::StandardButtons(button)};
        QCOMPARE(buttons.button(QDialogButtonBox::StandardButton(button))->text(), text);
    }
};

VESK_TEST_MAIN(TestTranslations)
#include "tst_translations.moc"
