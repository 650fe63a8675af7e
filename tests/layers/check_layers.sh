#!/usr/bin/env bash
# Checks that every subsystem folder includes and links only the folders it
# may use: each '#include "folder/..."' of a source or header, and each
# subsystem its CMakeLists.txt links, is held against the table below, which
# is the graph drawn in README.md. The build enforces includes per library
# target; this check also runs without a build.
#   tests/layers/check_layers.sh [--graph] [SOURCE_ROOT]
# --graph prints the include graph between folders as found, and checks nothing.
set -euo pipefail

graph=0
if [ "${1:-}" = "--graph" ]; then
    graph=1
    shift
fi
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}

# Folder: the folders it may include, bottom of the graph first; each row is
# every folder the README's graph reaches downward from that one.
allowed_table='
util:
config:   util
service:  util
ui:       service config util
console:  ui service config util
archive:  ui service config util
jvm:      console ui service config util
invoke:   jvm archive console ui service config util
launcher: invoke jvm archive console ui service config util
'

folders=$(printf '%s\n' "$allowed_table" | sed -n 's/^\([a-z]*\):.*/\1/p' | tr '\n' ' ')

# The subsystems that folder's library links (USES and WINDOWS_USES of its
# kestrel_subsystem call).
links_of() {
    local file=$root/$1/CMakeLists.txt
    [ -e "$file" ] || return 0
    awk '/kestrel_subsystem\(/ { on = 1 }
         on { for (i = 1; i <= NF; i++) {
                  word = $i; closing = sub(/\)$/, "", word)
                  if (word ~ /^[A-Z_]+$/) taking = (word == "USES" || word == "WINDOWS_USES")
                  else if (taking && word != "") print word
                  if (closing) { on = 0; taking = 0 } } }' "$file" | sort -u
}

# "folder included-folder" for every include of another subsystem folder.
includes_of() {
    local folder=$1
    grep -o '^#include "[a-z_]*/' "$root/$folder"/*.cpp "$root/$folder"/*.h 2>/dev/null |
        sed 's/^[^:]*:#include "\([a-z_]*\)\/$/\1/' | sort -u | grep -vx "$folder" || true
}

if [ "$graph" = 1 ]; then
    for folder in $folders; do
        printf '%-9s -> %s\n' "$folder" "$(includes_of "$folder" | tr '\n' ' ' | sed 's/ $//')"
    done
    exit 0
fi

failures=0
for folder in $folders; do
    allowed=" $(printf '%s\n' "$allowed_table" | sed -n "s/^$folder: *//p") "
    for file in "$root/$folder"/*.cpp "$root/$folder"/*.h; do
        [ -e "$file" ] || continue
        while IFS= read -r used; do
            [ "$used" = "$folder" ] && continue
            case " $folders " in *" $used "*) ;; *) continue ;; esac
            case "$allowed" in
                *" $used "*) ;;
                *)
                    echo "${file#"$root"/}: includes $used/, which $folder/ may not use (allowed:${allowed% })"
                    failures=$((failures + 1))
                    ;;
            esac
        done < <(grep -o '^#include "[a-z_]*/' "$file" | sed 's/^#include "\([a-z_]*\)\/$/\1/' | sort -u)
    done
done

for folder in $folders; do
    allowed=" $(printf '%s\n' "$allowed_table" | sed -n "s/^$folder: *//p") "
    for used in $(links_of "$folder"); do
        case "$allowed" in
            *" $used "*) ;;
            *)
                echo "$folder/CMakeLists.txt: links $used, which $folder/ may not use (allowed:${allowed% })"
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
