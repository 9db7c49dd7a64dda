#!/usr/bin/env bash
# Installs what is missing, builds the editor and starts it with the given files.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
exec build/yunjian "$@"
