#pragma once

#include "links/ClusterPane.h"
#include "links/Convers.h"

#include <QMainWindow>
#include <QVector>

class QAction;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTimer;

namespace vesk {

namespace link {
class TcpLink;
}

// "WWConv (telnet)": a client of a convers chat server. The channel pane
// shows the channel and everything sent; the personal pane the messages
// sent to the operator alone.
class WWConv : public QMainWindow {
    Q_OBJECT
public:
    explicit WWConv(QWidget* parent = nullptr);
    ~WWConv() override;

    // Sends text as it is (no line end added) and shows it in the channel
    // pane; while not connected it says so in the status bar instead.
    void send(const QString& text);

    link::TcpLink* tcp() const { return tcp_; }
    cluster::ClusterPane* channel() const { return channel_; }
    cluster::ClusterPane* personal() const { return personal_; }
    QStringList commands() const { return commands_; }
    // The panes and the input line, in twips.
    const convers::Layout& paneLayout() const { return layout_; }
    // A line without its line feed (a prompt) shows after this pause.
    static constexpr int kPartialMs = 300;
    // The personal pane keeps about this many characters, as the channel pane
    // keeps its own: room for a long day's messages, and no more for a peer
    // to fill.
    static constexpr int kPersonalLimit = 200000;
    // Shows the line received so far; the rest follows it when it comes.
    void showPartialLine();

    QPlainTextEdit *Received, *ReceivedPersonal;
    QLineEdit* Sended;
    QMenu *cmCM, *CMO;
    QAction* cmMessaggiPersonali;
    QVector<QAction*> CMI;  // command items, 0..10

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadMenu();
    void commandItem(int i);
    void receive(const QByteArray& bytes);
    void show(const convers::Line& l, bool complete);
    void settle(bool channel, bool personal);
    void relayout();
    void applyLayout();

    cluster::ClusterPane *channel_, *personal_;
    link::TcpLink* tcp_;
    QWidget* surface_;
    QWidget* inputRow_;
    QStringList commands_;
    convers::LineSplitter lines_;
    QTimer* partialTimer_;
    // The pane and the number of characters of the pending line already shown.
    cluster::ClusterPane* shownPane_ = nullptr;
    int shownChars_ = 0;
    int shownEnd_ = 0;  // the pane's length after the last part shown
    convers::Layout layout_;
    int lastY_ = 0;
};

void registerWWConv();

}  // namespace vesk
