#pragma once

#include "common/WorkedGrid.h"
#include "stats/worked/WorkedLogic.h"

#include <QMainWindow>
#include <optional>
#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QStatusBar;
class QToolButton;

namespace vesk {

namespace ui {
class GridWidget;
class RepaintPacer;
class StatusHints;
class TriggerBox;
}  // namespace ui

// The frame both worked grids share: seven entity rows against one column
// per band or mode, the incremental search, the bearing line, the country
// map request and the double click that lists a cell's QSOs.
class WorkedGridBase : public QMainWindow, public WorkedGrid {
    Q_OBJECT
public:
    ~WorkedGridBase() override;

    // Searches what CallQso and Locator hold now. A search asked for while
    // one runs (the map request lets events through) runs after it.
    void cmSearch_Click() override;
    void setCall(const QString& call) override;
    void setLocator(const QString& locator) override;
    void autoSearch(const QString& text) override;
    // Lists the QSOs of a cell in the log window.
    void gridDoubleClick(int row, int col);

    // The controls of the form.
    struct Controls {
        QLineEdit* CallQso;
        QLineEdit* Locator;
        QCheckBox* Mappa;
        QToolButton* cmSearch;
        QLabel* Coordinate;
        ui::GridWidget* Grid1;
        QStatusBar* StatusBar1;
        QFrame* SSPanel1;
    };

    QString SearchedCall, SearchedLocator;
    worked::CallEntities Found;
    ui::TriggerBox* AutoSearch = nullptr;

    QString cellText(int row, int col) const;
    int columnCount() const;
    const worked::WorkedCounter& counter() const { return counter_; }

protected:
    WorkedGridBase(const QString& section, QWidget* parent = nullptr);
    // Brings the window to the front, restored when minimised; with
    // takeKeyboard false the window that has the keyboard keeps it.
    void comeForward(bool takeKeyboard);
    // Wires the form's controls; the window's constructor calls it after setupUi.
    void attach(const Controls& controls, const QString& gridHint);

    // The cell of a row's key under a column header.
    virtual worked::Cell cellFor(worked::Row row, const QString& key, const QString& header) = 0;
    // The show-QSOs statement of a row's key under a column header.
    virtual QString showQsosFor(worked::Row row, const QString& key, const QString& header) const = 0;

    // Grid building: the header cell of a column (bold), the corner, widths.
    void setHeader(int col, const QString& text, Qt::Alignment align, int width);
    void setCorner(const QString& text);
    void forgetSearch();
    // Sized to the grid, then the kept placement; once the columns are built.
    void restorePlacement();

    void closeEvent(QCloseEvent* event) override;

    worked::WorkedCounter counter_;
    Controls c_{};

private:
    void search();
    // The grid's texts are staged during a search and written at its end.
    void stage(int row, int col, const QString& text);
    void flushStaged();
    void clearRow(int row);
    void setLabel(int row, const QString& text);
    void countRow(worked::Row row, const QString& key);

    QString section_;
    ui::StatusHints* hints_ = nullptr;
    ui::RepaintPacer* pacer_ = nullptr;
    bool searching_ = false;
    bool asked_ = false;  // a search the cluster asked for: it comes forward itself
    bool pending_ = false;
    std::vector<std::optional<QString>> staged_;
};

}  // namespace vesk
