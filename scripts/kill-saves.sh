#!/usr/bin/env bash
# Interrupts saves with kill -9 many times over and reports what the files
# held afterwards: for normal saves (temporary file, flush, rename) a mixed
# file must never appear; for in-place saves (hard-linked files) every mixed
# file must have a listed copy of its old bytes.
#   scripts/kill-saves.sh [ROUNDS]    (300 rounds of each by default)
# The same tests run with a few rounds in ./test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-300}
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build --target platform_tests >/dev/null
YUNJIAN_KILL_ROUNDS=$rounds build/tests/platform_tests \
  --gtest_filter='SafeWrite.Killed*' --gtest_brief=1 | grep -E '^killed|FAILED|PASSED'
