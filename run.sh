#!/usr/bin/env bash
# Installs what is missing, builds the editor alone (./test.sh builds the
# tests and benchmarks) and starts it with the given files. Without a display
# it says so and writes a picture of the window instead.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh yunjian
case "${1:-}" in
  # The options that answer on the terminal need no display.
  --help | -h | --version | --detect) exec build/yunjian "$@" ;;
esac
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  shot="$PWD/build/screenshot.png"
  echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset)."
  echo "Writing a picture of the editor window to $shot instead."
  QT_QPA_PLATFORM=offscreen build/yunjian --screenshot "$shot" "$@"
  exit $?
fi
exec build/yunjian "$@"
