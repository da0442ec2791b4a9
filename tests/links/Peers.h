#pragma once

// The far ends the link windows talk to in tests: a local TCP server and a
// pseudo-terminal pair.

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

namespace vesk::test {

class Server : public QTcpServer {
public:
    Server()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            peer = nextPendingConnection();
            ++connections;
            connect(peer, &QTcpSocket::readyRead, this, [this] { got += peer->readAll(); });
            connect(peer, &QTcpSocket::disconnected, this, [this] { peerClosed = true; });
        });
    }
    void send(const QByteArray& bytes)
    {
        peer->write(bytes);
        peer->flush();
    }
    QPointer<QTcpSocket> peer;
    QByteArray got;
    bool peerClosed = false;
    int connections = 0;
};

// A pseudo-terminal: the window opens the slave, the test works the master.
struct Pty {
    Pty()
    {
        char name[128] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        slaveName = QString::fromLocal8Bit(name);
    }
    ~Pty()
    {
        if (master >= 0) ::close(master);
        if (slave >= 0) ::close(slave);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // Whatever the window wrote and is waiting on the master now.
    QByteArray take()
    {
        QByteArray out;
        char buf[512];
        for (ssize_t r; (r = ::read(master, buf, sizeof buf)) > 0;) out.append(buf, int(r));
        return out;
    }
    // What the window wrote, waiting up to ms for n bytes (then a little for more).
    QByteArray read(int n, int ms = 3000)
    {
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (out.size() < n && t.elapsed() < ms) {
            QCoreApplication::processEvents();
            const QByteArray got = take();
            if (got.isEmpty()) QThread::msleep(2);
            out += got;
        }
        QTest::qWait(30);
        out += take();
        return out;
    }
    void write(const QByteArray& bytes)
    {
        QCOMPARE(::write(master, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    }

    int master = -1, slave = -1;
    QString slaveName;
};

}  // namespace vesk::test
