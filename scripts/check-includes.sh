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
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"

floor() {
    case "$1" in
        util) echo 0 ;;
        platform) echo 1 ;;
        find) echo 2 ;;
        textio) echo 3 ;;
        settings) echo 4 ;;
        widgets) echo 5 ;;
        editor) echo 6 ;;
        documents) echo 7 ;;
        instances) echo 8 ;;
        folderchooser) echo 9 ;;
        app) echo 10 ;;
        *) echo -1 ;;
    esac
}

status=0
while IFS= read -r -d '' file; do
    rel="${file#"$src"/}"
    from="${rel%%/*}"
    from_floor=$(floor "$from")
    if [ "$from_floor" -lt 0 ]; then
        echo "$rel: folder \"$from\" has no floor in scripts/check-includes.sh"
        status=1
        continue
    fi
    core=1
    # main.cpp stands above everything: it starts the Qt front end.
    case "$rel" in */gui/* | app/main.cpp) core=0 ;; esac
    line_no=0
    while IFS= read -r line; do
        line_no=$((line_no + 1))
        [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
        target="${BASH_REMATCH[1]}"
        to="${target%%/*}"
        [ "$to" = "$target" ] && continue
        to_floor=$(floor "$to")
        [ "$to_floor" -lt 0 ] && continue
        if [ "$to_floor" -gt "$from_floor" ]; then
            echo "$rel:$line_no: $from includes $target, a folder on a higher floor"
            status=1
        fi
        if [ "$core" -eq 1 ] && [[ "$target" == */gui/* ]]; then
            echo "$rel:$line_no: a core file includes the Qt front end ($target)"
            status=1
        fi
    done < "$file"
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
exit $status
