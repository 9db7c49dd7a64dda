#!/usr/bin/env bash
# Builds the fuzz targets (clang's libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-fuzz/) and runs each for SECONDS
# seconds (default 10) on a copy of its seed corpus in fuzz/corpus/<target>/,
# so the checked-in seeds never change. Fails on any crash, sanitizer report,
# broken invariant, input that runs longer than 5 seconds, or memory
# exhaustion; the input that caused it is kept in build-fuzz/artifacts/.
#
#   scripts/fuzz.sh [SECONDS [TARGET...]]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
shift $(( $# > 0 ? 1 : 0 ))

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 \
  -DYUNJIAN_FUZZ=ON -DYUNJIAN_CORE_ONLY=ON -DYUNJIAN_TESTS=OFF -DYUNJIAN_BENCH=OFF >/dev/null
cmake --build build-fuzz --target fuzzers

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

work=$(mktemp -d)
# The targets that read files get their scratch files on a memory file
# system where there is one.
scratch=$(mktemp -d /dev/shm/yunjian-fuzz.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$work" "$scratch"' EXIT
artifacts=build-fuzz/artifacts
mkdir -p "$artifacts"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export YUNJIAN_FUZZ_SCRATCH=$scratch
if [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]; then
  export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
fi

failed=()
for target in "${targets[@]}"; do
  program=build-fuzz/fuzz/${target}_fuzzer
  if [ ! -x "$program" ] || [ ! -d "fuzz/corpus/$target" ]; then
    echo "fuzz: no target or seed corpus named $target" >&2
    failed+=("$target")
    continue
  fi
  corpus=$work/$target
  mkdir -p "$corpus"
  cp fuzz/corpus/"$target"/* "$corpus"/
  log=$work/$target.log
  status=0
  "$program" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$target-" "$corpus" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ "$status" -ne 0 ]; then
    echo "fuzz: $target FAILED (exit status $status)"
    grep -E "ERROR|SUMMARY|invariant broken|runtime error|Test unit written|timeout" "$log" | head -20 || true
    echo "      whole log: $artifacts/$target.log"
    cp "$log" "$artifacts/$target.log"
    failed+=("$target")
  else
    echo "fuzz: $target ok (${runs:-?} inputs in ${seconds} s)"
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]}; reproduce with build-fuzz/fuzz/<target>_fuzzer <input>" >&2
  exit 1
fi
