#!/usr/bin/env bash
# Builds and runs every benchmark; each reports its ratios against a baseline
# measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
# peer_bench opens files side by side with SciTE on a display of its own;
# guess_bench compares the charset guess with the uchardet command on a
# corpus made from the translations installed packages ship (python3).
scripts/install-deps.sh scite xvfb xdotool uchardet python3
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DYUNJIAN_TESTS=OFF >/dev/null
cmake --build build-bench
python3 bench/guess_corpus.py build-bench/guess-corpus
for b in build-bench/bench/*_bench; do
  echo "== $(basename "$b")"
  "$b" "$@"
done
