#include "platform/link/Link.h"

#include "platform/diag/Diagnostics.h"
#include "platform/settings/Settings.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSerialPort>
#include <QTcpSocket>

namespace vesk::link {

Link::Link(QObject* parent) : QObject(parent)
{
    next_.setSingleShot(true);
    next_.setInterval(0);
    connect(&next_, &QTimer::timeout, this, &Link::handOn);
}

void Link::setInput(QIODevice* device)
{
    input_ = device;
    connect(device, &QIODevice::readyRead, this, [this] {
        if (!held_) next_.start();
    });
}

qint64 Link::waiting() const { return input_ && input_->isOpen() ? input_->bytesAvailable() : 0; }

void Link::hold(bool on)
{
    held_ = on;
    if (!on && (waiting() > 0 || ended_)) next_.start();
}

void Link::ended()
{
    ended_ = true;
    if (!held_) next_.start();
}

void Link::forget()
{
    next_.stop();
    ended_ = false;
}

void Link::handOn()
{
    if (held_) return;
    const QByteArray bytes = waiting() > 0 ? input_->read(kSlice) : QByteArray();
    if (!bytes.isEmpty()) {
        const QPointer<Link> alive(this);
        emit received(bytes);
        if (!alive) return;
    }
    if (waiting() > 0) {
        if (!held_) next_.start();
    } else if (ended_) {
        ended_ = false;
        emit closed();
    }
}

// ---- serial ----

QString serialDevice(const QString& portName)
{
    const QString name = portName.trimmed();
    if (name.startsWith(u'/')) return name;
    if (!name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) return QString();
    bool ok = false;
    const int n = name.mid(3).toInt(&ok);
    if (!ok || n < 1 || n > 256) return QString();
    const QString key = QStringLiteral("COM") + QString::number(n);
    const QString set = settings::get(QStringLiteral("Porte"), key).trimmed();
    return set.isEmpty() ? QStringLiteral("/dev/ttyS") + QString::number(n - 1) : set;
}

SerialLink::SerialLink(QObject* parent) : Link(parent), port_(new QSerialPort(this))
{
    port_->setReadBufferSize(kBuffered);
    setInput(port_);
    connect(port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (e == QSerialPort::NoError) return;
        // A failing line repeats its error at every read: said once.
        if (e != lastError_) qCInfo(lcLinks) << "serial port" << port_->portName() << e << port_->errorString();
        lastError_ = e;
        // The device is gone, and what it sent last with it.
        if (e == QSerialPort::ResourceError && port_->isOpen()) {
            port_->close();
            emit closed();
        }
    });
}

SerialLink::~SerialLink() { port_->close(); }

bool SerialLink::open(const QString& portName, const SerialSettings& s)
{
    close();
    const QString device = serialDevice(portName);
    if (device.isEmpty() || s.baud <= 0) {
        qCInfo(lcLinks) << "no serial device for" << portName;
        return false;
    }
    lastError_ = 0;
    port_->setPortName(device);
    port_->setBaudRate(s.baud);
    port_->setDataBits(static_cast<QSerialPort::DataBits>(qBound(5, s.dataBits, 8)));
    port_->setParity(s.parity == 'E'   ? QSerialPort::EvenParity
                     : s.parity == 'O' ? QSerialPort::OddParity
                                       : QSerialPort::NoParity);
    port_->setStopBits(s.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!port_->open(QIODevice::ReadWrite)) {
        qCInfo(lcLinks) << "serial port not opened:" << device << port_->errorString();
        return false;
    }
    // A TNC listens only with DTR up.
    port_->setDataTerminalReady(true);
    emit opened();
    return true;
}

bool SerialLink::isOpen() const { return port_->isOpen(); }

qint64 SerialLink::write(const QByteArray& bytes)
{
    if (!port_->isOpen() || bytes.isEmpty()) return 0;
    return port_->write(bytes);
}

void SerialLink::close(int waitMs)
{
    forget();
    if (!port_->isOpen()) return;
    if (waitMs > 0 && port_->bytesToWrite() > 0) port_->waitForBytesWritten(waitMs);
    port_->close();
}

// ---- TCP ----

HostPort parseHostPort(const QString& text, quint16 defaultPort)
{
    HostPort hp;
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0) {
        hp.host = text.trimmed();
        hp.port = defaultPort;
        return hp;
    }
    hp.host = text.left(colon).trimmed();
    const QString rest = text.mid(colon + 1);
    qsizetype i = 0;
    while (i < rest.size() && rest.at(i) == u' ') ++i;
    quint32 port = 0;
    for (; i < rest.size() && rest.at(i).isDigit() && rest.at(i).unicode() < 0x80; ++i) {
        port = port * 10 + quint32(rest.at(i).unicode() - '0');
        if (port > 65535) return {hp.host, 0};
    }
    hp.port = quint16(port);
    return hp;
}

TcpLink::TcpLink(QObject* parent) : Link(parent), socket_(new QTcpSocket(this))
{
    socket_->setReadBufferSize(kBuffered);
    setInput(socket_);
    connect(socket_, &QTcpSocket::connected, this, [this] {
        connecting_ = false;
        emit opened();
    });
    connect(socket_, &QTcpSocket::disconnected, this, [this] {
        if (!closing_) ended();
    });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        qCInfo(lcLinks) << "socket" << socket_->peerName() << socket_->peerPort() << e << socket_->errorString();
        if (!connecting_) return;
        connecting_ = false;
        const QString where = to_.host + u':' + QString::number(to_.port);
        if (e == QAbstractSocket::HostNotFoundError) emit failed(QStringLiteral("Host non trovato: ") + to_.host);
        else if (e == QAbstractSocket::ConnectionRefusedError)
            emit failed(QStringLiteral("Collegamento rifiutato da ") + where);
        else emit failed(QStringLiteral("Collegamento con %1 non riuscito").arg(where));
    });
}

TcpLink::~TcpLink()
{
    closing_ = true;
    socket_->abort();
}

bool TcpLink::connectTo(const HostPort& to)
{
    if (to.host.isEmpty()) return false;
    closing_ = false;
    connecting_ = false;
    socket_->abort();
    forget();
    to_ = to;
    connecting_ = true;
    socket_->connectToHost(to.host, to.port);
    return true;
}

bool TcpLink::isOpen() const { return socket_->state() == QAbstractSocket::ConnectedState; }

qint64 TcpLink::write(const QByteArray& bytes)
{
    if (!isOpen() || bytes.isEmpty()) return 0;
    return socket_->write(bytes);
}

void TcpLink::close(int waitMs)
{
    forget();
    closing_ = true;
    connecting_ = false;
    if (isOpen()) {
        QElapsedTimer t;
        t.start();
        while (socket_->bytesToWrite() > 0 && t.elapsed() < waitMs)
            if (!socket_->waitForBytesWritten(int(waitMs - t.elapsed()))) break;
        socket_->disconnectFromHost();
        if (socket_->state() != QAbstractSocket::UnconnectedState && waitMs > 0)
            socket_->waitForDisconnected(qMax(1, int(waitMs - t.elapsed())));
    }
    socket_->abort();
}

}  // namespace vesk::link
