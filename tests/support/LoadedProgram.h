#pragma once

// The program as it starts on a temporary program folder: the seams, every
// subsystem registered and the main window loaded on the folder's log (it
// opens the shared tables), with no message shown. The window is not shown.

#include "app/Registrations.h"
#include "app/Vesk.h"
#include "support/Seams.h"

#include <QtTest>
#include <memory>

namespace vesk::test {

class LoadedProgram {
public:
    // seed runs on the new folder before the log opens (rows, files, settings).
    void start(const SeamsOptions::Seed& seed = {})
    {
        seams.install({TempProgramFolder::Starter, seed, {}, false});
        registerAll();
        mainWindow = std::make_unique<Vesk>();
        QVERIFY(mainWindow->load(seams.folder->path()));
        QVERIFY2(seams.messages->shown.isEmpty(), qPrintable(seams.messages->texts().join(u'\n')));
    }
    void stop()
    {
        mainWindow.reset();
        seams.remove();
    }

    Seams seams;
    std::unique_ptr<Vesk> mainWindow;
};

}  // namespace vesk::test
