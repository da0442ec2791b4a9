#include "platform/ui/KeyFilters.h"

#include "platform/ui/Guard.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <algorithm>

namespace vesk::ui {

namespace {

// Leaves a field's claim on a key unmade when a command of its window has the
// key: the shortcut then runs.
class ShortcutsFirst : public QObject {
public:
    explicit ShortcutsFirst(QWidget* window) : QObject(window), window_(window)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType()) return false;
        if (static_cast<QWidget*>(watched)->window() != window_) return false;
        const QKeySequence typed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (const QAction* a : window_->findChildren<QAction*>())
            if (a->isEnabled() && a->shortcuts().contains(typed)) return true;
        return false;
    }

private:
    QWidget* window_;
};

}  // namespace

void shortcutsOverFields(QWidget* window) { new ShortcutsFirst(window); }

void KeyFilter::install(QWidget* w, KeyRoutine routine) { w->installEventFilter(new KeyFilter(w, std::move(routine))); }

bool KeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    int code = 0;
    if (key->key() == Qt::Key_Backspace) code = 8;
    else if (text.size() == 1 && text[0].isPrint()) code = text[0].unicode();
    else return false;
    const int out = routine_(code);
    if (out == code) return false;
    if (out == 0) return true;  // dropped
    const QChar c(out);
    QKeyEvent replacement(QEvent::KeyPress, key->key(), key->modifiers(), QString(c), key->isAutoRepeat(),
                          key->count());
    // Deliver the changed key past this filter.
    watched->removeEventFilter(this);
    QCoreApplication::sendEvent(watched, &replacement);
    watched->installEventFilter(this);
    return true;
}

namespace {

class EnterFilter : public QObject {
public:
    EnterFilter(QAbstractItemView* view, std::function<void(const QModelIndex&)> open)
        : QObject(view), view_(view), open_(std::move(open))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        const QModelIndex current = view_->currentIndex();
        if (!current.isValid()) return false;
        guarded([&] { open_(current); });
        return true;
    }

private:
    QAbstractItemView* view_;
    std::function<void(const QModelIndex&)> open_;
};

}  // namespace

namespace {

QString withoutLeadingBlanks(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i] == u' ') ++i;
    return s.mid(i);
}

QStringList rowTexts(const QAbstractItemModel* model, int column, const QModelIndex& root)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(root); ++r) out << model->index(r, column, root).data().toString();
    return out;
}

// The character a key press types, empty for other events and keys.
QString typedText(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return QString();
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->text().size() == 1 && typesCharacter(key) ? key->text() : QString();
}

// The text typed so far: keys that follow one another within the keyboard
// interval make one search.
class TypedSearch {
public:
    QString add(const QString& key)
    {
        if (!timer_.isValid() || timer_.elapsed() > QApplication::keyboardInputInterval()) text_.clear();
        timer_.start();
        return text_ += key;
    }

private:
    QString text_;
    QElapsedTimer timer_;
};

// What a search looks for, and from which row. A new search finds the first
// entry that begins with its key, whatever the box shows ("s" is SSB even
// over SSTV, or over the SSB a band put there); the same key again at once,
// a letter or a digit, walks on past the current row to the next entry that
// begins with it (for a digit, a whole number or not); a longer search keeps
// the row while it still matches.
struct Search {
    QString text;
    int from;
    bool wholeNumberFirst = true;
};
Search searchOf(const QString& typed, int current)
{
    if (typed.size() == 1) return {typed, 0};
    if (typed.count(typed[0], Qt::CaseInsensitive) == typed.size()) return {typed.left(1), current + 1, false};
    return {typed, std::max(0, current)};
}

class ComboTypeAhead : public QObject {
public:
    explicit ComboTypeAhead(QComboBox* combo) : QObject(combo), combo_(combo), edit_(combo->lineEdit())
    {
        combo->installEventFilter(this);
        combo->view()->installEventFilter(this);
        if (edit_) {
            edit_->installEventFilter(this);
            connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) { complete(text); });
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (edit_ && watched == edit_) {
            if (event->type() == QEvent::KeyPress) {
                const int k = static_cast<QKeyEvent*>(event)->key();
                deleting_ = k == Qt::Key_Backspace || k == Qt::Key_Delete;
            }
            return false;
        }
        // Only keys: other events come also while the box is being destroyed.
        const QString key = typedText(event);
        if (key.isEmpty()) return false;
        if (watched == combo_ && (edit_ || key == QLatin1String(" "))) return false;
        QAbstractItemView* view = combo_->view();
        const bool inList = watched == view;
        const int current = inList ? view->currentIndex().row() : combo_->currentIndex();
        const Search search = searchOf(search_.add(key), current);
        const int row = typeAheadRow(entries(), search.text, search.from, search.wholeNumberFirst);
        if (row < 0 || row == current) return true;
        if (inList) {
            view->setCurrentIndex(combo_->model()->index(row, combo_->modelColumn(), combo_->rootModelIndex()));
        } else {
            combo_->setCurrentIndex(row);
            emit combo_->activated(row);
            emit combo_->textActivated(combo_->itemText(row));
        }
        return true;
    }

private:
    QStringList entries() const { return rowTexts(combo_->model(), combo_->modelColumn(), combo_->rootModelIndex()); }

    // The typed text completed to the entry it begins, leading blanks aside;
    // the completion stays selected for the next key. Deleting completes nothing.
    void complete(const QString& text)
    {
        const QString typed = withoutLeadingBlanks(text);
        if (deleting_ || typed.isEmpty()) return;
        const int row = typeAheadRow(entries(), typed);
        if (row < 0) return;
        const QString entry = combo_->itemText(row);
        if (entry.compare(text, Qt::CaseInsensitive) == 0) return;
        const int typedEnd = int(entry.size() - withoutLeadingBlanks(entry).size() + typed.size());
        edit_->setText(entry);
        edit_->setSelection(int(entry.size()), typedEnd - int(entry.size()));
    }

    QComboBox* combo_;
    QLineEdit* edit_;
    TypedSearch search_;
    bool deleting_ = false;
};

class ViewTypeAhead : public QObject {
public:
    explicit ViewTypeAhead(QAbstractItemView* view) : QObject(view), view_(view) { view->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QString key = typedText(event);
        if (key.isEmpty() || !view_->model()) return false;
        const int column = std::max(0, view_->currentIndex().column());
        const int current = view_->currentIndex().row();
        const Search search = searchOf(search_.add(key), current);
        const int row = typeAheadRow(rowTexts(view_->model(), column, view_->rootIndex()), search.text, search.from,
                                     search.wholeNumberFirst);
        if (row >= 0 && row != current) view_->setCurrentIndex(view_->model()->index(row, column, view_->rootIndex()));
        return true;
    }

private:
    QAbstractItemView* view_;
    TypedSearch search_;
};

template <typename TypeAhead, typename Widget>
void installOnce(Widget* w)
{
    static const char* const kInstalled = "veskTypeAhead";
    if (w->property(kInstalled).toBool()) return;
    w->setProperty(kInstalled, true);
    new TypeAhead(w);
}

}  // namespace

QString tipWithKeys(const QString& tip, const QKeySequence& keys)
{
    return QStringLiteral("%1 (%2)").arg(tip, keys.toString(QKeySequence::NativeText));
}

bool typesCharacter(const QKeyEvent* key)
{
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString text = key->text();
    return !text.isEmpty() && text[0].isPrint();
}

AltKey altKeyDelivery(const QObject* receiver, const QEvent* event)
{
    // A window hands its keys on to the widget with the focus, or to the open
    // menu: the key is judged there.
    if (event->type() != QEvent::KeyPress || !receiver || !receiver->isWidgetType()) return AltKey::AsItIs;
    const auto* key = static_cast<const QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers();
    if (!(mods & Qt::AltModifier) || (mods & Qt::GroupSwitchModifier) || key->text().isEmpty()) return AltKey::AsItIs;
    if (qobject_cast<const QMenu*>(receiver) || qobject_cast<const QMenuBar*>(receiver)) return AltKey::AsItIs;
    return key->key() == Qt::Key_Space ? AltKey::Dropped : AltKey::WithoutText;
}

std::unique_ptr<QKeyEvent> withoutText(const QKeyEvent* key)
{
    auto plain = std::make_unique<QKeyEvent>(key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
                                             key->nativeVirtualKey(), key->nativeModifiers(), QString(),
                                             key->isAutoRepeat(), key->count(), key->device());
    plain->setTimestamp(key->timestamp());
    return plain;
}

int typeAheadRow(const QStringList& entries, const QString& typed, int from, bool wholeNumberFirst)
{
    const int n = int(entries.size());
    if (typed.isEmpty() || n == 0) return -1;
    const bool number = wholeNumberFirst && typed.back().isDigit();
    int firstBeginning = -1;
    for (int k = 0; k < n; ++k) {
        const int row = (std::max(0, from) + k) % n;
        const QString entry = withoutLeadingBlanks(entries[row]);
        if (!entry.startsWith(typed, Qt::CaseInsensitive)) continue;
        // A number typed whole: "2" is "  2 m" rather than " 20 m".
        if (!number || entry.size() == typed.size() || !entry[typed.size()].isDigit()) return row;
        if (firstBeginning < 0) firstBeginning = row;
    }
    return firstBeginning;
}

void typeAheadIgnoringBlanks(QComboBox* combo) { installOnce<ComboTypeAhead>(combo); }
void typeAheadIgnoringBlanks(QAbstractItemView* view) { installOnce<ViewTypeAhead>(view); }

void onEnter(QAbstractItemView* view, std::function<void(const QModelIndex&)> open)
{
    view->installEventFilter(new EnterFilter(view, std::move(open)));
}

}  // namespace vesk::ui
