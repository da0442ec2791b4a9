#pragma once

// Requests to the main window's map: a country's map with its pointer, or a
// statistics map with the overlay of a selection. A request is the time of
// day written into the trigger (MapRequest), so a second one of the same
// kind within the same second is not handled.

#include <QString>
#include <QVariant>

namespace vesk {

// A map pointer field as a whole number, rounded half to even: a number as
// it is, a text by the number it begins with (0 when none).
int pointerValue(const QVariant& field);

// Shows the map of the country whose code is the first five characters of
// the text: its picture (Country.Mappa) with its pointer. False, and nothing
// asked, when the country is not in Country or has no picture.
bool requestCountryMap(const QString& countryText);

// Shows the picture with the overlay named by word ("FIELD", "SQUARE", "WAZ",
// "ITALIA") over the QSOs the filter selects (SelectionFilter), no pointer.
void requestStatisticsMap(const QString& image, const QString& word, const QString& filter);

}  // namespace vesk
