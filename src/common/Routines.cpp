#include "common/Routines.h"

#include "common/Placement.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "platform/clock/Clock.h"
#include "platform/db/JetText.h"
#include "platform/file/WholeFile.h"
#include "platform/settings/Settings.h"
#include "platform/ui/KeyFilters.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowRegistry.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QListWidget>
#include <QLocale>
#include <QMargins>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <optional>

namespace vesk {

bool IsBlank(const QString& text) { return text.trimmed().isEmpty(); }

QString FieldText(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return QString();
    const QLocale loc;
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double: return loc.toString(v.toDouble(), 'g', 15).remove(loc.groupSeparator());
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        const QString date = loc.toString(dt.date(), QLocale::ShortFormat);
        return dt.time() == QTime(0, 0) ? date : date + u' ' + loc.toString(dt.time(), QStringLiteral("HH:mm:ss"));
    }
    default: return v.toString();
    }
}

void requestShowQsos()
{
    if (ShowQsosRequest) ShowQsosRequest->setCaption(FieldText(clock::now()));
}

QString GetFieldStr(db::Recordset& rs, const QString& field) { return FieldText(rs.value(field)); }

bool CheckDate(const QString& text)
{
    if (db::parseDateText(text)) return true;
    ui::msgBox(QStringLiteral("Data errata"), ui::Buttons::Ok, ui::Icon::Critical);
    return false;
}

QString GetSettingNum(const QString& section, const QString& key)
{
    const double v = db::valOf(settings::get(section, key, QString()));
    return QString::number(static_cast<qint64>(std::nearbyint(v)));  // half to even
}

namespace {

// The window that the last placement without a kept one put on the screen.
QPointer<QWidget> lastCascaded;

QList<QRect> availableAreas()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) areas << screen->availableGeometry();
    return areas;
}

// What the window manager adds around a window: its own frame once shown;
// before that the main window's, or a title bar.
QMargins decorationsOf(const QWidget* w)
{
    const QWidget* framed = w->isVisible() ? w : MainWindow.data();
    if (framed && framed->isVisible()) {
        const QRect f = framed->frameGeometry(), g = framed->geometry();
        return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    }
    return QMargins(0, w->style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0);
}

// The frame of a window: where it stands (x() and y() are the frame's) and
// its size with the decorations.
QRect frameOf(const QWidget* w) { return QRect(w->pos(), w->size().grownBy(decorationsOf(w))); }

// Puts a window's frame at `frame`, the window made smaller where the frame is.
void setFrame(QWidget* w, const QRect& frame)
{
    const QSize size = frame.size().shrunkBy(decorationsOf(w));
    if (size != w->size()) w->resize(size);
    w->move(frame.topLeft());
}

// Where the frame of a window placed but not on the screen yet goes.
const char* const kPlace = "veskFramePlace";

// Carries a window placed before it is shown to where it was put, its
// frame's top-left corner there, wholly on the screen. Qt asks the window
// manager to put the frame where move() put a window not shown yet, but a
// window that changes size after it was made (its layout growing it to its
// minimum as it is shown) is placed by its client area instead, a frame's
// width and a title bar's height lower and to the right. Just before the
// window is mapped its place is given again for the frame; once it is on the
// screen its real frame is brought back there.
class PlacedWhenShown : public QObject {
public:
    explicit PlacedWhenShown(QWidget* w) : QObject(w), w_(w)
    {
        w->installEventFilter(this);
        w->setProperty(kPlace, w->pos());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QWindow* handle = w_->windowHandle();
        // A maximized or minimized window stands where the window manager puts it.
        const bool normal = w_->windowState() == Qt::WindowNoState;
        if (watched == w_ && event->type() == QEvent::Show && handle && normal) {
            // Sent before the window is mapped: its pos() is still the frame's.
            w_->setProperty(kPlace, w_->pos());
            handle->resize(w_->size());
            handle->setFramePosition(w_->pos());
            handle->removeEventFilter(this);
            handle->installEventFilter(this);
        } else if (watched == handle && event->type() == QEvent::Expose && handle->isExposed()) {
            handle->removeEventFilter(this);
            w_->removeEventFilter(this);
            deleteLater();
            const QPoint place = w_->property(kPlace).toPoint();
            w_->setProperty(kPlace, QVariant());
            const QRect frame = w_->frameGeometry();
            const QRect placed = placement::onScreen(QRect(place, frame.size()), availableAreas());
            if (placed != frame && normal) setFrame(w_, placed);
        }
        return false;
    }

private:
    QWidget* w_;
};

// A window stands wholly on the screen that holds most of it. Until it is
// shown its decorations are a guess: the rule holds again for the real
// frame once the window is on the screen.
void keepOnScreen(QWidget* w)
{
    setFrame(w, placement::onScreen(frameOf(w), availableAreas()));
    if (w->property(kPlace).isValid()) w->setProperty(kPlace, w->pos());
    else if (!w->isVisible()) new PlacedWhenShown(w);
}

// A window that is not hidden again after it was shown.
bool stillOpen(const QWidget* w) { return w && !(w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->isHidden()); }

// The first place of a window with no kept placement: below the main
// window's menu bar, cascaded from the window placed before it. The main
// window itself (or a window without one) keeps its designed place.
void placeNew(QWidget* w)
{
    QWidget* anchor = MainWindow;
    if (!anchor || anchor == w || !anchor->isVisible()) return;
    const QSize frame = frameOf(w).size();
    const auto* bar = anchor->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    // A window manager may take the place of a window not shown yet for its
    // client area: leave room for a title bar like the main window's.
    const int titleBar = anchor->geometry().top() - anchor->frameGeometry().top();
    const int top = (bar && bar->isVisible() ? bar->mapToGlobal(QPoint(0, bar->height())).y()
                                             : anchor->mapToGlobal(QPoint(0, 0)).y()) +
                    titleBar;
    // The free area below the menu bar, unless that leaves too little of it;
    // a window taller or wider than that is made smaller.
    QRect room = anchor->screen()->availableGeometry();
    if (room.bottom() - top > room.height() / 2) room.setTop(std::max(room.top(), top));
    const QSize fits = frame.boundedTo(room.size());
    std::optional<QPoint> previous;
    if (stillOpen(lastCascaded) && lastCascaded != w) previous = lastCascaded->pos();
    setFrame(w, QRect(placement::cascade(room, QPoint(anchor->x(), top), previous, fits), fits));
    lastCascaded = w;
}

}  // namespace

void LoadWindowPos(QWidget* w, const QString& section)
{
    auto kept = [&](const char* key) -> std::optional<int> {
        const QString text = settings::get(section, QLatin1String(key));
        if (text.isEmpty()) return std::nullopt;
        return int(db::valOf(text)) / kTwipsPerPixel;
    };
    const auto x = kept("X"), y = kept("Y");
    w->resize(kept("W").value_or(w->width()), kept("H").value_or(w->height()));
    if (x && y) w->move(*x, *y);  // the frame's position, as x() and y() give it back
    else placeNew(w);
    keepOnScreen(w);
}

void PlaceNewWindow(QWidget* w)
{
    placeNew(w);
    keepOnScreen(w);
}

void SaveWindowPos(QWidget* w, const QString& section)
{
    if (w->isMinimized() || w->isMaximized()) return;
    settings::save(section, QStringLiteral("X"), db::strOf(w->x() * kTwipsPerPixel));
    settings::save(section, QStringLiteral("Y"), db::strOf(w->y() * kTwipsPerPixel));
    settings::save(section, QStringLiteral("W"), db::strOf(w->width() * kTwipsPerPixel));
    settings::save(section, QStringLiteral("H"), db::strOf(w->height() * kTwipsPerPixel));
}

// ---- lists ----

void ListRef::clear() { list_ ? list_->clear() : combo_->clear(); }
void ListRef::add(const QString& text) { list_ ? list_->addItem(text) : combo_->addItem(text); }

void ListRef::add(const QString& text, const QVariant& value)
{
    if (combo_) {
        combo_->addItem(text, value);
        return;
    }
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, value);
    list_->addItem(item);
}

QVariant ListRef::value(int i) const { return list_ ? list_->item(i)->data(Qt::UserRole) : combo_->itemData(i); }
int ListRef::count() const { return list_ ? list_->count() : combo_->count(); }
QString ListRef::text(int i) const { return list_ ? list_->item(i)->text() : combo_->itemText(i); }
int ListRef::current() const { return list_ ? list_->currentRow() : combo_->currentIndex(); }
void ListRef::setCurrent(int i) { list_ ? list_->setCurrentRow(i) : combo_->setCurrentIndex(i); }

bool ListRef::isMulti() const
{
    const QObject* o = list_ ? static_cast<QObject*>(list_) : static_cast<QObject*>(combo_);
    return o->property("Tag").toString() == QLatin1String("MULTI");
}

void ListRef::mark(int i)
{
    if (list_) list_->item(i)->setSelected(true);
}

QString CodedEntry(const QString& code, const QString& description, int width)
{
    return code.leftJustified(width, u' ', true) + description;
}

namespace {

void fillFrom(ListRef list, const QString& sql, const std::function<QString(db::Recordset&)>& entry)
{
    list.clear();
    auto rs = MainDatabase->openSnapshot(sql);
    for (; !rs->eof(); rs->moveNext()) list.add(entry(*rs));
}

QString text(db::Recordset& rs, const char* field) { return FieldText(rs.value(QLatin1String(field))); }

}  // namespace

void FillBande(ListRef list)
{
    fillFrom(list, QStringLiteral("Select Banda from UserRTX Order By Frequenza"),
             [](db::Recordset& rs) { return text(rs, "Banda"); });
    // Band names begin with blanks ("  2 m"): typing "2" finds them all the same.
    if (QComboBox* combo = list.comboBox()) ui::typeAheadIgnoringBlanks(combo);
    else ui::typeAheadIgnoringBlanks(list.listWidget());
}

void FillBaud(ListRef list)
{
    for (const char* s : {"300", "1200", "2400", "4800", "9600", "19200"}) list.add(QLatin1String(s));
}

void FillPorte(ListRef list)
{
    for (const char* s : {"COM1", "COM2", "COM3", "COM4"}) list.add(QLatin1String(s));
}

void FillCountry(ListRef list)
{
    list.clear();
    for (CountryTable->moveFirst(); !CountryTable->eof(); CountryTable->moveNext())
        list.add(CodedEntry(text(*CountryTable, "Country"), text(*CountryTable, "Descrizione"), 6));
}

void FillModi(ListRef list)
{
    fillFrom(list, QStringLiteral("select Modo from Modi order by Codice"),
             [](db::Recordset& rs) { return text(rs, "Modo"); });
    // A typed letter finds the first entry it begins, whatever the box shows.
    if (QComboBox* combo = list.comboBox()) ui::typeAheadIgnoringBlanks(combo);
}

void FillPropagazione(ListRef list)
{
    fillFrom(list, QStringLiteral("select Propagazione from Propagazione order by Codice"),
             [](db::Recordset& rs) { return text(rs, "Propagazione"); });
    // A typed letter finds the first entry it begins, whatever the box shows.
    if (QComboBox* combo = list.comboBox()) ui::typeAheadIgnoringBlanks(combo);
}

void FillNote(ListRef list, NoteList what, const QString& type)
{
    switch (what) {
    case NoteList::All:
        fillFrom(list, QStringLiteral("Select * from NoteHelp"),
                 [](db::Recordset& rs) { return CodedEntry(text(rs, "TipoNota"), text(rs, "Nota"), 6); });
        return;
    case NoteList::Types: {
        list.clear();
        auto rs = MainDatabase->openSnapshot(QStringLiteral("Select TipoNota from NoteHelp Group By TipoNota"));
        for (; !rs->eof(); rs->moveNext()) {
            const QString t = text(*rs, "TipoNota");
            list.add(CodedEntry(t, QString(), 6), t);
        }
        return;
    }
    case NoteList::OfType:
        fillFrom(list, QStringLiteral("Select * from NoteHelp Where TipoNota='%1'").arg(SqlQuote(type)),
                 [](db::Recordset& rs) { return text(rs, "Nota"); });
        return;
    }
}

QString PickNote()
{
    // Asked again while it runs: the pick goes to the one that asked first.
    QWidget* picker = ui::sharedToRun(kinds::Help);
    if (!picker) return QString();
    PickedNoteText = QString();
    ui::showModal(picker);
    return PickedNoteText;
}

void FillProvincie(ListRef list, const QString& country)
{
    fillFrom(list, QStringLiteral("Select * from Provincie Where Country='%1'").arg(SqlQuote(country.trimmed())),
             [](db::Recordset& rs) { return CodedEntry(text(rs, "Provincia"), text(rs, "Descrizione"), 4); });
}

// ---- keys ----

void OnlyDigitKey(int& k)
{
    if (!((k >= '0' && k <= '9') || k == 8)) k = 0;
}

void NumericKey(int& k)
{
    if (!((k >= '0' && k <= '9') || k == '-' || k == '.' || k == ',' || k == 8)) k = 0;
}

int UpperKey(int k)
{
    if (k <= 0 || k > 0xFFFF) return k;
    return QChar(k).toUpper().unicode();
}

void InstallUpperKey(QWidget* box) { ui::KeyFilter::install(box, UpperKey); }

void InstallOnlyDigitKey(QWidget* box)
{
    ui::KeyFilter::install(box, [](int k) {
        OnlyDigitKey(k);
        return k;
    });
}

void InstallNumericKey(QWidget* box)
{
    ui::KeyFilter::install(box, [](int k) {
        NumericKey(k);
        return k;
    });
}

void SelectListItem(ListRef list, const QString& key, int width)
{
    const QString k = (key + QString(10, u' ')).left(width);
    for (int i = 0; i < list.count(); ++i) {
        if ((list.text(i) + QString(10, u' ')).left(width) == k) {
            if (list.isMulti()) list.mark(i);
            else list.setCurrent(i);
            return;
        }
    }
    list.setCurrent(-1);
}

void ShowDbError(const db::DbError& e, const QString& title)
{
    ui::msgBox(DbErrorText(e), ui::Buttons::Ok, ui::Icon::Critical, title);
}

QString DbErrorText(const db::DbError& e)
{
    if (e.isWriteFailure()) return WriteFailureText(e);
    return QStringLiteral(" %1 - %2").arg(e.number()).arg(e.text());
}

QString WriteFailureText(const db::DbError& e)
{
    QString path = e.file();
    if (path.isEmpty() && MainDatabase) path = MainDatabase->path();
    const QString where = QDir::toNativeSeparators(path);
    switch (e.writeFailure()) {
    case db::WriteFailure::None: return QString();
    case db::WriteFailure::ReadOnly: return file::failureText(file::Failure::ReadOnly, path);
    case db::WriteFailure::DiskFull: return file::failureText(file::Failure::DiskFull, path);
    case db::WriteFailure::IoError: return file::failureText(file::Failure::IoError, path);
    case db::WriteFailure::Locked:
        return QStringLiteral("Il log è in uso da un altro programma (%1). Riprovare fra poco.").arg(where);
    case db::WriteFailure::Moved:
        return QStringLiteral(
                   "Impossibile salvare: il file del log (%1) è stato spostato o sostituito da un altro programma. "
                   "Chiudere Vesk e riavviarlo.")
            .arg(where);
    case db::WriteFailure::CantOpen:
        return QStringLiteral(
                   "Impossibile salvare: non si può scrivere nella cartella del database (%1). Controllare i permessi "
                   "della cartella e riprovare.")
            .arg(where);
    }
    return QString();
}

bool ShowSaveError(const db::DbError& e, const QString& title)
{
    if (!e.isWriteFailure()) {
        ShowDbError(e, title);
        return false;
    }
    ui::msgBox(WriteFailureText(e), ui::Buttons::Ok, ui::Icon::Critical, title);
    return true;
}

void ReportFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const db::DbError& e) {
        ShowSaveError(e);
    } catch (const std::exception& e) {
        ui::msgBox(QStringLiteral("Errore imprevisto: %1").arg(QString::fromLocal8Bit(e.what())), ui::Buttons::Ok,
                   ui::Icon::Critical);
    } catch (...) {
        ui::msgBox(QStringLiteral("Errore imprevisto."), ui::Buttons::Ok, ui::Icon::Critical);
    }
}

QString SqlQuote(const QString& value)
{
    QString v = value;
    return v.replace(u'\'', QLatin1String("''"));
}

void FitListWidth(ListRef list, const QStringList& extra)
{
    QWidget* box = list.listWidget() ? static_cast<QWidget*>(list.listWidget()) : list.comboBox();
    const QFontMetrics fm(box->font());
    int text = 0;
    for (int i = 0; i < list.count(); ++i) text = std::max(text, fm.horizontalAdvance(list.text(i)));
    for (const QString& entry : extra) text = std::max(text, fm.horizontalAdvance(entry));
    // Room for the cursor and the margins of the text.
    text += 2 * fm.averageCharWidth();
    QComboBox* combo = list.comboBox();
    QAbstractItemView* view = combo ? combo->view() : list.listWidget();
    const int viewWidth = text + 2 * view->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) +
                          view->verticalScrollBar()->sizeHint().width();
    view->setMinimumWidth(std::max(view->minimumWidth(), viewWidth));
    if (!combo) return;
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.editable = combo->isEditable();
    opt.frame = combo->hasFrame();
    const QSize size = combo->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(text, fm.height()), combo);
    combo->setMinimumWidth(std::max(combo->minimumWidth(), size.width()));
}

QString ProgramFile(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || ProgramFolder.isEmpty()) return {};
    QString relative = trimmed;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QDir folder(ProgramFolder);
    const QString exact = folder.filePath(relative);
    if (QFileInfo(exact).isFile()) return exact;
    if (relative.contains(QLatin1Char('/'))) return {};
    for (const QString& entry : folder.entryList(QDir::Files))
        if (entry.compare(relative, Qt::CaseInsensitive) == 0) return folder.filePath(entry);
    return {};
}

}  // namespace vesk
