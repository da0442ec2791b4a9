#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include "stats/Awards.h"

class QAction;
class QMenuBar;
class QTableView;

namespace vesk {

namespace stats {

// One grid row of an award window: its cells, whether the entity was worked
// (a full list also holds entities never worked) and confirmed, and the
// picture of its flag cell.
struct AwardRow {
    QStringList cells;
    bool confirmed = false;
    bool worked = true;
    QPixmap flag;
};

// One grouped row as the query gives it: the key, the other columns, and
// QslRicevuta.
struct GroupedRow {
    QString key;
    QStringList extra;
    bool confirmed = false;
};

// The rows of a grid and the counts of its caption.
struct AwardGrid {
    QVector<AwardRow> rows;
    int worked = 0;
    int confirmed = 0;
};

// An entity of the walk: the first row of its key with "confirmed" set when
// any row of the key is. Keys compare without letter case, as the engine
// groups them.
QVector<GroupedRow> groupEntities(const QVector<GroupedRow>& rows);

// One row per entity: the key, then `extra` columns, then the confirmation
// text; the counts of the entities.
AwardGrid plainGrid(const QVector<GroupedRow>& entities, const QString& confirmedText,
                    const std::function<QStringList(const GroupedRow&)>& extra = {});

// The width a menu bar needs to show every command, none behind its "»".
int menuBarWidth(const QMenuBar* bar);
// The width a window needs for its whole caption in the title bar.
int captionWidth(const QString& caption, const QWidget* window);

// The grid of an award window: row 0 holds the header texts, the rows after
// it the entities; confirmed rows green. On a red grid (the full lists) the
// rows never worked stay red and the worked ones are white.
class AwardModel : public QAbstractTableModel {
    Q_OBJECT
public:
    AwardModel(const QStringList& header, QObject* parent = nullptr);
    void setRows(QVector<AwardRow> rows);
    void setRedGrid(bool red) { red_ = red; }
    // The column that shows AwardRow::flag, centred (-1 for none).
    void setFlagColumn(int column) { flagColumn_ = column; }
    int flagColumn() const { return flagColumn_; }
    const AwardRow& entity(int gridRow) const { return rows_[gridRow - 1]; }
    int entityCount() const { return int(rows_.size()); }
    // The grid as the pages read it: row 0 the header, then the entities.
    int gridRows() const { return int(rows_.size()) + 1; }
    QString cellText(int row, int col) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static inline const QColor kConfirmed{0, 255, 0};
    static inline const QColor kNeverWorked{255, 0, 0};
    static inline const QColor kWorked{255, 255, 255};

private:
    QStringList header_;
    QVector<AwardRow> rows_;
    bool red_ = false;
    int flagColumn_ = -1;
};

}  // namespace stats

// The frame of the award statistics windows. A window fixes its filter from
// SelectionFilter, reads its grouped query into memory, fills the grid and
// sets its caption; a double click on an entity lists its QSOs in the log
// window, and the map commands send the map request. A step of the load
// that fails is skipped; the operator is told once.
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

    // Lists the QSOs of the entity of grid row `row` in the log window.
    void gridDoubleClick(int row);

protected:
    // The window of an award; `kind` names one of stats::awards().
    AwardWindow(const QString& kind, QWidget* parent = nullptr);
    const stats::Award& award() const { return award_; }

    // Work before the grouped query (scratch tables, lookup tables).
    virtual void prepare() {}
    // One row per entity with the award's confirmation text.
    virtual stats::AwardGrid gridFor(const QVector<stats::GroupedRow>& entities);

    // "Genera HTML": a submenu of (object name, text, page) items, or with
    // one item, a command of its own.
    struct PageItem {
        QString name, text;
        std::function<void()> write;
    };
    void addHtmlMenu(const QString& name, const QList<PageItem>& items);
    // A menu command that sends the map request of the word `code` over `image`.
    QAction* addMapCommand(const QString& text, const QString& image, const QString& code,
                           const QString& name = QStringLiteral("cmMappa"));
    // Runs a step of the load; a database error is kept for the message.
    void step(const std::function<void()>& work);

private:
    // Wide enough for the caption, the menu bar and every text of the grid.
    void fitWidth();

    const stats::Award& award_;
    stats::AwardModel* model_;
    int worked_ = 0;
    int confirmed_ = 0;
    QString error_;
};

// Locator fields: the first two characters of the locator.
class SField : public AwardWindow {
    Q_OBJECT
public:
    explicit SField(QWidget* parent = nullptr);
};

// Continents.
class SContinenti : public AwardWindow {
    Q_OBJECT
public:
    explicit SContinenti(QWidget* parent = nullptr);
};

// Locator squares: the first four characters of the locator.
class SSQuare : public AwardWindow {
    Q_OBJECT
public:
    explicit SSQuare(QWidget* parent = nullptr);
    QAction* cmMappaMondo = nullptr;
};

// CQ zones.
class SZone : public AwardWindow {
    Q_OBJECT
public:
    explicit SZone(QWidget* parent = nullptr);
};

// WPX prefixes, with the country of each.
class SPrefissi : public AwardWindow {
    Q_OBJECT
public:
    explicit SPrefissi(QWidget* parent = nullptr);

protected:
    void prepare() override;
    stats::AwardGrid gridFor(const QVector<stats::GroupedRow>& entities) override;

private:
    QHash<QString, QString> descriptions_;
};

// DXCC countries with their flags; with "Elenca tutto" every country, the
// ones never worked in red.
class SCountry : public AwardWindow {
    Q_OBJECT
public:
    explicit SCountry(QWidget* parent = nullptr);

protected:
    void prepare() override;
    stats::AwardGrid gridFor(const QVector<stats::GroupedRow>& entities) override;

private:
    struct CountryRow {
        QString code, description, flag;
    };
    QHash<QString, CountryRow> countries_;  // by upper-case code
    QVector<CountryRow> ordered_;           // the full list, in code order
    bool listAll_ = false;
};

// Provinces of the selected country; with "Elenca tutto" every province of
// it, the ones never worked in red.
class SProvincie : public AwardWindow {
    Q_OBJECT
public:
    explicit SProvincie(QWidget* parent = nullptr);

protected:
    void prepare() override;
    stats::AwardGrid gridFor(const QVector<stats::GroupedRow>& entities) override;

private:
    QHash<QString, QString> descriptions_;   // "COUNTRY|PROV" -> Descrizione
    QVector<QPair<QString, QString>> list_;  // the full list: code, description
    bool listAll_ = false;
};

// References of a word the operator writes into the notes as "[WORD/ref/name]".
class SNote : public AwardWindow {
    Q_OBJECT
public:
    explicit SNote(QWidget* parent = nullptr);

protected:
    void prepare() override;
    stats::AwardGrid gridFor(const QVector<stats::GroupedRow>& entities) override;
};

// Registers the award window kinds.
void registerAwardWindows();

}  // namespace vesk
