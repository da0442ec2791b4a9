#pragma once

#include "links/ClusterEngine.h"
#include "links/ClusterPane.h"

#include <QMainWindow>
#include <QPointer>
#include <QVector>
#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QPlainTextEdit;

namespace vesk {

namespace link {
class Link;
class SerialLink;
class TcpLink;
}  // namespace link

// A terminal to a DX cluster node: the received pane, the input line, the
// menus "Comandi TNC", "Automatismi" and "Bande". The link and what differs
// between the serial and the telnet window live in the subclasses.
class ClusterWindow : public QMainWindow, protected cluster::ClusterHost {
    Q_OBJECT
public:
    ~ClusterWindow() override;

    cluster::ClusterEngine* engine() const { return engine_; }
    cluster::ClusterPane* pane() const { return pane_; }
    link::Link* link() const { return link_; }
    // The command table of the menu file.
    QStringList commands() const { return commands_; }

    QPlainTextEdit* Received;
    QLineEdit* Sended;
    QMenu *S70, *cmCM, *S54, *MB;
    QAction *cmConnect, *cmCommandMode, *cmCheckCall, *cmCheckLocator, *cmDX, *cmAutoSpelling, *cmAutoCheck;
    QVector<QAction*> CMI;    // command items, 0..10
    QVector<QAction*> Banda;  // 0 = "Tutte"

    // Sends text as it is (no line end added); nothing while the link is down.
    void send(const QString& text);
    // The DX key's command: the spot dialog, its command sent once it ends.
    void spotDialog();
    // The worked check in the worked-by-band window: call, or a locator.
    static void checkCallInHrd(const QString& call);
    static void checkLocatorInHrd(const QString& locator);

protected:
    ClusterWindow(cluster::ClusterEngine::Kind kind, const QString& caption, const QString& section, QWidget* parent);
    // Reads the menu file and fills the band menu; false when the file is
    // missing or broken (the band menu then stays unfilled).
    bool loadMenus();
    void setLink(link::Link* l);
    virtual QString lineEnd() const = 0;
    void showHint(const QString& text);

    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::optional<cluster::BandRow> lookupBand(double freq) override;
    void checkCall(const QString& call) override;
    void beep() override;

    QString section_;
    bool closeRequested_ = false;  // the node went away (maybe while a dialog was up)
    QPointer<QWidget> spot_;       // the spot dialog while it is up
    bool followEnd_ = true;        // the received pane shows its last line

private:
    void syncMarks();
    void commandItem(int i);
    void manualCheckCall();
    void manualCheckLocator();
    // Runs work under the hourglass; what it throws is reported.
    void withHourglass(const std::function<void()>& work);

    cluster::ClusterPane* pane_;
    cluster::ClusterEngine* engine_;
    link::Link* link_ = nullptr;
    QStringList commands_;
};

// "TNC": the cluster through a packet-radio TNC on a serial port.
class TNC : public ClusterWindow {
    Q_OBJECT
public:
    explicit TNC(QWidget* parent = nullptr);
    link::SerialLink* serial() const { return serial_; }
    QMenu* CMMF;
    QAction *cmMDX, *cmMAnnounce, *cmMTutto;

protected:
    QString lineEnd() const override { return QStringLiteral("\r"); }

private:
    link::SerialLink* serial_;
};

// "TNC telnet": the cluster over TCP.
class TNCtelnet : public ClusterWindow {
    Q_OBJECT
public:
    explicit TNCtelnet(QWidget* parent = nullptr);
    link::TcpLink* tcp() const { return tcp_; }

protected:
    QString lineEnd() const override { return QStringLiteral("\r\n"); }
    void closeEvent(QCloseEvent* event) override;

private:
    link::TcpLink* tcp_;
};

void registerClusterWindows();

}  // namespace vesk
