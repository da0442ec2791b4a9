#pragma once

#include <QDate>
#include <QImage>
#include <QString>

namespace vesk::contest {

// A contest header: a row of table Contest, the header window's fields
// (unsaved edits included), and what the EDI file and the printed sheets are
// made from.
struct HeaderValues {
    QDate date;
    QString band;                          // the band name, leading blanks kept ("  2 m")
    QString name;                          // NomeContest
    QString category;                      // Categoria
    QString frequency;                     // Frequenza, as typed
    bool fixed = true;                     // Fisso (else Portatile)
    bool single = true;                    // Singolo (else Multi)
    QString qra, call, address, province;  // Qra, CallContest, Indirizzo, Provincia
    QString qth;                           // Qth
    QString stationQth, stationProvince;   // SQTH, SProvincia
    QString height;                        // Altezza, as typed
    QString rtx, antenna;
    QString power;  // Potenza, as typed
    QString locator;
    QString note;
    bool moltSquare = false, moltCountry = false, moltExch = false;
    QImage logo;  // the window's logo picture; only for the EDI file and the sheets
};

}  // namespace vesk::contest
