#pragma once

#include <QByteArray>
#include <QString>

namespace vesk::link {

// The byte <-> character mapping of the links: Windows-1252, whatever the
// locale. Characters outside it are sent as "?"; the five bytes 1252 leaves
// undefined (81 8D 8F 90 9D) read as the control characters of the same code.
QString fromAnsi(const QByteArray& bytes);
QChar fromAnsi(char byte);
QByteArray toAnsi(const QString& text);

}  // namespace vesk::link
