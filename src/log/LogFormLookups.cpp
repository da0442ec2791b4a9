/*
 * Reacts to typing in the log window's entry fields. The event filter routes focus-in, focus-out
 * and key presses from the fields to handlers. Leaving the call, country or province box fills or
 * corrects the dependent fields from the lookups. Changes of call, locator and band refresh
 * status-bar panels 2 to 4 and push the call or locator into the open worked grids and
 * previous-QSO windows. LastCallText, LastLocatorText, LastBandText and LastCountryText hold the
 * value last handled, so leaving or picking the same value again does not overwrite fields edited
 * by hand.
 */
#include "log/LogForm.h"

#include "common/Geography.h"
#include "common/Routines.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "common/WorkedGrid.h"
#include "log/ComboLists.h"
#include "log/Lookups.h"
#include "log/OldQsoForm.h"
#include "platform/ui/Guard.h"
#include "platform/ui/WindowRegistry.h"
#include "ui_LogForm.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

namespace vesk {

// ---- lookups while typing ------------------------------------------------------

bool LogForm::eventFilter(QObject* watched, QEvent* event)
{
    bool taken = false;
    // An event the field handlers do not take still reaches the base class filter.
    ui::guarded([&] { taken = fieldEvent(watched, event); });
    return taken || QMainWindow::eventFilter(watched, event);
}

bool LogForm::fieldEvent(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        // The selection is posted to the event loop, so it is made after the focus change and the
        // click behind it have been handled; selecting at once could be undone by that handling.
        if (auto* box = qobject_cast<QLineEdit*>(watched)) QTimer::singleShot(0, box, [box] { box->selectAll(); });
        break;
    case QEvent::FocusOut: {
        // Switching windows or opening a popup is no leaving of the field.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) break;
        // The leave handlers run only for a real loss of focus.
        if (watched == ui->CallQso) callLeft();
        else if (watched == ui->Country) countryLeft();
        else if (watched == ui->Provincia) provinceLeft();
        break;
    }
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift does not count against plain, so Shift+Tab, which arrives as Key_Backtab, takes
        // the date branch too.
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        // Tab leaves the date at once; Left and Right move between its parts.
        if (watched == ui->DataQso && plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            // Only Tab without Shift moves forward; Backtab or Shift+Tab moves back. The key is
            // then consumed so the date edit never sees it.
            focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        // F4 (or Alt+Down, as on a list) opens the picker a double click opens.
        const bool pickerKey =
            (key->key() == Qt::Key_F4 && plain) || (key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier);
        if (pickerKey && watched == ui->Note) {
            NotePicker();
            return true;
        }
        if (pickerKey && watched == ui->Prefisso) {
            PrefixPicker();
            return true;
        }
        // Backspace empties the whole box and, for the country, the province that depends on it.
        // The event is still passed on, so it reaches an already empty box.
        if (key->key() == Qt::Key_Backspace) {
            if (watched == ui->Country) {
                setCountryText(QString());
                setProvinceText(QString());
            } else if (watched == ui->Provincia) {
                setProvinceText(QString());
            }
        }
        break;
    }
    default: break;
    }
    return false;
}

// The code at the start of a long entry stays in sight.
void LogForm::setCountryText(const QString& text)
{
    ui->Country->setEditText(text);
    ui->Country->lineEdit()->setCursorPosition(0);
}

void LogForm::setProvinceText(const QString& text)
{
    ui->Provincia->setEditText(text);
    ui->Provincia->lineEdit()->setCursorPosition(0);
}

void LogForm::callChanged()
{
    // The trimmed call feeds the status, manager, worked and previous-QSO lookups; callLeft
    // compares the untrimmed text.
    const QString call = ui->CallQso->text().trimmed();
    showCallStatus();
    // The manager lookup runs only with a manager list configured and takes the year of the QSO
    // date; no match empties the Manager box.
    if (!ManagerListPath.isEmpty())
        ui->Manager->setText(lookups::manager(call, ui->DataQso->date().year()).value_or(QString()));
    if (ui->cmWorked->isChecked()) WorkedLookup(&call, nullptr);
    if (OldQsoOpen)
        if (auto* w = qobject_cast<PreviousQsoWindow*>(OldQsoWindow.data())) {
            w->DataLog->setRecordSource(lookups::oldQsoByCallSql(call));
            w->DataLog->requery();
        }
}

void LogForm::callLeft()
{
    const QString callText = ui->CallQso->text();
    // Leaving with the call already handled does nothing, so hand edits to the filled fields
    // survive.
    if (callText == LastCallText) return;
    if (const auto earlier = lookups::earlierQso(callText)) {
        ui->Qra->setText(earlier->qra);
        ui->Qth->setText(earlier->qth);
        // LastLocatorText is set before the box, so locatorChanged sees an unchanged locator and
        // keeps the stored Qrb instead of recomputing it.
        LastLocatorText = earlier->locator;
        ui->Locator->setText(earlier->locator);
        ui->Qrb->setText(earlier->qrb);
    }
    // The prefix fields and country are cleared first, so a call with no prefix match leaves them
    // empty.
    setCountryText(QString());
    for (QLineEdit* box : {ui->Prefisso, ui->ZonaCQ, ui->ZonaITU, ui->Continente}) box->setText(QString());
    if (const auto p = lookups::prefixData(callText)) {
        ui->Prefisso->setText(p->prefisso);
        ui->ZonaCQ->setText(p->zonaCQ);
        ui->ZonaITU->setText(p->zonaITU);
        ui->Continente->setText(p->continente);
        if (!p->country.isEmpty()) setCountryText(p->country);
        // The province is cleared only when the country differs from the one last seen, so two
        // calls from one country keep it.
        if (ui->Country->currentText() != LastCountryText) {
            setProvinceText(QString());
            LastCountryText = ui->Country->currentText();
        }
    }
    LastCallText = callText;
}

void LogForm::locatorChanged()
{
    const QString locator = ui->Locator->text();
    // An invalid locator resets Qrb to 0 and empties panel 4. LastLocatorText is cleared, so the
    // next valid locator recomputes Qrb even if it equals the earlier one.
    if (!CheckLocator(locator)) {
        ui->Qrb->setText(QStringLiteral("0"));
        setPanel(4, QString());
        LastLocatorText.clear();
        return;
    }
    if (locator != LastLocatorText) {
        ui->Qrb->setText(QString::number(CalcQrb(StationLocator, locator)));
        LastLocatorText = locator;
    }
    showSquareStatus();
    if (ui->cmWorked->isChecked()) {
        const QString trimmed = locator.trimmed();
        WorkedLookup(nullptr, &trimmed);
    }
    if (OldQsoLocatorOpen)
        if (auto* w = qobject_cast<PreviousQsoWindow*>(OldQsoLocatorWindow.data())) {
            // The previous-QSO search by square uses the first four characters of the locator and
            // the current band.
            w->DataLog->setRecordSource(lookups::oldQsoBySquareSql(locator.left(4), bandText()));
            w->DataLog->requery();
        }
}

void LogForm::countryChanged()
{
    const QString country = ui->Country->currentText();
    // A new country brings its own province list and an empty province.
    fillEntries(ui->Provincia, lookups::provinceEntries(country));
    setProvinceText(QString());
    showCountryStatus();
}

void LogForm::countryLeft()
{
    // A kept country that is still shown is left as stored; any other text becomes the matching
    // table entry, or empty when none matches.
    if (!keptCountry_.isEmpty() && ui->Country->currentText() == keptCountry_) return;
    setCountryText(lookups::countryEntry(ui->Country->currentText()).value_or(QString()));
    if (ui->Country->currentText() != LastCountryText) {
        setProvinceText(QString());
        LastCountryText = ui->Country->currentText();
    }
}

void LogForm::provinceLeft()
{
    if (!keptProvince_.isEmpty() && ui->Provincia->currentText() == keptProvince_) return;
    // If the lookup throws a DbError, the province keeps its typed text.
    try {
        setProvinceText(
            lookups::provinceEntry(ui->Country->currentText(), ui->Provincia->currentText()).value_or(QString()));
    } catch (const db::DbError&) {
    }
}

void LogForm::showCallStatus()
{
    setPanel(2, lookups::callStatus(ui->CallQso->text().trimmed(), bandText(), ui->QsoNr->text()));
}

void LogForm::showCountryStatus()
{
    setPanel(3, lookups::countryStatus(ui->Country->currentText(), bandText(), ui->QsoNr->text()));
}

// An invalid locator has no square status.
void LogForm::showSquareStatus()
{
    const QString locator = ui->Locator->text();
    setPanel(4, CheckLocator(locator) ? lookups::squareStatus(locator, bandText(), ui->QsoNr->text()) : QString());
}

void LogForm::bandPicked()
{
    const QString band = bandText();
    // The statuses hold for a band: they follow every change of it.
    showCallStatus();
    showCountryStatus();
    showSquareStatus();
    // Defaults are applied only when the band really changed; a band without defaults leaves the
    // fields as they are.
    if (band == LastBandText) return;
    if (const auto d = lookups::bandDefaults(band)) {
        ui->Frequenza->setText(d->frequenza);
        ui->Potenza->setText(d->potenza);
        ui->QrkDato->setText(d->rst);
        SelectListItem(ui->Modo, d->modo, 10);
    }
    LastBandText = band;
}

// Handles each of the two worked grids that is flagged open, loaded in the registry and a
// WorkedGrid. It sets the call and/or locator on it, then runs its search; a null pointer leaves
// that field of the grid alone. For example, callChanged passes the call and nullptr.
void LogForm::WorkedLookup(const QString* call, const QString* locator)
{
    const struct {
        const QString& kind;
        bool open;
    } grids[] = {{kinds::Hrd, HrdOpen}, {kinds::HrdMode, HrdModeOpen}};
    for (const auto& g : grids) {
        if (!g.open) continue;
        QWidget* w = ui::WindowRegistry::instance().sharedIfLoaded(g.kind);
        if (!w) continue;
        auto* grid = dynamic_cast<WorkedGrid*>(w);
        if (!grid) continue;
        if (call) grid->setCall(*call);
        if (locator) grid->setLocator(*locator);
        grid->cmSearch_Click();
    }
}

}  // namespace vesk
