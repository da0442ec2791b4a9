#include "support/Seams.h"

#include "common/Routines.h"
#include "common/SharedState.h"
#include "data/SharedTables.h"
#include "platform/clock/Clock.h"
#include "platform/db/RawHandle.h"
#include "platform/diag/Diagnostics.h"
#include "platform/file/WholeFile.h"
#include "platform/print/Printer.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Registry.h"

#include <sqlite3.h>
#include <QCoreApplication>
#include <QEvent>
#include <QTest>

namespace vesk::test {

void Seams::install(const Options& options)
{
    remove();
    installed_ = true;
    folder = std::make_unique<TempProgramFolder>(options.content);
    if (options.seed) options.seed(*folder);
    messages = std::make_unique<ui::ScriptedMessages>();
    ended = 0;
    ui::setEndProgramHandler([this] { ++ended; });
    ui::setErrorReporter(ReportFailure);
    if (options.clock.isValid()) clock::setFixed(options.clock);
    if (options.sharedTables) data::openSharedTables(folder->path());
}

void Seams::remove()
{
    if (!installed_) return;
    installed_ = false;
    // The test over, Vesk waits as for the operator: no read of the log may
    // be left open, or no other program could write it.
    sqlite3* log = MainDatabase ? db::rawHandle(*MainDatabase) : nullptr;
    const bool readLeftOpen = log && sqlite3_txn_state(log, nullptr) != SQLITE_TXN_NONE;
    ui::setModalHandler({});
    ui::Registry::instance().reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    resetSharedState();
    clock::clearFixed();
    print::setPrinterFactory(nullptr);
    file::setFaultForTest(file::Step::Create, 0);
    file::setWriteObserverForTest(nullptr);
    diag::setFailureHandler(nullptr);
    ui::setEndProgramHandler({});
    ui::setErrorReporter({});
    messages.reset();
    folder.reset();
    if (readLeftOpen && QTest::currentTestFunction())
        QTest::qFail("a read of the log was left open: another program could not write it", __FILE__, __LINE__);
}

}  // namespace vesk::test
