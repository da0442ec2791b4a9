#pragma once

#include <QKeySequence>
#include <QString>

namespace vesk {

// A tool tip that names the key of its command: "Insert qso (Ctrl+I)".
inline QString tipWithKeys(const QString& tip, const QKeySequence& keys)
{
    return QStringLiteral("%1 (%2)").arg(tip, keys.toString(QKeySequence::NativeText));
}

}  // namespace vesk
