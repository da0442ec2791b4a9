#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class QIODevice;
class QSerialPort;
class QTcpSocket;

namespace vesk::link {

// A byte link to a station device or a server. Writing while the link is not
// open does nothing. received() carries the bytes as they arrive; closed()
// tells that the far end (or a line failure) ended an open link, after the
// bytes it sent before.
//
// A peer that floods the link cannot hold the window's thread nor fill the
// memory: received() carries at most kSlice bytes at a time, one slice per
// turn of the event loop, and at most kBuffered bytes wait in the link;
// beyond them the far end waits (TCP flow control, the serial driver's
// buffer), as it does while the link is held.
class Link : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kSlice = 4 * 1024;
    static constexpr qint64 kBuffered = 256 * 1024;

    explicit Link(QObject* parent = nullptr);
    virtual bool isOpen() const = 0;
    // Bytes written (0 when not open).
    virtual qint64 write(const QByteArray& bytes) = 0;
    // Ends the link; pending bytes are given up to waitMs to leave.
    virtual void close(int waitMs = 0) = 0;
    // While held nothing more is handed on: received bytes wait, in order.
    void hold(bool on);
    bool held() const { return held_; }
    // Bytes received and not handed on yet.
    qint64 waiting() const;

signals:
    void received(const QByteArray& bytes);
    void opened();
    void closed();

protected:
    // The device whose bytes received() hands on.
    void setInput(QIODevice* device);
    // The far end went: closed() follows the bytes still waiting.
    void ended();
    // The link closes or opens anew: what waited goes.
    void forget();

private:
    void handOn();

    QIODevice* input_ = nullptr;
    QTimer next_;  // the next slice, at the next turn of the event loop
    bool held_ = false;
    bool ended_ = false;
};

// ---- serial ports ----

struct SerialSettings {
    qint32 baud = 9600;
    int dataBits = 8;
    char parity = 'N';  // N, E, O
    int stopBits = 1;   // 1 or 2
};

// The device of a port name: "COMn" reads the setting of section "Porte",
// key "COMn" when there is one, else /dev/ttyS<n-1>; a path ("/dev/...") is
// taken as it is. Empty for anything else.
QString serialDevice(const QString& portName);

class SerialLink : public Link {
    Q_OBJECT
public:
    explicit SerialLink(QObject* parent = nullptr);
    ~SerialLink() override;
    // Opens the device of portName; false (and closed) when it cannot be opened.
    bool open(const QString& portName, const SerialSettings& settings);
    bool isOpen() const override;
    qint64 write(const QByteArray& bytes) override;
    void close(int waitMs = 0) override;
    QSerialPort* port() const { return port_; }

private:
    QSerialPort* port_;
    int lastError_ = 0;
};

// ---- TCP ----

struct HostPort {
    QString host;
    quint16 port = 0;
};

// "host:port" or "host": the host is the text before the first ":", the port
// the number the text after it begins with (0 when none, or out of range);
// without ":" the port is defaultPort.
HostPort parseHostPort(const QString& text, quint16 defaultPort = 23);

class TcpLink : public Link {
    Q_OBJECT
public:
    explicit TcpLink(QObject* parent = nullptr);
    ~TcpLink() override;
    // Starts connecting; false when the address cannot even be tried (empty
    // host). A connection that cannot be made emits failed().
    bool connectTo(const HostPort& to);
    bool isOpen() const override;
    qint64 write(const QByteArray& bytes) override;
    void close(int waitMs = 0) override;

signals:
    // The connection could not be made; text says why, in Italian
    // ("Host non trovato: ...").
    void failed(const QString& text);

private:
    QTcpSocket* socket_;
    HostPort to_;
    bool closing_ = false;
    bool connecting_ = false;
};

}  // namespace vesk::link
