#pragma once

#include <QPoint>
#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace vesk {

namespace ui {
class StatusHints;
}

// Where a window dragged by a panel goes: the pointer keeps its spot on the
// panel (positions of the pointer within the panel).
QPoint dragTarget(const QPoint& windowPos, const QPoint& pressedAt, const QPoint& pointerAt);

// The duplicate check: is a call already in the contest of the list that
// showed the window last? No title bar; dragged by its panel.
class CheckCallContest : public QWidget {
    Q_OBJECT
public:
    explicit CheckCallContest(QWidget* parent = nullptr);

    // The contest to check, from the hand-over.
    void takeContest();
    QString contestDate() const { return date_; }
    QString contestBanda() const { return band_; }
    void Check();

    QLineEdit* CallContest;
    QPushButton *cmCheck, *cmOk, *cmCancel;
    QLabel* Status;
    QFrame* Panel3D1;
    QStatusBar* StatusBar1;
    ui::StatusHints* hints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QString date_, band_;
    bool dragging_ = false;
    QPoint pressedAt_;
};

void registerCheckCallContest();

}  // namespace vesk
