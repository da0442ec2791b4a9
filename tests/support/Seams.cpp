#include "support/Seams.h"

#include "common/Routines.h"
#include "common/SharedState.h"
#include "data/SharedTables.h"
#include "platform/clock/Clock.h"
#include "platform/diag/Diagnostics.h"
#include "platform/file/WholeFile.h"
#include "platform/print/Printer.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Registry.h"

#include <QCoreApplication>
#include <QEvent>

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
}

}  // namespace vesk::test
