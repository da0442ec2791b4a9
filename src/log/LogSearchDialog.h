#pragma once

#include <memory>

#include "log/SearchSql.h"
#include "platform/ui/StatusHints.h"

#include <QCheckBox>
#include <QWidget>

class QButtonGroup;

namespace Ui {
class LogSearchDialog;
}

namespace vesk {

namespace kinds {
inline const QString LogSearch = QStringLiteral("LogSearch");
}

// A QSL box of the search: grayed when the dialog opens, then each click
// moves it between ticked and cleared; it never turns grayed again.
class QslCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit QslCheckBox(QWidget* parent = nullptr);

protected:
    void nextCheckState() override;
};

// The log search dialog. In: SearchRecordset = the log window's record set.
// Out: the search picked, SearchSql = the statement applied and
// SearchRecordset = its dynaset (the set handed in closed), or the search
// cancelled (SearchSql reads "CANCEL") when it closes without applying.
class LogSearchDialog : public QWidget {
    Q_OBJECT
public:
    explicit LogSearchDialog(QWidget* parent = nullptr);
    ~LogSearchDialog() override;

    std::unique_ptr<Ui::LogSearchDialog> ui;
    ui::StatusHints* hints;

    // Runs the procedure of a toolbar key, as a click on it does.
    void buttonClick(const QString& key);
    // The fields as they stand.
    logsearch::SearchFields fields() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The keys and focus changes of the boxes; true when taken.
    bool fieldEvent(QObject* watched, QEvent* event);
    void ApplyFilter();
    void CancelSearch();
    void ShowSearchHelp();
    void countryChanged();
    void countryLeft();
    void provinceLeft();
    void noteDblClick();

    QString LastCountryText;
    bool applied_ = false;
};

// Registers kind LogSearch.
void registerLogSearchDialog();

}  // namespace vesk
