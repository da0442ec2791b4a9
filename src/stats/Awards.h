#pragma once

// The award statistics: what each award counts, how its grid looks and the
// statements its window runs. Plain data and text, no window.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

namespace vesk {

namespace kinds {
inline const QString SField = QStringLiteral("SField");
inline const QString SNote = QStringLiteral("SNote");
inline const QString SProvincie = QStringLiteral("SProvincie");
inline const QString SContinenti = QStringLiteral("SContinenti");
inline const QString SSQuare = QStringLiteral("SSQuare");
inline const QString SZone = QStringLiteral("SZone");
inline const QString SPrefissi = QStringLiteral("SPrefissi");
inline const QString SCountry = QStringLiteral("SCountry");
}  // namespace kinds

namespace stats {

// How the show-QSOs statement compares an entity's key.
enum class KeyMatch {
    None,    // the award lists no QSOs
    Text,    // quoted: " And Continente='EU'"
    Number,  // a whole number: " And [Zona CQ]= 14"
};

// One award: its window kind, its grid, its caption and its statements.
struct Award {
    QString kind;           // the window kind, also the window's object name
    QStringList header;     // the grid's row 0
    QList<int> widths;      // pixels; -1 keeps the default, 0 hides the column
    QString caption;        // "Fields -"
    QString confirmedOf;    // " confermati su"
    QString confirmedText;  // the Qsl cell of a confirmed entity
    QString condition;      // added to the selection: "Locator<>''"; none keeps it
    QString key;            // the entity in Log: "Left(Locator,2)"
    QString columns;        // of the grouped query; none for "key,QslRicevuta"
    QString groupBy;        // of the grouped query; none for "key,QslRicevuta"
    QString scratch;        // a table the grouped query reads whole instead of Log
    QString keyTest;        // before the key in the show-QSOs statement
    KeyMatch match = KeyMatch::Text;
    int keyColumn = 0;  // the key's column in the grouped query
    int qslColumn = 1;  // the QslRicevuta column in the grouped query
};

// Every award, in the order the windows register.
const QVector<Award>& awards();
// The award of a window kind; nullptr for another kind.
const Award* findAward(const QString& kind);

// The window's filter: the selection ("WHERE ..." or empty) and the award's condition.
QString awardFilter(const Award& award, const QString& selection);
// The statement grouping the filtered QSOs by entity and QslRicevuta.
QString groupedQuery(const Award& award, const QString& filtro);
// The statement listing the QSOs of the entity shown as `keyCell`; "" for none.
QString showQsosQuery(const Award& award, const QString& filtro, const QString& keyCell);
// "Fields - 3 confermati su 5".
QString awardCaption(const Award& award, int confirmed, int worked);

// The countries a selection names (Country='..'), in order, each once.
QStringList selectionCountries(const QString& selection);

}  // namespace stats
}  // namespace vesk
