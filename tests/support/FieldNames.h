#pragma once

// The names a screen reader announces for the fields of a window.

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMap>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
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

// True for a widget of the window that a person can reach: shown, or on a
// page of a tab or stack that is not the one shown now. Left out: widgets
// hidden by design and the parts of a compound field.
inline bool reachable(const QWidget* w, const QWidget* window)
{
    if (w->window() != window) return false;
    for (const QWidget* p = w; p && p != window; p = p->parentWidget()) {
        if (p->isHidden() && !qobject_cast<const QStackedWidget*>(p->parentWidget())) return false;
        if (p != w && (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p))) return false;
    }
    return true;
}

// Focusable widgets of the window whose name a screen reader finds empty.
inline QStringList unnamedFocusables(QWidget* window)
{
    QStringList out;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->focusPolicy() != Qt::NoFocus && !w->focusProxy() && reachable(w, window) &&
            fieldName(w).trimmed().isEmpty())
            out << QStringLiteral("%1 (%2 in %3): no name")
                       .arg(w->objectName(), w->metaObject()->className(), w->parentWidget()->objectName());
    return out;
}

// Text entries of the window that share their name with another one.
inline QStringList sharedEntryNames(QWidget* window)
{
    QMap<QString, QStringList> byName;
    for (QWidget* w : window->findChildren<QWidget*>())
        if ((qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
             qobject_cast<QTextEdit*>(w)) &&
            reachable(w, window))
            byName[fieldName(w)] << w->objectName();
    QStringList out;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        if (it->size() > 1) out << QStringLiteral("\"%1\" names %2").arg(it.key(), it->join(QStringLiteral(", ")));
    return out;
}

// The header names a screen reader gives a grid cell: "column|row".
inline QString cellHeaders(QTableView* grid, int row, int column)
{
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
    QAccessibleInterface* cell =
        table && table->tableInterface() ? table->tableInterface()->cellAt(row, column) : nullptr;
    if (!cell || !cell->tableCellInterface()) return QStringLiteral("(no cell)");
    // The header cells come new to the caller; the screen reader's bridge
    // hands them to Qt's cache, which is how they are deleted.
    const auto names = [](const QList<QAccessibleInterface*>& headers) {
        QStringList out;
        for (QAccessibleInterface* h : headers) {
            out << h->text(QAccessible::Name);
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(h));
        }
        return out;
    };
    const QStringList columnHeaders = names(cell->tableCellInterface()->columnHeaderCells());
    const QStringList rowHeaders = names(cell->tableCellInterface()->rowHeaderCells());
    return columnHeaders.join(u'/') + u'|' + rowHeaders.join(u'/');
}

// Grid cells (of the first rows) whose headers, as a screen reader gives
// them, are not the headings the operator sees above the cell and at its
// left: the grid's header, or where the grid hides it, its first row (and,
// for the grids named in rowHeadingGrids, its first column; the others
// have no row headings then).
inline QStringList gridHeadingFaults(QWidget* window, const QStringList& rowHeadingGrids = {})
{
    QStringList out;
    for (QTableView* grid : window->findChildren<QTableView*>()) {
        const QAbstractItemModel* m = grid->model();
        if (!m || !reachable(grid, window)) continue;
        for (int r = 0; r < qMin(m->rowCount(), 4); ++r)
            for (int c = 0; c < m->columnCount(); ++c) {
                if (grid->isColumnHidden(c)) continue;
                const QString above = grid->horizontalHeader()->isHidden()
                                          ? m->index(0, c).data().toString()
                                          : m->headerData(c, Qt::Horizontal).toString();
                const QString left = !grid->verticalHeader()->isHidden() ? m->headerData(r, Qt::Vertical).toString()
                                     : rowHeadingGrids.contains(grid->objectName()) ? m->index(r, 0).data().toString()
                                                                                    : QString();
                const QString heard = cellHeaders(grid, r, c), seen = above + u'|' + left;
                if (heard != seen)
                    out << QStringLiteral("%1 cell %2,%3: headers \"%4\", shown \"%5\"")
                               .arg(grid->objectName())
                               .arg(r)
                               .arg(c)
                               .arg(heard, seen);
            }
    }
    return out;
}

// What a screen reader hears of the window: every focusable widget named,
// no two text entries with one name, grid headers as the visible headings.
inline void verifyWhatAReaderHears(QWidget* window, const QStringList& rowHeadingGrids = {})
{
    const QStringList faults =
        unnamedFocusables(window) + sharedEntryNames(window) + gridHeadingFaults(window, rowHeadingGrids);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

}  // namespace vesk::test
