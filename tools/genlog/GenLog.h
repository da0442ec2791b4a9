#pragma once

#include <cstdint>
#include <string>

namespace vesk::genlog {

struct Result {
    long long count = 0;
    double seconds = 0;
};

// Copies the starter database to output (replacing it) and appends n QSOs to
// Log in one transaction. Calls, bands, modes, prefixes and countries come
// from the starter's reference tables; the same seed gives the same file.
// Throws std::runtime_error on failure.
Result generate(const std::string& starter, const std::string& output, long long n, std::uint64_t seed);

// The log a benchmark runs on: the file named by VESK_BENCH_DB, or else a log
// of VESK_BENCH_N QSOs (default 1,000,000) generated from the starter database
// into a temporary file named after tag (generated is then true: the caller
// removes it).
std::string benchLog(const std::string& starter, const std::string& tag, bool& generated);

}  // namespace vesk::genlog
