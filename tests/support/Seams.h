#pragma once

// Every seam a window test replaces, installed and removed in one call each.

#include "platform/ui/Messages.h"
#include "support/Fixture.h"

#include <QDateTime>
#include <functional>
#include <memory>

namespace vesk::test {

struct SeamsOptions {
    using Seed = std::function<void(const TempProgramFolder&)>;
    SeamsOptions(TempProgramFolder::Content content_ = TempProgramFolder::Starter, Seed seed_ = {},
                 const QDateTime& clock_ = {}, bool sharedTables_ = true)
        : content(content_), seed(std::move(seed_)), clock(clock_), sharedTables(sharedTables_)
    {
    }
    TempProgramFolder::Content content;
    Seed seed;        // runs on the new folder before the shared tables open (rows, files, settings)
    QDateTime clock;  // fixed when valid
    bool sharedTables;
};

// install(): a temporary program folder (settings inside it), scripted
// messages, a counting end-program handler, the program's error reporter, a fixed clock when one is given,
// and the shared tables opened on the folder's VESK.MDB.
// remove() (also on destruction): modal handler, end-program handler, error reporter,
// printer factory, failure handler and clock back to the real ones, the
// registry emptied (its windows deleted), the shared state reset, the folder
// deleted.
//
// A test class keeps one as a member and binds its names to it:
//     test::Seams seams;
//     std::unique_ptr<test::TempProgramFolder>& folder = seams.folder;
//     void init() { seams.install(); }
//     void cleanup() { seams.remove(); }
class Seams {
public:
    using Options = SeamsOptions;

    Seams() = default;
    explicit Seams(const Options& options) { install(options); }
    ~Seams() { remove(); }
    Seams(const Seams&) = delete;
    Seams& operator=(const Seams&) = delete;

    void install(const Options& options = Options());
    void remove();

    std::unique_ptr<TempProgramFolder> folder;
    std::unique_ptr<ui::ScriptedMessages> messages;
    int ended = 0;  // calls of ui::endProgram

private:
    bool installed_ = false;
};

}  // namespace vesk::test
