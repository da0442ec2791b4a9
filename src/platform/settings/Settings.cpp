#include "platform/settings/Settings.h"

#include <QSettings>

namespace vesk::settings {

namespace {
QSettings store()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vesk"), QStringLiteral("Vesk"));
}
}  // namespace

QString get(const QString& section, const QString& key, const QString& defaultValue)
{
    const QSettings s = store();
    const QVariant v = s.value(section + u'/' + key);
    return v.isValid() ? v.toString() : defaultValue;
}

void save(const QString& section, const QString& key, const QString& value)
{
    QSettings s = store();
    s.setValue(section + u'/' + key, value);
    s.sync();
}

}  // namespace vesk::settings
