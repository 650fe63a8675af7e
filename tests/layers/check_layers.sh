#!/usr/bin/env bash
# Checks that every subsystem library includes and links only the libraries
# it may use: each '#include "folder/..."' of a source or header, and each
# subsystem its CMakeLists.txt links, is held against the table below, which
# is the graph drawn in README.md. A library is a folder. The build enforces
# includes per library target; this check also runs without a build.
#   tests/layers/check_layers.sh [--graph] [SOURCE_ROOT]
# --graph prints the include graph between libraries as found, and checks nothing.
set -euo pipefail

graph=0
if [ "${1:-}" = "--graph" ]; then
    graph=1
    shift
fi
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}

# Library: the libraries it may include, bottom of the graph first; each row
# is every library the README's graph reaches downward from that one.
allowed_table='
util:
config:   util
cds:      util
state:    util
ui:       state config util
trust:    ui state config util
console:  ui state config util
archive:  trust ui state config util
runtime:  trust ui state config util
advice:   ui state config util
jvm:      runtime advice console cds trust ui state config util
invoke:   jvm runtime archive advice console cds trust ui state config util
handover: invoke jvm runtime archive advice console cds trust ui state config util
service:  handover invoke jvm runtime archive advice console cds trust ui state config util
launcher: service handover invoke jvm runtime archive advice console cds trust ui state config util
'

libraries=$(printf '%s\n' "$allowed_table" | sed -n 's/^\([a-z_]*\):.*/\1/p' | tr '\n' ' ')

# The sources and headers of a library.
files_of() {
    local file
    for file in "$root/$1"/*.cpp "$root/$1"/*.h; do
        [ -e "$file" ] || continue
        echo "$file"
    done
}

# The libraries one file includes (other than its own).
included_by() {
    grep -o '^#include "[a-z_]*/' "$1" | sed 's/^#include "//; s|/$||' | sort -u
}

# The subsystems a library links (USES and WINDOWS_USES of its
# kestrel_subsystem call in its folder's CMakeLists.txt).
links_of() {
    local library=$1 file
    file=$root/$library/CMakeLists.txt
    [ -e "$file" ] || return 0
    awk -v want="$library" '
        /kestrel_subsystem\(/ { on = 1; named = 0 }
        on { for (i = 1; i <= NF; i++) {
                 word = $i; closing = sub(/\)$/, "", word)
                 sub(/^kestrel_subsystem\(/, "", word)
                 if (!named && word != "") { named = 1; mine = (word == want); continue }
                 if (word ~ /^[A-Z_]+$/) taking = (word == "USES" || word == "WINDOWS_USES")
                 else if (taking && mine && word != "") print word
                 if (closing) { on = 0; taking = 0 } } }' "$file" | sort -u
}

if [ "$graph" = 1 ]; then
    for library in $libraries; do
        used=$(files_of "$library" | while read -r file; do included_by "$file"; done | sort -u | grep -vx "$library" || true)
        printf '%-8s -> %s\n' "$library" "$(echo "$used" | tr '\n' ' ' | sed 's/ $//')"
    done
    exit 0
fi

failures=0
for library in $libraries; do
    allowed=" $(printf '%s\n' "$allowed_table" | sed -n "s/^$library: *//p") "
    while IFS= read -r file; do
        while IFS= read -r used; do
            [ -n "$used" ] && [ "$used" != "$library" ] || continue
            case " $libraries " in *" $used "*) ;; *) continue ;; esac
            case "$allowed" in
                *" $used "*) ;;
                *)
                    echo "${file#"$root"/}: includes $used, which $library may not use (allowed:${allowed% })"
                    failures=$((failures + 1))
                    ;;
            esac
        done < <(included_by "$file")
    done < <(files_of "$library")
    for used in $(links_of "$library"); do
        case "$allowed" in
            *" $used "*) ;;
            *)
                echo "$library/CMakeLists.txt: $library links $used, which it may not use (allowed:${allowed% })"
                failures=$((failures + 1))
                ;;
        esac
    done
done

if [ "$failures" -gt 0 ]; then
    echo "$failures include(s) or link(s) point outside the allowed layers"
    exit 1
fi
echo "layers: every include and link points down"
