#pragma once

#include <QString>

namespace vesk::settings {

// Per-user text values under application "Vesk", by section and key.
// A missing key gives the caller's default. Writes reach the store at once.
QString get(const QString& section, const QString& key, const QString& defaultValue = QString());
void save(const QString& section, const QString& key, const QString& value);

}  // namespace vesk::settings
