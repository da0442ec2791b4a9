#pragma once

#include <memory>

#include "log/QsoGrid.h"

#include <QPointer>
#include <QWidget>

namespace Ui {
class OldQsoForm;
}

namespace vesk {

// The earlier QSOs of what the log window is typing: a read-only grid fed by
// the log window. Selecting a row asks the log window to show that QSO.
class PreviousQsoWindow : public QWidget {
    Q_OBJECT
public:
    ~PreviousQsoWindow() override;

    std::unique_ptr<Ui::OldQsoForm> ui;
    QsoGridModel* DataLog;

protected:
    struct Kind {
        QString caption;
        QString section;  // placement
        QPointer<QWidget>* window;
    };
    PreviousQsoWindow(const Kind& kind, QWidget* parent);
    void closeEvent(QCloseEvent* event) override;

private:
    void rowSelected();

    Kind kind_;
};

// Every QSO with the call being typed.
class OldQsoForm : public PreviousQsoWindow {
    Q_OBJECT
public:
    explicit OldQsoForm(QWidget* parent = nullptr);
};

// The QSOs in the square being typed, on the log window's band.
class OldQsoLocator : public PreviousQsoWindow {
    Q_OBJECT
public:
    explicit OldQsoLocator(QWidget* parent = nullptr);
};

}  // namespace vesk
