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

}  // namespace vesk::genlog
