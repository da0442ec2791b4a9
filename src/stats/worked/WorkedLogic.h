#pragma once

// What the worked grids compute without a window: the entities of a call,
// the worked/confirmed state of a cell, the show-QSOs statement of a cell,
// the bearing and distance line, and the helpers of their settings.

#include "platform/db/Database.h"
#include "platform/db/Statement.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace vesk::worked {

// Grid rows; row 0 is the header.
enum Row { RowCall = 1, RowSquare, RowCountry, RowPrefix, RowZonaCQ, RowZonaITU, RowContinent };
constexpr int kGridRows = 8;

enum class Cell { None, Worked, Confirmed };
// "C", "W" or "".
QString cellText(Cell cell);

// The Prefissi and Country entries of a call. The zones are held as text with
// a leading blank (" 14"); everything is "" when the call has no known prefix.
struct CallEntities {
    QString country, prefisso, zonaCQ, zonaITU, continente;
    QString countryLabel;    // "I    Italia"; "" when Country has no such code
    QString countryLocator;  // the country's Locator field
};
CallEntities lookupCall(const QString& call);

// The key of a row's counts: the country's first five characters trimmed;
// the others as held.
QString countKey(Row row, const CallEntities& e, const QString& call, const QString& locator);

// The worked/confirmed state of the grid cells. Alone, each cell runs its
// statements (confirmed, then any). Inside a batch a key with few QSOs is read
// once for its whole row, and what was read or counted is kept while the
// database holds what it held then.
class WorkedCounter {
public:
    // The state of the QSOs of the row's key on the band, in one mode or in
    // any (no mode). An empty or unusable key gives Cell::None.
    Cell cell(Row row, const QString& key, const QString& band, const std::optional<QString>& mode);
    // Statements run so far.
    int statements() const { return statements_; }

    // While one lives, the statements stay prepared between cells and the
    // cells counted are kept. Open it inside the read transaction of the counts.
    class Batch {
    public:
        explicit Batch(WorkedCounter& counter) : counter_(counter) { counter_.begin(); }
        ~Batch() { counter_.end(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        WorkedCounter& counter_;
    };

private:
    // A key with at most this many QSOs is read whole.
    static constexpr int kFewQsos = 8;
    struct Qso {
        QString banda, modo;  // null for NULL
        qint64 qsl = 0;       // -1 Yes, 0 No, 1 anything else
    };
    struct KeyQsos {
        bool few = false;  // qsos holds all of the key's QSOs
        std::vector<Qso> qsos;
        // Counted so far, for a key with many QSOs: by band, and by band and mode.
        QHash<QString, Cell> anyMode, byMode;
    };

    void begin();
    void end();
    Cell counted(Row row, const QString& key, const QString& band, const std::optional<QString>& mode);
    KeyQsos& known(Row row, const QString& key);
    static Cell fromQsos(const std::vector<Qso>& qsos, const QString& band, const std::optional<QString>& mode);
    bool exists(Row row, const QString& key, const QString& band, const std::optional<QString>& mode, int qsl);

    // By row, and one more for a square row's key shorter than a square.
    std::array<std::unique_ptr<db::Statement>, (RowContinent + 2) * 4> held_;
    std::array<std::unique_ptr<db::Statement>, RowContinent + 2> scans_;
    bool batched_ = false;
    int statements_ = 0;
    std::optional<db::Database::DataStamp> stamp_;  // of what keys_ holds
    QHash<QString, KeyQsos> keys_;                  // by row and key
    QSet<QString> many_;                            // keys found with many QSOs, kept across changes
    KeyQsos* last_ = nullptr;                       // the entry of the key asked for last
    Row lastRow_ = RowCall;
    QString lastKey_;
};

// The mode clause of the band grid: "" for "Misto".
QString modeClause(const QString& modo);

// The statement that lists a cell's QSOs: the row's statement, the key, the
// band and what follows it (the mode clause, or the mode of a mode column).
// A square's key is matched literally at the start of the locator.
QString showQsosSql(Row row, const QString& key, const QString& band, const QString& tail);

// The bearing, position and distance line from the station to the target
// locator; "" when either is not a locator or the target is not six
// characters long.
QString coordinateLine(const QString& station, const QString& target);

// Whether the mode is a whole entry of "SSB,CW," and the list of modes in use.
bool modeInUse(const QString& modiUsati, const QString& mode);
QString joinModes(const QStringList& modes);

}  // namespace vesk::worked
