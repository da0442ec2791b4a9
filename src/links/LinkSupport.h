#pragma once

#include <QString>

namespace vesk::links {

// A field of the station record as text ("" when there is none).
QString stationField(const QString& field);

// A caption as a menu shows it: "&" is not a mnemonic here.
QString menuCaption(const QString& caption);

}  // namespace vesk::links
