#pragma once

#include <cstdint>
#include <string>

namespace vesk::genlog {

struct Result {
    long long count = 0;
    double seconds = 0;
};

// Dense: every station's square worked on any of its bands, so that each
// square of the neighbourhood is worked on nearly every band. Sparse: each
// square is worked on one or two bands of its own, except a few squares
// around the station's that take tens of thousands of QSOs on every band but
// one (the second of them, JN44 from JN45, is never worked on 6 m).
enum class Shape { Dense, Sparse };

// Copies the starter database to output (replacing it) and appends n QSOs to
// Log in one transaction. Calls, bands, modes, prefixes and countries come
// from the starter's reference tables; the same seed gives the same file.
// Throws std::runtime_error on failure.
Result generate(const std::string& starter, const std::string& output, long long n, std::uint64_t seed,
                Shape shape = Shape::Dense);

// The shape named by VESK_BENCH_SHAPE ("sparse" or else dense).
Shape benchShape();

// The log a benchmark runs on: the file named by VESK_BENCH_DB, or else a log
// of VESK_BENCH_N QSOs (default 1,000,000) generated from the starter database
// into a temporary file named after tag (generated is then true: the caller
// removes it), in the shape benchShape() gives.
std::string benchLog(const std::string& starter, const std::string& tag, bool& generated);

}  // namespace vesk::genlog
