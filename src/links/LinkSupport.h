#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QAction;
class QMenu;

namespace vesk::cluster {
struct CommandMenu;
}

namespace vesk::links {

// A field of the station record as text ("" when there is none).
QString stationField(const QString& field);

// A caption as a menu shows it: "&" is not a mnemonic here, and a caption
// longer than kMaxCaption characters is cut, with "…" at the end, so that
// the menu fits on the screen.
constexpr int kMaxCaption = 60;
QString menuCaption(const QString& caption);

// Puts the entries of a command-menu file on the items CMI0, CMI1 ... of the
// menu, adding the items that are missing (a click on item i calls click(i),
// which runs guarded),
// and each entry's command into commands[i].
void fillCommandItems(const cluster::CommandMenu& menu, QMenu* into, QVector<QAction*>& items, QStringList& commands,
                      const std::function<void(int)>& click);

}  // namespace vesk::links
