#!/usr/bin/env bash
# Builds the given targets in build/ (Release with debug info), or everything
# when none is named:
#
#   scripts/build.sh yunjian      # the editor alone
#   scripts/build.sh              # the editor, its tests and benchmarks
#
# The folder is configured only the first time. Afterwards ninja runs CMake
# again by itself when a CMakeLists.txt or the set of source files changes.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/CMakeCache.txt ] || { [ ! -f build/build.ninja ] && [ ! -f build/Makefile ]; }; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
if [ $# -gt 0 ]; then
  cmake --build build --target "$@"
else
  cmake --build build
fi
