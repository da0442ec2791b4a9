#include "links/FT736.h"

#include "common/Routines.h"
#include "common/WindowKinds.h"
#include "platform/link/Link.h"
#include "platform/ui/Guard.h"
#include "platform/ui/WindowRegistry.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QSerialPort>
#include <QSlider>
#include <QStatusBar>
#include <QStyleOptionFocusRect>
#include <QTimer>

namespace vesk {

namespace {

bool autoPoll = true;
constexpr int kInputBuffer = 1024;
const QString kBands = QStringLiteral("50-54, 144-146, 220-225, 430-440 o 1240-1300 MHz");

// The front panel, in pixels.
const QSize kPanel(624, 200);
const QRect kDisplay(100, 20, 320, 104);
const QRect kVfo(112, 26, 100, 20), kMode(316, 26, 92, 20), kFreq(112, 48, 256, 38), kKhz(370, 60, 40, 20);
const QRect kBar(132, 104, 276, 10), kSlider(100, 140, 320, 22), kSliderLabel(100, 164, 120, 18);
const QPoint kDial(532, 150);
constexpr int kDialRadius = 38;

struct Key {
    const char* name;
    const char* caption;  // on the picture
    const char* tip;
    QRect r;
};
const Key kKeys[] = {
    {"Accensione", "POWER", "ON", {18, 128, 66, 30}}, {"cmUSB", "USB", "USB", {436, 24, 54, 28}},
    {"cmLSB", "LSB", "LSB", {498, 24, 54, 28}},       {"cmFM", "FM", "FM", {560, 24, 54, 28}},
    {"cmVFOA", "VFO-A", "VFO-A", {436, 64, 54, 28}},  {"cmVFOB", "VFO-B", "VFO-B", {498, 64, 54, 28}},
    {"cmBand", "BAND", "Banda", {560, 64, 54, 28}},
};

// The picture of the radio under the controls.
class Panel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), QColor(40, 40, 42));
        const QRectF body(QPointF(2, 2), QSizeF(kPanel) - QSizeF(4, 4));
        QLinearGradient face(body.topLeft(), body.bottomLeft());
        face.setColorAt(0, QColor(78, 80, 84));
        face.setColorAt(1, QColor(46, 47, 50));
        p.setPen(QPen(QColor(20, 20, 22), 2));
        p.setBrush(face);
        p.drawRoundedRect(body, 8, 8);

        QFont f = font();
        f.setBold(true);
        f.setPixelSize(15);
        p.setFont(f);
        p.setPen(QColor(230, 230, 230));
        p.drawText(QRect(16, 18, 80, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("YAESU"));
        f.setPixelSize(13);
        p.setFont(f);
        p.drawText(QRect(16, 40, 80, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("FT-736R"));
        f.setBold(false);
        f.setPixelSize(8);
        p.setFont(f);
        p.setPen(QColor(170, 170, 170));
        p.drawText(QRect(16, 58, 80, 24), Qt::AlignLeft | Qt::TextWordWrap, QStringLiteral("ALL MODE TRANSCEIVER"));

        // Display window.
        p.setPen(QPen(QColor(15, 15, 15), 3));
        p.setBrush(QColor(24, 36, 28));
        p.drawRoundedRect(kDisplay, 4, 4);
        f.setPixelSize(9);
        p.setFont(f);
        p.setPen(QColor(120, 170, 130));
        p.drawText(QRect(kDisplay.left() + 10, kBar.top() - 2, 20, 14), Qt::AlignCenter, QStringLiteral("S"));
        const QStringList scale{"1", "3", "5", "7", "9", "+20", "+40", "+60"};
        for (int i = 0; i < scale.size(); ++i) {
            const int x = kBar.left() + i * kBar.width() / (int(scale.size()) - 1);
            p.drawText(QRect(x - 12, kBar.top() - 14, 24, 12), Qt::AlignCenter, scale.at(i));
        }

        // Keys.
        for (const Key& k : kKeys) {
            QLinearGradient g(k.r.topLeft(), k.r.bottomLeft());
            g.setColorAt(0, QColor(105, 107, 112));
            g.setColorAt(1, QColor(62, 63, 67));
            p.setPen(QPen(QColor(18, 18, 20), 1.5));
            p.setBrush(g);
            p.drawRoundedRect(QRectF(k.r).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            p.setPen(QColor(240, 240, 240));
            p.drawText(k.r, Qt::AlignCenter, QString::fromLatin1(k.caption));
        }

        // Main dial.
        QRadialGradient knob(kDial - QPoint(10, 12), kDialRadius * 1.6);
        knob.setColorAt(0, QColor(120, 122, 126));
        knob.setColorAt(1, QColor(30, 30, 32));
        p.setPen(QPen(QColor(12, 12, 12), 2));
        p.setBrush(knob);
        p.drawEllipse(kDial, kDialRadius, kDialRadius);
        p.setBrush(QColor(25, 25, 27));
        p.drawEllipse(kDial + QPoint(14, -16), 6, 6);
        p.setPen(QColor(170, 170, 170));
        p.drawText(QRect(kDial.x() - 50, kDial.y() + kDialRadius + 1, 100, 10), Qt::AlignCenter,
                   QStringLiteral("MAIN DIAL"));
    }
};

QLabel* displayLabel(QWidget* parent, const char* name, const QRect& r, int pixelSize, Qt::Alignment align)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(r);
    l->setAlignment(align);
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setBold(true);
    f.setPixelSize(pixelSize);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: rgb(150, 255, 170); background: transparent;"));
    return l;
}

}  // namespace

void ClickArea::paintEvent(QPaintEvent*)
{
    if (!hasFocus()) return;
    QPainter p(this);
    QStyleOptionFocusRect o;
    o.initFrom(this);
    o.rect = rect().adjusted(1, 1, -1, -1);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &p, this);
}

void FT736::setAutoPoll(bool on) { autoPoll = on; }

FT736::FT736(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FT736"));
    setWindowTitle(QStringLiteral("FT-736R"));
    serial_ = new link::SerialLink(this);
    control_ = new cat::RadioControl([this](const QByteArray& frame) { serial_->write(frame); }, this);

    auto* panel = new Panel(this);
    panel->setMinimumSize(kPanel);
    setCentralWidget(panel);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    resize(kPanel.width(), kPanel.height() + statusBar()->sizeHint().height());

    ClickArea** areas[] = {&Accensione, &cmUSB, &cmLSB, &cmFM, &cmVFOA, &cmVFOB, &cmBand};
    for (int i = 0; i < 7; ++i) {
        auto* a = new ClickArea(panel);
        a->setObjectName(QString::fromLatin1(kKeys[i].name));
        a->setGeometry(kKeys[i].r);
        a->setToolTip(QString::fromLatin1(kKeys[i].tip));
        a->setAccessibleName(i == 0 ? QStringLiteral("Accensione") : QString::fromLatin1(kKeys[i].tip));
        a->setFocusPolicy(Qt::StrongFocus);
        *areas[i] = a;
    }
    // Every key writes to the port.
    ui::connectGuarded(Accensione, &QAbstractButton::clicked, control_, [this] { control_->power(); });
    ui::connectGuarded(cmUSB, &QAbstractButton::clicked, this, [this] { control_->mode(cat::Mode::USB); });
    ui::connectGuarded(cmLSB, &QAbstractButton::clicked, this, [this] { control_->mode(cat::Mode::LSB); });
    ui::connectGuarded(cmFM, &QAbstractButton::clicked, this, [this] { control_->mode(cat::Mode::FM); });
    ui::connectGuarded(cmVFOA, &QAbstractButton::clicked, control_, [this] { control_->vfoA(); });
    ui::connectGuarded(cmVFOB, &QAbstractButton::clicked, control_, [this] { control_->vfoB(); });

    DVFO = displayLabel(panel, "DVFO", kVfo, 15, Qt::AlignLeft | Qt::AlignVCenter);
    DModo = displayLabel(panel, "DModo", kMode, 15, Qt::AlignRight | Qt::AlignVCenter);
    DFrequenza = displayLabel(panel, "DFrequenza", kFreq, 30, Qt::AlignRight | Qt::AlignVCenter);
    DFrequenza->setToolTip(QStringLiteral("Doppio clic o F2 per scrivere la frequenza"));
    DFrequenza->installEventFilter(this);
    Frequenza = new QLineEdit(panel);
    Frequenza->setObjectName(QStringLiteral("Frequenza"));
    Frequenza->setGeometry(kFreq);
    Frequenza->setAlignment(Qt::AlignRight);
    Frequenza->setFont(DFrequenza->font());
    Frequenza->hide();
    Frequenza->setToolTip(QStringLiteral("kHz, come %1 o 144300.5, in %2; Tab per sintonizzare")
                              .arg(cat::frequencyText(1443005), kBands));
    InstallNumericKey(Frequenza);
    Frequenza->installEventFilter(this);
    LabelKhz = displayLabel(panel, "LabelKhz", kKhz, 12, Qt::AlignLeft | Qt::AlignVCenter);
    LabelKhz->setText(QStringLiteral("kHz"));
    LabelKhz->setBuddy(Frequenza);

    SMeter = new QProgressBar(panel);
    SMeter->setObjectName(QStringLiteral("SMeter"));
    SMeter->setAccessibleName(QStringLiteral("S-meter"));
    SMeter->setGeometry(kBar);
    SMeter->setRange(cat::RadioControl::kBarMin, cat::RadioControl::kBarMax);
    SMeter->setTextVisible(false);
    SMeter->setStyleSheet(
        QStringLiteral("QProgressBar { border: 1px solid rgb(60, 90, 66); background: rgb(24, 36, 28); }"
                       "QProgressBar::chunk { background: rgb(150, 255, 170); }"));

    SliderFrequenza = new QSlider(Qt::Horizontal, panel);
    SliderFrequenza->setObjectName(QStringLiteral("SliderFrequenza"));
    SliderFrequenza->setGeometry(kSlider);
    SliderFrequenza->setSingleStep(1);
    SliderFrequenza->setPageStep(5);
    SliderFrequenza->setTracking(true);
    SliderFrequenza->installEventFilter(this);
    SliderFrequenza->setToolTip(
        QStringLiteral("Sintonia a passi di 100 Hz (frecce, PagSu, PagGiù); F2 per scrivere la frequenza"));
    auto* tuning = new QLabel(QStringLiteral("&Sintonia (100 Hz)"), panel);
    tuning->setGeometry(kSliderLabel);
    tuning->setStyleSheet(QStringLiteral("color: rgb(200, 200, 200); background: transparent;"));
    tuning->setBuddy(SliderFrequenza);

    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    ui::connectGuarded(Timer1, &QTimer::timeout, this, [this] {
        if (autoPoll) pollTick();
    });

    // The radio's bytes wait for the next tick, as in the port's input buffer.
    ui::connectGuarded(serial_, &link::Link::received, this,
                       [this](const QByteArray& bytes) { waiting_ += bytes.left(kInputBuffer - waiting_.size()); });
    auto* typeKey = new QAction(this);
    typeKey->setShortcut(Qt::Key_F2);
    addAction(typeKey);
    ui::connectGuarded(typeKey, &QAction::triggered, this, [this] { startTyping(); });
    connect(control_, &cat::RadioControl::changed, this, &FT736::sync);
    // A port that vanishes (an unplugged adapter) leaves no radio to drive.
    ui::connectGuarded(serial_, &link::Link::closed, this, [this] {
        control_->linkLost();
        notice(QStringLiteral("Porta %1 non più disponibile: la radio è data per spenta").arg(portText()));
    });
    sync();
    // Connected after the first position is set: loading tunes nothing.
    ui::connectGuarded(SliderFrequenza, &QSlider::valueChanged, control_,
                       [this](int position) { control_->sliderMoved(position); });

    LoadWindowPos(this, QStringLiteral("FT736"));
    link::SerialSettings s;
    s.baud = 4800;
    s.stopBits = 2;
    if (serial_->open(QStringLiteral("COM1"), s)) serial_->port()->setReadBufferSize(kInputBuffer);
    else notice(QStringLiteral("Porta %1 non disponibile: i comandi non raggiungono la radio").arg(portText()));
}

void FT736::notice(const QString& text) { statusBar()->showMessage(text); }

QString FT736::portText() const
{
    const QString device = link::serialDevice(QStringLiteral("COM1"));
    return QStringLiteral("COM1 (%1)").arg(device.isEmpty() ? QStringLiteral("?") : device);
}

void FT736::sync()
{
    const bool on = control_->isOn();
    Accensione->setToolTip(on ? QStringLiteral("OFF") : QStringLiteral("ON"));
    DVFO->setText(control_->vfoText());
    DModo->setText(control_->modeText());
    DFrequenza->setText(control_->frequencyText());
    DFrequenza->setVisible(on);
    LabelKhz->setVisible(on);
    SMeter->setValue(control_->sMeter());
    SMeter->setVisible(on);
    {
        const QSignalBlocker block(SliderFrequenza);
        SliderFrequenza->setRange(control_->sliderMin(), control_->sliderMax());
        SliderFrequenza->setValue(control_->sliderPos());
    }
    if (on && !Timer1->isActive()) Timer1->start();
    else if (!on) Timer1->stop();
}

void FT736::pollTick()
{
    if (!control_->isOn()) return;
    control_->pollRequest();
    if (waiting_.isEmpty()) return;
    const QByteArray bytes = waiting_;
    waiting_.clear();
    control_->pollReply(bytes);
}

// The typed-frequency box over the display, which shows only while the radio is on.
void FT736::startTyping()
{
    if (!DFrequenza->isVisible()) return;
    Frequenza->show();
    Frequenza->raise();
    Frequenza->setFocus();
}

void FT736::typingDone()
{
    if (typing_) return;
    typing_ = true;
    Frequenza->hide();
    ui::guarded([this] {
        if (!control_->typed(Frequenza->text())) notice(QStringLiteral("Frequenza non valida: kHz in ") + kBands);
        else statusBar()->clearMessage();
    });
    typing_ = false;
}

bool FT736::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DFrequenza && event->type() == QEvent::MouseButtonDblClick) {
        startTyping();
        return true;
    }
    if (watched == Frequenza) {
        if (event->type() == QEvent::FocusOut && Frequenza->isVisible()) {
            typingDone();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
        }
    }
    if (watched == SliderFrequenza && event->type() == QEvent::FocusIn)
        ui::guarded([this] { control_->sliderFocused(); });
    return QMainWindow::eventFilter(watched, event);
}

void FT736::closeEvent(QCloseEvent* event)
{
    // The operator switches the radio off first. Closed while in front the
    // window just stays; when another window's close (the program's end) is
    // held up by it, it comes to the front and says why.
    if (control_->isOn()) {
        const QString why =
            QStringLiteral("Spegnere prima la radio con POWER: finché è accesa la finestra resta aperta");
        ui::WindowRegistry::refuseClose(event, this, why);
        if (!isActiveWindow()) {
            if (isMinimized()) showNormal();
            raise();
            activateWindow();
            notice(why);
        }
        return;
    }
    Timer1->stop();
    ui::guarded([this] {
        serial_->close(100);
        SaveWindowPos(this, QStringLiteral("FT736"));
    });
    event->accept();
}

void registerFT736()
{
    ui::WindowRegistry::instance().registerKind(kinds::FT736, [] { return new FT736; });
}

}  // namespace vesk
