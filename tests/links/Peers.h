#pragma once

// The far ends the link windows talk to in tests: a local TCP server and a
// pseudo-terminal pair.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace vesk::test {

// Built with AddressSanitizer: memory freed is held back a while, so the
// resident memory tells little.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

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

// A far end on a thread of its own: it writes its lines at its own pace,
// whatever the window's thread is doing, as a server elsewhere would. It
// works a pseudo-terminal's master, or listens on a loopback port and
// writes to the one client that connects.
class Flood {
public:
    Flood() = default;
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;
    ~Flood()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (client_ >= 0) ::close(client_);
        if (listener_ >= 0) ::close(listener_);
    }

    // A loopback port to connect to; 0 when none could be had.
    quint16 listen()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
            ::listen(listener_, 1) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return 0;
        return ntohs(a.sin_port);
    }

    // Writes the lines gapMs apart, to fd or to the client of listen(); the
    // first line waits for that client.
    void start(const QList<QByteArray>& lines, int gapMs, int fd = -1)
    {
        thread_ = std::thread([this, lines, gapMs, fd] {
            int out = fd;
            if (out < 0) {
                while (!stop_ && client_ < 0) {
                    pollfd p{listener_, POLLIN, 0};
                    if (::poll(&p, 1, 50) > 0) client_ = ::accept(listener_, nullptr, nullptr);
                }
                out = client_;
            }
            for (int i = 0; i < lines.size() && !stop_; ++i) {
                if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
                writeAll(out, lines.at(i));
            }
            finishedAt_ = std::chrono::steady_clock::now().time_since_epoch().count();
            finished_ = true;
            // Then it listens to the client.
            for (char buf[512]; fd < 0 && !stop_;) {
                pollfd p{out, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0) continue;
                const ssize_t n = ::recv(out, buf, sizeof buf, 0);
                if (n <= 0) break;
                const std::lock_guard<std::mutex> lock(mutex_);
                received_.append(buf, int(n));
            }
        });
    }
    // What the client of listen() sent.
    QByteArray received() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    bool finished() const { return finished_; }
    // When the last byte went out (steady clock ticks).
    std::chrono::steady_clock::rep finishedAt() const { return finishedAt_; }

private:
    void writeAll(int fd, const QByteArray& bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size() && !stop_) {
            const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n < 0 && errno == ENOTSOCK) {
                const ssize_t w = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
                if (w > 0) done += w;
                else if (w < 0 && errno != EAGAIN) return;
            } else if (n > 0) {
                done += n;
            } else if (n < 0 && errno != EAGAIN) {
                return;
            }
            if (done < bytes.size()) {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, 50);
            }
        }
    }

    int listener_ = -1, client_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false}, finished_{false};
    std::atomic<std::chrono::steady_clock::rep> finishedAt_{0};
    mutable std::mutex mutex_;
    QByteArray received_;
};

// The window's thread watched while a peer floods it: the longest pause
// between two turns of its event loop, and the process's peak memory.
class Watch : public QObject {
public:
    Watch()
    {
        clock_.start();
        last_ = 0;
        lastCpu_ = threadCpuMs();
        startTimer(10);
        rssStart_ = peakRss_ = rssKb();
    }
    // The longest time, in ms, the event loop did not run.
    qint64 longestStall() const { return stall_; }
    // The most work, in ms of the thread's processor time, done between two
    // turns: the stall the window itself makes, whatever else the machine runs.
    qint64 longestWork() const { return work_; }
    static qint64 threadCpuMs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    }
    qint64 elapsed() const { return clock_.elapsed(); }
    // Growth of the resident memory over the watch, at its highest, in KiB.
    qint64 peakGrowthKb() const { return peakRss_ - rssStart_; }
    // The resident memory at its highest, in KiB.
    qint64 peakKb() const { return peakRss_; }
    static qint64 rssKb()
    {
        QFile f(QStringLiteral("/proc/self/status"));
        if (!f.open(QIODevice::ReadOnly)) return 0;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        return 0;
    }

protected:
    void timerEvent(QTimerEvent*) override
    {
        const qint64 now = clock_.elapsed();
        stall_ = qMax(stall_, now - last_);
        last_ = now;
        const qint64 cpu = threadCpuMs();
        work_ = qMax(work_, cpu - lastCpu_);
        peakRss_ = qMax(peakRss_, rssKb());
        lastCpu_ = threadCpuMs();  // the watch's own reading left out
    }

private:
    QElapsedTimer clock_;
    qint64 last_, stall_ = 0, lastCpu_, work_ = 0, rssStart_, peakRss_;
};

// What a flood did to the window: the longest pause of its event loop (and
// the most work done in one), the time from the peer's last byte until the
// window had caught up, the highest growth of the process's memory.
struct FloodFigures {
    qint64 stallMs = 0, workMs = 0, answerMs = -1, peakGrowthKb = 0, peakKb = 0, totalMs = 0;
    QString text() const
    {
        return QStringLiteral(
                   "longest stall %1 ms (%2 ms of work), caught up %3 ms after the last byte (%4 ms in all), "
                   "memory +%5 MiB (%6 MiB at most)")
            .arg(stallMs)
            .arg(workMs)
            .arg(answerMs)
            .arg(totalMs)
            .arg(double(peakGrowthKb) / 1024, 0, 'f', 1)
            .arg(double(peakKb) / 1024, 0, 'f', 1);
    }
};

// Runs the window's event loop while the peer writes, then until caughtUp()
// holds (answerMs stays -1 when it does not within timeoutMs); during() runs
// at every turn.
inline FloodFigures watchFlood(const Flood& peer, const std::function<bool()>& caughtUp, int timeoutMs = 60000,
                               const std::function<void()>& during = {})
{
    Watch watch;
    const auto turn = [&] {
        QTest::qWait(5);
        if (during) during();
    };
    while (!peer.finished() && watch.elapsed() < timeoutMs) turn();
    while (!caughtUp() && watch.elapsed() < timeoutMs) turn();
    FloodFigures f;
    if (caughtUp()) {
        const auto since = std::chrono::steady_clock::now().time_since_epoch().count() - peer.finishedAt();
        f.answerMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::duration(since)).count();
    }
    f.totalMs = watch.elapsed();
    QTest::qWait(20);  // one more turn for the watch
    f.stallMs = watch.longestStall();
    f.workMs = watch.longestWork();
    f.peakGrowthKb = watch.peakGrowthKb();
    f.peakKb = watch.peakKb();
    return f;
}

// The lines of a flood: VESK_FLOOD_LINES of them (default 5000).
inline int floodLines()
{
    const int n = qEnvironmentVariableIntValue("VESK_FLOOD_LINES");
    return n > 0 ? n : 5000;
}

// n lines made by line(i), each ended by CR LF, in pieces of some 64 KiB
// for the peer to write one after the other.
inline QList<QByteArray> floodOf(int n, const std::function<QByteArray(int)>& line)
{
    QList<QByteArray> pieces;
    QByteArray piece;
    for (int i = 0; i < n; ++i) {
        piece += line(i) + "\r\n";
        if (piece.size() >= 64 * 1024) pieces << std::exchange(piece, QByteArray());
    }
    if (!piece.isEmpty()) pieces << piece;
    return pieces;
}

// A line of about 220 characters: the prefix, the number and filler text.
inline QByteArray chatLine(const QByteArray& prefix, int i)
{
    QByteArray line = prefix + "message " + QByteArray::number(i) + ": ";
    while (line.size() < 220) line += "the quick brown fox jumps over the lazy dog ";
    return line.left(220);
}

// Lines of a hostile peer: n lines of `size` bytes each after the prefix,
// ended by CR LF.
inline QList<QByteArray> longLines(int n, int size, const QByteArray& prefix)
{
    QByteArray body(size, 'x');
    for (int i = 0; i < size; i += 64) body[i] = ' ';
    return QList<QByteArray>(n, prefix + body + "\r\n");
}

}  // namespace vesk::test
