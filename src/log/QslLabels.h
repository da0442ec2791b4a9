#pragma once

// QSL labels: the sheet layout stored under "StampaQsl", the station and QSO
// labels and their placement on the sheet.

#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/print/Printer.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>
#include <array>
#include <optional>

namespace vesk::qsl {

inline const QString kSection = QStringLiteral("StampaQsl");
// The QSOs whose card is due: to be sent, or received and not yet answered.
inline const QString kDueSql =
    QStringLiteral("SELECT * FROM Log WHERE (QslDaInviare OR (QslRicevuta and not QslInviata))");

struct LayoutSetting {
    QString key;
    int minimum;
    int maximum;
};
// In the order they are read and written.
const std::array<LayoutSetting, 7>& layoutSettings();

// Tenths of a millimetre, except the labels per row.
struct LabelLayout {
    std::array<int, 7> values{339, 800, 0, 0, 0, 0, 1};  // in the order of layoutSettings()
    int altezza() const { return values[0]; }
    int larghezza() const { return values[1]; }
    int spazOrizzontale() const { return values[2]; }
    int spazVerticale() const { return values[3]; }
    int margineSuperiore() const { return values[4]; }
    int margineSinistro() const { return values[5]; }
    int etichettePerFila() const { return values[6]; }
};

// From the settings: a value below its minimum (a missing key reads as 0)
// gives the minimum, one above its maximum the maximum.
LabelLayout readLayout();
// Each value as decimal text with a leading blank (" 339").
void saveLayout(const LabelLayout& layout);

// Value labels: tenths shown as millimetres, "###.0" (339 -> "33,9", 0 -> ",0").
QString tenthsText(int tenths, const QLocale& locale = QLocale());
// "##".
QString countText(int n);
// "#,###.000" with the locale's separators (1296.2 -> "1.296,200", 0.136 -> ",136"); Null gives "".
QString frequencyText(const QVariant& mhz, const QLocale& locale = QLocale());
// The locale's short date, always with four-digit years; "HH:mm".
QString dateText(const QVariant& when, const QLocale& locale = QLocale());
QString timeText(const QVariant& when);

// Satellite data of a note, for Modo "Satellite": "[FO-29/JA/CW]" gives
// FO-29/JA and CW. The note is expected to start with the bracketed tag.
struct Satellite {
    QString name;
    QString mode;
};
std::optional<Satellite> satelliteOf(const QString& modo, const QString& note);

// The station's own data, from the User row.
struct Station {
    QString call, qra, locator, indirizzo, qth, provincia;
    // The current row of the record set; empty texts without one.
    static Station fromRow(db::Recordset* user);
};

struct Kinds {
    bool station = false;
    bool qso = false;
};

// Places the labels on the sheet: for each due QSO a station label, a QSO
// label or both (station, QSO, station, QSO across the rows), a new page
// when a row's top passes the printable height. A new page starts only when
// a label is about to be drawn on it.
class LabelSheet {
public:
    LabelSheet(print::Printer& printer, const LabelLayout& layout, Kinds kinds, const Station& station,
               const QLocale& locale = QLocale());

    // Labels for every row of the record set, from the first.
    void print(db::Recordset& due);

    // Positions in tenths of a millimetre.
    void stationLabel(int x, int y);
    void qsoLabel(int x, int y, const db::Recordset& qso);

    // Smallest size a text is shrunk to before it is cut.
    static constexpr double kMinFontPt = 6;

private:
    void text(int x, int y, const QString& s);
    // A text that must end before the position right: drawn smaller when
    // too long, down to kMinFontPt, then cut with an ellipsis.
    void text(int x, int y, int right, const QString& s);
    void font(double sizePt, bool bold);

    print::Printer& printer_;
    LabelLayout layout_;
    Kinds kinds_;
    Station station_;
    QLocale locale_;
};

// The whole print: opens the due QSOs, prints their labels when there are
// any, and ends the document. Whether any label was printed; DbError passes
// through.
bool printLabels(db::Database& db, print::Printer& printer, const LabelLayout& layout, Kinds kinds,
                 const Station& station, const QLocale& locale = QLocale());

}  // namespace vesk::qsl
