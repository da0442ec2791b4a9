#pragma once

#include <memory>

#include "platform/ui/StatusHints.h"

#include <QWidget>

namespace Ui {
class Help;
}

namespace vesk {

// The note picker: choose a type, then double click a note; the note comes
// back in PickedNoteText in square brackets. Callers set PickedNoteText to ""
// and show the shared window modal.
class Help : public QWidget {
    Q_OBJECT
public:
    explicit Help(QWidget* parent = nullptr);
    ~Help() override;

    std::unique_ptr<Ui::Help> ui;
    ui::StatusHints* hints;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LBTipoNote_Click();
    void LBNote_DblClick();
};

}  // namespace vesk
