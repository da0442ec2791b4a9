#pragma once

namespace vesk::contest {

// Plugs the recorded call, the statistics, the transfer into the log, the
// EDI export and the printed sheets into the contest windows.
void wireContestHooks();

}  // namespace vesk::contest
