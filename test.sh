#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
# the normal build, then the core and its tests under AddressSanitizer and
# UndefinedBehaviorSanitizer (any sanitizer report fails the run), then a
# short run of every fuzz target (any crash, report or hang fails it).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
jobs=$(nproc)

scripts/build.sh
(cd build && ctest --output-on-failure -j "$jobs")

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DYUNJIAN_CORE_ONLY=ON -DYUNJIAN_SANITIZE=ON -DYUNJIAN_BENCH=OFF >/dev/null
cmake --build build-asan
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest --output-on-failure -j "$jobs")

scripts/fuzz.sh 10
