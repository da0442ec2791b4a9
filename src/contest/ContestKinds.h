#pragma once

#include <QString>

// The contest windows other than the header, by the names they register under.
namespace vesk::kinds {
inline const QString ContestSearch = QStringLiteral("ContestSearch");
inline const QString ContestQso = QStringLiteral("ContestQso");
inline const QString ContestNewQso = QStringLiteral("ContestNewQso");
inline const QString CheckCallContest = QStringLiteral("CheckCallContest");
}  // namespace vesk::kinds
