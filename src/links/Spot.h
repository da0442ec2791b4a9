#pragma once

#include <QString>

namespace vesk::cluster {

// A received line taken apart as a DX spot. The line is in upper case;
// positions are those of the cluster's fixed layout "DX de CALL: FREQ CALL ...".
struct Spot {
    bool isSpot = false;    // begins with "DX DE"
    bool hasColon = false;  // a spotter field ended by ":" (else nothing below is read)
    double freq = 0;        // kHz
    QString spotter;        // call, ":" and the blanks after it
    QString dx;             // empty when the line holds no DX call followed by a blank
};

Spot parseSpot(const QString& upperLine);

// The number a text begins with: optional sign, digits, "." and digits; no
// exponent; 0 when none.
double leadingNumber(const QString& text);

// The band row of a spot frequency.
QString bandLookupSql(double freq);

// The wave files that spell a call, in order: "/" is stroke.wav, letters and
// digits name their own file; spelling stops at "-"; anything else is silent.
QStringList spellingFiles(const QString& call);

}  // namespace vesk::cluster
