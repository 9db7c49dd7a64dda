#!/usr/bin/env bash
# Installs the Debian packages the editor and its tests need, only those
# missing. Further package names on the command line are installed too (the
# benchmarks' peers and display).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-svg-dev libqscintilla2-qt6-dev
  # X11 client library: the window asks to come to the front when a later start hands it files
  libxcb1-dev
  libicu-dev libpcre2-dev
  # the statistical charset detector of the ranked guess
  libuchardet-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk
  # Qt's own Chinese texts for the file, print and colour dialogs
  qt6-translations-l10n
  # used by the tests of the safe file writer: chattr, setpriv, mount
  e2fsprogs util-linux
  # the fuzz targets: clang, its libFuzzer and sanitizer runtimes, and
  # llvm-symbolizer for readable sanitizer reports
  clang-14 libclang-rt-14-dev llvm-14
)
packages+=("$@")

# One query for the whole list: a package dpkg does not know is left out of
# its answer (and makes it exit 1), so it counts as missing too.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
declare -A present=()
while read -r name status; do
  if [ "$status" = "install ok installed" ]; then present[$name]=1; fi
done <<<"$installed"
missing=()
for p in "${packages[@]}"; do
  if [ -z "${present[$p]:-}" ]; then missing+=("$p"); fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo_cmd=()
elif command -v sudo >/dev/null 2>&1; then
  sudo_cmd=(sudo)
else
  echo "These packages are missing and this user cannot install them: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
