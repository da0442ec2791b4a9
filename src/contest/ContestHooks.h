#pragma once

#include <functional>

namespace vesk {

class Contest;
class ContestQso;

// Where the recorded CQ call, the statistics, the transfer into the log, the
// EDI export and the printed sheets plug into the contest windows. An empty
// hook does nothing.
struct ContestHooks {
    // "&Start call" / "Stop call" of a QSO list.
    std::function<void(ContestQso&)> autoCall;
    // "&Statistiche" of a QSO list, after its hand-over for the statistics.
    std::function<void(ContestQso&)> statistics;
    // A QSO list closing, after its placement is saved and before its
    // record set closes: the transfer into the log.
    std::function<void(ContestQso&)> closing;
    // cmExport and cmPrint of a header window.
    std::function<void(Contest&)> exportEdi;
    std::function<void(Contest&)> print;
};

ContestHooks& contestHooks();

}  // namespace vesk
