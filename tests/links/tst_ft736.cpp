// The FT-736R window: its CAT frames, and the window driven against a
// simulated radio on a pseudo-terminal.
#include "app/Vesk.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "links/Cat.h"
#include "links/FT736.h"
#include "links/Peers.h"
#include "links/Registration.h"
#include "links/WWConv.h"
#include "platform/link/Link.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Registry.h"
#include "support/Seams.h"
#include "support/TestMain.h"
#include "support/TestUtil.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSerialPort>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace vesk;

namespace {

QString hex(const QByteArray& b) { return QString::fromLatin1(b.toHex(' ').toUpper()); }

// Expected CAT frames written as upper-case hex byte text, in the same form `hex` gives, so that a
// failed comparison prints readable bytes.
const QString kOn = QStringLiteral("20 20 20 20 00"), kOff = QStringLiteral("20 20 20 20 80"),
              kUSB = QStringLiteral("01 20 20 20 07"), kLSB = QStringLiteral("00 20 20 20 07"),
              kFM = QStringLiteral("08 20 20 20 07"), kPoll = QStringLiteral("20 20 20 20 F7");

// The radio at the far end of COM1: it takes the frames and answers each
// S-meter request with `answer`.
struct Radio {
    // The far end of the pseudo-terminal whose slave name becomes the port setting in `open`; the
    // window writes to the slave, and this side reads and answers.
    test::Pty pty;
    QStringList frames;
    // Bytes read so far that do not yet make a whole five-byte frame; they wait here until the
    // next `pump` completes the frame.
    QByteArray partial;
    // The reply to each S-meter request; if it is left empty, requests get no reply.
    QByteArray answer = QByteArray::fromHex("60606060F7");

    // Drains the pty and cuts what has arrived into five-byte frames; a tail shorter than five
    // bytes stays in `partial`. An S-meter request is answered as soon as it is cut out, so the
    // window finds the reply waiting on its next read.
    void pump()
    {
        // Anything that cannot be read yet is assumed to come back empty, so `partial` only grows
        // by what has really arrived.
        partial += pty.take();
        while (partial.size() >= 5) {
            const QByteArray f = partial.left(5);
            partial.remove(0, 5);
            frames << hex(f);
            // The request is compared byte for byte with the frame built by `cat::readSMeter`, so
            // a change to that frame changes what the radio answers.
            if (f == cat::readSMeter() && !answer.isEmpty()) pty.write(answer);
        }
    }
    // The frames written since the last call: waits for n of them, then a
    // little for any more.
    QStringList take(int n = 0, int ms = 3000)
    {
        // The clock bounds the wait for `n` frames: a window that sends fewer frames gives a short
        // list after `ms` milliseconds instead of hanging the test.
        QElapsedTimer t;
        t.start();
        while (frames.size() < n && t.elapsed() < ms) {
            // The window writes only when its event loop runs, so events must be processed between
            // reads or no frame would ever arrive.
            QCoreApplication::processEvents();
            pump();
            if (frames.size() < n) QThread::msleep(2);
        }
        // After the expected count arrives, a further 40 ms gathers any extra frames, so exact
        // list comparisons also catch frames the window should not have sent.
        QTest::qWait(40);
        pump();
        // Frames are taken and cleared together, so each call sees only what was written since the
        // previous call.
        const QStringList out = frames;
        frames.clear();
        return out;
    }
};

}  // namespace

// Each slot below gets a fresh seam set, a fresh registry and the Italian locale from `init`;
// polling is off unless a slot turns it on, so the only S-meter frames are those from explicit
// `pollTick` calls.
class TestFT736 : public QObject {
    Q_OBJECT

    test::Seams seams;
    // The locale in force when the test starts, which `cleanup` puts back after each slot sets
    // Italian or its own.
    QLocale systemLocale;

    // Points the COM1 port setting at the pty before the window exists, so the window opens that
    // device when it loads. The window is activated so that keyboard focus and key clicks reach
    // it.
    FT736* open(Radio& radio)
    {
        settings::save(QStringLiteral("Porte"), QStringLiteral("COM1"), radio.pty.slaveName);
        // The FT-736 kind is shown through the shared registry, and the result is cast back; a
        // null return fails the caller's `QVERIFY(w)`.
        auto* w = qobject_cast<FT736*>(ui::WindowRegistry::instance().showShared(kinds::FT736));
        if (w) test::activate(w);
        return w;
    }

    // Types a frequency in the box the display opens, then leaves the box.
    static void type(FT736* w, const QString& text)
    {
        // A double click on the frequency display opens the edit box and gives it focus; the two
        // checks after it confirm this before any key is sent.
        QTest::mouseDClick(w->DFrequenza, Qt::LeftButton);
        QVERIFY(w->Frequenza->isVisible());
        QVERIFY(w->Frequenza->hasFocus());
        // Selecting everything first makes the typed text replace the displayed frequency instead
        // of being added to it.
        w->Frequenza->selectAll();
        QTest::keyClicks(w->Frequenza, text);
        // Return must not commit the value: the box stays open after it. Only the loss of focus
        // two lines further down sends the frequency.
        QTest::keyClick(w->Frequenza, Qt::Key_Return);  // discarded
        QVERIFY(w->Frequenza->isVisible());
        // Moving focus to the band key closes the box, and that is the step that sends the frame;
        // the band key itself does nothing when it gets focus.
        w->cmBand->setFocus();
        QVERIFY(!w->Frequenza->isVisible());
    }

    static void click(QWidget* area) { QTest::mouseClick(area, Qt::LeftButton); }

    // Writes the slider as "min..max @value", so one string comparison checks the range and the
    // position together.
    static QString range(const QSlider* s)
    {
        return QStringLiteral("%1..%2 @%3").arg(s->minimum()).arg(s->maximum()).arg(s->value());
    }

private slots:
    // The locale is kept before any slot changes the default, so `cleanup` can restore it.
    void initTestCase() { systemLocale = QLocale(); }

    void init()
    {
        // Seams are installed before the links are registered, so the registry and the folder
        // belong to this slot alone and nothing carries over between slots.
        seams.install();
        ProgramFolder = seams.folder->path();
        registerLinks(ui::Registry::instance());
        // With automatic polling off, the pty sees no timer-driven S-meter frames, and exact frame
        // lists stay predictable.
        FT736::setAutoPoll(false);
        // Italian is the default, so the display groups thousands with "." and uses "," as the
        // decimal sign, for example "50.110,0".
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    }

    void cleanup()
    {
        // Automatic polling is switched back on, so a slot that fails partway does not leave it
        // off for the next slot.
        FT736::setAutoPoll(true);
        QLocale::setDefault(systemLocale);
        seams.remove();
    }

    // ---- the frames ----

    void frames_data()
    {
        // Each row pairs a frame built by `cat` with its expected bytes in `hex` form.
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("bytes");
        QTest::newRow("CAT on") << cat::catOn() << kOn;
        QTest::newRow("CAT off") << cat::catOff() << kOff;
        QTest::newRow("LSB") << cat::setMode(cat::Mode::LSB) << kLSB;
        QTest::newRow("USB") << cat::setMode(cat::Mode::USB) << kUSB;
        QTest::newRow("FM") << cat::setMode(cat::Mode::FM) << kFM;
        QTest::newRow("S-meter") << cat::readSMeter() << kPoll;
        // Positions are in tenths of a kHz: 501100 is 50.110 MHz. Its digits go two to a byte into
        // the first four bytes, which gives 05 01 10 00, and the fifth byte is 01.
        QTest::newRow("50.110 MHz") << cat::setFrequency(501100) << "05 01 10 00 01";
        // The tenth-of-kHz digit lands in the high half of the fourth byte: 501105 gives "05 01 10
        // 50".
        QTest::newRow("50.1105 MHz") << cat::setFrequency(501105) << "05 01 10 50 01";
        QTest::newRow("50.000 MHz") << cat::setFrequency(500000) << "05 00 00 00 01";
        QTest::newRow("144.300 MHz") << cat::setFrequency(1443000) << "14 43 00 00 01";
        QTest::newRow("145.500 MHz") << cat::setFrequency(1455000) << "14 55 00 00 01";
        QTest::newRow("432.1234 MHz") << cat::setFrequency(4321234) << "43 21 23 40 01";
        QTest::newRow("435.0505 MHz") << cat::setFrequency(4350505) << "43 50 50 50 01";
        // 9999999 is the largest seven-digit position; its tenth-digit 9 fills the high half of
        // the fourth byte, giving "90".
        QTest::newRow("999.9999 MHz") << cat::setFrequency(9999999) << "99 99 99 90 01";
        // For 23 cm the frame's first byte differs from a plain two-digit packing, as these two
        // rows show; positions from 12000000 up follow that form.
        QTest::newRow("1296.200 MHz") << cat::setFrequency(12962000) << "C9 62 00 00 01";
        QTest::newRow("1270.0125 MHz") << cat::setFrequency(12700125) << "C7 00 12 50 01";
        // Positions below 50 MHz are still packed, with leading zero bytes: 1450 gives 00 01 45
        // 00.
        QTest::newRow("145 kHz") << cat::setFrequency(1450) << "00 01 45 00 01";
        // A negative position yields an all-zero frequency part instead of a wrapped or malformed
        // frame.
        QTest::newRow("negative") << cat::setFrequency(-5) << "00 00 00 00 01";
    }

    void frames()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QString, bytes);
        QCOMPARE(hex(frame), bytes);
    }

    // The display follows the locale's separators.
    void frequencyText_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<QString>("text");
        const QLocale it(QLocale::Italian, QLocale::Italy), c = QLocale::c();
        // `frequencyText` writes the position as kHz with one decimal: 501100 is 50110.0 kHz,
        // which Italian writes as "50.110,0" and C as "50,110.0".
        QTest::newRow("6 m, Italian") << it << qint64(501100) << "50.110,0";
        QTest::newRow("tenths, Italian") << it << qint64(500001) << "50.000,1";
        QTest::newRow("23 cm, Italian") << it << qint64(12962000) << "1.296.200,0";
        QTest::newRow("no thousands, Italian") << it << qint64(1450) << "145,0";
        // A position of 5 has no integer part, and the text shows just the decimal sign and the
        // tenth, with no leading zero.
        QTest::newRow("below 1 kHz, Italian") << it << qint64(5) << ",5";
        QTest::newRow("6 m, C") << c << qint64(501100) << "50,110.0";
        QTest::newRow("23 cm, C") << c << qint64(12962000) << "1,296,200.0";
    }

    void frequencyText()
    {
        QFETCH(QLocale, locale);
        QFETCH(qint64, position);
        QFETCH(QString, text);
        QCOMPARE(cat::frequencyText(position, locale), text);
    }

    void radioBands_data()
    {
        QTest::addColumn<double>("khz");
        QTest::addColumn<bool>("in");
        // `inRadioBands` takes kHz, and the 6 m rows show that both ends, 50000.0 and 54000.0, are
        // in the band.
        QTest::newRow("below 6 m") << 49999.9 << false;
        QTest::newRow("6 m edge") << 50000.0 << true;
        QTest::newRow("6 m top") << 54000.0 << true;
        QTest::newRow("above 6 m") << 54000.1 << false;
        QTest::newRow("2 m") << 144300.5 << true;
        QTest::newRow("above 2 m") << 146000.1 << false;
        QTest::newRow("1.25 m") << 222100.0 << true;
        QTest::newRow("70 cm") << 432100.0 << true;
        QTest::newRow("below 70 cm") << 429999.0 << false;
        QTest::newRow("23 cm") << 1296200.0 << true;
        QTest::newRow("23 cm top") << 1299999.9 << true;
        // 1299999.95 kHz counts as outside: per the row name, it rounds up to 1300 MHz, which is
        // itself excluded by the row that follows.
        QTest::newRow("rounded up to 1300 MHz") << 1299999.95 << false;
        QTest::newRow("1300 MHz") << 1300000.0 << false;
        QTest::newRow("HF") << 14025.0 << false;
    }

    void radioBands()
    {
        QFETCH(double, khz);
        QFETCH(bool, in);
        QCOMPARE(cat::inRadioBands(khz), in);
    }

    // ---- the window ----

    void loading()
    {
        Radio radio;
        // A failed pty shows up here, before the window is opened on a device that does not exist.
        QVERIFY(radio.pty.master >= 0);
        FT736* w = open(radio);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("FT-736R"));
        QVERIFY(FT736Open);
        QSerialPort* port = w->serial()->port();
        QVERIFY(port->isOpen());
        QVERIFY2(radio.pty.slaveName.endsWith(port->portName()), qPrintable(port->portName()));
        // The port must be 4800 baud, eight data bits, no parity, two stop bits and no flow
        // control, all set from the loaded window.
        QCOMPARE(port->baudRate(), 4800);
        QCOMPARE(port->dataBits(), QSerialPort::Data8);
        QCOMPARE(port->parity(), QSerialPort::NoParity);
        QCOMPARE(port->stopBits(), QSerialPort::TwoStop);
        QCOMPARE(port->flowControl(), QSerialPort::NoFlowControl);
        // Loading the window must send nothing; the radio is contacted only when the power key is
        // pressed.
        QCOMPARE(radio.take(), QStringList());  // nothing at load
        QCOMPARE(w->DVFO->text(), QString());
        QCOMPARE(w->DModo->text(), QString());
        QVERIFY(!w->DFrequenza->isVisible() && !w->SMeter->isVisible() && !w->Frequenza->isVisible());
        QVERIFY(!w->Timer1->isActive());
        QCOMPARE(w->Timer1->interval(), 100);
        // Before the first power-on, the slider covers 500000..502500 and sits at 500001. Power-on
        // then moves the position to 501100, as `session` shows.
        QCOMPARE(range(w->SliderFrequenza), QStringLiteral("500000..502500 @500001"));
        QCOMPARE(w->SliderFrequenza->singleStep(), 1);
        QCOMPARE(w->SliderFrequenza->pageStep(), 5);
        QStringList tips;
        for (QWidget* a :
             {static_cast<QWidget*>(w->Accensione), static_cast<QWidget*>(w->cmUSB), static_cast<QWidget*>(w->cmLSB),
              static_cast<QWidget*>(w->cmFM), static_cast<QWidget*>(w->cmVFOA), static_cast<QWidget*>(w->cmVFOB),
              static_cast<QWidget*>(w->cmBand)})
            tips << a->toolTip();
        // The power key's tip starts as "ON" and becomes "OFF" while the radio is on, as `session`
        // checks.
        QCOMPARE(tips, (QStringList{"ON", "USB", "LSB", "FM", "VFO-A", "VFO-B", "Banda"}));
        QStringList names;
        // `findChildren` lists the click areas in the order they were created, so this comparison
        // also fixes that creation order.
        for (QWidget* a : w->findChildren<ClickArea*>()) names << a->accessibleName();
        QCOMPARE(names, (QStringList{"Accensione", "USB", "LSB", "FM", "VFO-A", "VFO-B", "Banda"}));
        // The band key is wired to nothing, and a click on it sends no frame.
        click(w->cmBand);  // no action
        QCOMPARE(radio.take(), QStringList());
    }

    void session()
    {
        Radio radio;
        FT736* w = open(radio);
        QVERIFY(w);
        // `control()` holds the two VFO memories that the checks below read.
        auto* c = w->control();

        // First power-on: the slider moves from 500001 to 50.110 MHz.
        click(w->Accensione);
        // The first power-on sends three frames, in order: CAT on, the frequency 50.110 MHz and
        // USB mode.
        QCOMPARE(radio.take(3), (QStringList{kOn, "05 01 10 00 01", kUSB}));
        QCOMPARE(w->DFrequenza->text(), QStringLiteral("50.110,0"));
        QCOMPARE(w->DVFO->text(), QStringLiteral("VFO-A"));
        QCOMPARE(w->DModo->text(), QStringLiteral("USB"));
        QVERIFY(w->DFrequenza->isVisible() && w->SMeter->isVisible());
        QCOMPARE(w->Accensione->toolTip(), QStringLiteral("OFF"));
        // Power-on starts the poll timer, even with automatic polling off.
        QVERIFY(w->Timer1->isActive());

        // VFO-B at the same frequency: re-centred, no frequency frame.
        click(w->cmFM);
        // Only the mode frame is sent for a mode key, not the frequency.
        QCOMPARE(radio.take(1), QStringList{kFM});
        click(w->cmVFOB);
        // Switching to B, which holds the same frequency as A, sends only B's mode (USB). A's
        // memory keeps FM, the mode that was shown when the VFO changed.
        QCOMPARE(radio.take(1), QStringList{kUSB});
        QCOMPARE(c->memoryA().mode, QStringLiteral("FM"));
        QCOMPARE(w->DVFO->text(), QStringLiteral("VFO-B"));
        // After the switch, the slider range is centred on 501100, from 1000 below to 1000 above:
        // 500100..502100.
        QCOMPARE(range(w->SliderFrequenza), QStringLiteral("500100..502100 @501100"));

        // A typed frequency: one frame, no frames for clamped positions on the way.
        type(w, QStringLiteral("145500"));
        // Moving from 50 to 145 MHz sends a single frame, and no frames for slider positions
        // clamped along the way.
        QCOMPARE(radio.take(1), QStringList{"14 55 00 00 01"});
        QCOMPARE(c->memoryB().freq, 1455000.0);
        QCOMPARE(range(w->SliderFrequenza), QStringLiteral("1454000..1456000 @1455000"));
        QCOMPARE(w->DFrequenza->text(), QStringLiteral("145.500,0"));

        // Back to A: its frequency and its mode.
        click(w->cmVFOA);
        // Going back to A sends A's frequency and then A's stored mode, FM. B keeps the USB that
        // was shown when the VFO changed.
        QCOMPARE(radio.take(2), (QStringList{"05 01 10 00 01", kFM}));
        QCOMPARE(c->memoryB().mode, QStringLiteral("USB"));
        QCOMPARE(w->DModo->text(), QStringLiteral("FM"));
        QCOMPARE(c->memoryB().freq, 1455000.0);

        type(w, QStringLiteral("50110.5"));
        QCOMPARE(radio.take(1), QStringList{"05 01 10 50 01"});
        QCOMPARE(c->memoryA().freq, 501105.0);
        QCOMPARE(w->DFrequenza->text(), QStringLiteral("50.110,5"));
        // A frequency typed in the form the display writes is accepted as it is.
        type(w, QStringLiteral("1.296.200,0"));  // as the display writes it
        QCOMPARE(radio.take(1), QStringList{"C9 62 00 00 01"});
        QCOMPARE(range(w->SliderFrequenza), QStringLiteral("12961000..12963000 @12962000"));
        QCOMPARE(w->DFrequenza->text(), QStringLiteral("1.296.200,0"));
        // 50110.55 kHz is position 501105.5; the half goes to the even neighbour, 501106, which is
        // sent as "05 01 10 60 01".
        type(w, QStringLiteral("50110.55"));  // halves go to even
        QCOMPARE(radio.take(1), QStringList{"05 01 10 60 01"});
        QCOMPARE(c->memoryA().freq, 501106.0);

        // Slider steps: one frame each.
        w->SliderFrequenza->setFocus();
        QTest::keyClick(w->SliderFrequenza, Qt::Key_Right);
        QTest::keyClick(w->SliderFrequenza, Qt::Key_PageUp);
        // Right moves one step and PageUp moves five: 501106 goes to 501107 and then to 501112,
        // one frame for each step.
        QCOMPARE(radio.take(2), (QStringList{"05 01 10 70 01", "05 01 11 20 01"}));
        QCOMPARE(c->memoryA().freq, 501112.0);

        // Off, and on again on the frequency the slider holds: no frequency frame.
        click(w->Accensione);
        // Power-off sends only the CAT-off frame, empties the VFO and mode displays, hides the
        // frequency display and the S-meter and stops the timer.
        QCOMPARE(radio.take(1), QStringList{kOff});
        QVERIFY(!w->DFrequenza->isVisible() && !w->SMeter->isVisible());
        QCOMPARE(w->DVFO->text(), QString());
        QCOMPARE(w->DModo->text(), QString());
        QVERIFY(!w->Timer1->isActive());
        QCOMPARE(w->Accensione->toolTip(), QStringLiteral("ON"));
        // A poll tick while the radio is off sends nothing; the next frames taken begin with CAT
        // on.
        w->pollTick();  // no polling while off
        click(w->Accensione);
        // When powering on again, the frequency already on the slider is not sent again: only CAT
        // on and the mode frame go out, and the display shows 50.111,2.
        QCOMPARE(radio.take(2), (QStringList{kOn, kUSB}));
        QCOMPARE(w->DFrequenza->text(), QStringLiteral("50.111,2"));
        QVERIFY(seams.messages->shown.isEmpty());
    }

    // Moves while the radio is off, and positioning on a memory outside the range.
    void radioOff()
    {
        Radio radio;
        FT736* w = open(radio);
        QVERIFY(w);
        auto* c = w->control();
        click(w->Accensione);
        type(w, QStringLiteral("145500"));  // A on 2 m
        click(w->cmVFOB);                   // B on 6 m
        click(w->Accensione);
        // The seven frames: power-on (3), the typed 2 m frequency on A, B's frequency and mode on
        // switching VFO, and power-off.
        QCOMPARE(radio.take(7),
                 (QStringList{kOn, "05 01 10 00 01", kUSB, "14 55 00 00 01", "05 01 10 00 01", kUSB, kOff}));

        // The slider still tunes, memory B (no VFO shown); taking it re-centres nothing.
        w->SliderFrequenza->setFocus();
        QCOMPARE(range(w->SliderFrequenza), QStringLiteral("500100..502100 @501100"));
        QTest::keyClick(w->SliderFrequenza, Qt::Key_Right);
        // While the radio is off, the slider still sends frames and updates memory B, leaving A
        // untouched.
        QCOMPARE(radio.take(1), QStringList{"05 01 10 10 01"});
        QCOMPARE(c->memoryB().freq, 501101.0);
        QCOMPARE(c->memoryA().freq, 1455000.0);

        // VFO-A while off: the empty mode display becomes B's mode; A's frequency,
        // outside the range, moves the range rather than being clamped into it.
        click(w->cmVFOA);
        // Switching to A sends A's frequency and USB. B's stored mode becomes empty, because the
        // mode display was empty when the VFO changed.
        QCOMPARE(radio.take(2), (QStringList{"14 55 00 00 01", kUSB}));
        QCOMPARE(c->memoryB().mode, QString());
        QCOMPARE(c->memoryA().freq, 1455000.0);
        // A's 145.5 MHz lies outside the 6 m range, so the range is rebuilt around it instead of
        // the value being clamped.
        QCOMPARE(range(w->SliderFrequenza), QStringLiteral("1454000..1456000 @1455000"));
        // Back to B: its empty mode restores nothing.
        click(w->cmVFOB);
        // B's stored mode is empty, so only B's frequency is sent, and the mode display keeps
        // "USB".
        QCOMPARE(radio.take(1), QStringList{"05 01 10 10 01"});
        QCOMPARE(w->DModo->text(), QStringLiteral("USB"));
        QCOMPARE(c->memoryB().freq, 501101.0);
    }

    void vfoKeyStoresTheOtherMemory()
    {
        Radio radio;
        FT736* w = open(radio);
        QVERIFY(w);
        click(w->Accensione);
        click(w->cmLSB);
        // Drains the power-on frames and the LSB frame, so the next take sees only what the VFO
        // key sends.
        radio.take(4);
        // On A already, "VFO-A" stores the mode shown into B.
        click(w->cmVFOA);
        QCOMPARE(w->control()->memoryB().mode, QStringLiteral("LSB"));
        // Even with A already selected, the VFO-A key stores the shown LSB into B and sends A's
        // own mode, USB.
        QCOMPARE(radio.take(1), QStringList{kUSB});  // A's own mode comes back
        click(w->cmVFOB);
        // Switching to B now sends the LSB stored by the previous step.
        QCOMPARE(radio.take(1), QStringList{kLSB});
    }

    // Typed frequencies read in the plain form and in the locale's: the frame
    // sent and the slider's range after it, or the refusal.
    void typedFrequency_data()
    {
        // The locale becomes the default before the window opens, so the window parses and
        // displays with it.
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("typed");
        // An empty `frame` marks a refused entry; the row's `range` is then empty as well.
        QTest::addColumn<QString>("frame");  // empty: refused
        QTest::addColumn<QString>("range");
        const QLocale it(QLocale::Italian, QLocale::Italy), c = QLocale::c();
        auto row = [](const char* name, const QLocale& l, const char* typed, const char* frame, const char* range) {
            QTest::newRow(name) << l << QString::fromLatin1(typed) << QString::fromLatin1(frame)
                                << QString::fromLatin1(range);
        };
        row("plain", it, "144300.5", "14 43 00 50 01", "1442005..1444005 @1443005");
        // In Italian both forms are read: "144,300.5" in the plain form and "144.300,5" in the
        // form the display writes, and both give position 1443005.
        row("plain, grouped", it, "144,300.5", "14 43 00 50 01", "1442005..1444005 @1443005");
        row("as displayed", it, "144.300,5", "14 43 00 50 01", "1442005..1444005 @1443005");
        row("decimal comma", it, "144300,5", "14 43 00 50 01", "1442005..1444005 @1443005");
        row("Italian groups", it, "432.100", "43 21 00 00 01", "4320000..4322000 @4321000");
        row("plain groups", it, "432,100", "43 21 00 00 01", "4320000..4322000 @4321000");
        row("23 cm", it, "1.296.200", "C9 62 00 00 01", "12961000..12963000 @12962000");
        row("23 cm top", it, "1.299.999,9", "C9 99 99 90 01", "12998999..12999999 @12999999");
        row("6 m bottom", it, "50000", "05 00 00 00 01", "500000..501000 @500000");
        row("1.25 m module", it, "220500", "22 05 00 00 01", "2204000..2206000 @2205000");
        // In Italian the comma is the decimal sign, so "145,5" means 145.5 kHz, which lies outside
        // every band.
        row("145,5 is 145.5 kHz", it, "145,5", "", "");
        row("1300 MHz, which no 23 cm frame holds", it, "1300000", "", "");
        row("outside the bands", it, "146500", "", "");
        row("HF", it, "14025", "", "");
        // A thousands group with only two digits is not taken as grouping, and the entry is
        // refused.
        row("group of two", it, "144.30", "", "");
        row("empty", it, "", "", "");
        row("negative", it, "-145", "", "");
        row("zero", it, "0", "", "");
        row("beyond what a frame holds", it, "99999999", "", "");
        row("letters filtered out", it, "abc", "", "");
        row("C: plain", c, "144300.5", "14 43 00 50 01", "1442005..1444005 @1443005");
        row("C: grouped", c, "144,300.5", "14 43 00 50 01", "1442005..1444005 @1443005");
        // In the C locale "144.300" is read as 144.3 kHz, so it is refused; a comma there is only
        // a group separator, and "144300,5" is refused as well.
        row("C: a point is the decimal point", c, "144.300", "", "");
        row("C: decimal comma", c, "144300,5", "", "");
    }

    void typedFrequency()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, typed);
        QFETCH(QString, frame);
        QFETCH(QString, range);
        QLocale::setDefault(locale);
        Radio radio;
        FT736* w = open(radio);
        QVERIFY(w);
        click(w->Accensione);
        // Drains the three power-on frames, so later takes see only what the typed entry sends.
        radio.take(3);
        QCOMPARE(w->DFrequenza->text(), cat::frequencyText(501100, locale));
        type(w, typed);
        // The box keeps the text as typed, except that letters are filtered out, which leaves
        // "abc" empty.
        QCOMPARE(w->Frequenza->text(), typed.startsWith(u'a') ? QString() : typed);
        if (!frame.isEmpty()) {
            QCOMPARE(radio.take(1), QStringList{frame});
            // An accepted frequency leaves the status bar empty.
            QCOMPARE(w->statusBar()->currentMessage(), QString());
            QCOMPARE(this->range(w->SliderFrequenza), range);
            return;
        }
        const QString refusal =
            QStringLiteral("Frequenza non valida: kHz in 50-54, 144-146, 220-225, 430-440 o 1240-1300 MHz");
        QCOMPARE(w->statusBar()->currentMessage(), refusal);
        // The refusal must fit within the status bar's width, or part of the message would be cut
        // off.
        QVERIFY(w->statusBar()->fontMetrics().horizontalAdvance(refusal) < w->statusBar()->width());
        QCOMPARE(radio.take(), QStringList());
        // A refused entry sends nothing and leaves memory A and the display at 50.110 MHz.
        QCOMPARE(w->control()->memoryA().freq, 501100.0);
        QCOMPARE(w->DFrequenza->text(), cat::frequencyText(501100, locale));
        type(w, QStringLiteral("144300"));
        QCOMPARE(radio.take(1), QStringList{"14 43 00 00 01"});
        // The next accepted frequency clears the earlier refusal from the status bar.
        QCOMPARE(w->statusBar()->currentMessage(), QString());
    }

    void sMeter_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("bar");
        // Each row gives the radio's next reply and the bar value expected after it is read. 0x50
        // means the earlier reading was kept.
        QTest::newRow("reading") << QByteArray::fromHex("60606060F7") << 0x60;
        // A reply with four bytes, or one whose last byte is not F7, is not taken as a reading,
        // and the bar keeps 0x50.
        QTest::newRow("four bytes") << QByteArray::fromHex("60606060") << 0x50;
        QTest::newRow("not a reply") << QByteArray::fromHex("60606060F6") << 0x50;
        // With two replies waiting at once, the bar shows the first one, 0x70.
        QTest::newRow("two replies at once") << QByteArray::fromHex("70707070F760606060F7") << 0x70;
        // Readings below and above the bar show as 20 and 175, the values the rows name as the
        // bar's ends.
        QTest::newRow("below the bar") << QByteArray::fromHex("05050505F7") << 20;
        QTest::newRow("above the bar") << QByteArray::fromHex("FFFFFFFFF7") << 175;
    }

    void sMeter()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, bar);
        Radio radio;
        FT736* w = open(radio);
        QVERIFY(w);
        // The first reply gives the bar a known value, 0x50, that each row's reply can then change
        // or leave alone.
        radio.answer = QByteArray::fromHex("50505050F7");
        click(w->Accensione);
        radio.take(3);
        w->pollTick();
        QCOMPARE(radio.take(1), QStringList{kPoll});
        // The reply arrives asynchronously, so the slot waits until all five bytes are waiting
        // before the next tick reads them.
        QTRY_COMPARE(w->waitingBytes(), 5);
        radio.answer = answer;
        // A tick first reads what arrived since the previous tick and then sends a new request, so
        // each reading lags one tick behind its request.
        w->pollTick();  // reads the answer to the tick before
        QCOMPARE(w->SMeter->value(), 0x50);
        QCOMPARE(radio.take(1), QStringList{kPoll});
        QTRY_COMPARE(w->waitingBytes(), int(answer.size()));
        w->pollTick();
        QCOMPARE(w->SMeter->value(), bar);
        // The tick consumes every waiting byte, including malformed replies and a second reply, so
        // no stale bytes are left for the next read.
        QCOMPARE(w->waitingBytes(), 0);
    }

    void pollTimer()
    {
        // This slot alone runs the real 100 ms timer; `cleanup` switches it back on in any case.
        FT736::setAutoPoll(true);
        Radio radio;
        FT736* w = open(radio);
        QVERIFY(w);
        QCOMPARE(w->Timer1->interval(), 100);
        click(w->Accensione);
        // The power-on frames, then two polls of the timer.
        const QStringList frames = radio.take(5, 10000);
        QCOMPARE(frames.mid(0, 3), (QStringList{kOn, "05 01 10 00 01", kUSB}));
        QVERIFY2(frames.count(kPoll) >= 2, qPrintable(frames.join(u'|')));
        // Every frame after the three power-on frames must be a poll; no other frame is sent by
        // the timer.
        QCOMPARE(frames.count(kPoll), frames.size() - 3);
        // Timer polls also read the replies, so the default answer 0x60 reaches the bar without an
        // explicit tick.
        QTRY_COMPARE(w->SMeter->value(), 0x60);
        click(w->Accensione);
        QVERIFY(!w->Timer1->isActive());
        // Drains the CAT-off frame before checking for silence.
        radio.take(1);
        // 250 ms is more than two timer intervals, so a timer left running would show up as polls
        // here.
        QTest::qWait(250);  // no poll comes any more
        QCOMPARE(radio.take(), QStringList());
    }

    void missingPort()
    {
        // A path that does not exist stands for a port that is missing.
        settings::save(QStringLiteral("Porte"), QStringLiteral("COM1"), QStringLiteral("/nonexistent/ttyX"));
        auto* w = qobject_cast<FT736*>(ui::WindowRegistry::instance().showShared(kinds::FT736));
        QVERIFY(w);
        // The window still opens when its port cannot be opened, and it reports that in the status
        // bar instead.
        QVERIFY(!w->serial()->isOpen());
        QCOMPARE(w->statusBar()->currentMessage(),
                 QStringLiteral("Porta COM1 (/nonexistent/ttyX) non disponibile: i comandi non raggiungono la radio"));
        // Nothing waits for the port that is not there: a hundred polls take
        // a blink, where a wait of 30 ms per frame would take seconds.
        QElapsedTimer t;
        t.start();
        click(w->Accensione);
        // Each tick and key press on the missing port must return at once; the 3 s bound fails if
        // writes or reads wait on the port.
        for (int i = 0; i < 100; ++i) w->pollTick();
        click(w->cmVFOB);
        QVERIFY2(t.elapsed() < 3000, qPrintable(QString::number(t.elapsed())));
        // Without a port, the displays still follow the keys from the window's own state.
        QCOMPARE(w->DFrequenza->text(), QStringLiteral("50.110,0"));
        QCOMPARE(w->DVFO->text(), QStringLiteral("VFO-B"));
        // The radio is switched off first, because the window refuses to close while the radio is
        // on.
        click(w->Accensione);
        // The guard becomes null once the window is deleted, which proves that closing destroys
        // the window and does not merely hide it.
        QPointer<QWidget> guard(w);
        QVERIFY(w->close());
        QTRY_VERIFY(!guard);
        QVERIFY(seams.messages->shown.isEmpty());
    }

    // The panel by keyboard alone, from the power key with the radio on: Tab
    // walks the keys, Space presses one, Alt+S takes the slider by its label,
    // F2 opens the typed frequency and Tab leaves it.
    void keys_data()
    {
        // Key sequences are separated by blanks, and each is parsed by `QKeySequence`.
        QTest::addColumn<QString>("keys");   // key sequences, blank between
        QTest::addColumn<QString>("typed");  // into the typed frequency, then Tab
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<QString>("shown");  // VFO|mode|frequency ("-": hidden)
        // Each row starts from the power key with the radio on; "||-" means empty VFO and mode
        // displays and a hidden frequency display.
        QTest::newRow("power off") << "Space"
                                   << "" << QStringList{kOff} << "||-";
        QTest::newRow("USB") << "Tab Space"
                             << "" << QStringList{kUSB} << "VFO-A|USB|50.110,0";
        QTest::newRow("LSB") << "Tab Tab Space"
                             << "" << QStringList{kLSB} << "VFO-A|LSB|50.110,0";
        QTest::newRow("FM") << "Tab Tab Tab Space"
                            << "" << QStringList{kFM} << "VFO-A|FM|50.110,0";
        QTest::newRow("VFO-A") << "Tab Tab Tab Tab Space"
                               << "" << QStringList{kUSB} << "VFO-A|USB|50.110,0";
        QTest::newRow("VFO-B") << "Tab Tab Tab Tab Tab Space"
                               << "" << QStringList{kUSB} << "VFO-B|USB|50.110,0";
        // From the power key, two Shift+Tab presses reach the band key and one reaches the slider,
        // so the tab order ends with the slider after the band key.
        QTest::newRow("band key, no action") << "Shift+Tab Shift+Tab Space"
                                             << "" << QStringList{} << "VFO-A|USB|50.110,0";
        QTest::newRow("slider by Tab") << "Shift+Tab Right"
                                       << "" << QStringList{"05 01 10 10 01"} << "VFO-A|USB|50.110,1";
        // Alt+S gives the slider focus through its label; PageUp then moves it five steps, from
        // 501100 to 501105.
        QTest::newRow("slider by its label") << "Alt+S PgUp"
                                             << "" << QStringList{"05 01 10 50 01"} << "VFO-A|USB|50.110,5";
        QTest::newRow("typed frequency") << "F2"
                                         << "144.300,5" << QStringList{"14 43 00 50 01"} << "VFO-A|USB|144.300,5";
        // After power-off, F2 opens no edit box and sends nothing.
        QTest::newRow("nothing to type while off") << "Space F2"
                                                   << "" << QStringList{kOff} << "||-";
    }

    void keys()
    {
        QFETCH(QString, keys);
        QFETCH(QString, typed);
        QFETCH(QStringList, frames);
        QFETCH(QString, shown);
        Radio radio;
        FT736* w = open(radio);
        QVERIFY(w);
        click(w->Accensione);
        radio.take(3);
        // Focus is placed on the power key, so every row starts from the same point in the tab
        // order.
        w->Accensione->setFocus();
        for (const QString& k : keys.split(u' ')) {
            const QKeyCombination c = QKeySequence(k)[0];
            // Only the first key combination of each sequence is sent, to whichever widget has
            // focus at that moment, so focus moves made by earlier keys carry over.
            QTest::keyClick(QApplication::focusWidget(), c.key(), c.keyboardModifiers());
        }
        if (!typed.isEmpty()) {
            QVERIFY(w->Frequenza->isVisible() && w->Frequenza->hasFocus());
            w->Frequenza->selectAll();
            QTest::keyClicks(w->Frequenza, typed);
            // Tab leaves the box, which sends the frequency and moves focus on to the slider.
            QTest::keyClick(w->Frequenza, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), w->SliderFrequenza);
        }
        // The edit box must be closed at the end of every row.
        QVERIFY(!w->Frequenza->isVisible());
        QCOMPARE(radio.take(int(frames.size())), frames);
        const QString display = w->DVFO->text() + u'|' + w->DModo->text() + u'|' +
                                (w->DFrequenza->isVisible() ? w->DFrequenza->text() : QStringLiteral("-"));
        QCOMPARE(display, shown);
    }

    // The port goes away while the radio is polled (an unplugged adapter):
    // the window says so and shows the radio off, and can then be closed.
    void portVanishes()
    {
        // The radio is held by a pointer so that it can be destroyed halfway through the slot,
        // which closes the pty under the window.
        auto radio = std::make_unique<Radio>();
        FT736* w = open(*radio);
        QVERIFY(w);
        click(w->Accensione);
        radio->take(3);
        w->pollTick();
        QCOMPARE(radio->take(1), QStringList{kPoll});
        // The device name is copied before `reset`, because the expected message needs it after
        // the radio is gone.
        const QString device = radio->pty.slaveName;
        radio.reset();
        // Each retry ticks the poll once; the window notices the lost port through a tick and then
        // reports the radio as off.
        QTRY_VERIFY_WITH_TIMEOUT((w->pollTick(), !w->control()->isOn()), 5000);
        QCOMPARE(w->statusBar()->currentMessage(),
                 QStringLiteral("Porta COM1 (%1) non più disponibile: la radio è data per spenta").arg(device));
        QVERIFY(!w->DFrequenza->isVisible() && !w->SMeter->isVisible());
        QCOMPARE(w->DVFO->text(), QString());
        QCOMPARE(w->Accensione->toolTip(), QStringLiteral("ON"));
        QVERIFY(!w->Timer1->isActive());
        QVERIFY(!w->serial()->isOpen());
        // With the port closed, the mode key must not fail or raise a message.
        click(w->cmUSB);  // writes into nothing
        QPointer<QWidget> guard(w);
        QVERIFY(w->close());
        QTRY_VERIFY(!guard);
        QVERIFY(seams.messages->shown.isEmpty());
    }

    // The radio must be switched off first. Closed while in front the window
    // just stays; the program's shut-down stops there, the window comes to
    // the front and says why, and so does the program's message.
    void closing()
    {
        Radio radio;
        Vesk main;
        main.show();
        FT736* w = open(radio);
        QVERIFY(w);
        station();
        // A second shared window is opened, so the slot can check that a refused shut-down leaves
        // it open too.
        auto* later = ui::WindowRegistry::instance().showShared(kinds::WWConv);
        QVERIFY(later);
        click(w->Accensione);
        radio.take(3);

        test::activate(w);
        // Closing the window while the radio is on is refused, with no message in the status bar.
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        QCOMPARE(w->statusBar()->currentMessage(), QString());

        test::activate(&main);
        // Closing the main window tries to close every window; the refusal from the FT-736 window
        // stops it, and both shared windows stay open.
        QVERIFY(!main.close());
        QVERIFY(w->isVisible() && later->isVisible());
        QVERIFY(FT736Open && WWConvOpen);
        // The refusing window is brought to the front, with the reason in its status bar.
        QTRY_COMPARE(QApplication::activeWindow(), w);
        QCOMPARE(w->statusBar()->currentMessage(),
                 QStringLiteral("Spegnere prima la radio con POWER: finché è accesa la finestra resta aperta"));
        // The setting the window saves when it closes is still empty, so nothing is saved by a
        // refused close.
        QVERIFY(settings::get(QStringLiteral("FT736"), QStringLiteral("X")).isEmpty());
        QCOMPARE(radio.take(), QStringList());  // nothing sent
        // The program says which window keeps it open, and why.
        QCOMPARE(seams.messages->texts(),
                 QStringList{QStringLiteral("Vesk resta aperto: la finestra \"%1\" non si è chiusa.\nSpegnere prima la "
                                            "radio con POWER: finché è accesa la finestra resta aperta")
                                 .arg(w->windowTitle())});

        // Once the radio is off, the same shut-down closes every window except `main`, and the
        // window's setting is saved.
        click(w->Accensione);
        QCOMPARE(radio.take(1), QStringList{kOff});
        QPointer<QWidget> guard(w);
        QVERIFY(ui::WindowRegistry::instance().closeAll({&main}));
        QVERIFY(!FT736Open && !WWConvOpen);
        QVERIFY(!settings::get(QStringLiteral("FT736"), QStringLiteral("X")).isEmpty());
        QTRY_VERIFY(!guard);
    }

private:
    // Sets the user table's WWConv entry, which the WWConv window reads when `closing` opens it.
    static void station()
    {
        // The table is opened for editing, written and then updated; `setValue` is called between
        // `edit` and `update`.
        UserTable->edit();
        UserTable->setValue(QStringLiteral("TelnetWWConv"), QStringLiteral("127.0.0.1:"));
        UserTable->update();
    }
};

VESK_TEST_MAIN(TestFT736)
#include "tst_ft736.moc"
