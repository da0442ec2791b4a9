#include "contest/Wiring.h"
#include "contest/Contest.h"
#include "contest/ContestHooks.h"
#include "contest/ContestQso.h"
#include "contest/ContestSheets.h"
#include "contest/Edi.h"
#include "contest/HeaderValues.h"
#include "contest/RecordedCall.h"
#include "contest/StatContest.h"
#include "contest/Transfer.h"

#include <QAction>
#include <QLabel>
#include <QPixmap>

namespace vesk::contest {

namespace {

// The header as the window shows it, unsaved edits included.
HeaderValues headerOf(const vesk::Contest& w)
{
    HeaderValues h = w.fields();
    if (w.Logo) h.logo = w.Logo->pixmap().toImage();
    return h;
}

}  // namespace

void wireContestHooks()
{
    ContestHooks& hooks = contestHooks();
    hooks.autoCall = [](vesk::ContestQso& list) {
        auto* call = list.findChild<RecordedCall*>();
        if (!call) {
            // The file and interval the list took when it loaded.
            call = RecordedCall::withOwnPlayer(list.callFile(), RecordedCall::intervalMs(list.callInterval()), &list);
            QAction* action = list.cmAutoCall;
            QObject::connect(call, &RecordedCall::captionChanged, action, &QAction::setText);
        }
        call->toggle();
    };
    hooks.statistics = [](vesk::ContestQso&) { showStatContest(); };
    hooks.closing = [](vesk::ContestQso& list) {
        if (auto* call = list.findChild<RecordedCall*>(); call && call->isRunning()) call->toggle();
        TransferContestQso(list.contestDate(), list.contestBanda(), list.contestNome());
    };
    hooks.exportEdi = [](vesk::Contest& w) { ExportContest(headerOf(w)); };
    hooks.print = [](vesk::Contest& w) {
        const SheetsOutcome outcome = PrintContest(headerOf(w));
        if (!outcome.sign.isNull() && w.Sign) w.Sign->setPixmap(QPixmap::fromImage(outcome.sign));
    };
}

}  // namespace vesk::contest
