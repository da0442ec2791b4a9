#include "links/LinkSupport.h"

#include "common/Routines.h"
#include "common/SharedState.h"
#include "links/CommandMenu.h"
#include "platform/db/DbError.h"
#include "platform/diag/Diagnostics.h"
#include "platform/ui/Guard.h"

#include <QAction>
#include <QMenu>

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
    if (t.size() > kMaxCaption) {
        qsizetype n = kMaxCaption - 1;
        if (t.at(n - 1).isHighSurrogate()) --n;
        t = t.left(n).trimmed() + QChar(0x2026);
    }
    t.replace(u'&', QLatin1String("&&"));
    return t;
}

void fillCommandItems(const cluster::CommandMenu& menu, QMenu* into, QVector<QAction*>& items, QStringList& commands,
                      const std::function<void(int)>& click)
{
    for (int i = 0; i < menu.entries.size(); ++i) {
        const auto& e = menu.entries.at(i);
        commands[i] = e.command;
        QAction* a = items.value(i);
        if (!a) {
            a = into->addAction(QString());
            a->setObjectName(QStringLiteral("CMI") + QString::number(i));
            ui::connectGuarded(a, &QAction::triggered, a, [click, i] { click(i); });
            items << a;
        }
        const bool separator = e.caption == QLatin1String("-");
        a->setSeparator(separator);
        // A separator line shows no text beside it.
        a->setText(separator ? QString() : menuCaption(e.caption));
    }
}

}  // namespace vesk::links
