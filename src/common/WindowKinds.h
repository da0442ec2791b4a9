#pragma once

#include "platform/ui/WindowRegistry.h"

#include <QString>

// Names under which the windows register with the window registry, as the
// other subsystems reach them, and the open flag of each.
namespace vesk::kinds {
inline const QString Log = QStringLiteral("Log");
inline const QString Contest = QStringLiteral("Contest");
inline const QString FT736 = QStringLiteral("FT736");
inline const QString Hrd = QStringLiteral("Hrd");
inline const QString HrdMode = QStringLiteral("HrdMode");
inline const QString TNC = QStringLiteral("TNC");
inline const QString TNCtelnet = QStringLiteral("TNCtelnet");
inline const QString WWConv = QStringLiteral("WWConv");
inline const QString OldQso = QStringLiteral("OldQso");
inline const QString OldQsoLocator = QStringLiteral("OldQsoLocator");
inline const QString StampaQsl = QStringLiteral("StampaQsl");
inline const QString TabellaPrefissi = QStringLiteral("TabellaPrefissi");
inline const QString TabellaCountry = QStringLiteral("TabellaCountry");
inline const QString TabellaProvincie = QStringLiteral("TabellaProvincie");
inline const QString TabellaNote = QStringLiteral("TabellaNote");
inline const QString User = QStringLiteral("User");
inline const QString Help = QStringLiteral("Help");  // the note picker
inline const QString MappaSquare = QStringLiteral("MappaSquare");
}  // namespace vesk::kinds

namespace vesk {

// Commands one subsystem runs for another through the registry.
namespace requests {
// The prefix picker, modal: the prefix pick is then picked or cancelled.
inline const QString PrefixPicker = QStringLiteral("PrefixPicker");
}  // namespace requests

// Open flags, kept by the window registry.
inline ui::OpenFlag LogOpen{"Log"}, OldQsoOpen{"OldQso"}, OldQsoLocatorOpen{"OldQsoLocator"}, ContestOpen{"Contest"},
    HrdOpen{"Hrd"}, HrdModeOpen{"HrdMode"}, TNCOpen{"TNC"}, TNCtelnetOpen{"TNCtelnet"}, WWConvOpen{"WWConv"},
    FT736Open{"FT736"};

}  // namespace vesk
