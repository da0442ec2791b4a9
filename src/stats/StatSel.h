#pragma once

#include <memory>

#include "platform/ui/StatusHints.h"
#include "stats/Selection.h"

#include <QWidget>

class QListWidget;
class QMenu;

namespace Ui {
class StatSel;
}

namespace vesk {

namespace kinds {
inline const QString StatSel = QStringLiteral("StatSel");
}

// What the statistics selection hands back when it closes.
struct StatSelResult {
    QString selection = stats::kCancel;  // "Cancel", "" or "WHERE ..."
    int listAll = 0;                     // "Elenca tutto" ticked
    bool vertical = false;               // "Stampa verticale" down
};

// The statistics selection dialog. The caller writes the kind into Tag
// before showing it; closing it writes the result into the caller's
// StatSelResult ("Cancel" unless confirmed).
class StatSel : public QWidget {
    Q_OBJECT
public:
    explicit StatSel(QWidget* parent = nullptr);
    ~StatSel() override;

    std::unique_ptr<Ui::StatSel> ui;
    ui::StatusHints* hints;
    QMenu* popup;
    QString Tag;

    void handTo(StatSelResult* result) { result_ = result; }
    // Runs the procedure of a toolbar key, as a click on it does.
    void buttonClick(const QString& key);
    // The fields as they stand.
    stats::SelectionInput fields() const;
    // Opens the lists' pop-up menu for list at pos (in its coordinates).
    void showPopup(QListWidget* list, const QPoint& pos);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void activate();
    void BuildSelection();
    void CancelSelection();
    void countryLeft();
    void noteDblClick();
    void selectAll(bool select);

    StatSelResult* result_ = nullptr;
    QString selection_ = stats::kCancel;
    QListWidget* popupList_ = nullptr;
    bool activated_ = false;
};

// Loads StatSel, writes the kind, shows it modal (with the orientation keys
// for the print menu) and hands back what it chose.
StatSelResult runStatSel(const QString& kind, bool showOrientation = false);

// Registers kind StatSel.
void registerStatSel();

}  // namespace vesk
