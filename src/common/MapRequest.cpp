#include "common/MapRequest.h"

#include "common/Routines.h"
#include "common/SharedState.h"
#include "platform/clock/Clock.h"
#include "platform/db/JetText.h"

#include <cmath>
#include <limits>

namespace vesk {

int pointerValue(const QVariant& field)
{
    if (!field.isValid() || field.isNull()) return 0;
    const bool text = field.typeId() == QMetaType::QString;
    const double v = std::nearbyint(text ? db::valOf(field.toString()) : field.toDouble());  // half to even
    if (!(v > std::numeric_limits<int>::min() && v < std::numeric_limits<int>::max())) return 0;
    return int(v);
}

namespace {

void writeTrigger(const QString& word)
{
    if (MapRequest) MapRequest->setText(word + clock::now().toString(QStringLiteral("HH:mm:ss")));
}

}  // namespace

bool requestCountryMap(const QString& countryText)
{
    db::Recordset& table = *CountryTable;
    const QString primaryKey = QStringLiteral("PrimaryKey");
    if (table.index() != primaryKey) table.setIndex(primaryKey);
    table.seek(QStringLiteral("="), {countryText.left(5)});
    if (table.noMatch()) return false;
    const QString image = GetFieldStr(table, QStringLiteral("Mappa"));
    if (IsBlank(image)) return false;
    MapImage = image;
    MapPointerX = pointerValue(table.value(QStringLiteral("Pointer_X")));
    MapPointerY = pointerValue(table.value(QStringLiteral("Pointer_Y")));
    writeTrigger(QString());
    return true;
}

void requestStatisticsMap(const QString& image, const QString& word, const QString& filter)
{
    MapImage = image;
    MapPointerX = 0;
    SelectionFilter = filter;
    writeTrigger(word);
}

}  // namespace vesk
