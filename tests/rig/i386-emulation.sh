#!/usr/bin/env bash
# 32-bit x86 programs on machines whose kernel refuses them: Wine's 32-bit
# loader, and with it every i686 test program, then runs through qemu's
# user-mode emulation, registered with binfmt_misc.
#   i386-emulation.sh ensure   (as root) where 32-bit programs cannot run,
#                              install a current qemu-i386 and register it;
#                              print how 32-bit programs run afterwards
#   i386-emulation.sh state    print "native", "emulated: QEMU VERSION" or
#                              "none: REASON"
#   i386-emulation.sh registered
#                              print the registered emulator, e.g.
#                              "qemu-i386 10.0.2"; status 1 when there is none
# Safe to run again: nothing changes where 32-bit programs already run.
# Where the emulation cannot be had, nothing is left half-done and the tests
# take their skip path. KESTREL_NO_32BIT=1 leaves the machine as it is.
#
# Only qemu 8 and later are usable: older ones treat Wine's fixed address
# reservations as hints, and every 32-bit Wine process then takes about a
# minute. Debian 12's own qemu is 7.2, so it comes from the release's
# backports suite, read from the mirror the system's apt sources already use.
set -euo pipefail

loader=${KESTREL_WINE32_LOADER:-/usr/lib/wine/wine}
binfmt=/proc/sys/fs/binfmt_misc
entry=$binfmt/qemu-i386
registration=/usr/share/qemu/binfmt.d/qemu-i386.conf
minimumQemu=1:8

say() { echo "i386-emulation: $*" >&2; }

loader_runs() {
    local output
    output=$("$loader" --version 2>&1) && [[ "$output" == wine-* ]]
}

registered() {
    [ -f "$entry" ] && head -n 1 "$entry" | grep -qx enabled
}

# The interpreter's own version line, e.g. "qemu-i386 10.0.2".
registered_qemu() {
    local interpreter
    interpreter=$(readlink -f "$(sed -n 's/^interpreter //p' "$entry")")
    "$interpreter" --version 2>/dev/null | sed -n '1s/ version \([^ ]*\).*/ \1/p'
}

state() {
    if [ -n "${KESTREL_NO_32BIT:-}" ]; then
        echo "none: forced by KESTREL_NO_32BIT"
    elif ! loader_runs; then
        echo "none: this machine cannot execute 32-bit programs"
    elif registered; then
        echo "emulated: $(registered_qemu)"
    else
        echo "native"
    fi
}

# The URI that serves the release's own suite in the system's apt sources,
# in either format, with its keyring where one is named.
release_mirror() {
    local codename=$1 file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk -v suite="$codename" '
            function flush() {
                if (uris != "" && (" " suites " ") ~ (" " suite " ")) { print uris "\t" key; exit }
                uris = ""; suites = ""; key = ""
            }
            /^[[:space:]]*$/ { flush(); next }
            /^URIs:/ { uris = $2 }
            /^Suites:/ { $1 = ""; suites = $0 }
            /^Signed-By:/ { key = $2 }
            END { flush() }' "$file"
    done | head -n 1 | grep . && return 0
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
        sed 's/\[[^]]*\]//' |
        awk -v suite="$codename" '$1 == "deb" && $3 == suite { print $2 "\t"; exit }' | grep .
}

usable_qemu() {
    dpkg --compare-versions "$1" ge "${minimumQemu#*:}"
}

qemu_current() {
    local version
    version=$(dpkg-query -W -f='${Version}' qemu-user 2>/dev/null) || return 1
    [ -n "$version" ] && dpkg --compare-versions "$version" ge "$minimumQemu" && [ -f "$registration" ]
}

install_qemu() {
    qemu_current && return 0
    local codename mirror uri key list
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$codename" ] || { say "the release has no code name"; return 1; }
    mirror=$(release_mirror "$codename") || { say "no apt source serves $codename"; return 1; }
    uri=${mirror%%$'\t'*}
    key=${mirror#*$'\t'}
    list=/etc/apt/sources.list.d/$codename-backports-qemu.sources
    {
        echo "Types: deb"
        echo "URIs: $uri"
        echo "Suites: $codename-backports"
        echo "Components: main"
        [ -z "$key" ] || echo "Signed-By: $key"
    } >"$list"
    apt-get update -q >&2 || { say "apt-get update failed"; return 1; }
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        -t "$codename-backports" qemu-user >&2 || { say "qemu-user could not be installed from $codename-backports"; return 1; }
    qemu_current || { say "the installed qemu-user is older than $minimumQemu"; return 1; }
}

register_qemu() {
    if [ ! -e "$binfmt/register" ]; then
        mount -t binfmt_misc binfmt_misc "$binfmt" || { say "binfmt_misc could not be mounted"; return 1; }
    fi
    # A registration of another interpreter (an older qemu, say) goes first.
    if [ -f "$entry" ]; then
        echo -1 >"$entry" || { say "the old qemu-i386 registration could not be removed"; return 1; }
    fi
    cat "$registration" >"$binfmt/register" || { say "qemu-i386 could not be registered"; return 1; }
}

ensure() {
    local before
    before=$(state)
    case $before in
    native | "none: forced"*) echo "$before"; return 0 ;;
    emulated:*) usable_qemu "${before##* }" && { echo "$before"; return 0; } ;;
    esac
    [ "$(id -u)" -eq 0 ] || { say "not root: 32-bit emulation is not set up"; state; return 0; }
    if install_qemu && register_qemu; then
        loader_runs || say "32-bit programs still do not run with $(registered_qemu)"
    fi
    state
}

case ${1:-} in
ensure) ensure ;;
state) state ;;
registered) registered && registered_qemu ;;
*) echo "usage: i386-emulation.sh ensure|state|registered" >&2; exit 2 ;;
esac
