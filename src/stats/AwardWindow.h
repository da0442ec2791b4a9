#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QAction;
class QMenuBar;
class QTableView;

namespace vesk {

namespace kinds {
inline const QString SField = QStringLiteral("SField");
inline const QString SContinenti = QStringLiteral("SContinenti");
}  // namespace kinds

namespace stats {

// One grid row of an award window: its cells and whether it is confirmed.
struct AwardRow {
    QStringList cells;
    bool confirmed = false;
};

// One grouped row as the query gives it: the key, the other columns, and
// QslRicevuta.
struct GroupedRow {
    QString key;
    QStringList extra;
    bool confirmed = false;
};

// An entity of the walk: the first row of its key with "confirmed" set when
// any row of the key is. Keys compare without letter case, as the engine
// groups them.
QVector<GroupedRow> groupEntities(const QVector<GroupedRow>& rows);

// The grid of an award window: row 0 holds the header texts, the rows after
// it the entities; confirmed rows green.
class AwardModel : public QAbstractTableModel {
    Q_OBJECT
public:
    AwardModel(const QStringList& header, QObject* parent = nullptr);
    void setRows(QVector<AwardRow> rows);
    const AwardRow& entity(int gridRow) const { return rows_[gridRow - 1]; }
    int entityCount() const { return int(rows_.size()); }
    // The grid as the pages read it: row 0 the header, then the entities.
    int gridRows() const { return int(rows_.size()) + 1; }
    QString cellText(int row, int col) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    static inline const QColor kConfirmed{0, 255, 0};

private:
    QStringList header_;
    QVector<AwardRow> rows_;
};

}  // namespace stats

// The frame of the award statistics windows. A window fixes its filter from
// SelectionFilter, reads its grouped query into memory, fills the grid and
// sets its caption; a double click on an entity lists its QSOs in the log
// window, and the map command (where there is one) sends the map request.
class AwardWindow : public QWidget {
    Q_OBJECT
public:
    ~AwardWindow() override;

    // Reads the selection and fills the window; the factory calls it once.
    void load();

    QString Filtro;
    QMenuBar* menuBar = nullptr;
    QTableView* Spread1 = nullptr;
    QAction* cmMappa = nullptr;
    stats::AwardModel* model() const { return model_; }
    int workedCount() const { return worked_; }
    int confirmedCount() const { return confirmed_; }

    // Lists the QSOs of the entity of grid row `row` in the log window.
    void gridDoubleClick(int row);
    void cmMappa_Click();

protected:
    struct Frame {
        QStringList header;
        QList<int> widths;    // pixels, -1 keeps the default
        QString caption;      // "Fields -"
        QString confirmedOf;  // " confermati su"
        QString mapImage;     // "" without a map command
        QString mapCode;
        QString mapMenuText;
    };
    AwardWindow(const Frame& frame, QWidget* parent = nullptr);

    // The window's key condition added to the selection.
    virtual QString filterFor(const QString& selection) const = 0;
    virtual QString groupedQuery() const = 0;
    // The grid rows of the walked entities.
    virtual QVector<stats::AwardRow> rowsFor(const QVector<stats::GroupedRow>& entities) const = 0;
    // The statement that lists the QSOs of an entity ("" for none).
    virtual QString logQuery(const QString& key) const = 0;

private:
    Frame frame_;
    stats::AwardModel* model_;
    int worked_ = 0;
    int confirmed_ = 0;
};

// Locator fields: the first two characters of the locator.
class SField : public AwardWindow {
    Q_OBJECT
public:
    explicit SField(QWidget* parent = nullptr);

protected:
    QString filterFor(const QString& selection) const override;
    QString groupedQuery() const override;
    QVector<stats::AwardRow> rowsFor(const QVector<stats::GroupedRow>& entities) const override;
    QString logQuery(const QString& key) const override;
};

// Continents.
class SContinenti : public AwardWindow {
    Q_OBJECT
public:
    explicit SContinenti(QWidget* parent = nullptr);

protected:
    QString filterFor(const QString& selection) const override;
    QString groupedQuery() const override;
    QVector<stats::AwardRow> rowsFor(const QVector<stats::GroupedRow>& entities) const override;
    QString logQuery(const QString& key) const override;
};

// Registers the award window kinds and their statistics menu items.
void registerAwardWindows();

}  // namespace vesk
