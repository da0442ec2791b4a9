#pragma once

#include <memory>

#include <QWidget>

class QMimeData;
class QTableView;

namespace Ui {
class User;
}

namespace vesk {

namespace ui {
class RecordsetModel;
}

// The station record, the manager-list path and their texts as the window holds them.
struct StationInput {
    QString call, qra, qth, indirizzo, provincia, locator;
    QString tncBaud, tncPort;  // texts of the chosen list entries ("" when none)
    bool tncEcho = false;
    QString callFile, callInterval, clusterNode, telnetCluster, telnetWWConv;
    QString managerPath;
};

// The first row of UserTable and setting "Log" / ManagerZorvik.
StationInput LoadStation();
// True when the record may be saved; otherwise the messages have been shown.
bool CheckStation(const StationInput& in);
// Writes the first User row and the path setting, then refreshes
// StationLocator and ManagerListPath. A DbError leaves all of them unchanged.
void SaveStation(const StationInput& in);

// The station settings window.
class User : public QWidget {
    Q_OBJECT
public:
    explicit User(QWidget* parent = nullptr);
    ~User() override;

    std::unique_ptr<Ui::User> ui;
    QTableView* DBGrid1;
    ui::RecordsetModel* Data1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setUpKeys();
    // Shows the next (1) or previous (-1) tab of the strip.
    void stepTab(int step);
    void showStation(const StationInput& in);
    StationInput typed() const;
    void Update();
    bool fromFileList(const QMimeData* data) const;
};

}  // namespace vesk
