#include "links/LinkSupport.h"

#include "common/Routines.h"
#include "common/SharedState.h"
#include "platform/db/DbError.h"
#include "platform/diag/Diagnostics.h"

namespace vesk::links {

QString stationField(const QString& field)
{
    if (!UserTable) return QString();
    try {
        return GetFieldStr(*UserTable, field);
    } catch (const db::DbError& e) {
        qCInfo(lcLinks) << "station record:" << e.what();
        return QString();
    }
}

QString menuCaption(const QString& caption)
{
    QString t = caption;
    t.replace(u'&', QLatin1String("&&"));
    return t;
}

}  // namespace vesk::links
