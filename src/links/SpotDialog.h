#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace vesk {

// "DX announcement": composes the spot command a cluster window sends. tag()
// is the command, "CANCEL", or "" when the dialog was closed from its frame.
class SpotDialog : public QDialog {
    Q_OBJECT
public:
    explicit SpotDialog(QWidget* parent = nullptr);
    QString tag() const { return tag_; }

    QLineEdit *Frequenza, *CallQso, *Note;
    QPushButton *cmInvia, *cmCancel;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void invia();
    QString tag_;
};

// What a spot dialog is known by while it runs modally: one runs at a time,
// whichever cluster window asked for it.
inline const QString kSpotDialog = QStringLiteral("SpotDialog");

// The command "Invia" composes; empty when the call or the frequency is blank.
QString spotCommand(const QString& frequenza, const QString& call, const QString& note);

}  // namespace vesk
