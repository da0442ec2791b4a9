#include "platform/ui/AccessibleNames.h"

#include <QGroupBox>
#include <QLabel>

namespace vesk::ui {

namespace {

// A caption as shown: access-key marks out, "&&" kept as one "&", blanks trimmed.
QString shown(QString text)
{
    for (int i = 0; i < text.size(); ++i)
        if (text[i] == u'&') text.remove(i, 1);
    return text.trimmed();
}

}  // namespace

QString nameWithin(const QString& caption, const QString& container)
{
    return shown(caption) + QStringLiteral(" (") + shown(container) + u')';
}

void nameByLabelAndGroup(QWidget* field)
{
    // The label beside it, as the screen reader finds it on its own.
    QString label;
    if (const QWidget* parent = field->parentWidget())
        for (const QLabel* l : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (l->buddy() == field) label = l->text();
    QString group;
    for (QWidget* p = field->parentWidget(); p && group.isEmpty(); p = p->parentWidget())
        if (auto* box = qobject_cast<QGroupBox*>(p)) group = box->title();
    field->setAccessibleName(nameWithin(label, group));
}

}  // namespace vesk::ui
