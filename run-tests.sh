#!/usr/bin/env bash
# Checks the layout of the C++ sources, builds with AddressSanitizer,
# UndefinedBehaviorSanitizer and warnings as errors, then runs every test
# with CTest. Every target is also compiled in a Release tree with warnings
# as errors, so a fault that only the optimiser shows stops the run too.
set -euo pipefail
cd "$(dirname "$0")"
. tools/deps.sh
vesk_deps
# Every C++ file laid out as .clang-format says (clang-format 14, Debian 12).
find src tests bench tools -name '*.cpp' -o -name '*.h' | sort | xargs clang-format --dry-run --Werror
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DVESK_WERROR=ON -DVESK_SANITIZE=ON -DVESK_BENCH=ON >/dev/null
cmake --build build-test -j"$(nproc)"
cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DVESK_WERROR=ON -DVESK_BENCH=ON >/dev/null
cmake --build build-rel -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd build-test
ctest --output-on-failure -j"$(nproc)" --timeout 600
