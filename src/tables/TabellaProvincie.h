#pragma once

#include <memory>

#include "tables/TableEditor.h"

namespace Ui {
class TabellaProvincie;
}

namespace vesk {

// Editor of the provinces of each country (table Provincie).
class TabellaProvincie : public TableEditor {
    Q_OBJECT
public:
    explicit TabellaProvincie(QWidget* parent = nullptr);
    ~TabellaProvincie() override;

    std::unique_ptr<Ui::TabellaProvincie> ui;

protected:
    bool CheckFields() override;
    void InsertRecord() override;
    void UpdateRecord() override;
    void DeleteRecord() override;

private:
    // Code of the country selected in LBCountry ("" when none).
    QString countryCode() const;
    void CountryClick();
    void ShowRecord();
    void addEntry(const QString& code, const QString& description);
    void removeEntry(int row);

    bool quiet_ = false;  // no ShowRecord while entries are removed
};

}  // namespace vesk
