#pragma once

#include <QDate>
#include <QImage>
#include <QString>

namespace vesk::contest {

// A contest header as the header window shows it (unsaved edits included):
// what the EDI file and the printed sheets are made from.
struct HeaderValues {
    QDate date;
    QString band;                          // the band name, leading blanks kept ("  2 m")
    QString name;                          // NomeContest
    QString category;                      // Categoria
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
    QImage logo;  // the window's logo picture
};

}  // namespace vesk::contest
