#pragma once

// The names a screen reader announces for the fields of a window.

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMap>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QWidget>
#include <QtTest>

namespace vesk::test {

// The fields of a window that take input or show a value: text, date and
// number boxes, combo boxes, lists and sliders. Left out: fields hidden by
// design and the parts of a compound field (a combo box's own line edit).
inline QList<QWidget*> inputFields(QWidget* window)
{
    const auto isField = [](QWidget* w) {
        return qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w) ||
               qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QListView*>(w) ||
               (qobject_cast<QAbstractSlider*>(w) && !qobject_cast<QScrollBar*>(w));
    };
    const auto insideAField = [window](QWidget* w) {
        for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
            if (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p)) return true;
        return false;
    };
    QList<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (isField(w) && w->window() == window && w->isVisibleTo(window) && !insideAField(w)) out << w;
    return out;
}

// What a screen reader announces as the field's name: its accessible name.
// A combo box's name on Linux is its current text; its label reaches the
// reader as the relation "labelled by", which is what this gives for it.
inline QString fieldName(QWidget* field)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(field);
    if (!iface) return QString();
    if (qobject_cast<QComboBox*>(field)) {
        const auto labels = iface->relations(QAccessible::Label);
        return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
    }
    return iface->text(QAccessible::Name);
}

// Fails unless every input field of the window is named as `names` says
// (object name -> name), no field is missing and none is left unnamed.
inline void verifyFieldNames(QWidget* window, const QMap<QString, QString>& names)
{
    QStringList faults;
    QStringList seen;
    for (QWidget* field : inputFields(window)) {
        const QString name = fieldName(field), key = field->objectName();
        seen << key;
        if (!names.contains(key))
            faults << QStringLiteral("%1 (%2) named \"%3\": not in the table")
                          .arg(key, QString::fromLatin1(field->metaObject()->className()), name);
        else if (name != names.value(key))
            faults << QStringLiteral("%1 named \"%2\", not \"%3\"").arg(key, name, names.value(key));
    }
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        if (!seen.contains(it.key())) faults << it.key() + QStringLiteral(": no such field");
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

}  // namespace vesk::test
