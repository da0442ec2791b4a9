#pragma once

#include <QDialog>

class QStatusBar;
class QTableWidget;

namespace vesk {

namespace ui {
class StatusHints;
}

// The contest picker: every contest header in a grid, row 0 the field names.
// A click on a data row puts its number (" 2") in the "Tag" property and
// hides the dialog; the caller reads the row's date and band and closes it.
class ContestSearch : public QDialog {
    Q_OBJECT
public:
    explicit ContestSearch(QWidget* parent = nullptr);

    QString cellText(int row, int column) const;
    // A click on a grid row.
    void pickRow(int row);

    QTableWidget* Spread1;
    QStatusBar* StatusBar1;
    ui::StatusHints* hints;

    // Escape closes the window, as its close box does.
    void reject() override { close(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void fill();
};

void registerContestSearch();

}  // namespace vesk
