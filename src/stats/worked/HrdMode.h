#pragma once

#include "stats/worked/WorkedGridBase.h"

#include <QList>
#include <memory>

class QAction;
class QMenu;

namespace Ui {
class HrdMode;
}

namespace vesk {

// Worked by Mode: one column per mode in use, a band filter. The modes in
// use are chosen in the "Modi" pop-up menu of the grid.
class HrdMode : public WorkedGridBase {
    Q_OBJECT
public:
    explicit HrdMode(QWidget* parent = nullptr);
    ~HrdMode() override;

    std::unique_ptr<Ui::HrdMode> ui;
    QMenu* cmModi = nullptr;
    QList<QAction*> Modon;

    // Builds the mode columns; with menu true also the menu items and their marks.
    void FormattoGrid(bool menu);
    // A choice in Banda: kept in the settings, everything counted again.
    void Banda_Click();
    // A choice of a menu item (already toggled by the menu).
    void Modon_Click();

protected:
    worked::Cell cellFor(worked::Row row, const QString& key, const QString& header) override;
    QString showQsosFor(worked::Row row, const QString& key, const QString& header) const override;
};

}  // namespace vesk
