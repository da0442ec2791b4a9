#include "support/AccessibleEvents.h"

#include <QObject>
// Qt's accessibility is on only while a platform bridge says so; Qt's own
// tests switch it on this way.
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace vesk::test {

AccessibleEvents* AccessibleEvents::current_ = nullptr;

namespace {

void setActive(bool active)
{
    if (QPlatformIntegration* platform = QGuiApplicationPrivate::platformIntegration())
        if (QPlatformAccessibility* a = platform->accessibility()) a->setActive(active);
}

}  // namespace

AccessibleEvents::AccessibleEvents()
{
    current_ = this;
    QAccessible::installUpdateHandler(&AccessibleEvents::record);
    setActive(true);
}

AccessibleEvents::~AccessibleEvents()
{
    setActive(false);
    QAccessible::installUpdateHandler(nullptr);
    current_ = nullptr;
}

void AccessibleEvents::record(QAccessibleEvent* event)
{
    if (!current_ || event->type() != QAccessible::Focus) return;
    QString what = event->object() ? event->object()->objectName() : QStringLiteral("?");
    if (event->child() >= 0)
        if (QAccessibleInterface* cell = event->accessibleInterface())
            what += QStringLiteral(" cell ") + cell->text(QAccessible::Name);
    current_->focus << what;
}

}  // namespace vesk::test
