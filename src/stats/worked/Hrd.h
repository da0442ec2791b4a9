#pragma once

#include "stats/worked/WorkedGridBase.h"

#include <memory>

namespace Ui {
class Hrd;
}

namespace vesk {

// Worked by Band: one column per band of the station, a mode filter.
class Hrd : public WorkedGridBase {
    Q_OBJECT
public:
    explicit Hrd(QWidget* parent = nullptr);
    ~Hrd() override;

    std::unique_ptr<Ui::Hrd> ui;

    // A choice in Modo: everything is counted again.
    void Modo_Click();

protected:
    worked::Cell cellFor(worked::Row row, const QString& key, const QString& header) override;
    QString showQsosFor(worked::Row row, const QString& key, const QString& header) const override;
};

}  // namespace vesk
