// Writes a large test log: genlog [--sparse] <starter VESK.MDB> <output file> [N=1000000] [seed=1]

#include "GenLog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

int main(int argc, char** argv)
{
    auto shape = vesk::genlog::Shape::Dense;
    if (argc > 1 && std::strcmp(argv[1], "--sparse") == 0) {
        shape = vesk::genlog::Shape::Sparse;
        --argc;
        ++argv;
    }
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: genlog [--sparse] <starter VESK.MDB> <output file> [N=1000000] [seed=1]\n");
        return 2;
    }
    const long long n = argc > 3 ? std::atoll(argv[3]) : 1000000;
    const unsigned long long seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1;
    if (n < 0) {
        std::fprintf(stderr, "genlog: N must not be negative\n");
        return 2;
    }
    try {
        const auto r = vesk::genlog::generate(argv[1], argv[2], n, seed, shape);
        std::printf("%lld QSOs written to %s in %.2f s\n", r.count, argv[2], r.seconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "genlog: %s\n", e.what());
        return 1;
    }
    return 0;
}
