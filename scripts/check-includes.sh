#!/usr/bin/env bash
# Checks that every #include "..." between the folders of src/ points down:
# a folder may include itself and the folders on lower floors, never one on
# a higher floor. Core files (directly in src/<folder>/) never include a
# Qt front-end file (src/<folder>/gui/). Prints each wrong-way include and
# fails when there is one.
#
# Floors, from the ground up: plain utilities; operating-system services;
# search and the regular-expression layer; text files and encodings;
# settings; widgets, their icons and the menu definitions; the edit box;
# documents; instances and drops; the folder chooser; the application.
#
# One awk reads every file: the check runs in a fraction of a second.
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"
src="${src%/}"

find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z | xargs -0 -r awk -v src="$src/" '
BEGIN {
    n = split("util platform find textio settings widgets editor documents instances folderchooser app", names, " ")
    for (i = 1; i <= n; ++i) floor[names[i]] = i - 1
    status = 0
}
FNR == 1 {
    rel = substr(FILENAME, length(src) + 1)
    from = rel; sub(/\/.*/, "", from)
    skip = !(from in floor)
    if (skip) {
        printf "%s: folder \"%s\" has no floor in scripts/check-includes.sh\n", rel, from
        status = 1
    }
    # main.cpp stands above everything: it starts the Qt front end.
    core = !(rel ~ /\/gui\// || rel == "app/main.cpp")
}
skip { next }
/^[ \t]*#[ \t]*include[ \t]*"[^"]+"/ {
    target = $0
    sub(/^[ \t]*#[ \t]*include[ \t]*"/, "", target)
    sub(/".*/, "", target)
    if (index(target, "/") == 0) next
    to = target; sub(/\/.*/, "", to)
    if (!(to in floor)) next
    if (floor[to] > floor[from]) {
        printf "%s:%d: %s includes %s, a folder on a higher floor\n", rel, FNR, from, target
        status = 1
    }
    if (core && target ~ /\/gui\//) {
        printf "%s:%d: a core file includes the Qt front end (%s)\n", rel, FNR, target
        status = 1
    }
}
END { exit status }
' || exit 1
